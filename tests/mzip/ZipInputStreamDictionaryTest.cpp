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

// Opens name, which must fail, and answers the error's message (empty when no error came).
String failedOpen(ZipInputStreamDictionary& dict, const char* name) {
    Exception* err = nullptr;
    EXPECT_EQ(dict.open(String(name), err), nullptr);
    EXPECT_NE(err, nullptr);
    // The message is copied before err is deleted, so the returned String does not depend on the
    // exception.
    String message = err ? err->getMessage() : String("");
    delete err;
    return message;
}

}  // namespace

TEST(ZipInputStreamDictionary, OpensEntriesAgainAndAgain) {
    ZipInputStreamDictionary dict(fixturePath("plain.zip"));
    // Each round has to get a fresh stream that starts at the first byte. One shared between calls
    // would be at its end, or deleted, by the second round. The mixed case also shows that lookup
    // here ignores case.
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
    // The entry name runs straight into "not found" without a space, and the comparison is exact.
    // The path is taken from File, so it has the same form as the one in the message.
    String expected = String("File nothing.txtnot found in ZIP file ") + File(fixturePath("plain.zip")).getPath() + ".";
    EXPECT_TRUE(failedOpen(dict, "nothing.txt").equals(expected.c_str()));
}

TEST(ZipInputStreamDictionary, MissingArchive) {
    // The constructor takes no error parameter, so a missing archive comes to light at open, with
    // the message of ZipFile passed on unchanged.
    ZipInputStreamDictionary dict(fixturePath("none.zip"));
    EXPECT_TRUE(failedOpen(dict, "a").equals(u"ZipFile::ZipFile: file could not be opened."));
}

TEST(ZipInputStreamDictionary, PasswordRules) {
    ZipInputStreamDictionary secret(fixturePath("secret.zip"));
    EXPECT_TRUE(failedOpen(secret, "stored.txt").equals(u"ZipFile::getInputStream: password needed"));
    secret.setPassword(String(""));  // an empty password counts as none
    EXPECT_TRUE(failedOpen(secret, "stored.txt").equals(u"ZipFile::getInputStream: password needed"));
    Exception* err = nullptr;
    // The same dictionary opens the entry once the right password is set, so neither the earlier
    // failures nor the empty password may stick.
    secret.setPassword(String("test-only-pw"));
    InputStream* in = secret.open(String("stored.txt"), err);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(drain(in), "stored bytes, kept as they are\n");
    delete in;

    ZipInputStreamDictionary plain(fixturePath("plain.zip"));
    plain.setPassword(String("test-only-pw"));
    EXPECT_TRUE(failedOpen(plain, "stored.txt").equals(u"ZipFile::getInputStream: password NOT needed"));
}
