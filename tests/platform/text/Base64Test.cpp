// Base64 against the standard's own examples and bytes beyond ASCII.
#include "platform/text/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one parameterized test over a table of byte strings and their expected Base64 text,
// covering each padding length, the digits + and /, and zero bytes.
struct Case {
    const char* name;
    // A std::string, so that the Zeros row keeps its four zero bytes.
    std::string bytes;
    const char* encoded;
};

class Base64Test : public ::testing::TestWithParam<Case> {};

TEST_P(Base64Test, EncodesAsTheStandardShows)
{
    const Case& c = GetParam();
    EXPECT_EQ(c.encoded, plat::base64(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
}

const Case CASES[] = {
    {"Empty", "", ""},
    {"OneByte", "f", "Zg=="},
    {"TwoBytes", "fo", "Zm8="},
    {"ThreeBytes", "foo", "Zm9v"},
    {"FourBytes", "foob", "Zm9vYg=="},
    {"FiveBytes", "fooba", "Zm9vYmE="},
    {"SixBytes", "foobar", "Zm9vYmFy"},
    {"HighBytesUseTheLastDigits", "\xfb\xff\xbf", "+/+/"},
    {"Zeros", std::string(4, '\0'), "AAAAAA=="},
};

// Row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rows, Base64Test, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
