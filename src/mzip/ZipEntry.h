// One entry of a zip archive as its central directory describes it.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

#include <cstdint>

class ZipEntry : public Object {
public:
    ZipEntry();
    explicit ZipEntry(const String& name);
    // Copies name, time, crc, sizes, method, comment and (a copy of) the extra field; not flag and version.
    ZipEntry(const ZipEntry& other);
    ~ZipEntry() override;

    bool instanceof(int classId) const override;

    // True when the name ends with "/".
    bool isDirectory() const;
    // The hash of the name.
    int hashCode() const override;

    String name;
    int64_t time;    // DOS date-time in the low 32 bits
    int64_t crc;     // CRC-32 of the uncompressed data in the low 32 bits
    int64_t size;    // uncompressed size
    int64_t csize;   // compressed size
    int method;      // 0 stored, 8 deflated
    unsigned char* extra;  // owned extra field of the central directory, or null
    int extraLength;       // its length, kept so that a copy can own its own bytes
    String comment;
    int flag;        // general purpose bits; bit 0: encrypted
    int version;     // version made by

    ZipEntry& operator=(const ZipEntry&) = delete;
};
