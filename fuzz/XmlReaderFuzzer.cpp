// fuzz-libs: platform
// Fuzz target: the platform's XML reader over arbitrary bytes, with caps of 64 KiB and depth 24. A document
// read must keep to the depth cap, and every element and attribute must have a local name without a colon; a
// document refused must come with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/xml/XmlReader.h"

namespace {

const int kDepth = 24;

void check(const plat::XmlElement& e, int depth) {
    if (depth > kDepth || e.localName.empty() || e.localName.find(u':') != std::u16string::npos)
        std::abort();
    for (const auto& a : e.attributes) {
        if (a.localName.empty() || a.localName.find(u':') != std::u16string::npos)
            std::abort();
    }
    for (const auto& c : e.children)
        check(*c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::XmlReader::Limits limits;
    limits.maxBytes = 1 << 16;
    limits.maxDepth = kDepth;
    std::string error;
    auto root = plat::XmlReader::parse(reinterpret_cast<const char*>(data), size, error, limits);
    if (root)
        check(*root, 1);
    else if (error.empty())
        std::abort();
    return 0;
}
