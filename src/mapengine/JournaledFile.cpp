// The in-memory journal of a store file and its sections in the commit log.
#include "mapengine/JournaledFile.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/IOException.h"
#include "mzip/CRC32.h"
#include "mzip/DataFormatException.h"
#include "protocol/FieldCodecs.h"

namespace {

// Collects writes to a store file in a hash table keyed by position and carries them through a
// commit. The order is put, prepareCommit, writeLog, apply: the open generation is handed over
// whole, copied to the log under running check values, then written to the file sorted by
// position. When a log is given at construction, its section is checked in full before it is
// applied the same way. A generation's table and entries live in its own memory manager, so
// clearing it releases them together.
constexpr uint32_t HASH_MULTIPLIER = 0x9E3779B1u;
constexpr int MIN_BUCKET_BITS = 8;
// Every position and length in a store file is an int.
constexpr int64_t MAX_FILE_END = 0x7FFFFFFF;

// The shift is 32 minus the number of bucket bits, so a shift of 24 means 256 buckets.
int bucketsOf(int shift) {
    return 1 << (32 - shift);
}

// Both ints enter the check value as eight big-endian bytes, the form in which writeLog stores
// them, so writer and reader compute the same value.
void foldInts(CRC32& crc, int a, int b) {
    unsigned char bytes[8];
    writeIntBE(bytes, 0, a);
    writeIntBE(bytes, 4, b);
    crc.update(bytes, 0, 8);
}

} // namespace

// Does not look for an entry at the same position: callers unlink that one first, or both would
// stay in the table.
void JournaledFile::Generation::link(Entry* entry) {
    if (!table) {
        bucketShift = 32 - MIN_BUCKET_BITS;
        table = static_cast<Entry**>(memory.alloc(static_cast<intptr_t>(sizeof(Entry*)) * bucketsOf(bucketShift)));
        std::memset(table, 0, sizeof(Entry*) * static_cast<size_t>(bucketsOf(bucketShift)));
    }
    // Keeps at most one entry per bucket on average. The 257th entry finds 256 buckets full, so
    // bits goes from 8 to 9 and the shift from 24 to 23.
    if (count + 1 > bucketsOf(bucketShift)) {
        int bits = MIN_BUCKET_BITS;
        while ((1 << bits) < count + 1)
            ++bits;
        Entry** grown = static_cast<Entry**>(memory.alloc(static_cast<intptr_t>(sizeof(Entry*)) << bits));
        std::memset(grown, 0, sizeof(Entry*) << bits);
        int newShift = 32 - bits;
        for (int i = 0; i < bucketsOf(bucketShift); ++i) {
            for (Entry* e = table[i]; e;) {
                // Saved first, because moving e to its new chain overwrites its next pointer.
                Entry* next = e->next;
                uint32_t b = (static_cast<uint32_t>(e->position) * HASH_MULTIPLIER) >> newShift;
                e->next = grown[b];
                grown[b] = e;
                e = next;
            }
        }
        memory.free(table);
        table = grown;
        bucketShift = newShift;
    }
    // Computed after any growth, since the bucket depends on the current shift.
    uint32_t b = (static_cast<uint32_t>(entry->position) * HASH_MULTIPLIER) >> bucketShift;
    entry->next = table[b];
    table[b] = entry;
    ++count;
}

JournaledFile::Entry* JournaledFile::Generation::lookup(int position) const {
    if (!table)
        return nullptr;
    uint32_t b = (static_cast<uint32_t>(position) * HASH_MULTIPLIER) >> bucketShift;
    for (Entry* e = table[b]; e; e = e->next)
        if (e->position == position)
            return e;
    return nullptr;
}

// Only takes the entry out of its chain; the caller must free it or give it up with the whole
// generation.
JournaledFile::Entry* JournaledFile::Generation::unlink(int position) {
    if (!table)
        return nullptr;
    uint32_t b = (static_cast<uint32_t>(position) * HASH_MULTIPLIER) >> bucketShift;
    // Walks the links rather than the entries, so the first entry of a bucket needs no special
    // case.
    for (Entry** link = &table[b]; *link; link = &(*link)->next) {
        if ((*link)->position == position) {
            Entry* e = *link;
            *link = e->next;
            --count;
            return e;
        }
    }
    return nullptr;
}

void JournaledFile::Generation::clear() {
    memory.freeAll();
    // The table was in the memory just freed, so the pointer must go too; the next link allocates
    // a new one.
    table = nullptr;
    count = 0;
    fileLength = -1;
}

JournaledFile::JournaledFile(const String& path, int mode, BufferedStoreFile* log, Exception*& err)
    : BufferedStoreFile(path, mode, err) {
    // Replays the log only onto a file that opened without an error.
    if (!err && log)
        readLog(log, err);
}

JournaledFile::~JournaledFile() = default;

// The old entry is freed before the copy is made, so bytes must not point into the open entry for
// this position, as a result of find may. A committed entry there stays and is merely hidden.
void JournaledFile::put(int position, const unsigned char* bytes, int length) {
    // One entry per position: a second one would be logged and applied as well, in no defined order.
    Entry* old = open.unlink(position);
    if (old)
        open.memory.free(old);
    // Header and bytes share one block, with the bytes right behind the header.
    Entry* e = static_cast<Entry*>(open.memory.alloc(static_cast<intptr_t>(sizeof(Entry)) + length));
    e->position = position;
    e->length = length;
    if (length > 0)
        std::memcpy(e->bytes(), bytes, static_cast<size_t>(length));
    open.link(e);
}

// Matches start positions only: with 20 bytes journaled at 100, a search for 110 finds nothing.
// The result points into the journal and lasts only as long as its entry.
const unsigned char* JournaledFile::find(int position, int* length) const {
    Entry* e = open.lookup(position);
    if (!e)
        e = committed.lookup(position);
    if (!e)
        return nullptr;
    if (length)
        *length = e->length;
    return e->bytes();
}

bool JournaledFile::unjournal(int position, int* length) {
    Entry* e = open.unlink(position);
    if (e) {
        if (length)
            *length = e->length;
        open.memory.free(e);
        return true;
    }
    // A committed entry must stay, since writeLog and apply still need it.
    e = committed.lookup(position);
    if (!e)
        return false;
    if (length)
        *length = e->length;
    return true;
}

void JournaledFile::prepareCommit() {
    // Replacing a committed generation that still waits would lose its writes: commits must not overlap.
    MASSERT_MSG(!hasCommitted(), "previous commit not applied");
    // Entries and table change hands with their memory, so no bytes are copied and the pointers
    // taken over below stay usable.
    open.memory.swap(committed.memory);
    committed.table = open.table;
    committed.bucketShift = open.bucketShift;
    committed.count = open.count;
    committed.fileLength = pendingLength;
    open.table = nullptr;
    open.count = 0;
    // Reset so that the following commit does not set the same length again.
    pendingLength = -1;
}

// Layout: new length, count, then position, length, check value and bytes per entry, then a final
// check value. readSection relies on exactly this order, and getLogBytes on these sizes.
bool JournaledFile::writeLog(BufferedStoreFile* log, CRC32& whole, Exception*& err) {
    CRC32 crc;
    // Every byte written also goes into the whole log's check value.
    auto writeBytes = [&](const unsigned char* bytes, int length) {
        if (!err)
            log->write(bytes, 0, length, err);
        whole.update(bytes, 0, length);
    };
    auto writeInt = [&](int value) {
        unsigned char bytes[4];
        writeIntBE(bytes, 0, value);
        writeBytes(bytes, 4);
    };
    writeInt(committed.fileLength);
    writeInt(committed.count);
    foldInts(crc, committed.fileLength, committed.count);
    for (int i = 0; !err && committed.table && i < bucketsOf(committed.bucketShift); ++i) {
        for (Entry* e = committed.table[i]; e && !err; e = e->next) {
            writeInt(e->position);
            writeInt(e->length);
            foldInts(crc, e->position, e->length);
            // Covers everything before it in the section plus this entry's position and length,
            // but not the entry's own bytes; those enter the next check value.
            writeInt(static_cast<int>(crc.value));
            writeBytes(e->bytes(), e->length);
            crc.update(e->bytes(), 0, e->length);
        }
    }
    // Covers the last entry's bytes, which no earlier check value includes.
    writeInt(static_cast<int>(crc.value));
    return !err;
}

int64_t JournaledFile::getLogBytes() const {
    // New length and count, per entry its position, length and check value, and the final check value.
    int64_t bytes = 12 + static_cast<int64_t>(12) * committed.count;
    for (int i = 0; committed.table && i < bucketsOf(committed.bucketShift); ++i)
        for (Entry* e = committed.table[i]; e; e = e->next)
            bytes += e->length;
    return bytes;
}

// With into null the section is only checked. On failure into may be left partly filled, and the
// caller has to clear it.
bool JournaledFile::readSection(BufferedStoreFile* log, Generation* into, Exception*& err) {
    CRC32 crc;
    int newLength = log->readInt(err);
    int count = err ? 0 : log->readInt(err);
    if (err)
        return false;
    foldInts(crc, newLength, count);
    // Each entry takes at least 12 bytes and the final check value 4: counts and lengths are held to the log.
    int64_t left = static_cast<int64_t>(log->getLength()) - log->getPosition();
    if (newLength < -1 || count < 0 || static_cast<int64_t>(count) * 12 + 4 > left) {
        err = new IOException(String("File corrupt @ ") + log->getPosition());
        return false;
    }
    if (into)
        into->fileLength = newLength;
    // Entries must end within the new length, or within the int range when the length is kept.
    int64_t end = newLength >= 0 ? newLength : MAX_FILE_END;
    for (int i = 0; i < count; ++i) {
        int position = log->readInt(err);
        int length = err ? 0 : log->readInt(err);
        int check = err ? 0 : log->readInt(err);
        if (err)
            return false;
        foldInts(crc, position, length);
        // Compared before length is used, so a damaged length never sizes an allocation or a read.
        if (static_cast<uint32_t>(check) != crc.value) {
            err = new DataFormatException(String("CRC failed"));
            return false;
        }
        left = static_cast<int64_t>(log->getLength()) - log->getPosition();
        // Leaves room for the headers of the entries still to come and the final check value: the
        // first of three entries may take at most left - 28 bytes.
        if (position < 0 || length < 0 || length + static_cast<int64_t>(12) * (count - i - 1) + 4 > left ||
            static_cast<int64_t>(position) + length > end) {
            err = new IOException(String("File corrupt @ ") + log->getPosition());
            return false;
        }
        if (into) {
            Entry* e = static_cast<Entry*>(into->memory.alloc(static_cast<intptr_t>(sizeof(Entry)) + length));
            e->position = position;
            e->length = length;
            if (!log->readFully(e->bytes(), 0, length, err)) {
                // Not linked yet, so it is freed here.
                into->memory.free(e);
                return false;
            }
            crc.update(e->bytes(), 0, length);
            // A position that appears twice keeps its last bytes, as the journal would have.
            Entry* old = into->unlink(position);
            if (old)
                into->memory.free(old);
            into->link(e);
            continue;
        }
        unsigned char chunk[1024];
        // Reads in pieces just to update the check value: 2500 bytes go as 1024, 1024 and 452.
        while (length > 0) {
            int n = length < static_cast<int>(sizeof(chunk)) ? length : static_cast<int>(sizeof(chunk));
            if (!log->readFully(chunk, 0, n, err))
                return false;
            crc.update(chunk, 0, n);
            length -= n;
        }
    }
    int final = log->readInt(err);
    if (err)
        return false;
    if (static_cast<uint32_t>(final) != crc.value) {
        err = new DataFormatException(String("CRC failed"));
        return false;
    }
    return true;
}

bool JournaledFile::checkLog(BufferedStoreFile* log, Exception*& err) {
    return readSection(log, nullptr, err);
}

bool JournaledFile::readLog(BufferedStoreFile* log, Exception*& err) {
    // The file is not touched until the whole section has passed; a partly read generation is
    // dropped so that it cannot be applied later.
    if (!readSection(log, &committed, err)) {
        committed.clear();
        return false;
    }
    return apply(err);
}

bool JournaledFile::apply(Exception*& err) {
    // A shorter file is cut first; a longer one grows by the writes and gets its length after them only where they
    // end before it.
    int newLength = committed.fileLength;
    if (newLength >= 0 && newLength < getLength() && !setLength(newLength, err))
        return false;
    // Also keeps the code below from walking a table that was never allocated.
    if (committed.count == 0) {
        if (newLength >= 0 && newLength != getLength() && !setLength(newLength, err))
            return false;
        committed.clear();
        return true;
    }
    int n = committed.count;
    Entry** sorted = new Entry*[static_cast<size_t>(n)];
    int k = 0;
    for (int i = 0; i < bucketsOf(committed.bucketShift); ++i)
        for (Entry* e = committed.table[i]; e; e = e->next)
            sorted[k++] = e;
    // Ascending positions, so that the buffer moves forwards through the file; positions are unique.
    static const int gaps[] = {499871, 494198, 451488, 128823, 35957, 13353, 5467, 2673,
                               1097,   340,    171,    58,     24,    9,     4,    1};
    // Shell sort in place: each pass sorts entries that lie gap apart, and the last gap of 1
    // completes the order. Gaps of n or more do nothing, as i starts at gap.
    for (int gap : gaps) {
        for (int i = gap; i < n; ++i) {
            Entry* e = sorted[i];
            int j = i;
            for (; j >= gap && sorted[j - gap]->position > e->position; j -= gap)
                sorted[j] = sorted[j - gap];
            sorted[j] = e;
        }
    }
    for (int i = 0; i < n && !err;) {
        // Three or more entries within one buffer go out in one write, over the file's own bytes between them.
        int start = sorted[i]->position;
        int end = start;
        int j = i;
        // Takes in entries while they end within BUFFER_SIZE of start; end keeps the furthest end,
        // since entries may overlap.
        for (; j < n && sorted[j]->position + sorted[j]->length - start <= BUFFER_SIZE; ++j)
            end = end > sorted[j]->position + sorted[j]->length ? end : sorted[j]->position + sorted[j]->length;
        // Only bytes the file already has can be loaded: with a length of 1000, a run from 900 to
        // 1100 gives 100, and a run starting past the end gives a negative number.
        int inFile = (end < getLength() ? end : getLength()) - start;
        if (j - i > 2 && inFile > 0) {
            seek(start);
            if (fill(inFile, inFile, err) < 0)
                break;
        }
        // An entry larger than the buffer leaves j at i, so it is written alone and the loop still
        // moves on.
        for (j = j > i ? j : i + 1; i < j && !err; ++i) {
            seek(sorted[i]->position);
            write(sorted[i]->bytes(), 0, sorted[i]->length, err);
        }
    }
    delete[] sorted;
    // Buffered writes go out before the length is settled and before the journaled copies are
    // given up.
    if (!err)
        flush(err);
    if (!err && newLength >= 0 && newLength != getLength())
        setLength(newLength, err);
    // The generation stays committed after a failure, so its writes are still held and
    // hasCommitted remains true.
    if (err)
        return false;
    committed.clear();
    return true;
}
