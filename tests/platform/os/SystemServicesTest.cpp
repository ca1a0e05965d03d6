// Debug output, secure random bytes, OS version, memory status and the module path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs/DevicePath.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Module.h"
#include "platform/os/SecureRandom.h"
#include "platform/os/SystemStatus.h"
#include "platform/text/Utf8.h"
#include "support/TempDir.h"

// Compares the system services with what the host itself reports or stores: the log file on disk,
// captured standard error, /proc/meminfo and /proc/self/exe. The log variable and the device root
// belong to the whole process, so tests that set them put them back to unset or empty at their
// end.
TEST(PlatDebugOutputTest, appendsUtf8ToTheNamedFile) {
    TempDir dir;
    const std::string file = dir.file("debug.log");
    setenv("OSTREL_DEBUG_LOG", file.c_str(), 1);
    plat::debugOutput(u"caf\u00e9 \u20ac\n");
    plat::debugOutput(u"second\n");
    unsetenv("OSTREL_DEBUG_LOG");
    // The text is stored as UTF-8: U+00E9 takes the two bytes c3 a9 and U+20AC the three bytes e2
    // 82 ac. The second call adds to the file instead of replacing it.
    EXPECT_EQ("caf\xc3\xa9 \xe2\x82\xac\nsecond\n", dir.read("debug.log"));
    // The log file may be read and written by its owner alone.
    EXPECT_EQ(0600, static_cast<int>(std::filesystem::status(file).permissions() & std::filesystem::perms::all));
}

TEST(PlatDebugOutputTest, goesToStandardErrorWithoutTheVariable) {
    unsetenv("OSTREL_DEBUG_LOG");
    testing::internal::CaptureStderr();
    plat::debugOutput(u"to stderr\n");
    EXPECT_EQ("to stderr\n", testing::internal::GetCapturedStderr());
}

TEST(PlatSecureRandomTest, fillsTheBuffer) {
    unsigned char a[64] = {};
    unsigned char b[64] = {};
    ASSERT_TRUE(plat::secureRandom(a, sizeof a));
    ASSERT_TRUE(plat::secureRandom(b, sizeof b));
    // Both buffers start as zeros, so a call that reported success without filling them would
    // leave them equal. Two random fills of 64 bytes practically never match.
    EXPECT_NE(0, memcmp(a, b, sizeof a));
    EXPECT_TRUE(plat::secureRandom(a, 0));
}

TEST(PlatSystemStatusTest, versionAndMemory) {
    plat::OsVersion version;
    ASSERT_TRUE(plat::getOsVersion(version));
    EXPECT_GT(version.major, 0);
    EXPECT_EQ(3, version.platformKind);
    EXPECT_FALSE(version.extraText.empty());

    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    // Reads word by word until the label, whose next word is the amount in kB.
    while (meminfo >> key) {
        if (key == "MemAvailable:") {
            meminfo >> kb;
            break;
        }
    }
    ASSERT_GT(kb, 0u);
    // Memory moves while the test runs; the order of magnitude must agree.
    const double reported = static_cast<double>(plat::availablePhysicalMemory());
    // The reported value is in bytes, hence the 1024; anything between half and twice the host's
    // figure passes.
    EXPECT_GT(reported, kb * 1024.0 * 0.5);
    EXPECT_LT(reported, kb * 1024.0 * 2.0);
}

TEST(PlatModuleTest, modulePathIsADevicePath) {
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    // The root is set two levels above the executable, so the device path has one folder and the
    // file name: /out/tests/run gives the root /out and the path \tests\run.
    plat::setDeviceRoot(exe.parent_path().parent_path().string());
    EXPECT_EQ("\\" + exe.parent_path().filename().string() + "\\" + exe.filename().string(),
              plat::toUtf8(plat::modulePath().c_str()));
    plat::setDeviceRoot("");
}
