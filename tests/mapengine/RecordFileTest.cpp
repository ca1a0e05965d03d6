// The compressed record file: layout, records, the free list, the directory and damaged files.
#include "mapengine/RecordFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "support/DeviceRootScope.h"
#include "support/PythonBytes.h"

namespace {

using RecordFileTest = CrashMediumTest;

// A constructor failure is reported through e.err while the object is still handed back, so a test
// looks at e.err before it uses the file. The 3 is the alignment mask that lands at byte 28 of the
// file; it puts records at multiples of 4.
std::unique_ptr<RecordFile> openRecords(const char* name, bool create, ErrorHolder& e) {
    return std::make_unique<RecordFile>(String(name), 3, create, 4, nullptr, e.err);
}

// The store's commit for one file alone: directory, generations, file.
void commitAlone(RecordFile& f) {
    // The order is fixed: the directory has to be written as a record before the commit is
    // prepared and applied. A failing ASSERT leaves only this helper, so the test is marked failed
    // but its next lines still run.
    ErrorHolder e;
    ASSERT_TRUE(f.writeDirectory(e.err)) << e.message();
    f.prepareCommit();
    ASSERT_TRUE(f.apply(e.err)) << e.message();
}

std::string readBack(RecordFile& f, int offset, ErrorHolder& e) {
    // An empty record comes back as "" and a failed read as "<error>", so the two stay distinct.
    // The bytes are copied into the string, which keeps the result valid whatever the file does
    // with its buffer on the next read.
    int length = -1;
    const unsigned char* bytes = f.readRecord(offset, &length, e.err);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : "<error>";
}

int write(RecordFile& f, const std::string& bytes) {
    // The separate holder ties a failure to this one write and leaves the caller's holder
    // untouched.
    ErrorHolder e;
    int offset = f.writeRecord(ubytes(bytes), static_cast<int>(bytes.size()), e.err);
    EXPECT_EQ(e.err, nullptr) << e.message();
    return offset;
}

std::string randomBytes(size_t n, unsigned seed) {
    // The same seed gives the same bytes in each run. Random bytes hardly compress, so the stored
    // size follows n closely, unlike runs of one letter.
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

// The ints of the committed directory record: the file's last int points at it.
std::vector<int> directoryInts(RecordFile& f, const std::string& image) {
    ErrorHolder e;
    // The directory is itself stored as a record, so readBack checks and unpacks it like the
    // others. Its ints are the count of free blocks, an offset and a size for each, then the count
    // of root slots and their values: {1, a, 120, 0} would be one free block of 120 bytes at a,
    // and no roots.
    std::string record = readBack(f, intAt(image, image.size() - 4), e);
    std::vector<int> ints;
    for (size_t at = 0; at + 4 <= record.size(); at += 4)
        ints.push_back(intAt(record, at));
    return ints;
}

TEST_F(RecordFileTest, AFreshFileIsHeaderMaskAndAnEmptyTrailer) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    ASSERT_EQ(e.err, nullptr);
    std::string image = medium.image("f.dat");
    // 28 bytes of zero-padded text, 4 bytes of mask and a 4-byte trailer make 36. The trailer of
    // -1 stands where a directory offset goes after a commit.
    ASSERT_EQ(image.size(), 36u);
    std::string text = image.substr(0, 28);
    size_t end = text.find('\0');
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end, 27u);
    EXPECT_EQ(text.substr(end), std::string(28 - end, '\0'));
    for (char c : text.substr(0, end))
        EXPECT_TRUE(c >= 0x20 && c < 0x7F);
    EXPECT_EQ(image.substr(28), bytesOf({0, 0, 0, 3, 255, 255, 255, 255}));
    // Records start right behind the 32 bytes of text and mask, at the place the empty trailer
    // occupied.
    EXPECT_EQ(write(*f, "first"), 32);
    // Never committed: opening it fails, so that the store is made afresh.
    f.reset();
    ErrorHolder again;
    openRecords("f.dat", false, again);
    EXPECT_EQ(again.message(), "No directory, fn= f.dat");
}

TEST_F(RecordFileTest, RecordsReadBackBeforeAndAfterACommitAndAfterReopening) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    // The lengths cover one byte, a run that compresses well, random data that does not, no bytes
    // at all, and a record of 20000 bytes. The empty one must still get an offset of its own and
    // read back as empty.
    const std::vector<std::string> records = {"x", std::string(100, 'b'), randomBytes(5000, 1), "",
                                              randomBytes(20000, 2)};
    std::vector<int> offsets;
    for (const std::string& r : records) {
        offsets.push_back(write(*f, r));
        EXPECT_EQ(offsets.back() % 4, 0);
    }
    // Nothing is committed yet, so this pass shows that written records can be read before the
    // commit; the pass after it shows that the commit leaves their offsets valid.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(readBack(*f, offsets[i], e), records[i]) << i;
    commitAlone(*f);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(readBack(*f, offsets[i], e), records[i]) << i;
    f.reset();
    f = openRecords("f.dat", false, e);
    ASSERT_EQ(e.err, nullptr) << e.message();
    // Backwards, so that no read finds the window of the one before.
    for (size_t i = records.size(); i-- > 0;) {
        EXPECT_EQ(readBack(*f, offsets[i], e), records[i]) << i;
        // Slot sizes are rounded up to the alignment, which is what keeps the following record's
        // offset a multiple of 4.
        EXPECT_EQ(f->getLLSize(offsets[i], e.err) % 4, 0);
    }
    EXPECT_EQ(e.err, nullptr) << e.message();
    // walk returns the end of the used space. The directory is placed exactly there, so the result
    // equals the offset in the trailer.
    EXPECT_EQ(f->walk(e.err), intAt(medium.image("f.dat"), medium.image("f.dat").size() - 4));
}

TEST_F(RecordFileTest, NeighbouringFreeBlocksMergeAndTheLastReturnsToTheEnd) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    int a = write(*f, randomBytes(50, 3));
    int b = write(*f, randomBytes(70, 4));
    int c = write(*f, randomBytes(90, 5));
    commitAlone(*f);
    int sa = f->getLLSize(a, e.err), sb = f->getLLSize(b, e.err), sc = f->getLLSize(c, e.err);
    // Merging needs blocks that touch, so the test first makes sure that the three slots lie back
    // to back.
    ASSERT_EQ(b, a + sa);
    ASSERT_EQ(c, b + sb);
    // b goes first, so removing a has to join it to a free block that follows. The later removal
    // of c has to join it to one that precedes.
    EXPECT_EQ(f->remove(b, e.err), sb);
    EXPECT_EQ(f->remove(a, e.err), sa);
    commitAlone(*f);
    EXPECT_EQ(directoryInts(*f, medium.image("f.dat")), (std::vector<int>{1, a, sa + sb, 0}));
    // Only the merged block counts as free; the space of the directory is not part of the sum.
    EXPECT_EQ(f->getFreeBytes(), sa + sb);
    EXPECT_EQ(f->remove(c, e.err), sc);
    commitAlone(*f);
    // The block covering all three ended at the end of used space: it is given back, the directory moves to 32.
    std::string image = medium.image("f.dat");
    EXPECT_EQ(intAt(image, image.size() - 4), 32);
    // With no blocks and no roots the directory shrinks to its two counts, both zero.
    EXPECT_EQ(directoryInts(*f, image), (std::vector<int>{0, 0}));
    EXPECT_EQ(e.err, nullptr) << e.message();
}

TEST_F(RecordFileTest, RemovingWhatIsFreeAlreadyIsRefused) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    int a = write(*f, randomBytes(50, 3));
    int b = write(*f, randomBytes(50, 4));
    // Without a used record behind b, the merged block would reach the end of the used space and
    // be given back, and the cases below would not test the free list.
    write(*f, "keeps the end in use");
    commitAlone(*f);
    f->remove(a, e.err);
    f->remove(b, e.err);
    ASSERT_EQ(e.err, nullptr);
    struct Case {
        int offset;
        std::string message;
    };
    // b now lies inside the block that starts at a: without the overlap test it would be freed twice.
    for (const Case& c : {Case{a, "Double remove @ " + std::to_string(a)},
                          Case{b, "Double remove @ " + std::to_string(b)}, Case{0, "Remove @ 0"}}) {
        // Each case gets its own holder, so that a message left by one refusal cannot pass for the
        // next. A refused removal returns 0 where a successful one returns the slot size.
        ErrorHolder again;
        EXPECT_EQ(f->remove(c.offset, again.err), 0);
        EXPECT_EQ(again.message(), c.message);
    }
    ErrorHolder size;
    f->getLLSize(0, size.err);
    EXPECT_EQ(size.message(), "getLLSize @ 0");
}

// Random records whose slots come out at the wanted sizes (incompressible bytes, sizes found by trying).
std::map<int, std::string> recordsWithSlots(std::vector<int> slots) {
    std::map<int, std::string> found;
    ErrorHolder e;
    RecordFile probe(String("probe"), 3, true, 4, nullptr, e.err);
    // Lengths are tried upwards, and the first one that lands on a wanted slot size is kept. If a
    // size is not met below 200 bytes the map comes back short, so the caller has to check its
    // size.
    for (int n = 1; n < 200 && found.size() < slots.size(); ++n) {
        std::string bytes = randomBytes(static_cast<size_t>(n), static_cast<unsigned>(n));
        int offset = probe.writeRecord(ubytes(bytes), n, e.err);
        int slot = probe.getLLSize(offset, e.err);
        for (int wanted : slots)
            if (slot == wanted && !found.count(wanted))
                found[wanted] = bytes;
    }
    return found;
}

TEST_F(RecordFileTest, BestFitTakesTheSmallestFittingBlockFirstFitTheFirst) {
    std::map<int, std::string> bySlot = recordsWithSlots({64, 24, 40, 32, 16});
    ASSERT_EQ(bySlot.size(), 5u);
    for (bool firstFit : {false, true}) {
        SCOPED_TRACE(firstFit);
        ErrorHolder e;
        auto f = openRecords(firstFit ? "first" : "best", true, e);
        std::vector<int> freed;
        // The two slots of 40 show how a tie is settled: the one at the lower offset is taken
        // first.
        for (int slot : {64, 24, 40, 40}) {
            freed.push_back(write(*f, bySlot[slot]));
            // A used slot of 16 bytes after each block keeps the freed blocks from merging, and
            // the last one keeps the final block away from the end of the used space.
            write(*f, bySlot[16]);
        }
        for (int offset : freed)
            f->remove(offset, e.err);
        f->setFirstFit(firstFit);
        if (!firstFit) {
            // The 24 fits its block exactly. The first 32 then has 64, 40 and 40 to choose from
            // and takes a 40, and the second 32 takes the other 40, because the 8 bytes left over
            // from the first are too few.
            EXPECT_EQ(write(*f, bySlot[24]), freed[1]);
            EXPECT_EQ(write(*f, bySlot[32]), freed[2]);
            EXPECT_EQ(write(*f, bySlot[32]), freed[3]);
        } else {
            // First fit cuts the 32 from the front of the block of 64. The remaining 32 bytes at
            // freed[0] + 32 still come before the exact block of 24 at freed[1], so the next
            // record goes there.
            EXPECT_EQ(write(*f, bySlot[32]), freed[0]);
            EXPECT_EQ(write(*f, bySlot[24]), freed[0] + 32);
        }
        EXPECT_EQ(e.err, nullptr) << e.message();
    }
}

TEST_F(RecordFileTest, DamagedRecordsGiveTheirOffset) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    int offset = write(*f, randomBytes(300, 9) + std::string(300, 'z'));
    write(*f, "after");
    commitAlone(*f);
    std::string good = medium.image("f.dat");
    struct Case {
        const char* name;
        size_t at;
        std::vector<std::string> messages;
    };
    std::string at = std::to_string(offset);
    // A record is 4 bytes of CRC followed by deflate data. A flipped bit in the CRC leaves the
    // data readable, so only the CRC check can fail; a flipped bit in the data may break the
    // decompression or merely yield other bytes, hence two permitted messages.
    const Case cases[] = {
        {"stored CRC", static_cast<size_t>(offset) + 1, {"CRC failed @ " + at}},
        {"deflate data", static_cast<size_t>(offset) + 40, {"CRC failed @ " + at, "Decompression error @ " + at}},
        {"first deflate byte", static_cast<size_t>(offset) + 4, {"CRC failed @ " + at, "Decompression error @ " + at}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        bad[c.at] = static_cast<char>(bad[c.at] ^ 0x10);
        medium.setBytes("bad.dat", bad);
        ErrorHolder open;
        auto damaged = openRecords("bad.dat", false, open);
        // The directory and trailer are intact, so opening succeeds and the damage shows only when
        // the record is read.
        ASSERT_EQ(open.err, nullptr);
        ErrorHolder read;
        EXPECT_EQ(readBack(*damaged, offset, read), "<error>");
        bool known = false;
        for (const std::string& m : c.messages)
            known = known || read.message().rfind(m, 0) == 0;
        EXPECT_TRUE(known) << read.message();
    }
}

TEST_F(RecordFileTest, OffsetsThatCannotHoldARecordAreCorrupt) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    write(*f, "one");
    commitAlone(*f);
    int length = static_cast<int>(medium.image("f.dat").size());
    // The values are a negative offset, two aligned ones inside the header, an unaligned one, the
    // file's length and a point beyond it, and one so near the largest int that adding a modest
    // size to it would overflow.
    for (int offset : {-8, 4, 28, 33, length, length + 400, 0x7FFFFFF0}) {
        ErrorHolder read;
        EXPECT_EQ(readBack(*f, offset, read), "<error>");
        EXPECT_EQ(read.message(), "File corrupt @ " + std::to_string(offset));
    }
}

TEST_F(RecordFileTest, ReopeningRestoresTheFreeListAndTheRootSlots) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    std::vector<int> offsets;
    for (int i = 0; i < 12; ++i)
        offsets.push_back(write(*f, randomBytes(20 + 13 * static_cast<size_t>(i), static_cast<unsigned>(i))));
    // Records 4 and 5 are neighbours and become one block, so four removals leave three. Record 11
    // stays in use, so no block is given back at the end.
    for (int i : {1, 4, 5, 9})
        f->remove(offsets[static_cast<size_t>(i)], e.err);
    f->setRoot(0, offsets[0]);
    f->setRoot(3, offsets[7]);
    commitAlone(*f);
    std::vector<int> before = directoryInts(*f, medium.image("f.dat"));
    int freeBytes = f->getFreeBytes();
    f = openRecords("f.dat", false, e);
    ASSERT_EQ(e.err, nullptr);
    EXPECT_EQ(f->getRoot(0), offsets[0]);
    EXPECT_EQ(f->getRoot(3), offsets[7]);
    // A slot that was not set reads as 0, and so does slot 9, which lies beyond the ones in use.
    EXPECT_EQ(f->getRoot(1), 0);
    EXPECT_EQ(f->getRoot(9), 0);
    EXPECT_EQ(f->getFreeBytes(), freeBytes);
    // A commit without changes must write the same free blocks and roots again, so that reopening
    // and committing neither loses nor adds space.
    commitAlone(*f);
    EXPECT_EQ(directoryInts(*f, medium.image("f.dat")), before);
    ASSERT_EQ(before[0], 3);  // blocks 1, 4+5 merged, 9
}

TEST_F(RecordFileTest, ARecordReadIntoTheScratchBufferCanBeWrittenAgain) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    std::string bytes = randomBytes(3000, 11);
    int offset = write(*f, bytes);
    commitAlone(*f);
    int length = 0;
    // The pointer leads into the file's own buffer, and the next line passes it back as input. The
    // write must have taken what it needs from there before it reuses that buffer.
    const unsigned char* scratch = f->readRecord(offset, &length, e.err);
    int copy = f->writeRecord(scratch, length, e.err);
    EXPECT_EQ(readBack(*f, copy, e), bytes);
}

TEST_F(RecordFileTest, DamagedDirectoriesAndTrailersAreCorrupt) {
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    int kept = write(*f, "kept");
    int removed = write(*f, "removed");
    write(*f, "end");
    f->remove(removed, e.err);
    f->setRoot(0, kept);
    commitAlone(*f);
    f.reset();
    std::string good = medium.image("f.dat");
    int d = intAt(good, good.size() - 4);
    // Directory contents rebuilt by Python's zlib with valid CRCs, so that only the bounds can catch them.
    auto withDirectory = [&](const std::string& ints) {
        std::string record = PythonBytes::run(
            "import struct,zlib,sys\n"
            "raw=struct.pack(\">\"+\"i\"*len(" + ints + ")," + "*" + ints + ")\n"
            "c=zlib.compressobj(9,zlib.DEFLATED,-15); data=c.compress(raw)+c.flush()\n"
            "sys.stdout.buffer.write(struct.pack(\">I\",zlib.crc32(raw))+data)\n");
        // Everything before the old directory stays as it was, and the rebuilt one starts at the
        // same offset d, so the trailer again holds d whatever the new record's length.
        return good.substr(0, static_cast<size_t>(d)) + record + bigEndian(d);
    };
    std::string s = std::to_string(removed);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lists follow the directory's layout. "roots miscounted" announces five roots and holds
    // one, and the overlapping blocks cover 32 to 44 and 36 to 44. "cut short" shifts the last
    // int, so it mixes record bytes with the first trailer byte. The mask 5 fails because 6 is no
    // power of two, and 30 bytes end in the middle of the mask.
    const Case cases[] = {
        {"intact", withDirectory("[1," + s + ",12,1," + std::to_string(kept) + "]")},
        {"huge count", withDirectory("[1000000," + s + ",12,1,0]")},
        {"negative count", withDirectory("[-1,0]")},
        {"roots miscounted", withDirectory("[1," + s + ",12,5,0]")},
        {"block past the directory", withDirectory("[1," + s + ",4000,0]")},
        {"block unaligned", withDirectory("[1," + std::to_string(removed + 2) + ",8,0]")},
        {"block over the header", withDirectory("[1,0,12,0]")},
        {"blocks overlapping", withDirectory("[2,32,12,36,8,0]")},
        {"trailer before the records", good.substr(0, good.size() - 4) + bigEndian(8)},
        {"trailer past the end", good.substr(0, good.size() - 4) + bigEndian(d + 4000)},
        {"trailer unaligned", good.substr(0, good.size() - 4) + bigEndian(d + 1)},
        {"cut short", good.substr(0, good.size() - 3)},
        {"mask not a power of two less one", good.substr(0, 28) + bigEndian(5) + good.substr(32)},
        {"only a header", good.substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        medium.setBytes("bad.dat", c.bytes);
        ErrorHolder open;
        auto damaged = openRecords("bad.dat", false, open);
        // The intact case shows that a directory rebuilt this way is accepted, so the rejections
        // of the others come from their changed contents and not from the way they were made.
        if (std::string(c.name) == "intact") {
            EXPECT_EQ(open.err, nullptr) << open.message();
            EXPECT_EQ(damaged->getRoot(0), kept);
            continue;
        }
        ASSERT_NE(open.err, nullptr);
        std::string m = open.message();
        // Which check notices the damage depends on where a wrong trailer happens to point: a bad
        // offset fails the bounds, while a plausible one leads to bytes that are no record. Any of
        // the four errors will do.
        EXPECT_TRUE(m.rfind("File corrupt @ ", 0) == 0 || m.rfind("CRC failed @ ", 0) == 0 ||
                    m.rfind("Decompression error @ ", 0) == 0 || m.rfind("EOF reached @ ", 0) == 0)
            << m;
    }
}

// A random model check: records written and removed at random, with commits, reopenings and both allocation modes.
// Live slots never overlap, every record reads back, and used slots plus free blocks tile the used space.
TEST_F(RecordFileTest, ARandomWorkloadKeepsSlotsApartAndTheSpaceTiled) {
    std::mt19937 random(2024);
    ErrorHolder e;
    auto f = openRecords("f.dat", true, e);
    // The model that the file is compared with. Being ordered by offset, it gives the neighbours
    // of a new slot directly.
    std::map<int, std::pair<int, std::string>> live;  // offset -> (slot size, bytes)
    for (int step = 0; step < 6000; ++step) {
        int action = static_cast<int>(random() % 100);
        // Of 100 draws, 55 write, 35 remove, 7 commit and 3 reopen, so the file grows slowly while
        // holes keep appearing. With no live record there is nothing to remove, so the step writes
        // instead.
        if (action < 55 || live.empty()) {
            std::string bytes = random() % 3 == 0 ? randomBytes(random() % 700, static_cast<unsigned>(step))
                                                  : std::string(random() % 3000, static_cast<char>('a' + step % 26));
            int offset = write(*f, bytes);
            int slot = f->getLLSize(offset, e.err);
            ASSERT_EQ(e.err, nullptr) << e.message();
            // next is the first live slot at or after the new offset. It must begin no earlier
            // than the new slot's end, and the slot before it must end by the new offset; an
            // offset handed out twice fails the first test, since next would then start at the
            // offset itself.
            auto next = live.lower_bound(offset);
            ASSERT_TRUE(next == live.end() || next->first >= offset + slot) << "step " << step;
            ASSERT_TRUE(next == live.begin() || std::prev(next)->first + std::prev(next)->second.first <= offset)
                << "step " << step;
            live[offset] = {slot, bytes};
        } else if (action < 90) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            // The size freed must be the size noted at the write, also when commits or reopenings
            // lie in between.
            ASSERT_EQ(f->remove(it->first, e.err), it->second.first) << e.message();
            live.erase(it);
        } else if (action < 97) {
            commitAlone(*f);
            f->setFirstFit(random() % 4 == 0);
        } else {
            // The model also holds the changes since the last commit, so they are committed before
            // the file is opened afresh.
            commitAlone(*f);
            f = openRecords("f.dat", false, e);
            ASSERT_EQ(e.err, nullptr) << e.message();
        }
        // Reading back all live records is slow, so it happens every 500 steps and after the last
        // one.
        if (step % 500 == 0 || step == 5999) {
            int used = 0;
            for (const auto& entry : live) {
                ASSERT_EQ(readBack(*f, entry.first, e), entry.second.second) << "step " << step;
                used += entry.second.first;
            }
            int end = f->walk(e.err);
            ASSERT_EQ(e.err, nullptr) << e.message();
            // The used space starts at 32, behind the header. If the live slots and free blocks
            // add up to less than end - 32, space has leaked; if they add up to more, some of it
            // is counted twice.
            EXPECT_EQ(used + f->getFreeBytes(), end - 32) << "step " << step;
        }
    }
}

// A sparse file on disk whose directory sits just below the size limit: a record that would pass it is refused
// with an error instead of the bare 0 that a store would take for "no record".
TEST(RecordFileLimitTest, AnAppendPastTheSizeLimitIsOutOfSpace) {
    DeviceRootScope root;
    const int d = 0x7EFFF000;
    // The script writes a header with mask 3, seeks to d and puts a directory without blocks or
    // roots there, followed by the trailer. The stretch that is skipped is never written, so the
    // file can be nearly 2 GB long without taking that much disk.
    std::string made = PythonBytes::run(
        "import struct,zlib,sys\n"
        "raw=struct.pack(\">ii\",0,0); c=zlib.compressobj(9,zlib.DEFLATED,-15); data=c.compress(raw)+c.flush()\n"
        "f=open(\"" + root.file("big.dat") + "\",\"wb\"); f.write(b\"test\".ljust(28,b\"\\0\")+struct.pack(\">i\",3))\n"
        "f.seek(" + std::to_string(d) + "); f.write(struct.pack(\">I\",zlib.crc32(raw))+data+struct.pack(\">i\"," +
        std::to_string(d) + ")); f.close(); sys.stdout.write(\"ok\")\n");
    ASSERT_EQ(made, "ok");
    ErrorHolder e;
    RecordFile f(String("\\big.dat"), 3, false, 4, nullptr, e.err);
    ASSERT_EQ(e.err, nullptr) << e.message();
    // The free list is empty, so the record has to be appended, and the used space ends at d,
    // where the old directory stood.
    EXPECT_EQ(f.writeRecord(ubytes("small"), 5, e.err), d);
    ASSERT_EQ(e.err, nullptr);
    // Random bytes keep their size when compressed; 5000 equal letters would shrink to a few bytes
    // and still fit below the limit.
    std::string large = randomBytes(5000, 5);
    EXPECT_EQ(f.writeRecord(ubytes(large), 5000, e.err), 0);
    EXPECT_EQ(e.message().rfind("Out of space @ ", 0), 0u) << e.message();
}

} // namespace
