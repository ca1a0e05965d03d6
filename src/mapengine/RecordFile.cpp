// Compressed, checksummed records with a free list and a directory record.
#include "mapengine/RecordFile.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/IOException.h"
#include "mzip/CRC32.h"
#include "mzip/DataFormatException.h"
#include "protocol/FieldCodecs.h"

namespace {

// Names the format; nothing reads it back.
const char HEADER_TEXT[] = "Ostrel map store records";
// The zero-padded text fills bytes 0 to 27, the alignment mask follows at 28 and a -1 at 32, so a
// new file is 36 bytes long. That -1 stands where openDirectory looks for the trailer.
constexpr int HEADER_SIZE = 28;
static_assert(sizeof(HEADER_TEXT) <= HEADER_SIZE, "header text");

// The checksum covers the uncompressed bytes, so compress takes it before deflating and
// inflateFromFile after inflating.
uint32_t crcOf(const unsigned char* bytes, int length) {
    CRC32 crc;
    crc.update(bytes, 0, length);
    return crc.value;
}

Exception* corrupt(int offset) {
    return new IOException(String("File corrupt @ ") + offset);
}

} // namespace

// Errors come back through err, so a caller must check it before using the object. Creating
// empties the file; otherwise the free list and the roots are loaded from the directory at its
// end.
RecordFile::RecordFile(const String& path, int mode, bool createFile, int alignment, BufferedStoreFile* log,
                       Exception*& err)
    : JournaledFile(path, mode, log, err), freeList(new int[9]()), freeCapacity(9),
      scratch(new unsigned char[512]), deflater(9, true), inflater(true) {
    if (err)
        return;
    if (createFile)
        create(alignment, err);
    else
        openDirectory(err);
}

RecordFile::~RecordFile() {
    delete[] freeList;
    delete[] roots;
    delete[] scratch;
}

void RecordFile::create(int alignment, Exception*& err) {
    // Only a power of two gives a mask of low one bits: alignment 16 is kept as 15, and offset &
    // 15 is 0 just for multiples of 16.
    MASSERT(alignment > 0 && alignment <= 4096 && (alignment & (alignment - 1)) == 0);
    if (!setLength(0, err))
        return;
    alignmentMask = alignment - 1;
    unsigned char header[HEADER_SIZE + 8] = {};
    std::memcpy(header, HEADER_TEXT, sizeof(HEADER_TEXT) - 1);
    writeIntBE(header, HEADER_SIZE, alignmentMask);
    writeIntBE(header, HEADER_SIZE + 4, -1);
    // Straight to the file: until its first commit the file has no directory, and opening it fails.
    seek(0);
    write(header, 0, sizeof(header), err);
    if (!err)
        flush(err);
    endOfUsed = firstSlot();
}

// Reads the file from its end: the last four bytes give the directory's offset, and the directory
// gives the free list and the roots. The member lists are replaced only after every check has
// passed.
void RecordFile::openDirectory(Exception*& err) {
    int length = getLength();
    // An empty file was created just now by opening a store that was not there.
    if (length == 0) {
        err = new IOException(String("No directory, fn= ") + getPath());
        return;
    }
    if (length < HEADER_SIZE + 8) {
        err = corrupt(length);
        return;
    }
    seek(HEADER_SIZE);
    int mask = readInt(err);
    if (err)
        return;
    // A mask of low one bits shares no bit with its successor: 15 & 16 is 0, while 11 & 12 is 8
    // and is rejected.
    if (mask < 0 || mask >= 4096 || (mask & (mask + 1)) != 0) {
        err = corrupt(HEADER_SIZE);
        return;
    }
    alignmentMask = mask;
    seek(length - 4);
    int d = readInt(err);
    if (err)
        return;
    if (d == -1) {
        err = new IOException(String("No directory, fn= ") + getPath());
        return;
    }
    // Nine bytes are the least that can follow d: four of checksum, one of deflate data and four
    // of trailer.
    if (d < firstSlot() || (d & alignmentMask) != 0 || d > length - 9) {
        err = corrupt(length - 4);
        return;
    }
    int produced = 0;
    int consumed = inflateFromFile(d, produced, err);
    if (err)
        return;
    // The directory's deflate stream ends exactly where the trailer begins.
    cache[d % CACHE_ENTRIES] = CacheEntry{0, 0};
    // The directory is a row of ints: the free block count n, n pairs of offset and size, the root
    // count m, then m roots. One free block and two roots make 1 + 2 + 1 + 2 = 6 ints.
    int ints = produced / 4;
    if (d + 4 + consumed != length - 4 || produced % 4 != 0 || ints < 2) {
        err = corrupt(d);
        return;
    }
    int n = readIntBE(scratch);
    // This bound keeps the read of m at index 2n + 1 inside the data: with 6 ints n may be 2 at
    // most, and m is then the last int.
    if (n < 0 || n > (ints - 2) / 2) {
        err = corrupt(d);
        return;
    }
    int m = readIntBE(scratch + 4 * (2 * n + 1));
    if (m != ints - 2 * n - 2) {
        err = corrupt(d);
        return;
    }
    // Leaves room for twice the loaded pairs, so that the next removals need no new array: three
    // blocks get 13 ints, enough for six.
    int capacity = 4 * n + 1 > 9 ? 4 * n + 1 : 9;
    int* list = new int[capacity]();
    list[0] = n;
    int previousEnd = firstSlot();
    for (int i = 0; i < n; ++i) {
        int offset = readIntBE(scratch + 4 + 8 * i);
        int size = readIntBE(scratch + 8 + 8 * i);
        // Free blocks are aligned, sorted, apart from each other and inside the used space.
        if (offset < previousEnd || (offset & alignmentMask) != 0 || size <= 0 || (size & alignmentMask) != 0 ||
            size > d - offset) {
            delete[] list;
            err = corrupt(d);
            return;
        }
        list[1 + 2 * i] = offset;
        list[2 + 2 * i] = size;
        previousEnd = offset + size;
    }
    delete[] freeList;
    freeList = list;
    freeCapacity = capacity;
    rootCount = m;
    roots = new int[m > 0 ? m : 1]();
    for (int i = 0; i < m; ++i)
        roots[i] = readIntBE(scratch + 4 * (2 * n + 2 + i));
    // The old directory lies outside the used space, so new records may take its place;
    // writeDirectory puts the next one behind them.
    endOfUsed = d;
}

// Doubles the scratch buffer and keeps its contents, because inflating and deflating call this
// with half a record in it. Pointers into the old buffer, such as a result of readRecord, are dead
// afterwards.
bool RecordFile::growScratch(int offset, Exception*& err) {
    if (scratchSize >= MAX_RECORD) {
        err = new DataFormatException(String("Decompression error @ ") + offset + ", internal: record too large");
        return false;
    }
    int size = scratchSize * 2;
    unsigned char* grown = new unsigned char[static_cast<size_t>(size)];
    std::memcpy(grown, scratch, static_cast<size_t>(scratchSize));
    delete[] scratch;
    scratch = grown;
    scratchSize = size;
    return true;
}

// Makes room first, since the inflater can't advance with no output space. Its own error is
// replaced by one that names the record's offset, and the inner exception is freed here.
bool RecordFile::inflateStep(int offset, int& produced, Exception*& err) {
    if (produced == scratchSize && !growScratch(offset, err))
        return false;
    Exception* inner = nullptr;
    int n = inflater.inflate(scratch, produced, scratchSize - produced, inner);
    if (inner) {
        err = new DataFormatException(String("Decompression error @ ") + offset + ", internal: " +
                                      inner->getMessage());
        delete inner;
        return false;
    }
    produced += n;
    return true;
}

bool RecordFile::checkOffset(int offset, Exception*& err) {
    // Offsets come from other records: one that cannot start a record here is corruption, not a read position.
    if (offset < firstSlot() || (offset & alignmentMask) != 0 || offset > getLength() - 5) {
        err = corrupt(offset);
        return false;
    }
    return true;
}

// Leaves the record in scratch and its length in produced, and returns the number of compressed
// bytes without the four of the checksum, or -1. Callers derive the slot size from that number.
int RecordFile::inflateFromFile(int offset, int& produced, Exception*& err) {
    if (!checkOffset(offset, err))
        return -1;
    const CacheEntry& cached = cache[offset % CACHE_ENTRIES];
    // A slot size known from the cache lets one request cover the record. Otherwise requests start
    // small and grow: 32, 32 again, 64, 128, until BUFFER_SIZE is reached.
    int readLength = cached.offset == offset ? cached.size : 32;
    seek(offset);
    if (fill(1, readLength, err) < 0)
        return -1;
    uint32_t stored = static_cast<uint32_t>(readInt(err));
    if (err)
        return -1;
    inflater.reset();
    produced = 0;
    while (!inflater.finished()) {
        if (inflater.needsInput()) {
            const unsigned char* bytes = nullptr;
            int n = takeBuffered(bytes);
            if (n == 0) {
                if (fill(1, readLength, err) < 0)
                    return -1;
                if (readLength < BUFFER_SIZE)
                    readLength *= 2;
                n = takeBuffered(bytes);
            }
            inflater.setInput(bytes, 0, n);
        }
        if (!inflateStep(offset, produced, err))
            return -1;
    }
    // The checksum can only be compared once the whole record is inflated, so scratch may hold bad
    // data when this fails.
    if (crcOf(scratch, produced) != stored) {
        err = new DataFormatException(String("CRC failed @ ") + offset);
        return -1;
    }
    return inflater.getTotalIn();
}

// Inflates a record that is still in the journal, starting behind its four checksum bytes. Returns
// the uncompressed length, or -1.
int RecordFile::inflateJournaled(int offset, const unsigned char* bytes, int length, Exception*& err) {
    static const unsigned char extraByte[1] = {0};
    if (length < 4) {
        err = new DataFormatException(String("Decompression error @ ") + offset);
        return -1;
    }
    inflater.reset();
    inflater.setInput(bytes, 4, length - 4);
    bool extraGiven = false;
    int produced = 0;
    while (!inflater.finished()) {
        if (inflater.needsInput()) {
            // The journaled bytes end with the stream, and the inflater may ask for one byte
            // beyond it, so a single zero is supplied. A second request means the stream is cut
            // short.
            if (extraGiven) {
                err = new DataFormatException(String("Decompression error @ ") + offset);
                return -1;
            }
            inflater.setInput(extraByte, 0, 1);
            extraGiven = true;
        }
        if (!inflateStep(offset, produced, err))
            return -1;
    }
    return produced;
}

// Looks in the journal first, because a record written since the last commit may not be in the
// file yet. The result points into scratch and lasts only until the next call that reads, measures
// or writes a record.
const unsigned char* RecordFile::readRecord(int offset, int* length, Exception*& err) {
    int journaledLength = 0;
    const unsigned char* journaled = find(offset, &journaledLength);
    int produced = 0;
    if (journaled) {
        produced = inflateJournaled(offset, journaled, journaledLength, err);
        if (produced < 0)
            return nullptr;
    } else {
        int consumed = inflateFromFile(offset, produced, err);
        if (consumed < 0)
            return nullptr;
        // Remembers the whole slot, checksum and padding included: with alignment 16, 21
        // compressed bytes make 25 and are kept as 32. Offsets with the same remainder share an
        // entry, and the later one replaces the earlier.
        CacheEntry& cached = cache[offset % CACHE_ENTRIES];
        if (cached.offset != offset)
            cached = CacheEntry{offset, roundUp(4 + consumed)};
    }
    if (length)
        *length = produced;
    return scratch;
}

unsigned char* RecordFile::readRecordCopy(int offset, int* length, Exception*& err) {
    int n = 0;
    const unsigned char* bytes = readRecord(offset, &n, err);
    if (!bytes)
        return nullptr;
    // The caller owns the copy and frees it with delete[]. An empty record still gets one byte, so
    // nullptr means failure and nothing else.
    unsigned char* copy = new unsigned char[n > 0 ? n : 1];
    std::memcpy(copy, bytes, static_cast<size_t>(n));
    if (length)
        *length = n;
    return copy;
}

// Leaves the four checksum bytes and the deflate stream in scratch and returns their total length,
// or -1. The caller must pass them to put before scratch is used again.
int RecordFile::compress(const unsigned char* bytes, int length, Exception*& err) {
    if (length < 0 || length > MAX_RECORD) {
        err = new IOException(String("Record too large @ ") + endOfUsed + ", sz= " + length);
        return -1;
    }
    // The input may be a record just read into the scratch buffer, which compressing overwrites.
    unsigned char* own = nullptr;
    if (length > 0 && bytes + length > scratch && bytes < scratch + scratchSize) {
        own = new unsigned char[static_cast<size_t>(length)];
        std::memcpy(own, bytes, static_cast<size_t>(length));
        bytes = own;
    }
    deflater.reset();
    deflater.setInput(bytes, 0, length);
    deflater.finish();
    writeIntBE(scratch, 0, static_cast<int>(crcOf(bytes, length)));
    int out = 4;
    while (!deflater.finished() && !err) {
        if (out == scratchSize && !growScratch(endOfUsed, err))
            break;
        int n = deflater.deflate(scratch, out, scratchSize - out, err);
        // No output despite free room would repeat forever, so it ends the loop as an error.
        if (n == 0 && !err && !deflater.finished() && out < scratchSize)
            err = new IOException(String("Write error @ ") + endOfUsed + ", deflate");
        out += n;
    }
    delete[] own;
    return err ? -1 : out;
}

// Takes the first block that fits when firstFit is set, otherwise the smallest one, stopping early
// at an exact match. Returns 0, with nothing changed, when the file would grow past SIZE_LIMIT.
// size must already be rounded up, or later slots would lose their alignment.
int RecordFile::allocate(int size) {
    int n = freeList[0];
    int found = -1;
    for (int i = 0; i < n; ++i) {
        int blockSize = freeList[2 + 2 * i];
        if (blockSize < size)
            continue;
        if (firstFit || blockSize == size) {
            found = i;
            break;
        }
        if (found < 0 || blockSize < freeList[2 + 2 * found])
            found = i;
    }
    int offset;
    if (found >= 0) {
        offset = freeList[1 + 2 * found];
        if (freeList[2 + 2 * found] > size) {
            // The front of the block is handed out and the rest stays in place, which keeps the
            // list sorted: 16 bytes from a block of 48 at 64 give offset 64 and leave 32 at 80.
            freeList[1 + 2 * found] += size;
            freeList[2 + 2 * found] -= size;
        } else {
            std::memmove(freeList + 1 + 2 * found, freeList + 3 + 2 * found,
                         sizeof(int) * static_cast<size_t>(2 * (n - found - 1)));
            freeList[0] = n - 1;
        }
    } else {
        // Counts the directory uncompressed plus its trailer, in 64 bits so that the sum can't
        // overflow before it is compared.
        int64_t end = static_cast<int64_t>(endOfUsed) + size + 4 * static_cast<int64_t>(directoryInts()) + 4;
        if (end > SIZE_LIMIT)
            return 0;
        offset = endOfUsed;
        endOfUsed += size;
    }
    cache[offset % CACHE_ENTRIES] = CacheEntry{offset, size};
    return offset;
}

// Compresses into scratch, reserves a rounded slot and journals just the bytes used. The returned
// offset is the caller's only handle to the record; 0 comes with an error.
int RecordFile::writeRecord(const unsigned char* bytes, int length, Exception*& err) {
    int total = compress(bytes, length, err);
    if (total < 0)
        return 0;
    int offset = allocate(roundUp(total));
    if (offset == 0) {
        // A 0 would read as "no record" to the caller: the store would lose the data without a word.
        err = new IOException(String("Out of space @ ") + endOfUsed);
        return 0;
    }
    put(offset, scratch, total);
    return offset;
}

// Finds a slot's size by the cheapest way: journal, cache, the caller's hint, and last by
// inflating the record, which overwrites scratch. With drop set, the journal and cache entries go
// too, so that nothing stale stays behind for a freed offset. Returns -1 on failure.
int RecordFile::slotSize(int offset, bool drop, int sizeHint, Exception*& err) {
    int journaledLength = 0;
    if (drop ? unjournal(offset, &journaledLength) : find(offset, &journaledLength) != nullptr) {
        if (drop && cache[offset % CACHE_ENTRIES].offset == offset)
            cache[offset % CACHE_ENTRIES] = CacheEntry{0, 0};
        return roundUp(journaledLength);
    }
    CacheEntry& cached = cache[offset % CACHE_ENTRIES];
    if (cached.offset == offset) {
        int size = cached.size;
        if (drop)
            cached = CacheEntry{0, 0};
        return size;
    }
    if (sizeHint > 0)
        return sizeHint;
    int produced = 0;
    int consumed = inflateFromFile(offset, produced, err);
    return consumed < 0 ? -1 : roundUp(4 + consumed);
}

int RecordFile::remove(int offset, Exception*& err) {
    return remove(offset, 0, err);
}

// Frees the slot and returns its size, or 0 with an error. The free list stays sorted by offset,
// and touching blocks are joined. sizeHint is used only when neither journal nor cache knows the
// size, and then has to be the full rounded slot size.
int RecordFile::remove(int offset, int sizeHint, Exception*& err) {
    if (offset == 0) {
        err = new Exception(String("Remove @ 0"));
        return 0;
    }
    int s = slotSize(offset, true, sizeHint, err);
    if (s < 0)
        return 0;
    if (offset < firstSlot() || (offset & alignmentMask) != 0 || s <= 0 || s > endOfUsed - offset) {
        err = corrupt(offset);
        return 0;
    }
    int n = freeList[0];
    int lo = 0;
    int hi = n;
    // Searches by halves for the first block not below the offset: with free blocks at 64 and 160,
    // offset 96 gives lo = 1.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (freeList[1 + 2 * mid] < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo: the first block at or above the offset. A slot that lies on or inside a free block is freed already.
    bool hasNext = lo < n;
    bool hasPrevious = lo > 0;
    int nextOffset = hasNext ? freeList[1 + 2 * lo] : 0;
    // Block i has its offset at 1 + 2i and its size at 2 + 2i, so the block before lo sits at 2lo
    // - 1 and 2lo.
    int previousEnd = hasPrevious ? freeList[2 * lo - 1] + freeList[2 * lo] : 0;
    if ((hasNext && nextOffset < offset + s) || (hasPrevious && previousEnd > offset)) {
        err = new Exception(String("Double remove @ ") + offset);
        return 0;
    }
    bool joinsNext = hasNext && nextOffset == offset + s;
    bool joinsPrevious = hasPrevious && previousEnd == offset;
    if (joinsNext && joinsPrevious) {
        // The slot closes the gap between two blocks, so the previous one takes in both: 16 at 64,
        // a slot of 16 at 80 and 32 at 96 become 64 at 64.
        freeList[2 * lo] += s + freeList[2 + 2 * lo];
        std::memmove(freeList + 1 + 2 * lo, freeList + 3 + 2 * lo, sizeof(int) * static_cast<size_t>(2 * (n - lo - 1)));
        freeList[0] = n - 1;
    } else if (joinsNext) {
        freeList[1 + 2 * lo] = offset;
        freeList[2 + 2 * lo] += s;
    } else if (joinsPrevious) {
        freeList[2 * lo] += s;
    } else {
        // A fifth block needs 11 ints and doesn't fit the first array of 9; the new one has 4 * 5
        // + 1 = 21, enough for ten.
        if (2 * (n + 1) + 1 > freeCapacity) {
            int capacity = 4 * (n + 1) + 1;
            int* grown = new int[capacity]();
            std::memcpy(grown, freeList, sizeof(int) * static_cast<size_t>(2 * n + 1));
            delete[] freeList;
            freeList = grown;
            freeCapacity = capacity;
        }
        // Shifts the later pairs up by one, so the new block lands in offset order, which the
        // binary search and walk depend on.
        std::memmove(freeList + 3 + 2 * lo, freeList + 1 + 2 * lo, sizeof(int) * static_cast<size_t>(2 * (n - lo)));
        freeList[1 + 2 * lo] = offset;
        freeList[2 + 2 * lo] = s;
        freeList[0] = n + 1;
    }
    return s;
}

int RecordFile::getLLSize(int offset, Exception*& err) {
    if (offset == 0) {
        err = new Exception(String("getLLSize @ 0"));
        return 0;
    }
    int s = slotSize(offset, false, 0, err);
    return s < 0 ? 0 : s;
}

// Steps from slot to slot through the used space, passing free blocks in list order and measuring
// everything else as a record. Returns endOfUsed when slots and blocks fill the space exactly, or
// the offset where measuring failed.
int RecordFile::walk(Exception*& err) {
    int offset = firstSlot();
    int block = 0;
    while (offset < endOfUsed) {
        if (block < freeList[0] && freeList[1 + 2 * block] == offset) {
            offset += freeList[2 + 2 * block];
            ++block;
            continue;
        }
        int s = getLLSize(offset, err);
        if (err)
            return offset;
        offset += s;
    }
    return offset;
}

// Changes only the array in memory; writeDirectory stores it. Slots added on the way are 0:
// setting index 3 with two roots gives four, with slot 2 at 0. A negative index is ignored.
void RecordFile::setRoot(int index, int offset) {
    if (index < 0)
        return;
    if (index >= rootCount) {
        int* grown = new int[index + 1]();
        if (rootCount > 0)
            std::memcpy(grown, roots, sizeof(int) * static_cast<size_t>(rootCount));
        delete[] roots;
        roots = grown;
        rootCount = index + 1;
    }
    roots[index] = offset;
}

bool RecordFile::writeDirectory(Exception*& err) {
    int n = freeList[0];
    // A free block at the very end is given back by lowering endOfUsed: 32 free bytes at 160 with
    // the end at 192 move it to 160. One look is enough for blocks freed by remove, which joins
    // neighbours.
    if (n > 0 && freeList[2 * n - 1] + freeList[2 * n] == endOfUsed) {
        endOfUsed = freeList[2 * n - 1];
        freeList[0] = --n;
    }
    int ints = directoryInts();
    unsigned char* bytes = new unsigned char[static_cast<size_t>(ints) * 4];
    for (int i = 0; i < 2 * n + 1; ++i)
        writeIntBE(bytes, 4 * i, freeList[i]);
    writeIntBE(bytes, 4 * (2 * n + 1), rootCount);
    for (int i = 0; i < rootCount; ++i)
        writeIntBE(bytes, 4 * (2 * n + 2 + i), roots[i]);
    int total = compress(bytes, ints * 4, err);
    delete[] bytes;
    if (total < 0)
        return false;
    // endOfUsed isn't moved past the directory, so its place is free for the next record. The
    // trailer follows the stream without padding, because openDirectory requires the two to meet
    // exactly.
    put(endOfUsed, scratch, total);
    unsigned char trailer[4];
    writeIntBE(trailer, 0, endOfUsed);
    put(endOfUsed + total, trailer, 4);
    setPendingLength(endOfUsed + total + 4);
    return true;
}

int RecordFile::getFreeBytes() const {
    int sum = 0;
    for (int i = 0; i < freeList[0]; ++i)
        sum += freeList[2 + 2 * i];
    return sum;
}

// Takes the directory at its uncompressed size, the same sum that allocate holds against
// SIZE_LIMIT.
int RecordFile::getSizeBound() const {
    return endOfUsed + 4 * directoryInts() + 4;
}
