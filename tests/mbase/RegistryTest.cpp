// The registry reader: whole paths with the root spelled out, default values, numbers as text, fallbacks.
#include <gtest/gtest.h>

#include "mbase/Registry.h"
#include "mbase/System.h"
#include "platform/fs/DevicePath.h"
#include "platform/fs/RegistryHive.h"
#include "support/TempDir.h"

namespace {

// Gives each test a temporary device root with its own registry.txt, starts the system on it and
// shuts it down afterwards. The tests then read values by whole path, as text or as numbers, and
// check what absent values answer; the last ones call the path splitting and key helpers directly.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device root and registry.txt must be in place before System::init(), so that
        // whatever is loaded from then on finds them.
        plat::setDeviceRoot(root.path());
        // Each line holds key, value name, type and data, separated by tabs. An empty name is the
        // key's default value. Type 1 is text, 4 a number and 3 raw bytes.
        root.write("registry.txt",
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\tCurrentDriver\t1\tGpsOne\n"
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\t\t1\tdriver default\n"
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\tBaud\t4\t4800\n"
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\tRaw\t3\t0102\n"
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\tWord\t1\tnot a number\n"
                   "HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\tEmpty\t3\t\n"
                   "HKEY_CURRENT_USER\\Settings\tPort\t1\tCOM4:\n");
        System::init();
    }
    void TearDown() override {
        // Shut down while the device root still names the directory; the root member is destroyed
        // only after TearDown.
        System::deinit();
        plat::setDeviceRoot("");
    }
    // The text read at path, or "<fallback>".
    static std::u16string read(const char16_t* path) {
        String fallback(u"<fallback>");
        // The result is deleted below although fallback lives on the stack, so getString must
        // answer a separate heap String for the fallback too.
        String* value = Registry::getString(String(path), &fallback);
        std::u16string text(value->c_str());
        delete value;
        return text;
    }
    TempDir root;
};

TEST_F(RegistryTest, ReadsTextValuesByTheirWholePath) {
    struct Row {
        const char16_t* path;
        const char16_t* expected;
    };
    // The last part of a path may name a value or a key: CurrentDriver is a value inside Drivers,
    // while GpsOne is a key below it.
    const Row rows[] = {
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\CurrentDriver", u"GpsOne"},
        // A path naming a key answers its default value.
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne", u"driver default"},
        {u"HKEY_CURRENT_USER\\Settings\\Port", u"COM4:"},
        // Numbers come back as their decimal text.
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Baud", u"4800"},
        // Raw bytes, empty values, missing values and keys, and unknown roots are all absent.
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Raw", u"<fallback>"},
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Empty", u"<fallback>"},
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Missing", u"<fallback>"},
        {u"HKEY_LOCAL_MACHINE\\Nowhere\\Value", u"<fallback>"},
        {u"HKEY_SOMEWHERE\\System\\GPS\\Drivers\\CurrentDriver", u"<fallback>"},
        // A key without a default value is absent too.
        {u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers", u"<fallback>"},
    };
    for (const Row& r : rows) EXPECT_EQ(std::u16string(r.expected), read(r.path)) << "row " << (&r - rows);
}

TEST_F(RegistryTest, AbsentValuesWithoutFallbackAnswerNull) {
    // Null is the only sign of absence here, so callers that pass no fallback must check for it.
    EXPECT_EQ(nullptr, Registry::getString(String(u"HKEY_LOCAL_MACHINE\\Nowhere\\X"), nullptr));
}

TEST_F(RegistryTest, NumbersAndTheirDefaults) {
    EXPECT_EQ(4800, Registry::getInt(String(u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Baud"), -1));
    EXPECT_EQ(-7, Registry::getInt(String(u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Missing"), -7));
    // The default is for absent values only. This value exists but its text has no digits, so it
    // parses to 0 and not to -7.
    EXPECT_EQ(0, Registry::getInt(String(u"HKEY_LOCAL_MACHINE\\System\\GPS\\Drivers\\GpsOne\\Word"), -7));
}

TEST_F(RegistryTest, ParseRootFindsTheFirstRootNameInTableOrder) {
    String* rest = new String(u"old text");  // replaced and deleted
    // parseRoot puts a new String into rest, without the backslash after the root name. Any
    // pointer kept from before the call is stale, and the caller deletes the last one.
    EXPECT_EQ(plat::REG_ROOT_LOCAL_MACHINE, Registry::parseRoot(String(u"HKEY_LOCAL_MACHINE\\A\\B"), rest));
    EXPECT_EQ(std::u16string(u"A\\B"), std::u16string(rest->c_str()));
    EXPECT_EQ(plat::REG_ROOT_USERS, Registry::parseRoot(String(u"HKEY_USERS\\X"), rest));
    EXPECT_EQ(std::u16string(u"X"), std::u16string(rest->c_str()));
    // 0 means that no root name matched; the short form HKLM is not known.
    EXPECT_EQ(0u, Registry::parseRoot(String(u"HKLM\\X"), rest));
    EXPECT_EQ(plat::REG_ROOT_CURRENT_USER, Registry::parseRoot(String(u"HKEY_CURRENT_USER"), rest));
    // A bare root name is valid and leaves an empty rest.
    EXPECT_EQ(0, rest->length());
    delete rest;
}

TEST_F(RegistryTest, BufferHelpers) {
    MCHAR* wide = Registry::toWide("abc");
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(wide));
    // Releases the buffer from toWide and sets the pointer to null, so it cannot be used by
    // mistake afterwards.
    Registry::freeAndClear(wide);
    EXPECT_EQ(nullptr, wide);
    // The root is passed separately, so the path starts below it.
    MUWORD key = Registry::openKey(plat::REG_ROOT_LOCAL_MACHINE, String(u"System\\GPS"));
    EXPECT_NE(0u, key);
    Registry::closeKey(key);
    // closeKey resets the caller's variable to 0, the same value that stands for a key that could
    // not be opened.
    EXPECT_EQ(0u, key);
    EXPECT_EQ(0u, Registry::openCurrentUserKey(String(u"Missing")));
}

}  // namespace
