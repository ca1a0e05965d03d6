// fuzz-libs: pelox mbase platform
// Fuzz target: MarkupFormatter::format over arbitrary text in both bracket styles and unit systems, and
// UnitSystem::formatDistance over arbitrary float bits. Resolving tags never lengthens a text (every tag pair
// removed is longer than any distance text put in its place), a text without the bracket is copied unchanged,
// and a distance text always ends in its unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mbase/String.h"
#include "pelox/MarkupFormatter.h"
#include "pelox/UnitSystem.h"

namespace {

void checkMarkup(const String& text, int unitKind, bool angleBrackets) {
    String out(u"#");
    MarkupFormatter::format(text, out, unitKind, angleBrackets);
    if (out.length() > text.length() + 1 || out[0] != u'#') std::abort();
    if (text.indexOf(angleBrackets ? u'<' : u'[') < 0 && !out.substring(1).equals(&text)) std::abort();
}

void checkDistance(float metres, int kind) {
    UnitSystem units(kind);
    const String text = units.formatDistance(metres);
    if (!text.endsWith(units.smallUnit.c_str()) && !text.endsWith(units.bigUnit.c_str())) std::abort();
}

}  // namespace

// The first byte chooses the unit system (bit 0); the text follows as UTF-8. Its first four bytes, when there
// are four, are also read as a float distance.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const int unitKind = data[0] & 1;
    const int length = static_cast<int>(size - 1);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length > 0 ? length : 1]);
    if (length > 0) std::memcpy(exact.get(), data + 1, length);

    String text;
    text.fromUTF8(exact.get(), length);
    checkMarkup(text, unitKind, true);
    checkMarkup(text, unitKind, false);

    if (length >= 4) {
        float metres;
        std::memcpy(&metres, exact.get(), sizeof metres);
        checkDistance(metres, unitKind);
    }
    return 0;
}
