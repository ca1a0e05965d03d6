// The zip stream dictionary: entries by name, the absent-entry message and the password rules.
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mzip/ZipInputStreamDictionary.h"

#include <gtest/gtest.h>

namespace {

String fixturePath(const char* name) {
    return String((std::string(OSTREL_TEST_DATA_DIR) + "/mzip/" + name).c_str());
}

std::string drain(InputStream* in) {
    std::string out;
    unsigned char buf[256];
    Exception* err = nullptr;
    for (int n; (n = in->read(buf, 0, sizeof buf, err)) > 0;)
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return out;
}

}  // namespace

TEST(ZipInputStreamDictionary, OpensEntriesAgainAndAgain) {
    ZipInputStreamDictionary dict(fixturePath("plain.zip"));
    for (int i = 0; i < 3; ++i) {
        Exception* err = nullptr;
        InputStream* in = dict.open(String("Icons/MAP.png"), err);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(drain(in), "not really a picture\n");
        delete in;
    }
}

TEST(ZipInputStreamDictionary, AbsentEntryMessage) {
    ZipInputStreamDictionary dict(fixturePath("plain.zip"));
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String("nothing.txt"), err), nullptr);
    ASSERT_NE(err, nullptr);
    String expected = String("File nothing.txtnot found in ZIP file ") + File(fixturePath("plain.zip")).getPath() + ".";
    EXPECT_TRUE(err->getMessage().equals(expected.c_str()));
    delete err;
}

TEST(ZipInputStreamDictionary, MissingArchive) {
    ZipInputStreamDictionary dict(fixturePath("none.zip"));
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String("a"), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->getMessage().equals(u"ZipFile::ZipFile: file could not be opened."));
    delete err;
}

TEST(ZipInputStreamDictionary, PasswordRules) {
    ZipInputStreamDictionary secret(fixturePath("secret.zip"));
    Exception* err = nullptr;
    EXPECT_EQ(secret.open(String("stored.txt"), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->getMessage().equals(u"ZipFile::getInputStream: password needed"));
    delete err;
    err = nullptr;
    secret.setPassword(String(""));  // an empty password counts as none
    EXPECT_EQ(secret.open(String("stored.txt"), err), nullptr);
    EXPECT_TRUE(err && err->getMessage().equals(u"ZipFile::getInputStream: password needed"));
    delete err;
    err = nullptr;
    secret.setPassword(String("test-only-pw"));
    InputStream* in = secret.open(String("stored.txt"), err);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(drain(in), "stored bytes, kept as they are\n");
    delete in;

    ZipInputStreamDictionary plain(fixturePath("plain.zip"));
    plain.setPassword(String("test-only-pw"));
    EXPECT_EQ(plain.open(String("stored.txt"), err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->getMessage().equals(u"ZipFile::getInputStream: password NOT needed"));
    delete err;
}
