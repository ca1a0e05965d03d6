// File-system services of the device: attributes, times, folders, renaming, listing, modes and handles.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/FileSystem.h"
#include "support/DeviceRootScope.h"

namespace {

// Runs the file-system services on real files below a DeviceRootScope: calls take device paths,
// while the checks look at the same files through the scope or the host's stat. Each test makes
// its own scope first, since that decides where the device paths lead. Some services answer 0 or
// an error number, others a bool, a handle or a marker for failure. permissionsOf gives 0 for a
// path it cannot stat, so a missing file fails a check for 0600 or 0700.
mode_t permissionsOf(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

TEST(FileSystem, AttributesOfFilesFoldersAndHiddenNames) {
    DeviceRootScope root;
    root.write("plain.txt", "x");
    root.write("dir/.hidden", "x");
    EXPECT_EQ(plat::INVALID_FILE_ATTRIBUTES, plat::getFileAttributes(u"\\missing"));
    uint32_t plain = plat::getFileAttributes(u"\\plain.txt");
    // Just these two bits are looked at; a plain file may carry other attributes.
    EXPECT_EQ(0u, plain & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_NE(0u, plat::getFileAttributes(u"\\dir") & plat::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(0u, plat::getFileAttributes(u"\\dir\\.hidden") & plat::FILE_ATTRIBUTE_HIDDEN);
}

TEST(FileSystem, FileTimesCountFrom1601In100NanosecondUnits) {
    DeviceRootScope root;
    root.write("f", "x");
    uint64_t creation = 0, access = 0, write = 0;
    ASSERT_TRUE(plat::getFileTimes(u"\\f", creation, access, write));
    // The host counts seconds from 1970. Adding the 11644473600 seconds between 1601 and 1970 and
    // multiplying by ten million gives units of 100 nanoseconds.
    uint64_t now = (static_cast<uint64_t>(std::time(nullptr)) + 11644473600ull) * 10000000ull;
    // time() drops the fraction of a second, so the file may look slightly newer than now. The
    // limits are 2 seconds ahead and 60 seconds back.
    EXPECT_LE(write, now + 20000000ull);
    EXPECT_GE(write, now - 600000000ull);
    EXPECT_FALSE(plat::getFileTimes(u"\\missing", creation, access, write));
}

TEST(FileSystem, FoldersAreForTheUserOnlyAndExistingOnesReport183) {
    DeviceRootScope root;
    EXPECT_EQ(0, plat::createDirectory(u"\\data"));
    EXPECT_EQ(0700u, permissionsOf(root.file("data")));
    EXPECT_EQ(plat::FS_ERROR_ALREADY_EXISTS, plat::createDirectory(u"\\data"));
    // A missing parent is not made on the way.
    EXPECT_NE(0, plat::createDirectory(u"\\no\\parent"));
}

TEST(FileSystem, NewFilesAreForTheUserOnly) {
    DeviceRootScope root;
    FILE* f = plat::openFile(u"\\settings.ini", "wb");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_EQ(0600u, permissionsOf(root.file("settings.ini")));
    EXPECT_EQ(0, plat::createNewFile(u"\\new.tmp"));
    EXPECT_EQ(0600u, permissionsOf(root.file("new.tmp")));
    EXPECT_EQ(plat::FS_ERROR_ALREADY_EXISTS, plat::createNewFile(u"\\new.tmp"));
    EXPECT_EQ(nullptr, plat::openFile(u"\\missing", "rb"));
}

TEST(FileSystem, FoldersAreNoFilesToOpen) {
    DeviceRootScope root;
    root.write("dir/f", "x");
    // On Linux fopen with "rb" opens a folder and fails only at the first read, so openFile has to
    // turn folders away itself.
    EXPECT_EQ(nullptr, plat::openFile(u"\\dir", "rb"));
    EXPECT_EQ(nullptr, plat::openFile(u"", "rb"));
    int error = 0;
    EXPECT_EQ(plat::INVALID_FILE_HANDLE, plat::openHandle(u"\\dir", 1, false, error));
    EXPECT_NE(0, error);
}

TEST(FileSystem, RenameNeverReplacesAnExistingDestination) {
    DeviceRootScope root;
    root.write("a", "first");
    root.write("b", "second");
    // The host's rename would replace b without a word, so moveFile has to refuse, and both files
    // must keep their contents.
    EXPECT_EQ(plat::FS_ERROR_ALREADY_EXISTS, plat::moveFile(u"\\a", u"\\b"));
    EXPECT_EQ("first", root.read("a"));
    EXPECT_EQ("second", root.read("b"));
    EXPECT_EQ(0, plat::moveFile(u"\\a", u"\\c"));
    EXPECT_EQ("first", root.read("c"));
    EXPECT_NE(0, plat::moveFile(u"\\missing", u"\\d"));
}

TEST(FileSystem, ReplaceMovesOverAnExistingFile) {
    DeviceRootScope root;
    root.write("new", "fresh");
    root.write("old", "stale");
    EXPECT_EQ(0, plat::replaceFile(u"\\new", u"\\old"));
    EXPECT_EQ("fresh", root.read("old"));
    EXPECT_EQ(plat::INVALID_FILE_ATTRIBUTES, plat::getFileAttributes(u"\\new"));
    // The destination need not exist: replaceFile then acts as a plain move.
    EXPECT_EQ(0, plat::replaceFile(u"\\old", u"\\other"));
    EXPECT_EQ("fresh", root.read("other"));
    EXPECT_NE(0, plat::replaceFile(u"\\missing", u"\\other"));
    // An empty path maps to the device root in hostPath, so it must be refused before the host
    // sees it. Neither failed call may touch the destination.
    EXPECT_NE(0, plat::replaceFile(u"", u"\\other"));
    EXPECT_EQ("fresh", root.read("other"));
}

TEST(FileSystem, DeleteAndRemoveDirectory) {
    DeviceRootScope root;
    root.write("dir/f", "x");
    // A folder with something in it stays; it can go once its file is deleted.
    EXPECT_NE(0, plat::removeDirectory(u"\\dir"));
    EXPECT_EQ(0, plat::deleteFile(u"\\dir\\f"));
    EXPECT_EQ(0, plat::removeDirectory(u"\\dir"));
    EXPECT_EQ(plat::INVALID_FILE_ATTRIBUTES, plat::getFileAttributes(u"\\dir"));
}

// An empty device path names no entry, as on the device: it is not another name for the root.
TEST(FileSystem, AnEmptyPathNamesNothing) {
    DeviceRootScope root;
    EXPECT_EQ(plat::INVALID_FILE_ATTRIBUTES, plat::getFileAttributes(u""));
    EXPECT_EQ(plat::INVALID_FILE_ATTRIBUTES, plat::getFileAttributes(nullptr));
    // Left unset on purpose of the test's shape: the call must fail, and the values are not read.
    uint64_t creation, access, write;
    EXPECT_FALSE(plat::getFileTimes(u"", creation, access, write));
    EXPECT_NE(0, plat::removeDirectory(u""));
    EXPECT_NE(0, plat::moveFile(u"", u"\\moved"));
    std::vector<std::u16string> names;
    EXPECT_FALSE(plat::listDirectory(u"", names));
    // The root does have a name, a single backslash, and is a folder like others.
    EXPECT_NE(0u, plat::getFileAttributes(u"\\") & plat::FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileSystem, ListingGivesNamesWithoutDotEntries) {
    DeviceRootScope root;
    root.write("dir/one", "1");
    root.write("dir/caf\xC3\xA9", "2");
    root.write("dir/sub/x", "3");
    std::vector<std::u16string> names;
    ASSERT_TRUE(plat::listDirectory(u"\\dir", names));
    // The host lists a folder in no fixed order, so the names are sorted before they are compared
    // by index.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(u"caf\u00E9", names[0]);
    EXPECT_EQ(u"one", names[1]);
    EXPECT_EQ(u"sub", names[2]);
    EXPECT_FALSE(plat::listDirectory(u"\\dir\\one", names));
}

TEST(FileSystem, HandlesUse64BitPositions) {
    DeviceRootScope root;
    int error = 0;
    int h = plat::openHandle(u"\\big.dat", 3, true, error);
    ASSERT_NE(plat::INVALID_FILE_HANDLE, h);
    EXPECT_EQ(0600u, permissionsOf(root.file("big.dat")));
    // This is 4294967306. Cut to 32 bits it would be 10, and the position and size checks below
    // would fail.
    const int64_t far = (int64_t(1) << 32) + 10;  // beyond 4 GB: a sparse file
    ASSERT_EQ(far, plat::seekHandle(h, far, 0));
    ASSERT_EQ(3, plat::writeHandle(h, "abc", 3));
    EXPECT_EQ(far + 3, plat::handleSize(h));
    // Origin 1 counts from the current position, so moving by 0 reports where the write ended;
    // origin 0 above counts from the start.
    EXPECT_EQ(far + 3, plat::seekHandle(h, 0, 1));
    char back[3] = {};
    ASSERT_EQ(far, plat::seekHandle(h, far, 0));
    EXPECT_EQ(3, plat::readHandle(h, back, 3));
    EXPECT_EQ(0, memcmp(back, "abc", 3));
    // The read before ended at the end of the file, so this one gives 0 bytes, not an error.
    EXPECT_EQ(0, plat::readHandle(h, back, 3));
    EXPECT_TRUE(plat::truncateHandle(h, 5));
    EXPECT_EQ(5, plat::handleSize(h));
    EXPECT_TRUE(plat::flushHandle(h));
    plat::closeHandle(h);
}

TEST(FileSystem, HandleWithoutCreateNeedsAnExistingFile) {
    DeviceRootScope root;
    int error = 0;
    EXPECT_EQ(plat::INVALID_FILE_HANDLE, plat::openHandle(u"\\missing", 1, false, error));
    EXPECT_NE(0, error);
    // Mode 3 created big.dat in the test above because create was true; the mode alone does not
    // make a file.
    EXPECT_EQ(plat::INVALID_FILE_HANDLE, plat::openHandle(u"\\missing", 3, false, error));
}

}  // namespace
