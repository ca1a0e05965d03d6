// A store file through one buffer, with an optional cache of whole blocks.
#include "mapengine/BufferedStoreFile.h"

#include <cstring>

#include "mapengine/StoreMedium.h"
#include "mapengine/StoreMediumFile.h"
#include "mbase/ByteMemoryManager.h"
#include "mbase/EOFException.h"
#include "mbase/IOException.h"

namespace {

// Moves bytes between callers and a store file through one window in memory: fill loads it, reads
// and writes work inside it, and flush writes it back and re-bases it. The place in the file is
// bufferPosition plus position, so a seek may leave position negative or past validBytes, and
// reads and writes test for that first. With the block cache on, fill copies from hashed blocks,
// while flush writes the file first and then patches the cached copies. Dirty bytes must be
// flushed before sync can cover them.
constexpr uint32_t HASH_MULTIPLIER = 0x9E3779B1u;
constexpr int MIN_BUCKETS = 256;
// Files beyond this length cannot be store files: every offset in them is an int.
constexpr int64_t MAX_FILE_LENGTH = 0x7FFFFFFF;

// Counts up to the smallest power of two that holds the entries: 300 gives 9 bits (512 buckets),
// 256 or fewer give 8.
int bucketBitsFor(int entries) {
    int n = entries > MIN_BUCKETS ? entries : MIN_BUCKETS;
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

} // namespace

BufferedStoreFile::BufferedStoreFile(const String& p, int mode, Exception*& err)
    : path(p), file(nullptr), buffer(new unsigned char[BUFFER_SIZE]()) {
    StoreMedium* medium = StoreMedium::getCurrent();
    bool created = false;
    file = medium->open(p, mode, created);
    int64_t length = file ? file->length() : -1;
    // A file that did not open counts as length -1, so both failures end with file null, which
    // checkOpen reports on later calls.
    if (length < 0 || length > MAX_FILE_LENGTH) {
        delete file;
        file = nullptr;
        err = new IOException(String("File not found, fn= ") + p);
        return;
    }
    fileLength = static_cast<int>(length);
    // A new file's name lives in its folder: unless the folder reaches storage, a power loss takes the file away
    // with everything later synced into it.
    if (created && !medium->syncFolder(p)) {
        err = new IOException(String("Write error @ 0, sz= 0, fn= ") + p);
        return;
    }
}

BufferedStoreFile::~BufferedStoreFile() {
    freeBlockCache();
    delete file;
    delete[] buffer;
}

bool BufferedStoreFile::checkOpen(Exception*& err) const {
    if (file)
        return true;
    err = new IOException(String("File not found, fn= ") + path);
    return false;
}

int BufferedStoreFile::fill(int minimum, int maximum, Exception*& err) {
    if (dirty) {
        flush(err);
        if (err)
            return -1;
    }
    if (!checkOpen(err))
        return -1;
    int n = maximum < BUFFER_SIZE ? maximum : BUFFER_SIZE;
    // After a flush position is already 0, so this moves the base only for a clean window.
    bufferPosition += position;
    position = 0;
    validBytes = 0;
    while (bufferPosition >= 0 && validBytes < n) {
        int at = bufferPosition + validBytes;
        // Blocks are loaded only until minimum is reached; beyond it the window grows from blocks
        // already cached. With 4096-byte blocks, fill(4, 4096) at 4094 takes 2 bytes from block 0,
        // so it must load block 1 for the rest.
        CachedBlock* block = blockTable ? getBlock(at >> blockShift, validBytes < minimum) : nullptr;
        if (block) {
            int inBlock = at & blockMask;
            int available = blockSize - inBlock;
            // The file's last block may be only partly loaded, so the copy must also stop at the
            // file's end.
            if (fileLength - at < available)
                available = fileLength - at;
            if (n - validBytes < available)
                available = n - validBytes;
            if (available <= 0)
                break;
            std::memcpy(buffer + validBytes, block->bytes() + inBlock, static_cast<size_t>(available));
            validBytes += available;
            continue;
        }
        if (validBytes >= minimum)
            break;
        // Reached with the cache off or when getBlock gave no block; it asks for all the room up
        // to n, not just the minimum.
        int got = file->read(at, buffer + validBytes, n - validBytes);
        if (got <= 0)
            break;
        validBytes += got;
    }
    if (validBytes < minimum) {
        err = new EOFException(String("EOF reached @ ") + bufferPosition + ", sz= " + minimum);
        return -1;
    }
    return validBytes;
}

// Serves at most one window, so the count may be short: a request for 10000 bytes gets 4096 or
// fewer, and readFully loops for the rest.
int BufferedStoreFile::read(unsigned char* dest, int offset, int length, Exception*& err) {
    if (length <= 0)
        return 0;
    if (position < 0 || position >= validBytes) {
        if (fill(1, length, err) < 0)
            return -1;
    }
    int n = validBytes - position < length ? validBytes - position : length;
    std::memcpy(dest + offset, buffer + position, static_cast<size_t>(n));
    position += n;
    return n;
}

// The loop ends because read gives at least one byte or an error; after an error dest may be
// partly filled.
bool BufferedStoreFile::readFully(unsigned char* dest, int offset, int length, Exception*& err) {
    while (length > 0) {
        int n = read(dest, offset, length, err);
        if (n < 0)
            return false;
        offset += n;
        length -= n;
    }
    return true;
}

// An int cut by the window's end is loaded anew: with 10 valid bytes and position 8, fill re-bases
// by 8 and reads 4 bytes. Since -1 is also a valid value, only err tells a failure.
int BufferedStoreFile::readInt(Exception*& err) {
    if (position < 0 || validBytes - position < 4) {
        if (fill(4, 4, err) < 0)
            return -1;
    }
    const unsigned char* p = buffer + position;
    position += 4;
    return static_cast<int>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                            (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

int BufferedStoreFile::takeBuffered(const unsigned char*& bytes) {
    if (position < 0 || position >= validBytes)
        return 0;
    bytes = buffer + position;
    int n = validBytes - position;
    position = validBytes;
    return n;
}

void BufferedStoreFile::write(const unsigned char* src, int offset, int length, Exception*& err) {
    // Writing at validBytes appends; starting further on would leave bytes in between that were
    // never loaded, and flush would write them out too.
    if (position < 0 || position > validBytes) {
        flush(err);
        if (err)
            return;
    }
    while (length > 0) {
        int room = BUFFER_SIZE - position;
        if (room == 0) {
            flush(err);
            if (err)
                return;
            continue;
        }
        int n = room < length ? room : length;
        std::memcpy(buffer + position, src + offset, static_cast<size_t>(n));
        position += n;
        offset += n;
        length -= n;
        dirty = true;
        if (position > validBytes)
            validBytes = position;
    }
}

void BufferedStoreFile::writeInt(int value, Exception*& err) {
    // The four bytes must fit in one window: at position 4094 they would end at 4098, so the
    // window is flushed and re-based first.
    if (position < 0 || position > validBytes || position + 4 > BUFFER_SIZE) {
        flush(err);
        if (err)
            return;
    }
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char* p = buffer + position;
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
    position += 4;
    dirty = true;
    if (position > validBytes)
        validBytes = position;
}

void BufferedStoreFile::writeZeros(int count, Exception*& err) {
    static const unsigned char zeros[256] = {};
    // An error already set on entry stops it too; 600 zeros go out as 256, 256 and 88.
    while (count > 0 && !err) {
        int n = count < static_cast<int>(sizeof(zeros)) ? count : static_cast<int>(sizeof(zeros));
        write(zeros, 0, n, err);
        count -= n;
    }
}

void BufferedStoreFile::flush(Exception*& err) {
    if (dirty) {
        if (!checkOpen(err))
            return;
        // The whole window is written, loaded bytes included. On failure it stays dirty and keeps
        // its base.
        if (bufferPosition < 0 || !file->write(bufferPosition, buffer, validBytes)) {
            err = new IOException(String("Write error @ ") + bufferPosition + ", sz= " + validBytes);
            return;
        }
        if (bufferPosition + validBytes > fileLength)
            fileLength = bufferPosition + validBytes;
        if (blockTable)
            copyIntoCachedBlocks(bufferPosition, validBytes);
        dirty = false;
    }
    // Only now does a seek take effect on the base: with base 1000, seek(2000) left position at
    // 1000, the bytes went to 1000, and the next window starts at 2000.
    bufferPosition += position;
    position = 0;
    validBytes = 0;
}

bool BufferedStoreFile::setLength(int length, Exception*& err) {
    // Always re-based: a clean window reaching past a new, shorter end would otherwise be written back
    // by the next flush behind that end.
    flush(err);
    if (err || !checkOpen(err))
        return false;
    // Starts an empty cache with the same settings, since cached blocks were loaded for the old
    // length and may miss bytes of a longer file or hold bytes cut off.
    if (blockTable)
        setBlockCache(cacheBudget, blockShift);
    bool set = length >= 0 && file->setLength(length);
    int64_t now = file->length();
    // The length is asked back from the file, so fileLength follows what was really reached even
    // when the call fails.
    fileLength = now < 0 ? fileLength : static_cast<int>(now);
    if (!set || fileLength != length) {
        err = new IOException(String("Out of space @ ") + length);
        return false;
    }
    return true;
}

bool BufferedStoreFile::sync(Exception*& err) {
    if (!checkOpen(err))
        return false;
    if (file->sync())
        return true;
    err = new IOException(String("Write error @ ") + fileLength + ", sz= 0");
    return false;
}

void BufferedStoreFile::setBlockCache(int budget, int shift) {
    freeBlockCache();
    cacheBudget = budget;
    // Returning here leaves blockTable null, which is how the other methods know that the cache is
    // off.
    if (budget <= 0 || shift <= 0 || shift > 24)
        return;
    blockShift = shift;
    blockSize = 1 << shift;
    blockMask = blockSize - 1;
    blockMemory = new ByteMemoryManager(budget / 64 > 4096 ? budget / 64 : 4096);
    rebuildBlockTable(MIN_BUCKETS);
}

void BufferedStoreFile::preload() {
    if (!blockTable)
        return;
    for (int k = 0;; ++k) {
        intptr_t free;
        intptr_t used = blockMemory->getSize(&free) - free;
        // The same budget test as in getBlock, made beforehand: without it getBlock would start
        // evicting blocks loaded a moment ago and go on through the whole file.
        if (used + blockSize + static_cast<intptr_t>(sizeof(CachedBlock)) > cacheBudget || !getBlock(k, true))
            return;
    }
}

BufferedStoreFile::CachedBlock* BufferedStoreFile::getBlock(int number, bool load) {
    // The product's top bits pick the bucket, which scatters neighbours: with 256 buckets block 1
    // falls into bucket 158 and block 2 into 60.
    uint32_t bucket = (static_cast<uint32_t>(number) * HASH_MULTIPLIER) >> bucketShift;
    for (CachedBlock* b = blockTable[bucket]; b; b = b->next)
        if (b->number == number)
            return b;
    if (!load || !file)
        return nullptr;
    int64_t start = static_cast<int64_t>(number) << blockShift;
    // In a file of 10000 bytes with 4096-byte blocks, block 2 starts at 8192 and has 1808 valid
    // bytes; block 3 has none and gives null.
    int64_t valid = fileLength - start;
    if (valid <= 0)
        return nullptr;
    if (valid > blockSize)
        valid = blockSize;
    intptr_t free;
    intptr_t used = blockMemory->getSize(&free);
    used -= free;
    CachedBlock* block;
    if (used + blockSize + static_cast<intptr_t>(sizeof(CachedBlock)) > cacheBudget) {
        if (blockCount == 0)
            return nullptr;
        uint32_t buckets = 1u << (32 - bucketShift);
        uint32_t victimBucket;
        // This ends because blockCount above 0 means that some bucket is filled.
        do
            victimBucket = nextRandom(buckets);
        while (!blockTable[victimBucket]);
        int chain = 0;
        for (CachedBlock* b = blockTable[victimBucket]; b; b = b->next)
            ++chain;
        CachedBlock** link = &blockTable[victimBucket];
        for (uint32_t i = nextRandom(static_cast<uint32_t>(chain)); i > 0; --i)
            link = &(*link)->next;
        // The victim's memory is reused as it is, since the blocks of one cache all have the same
        // size; blockCount stays unchanged.
        block = *link;
        *link = block->next;
    } else {
        block = static_cast<CachedBlock*>(blockMemory->alloc(static_cast<intptr_t>(sizeof(CachedBlock)) + blockSize));
        ++blockCount;
        // The 257th block doubles 256 buckets to 512. The new block is not linked yet, and
        // linkBlock works out its bucket afresh afterwards.
        if (blockCount > (1 << (32 - bucketShift)))
            rebuildBlockTable(blockCount);
    }
    block->number = number;
    int done = 0;
    while (done < valid) {
        int got = file->read(start + done, block->bytes() + done, static_cast<int>(valid) - done);
        if (got <= 0)
            break;
        done += got;
    }
    // A partly read block must not be found later. New or evicted, it is in no chain here but
    // still counted, so it is freed and the count lowered.
    if (done < valid) {
        blockMemory->free(block);
        --blockCount;
        return nullptr;
    }
    linkBlock(block);
    return block;
}

void BufferedStoreFile::linkBlock(CachedBlock* block) {
    uint32_t bucket = (static_cast<uint32_t>(block->number) * HASH_MULTIPLIER) >> bucketShift;
    block->next = blockTable[bucket];
    blockTable[bucket] = block;
}

void BufferedStoreFile::rebuildBlockTable(int minimumBuckets) {
    int bits = bucketBitsFor(minimumBuckets);
    CachedBlock** old = blockTable;
    int oldBuckets = old ? 1 << (32 - bucketShift) : 0;
    blockTable = new CachedBlock*[static_cast<size_t>(1) << bits]();
    // Must be set before relinking, because linkBlock hashes with it; the blocks themselves stay
    // where they are in memory.
    bucketShift = 32 - bits;
    for (int i = 0; i < oldBuckets; ++i) {
        for (CachedBlock* b = old[i]; b;) {
            CachedBlock* next = b->next;
            linkBlock(b);
            b = next;
        }
    }
    delete[] old;
}

void BufferedStoreFile::freeBlockCache() {
    delete[] blockTable;
    blockTable = nullptr;
    delete blockMemory;
    blockMemory = nullptr;
    blockCount = 0;
}

void BufferedStoreFile::copyIntoCachedBlocks(int start, int count) {
    int64_t end = static_cast<int64_t>(start) + count;
    // With 4096-byte blocks, 200 bytes from 4000 put 96 into block 0 and 104 into block 1. Blocks
    // not cached are skipped, as a later load reads the new bytes from the file.
    for (int k = start >> blockShift; (static_cast<int64_t>(k) << blockShift) < end; ++k) {
        CachedBlock* block = getBlock(k, false);
        if (!block)
            continue;
        int64_t blockStart = static_cast<int64_t>(k) << blockShift;
        int64_t from = start > blockStart ? start : blockStart;
        int64_t to = end < blockStart + blockSize ? end : blockStart + blockSize;
        std::memcpy(block->bytes() + (from - blockStart), buffer + (from - start), static_cast<size_t>(to - from));
    }
}

uint32_t BufferedStoreFile::nextRandom(uint32_t bound) {
    randomState = randomState * 134775813u + 1u;
    // Scales the 32-bit state to 0 up to bound - 1: a state of 0x80000000 with bound 10 gives 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(randomState) * bound) >> 32);
}
