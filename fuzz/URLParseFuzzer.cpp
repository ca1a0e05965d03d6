// fuzz-libs: mnet mbase platform
// Fuzz target: MNET::URL parsing of outside text (a redirect's Location, addresses from settings and answers), alone
// and relative to a context URL. The input is the context text, a 0 byte, then the text to parse (no 0 byte: no
// context); each byte is one character. Whatever the text, the parts are pieces of it and the file keeps no "/./"
// or "/../" step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/Exception.h"
#include "mbase/String.h"
#include "mnet/URL.h"

namespace {

String widened(const uint8_t* data, size_t size) {
    String text;
    for (size_t i = 0; i < size; ++i) text.append(static_cast<MCHAR>(data[i] ? data[i] : 0xFFFD));
    return text;
}

void check(const MNET::URL& url) {
    if (url.getFile().indexOf(String("/./")) >= 0 || url.getFile().indexOf(String("/../")) >= 0) std::abort();
    for (int i = 0; i < url.getProtocol().length(); ++i) {
        MCHAR c = url.getProtocol()[i];
        if (c >= 'A' && c <= 'Z') std::abort();
    }
    MNET::URL copy(url);
    if (!copy.getFile().equals(&url.getFile()) || !copy.getHost().equals(&url.getHost())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    Exception* err = nullptr;
    if (split == size) {
        MNET::URL url(widened(data, size), err);
        check(url);
        delete err;
        return 0;
    }
    MNET::URL context(widened(data, split), err);
    delete err;
    err = nullptr;
    MNET::URL url(&context, widened(data + split + 1, size - split - 1), err);
    check(url);
    delete err;
    return 0;
}
