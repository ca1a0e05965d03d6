// Running CRC-32 (the zip and zlib polynomial) over zlib's crc32.
#pragma once

#include <cstdint>

class CRC32 {
public:
    // The running value; the holder sets it to 0 before the first update and reads it directly.
    uint32_t value = 0;

    // Continues value over len bytes starting at buf + off.
    void update(const unsigned char* buf, int off, int len);
    // Continues value over the single byte b & 0xFF.
    void update(int b);
};
