// A store file whose writes wait in memory, keyed by file position, until a commit logs and applies them.
#pragma once

#include "mapengine/BufferedStoreFile.h"
#include "mbase/ByteMemoryManager.h"

class CRC32;

// Two generations: the open one takes every put; prepareCommit turns it into the committed one, which writeLog
// copies into the commit log and apply writes into the file. Reads see the open generation first, then the
// committed one, then the file.
class JournaledFile : public BufferedStoreFile {
public:
    // With a log, the log section at the log's position is read, checked and applied before this returns.
    JournaledFile(const String& path, int mode, BufferedStoreFile* log, Exception*& err);
    ~JournaledFile() override;

    // Journals a copy of the bytes at the position; a later put for the same position replaces the earlier one.
    void put(int position, const unsigned char* bytes, int length);
    // The bytes journaled at the position and their length; null when neither generation holds them.
    const unsigned char* find(int position, int* length) const;
    // Drops an open entry at the position (a committed one is only reported); false when none is held.
    bool unjournal(int position, int* length);
    // The file length that the next commit sets (-1: keep the length).
    void setPendingLength(int length) { pendingLength = length; }
    // The open generation becomes the committed one; the previous committed one must have been applied.
    void prepareCommit();
    // Appends the committed generation to the log as one log section, continuing whole over its bytes.
    bool writeLog(BufferedStoreFile* log, CRC32& whole, Exception*& err);
    // The bytes that writeLog appends.
    int64_t getLogBytes() const;
    // Reads one log section into the committed generation, checks it and applies it.
    bool readLog(BufferedStoreFile* log, Exception*& err);
    // Checks the log section at the log's position without keeping it; the log is left behind the section.
    static bool checkLog(BufferedStoreFile* log, Exception*& err);
    // Writes the committed generation into the file in ascending position order, then empties it.
    bool apply(Exception*& err);
    // Entries of the open generation.
    int getEntryCount() const { return open.count; }
    // True while a committed generation waits to be applied.
    bool hasCommitted() const { return committed.count > 0 || committed.fileLength >= 0; }

private:
    struct Entry {
        int position;
        int length;
        Entry* next;
        unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    };
    struct Generation {
        Generation() : memory(4096) {}
        ByteMemoryManager memory;
        Entry** table = nullptr;
        int bucketShift = 0;
        int count = 0;
        int fileLength = -1;
        void link(Entry* entry);
        Entry* lookup(int position) const;
        Entry* unlink(int position);
        void clear();
    };

    static bool readSection(BufferedStoreFile* log, Generation* into, Exception*& err);

    Generation open;
    Generation committed;
    int pendingLength = -1;
};
