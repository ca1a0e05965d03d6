// The constant tables that the client and the map service must share: string masks, packed characters, tunnel text.
#pragma once

// These values are this installation's choice; the service side (and the tests' service peer) uses this very
// header. They are replaceable as a set: change them here and on the service together.
namespace protocoltables {

// Strings sent to the service: each character of 0 to 255 is XORed with the mask of its position's parity.
constexpr unsigned char STRING_MASK_EVEN = 0x5C;
constexpr unsigned char STRING_MASK_ODD = 0xA3;

// Strings from the service: the characters of the 4-bit codes 0 to 14 (code 15 escapes to a wider character).
constexpr char16_t PACKED_CHARS[15] = {u'e', u' ', u'a', u'n', u'i', u'r', u's', u't',
                                       u'o', u'l', u'd', u'h', u'u', u'c', u'.'};

// Tunnel text: a byte below 46 is one character of TUNNEL_SINGLE; any other byte is TUNNEL_HIGH[byte >> 4]
// followed by TUNNEL_LOW[byte & 15]. No TUNNEL_HIGH character is in TUNNEL_SINGLE, so the text decodes
// unambiguously, and every character is unreserved in URLs.
constexpr int TUNNEL_SINGLE_LIMIT = 46;
constexpr char TUNNEL_SINGLE[TUNNEL_SINGLE_LIMIT + 1] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
constexpr char TUNNEL_HIGH[17] = "KLMNOPQRSTUVWXYZ";
constexpr char TUNNEL_LOW[17] = "abcdefghijklmnop";

} // namespace protocoltables
