// Variable-length records in one file, each raw-deflated behind a CRC-32, addressed by their file offset.
#pragma once

#include "mapengine/JournaledFile.h"
#include "mzip/Deflater.h"
#include "mzip/Inflater.h"

// Removed records leave free blocks that later records reuse. The free list and the root slots live in the
// directory record, whose offset is the file's last int. Every write waits in the journal until a commit.
class RecordFile : public JournaledFile {
public:
    // Records are refused beyond this uncompressed size, and reading stops there.
    static constexpr int MAX_RECORD = 64 * 1024 * 1024;
    // An append fails when the end of used space, the directory and the trailer would pass this.
    static constexpr int SIZE_LIMIT = 0x7EFFFFFF;
    static constexpr int CACHE_ENTRIES = 1031;

    // create: a fresh file with the given alignment (a power of two); otherwise the file's directory is read.
    RecordFile(const String& path, int mode, bool create, int alignment, BufferedStoreFile* log, Exception*& err);
    ~RecordFile() override;

    // The record's bytes in the scratch buffer, valid until the next record operation on this file.
    const unsigned char* readRecord(int offset, int* length, Exception*& err);
    // The record's bytes in a new array that the caller deletes with delete[].
    unsigned char* readRecordCopy(int offset, int* length, Exception*& err);
    // The offset of the new record; 0 with an error when it cannot be stored.
    int writeRecord(const unsigned char* bytes, int length, Exception*& err);
    // Frees the record's slot and returns its size.
    int remove(int offset, Exception*& err);
    // The same, trusting sizeHint for a record that is neither cached nor journaled.
    int remove(int offset, int sizeHint, Exception*& err);
    // The slot size of a record.
    int getLLSize(int offset, Exception*& err);
    // Steps over every slot from the first; the offset reached (the end of used space when every record reads).
    int walk(Exception*& err);
    // 0 beyond the slots.
    int getRoot(int index) const { return index >= 0 && index < rootCount ? roots[index] : 0; }
    void setRoot(int index, int offset);
    // Journals the directory record and the trailer and sets the pending length (at every commit).
    bool writeDirectory(Exception*& err);
    int getFreeBytes() const;
    // The file's size after the next directory record, at most.
    int getSizeBound() const;
    int getAlignment() const { return alignmentMask + 1; }
    void setLevel(int level) { deflater.setLevel(level); }
    // First fit instead of best fit, while compacting.
    void setFirstFit(bool on) { firstFit = on; }
    bool isFirstFit() const { return firstFit; }

private:
    struct CacheEntry {
        int offset;
        int size;
    };

    void create(int alignment, Exception*& err);
    void openDirectory(Exception*& err);
    int compress(const unsigned char* bytes, int length, Exception*& err);
    int inflateFromFile(int offset, int& produced, Exception*& err);
    int inflateJournaled(int offset, const unsigned char* bytes, int length, Exception*& err);
    bool growScratch(int offset, Exception*& err);
    // One inflation into the scratch buffer after produced (grown when full); false with err set on bad data.
    bool inflateStep(int offset, int& produced, Exception*& err);
    int slotSize(int offset, bool drop, int sizeHint, Exception*& err);
    bool checkOffset(int offset, Exception*& err);
    int allocate(int size);
    int roundUp(int size) const { return (size + alignmentMask) & ~alignmentMask; }
    int firstSlot() const { return alignmentMask + 1 > 32 ? alignmentMask + 1 : 32; }
    int directoryInts() const { return freeList[0] * 2 + rootCount + 2; }

    int alignmentMask = 3;
    int endOfUsed = 32;
    int* freeList;
    int freeCapacity;
    int* roots = nullptr;
    int rootCount = 0;
    CacheEntry cache[CACHE_ENTRIES] = {};
    unsigned char* scratch;
    int scratchSize = 512;
    Deflater deflater;
    Inflater inflater;
    bool firstFit = false;
};
