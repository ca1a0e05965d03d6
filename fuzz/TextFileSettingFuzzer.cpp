// fuzz-libs: peloxmc mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the session identifier file "peloxmc_sid" holding arbitrary bytes. A read gives at most 59 units
// without a 0 unit or blanks at its ends; writing that text back and reading it again gives it unchanged, or cut
// to the 58 units kept (one less when a pair would be split) and trimmed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzTempDir.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "peloxmc/TextFileSetting.h"
#include "platform/fs/DevicePath.h"

namespace {

struct Runtime {
    Runtime() : root(fuzztemp::ownFolder("ostrel-sidfuzz").string())
    {
        plat::setDeviceRoot(root);
        System::init();
        UtilContext::create();
        System::setUserDirectory(String(u"\\"));
    }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    {
        std::ofstream out(runtime.root + "/peloxmc_sid", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TextFileSetting setting(String(u"peloxmc_sid"));
    const String text = setting.read();
    if (text.length() > 59)
        std::abort();
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == 0)
            std::abort();
    const int last = text.length() - 1;
    if (last >= 0 && (text[0] == u' ' || text[0] == u'\t' || text[last] == u' ' || text[last] == u'\t'))
        std::abort();
    if (!setting.write(text))
        std::abort();
    const String again = setting.read();
    const int kept = again.length();
    if (!text.startsWith(again.c_str()) || kept > TextFileSetting::MAX_LENGTH)
        std::abort();
    // Of the units a write keeps, a cut drops only blanks and the first half of a pair split at the cut.
    const int cut = text.length() < TextFileSetting::MAX_LENGTH ? text.length() : TextFileSetting::MAX_LENGTH;
    for (int i = kept; i < cut; ++i) {
        const bool blank = text[i] == u' ' || text[i] == u'\t';
        const bool splitHalf = i == cut - 1 && cut < text.length() && text[i] >= 0xD800 && text[i] <= 0xDBFF;
        if (!blank && !splitHalf)
            std::abort();
    }
    return 0;
}
