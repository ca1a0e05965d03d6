// fuzz-libs: app mbase platform
// Fuzz target: NmeaParser over arbitrary receiver text, each input line parsed in turn by one parser so that the
// reused records meet sentences of every length. A record comes back only for a "$" text of type GGA or RMC with a
// "*", of the type its identifier names, with a two-character talker and a status from 1 to 4; the kind of the raw
// bytes matches the kind of the same text as characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/NmeaParser.h"
#include "mbase/String.h"

namespace {

void checkLine(NmeaParser& parser, const uint8_t* bytes, int length)
{
    String text;
    text.fromUTF8(bytes, length);
    NmeaSentence* s = parser.parse(text);
    if (!s)
        return;
    if (!text.startsWith(u'$') || text.indexOf(u'*') < 0)
        std::abort();
    const bool gga = text.regionMatches(true, 3, u"GGA", 0, 3);
    if (s->getType() != (gga ? NmeaSentence::GGA : NmeaSentence::RMC))
        std::abort();
    if (s->talker.length() != 2 || s->getStatus() < 1 || s->getStatus() > 4)
        std::abort();
}

void checkKind(const uint8_t* bytes, int length)
{
    bool ascii = true;
    for (int i = 0; i < length; ++i)
        ascii = ascii && bytes[i] < 0x80;
    if (!ascii)
        return;
    std::unique_ptr<MCHAR[]> chars(new MCHAR[length > 0 ? length : 1]);
    for (int i = 0; i < length; ++i)
        chars[i] = bytes[i];
    if (NmeaParser::sentenceKind(bytes, length) != NmeaParser::sentenceKind(chars.get(), length))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const int length = static_cast<int>(size);
    // An exact copy, so that a read past the input is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length > 0 ? length : 1]);
    if (length > 0)
        std::memcpy(exact.get(), data, length);
    checkKind(exact.get(), length);
    NmeaParser parser;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && exact[i] != '\n')
            continue;
        checkLine(parser, exact.get() + start, i - start);
        start = i + 1;
    }
    return 0;
}
