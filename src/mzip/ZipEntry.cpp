// One entry of a zip archive.
#include "mzip/ZipEntry.h"

#include "mbase/Memory.h"

#include <cstring>

// Holds one entry's metadata in plain fields and owns the extra block, which the destructor frees.
// Copying duplicates that block, so two entries never free the same bytes.
ZipEntry::ZipEntry()
    : time(0), crc(0), size(0), csize(0), method(0), extra(nullptr), extraLength(0), flag(0), version(0) {}

ZipEntry::ZipEntry(const String& name) : ZipEntry() {
    this->name = name;
}

ZipEntry::ZipEntry(const ZipEntry& other)
    : Object(), name(other.name), time(other.time), crc(other.crc), size(other.size), csize(other.csize),
      method(other.method), extra(nullptr), extraLength(0), comment(other.comment), flag(0), version(0) {
    // With no extra bytes the copy keeps the null pointer and length 0 from the initializer list.
    if (other.extra && other.extraLength > 0) {
        extra = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(other.extraLength)));
        std::memcpy(extra, other.extra, static_cast<size_t>(other.extraLength));
        extraLength = other.extraLength;
    }
}

ZipEntry::~ZipEntry() {
    mbaseFree(extra);
}

bool ZipEntry::instanceof(int classId) const {
    return classId == OID_ZIPENTRY || Object::instanceof(classId);
}

bool ZipEntry::isDirectory() const {
    return name.endsWith(MCHAR('/'));
}

int ZipEntry::hashCode() const {
    return name.hashCode();
}
