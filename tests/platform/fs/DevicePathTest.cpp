// Device paths map below the device root, whichever way they are written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/fs/DevicePath.h"
#include "support/DeviceRootScope.h"

namespace {

struct MappingCase {
    const char* name;
    const char* device;
    const char* below;  // expected host path relative to the root ("" = the root itself)
};

class DevicePathMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DevicePathMapping, MapsBelowRoot) {
    DeviceRootScope root;
    const MappingCase& c = GetParam();
    std::string expected = root.path() + (*c.below ? std::string("/") + c.below : std::string());
    EXPECT_EQ(expected, plat::hostPath(c.device));
    std::u16string wide(c.device, c.device + std::char_traits<char>::length(c.device));
    EXPECT_EQ(expected, plat::hostPath(wide.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Paths, DevicePathMapping,
                         ::testing::Values(MappingCase{"FromRoot", "\\a\\b", "a/b"},
                                           MappingCase{"Relative", "a\\b", "a/b"},
                                           MappingCase{"DrivePrefix", "C:\\a\\b", "a/b"},
                                           MappingCase{"BareDrive", "C:", ""},
                                           MappingCase{"Root", "\\", ""},
                                           MappingCase{"Empty", "", ""},
                                           MappingCase{"ForwardSlashes", "/a//b/", "a/b"},
                                           MappingCase{"Network", "\\\\host\\share", "host/share"},
                                           MappingCase{"DotDotStopsAtRoot", "\\..\\..\\etc\\passwd", "etc/passwd"},
                                           MappingCase{"DotDotInside", "\\a\\..\\b\\.\\c", "b/c"},
                                           MappingCase{"StagedFolder", "\\Program Files\\Ostrel\\x.dat",
                                                       "Program Files/Ostrel/x.dat"}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

TEST(DevicePath, NonAsciiNamesBecomeUtf8) {
    DeviceRootScope root;
    EXPECT_EQ(root.path() + "/caf\xC3\xA9", plat::hostPath(u"\\caf\u00E9"));
}

// A path given with its length may hold a zero unit; the host reads the path only up to it, so the mapping
// must end there too: a name that only starts with ".." may not become ".." on the host.
TEST(DevicePath, ZeroUnitEndsThePath) {
    DeviceRootScope root;
    const std::u16string wide(u"\\..\0\\x", 6);
    EXPECT_EQ(root.path(), plat::hostPath(wide.c_str(), (int)wide.size()));
    EXPECT_EQ(root.path(), plat::hostPath(std::string("\\..\0\\x", 6)));
    const std::u16string inside(u"\\a\\b\0\\..\\c", 10);
    EXPECT_EQ(root.path() + "/a/b", plat::hostPath(inside.c_str(), (int)inside.size()));
}

TEST(DevicePath, HostPathBackToDevicePath) {
    DeviceRootScope root;
    EXPECT_EQ("\\a\\b", plat::devicePath(root.path() + "/a/b"));
    EXPECT_EQ("\\", plat::devicePath(root.path()));
    EXPECT_EQ("", plat::devicePath(root.path() + "x/a"));
    EXPECT_EQ("", plat::devicePath("/elsewhere"));
}

TEST(DevicePath, RootFromEnvironmentWhenNotSet) {
    TempDir dir;
    plat::setDeviceRoot("");
    ASSERT_EQ(0, setenv("OSTREL_DEVICE_ROOT", (dir.path() + "/").c_str(), 1));
    EXPECT_EQ(dir.path(), plat::deviceRoot());
    EXPECT_EQ(dir.path() + "/a", plat::hostPath("\\a"));
    // A root set by the test layer wins over the environment.
    plat::setDeviceRoot("/srv/device");
    EXPECT_EQ("/srv/device", plat::deviceRoot());
    plat::setDeviceRoot("");
    unsetenv("OSTREL_DEVICE_ROOT");
    plat::setDeviceRoot("");
}

TEST(DevicePath, HostRootWithoutEnvironmentOrStagedFolder) {
    unsetenv("OSTREL_DEVICE_ROOT");
    plat::setDeviceRoot("");
    // The test binary does not sit in a staged "Program Files/Ostrel" folder.
    EXPECT_EQ("", plat::deviceRoot());
    EXPECT_EQ("/tmp/x", plat::hostPath("\\tmp\\x"));
    EXPECT_EQ("/", plat::hostPath("C:\\"));
}

// Run inside a copy of this binary: writes the root it found to the file OSTREL_FS_ROOT_PROBE names.
TEST(DevicePath, RootProbe) {
    const char* out = std::getenv("OSTREL_FS_ROOT_PROBE");
    if (!out)
        GTEST_SKIP() << "only run by StagedExecutableFindsRoot";
    FILE* f = fopen(out, "w");
    ASSERT_NE(nullptr, f);
    fputs(plat::deviceRoot().c_str(), f);
    fclose(f);
}

TEST(DevicePath, StagedExecutableFindsRoot) {
    TempDir dir;
    std::string staged = dir.path() + "/Program Files/Ostrel";
    std::filesystem::create_directories(staged);
    std::filesystem::copy_file("/proc/self/exe", staged + "/probe");
    std::filesystem::permissions(staged + "/probe", std::filesystem::perms::owner_all);
    std::string command = "env -u OSTREL_DEVICE_ROOT OSTREL_FS_ROOT_PROBE='" + dir.file("root.txt") + "' '" + staged +
                          "/probe' --gtest_filter=DevicePath.RootProbe > /dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(std::filesystem::canonical(dir.path()).string(), dir.read("root.txt"));
}

}  // namespace
