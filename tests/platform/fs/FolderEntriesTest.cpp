// Folder entries seen without following links, files created only when new, and times set on an open file.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/FileSystem.h"
#include "support/DeviceRootScope.h"

namespace {

// Checks the services that look at a folder's own entries, make files that must be new and set
// times through a handle. The traps are symbolic links, made with host calls because they must not
// be followed. find picks an entry by name, since the listing has no set order, and gives null
// when there is none. Its pointer leads into the vector, so it holds only until the vector
// changes.
const plat::FolderEntry* find(const std::vector<plat::FolderEntry>& entries, const std::u16string& name) {
    for (const plat::FolderEntry& e : entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

} // namespace

TEST(FolderEntries, KindsSizesAndLinksAsThemselves) {
    DeviceRootScope root;
    // The 4000 bytes tell the link from its target: a link's own size is the length of the path it
    // holds.
    root.write("outside", std::string(4000, 'o'));
    root.write("dir/file", "12345");
    ASSERT_EQ(0, mkdir(root.file("dir/sub").c_str(), 0700));
    ASSERT_EQ(0, symlink(root.file("outside").c_str(), root.file("dir/link").c_str()));
    std::vector<plat::FolderEntry> entries;
    ASSERT_TRUE(plat::listFolderEntries(u"\\dir", entries));
    ASSERT_EQ(3u, entries.size());
    const plat::FolderEntry* file = find(entries, u"file");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->regularFile);
    EXPECT_EQ(5, file->size);
    EXPECT_GT(file->lastWrite, 0u);
    ASSERT_NE(nullptr, find(entries, u"sub"));
    EXPECT_FALSE(find(entries, u"sub")->regularFile);
    const plat::FolderEntry* link = find(entries, u"link");
    ASSERT_NE(nullptr, link);
    EXPECT_FALSE(link->regularFile) << "the link itself, not the file it names";
    EXPECT_NE(4000, link->size);
    EXPECT_FALSE(plat::listFolderEntries(u"\\missing", entries));
}

TEST(FolderEntries, NewHandlesNeverOpenWhatExists) {
    DeviceRootScope root;
    root.write("old", "keep");
    int error = 0;
    EXPECT_EQ(plat::INVALID_FILE_HANDLE, plat::createNewHandle(u"\\old", error));
    EXPECT_EQ(plat::FS_ERROR_ALREADY_EXISTS, error);
    // The link's target does not exist, so a plain create would follow the link and make it. The
    // name is taken all the same, and the call must fail.
    ASSERT_EQ(0, symlink(root.file("elsewhere").c_str(), root.file("dangling").c_str()));
    EXPECT_EQ(plat::INVALID_FILE_HANDLE, plat::createNewHandle(u"\\dangling", error));
    EXPECT_NE(0, access(root.file("elsewhere").c_str(), F_OK)) << "no file made through the link";
    int handle = plat::createNewHandle(u"\\new", error);
    ASSERT_NE(plat::INVALID_FILE_HANDLE, handle);
    EXPECT_EQ(3, plat::writeHandle(handle, "abc", 3));
    // 2024-01-01 00:00:00.5 UTC as a file time: the access time moves, the write time stays.
    const uint64_t stamp = (1704067200ull + 11644473600ull) * 10000000ull + 5000000ull;
    // The 0 leaves the write time alone.
    ASSERT_TRUE(plat::setHandleTimes(handle, stamp, 0));
    plat::closeHandle(handle);
    struct stat st;
    ASSERT_EQ(0, stat(root.file("new").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    uint64_t creation = 0, access = 0, write = 0;
    ASSERT_TRUE(plat::getFileTimes(u"\\new", creation, access, write));
    // The stamp ends in half a second, so the time must be stored more finely than in whole
    // seconds.
    EXPECT_EQ(stamp, access);
    EXPECT_NE(stamp, write);
    EXPECT_EQ("abc", root.read("new"));
}
