// A store file seen through one 4096-byte buffer: big-endian ints, explicit flushing and an explicit length.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"

class ByteMemoryManager;
class Exception;
class StoreMediumFile;

// Positions are absolute file offsets; the buffer holds one window of the file, and every change of window goes
// through flush, which writes dirty bytes first. Errors go to the trailing out-parameter; the owner treats them as
// fatal and closes the file. Unflushed bytes are not written by the destructor.
class BufferedStoreFile : public Object {
public:
    static constexpr int BUFFER_SIZE = 4096;

    // Opens the file on the current store medium (mode 3 creates a missing file).
    BufferedStoreFile(const String& path, int mode, Exception*& err);
    ~BufferedStoreFile() override;

    int getLength() const { return fileLength; }
    const String& getPath() const { return path; }
    // The absolute position of the next read or write.
    int getPosition() const { return bufferPosition + position; }
    // Moves the position only; nothing is read or written.
    void seek(int offset) { position = offset - bufferPosition; }
    // Re-bases the buffer at the position and reads at least minimum and at most maximum bytes (4096 at most)
    // into it; the bytes now valid, or -1 with an end-of-file error.
    int fill(int minimum, int maximum, Exception*& err);
    // Up to length bytes from the buffer (filling it when the position lies outside); the count, -1 on error.
    int read(unsigned char* dest, int offset, int length, Exception*& err);
    bool readFully(unsigned char* dest, int offset, int length, Exception*& err);
    // The big-endian int at the position; -1 on error.
    int readInt(Exception*& err);
    void write(const unsigned char* src, int offset, int length, Exception*& err);
    void writeInt(int value, Exception*& err);
    void writeZeros(int count, Exception*& err);
    // Writes the buffer when dirty, then re-bases it at the position.
    void flush(Exception*& err);
    // Flushes and sets the file's length; false with "Out of space @ " when it could not be reached.
    bool setLength(int length, Exception*& err);
    // Makes everything flushed so far durable.
    bool sync(Exception*& err);

    // A cache of whole file blocks of 2^shift bytes within budget bytes (0 switches it off).
    void setBlockCache(int budget, int shift);
    // Loads blocks 0, 1, 2 ... until a block would be empty or the budget would be exceeded.
    void preload();

    BufferedStoreFile(const BufferedStoreFile&) = delete;
    BufferedStoreFile& operator=(const BufferedStoreFile&) = delete;

protected:
    // The valid bytes from the position to the end of the buffer, handed out in place (valid until the next fill
    // or write); the position moves behind them. 0 when the position lies outside the buffer.
    int takeBuffered(const unsigned char*& bytes);

private:
    struct CachedBlock {
        int number;
        CachedBlock* next;
        unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    };

    bool checkOpen(Exception*& err) const;
    CachedBlock* getBlock(int number, bool load);
    void linkBlock(CachedBlock* block);
    void rebuildBlockTable(int minimumBuckets);
    void freeBlockCache();
    void copyIntoCachedBlocks(int start, int count);
    uint32_t nextRandom(uint32_t bound);

    String path;
    StoreMediumFile* file;
    unsigned char* buffer;
    int bufferPosition = 0;
    int position = 0;
    int validBytes = 0;
    bool dirty = false;
    int fileLength = -1;

    int cacheBudget = 0;
    int blockShift = 0;
    int blockSize = 0;
    int blockMask = 0;
    CachedBlock** blockTable = nullptr;
    int blockCount = 0;
    int bucketShift = 0;
    uint32_t randomState = 0x2545F491u;
    ByteMemoryManager* blockMemory = nullptr;
};
