// Creation, last access and last write times of a file, in 100 ns units since 1601-01-01 UTC.
#pragma once

#include <cstdint>

struct FileTimes {
    uint64_t creationTime;
    uint64_t lastAccessTime;
    uint64_t lastWriteTime;
};
