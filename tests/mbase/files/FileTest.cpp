// File: path normalisation and joining, and every file operation through the device root.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LoggedFileTest.h"
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileTimes.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "support/ByteStrings.h"
#include "support/DeviceRootScope.h"

namespace {

// The name doubles as the test's name, so it must be unique and hold only letters and digits.
struct NormaliseCase {
    const char* name;
    const char* input;
    const char* expected;
};

class FileNormalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(FileNormalise, Path) {
    EXPECT_EQ(GetParam().expected, narrow(File(String(GetParam().input)).getPath()));
}

// Forward slashes become backslashes, runs shrink to one and a trailing separator goes, unless it
// is the root itself, as in "\" or "C:\". Two leading backslashes mark a network path and stay,
// while two leading forward slashes shrink to one.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNormalise,
    ::testing::Values(NormaliseCase{"DriveForwardDoubledTrailing", "C:/maps//tiles/", "C:\\maps\\tiles"},
                      NormaliseCase{"DriveAlone", "C:", "C:"},
                      NormaliseCase{"DriveWithSeparator", "C:\\", "C:\\"},
                      NormaliseCase{"DriveWithSeparators", "C://\\", "C:\\"},
                      NormaliseCase{"DriveRelative", "C:a\\b", "C:a\\b"},
                      NormaliseCase{"NetworkKept", "\\\\server\\share", "\\\\server\\share"},
                      NormaliseCase{"NetworkExtraSeparators", "\\\\/\\server", "\\\\server"},
                      NormaliseCase{"TwoForwardSlashesAreNotNetwork", "//server/share", "\\server\\share"},
                      NormaliseCase{"Root", "\\", "\\"},
                      NormaliseCase{"RootRun", "///", "\\"},
                      NormaliseCase{"Empty", "", ""},
                      NormaliseCase{"Relative", "a/b\\\\c/", "a\\b\\c"},
                      NormaliseCase{"Absolute", "\\Program Files\\Ostrel\\", "\\Program Files\\Ostrel"}),
    [](const ::testing::TestParamInfo<NormaliseCase>& info) { return info.param.name; });

struct JoinCase {
    const char* name;
    const char* parent;
    const char* child;
    const char* expected;
};

class FileJoin : public ::testing::TestWithParam<JoinCase> {};

// Each case goes through both constructors, the parent once as a string and once as a File, and
// both must give the same path.
TEST_P(FileJoin, ParentAndChild) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(c.expected, narrow(File(String(c.parent), String(c.child)).getPath()));
    File parent((String(c.parent)));
    EXPECT_EQ(c.expected, narrow(File(&parent, String(c.child)).getPath()));
}

// One separator goes between the parts unless the parent already ends in one. A bare drive gets
// none, so "C:" and "x" give the drive-relative "C:x". An empty parent counts as the root.
INSTANTIATE_TEST_SUITE_P(
    Joins, FileJoin,
    ::testing::Values(JoinCase{"Plain", "\\maps", "tile.dat", "\\maps\\tile.dat"},
                      JoinCase{"ParentEndsInSeparatorChildStartsWithOne", "C:\\", "\\x", "C:\\x"},
                      JoinCase{"RootParent", "\\", "x", "\\x"},
                      JoinCase{"BareDrive", "C:", "x", "C:x"},
                      JoinCase{"EmptyParent", "", "x\\y", "\\x\\y"},
                      JoinCase{"ChildNormalised", "\\a", "b//c/", "\\a\\b\\c"},
                      JoinCase{"ChildFromRoot", "\\a", "\\b", "\\a\\\\b"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(File, NullAndEmptyParentFile) {
    // A null parent leaves the child alone and relative, unlike the empty parent below, which puts
    // the child under the root.
    EXPECT_EQ("a\\b", narrow(File(static_cast<const File*>(nullptr), String("a/b")).getPath()));
    // The extra parentheses are needed: without them this line would declare a function instead of
    // an object.
    File empty((String()));
    EXPECT_EQ("\\x", narrow(File(&empty, String("x")).getPath()));
}

TEST(File, NamesAndAbsoluteness) {
    EXPECT_EQ("tile.dat", narrow(File(String("\\maps\\tile.dat")).getName()));
    EXPECT_EQ("plain", narrow(File(String("plain")).getName()));
    EXPECT_EQ("", narrow(File(String("")).getName()));
    EXPECT_TRUE(File(String("C:\\x")).isAbsolute());
    EXPECT_TRUE(File(String("\\\\net\\x")).isAbsolute());
    // A leading separator alone does not make a path absolute; it takes a drive or a network
    // prefix.
    EXPECT_FALSE(File(String("\\x")).isAbsolute());
    // getSeparator and getPathCopy hand out new strings that the caller must delete.
    String* sep = File::getSeparator();
    EXPECT_EQ("\\", narrow(*sep));
    delete sep;
    File f(String("\\a"));
    String* copy = f.getPathCopy();
    EXPECT_EQ("\\a", narrow(*copy));
    delete copy;
    // Both getters return a reference to the same string inside the File, so nothing is resolved
    // and the caller must not delete it.
    EXPECT_EQ(&f.getPath(), &f.getAbsolutePath());
    EXPECT_TRUE(f.instanceof(42));
    EXPECT_TRUE(f.instanceof(1));
}

TEST(File, ExistenceAndKinds) {
    DeviceRootScope root;
    root.write("maps/tile.dat", "x");
    root.write("maps/.hidden", "x");
    EXPECT_TRUE(File(String("\\maps\\tile.dat")).exists());
    // The drive letter plays no part in finding the file: the path with C: reaches the same file
    // under the device root.
    EXPECT_TRUE(File(String("C:\\maps\\tile.dat")).isFile());
    // The file is there on disk, but a name that starts with a dot is treated as absent.
    EXPECT_FALSE(File(String("\\maps\\.hidden")).isFile());
    EXPECT_TRUE(File(String("\\maps")).isDirectory());
    EXPECT_FALSE(File(String("\\maps\\tile.dat")).isDirectory());
    EXPECT_TRUE(File(String("\\maps\\tile.dat")).canWrite());
    EXPECT_FALSE(File(String("\\missing")).exists());
    EXPECT_FALSE(File(String("\\missing")).canWrite());
}

TEST(File, FileTimesOrderWrites) {
    DeviceRootScope root;
    root.write("old", "x");
    root.write("new", "y");
    // The time is set back by hand, so the order does not depend on how finely the file system
    // records two quick writes.
    std::filesystem::last_write_time(root.file("old"),
                                     std::filesystem::last_write_time(root.file("new")) - std::chrono::hours(1));
    FileTimes* older = File(String("\\old")).getFileTimes();
    FileTimes* newer = File(String("\\new")).getFileTimes();
    ASSERT_NE(nullptr, older);
    ASSERT_NE(nullptr, newer);
    // One hour is 3600 seconds, and 3600 * 10,000,000 = 36,000,000,000, so the times count units
    // of 100 nanoseconds.
    EXPECT_EQ(36000000000ull, newer->lastWriteTime - older->lastWriteTime);
    delete older;
    delete newer;
    // A missing file gives null instead of times, so callers must check before they read or
    // compare.
    EXPECT_EQ(nullptr, File(String("\\missing")).getFileTimes());
}

TEST_F(LoggedFileTest, DeleteFilesFoldersAndNothing) {
    root.write("f", "x");
    root.write("d/.hidden", "x");
    std::filesystem::create_directories(root.file("empty"));
    EXPECT_TRUE(File(String("\\f")).deleteFile());
    EXPECT_FALSE(std::filesystem::exists(root.file("f")));
    EXPECT_TRUE(File(String("\\empty")).deleteFile());
    EXPECT_FALSE(std::filesystem::exists(root.file("empty")));
    // Deleting what does not exist counts as success and logs nothing.
    EXPECT_TRUE(File(String("\\missing")).deleteFile());
    // A hidden file counts as missing too: the answer is true, yet the file stays on disk.
    EXPECT_TRUE(File(String("\\d\\.hidden")).deleteFile());
    EXPECT_TRUE(std::filesystem::exists(root.file("d/.hidden")));
    // An empty path names nothing; it never reaches the device root.
    EXPECT_TRUE(File(String()).deleteFile());
    EXPECT_FALSE(File(String()).exists());
    EXPECT_EQ("", logText());
    // The folder still holds the hidden file, so it cannot be removed; this is the first call here
    // that logs. Only the text before the code is compared.
    EXPECT_FALSE(File(String("\\d")).deleteFile());
    EXPECT_TRUE(logged("File::deleteFile() for directory \\d failed code: "));
}

TEST_F(LoggedFileTest, RenameNeverReplaces) {
    root.write("a", "first");
    root.write("b", "second");
    // An existing target makes the rename fail and keeps its contents; the same source then moves
    // to a free name.
    EXPECT_FALSE(File(String("\\a")).renameTo(File(String("\\b"))));
    EXPECT_TRUE(logged("File::renameTo() from \\a to \\b failed, code: 183"));
    EXPECT_EQ("second", root.read("b"));
    EXPECT_TRUE(File(String("\\a")).renameTo(File(String("\\c"))));
    EXPECT_EQ("first", root.read("c"));
}

TEST_F(LoggedFileTest, MkdirAndMkdirs) {
    EXPECT_TRUE(File(String("\\data")).mkdir());
    // A folder that already exists counts as success, without a log line.
    EXPECT_TRUE(File(String("\\data")).mkdir());
    EXPECT_EQ("", logText());
    struct stat st;
    ASSERT_EQ(0, stat(root.file("data").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // mkdir makes a single level and fails when the parent is missing; mkdirs below creates the
    // whole chain.
    EXPECT_FALSE(File(String("\\no\\parent")).mkdir());
    EXPECT_TRUE(logged("File::mkdir() failed for \\no\\parent code: "));
    EXPECT_TRUE(File(String("C:\\x\\y\\z")).mkdirs());
    EXPECT_TRUE(std::filesystem::is_directory(root.file("x/y/z")));
    // A relative path is created under the device root as well.
    EXPECT_TRUE(File(String("rel\\a")).mkdirs());
    EXPECT_TRUE(std::filesystem::is_directory(root.file("rel/a")));
    EXPECT_TRUE(File(String("C:\\x\\y\\z")).mkdirs());
}

TEST(File, ListGivesNamesOrReportsWhatIsNoFolder) {
    DeviceRootScope root;
    root.write("dir/one", "1");
    root.write("dir/two", "2");
    Exception* err = nullptr;
    // The caller owns both the vector and the strings in it.
    Vector* names = File(String("\\dir")).list(err);
    ASSERT_NE(nullptr, names);
    ASSERT_EQ(2, names->size());
    std::vector<std::string> seen;
    for (int i = 0; i < names->size(); ++i)
        seen.push_back(narrow(*static_cast<String*>(names->elementAt(i))));
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), seen);
    // The vector's destructor does not delete its elements, so they go first, or they would leak.
    for (int i = 0; i < names->size(); ++i)
        delete names->elementAt(i);
    delete names;

    // A plain file gives null and sets err, so an empty folder and a failure stay distinct.
    EXPECT_EQ(nullptr, File(String("\\dir\\one")).list(err));
    ASSERT_NE(nullptr, err);
    EXPECT_EQ("File is not a directory: \\dir\\one", narrow(err->getMessage()));
    EXPECT_FALSE(err->instanceof(21));
    delete err;
}

TEST(File, TempFilesAreNewExclusiveAndPrivate) {
    DeviceRootScope root;
    System::init();
    std::filesystem::create_directories(root.file("tmp"));
    File dir(String("\\tmp"));
    // With no prefix or suffix given, the name starts with a built-in stem and ends in ".tmp"; two
    // calls in a row must give different names.
    File first = File::createTempFile(nullptr, nullptr, &dir);
    File second = File::createTempFile(nullptr, nullptr, &dir);
    std::string name = narrow(first.getName());
    EXPECT_EQ(0u, name.find("tarnwell"));
    EXPECT_EQ(".tmp", name.substr(name.size() - 4));
    EXPECT_EQ(0u, narrow(first.getPath()).find("\\tmp\\"));
    EXPECT_NE(narrow(first.getPath()), narrow(second.getPath()));
    struct stat st;
    // The file already exists when the call returns, empty and for the user only, so its name is
    // taken.
    ASSERT_EQ(0, stat(root.file("tmp/" + name).c_str(), &st));
    EXPECT_EQ(0, st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);

    String prefix("map-");
    String suffix(".part");
    std::string named = narrow(File::createTempFile(&prefix, &suffix, &dir).getName());
    // A prefix goes in front of the built-in stem and does not replace it, whereas a suffix takes
    // the place of ".tmp".
    EXPECT_EQ(0u, named.find("map-tarnwell"));
    EXPECT_EQ(".part", named.substr(named.size() - 5));

    File missing(String("\\no\\such\\dir"));
    // There is no error argument: failure shows only as an empty path, so callers must check the
    // length before they use the result.
    EXPECT_EQ(0, File::createTempFile(nullptr, nullptr, &missing).getPath().length());
    System::deinit();
}

}  // namespace
