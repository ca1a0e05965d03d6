// test-labels: threads
// Small user files written whole: two writers of one file at once each leave it whole for a reader, each write
// goes through a temporary file of its own that is gone afterwards, and a failed write keeps the old file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "mbase/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/LoggedRuntimeTest.h"

namespace {

using WholeFileTest = LoggedRuntimeTest;

// Writes bytes to the device path as one whole file; answers the error's message ("" for none).
std::string writeWhole(const char16_t* path, const std::string& bytes)
{
    Exception* err = nullptr;
    WholeFile::write(
        String(path),
        [&bytes](OutputStream* out, Exception*& error) {
            out->write(reinterpret_cast<const unsigned char*>(bytes.data()), 0, static_cast<int>(bytes.size()),
                       error);
        },
        err);
    const std::string message = err ? "failed" : "";
    delete err;
    return message;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Two writers replace one file with their own texts again and again while a reader reads it: every read finds one
// writer's text whole, and no temporary file is left.
TEST_F(WholeFileTest, TwoWritersOfOneFileEachLeaveItWhole)
{
    const std::string first(20000, 'a'), second(30000, 'b');
    ASSERT_EQ(::mkdir(root.file("shared").c_str(), 0700), 0);
    ASSERT_EQ(writeWhole(u"\\shared\\file", first), "");
    constexpr int WRITES = 200;
    std::atomic<bool> writing{true};
    std::atomic<int> failed{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < WRITES; ++i)
            if (!writeWhole(u"\\shared\\file", text).empty())
                ++failed;
    };
    std::vector<std::string> damaged;
    int reads = 0;
    std::thread one(writer, first), two(writer, second);
    std::thread reader([&] {
        while (writing) {
            const std::string seen = root.read("shared/file");
            ++reads;
            if (seen != first && seen != second)
                damaged.push_back(seen.substr(0, 8) + "... " + std::to_string(seen.size()) + " bytes");
        }
    });
    one.join();
    two.join();
    writing = false;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << reads << " reads, the first: " << damaged[0];
    EXPECT_EQ(namesIn(root.file("shared")), std::vector<std::string>{"file"});
}

// A write that fails (a full disc) leaves the old file as it was and no temporary file beside it.
TEST_F(WholeFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    ASSERT_EQ(::mkdir(root.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(writeWhole(u"\\folder\\file", "old"), "");
    std::string message;
    {
        FileSizeLimit full(0);
        message = writeWhole(u"\\folder\\file", "new text");
    }
    EXPECT_EQ(message, "failed");
    EXPECT_EQ(root.read("folder/file"), "old");
    EXPECT_EQ(namesIn(root.file("folder")), std::vector<std::string>{"file"});
}

} // namespace
