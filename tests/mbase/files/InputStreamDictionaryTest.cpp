// Folder and prefixed dictionaries: names open below the folder and never leave it unless allowed.
#include <gtest/gtest.h>

#include "mbase/Exception.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mbase/InputStream.h"
#include "mbase/PrefixedInputStreamDictionary.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"
#include "support/DeviceRootScope.h"

namespace {

std::string readAll(InputStream* in) {
    std::string out;
    Exception* err = nullptr;
    for (int c = in->read(err); c >= 0 && !err; c = in->read(err))
        out += static_cast<char>(c);
    delete err;
    return out;
}

class FolderDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        root.write("res/fonts/sans.fnt", "font");
        root.write("res/sub/x.dat", "sub");
        root.write("secret.txt", "secret");
    }
    DeviceRootScope root;
    FileInputStreamDictionary dict{String("\\res\\")};
};

TEST_F(FolderDictionary, OpensNamesByPlainConcatenation) {
    Exception* err = nullptr;
    InputStream* in = dict.open(String("fonts\\sans.fnt"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("font", readAll(in));
    delete in;
    in = dict.open(String("sub/x.dat"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("sub", readAll(in));
    delete in;
    EXPECT_EQ(nullptr, err);
}

TEST_F(FolderDictionary, MissingNameReturnsNullWithError) {
    Exception* err = nullptr;
    EXPECT_EQ(nullptr, dict.open(String("fonts\\none.fnt"), err));
    EXPECT_EQ("File not found.", messageOf(err));
    EXPECT_TRUE(err->instanceof(21));
    delete err;
}

// Mended: names from archives, skins and servers reached any file of the device.
class RefusedName : public FolderDictionary, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedName, IsRefusedByDefault) {
    Exception* err = nullptr;
    EXPECT_EQ(nullptr, dict.open(String(GetParam()), err));
    ASSERT_NE(nullptr, err);
    EXPECT_TRUE(err->instanceof(21));
    delete err;
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values("..\\secret.txt", "sub\\..\\..\\secret.txt", "fonts/../../secret.txt",
                                           "\\secret.txt", "/secret.txt", "C:\\secret.txt", "C:secret.txt",
                                           "file:///secret.txt", ".."));

TEST_F(FolderDictionary, AbsoluteNamesWhenTheOwnerEnablesThem) {
    dict.setAbsoluteNamesEnabled(true);
    Exception* err = nullptr;
    InputStream* in = dict.open(String("file:///res/fonts/sans.fnt"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("font", readAll(in));
    delete in;
    in = dict.open(String("..\\secret.txt"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("secret", readAll(in));
    delete in;
    EXPECT_EQ(nullptr, err);
}

TEST_F(FolderDictionary, DotsInsideNamesAreFine) {
    root.write("res/a..b", "dots");
    Exception* err = nullptr;
    InputStream* in = dict.open(String("a..b"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("dots", readAll(in));
    delete in;
}

TEST_F(FolderDictionary, PrefixedDictionaryDecoratesNames) {
    PrefixedInputStreamDictionary prefixed(new FileInputStreamDictionary(String("\\res\\")), true,
                                           String("fonts\\"), String(".fnt"));
    Exception* err = nullptr;
    InputStream* in = prefixed.open(String("sans"), err);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ("font", readAll(in));
    delete in;
    EXPECT_EQ(nullptr, prefixed.open(String("serif"), err));
    EXPECT_EQ("File not found.", messageOf(err));
    delete err;
}

TEST(InputStreamDictionary, HasNoClassIdOfItsOwn) {
    FileInputStreamDictionary dict{String("\\")};
    EXPECT_TRUE(dict.instanceof(1));
    EXPECT_FALSE(dict.instanceof(44));
}

}  // namespace
