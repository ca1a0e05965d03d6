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

// Reads one byte at a time until a read gives -1 or sets an error. The error is deleted and the
// bytes gathered so far are returned, so a stream that fails midway looks like a shorter one to
// the caller.
std::string readAll(InputStream* in) {
    std::string out;
    Exception* err = nullptr;
    for (int c = in->read(err); c >= 0 && !err; c = in->read(err))
        out += static_cast<char>(c);
    delete err;
    return out;
}

// What name opens to in dict; "<not opened>" when it does not open.
std::string contentOf(InputStreamDictionary& dict, const char* name, Exception*& err) {
    // The opened stream belongs to the caller, so it is deleted below once read. Only a failed
    // open reaches err; readAll keeps read errors to itself.
    InputStream* in = dict.open(String(name), err);
    if (!in)
        return "<not opened>";
    std::string text = readAll(in);
    delete in;
    return text;
}

// The dictionary member is built before SetUp writes the files, so names have to be looked up when
// they are opened, not when the dictionary is made.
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

// The folder already ends in a separator, so "\res\" plus "fonts\sans.fnt" is the whole path. The
// second name shows that a forward slash works as a separator too.
TEST_F(FolderDictionary, OpensNamesByPlainConcatenation) {
    Exception* err = nullptr;
    EXPECT_EQ("font", contentOf(dict, "fonts\\sans.fnt", err));
    EXPECT_EQ("sub", contentOf(dict, "sub/x.dat", err));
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
    EXPECT_EQ("font", contentOf(dict, "file:///res/fonts/sans.fnt", err));
    // The same name is refused by default. With the switch on, "\res\..\secret.txt" resolves to
    // the file at the device root.
    EXPECT_EQ("secret", contentOf(dict, "..\\secret.txt", err));
    EXPECT_EQ(nullptr, err);
}

TEST_F(FolderDictionary, DotsInsideNamesAreFine) {
    // Two dots mean the parent folder only when they are a whole path component, so a search for
    // ".." anywhere in the name would be too strict.
    root.write("res/a..b", "dots");
    Exception* err = nullptr;
    EXPECT_EQ("dots", contentOf(dict, "a..b", err));
}

TEST_F(FolderDictionary, PrefixedDictionaryDecoratesNames) {
    // The prefix and suffix go round the name before the inner dictionary sees it: "sans" becomes
    // "fonts\sans.fnt", which opens below \res\. "serif" takes the same way and ends in the inner
    // dictionary's error.
    PrefixedInputStreamDictionary prefixed(new FileInputStreamDictionary(String("\\res\\")), true,
                                           String("fonts\\"), String(".fnt"));
    Exception* err = nullptr;
    EXPECT_EQ("font", contentOf(prefixed, "sans", err));
    EXPECT_EQ(nullptr, prefixed.open(String("serif"), err));
    EXPECT_EQ("File not found.", messageOf(err));
    delete err;
}

TEST(InputStreamDictionary, HasNoClassIdOfItsOwn) {
    FileInputStreamDictionary dict{String("\\")};
    EXPECT_TRUE(dict.instanceof(1));
    // 44 is the id that the input streams answer to; a dictionary hands out streams but is not one
    // itself.
    EXPECT_FALSE(dict.instanceof(44));
}

}  // namespace
