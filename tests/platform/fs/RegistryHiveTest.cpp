// The registry hive file: keys and values read from the device root's text file, atomic saves, 0600 mode.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/fs/DevicePath.h"
#include "platform/fs/RegistryHive.h"
#include "support/FileCallTrace.h"
#include "support/FileModes.h"
#include "support/TempDir.h"

using namespace plat;

namespace {

// Runs the registry calls against a registry.txt in a temporary folder, which SetUp makes the
// device root. A line holds a key path, value name, type number and data, parted by tabs; a line
// with a path alone declares an empty key. Tests write the file by hand or through the calls and
// read it back either way, which pins both the format and the calls. The later ones cover an
// unreadable file, two processes writing at once, and the order of sync and rename in a save.
class RegistryHiveTest : public ::testing::Test {
protected:
    void SetUp() override { setDeviceRoot(root.path()); }
    void TearDown() override { setDeviceRoot(""); }
    TempDir root;
};

TEST_F(RegistryHiveTest, KeysOpenByPathWithoutCaseAndMissingOnesFail) {
    root.write("registry.txt", "# comment\nHKEY_LOCAL_MACHINE\\Drivers\\GPS\tPort\t1\tCOM4:\nHKEY_USERS\\Empty\n");
    RegKey key = 0;
    EXPECT_EQ(0, regOpenKey(REG_ROOT_LOCAL_MACHINE, u"drivers\\gps", REG_ACCESS_READ, key));
    EXPECT_NE(0u, key);
    EXPECT_EQ(0, regCloseKey(key));
    EXPECT_EQ(0, regOpenKey(REG_ROOT_LOCAL_MACHINE, u"Drivers", REG_ACCESS_READ, key));  // a key above a value
    regCloseKey(key);
    EXPECT_EQ(0, regOpenKey(REG_ROOT_USERS, u"Empty", REG_ACCESS_READ, key));
    regCloseKey(key);
    // GP is the start of the name GPS but no key: paths match by whole names.
    EXPECT_EQ(REG_ERROR_NOT_FOUND, regOpenKey(REG_ROOT_LOCAL_MACHINE, u"Drivers\\GP", REG_ACCESS_READ, key));
    // A failed open sets the handle to 0, so the caller is not left with the one closed above.
    EXPECT_EQ(0u, key);
    EXPECT_EQ(REG_ERROR_INVALID_HANDLE, regOpenKey(0x1234, u"x", REG_ACCESS_READ, key));
}

TEST_F(RegistryHiveTest, ValuesComeBackTypedAndSized) {
    root.write("registry.txt",
               "HKEY_LOCAL_MACHINE\\K\tText\t1\tCOM4:\\tx\n"
               "HKEY_LOCAL_MACHINE\\K\tNumber\t4\t-4800\n"
               "HKEY_LOCAL_MACHINE\\K\tBytes\t3\t0aff\n"
               "HKEY_LOCAL_MACHINE\\K\t\t1\tdefault\n");
    RegKey key;
    ASSERT_EQ(0, regOpenKey(REG_ROOT_LOCAL_MACHINE, u"K", REG_ACCESS_READ, key));
    uint32_t type = 0, size = 0;
    // Without a buffer the call reports type and size alone. Tabs part the fields, so the tab
    // inside this value is written in the file as a backslash and a t.
    ASSERT_EQ(0, regQueryValue(key, u"text", &type, nullptr, &size));
    EXPECT_EQ(REG_TYPE_TEXT, type);
    EXPECT_EQ(8u * 2, size);  // "COM4:\tx" and the terminator
    char16_t text[8];
    uint32_t small = 4;
    // Four bytes cannot hold the 16 needed. The next call passes size, which still has the 16 from
    // the first query.
    EXPECT_EQ(REG_ERROR_MORE_DATA, regQueryValue(key, u"Text", &type, (uint8_t*)text, &small));
    ASSERT_EQ(0, regQueryValue(key, u"Text", &type, (uint8_t*)text, &size));
    EXPECT_EQ(std::u16string(u"COM4:\tx"), std::u16string(text));
    int32_t number = 0;
    // size goes in as the room in the buffer and comes out as the bytes used, so it is set anew
    // before each read.
    size = 4;
    ASSERT_EQ(0, regQueryValue(key, u"Number", &type, (uint8_t*)&number, &size));
    EXPECT_EQ(REG_TYPE_NUMBER, type);
    EXPECT_EQ(-4800, number);
    uint8_t bytes[4];
    size = 4;
    // Binary data is written as pairs of hexadecimal digits: 0aff gives the two bytes 0x0a and
    // 0xff.
    ASSERT_EQ(0, regQueryValue(key, u"Bytes", &type, bytes, &size));
    EXPECT_EQ(REG_TYPE_BINARY, type);
    EXPECT_EQ(2u, size);
    EXPECT_EQ(0xff, bytes[1]);
    // A null name asks for the key's default value, the line whose name field is empty.
    EXPECT_EQ(0, regQueryValue(key, nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_ERROR_NOT_FOUND, regQueryValue(key, u"Missing", &type, nullptr, &size));
    regCloseKey(key);
    EXPECT_EQ(REG_ERROR_INVALID_HANDLE, regQueryValue(key, u"Text", &type, nullptr, &size));
}

TEST_F(RegistryHiveTest, WithoutAHiveOnlyTheRootsExist) {
    RegKey key;
    // An empty path opens the root key itself, which needs no line in a file.
    EXPECT_EQ(0, regOpenKey(REG_ROOT_CURRENT_USER, u"", REG_ACCESS_READ, key));
    regCloseKey(key);
    EXPECT_EQ(REG_ERROR_NOT_FOUND, regOpenKey(REG_ROOT_CURRENT_USER, u"Software", REG_ACCESS_READ, key));
}

TEST_F(RegistryHiveTest, WritesAreSavedWholeAndReadableByTheUserOnly) {
    root.write("registry.txt", "HKEY_CURRENT_USER\\App\tOld\t4\t1\n");
    RegKey key;
    ASSERT_EQ(0, regOpenKey(REG_ROOT_CURRENT_USER, u"App", REG_ACCESS_READ, key));
    const char16_t value[] = u"a\\b";
    // The size is in bytes and includes the terminator, here 8. The backslash is doubled in the
    // file, because a single one starts an escape.
    ASSERT_EQ(0, regSetValue(key, u"Path", REG_TYPE_TEXT, (const uint8_t*)value, sizeof value));
    int32_t n = 7;
    ASSERT_EQ(0, regSetValue(key, u"Old", REG_TYPE_NUMBER, (const uint8_t*)&n, 4));
    regCloseKey(key);
    std::string saved = root.read("registry.txt");
    EXPECT_NE(std::string::npos, saved.find("HKEY_CURRENT_USER\\App\tPath\t1\ta\\\\b\n")) << saved;
    EXPECT_NE(std::string::npos, saved.find("HKEY_CURRENT_USER\\App\tOld\t4\t7\n")) << saved;
    EXPECT_TRUE(root.read("registry.txt.tmp").empty());
    struct stat st;
    ASSERT_EQ(0, stat(root.file("registry.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // Opening the key again and reading the value shows that the escaping is undone on the way
    // back.
    ASSERT_EQ(0, regOpenKey(REG_ROOT_CURRENT_USER, u"App", REG_ACCESS_READ, key));
    char16_t back[8];
    uint32_t type, size = sizeof back;
    ASSERT_EQ(0, regQueryValue(key, u"Path", &type, (uint8_t*)back, &size));
    EXPECT_EQ(std::u16string(u"a\\b"), std::u16string(back));
    regCloseKey(key);
}

// A hive that cannot be read is no empty hive: a write must fail and leave it as it was.
TEST_F(RegistryHiveTest, AHiveThatCannotBeReadIsNotReplacedByAWrite) {
    const std::string kept = "HKEY_CURRENT_USER\\App\tKeep\t1\tprecious\n";
    root.write("registry.txt", kept);
    ASSERT_EQ(0, chmod(root.file("registry.txt").c_str(), 0));
    // File modes do not bind the superuser, so the write goes through answerObeyingFileModes. The
    // lambda turns its result into a truth value, and 1 means that the write failed with
    // REG_ERROR_WRITE.
    const int answer = answerObeyingFileModes([] {
        const int32_t n = 1;
        return regSetValue(REG_ROOT_CURRENT_USER, u"New", REG_TYPE_NUMBER, (const uint8_t*)&n, 4) == REG_ERROR_WRITE;
    });
    // The mode is given back first, or the test could not read the file to compare it.
    ASSERT_EQ(0, chmod(root.file("registry.txt").c_str(), 0600));
    EXPECT_EQ(1, answer);
    EXPECT_EQ(kept, root.read("registry.txt"));
}

// Two programs (the intro program and the client with the gesture library) rewrite the one hive: each write reads,
// changes and replaces it under the hive's lock, so that neither loses the other's values.
TEST_F(RegistryHiveTest, WritersInTwoProcessesLoseNoValue) {
    const int writes = 30;
    auto writeAll = [writes](char16_t who) {
        for (int i = 0; i < writes; ++i) {
            // The writer's letter, then A to Z, then a digit that goes up after 26 names: for C, 0
            // gives CA0 and 29 gives CD1. No name comes twice, so each lost write leaves a gap.
            const std::u16string name = std::u16string(1, who) + char16_t(u'A' + i % 26) + char16_t(u'0' + i / 26);
            const int32_t n = i;
            if (regSetValue(REG_ROOT_CURRENT_USER, name.c_str(), REG_TYPE_NUMBER, (const uint8_t*)&n, 4) != 0)
                return false;
        }
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without destructors or TearDown, which are the parent's to run on the
    // shared folder.
    if (child == 0)
        _exit(writeAll(u'C') ? 0 : 1);
    const bool parentWrote = writeAll(u'P');
    // A status of -1 does not read as a normal exit, so it marks a child that has not been
    // collected yet.
    int status = -1;
    // Looks every 5 milliseconds for about 20 seconds, so a child stuck on the lock cannot hang
    // the test; it is killed and collected below.
    for (int waited = 0; waited < 20000 && waitpid(child, &status, WNOHANG) == 0; waited += 5)
        usleep(5000);
    if (!WIFEXITED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(parentWrote);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int found = 0;
    for (char16_t who : {u'C', u'P'}) {
        for (int i = 0; i < writes; ++i) {
            const std::u16string name = std::u16string(1, who) + char16_t(u'A' + i % 26) + char16_t(u'0' + i / 26);
            // No writer stores -1, so a value that was not filled in cannot pass for a hit.
            int32_t n = -1;
            uint32_t size = 4;
            if (regQueryValue(REG_ROOT_CURRENT_USER, name.c_str(), nullptr, (uint8_t*)&n, &size) == 0 && n == i)
                ++found;
        }
    }
    EXPECT_EQ(2 * writes, found);
}

// A power loss after a write has answered must find the new hive: the temporary file reaches the disc before the
// rename, and the rename reaches it (the folder is synced) before the write answers.
TEST_F(RegistryHiveTest, AWriteSyncsTheFileThenRenamesItThenSyncsTheFolder) {
    // The body runs in two roles: the traced child does the one write and leaves, and the parent
    // reads the list of calls that the child made.
    if (FileCallTrace::inChild()) {
        const int32_t n = 1;
        ASSERT_EQ(0, regSetValue(REG_ROOT_CURRENT_USER, u"Count", REG_TYPE_NUMBER, (const uint8_t*)&n, 4));
        return;
    }
    if (!FileCallTrace::available())
        GTEST_SKIP() << "strace cannot trace a child here";
    const std::vector<std::string> calls = FileCallTrace::runCurrentTest();
    // The child's run has a device root of its own: the hive is the file the rename ends on.
    const std::string leaf = "/registry.txt";
    // The size of the list stands for "not found"; the ASSERT after the loop relies on it.
    size_t renamed = calls.size();
    std::string hive;
    for (size_t i = 0; i < calls.size(); i++) {
        const std::string& call = calls[i];
        // Finding the text at position 0 means that the call starts with it. The end must be the
        // hive's name, so other renames are passed over; if several fit, the last one counts.
        if (call.rfind("rename ", 0) == 0 && call.size() > leaf.size() &&
            call.compare(call.size() - leaf.size(), leaf.size(), leaf) == 0) {
            renamed = i;
            // The target is what follows the last space, as in "rename a b".
            hive = call.substr(call.rfind(' ') + 1);
        }
    }
    ASSERT_LT(renamed, calls.size()) << "no rename onto the hive";
    // Compares the whole call: the source must be the hive's name with .tmp added, in the same
    // folder, where a rename swaps the file in one step.
    EXPECT_EQ("rename " + hive + ".tmp " + hive, calls[renamed]);
    bool fileSynced = false;
    // The search stops at the rename, so a sync of the temporary file after it does not count.
    for (size_t i = 0; i < renamed; i++) fileSynced = fileSynced || calls[i] == "fsync " + hive + ".tmp";
    EXPECT_TRUE(fileSynced) << "the temporary file was renamed unsynced";
    bool folderSynced = false;
    // The hive's path without its last part: /d/registry.txt gives /d.
    const std::string folder = hive.substr(0, hive.size() - leaf.size());
    // Starts behind the rename, since a folder synced earlier would not hold the new name yet.
    for (size_t i = renamed + 1; i < calls.size(); i++) folderSynced = folderSynced || calls[i] == "fsync " + folder;
    EXPECT_TRUE(folderSynced) << "the folder was not synced after the rename";
}

TEST_F(RegistryHiveTest, TextValuesComeBackWithEveryLineBreakCharacter) {
    root.write("registry.txt", "HKEY_CURRENT_USER\\App\n");
    RegKey key;
    ASSERT_EQ(0, regOpenKey(REG_ROOT_CURRENT_USER, u"App", REG_ACCESS_READ, key));
    // The hive keeps one value on a line, so breaks inside a text have to be escaped. The last
    // text is a real backslash and an r, which must not come back as a return.
    const std::u16string texts[] = {u"ends in a return\r", u"\r\n", u"mid\rdle", u"\rfirst", u"back\\r"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // Bytes with the terminator: the two characters of the second text make 6.
        ASSERT_EQ(0, regSetValue(key, u"Line", REG_TYPE_TEXT, (const uint8_t*)text.c_str(), (text.size() + 1) * 2));
        char16_t back[32];
        uint32_t type = 0, size = sizeof back;
        ASSERT_EQ(0, regQueryValue(key, u"Line", &type, (uint8_t*)back, &size));
        EXPECT_EQ(text, std::u16string(back));
        EXPECT_EQ((text.size() + 1) * 2, size);
    }
    regCloseKey(key);
}

}  // namespace

// A program's first write goes to a key that no hive names yet: creating it declares it at once, keeps the values
// already there, and opening it again later finds it.
TEST_F(RegistryHiveTest, CreatingAKeyDeclaresItOnceAndKeepsWhatIsThere) {
    root.write("registry.txt", "HKEY_CURRENT_USER\\Other\tKeep\t4\t5\n");
    RegKey key = 0;
    ASSERT_EQ(0, regCreateKey(REG_ROOT_CURRENT_USER, u"Software\\Maker\\Tool", key));
    EXPECT_NE(0u, key);
    regCloseKey(key);
    // The new key stands as a line with its path alone, ahead of the value line that was there.
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Maker\\Tool\nHKEY_CURRENT_USER\\Other\tKeep\t4\t5\n",
              root.read("registry.txt"));
    ASSERT_EQ(0, regCreateKey(REG_ROOT_CURRENT_USER, u"Software\\Maker\\Tool", key));  // there: nothing added
    int32_t one = 1;
    ASSERT_EQ(0, regSetValue(key, u"Flag", REG_TYPE_NUMBER, (const uint8_t*)&one, 4));
    regCloseKey(key);
    // Once the key has a value, that line names it and the bare one is gone. One line for the key
    // also shows that the second create added none.
    EXPECT_EQ("HKEY_CURRENT_USER\\Other\tKeep\t4\t5\nHKEY_CURRENT_USER\\Software\\Maker\\Tool\tFlag\t4\t1\n",
              root.read("registry.txt"));
    // No line names Software\Maker by itself; it exists as the parent of Tool.
    EXPECT_EQ(0, regOpenKey(REG_ROOT_CURRENT_USER, u"Software\\Maker", REG_ACCESS_READ, key));
    regCloseKey(key);
    EXPECT_EQ(REG_ERROR_INVALID_HANDLE, regCreateKey(0x1234, u"x", key));
    EXPECT_EQ(0u, key);
}
