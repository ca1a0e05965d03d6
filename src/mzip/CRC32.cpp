// Running CRC-32 over zlib.
#include "mzip/CRC32.h"

#include <zlib.h>

// Both overloads continue value through zlib's crc32, so input split over several calls gives the
// same checksum as one piece.
void CRC32::update(const unsigned char* buf, int off, int len) {
    if (len <= 0)
        return;
    value = static_cast<uint32_t>(crc32(value, buf + off, static_cast<uInt>(len)));
}

void CRC32::update(int b) {
    unsigned char c = static_cast<unsigned char>(b & 0xFF);
    value = static_cast<uint32_t>(crc32(value, &c, 1));
}
