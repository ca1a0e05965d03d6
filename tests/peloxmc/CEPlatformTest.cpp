// The device's language code: two lower-case letters of the user locale, empty without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "peloxmc/CEPlatform.h"
#include "platform/fs/DevicePath.h"
#include "support/ByteStrings.h"
#include "support/TempDir.h"

namespace {

TEST(CEPlatform, LanguageCodeOfTheUserLocale)
{
    TempDir root;
    plat::setDeviceRoot(root.path());
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
        unsetenv(names[i]);
    }
    struct Row {
        const char* locale;
        const char* code;
    };
    for (Row row : {Row{"de_DE", "de"}, Row{"DE", "de"}, Row{"eng_GB", "en"}, Row{"x", ""}, Row{"POSIX", ""},
                    Row{"", ""}}) {
        root.write("device.ini", std::string("locale=") + row.locale + "\n");
        EXPECT_EQ(narrow(CEPlatform::getLanguageCode()), row.code) << row.locale;
    }
    for (int i = 0; i < 3; ++i)
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
    plat::setDeviceRoot("");
}

} // namespace
