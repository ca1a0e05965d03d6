// Libraries of the device: "X.dll" loads libX.so from the folder its device path names, never from a search path.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/DevicePath.h"
#include "platform/os/Library.h"
#include "support/TempDir.h"

namespace {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { plat::setDeviceRoot(root.path()); }
    void TearDown() override { plat::setDeviceRoot(""); }

    TempDir root;
};

TEST_F(LibraryTest, ADllNameLoadsTheSharedObjectInItsFolder)
{
    // The system's zlib, staged under the device root as the library "z".
    std::ifstream in("/lib/x86_64-linux-gnu/libz.so.1", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "no zlib shared object on this host";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    root.write("Windows/libz.so", bytes);
    MUWORD library = plat::loadLibrary(u"\\Windows\\z.dll");
    ASSERT_NE(0u, library);
    EXPECT_NE(nullptr, plat::findLibrarySymbol(library, "zlibVersion"));
    EXPECT_EQ(nullptr, plat::findLibrarySymbol(library, "noSuchSymbol"));
    EXPECT_TRUE(plat::freeLibrary(library));
}

TEST_F(LibraryTest, AMissingLibraryIsANormalFailure)
{
    // libc exists on the host's search path, but not in the device folder.
    EXPECT_EQ(0u, plat::loadLibrary(u"\\Windows\\c.dll"));
    EXPECT_EQ(0u, plat::loadLibrary(u"aygshell.dll"));
    EXPECT_EQ(0u, plat::loadLibrary(u""));
    EXPECT_EQ(nullptr, plat::findLibrarySymbol(0, "x"));
    EXPECT_FALSE(plat::freeLibrary(0));
}

} // namespace
