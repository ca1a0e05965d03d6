// The shared constant tables: the properties the codecs rely on, and every byte through the tunnel text and back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "protocol/ProtocolTables.h"

namespace {

using namespace protocoltables;

// Needs a c other than NUL, since strchr would also match the terminator. The characters checked
// below come from strings built up to their terminator, so none is NUL.
bool unreservedInUrls(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~", c);
}

// The tunnel text of bytes, from the rule: a single character below the limit, else high and low characters.
std::string tunnelText(const std::string& bytes) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up index the tables as 128 to 255 and not as negative
    // values.
    for (unsigned char b : bytes) {
        if (b < TUNNEL_SINGLE_LIMIT) {
            out += TUNNEL_SINGLE[b];
        } else {
            // With the limit at 46, byte 0x2E becomes TUNNEL_HIGH[2] then TUNNEL_LOW[14].
            out += TUNNEL_HIGH[b >> 4];
            out += TUNNEL_LOW[b & 15];
        }
    }
    return out;
}

// The service's side: a character of TUNNEL_HIGH starts a pair, any other stands alone.
std::string tunnelBytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* high = std::strchr(TUNNEL_HIGH, text[i]);
        if (high && i + 1 < text.size()) {
            // The ++i consumes the second character of the pair, so the loop never takes a low
            // character for the start of a unit.
            out += static_cast<char>(((high - TUNNEL_HIGH) << 4) | (std::strchr(TUNNEL_LOW, text[++i]) - TUNNEL_LOW));
        } else {
            out += static_cast<char>(std::strchr(TUNNEL_SINGLE, text[i]) - TUNNEL_SINGLE);
        }
    }
    return out;
}

TEST(ProtocolTables, PackedCharactersAreFifteenDistinctFrequentOnes) {
    std::set<char16_t> seen(PACKED_CHARS, PACKED_CHARS + 15);
    EXPECT_EQ(15u, seen.size());
    EXPECT_EQ(1u, seen.count(u' '));
    EXPECT_EQ(1u, seen.count(u'.'));
    for (char16_t c : seen)
        EXPECT_TRUE((c >= u'a' && c <= u'z') || c == u' ' || c == u'.');
}

TEST(ProtocolTables, MasksDifferBetweenEvenAndOddPositions) {
    EXPECT_NE(STRING_MASK_EVEN, STRING_MASK_ODD);
}

TEST(ProtocolTables, TunnelCharactersAreUrlSafeAndPairsAreUnambiguous) {
    // The set drops duplicates: fewer than 46 entries would mean two byte values share a character
    // and could not be told apart.
    std::set<char> singles(TUNNEL_SINGLE, TUNNEL_SINGLE + TUNNEL_SINGLE_LIMIT);
    EXPECT_EQ(46u, singles.size());
    EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyz"), std::string(TUNNEL_SINGLE, 26));
    EXPECT_EQ(std::string("0123456789"), std::string(TUNNEL_SINGLE + 26, 10));
    EXPECT_EQ(16u, std::set<char>(TUNNEL_HIGH, TUNNEL_HIGH + 16).size());
    EXPECT_EQ(16u, std::set<char>(TUNNEL_LOW, TUNNEL_LOW + 16).size());
    for (char c : std::string(TUNNEL_SINGLE) + TUNNEL_HIGH + TUNNEL_LOW)
        EXPECT_TRUE(unreservedInUrls(c)) << c;
    // Only high characters must stay out of the singles. Low ones may overlap them, as they are
    // read only after a high one.
    for (int h = 0; h < 16; ++h)
        EXPECT_EQ(0u, singles.count(TUNNEL_HIGH[h])) << TUNNEL_HIGH[h];
}

TEST(ProtocolTables, EveryByteSequenceComesBackFromTheTunnelText) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string text = tunnelText(all);
    // Bytes 0 to 45 take one character each and the other 210 take two, 466 in all.
    EXPECT_EQ(46u + 2u * 210u, text.size());
    EXPECT_EQ(all, tunnelBytes(text));
    // The explicit length keeps the NUL bytes; 0x2D is the last single and 0x2E the first pair.
    std::string mixed = std::string("\x00\x2D\x2E\xFF\x2E\x00", 6);
    EXPECT_EQ(mixed, tunnelBytes(tunnelText(mixed)));
}

} // namespace
