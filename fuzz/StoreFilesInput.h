// Fuzzing helper: a map store's three files cut from one input and put on the in-memory crash medium.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/mapengine/CrashMedium.h"

// Input: two big-endian 16-bit lengths (data file, node file), the data file, the node file, then the log.
// Puts "m.dat", "m.nod" and "m.tlg" on the medium; false (nothing put) when the input is too short or too long.
inline bool putStoreFiles(const uint8_t* data, size_t size, CrashMedium& medium) {
    if (size < 4 || size > 1 << 16)
        return false;
    size_t datLength = static_cast<size_t>(data[0]) << 8 | data[1];
    size_t nodLength = static_cast<size_t>(data[2]) << 8 | data[3];
    if (4 + datLength + nodLength > size)
        return false;
    const char* bytes = reinterpret_cast<const char*>(data);
    medium.setBytes("m.dat", std::string(bytes + 4, datLength));
    medium.setBytes("m.nod", std::string(bytes + 4 + datLength, nodLength));
    medium.setBytes("m.tlg", std::string(bytes + 4 + datLength + nodLength, size - 4 - datLength - nodLength));
    return true;
}
