// Cache folder records: each reader and writer of the counts takes the folder's lock.
#include "mtiles/30/FileCacheDirectory.h"

// Both fields are compared under one lock, so no setLimit or addUsed falls between the reads.
// Usage equal to the limit is not over it.
bool FileCacheDirectory::overLimit() {
    lock();
    bool over = used > limit;
    unlock();
    return over;
}

int64_t FileCacheDirectory::getUsed() {
    lock();
    int64_t n = used;
    unlock();
    return n;
}

int64_t FileCacheDirectory::getLimit() {
    lock();
    int64_t n = limit;
    unlock();
    return n;
}

int FileCacheDirectory::getFileCount() {
    lock();
    int n = fileCount;
    unlock();
    return n;
}

void FileCacheDirectory::setLimit(int64_t bytes) {
    lock();
    limit = bytes;
    unlock();
}

// The sum is formed under the lock; a caller pairing getUsed with setUsed could lose an addition
// made in between.
void FileCacheDirectory::addUsed(int64_t bytes) {
    lock();
    used += bytes;
    unlock();
}

void FileCacheDirectory::setUsed(int64_t bytes) {
    lock();
    used = bytes;
    unlock();
}
