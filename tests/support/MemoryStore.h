// Test helper: the store's typed stream over bytes in memory, reading what it was given and keeping what it writes.
#pragma once

#include <string>

#include "mapengine/StoreDataIO.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Memory.h"

struct MemoryStore {
    explicit MemoryStore(const std::string& input = std::string())
        : copy(static_cast<unsigned char*>(mbaseMalloc(input.size() + 1))),
          in(new ByteArrayInputStream(copy, static_cast<int>(input.size()), true), true),
          sink(new ByteArrayOutputStream(16)), out(sink, true), io(&in, &out) {
        input.copy(reinterpret_cast<char*>(copy), input.size());
    }
    std::string written() {
        return std::string(reinterpret_cast<const char*>(sink->getBuffer()), static_cast<size_t>(sink->size()));
    }
    unsigned char* copy;
    DataInputStream in;
    ByteArrayOutputStream* sink;
    DataOutputStream out;
    StoreDataIO io;
};
