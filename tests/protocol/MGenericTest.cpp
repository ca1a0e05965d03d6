// Typed records and descriptors: exact wire bytes (over the store stream and the transport), access and ownership.
#include <gtest/gtest.h>

#include <string>

#include "support/PackedText.h"
#include "TransportTestStreams.h"
#include "mapengine/StoreDataIO.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/ProtocolClassIds.h"
#include "support/ByteStrings.h"
#include "support/MemoryStore.h"

namespace {

using D = MGenericDescriptor;

// A null pointer becomes a visible text, so a getter that returned null would not pass for one
// that returned an empty string.
std::u16string chars16(const MCHAR* s) {
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

// Counts deleted records.
struct CountedRecord : MGeneric {
    // The record has no descriptor and so no fields; it serves purely as something to own. The
    // counter is borrowed and must outlive the record.
    explicit CountedRecord(int* deaths) : MGeneric(nullptr, nullptr, 0), deaths(deaths) {}
    ~CountedRecord() override { ++*deaths; }
    int* deaths;
};

// Reaches the cells and a read with a small budget.
struct OpenRecord : MGeneric {
    OpenRecord(D* d, int flags) : MGeneric(d, nullptr, flags) {}
    MWORD cell(int i) const { return values[i]; }
    // Calls readValues directly, without a string pool, and replaces just the value count of the
    // budget; its other limits keep their defaults.
    void readWithBudget(DataIO* stream, int values, Exception*& err) {
        ReadBudget budget;
        budget.values = values;
        readValues(stream, nullptr, budget, err);
    }
};

// The caller gets ownership. It passes on when the descriptor is given to addField as a
// sub-descriptor or to a record built without SHARED_DESCRIPTOR; otherwise the caller deletes it.
D* pointDescriptor() {
    D* d = new D();
    d->addField(String("x"), D::SHORT, nullptr);
    d->addField(String("y"), D::SHORT, nullptr);
    return d;
}

// One field of each kind that is written differently: a number, a string, a nested record, an
// array of strings and an array of records. The two sub-descriptors belong to the returned one, so
// deleting that frees all three.
D* sampleDescriptor() {
    D* d = new D();
    d->addField(String("id"), D::INT, nullptr);
    d->addField(String("name"), D::STRING, nullptr);
    d->addField(String("pos"), D::MGENERIC, pointDescriptor());
    d->addField(String("tags"), D::STRING_ARR, nullptr);
    D* kid = new D();
    kid->addField(String("v"), D::UBYTE, nullptr);
    d->addField(String("kids"), D::MGENERIC_ARR, kid);
    return d;
}

// A two-byte field count, then for each field a two-byte type, a two-byte name length and the
// name. A record type is followed at once by its nested descriptor, which starts with a count of
// its own. An array type is its element type plus 0x80: STRING is 6 and STRING_ARR 0x86, MGENERIC
// is 0 and MGENERIC_ARR 0x80.
const std::string SAMPLE_DESCRIPTOR = bytesOf({0, 5, 0, 4, 0, 2, 'i', 'd', 0, 6, 0, 4, 'n', 'a', 'm', 'e', 0, 0, 0, 3,
                                               'p', 'o', 's', 0, 2, 0, 3, 0, 1, 'x', 0, 3, 0, 1, 'y', 0, 0x86, 0, 4,
                                               't', 'a', 'g', 's', 0, 0x80, 0, 4, 'k', 'i', 'd', 's', 0, 1, 0, 2, 0,
                                               1, 'v'});

// Values follow in field order without names or types, so a reader needs a matching descriptor. In
// turn: -2 in four bytes, "Ab" behind its length, the two shorts of "pos", the count 2 with "a"
// and an empty string, then the count 2 with one byte for each kid.
const std::string SAMPLE_RECORD = bytesOf({0xFF, 0xFF, 0xFF, 0xFE, 0, 2, 'A', 'b', 0, 1, 0xFF, 0xFF, 0, 2, 0, 1, 'a',
                                           0, 0, 0, 2, 7, 0xFF});

// Expects a record whose first five fields are those of sampleDescriptor, since it sets them by
// index; fields added after them stay unset.
void fillSample(MGeneric& r) {
    r.setINT(0, -2);
    r.setSTRING(1, String("Ab"));
    // The sub-descriptor belongs to the parent's descriptor. SHARED_DESCRIPTOR keeps the
    // sub-record from freeing it as well, while the sub-record itself passes to the parent when it
    // is stored.
    MGeneric* pos = new MGeneric(r.getDescriptor()->getSubDescriptor(2), nullptr, MGeneric::SHARED_DESCRIPTOR);
    pos->setSHORT(0, 1);
    pos->setSHORT(1, -1);
    r.setMGENERIC(2, pos);
    r.setARRSTRING(String("a"), 3, 0);
    r.setARRSTRING(String(), 3, 1);
    for (int v : {7, 255}) {
        MGeneric* kid = new MGeneric(r.getDescriptor()->getSubDescriptor(4), nullptr, MGeneric::SHARED_DESCRIPTOR);
        kid->setUBYTE(0, v);
        // Storing at the current length appends, so the kids land at 0 and 1. Array setters take
        // the value first, then field and element.
        r.setARRMGENERIC(kid, 4, r.getARRLength(4));
    }
}

TEST(MGenericDescriptor, WireFormByteForByte) {
    D* d = sampleDescriptor();
    EXPECT_TRUE(d->instanceof(OID_MGENERICDESCRIPTOR));
    MemoryStore out;
    Exception* err = nullptr;
    d->write(&out.io, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(SAMPLE_DESCRIPTOR, out.written());

    MemoryStore in(SAMPLE_DESCRIPTOR);
    D back;
    back.read(&in.io, err);
    ASSERT_EQ(nullptr, err);
    ASSERT_EQ(5, back.size());
    EXPECT_EQ("pos", narrow(*back.getName(2)));
    EXPECT_EQ(D::MGENERIC, back.getType(2));
    EXPECT_EQ(2, back.getSubDescriptor(2)->size());
    // A field that is not a record has no sub-descriptor.
    EXPECT_EQ(nullptr, back.getSubDescriptor(1));
    EXPECT_EQ(D::STRING_ARR, back.getType(String("tags")));
    EXPECT_EQ(4, back.indexOf(String("kids")));
    EXPECT_EQ(-1, back.indexOf(String("none")));
    EXPECT_EQ(-1, back.getType(String("none")));
    // Writing what was read back again shows that nothing was lost on the way, including details
    // the checks above do not look at.
    MemoryStore again;
    back.write(&again.io, err);
    EXPECT_EQ(SAMPLE_DESCRIPTOR, again.written());
    delete d;
}

TEST(MGenericDescriptor, FirstOfDuplicateNamesAndTheEmptyDescriptor) {
    D d;
    d.addField(String("a"), D::INT, nullptr);
    // The returned number is the index of the new field. A repeated name is accepted, but a lookup
    // by name stops at the first match, so the type found below is still INT.
    EXPECT_EQ(1, d.addField(u"a", D::BYTE, nullptr));
    EXPECT_EQ(D::INT, d.getType(String("a")));
    D empty;
    MemoryStore out;
    Exception* err = nullptr;
    empty.write(&out.io, err);
    EXPECT_EQ(bytesOf({0, 0}), out.written());
}

TEST(MGenericDescriptor, NestingDeeperThan16AndNegativeCountsAreRefused) {
    // Builds depth - 1 levels of one record field named "s" around an empty descriptor. For depth
    // 2 that is 0 1, 0 0, 0 1 's', then 0 0. The outermost descriptor counts as level 1.
    auto nested = [](int depth) {
        std::string bytes;
        for (int i = 1; i < depth; ++i)
            bytes += bytesOf({0, 1, 0, 0, 0, 1, 's'});
        return bytes + bytesOf({0, 0});
    };
    Exception* err = nullptr;
    MemoryStore sixteen(nested(16));
    D ok;
    ok.read(&sixteen.io, err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ(1, ok.size());

    MemoryStore seventeen(nested(17));
    D deep;
    deep.read(&seventeen.io, err);
    EXPECT_EQ("bad descriptor", messageOf(err));
    delete err;
    // The test owns the exception it gets, and the next read needs a null slot to report into.
    err = nullptr;

    // The count is signed, so FF FF is -1 and not 65535 fields.
    MemoryStore negative(bytesOf({0xFF, 0xFF}));
    D bad;
    bad.read(&negative.io, err);
    EXPECT_EQ("bad descriptor", messageOf(err));
    delete err;
}

TEST(MGenericDescriptor, ErrorKeepsTheFieldsReadSoFar) {
    // Three fields are announced. The third name claims 5 characters but the bytes end after 'c',
    // so the read fails inside that field and the two complete ones stay.
    MemoryStore cut(bytesOf({0, 3, 0, 4, 0, 1, 'a', 0, 4, 0, 1, 'b', 0, 4, 0, 5, 'c'}));
    D d;
    Exception* err = nullptr;
    d.read(&cut.io, err);
    EXPECT_EQ("EOF", messageOf(err));
    EXPECT_EQ(2, d.size());
    delete err;
}

TEST(MGeneric, RecordWireFormByteForByteAndBack) {
    MGeneric r(sampleDescriptor(), nullptr, 0);
    fillSample(r);
    MemoryStore out;
    Exception* err = nullptr;
    r.write(&out.io, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(SAMPLE_RECORD, out.written());

    MemoryStore in(SAMPLE_RECORD);
    // The bytes carry no types, so the second record gets an equal descriptor of its own before it
    // reads.
    MGeneric back(sampleDescriptor(), nullptr, 0);
    back.read(&in.io, nullptr, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(-2, back.getINT(0));
    EXPECT_EQ(u"Ab", chars16(back.getSTRING(1)));
    EXPECT_EQ(-1, back.getMGENERIC(2)->getSHORT(1));
    EXPECT_EQ(2, back.getARRLength(3));
    EXPECT_EQ(u"a", chars16(back.getARRSTRING(3, 0)));
    EXPECT_EQ(u"", chars16(back.getARRSTRING(3, 1)));
    EXPECT_EQ(255, back.getARRMGENERIC(4, 1)->getUBYTE(0));
    EXPECT_EQ(5, back.getFieldCount());
    EXPECT_TRUE(back.instanceof(OID_MGENERIC));
}

TEST(MGeneric, RebindMovesTheRecordsOntoTheGivenDescriptorsAndFreesTheOwnedOnes) {
    // The sample owns its descriptor, which its sub-records share.
    auto* r = new MGeneric(sampleDescriptor(), nullptr, 0);
    fillSample(*r);
    // An element of another shape, on a descriptor its maker frees.
    D* other = new D();
    other->addField(String("w"), D::INT, nullptr);
    // The record borrows this descriptor, so it has to stay alive until rebind has given the
    // record another one.
    auto* odd = new MGeneric(other, nullptr, MGeneric::SHARED_DESCRIPTOR);
    odd->setINT(0, 9);
    // Index 2 follows the two kids, so the array now holds records of two shapes.
    r->setARRMGENERIC(odd, 4, 2);
    MemoryStore before;
    Exception* err = nullptr;
    r->write(&before.io, err);
    ASSERT_EQ(nullptr, err);

    D* target = sampleDescriptor();
    r->rebind(target);
    // Freed right after the rebind on purpose: what follows still uses the odd record, which would
    // fail if it kept a pointer into this descriptor.
    delete other;
    EXPECT_EQ(target, r->getDescriptor());
    EXPECT_EQ(target->getSubDescriptor(2), r->getMGENERIC(2)->getDescriptor());
    EXPECT_EQ(target->getSubDescriptor(4), r->getARRMGENERIC(4, 1)->getDescriptor());
    // The element that fits none of the target's descriptors keeps a copy of its own.
    const D* own = odd->getDescriptor();
    EXPECT_NE(target->getSubDescriptor(4), own);
    ASSERT_EQ(1, own->size());
    EXPECT_EQ(u"w", chars16(own->getName(0)->c_str()));
    MemoryStore after;
    r->write(&after.io, err);
    ASSERT_EQ(nullptr, err);
    // Rebinding changes who owns the descriptors, not the values, so the written bytes must be the
    // same.
    EXPECT_EQ(before.written(), after.written());
    delete r;
    // A rebound record does not own its new descriptor, so the test frees it, and does so after
    // the record that still points at it.
    delete target;
}

TEST(MGeneric, EveryScalarAndArrayType) {
    D* d = new D();
    const int types[] = {D::BYTE,     D::UBYTE,     D::SHORT,     D::INT,        D::DOUBLE,     D::STRING,
                         D::BYTE_ARR, D::UBYTE_ARR, D::SHORT_ARR, D::INT_ARR, D::DOUBLE_ARR, D::STRING_ARR};
    // All fields have the same name, so the calls below go by index, which is the position in the
    // list of types.
    for (int t : types)
        d->addField(String("f"), t, nullptr);
    MGeneric r(d, nullptr, 0);
    // Scalars are cut to the width of their field: 0x180 keeps 0x80, which reads as -128, -1
    // becomes 255 in an unsigned byte, and 0x18000 keeps 0x8000, which reads as -32768.
    r.setBYTE(0, 0x180);
    r.setUBYTE(1, -1);
    r.setSHORT(2, 0x18000);
    r.setINT(3, -7);
    r.setDOUBLE(4, 0.5);
    r.setSTRING(5, u"\u00E9");
    r.setARRBYTE(-1, 6, 0);
    for (int e = 0; e < 3; ++e)
        r.setARRUBYTE(200 + e, 7, e);
    r.setARRSHORT(-2, 8, 0);
    r.setARRINT(0x01020304, 9, 0);
    // Setting element 1 first leaves a gap at 0. It reads as 0.0 and goes out as eight zero bytes,
    // so the array is written with the count 2.
    r.setARRDOUBLE(-2.0, 10, 1);
    r.setARRSTRING(u"z", 11, 0);
    EXPECT_EQ(-128, r.getBYTE(0));
    EXPECT_EQ(255, r.getUBYTE(1));
    EXPECT_EQ(-32768, r.getSHORT(2));
    EXPECT_EQ(0.0, r.getARRDOUBLE(10, 0));
    EXPECT_EQ(-2.0, r.getARRDOUBLE(10, 1));
    EXPECT_EQ(-1, r.getARRBYTE(6, 0));
    EXPECT_EQ(202, r.getARRUBYTE(7, 2));
    EXPECT_EQ(-2, r.getARRSHORT(8, 0));
    MemoryStore out;
    Exception* err = nullptr;
    r.write(&out.io, err);
    ASSERT_EQ(nullptr, err);
    // The length in front of a string counts bytes, not characters: U+00E9 takes two in UTF-8, so
    // its length is 2. Doubles are their eight IEEE bytes with the highest first, 3F E0 and zeros
    // for 0.5.
    std::string expected = bytesOf({0x80, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xF9, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0, 0,
                                    2, 0xC3, 0xA9, 0, 1, 0xFF, 0, 3, 200, 201, 202, 0, 1, 0xFF, 0xFE, 0, 1, 1, 2, 3,
                                    4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 'z'});
    EXPECT_EQ(expected, out.written());

    MemoryStore in(expected);
    // The first record owns the descriptor and was declared earlier, so it is destroyed after this
    // one and the shared pointer stays valid.
    MGeneric back(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
    back.read(&in.io, nullptr, err);
    ASSERT_EQ(nullptr, err);
    MemoryStore again;
    back.write(&again.io, err);
    EXPECT_EQ(expected, again.written());
    EXPECT_EQ(0.5, back.getDOUBLE(4));
    EXPECT_EQ(0x01020304, back.getARRINT(9, 0));
}

TEST(MGeneric, ArrayCountsAboveInt16AreMarkedWithMinusOne) {
    struct Row {
        int count;
        std::string head;
    } rows[] = {{32767, bytesOf({0x7F, 0xFF})}, {32768, bytesOf({0xFF, 0xFF, 0, 0, 0x80, 0})},
                {40000, bytesOf({0xFF, 0xFF, 0, 0, 0x9C, 0x40})}};
    for (const Row& row : rows) {
        D* d = new D();
        d->addField(String("a"), D::BYTE_ARR, nullptr);
        MGeneric r(d, nullptr, 0);
        Vector* v = new Vector(row.count);
        // Elements of a numeric array are stored as the pointer values themselves, not as objects.
        // The mask keeps them between 0 and 127, so they also survive the trip through a signed
        // byte.
        for (int i = 0; i < row.count; ++i)
            v->addElement(reinterpret_cast<Object*>(static_cast<MWORD>(i & 127)));
        r.setARR(0, v);
        // Setting the vector that is already there must not free it, or the write below would read
        // freed memory.
        r.setARR(0, v);
        MemoryStore out;
        Exception* err = nullptr;
        r.write(&out.io, err);
        std::string bytes = out.written();
        ASSERT_EQ(row.head.size() + static_cast<size_t>(row.count), bytes.size()) << row.count;
        EXPECT_EQ(row.head, bytes.substr(0, row.head.size())) << row.count;
        MemoryStore in(bytes);
        MGeneric back(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
        back.read(&in.io, nullptr, err);
        EXPECT_EQ(nullptr, err);
        EXPECT_EQ(row.count, back.getARRLength(0));
        // The last element shows that the whole array arrived: for 40000 elements it is 39999 &
        // 127 = 63.
        EXPECT_EQ((row.count - 1) & 127, back.getARRBYTE(0, row.count - 1));
    }
}

// An empty string is kept as a zero cell, whichever way it was made, and the getter turns that
// cell into empty text instead of null.
TEST(MGeneric, EmptyUnsetAndReadEmptyStringsAreOneAndTheSame) {
    D* d = new D();
    for (int i = 0; i < 4; ++i)
        d->addField(String("s"), D::STRING, nullptr);
    OpenRecord r(d, 0);
    r.setSTRING(0, String());
    r.setSTRING(1, u"");
    r.setSTRING(2, String("x"));
    r.setSTRING(2, static_cast<const MCHAR*>(nullptr));
    MemoryStore out;
    Exception* err = nullptr;
    r.write(&out.io, err);
    EXPECT_EQ(bytesOf({0, 0, 0, 0, 0, 0, 0, 0}), out.written());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0, r.cell(i)) << i;
        EXPECT_EQ(u"", chars16(r.getSTRING(i))) << i;
    }
    MemoryStore in(out.written());
    OpenRecord back(d, MGeneric::SHARED_DESCRIPTOR);
    // The old text must be gone after the read: an empty string on the wire has to clear the cell,
    // not leave it as it was.
    back.setSTRING(3, String("old"));
    back.read(&in.io, nullptr, err);
    EXPECT_EQ(0, back.cell(3));
}

TEST(MGeneric, UnknownTypeReadsOnlyItsCount) {
    D* d = new D();
    d->addField(String("odd"), 7, nullptr);
    d->addField(String("after"), D::INT, nullptr);
    // Type 7 has no known element size, so its count of 5 is taken and no element bytes are
    // skipped. The next four bytes are then the INT 9.
    MemoryStore in(bytesOf({0, 5, 0, 0, 0, 9}));
    MGeneric r(d, nullptr, 0);
    Exception* err = nullptr;
    r.read(&in.io, nullptr, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(9, r.getINT(1));
    ASSERT_NE(nullptr, r.getARR(0));
    // The array exists but is empty, which is why the record below is written with the count 0 and
    // not with the 5 that was read.
    EXPECT_EQ(0, r.getARRLength(0));
    MemoryStore out;
    r.write(&out.io, err);
    EXPECT_EQ(bytesOf({0, 0, 0, 0, 0, 9}), out.written());
}

TEST(MGeneric, DoublesMakeTheirCellOnlyForAChange) {
    D* d = new D();
    d->addField(String("d"), D::DOUBLE, nullptr);
    OpenRecord r(d, 0);
    EXPECT_EQ(0.0, r.getDOUBLE(0));
    r.setDOUBLE(0, 0.0);
    // An unset double already reads as 0.0, so storing 0.0 allocates nothing and the cell stays 0.
    EXPECT_EQ(0, r.cell(0));
    r.setDOUBLE(0, 2.5);
    MWORD cell = r.cell(0);
    EXPECT_NE(0, cell);
    r.setDOUBLE(0, 0.0);
    // Once the cell exists it is reused, even for 0.0; the same value in the cell means the same
    // allocation.
    EXPECT_EQ(cell, r.cell(0));
    EXPECT_EQ(0.0, r.getDOUBLE(0));
}

TEST(MGeneric, SubRecordsAreReplacedDeletedOrTakenOut) {
    D* d = new D();
    d->addField(String("sub"), D::MGENERIC, new D());
    d->addField(String("subs"), D::MGENERIC_ARR, new D());
    int deaths = 0;
    auto* parent = new MGeneric(d, nullptr, 0);
    auto* first = new CountedRecord(&deaths);
    parent->setMGENERIC(0, first);
    // Storing the record that is already in the field must not delete it, while storing a
    // different one, as below, deletes the old.
    parent->setMGENERIC(0, first);
    EXPECT_EQ(0, deaths);
    parent->setMGENERIC(0, new CountedRecord(&deaths));
    EXPECT_EQ(1, deaths);

    // Taking a record out empties the field and makes the caller its owner; storing it again gives
    // it back to the parent.
    MGeneric* taken = parent->takeMGENERIC(0);
    EXPECT_EQ(nullptr, parent->getMGENERIC(0));
    parent->setMGENERIC(0, taken);
    // Storing 0 takes the record out without deleting it.
    parent->setINT(0, 0);
    auto* element = new CountedRecord(&deaths);
    parent->setARRMGENERIC(element, 1, 0);
    parent->setARRMGENERIC(new CountedRecord(&deaths), 1, 1);
    // A zero stored in an element works as it does in a field: the record leaves the array alive
    // and is the test's to delete.
    parent->setARRINT(0, 1, 0);
    EXPECT_EQ(nullptr, parent->getARRMGENERIC(1, 0));
    MGeneric* second = parent->takeARRMGENERIC(1, 1);
    // By now all the records have been taken out, so deleting the parent must leave the count at
    // 1. The three deletes below bring it to 4.
    delete parent;
    EXPECT_EQ(1, deaths);
    delete taken;
    delete element;
    delete second;
    EXPECT_EQ(4, deaths);
}

TEST(MGeneric, WritingAnUnsetSubRecordIsAnErrorNotACrash) {
    D* d = new D();
    d->addField(String("sub"), D::MGENERIC, pointDescriptor());
    MGeneric r(d, nullptr, 0);
    MemoryStore out;
    Exception* err = nullptr;
    r.write(&out.io, err);
    EXPECT_EQ("sub-record not set", messageOf(err));
    delete err;
    err = nullptr;

    D* arrays = new D();
    arrays->addField(String("subs"), D::MGENERIC_ARR, pointDescriptor());
    MGeneric withGap(arrays, nullptr, 0);
    // Filling element 1 alone leaves element 0 null, and the write must report that gap when it
    // comes to it.
    withGap.setARRMGENERIC(new MGeneric(arrays->getSubDescriptor(0), nullptr, MGeneric::SHARED_DESCRIPTOR), 0, 1);
    MemoryStore gap;
    withGap.write(&gap.io, err);
    EXPECT_EQ("sub-record not set", messageOf(err));
    delete err;
}

TEST(MGeneric, RecordsWithoutDescriptor) {
    MGeneric r;
    EXPECT_EQ(0, r.getFieldCount());
    MemoryStore s(bytesOf({1, 2, 3}));
    Exception* err = nullptr;
    r.read(&s.io, nullptr, err);
    EXPECT_EQ("MGeneric: read(MSession) without descriptor set", messageOf(err));
    delete err;
    err = nullptr;
    r.write(&s.io, err);
    EXPECT_EQ("MGeneric: write(TPIO) without descriptor set", messageOf(err));
    delete err;
    err = nullptr;
    // A descriptor without fields is valid, unlike a missing one: writing and reading such a
    // record moves no bytes and reports no error.
    D* empty = new D();
    MGeneric none(empty, nullptr, 0);
    none.write(&s.io, err);
    none.read(&s.io, nullptr, err);
    EXPECT_EQ(nullptr, err);
    EXPECT_EQ("", s.written());
    // The first byte of the stream, 1, is still unread, so the sum is 3; a read that had consumed
    // anything would give a larger one.
    EXPECT_EQ(3, s.io.readByte(err) + 2);
}

TEST(MGeneric, BadCountsFromTheWireAreErrorsBeforeAnyAllocation) {
    struct Row {
        const char* name;
        int type;
        std::string bytes;
    } rows[] = {
        {"int16 below -1", D::INT_ARR, bytesOf({0xFF, 0xFE})},
        {"negative int32", D::INT_ARR, bytesOf({0xFF, 0xFF, 0x80, 0, 0, 0})},
        {"int32 -1", D::STRING_ARR, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"beyond the array bound", D::BYTE_ARR, bytesOf({0xFF, 0xFF, 0x00, 0x10, 0x00, 0x01})},
        {"two thousand million records", D::MGENERIC_ARR, bytesOf({0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF})},
        {"negative count of an unknown type", 200, bytesOf({0xFF, 0xF0})},
    };
    for (const Row& row : rows) {
        D* d = new D();
        // An array of records needs a descriptor for its elements; for the other types there is
        // none to give.
        d->addField(String("a"), row.type, row.type == D::MGENERIC_ARR ? new D() : nullptr);
        MemoryStore in(row.bytes);
        MGeneric r(d, nullptr, 0);
        Exception* err = nullptr;
        r.read(&in.io, nullptr, err);
        EXPECT_EQ("bad array length", messageOf(err)) << row.name;
        delete err;
    }
}

TEST(MGeneric, ReadBudgetCountsRecordsAndElements) {
    D* d = new D();
    D* inner = new D();
    inner->addField(String("xs"), D::MGENERIC_ARR, new D());
    d->addField(String("outer"), D::MGENERIC_ARR, inner);
    // Three outer records, each with an array of 40 empty records: 3 + 120 values.
    std::string bytes = bytesOf({0, 3}) + bytesOf({0, 40}) + bytesOf({0, 40}) + bytesOf({0, 40});
    // 123 is exactly what the bytes need, so the limit is inclusive. The records of this loop
    // share the descriptor, which the last record below owns and frees.
    for (int budget : {126, 123}) {
        MemoryStore in(bytes);
        OpenRecord r(d, MGeneric::SHARED_DESCRIPTOR);
        Exception* err = nullptr;
        r.readWithBudget(&in.io, budget, err);
        EXPECT_EQ(nullptr, err) << budget;
        EXPECT_EQ(40, r.getARRMGENERIC(0, 2)->getARRLength(0));
    }
    MemoryStore in(bytes);
    OpenRecord r(d, 0);
    Exception* err = nullptr;
    // The counts add up as 3 + 40 + 40 = 83, and the third inner array would make 123, one above
    // the budget. The first two outer records are complete by then.
    r.readWithBudget(&in.io, 122, err);
    EXPECT_EQ("bad array length", messageOf(err));
    // The element whose array broke the budget is not kept.
    EXPECT_EQ(2, r.getARRLength(0));
    delete err;
}

// Records whose fields take no wire bytes cost memory all the same: one read may not build millions of them.
TEST(MGeneric, MemoryOfAReadIsBoundedWhateverTheWireBytes) {
    // The mark FF FF and the count 0x00100000, which is 2^20 and equal to MAX_ARRAY_LENGTH. Each
    // record of an empty descriptor adds no bytes, so the count bound alone would let all four
    // arrays through.
    std::string millionRecords = bytesOf({0xFF, 0xFF, 0x00, 0x10, 0x00, 0x00});
    struct Row {
        const char* name;
        int arrays;
        int type;
        std::string bytes;
        const char* message;
    } rows[] = {
        // 24 bytes: four arrays of 2^20 records of an empty descriptor.
        {"four arrays of empty records", 4, D::MGENERIC_ARR,
         millionRecords + millionRecords + millionRecords + millionRecords, "record too large"},
        // The largest array of words the count bound allows still reads: 4 MiB on the wire.
        {"the largest array of ints", 1, D::INT_ARR, millionRecords + std::string(4u << 20, '\x01'), ""},
    };
    for (const Row& row : rows) {
        D* d = new D();
        for (int i = 0; i < row.arrays; ++i)
            d->addField(String("a") + String(std::to_string(i).c_str()), row.type,
                        row.type == D::MGENERIC_ARR ? new D() : nullptr);
        MemoryStore in(row.bytes);
        MGeneric r(d, nullptr, 0);
        Exception* err = nullptr;
        r.read(&in.io, nullptr, err);
        EXPECT_EQ(row.message, messageOf(err)) << row.name;
        if (err) {
            // Given up well before the records announced were built.
            EXPECT_LT(r.getARRLength(0), MGeneric::MAX_ARRAY_LENGTH) << row.name;
            // The read stopped in an earlier array, so the last field was never reached.
            EXPECT_EQ(0, r.getARRLength(3)) << row.name;
        } else {
            EXPECT_EQ(MGeneric::MAX_ARRAY_LENGTH, r.getARRLength(0)) << row.name;
            // The payload is 2^22 bytes of value 1, four for each int, so the last element has
            // that byte in all four places.
            EXPECT_EQ(0x01010101, r.getARRINT(0, MGeneric::MAX_ARRAY_LENGTH - 1)) << row.name;
        }
        delete err;
    }
}

TEST(MGeneric, CopyValuesTakesTheScalarFieldsAndLeavesRecordsAndArrays) {
    D* d = sampleDescriptor();
    // These fields get indices 5 to 7, behind the five of the sample. Both the source and the
    // copies use this descriptor, and the source owns it.
    d->addField(String("b"), D::BYTE, nullptr);
    d->addField(String("u"), D::UBYTE, nullptr);
    d->addField(String("d"), D::DOUBLE, nullptr);
    MGeneric source(d, nullptr, 0);
    fillSample(source);
    source.setBYTE(5, -3);
    source.setUBYTE(6, 200);
    source.setDOUBLE(7, -2.5);
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled);
        // Declared before the copy, so the pool is destroyed after the record whose strings lie in
        // it.
        ChunkAllocator pool(4096);
        MGeneric copy(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
        // The old string is longer than its replacement, so leftover characters would show in the
        // comparison below.
        copy.setSTRING(1, String("longer than the source's"));
        copy.setARRSTRING(String("kept"), 3, 0);
        copy.copyValues(source, pooled ? &pool : nullptr);
        EXPECT_EQ(-2, copy.getINT(0));
        EXPECT_EQ(u"Ab", chars16(copy.getSTRING(1)));
        EXPECT_NE(source.getSTRING(1), copy.getSTRING(1));  // a buffer of its own
        EXPECT_EQ(-3, copy.getBYTE(5));
        EXPECT_EQ(200, copy.getUBYTE(6));
        EXPECT_EQ(-2.5, copy.getDOUBLE(7));
        // Strings from the pool are not freed one by one, so the copy must carry the mark exactly
        // when it was given a pool.
        EXPECT_EQ(pooled, (copy.getFlags() & MGeneric::POOLED_STRINGS) != 0);
        EXPECT_EQ(pooled, pool.getObtained() > 0);
        // The sub-record and the arrays are not copied.
        EXPECT_EQ(nullptr, copy.getMGENERIC(2));
        EXPECT_EQ(1, copy.getARRLength(3));
        EXPECT_EQ(u"kept", chars16(copy.getARRSTRING(3, 0)));
        EXPECT_EQ(0, copy.getARRLength(4));
        // A copy onto itself changes nothing.
        copy.copyValues(copy, nullptr);
        EXPECT_EQ(u"Ab", chars16(copy.getSTRING(1)));
    }
}

TEST(MGeneric, FailedReadKeepsWhatCameBefore) {
    D* d = new D();
    d->addField(String("a"), D::INT, nullptr);
    d->addField(String("sub"), D::MGENERIC, pointDescriptor());
    d->addField(String("b"), D::INT, nullptr);
    // The INT 5 and the short 9 are complete; the second short has one byte of two. The sub-record
    // is attached to its parent although its own read fails, so its first value can still be
    // reached.
    MemoryStore in(bytesOf({0, 0, 0, 5, 0, 9, 0}));
    MGeneric r(d, nullptr, 0);
    Exception* err = nullptr;
    r.read(&in.io, nullptr, err);
    EXPECT_EQ("EOF", messageOf(err));
    EXPECT_EQ(5, r.getINT(0));
    ASSERT_NE(nullptr, r.getMGENERIC(1));
    EXPECT_EQ(9, r.getMGENERIC(1)->getSHORT(0));
    EXPECT_EQ(0, r.getINT(2));
    delete err;
}

TEST(MGeneric, StringsFromAPoolAreNeverFreedOneByOne) {
    D* d = new D();
    d->addField(String("s"), D::STRING, nullptr);
    d->addField(String("sub"), D::MGENERIC, new D());
    d->getSubDescriptor(1)->addField(String("t"), D::STRING, nullptr);
    d->addField(String("d"), D::DOUBLE, nullptr);
    ChunkAllocator pool(4096);
    std::string bytes = bytesOf({0, 3, 'a', 'b', 'c', 0, 1, 'z'}) + bytesOf({0x40, 0, 0, 0, 0, 0, 0, 0});
    MemoryStore in(bytes);
    auto* r = new MGeneric(d, nullptr, 0);
    // A heap string from before the read: it has to be released while the record still treats its
    // strings as its own, since the read marks them as pooled.
    r->setSTRING(0, String("heap"));
    Exception* err = nullptr;
    r->read(&in.io, &pool, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_NE(0, r->getFlags() & MGeneric::POOLED_STRINGS);
    // The pool and its mark are handed down to the sub-records that the read creates.
    EXPECT_NE(0, r->getMGENERIC(1)->getFlags() & MGeneric::POOLED_STRINGS);
    EXPECT_EQ(u"abc", chars16(r->getSTRING(0)));
    EXPECT_EQ(2.0, r->getDOUBLE(2));
    size_t before = pool.getObtained();
    r->setSTRING(0, String("replaced in the pool"));
    EXPECT_EQ(u"replaced in the pool", chars16(r->getSTRING(0)));
    // The pool may place the new text in a chunk it already has, so its total need not grow, but
    // replacing a string must not shrink it.
    EXPECT_LE(before, pool.getObtained());
    // The double cell and the sub-record are still the record's to delete (the leak checker would see them).
    delete r;
}

TEST(MGeneric, OverTheTransportStringsGoOutMaskedAndComeInPacked) {
    D* d = new D();
    d->addField(String("n"), D::SHORT, nullptr);
    d->addField(String("s"), D::STRING, nullptr);
    d->addField(String("d"), D::DOUBLE, nullptr);
    MGeneric r(d, nullptr, 0);
    r.setSHORT(0, 258);
    r.setSTRING(1, u"\u20AC");
    r.setDOUBLE(2, 0.5);
    MemoryTransport<TPIO> t;
    Exception* err = nullptr;
    r.write(&t.io, err);
    ASSERT_EQ(nullptr, err);
    unsigned char even = protocoltables::STRING_MASK_EVEN;
    unsigned char odd = protocoltables::STRING_MASK_ODD;
    // Here a double travels as text, "0.5" with its length 3. Characters are masked by position,
    // even and odd in turn, starting anew with each text. U+20AC does not fit one byte: a masked
    // zero comes first, then its two bytes unmasked.
    EXPECT_EQ(bytesOf({1, 2, 1, even, 0x20, 0xAC, 3, '0' ^ even, '.' ^ odd, '5' ^ even}), t.written());

    // Slices of one byte make the reader refill between any two bytes. The number has no digits
    // after its point and a padded exponent, and must still read as -1e20.
    MemoryTransport<TPIO> in(bytesOf({1, 2}) + packedBytes(u"\u20ACs") + packedBytes(u"-1.e+020", false), 1);
    MGeneric back(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
    back.read(&in.io, nullptr, err);
    ASSERT_EQ(nullptr, err);
    EXPECT_EQ(258, back.getSHORT(0));
    EXPECT_EQ(u"\u20ACs", chars16(back.getSTRING(1)));
    EXPECT_EQ(-1e20, back.getDOUBLE(2));
}

TEST(MGenericDescriptor, LayoutMarksRunsOfFixedSizeFields) {
    D d;
    const int types[] = {D::INT, D::BYTE, D::STRING, D::SHORT, D::UBYTE, D::UBYTE, D::INT_ARR, D::INT};
    for (int t : types)
        d.addField(String("f"), t, nullptr);
    const D::FieldLayout* layout = d.getLayout();
    struct Row {
        int runEnd;
        int runBytes;
    } expected[] = {{2, 5}, {0, 0}, {0, 0}, {6, 4}, {0, 0}, {0, 0}, {0, 0}, {8, 4}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(types[i], layout[i].type) << i;
        EXPECT_EQ(expected[i].runEnd, layout[i].runEnd) << i;
        EXPECT_EQ(expected[i].runBytes, layout[i].runBytes) << i;
    }
}

TEST(MGeneric, FixedSizeRunsReadTheSameWhereverTheStreamsChunksEnd) {
    D* d = new D();
    const int types[] = {D::INT, D::BYTE, D::STRING, D::SHORT, D::UBYTE, D::UBYTE, D::INT_ARR, D::BYTE, D::INT};
    for (int t : types)
        d->addField(String("f"), t, nullptr);
    std::string bytes = bytesOf({0x80, 0, 0, 1, 0xFE}) + packedBytes(u"ab") +
                        bytesOf({0xFF, 0xFE, 7, 200, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x12, 0x34, 0x56,
                                 0x78});
    // The first run is 5 bytes long, so slices of 1, 2 and 3 split it at different places, while
    // the largest slice holds the whole record.
    for (int slice : {1, 2, 3, 5, 7, 1 << 20}) {
        MemoryTransport<TPIO> t(bytes, slice);
        MGeneric r(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
        Exception* err = nullptr;
        r.read(&t.io, nullptr, err);
        ASSERT_EQ(nullptr, err) << slice;
        EXPECT_EQ(INT32_MIN + 1, r.getINT(0)) << slice;
        EXPECT_EQ(-2, r.getBYTE(1)) << slice;
        EXPECT_EQ(u"ab", chars16(r.getSTRING(2))) << slice;
        EXPECT_EQ(-2, r.getSHORT(3)) << slice;
        EXPECT_EQ(7, r.getUBYTE(4)) << slice;
        EXPECT_EQ(200, r.getUBYTE(5)) << slice;
        EXPECT_EQ(-1, r.getARRINT(6, 1)) << slice;
        EXPECT_EQ(-127, r.getBYTE(7)) << slice;
        EXPECT_EQ(0x12345678, r.getINT(8)) << slice;
    }
    delete d;
}

TEST(MGeneric, NumericRecordsWriteTheSameBytesThroughEveryStreamAcrossBufferEnds) {
    D* d = new D();
    for (int t : {D::INT, D::SHORT, D::BYTE, D::UBYTE, D::INT, D::SHORT_ARR, D::BYTE})
        d->addField(String("f"), t, nullptr);
    MGeneric r(d, nullptr, 0);
    MemoryTransport<TPIO> transport;
    MemoryStore store;
    Exception* err = nullptr;
    // 17 bytes a record: runs end at every position of the transport's 16384-byte buffer.
    for (int i = 0; i < 5000; ++i) {
        // The values change with i so that a run written at the wrong place shows. Those too wide
        // for their field, such as i in a BYTE, are cut to the low bits.
        r.setINT(0, i * 7919);
        r.setSHORT(1, -i);
        r.setBYTE(2, i);
        r.setUBYTE(3, i >> 3);
        r.setINT(4, ~i);
        // Element 0 is replaced each time, so the count stays 1 and the array takes 2 + 2 bytes.
        r.setARRSHORT(i, 5, 0);
        r.setBYTE(6, i * 3);
        r.write(&transport.io, err);
        r.write(&store.io, err);
    }
    ASSERT_EQ(nullptr, err);
    std::string bytes = store.written();
    EXPECT_EQ(5000u * 17u, bytes.size());
    // Compared as a condition, because EXPECT_EQ would print both texts of 85000 bytes on a
    // failure.
    EXPECT_TRUE(bytes == transport.written());
}

TEST(MGeneric, OnlyAReadWithAPoolMarksPooledStrings) {
    D* d = new D();
    d->addField(String("s"), D::STRING, nullptr);
    MGeneric r(d, nullptr, MGeneric::POOLED_STRINGS);
    // The constructor drops this flag. If it stayed, the string set below, a heap copy, would
    // count as the pool's and not be freed.
    EXPECT_EQ(0, r.getFlags() & MGeneric::POOLED_STRINGS);
    r.setSTRING(0, String("a heap copy, freed with the record"));
    EXPECT_EQ(u"a heap copy, freed with the record", chars16(r.getSTRING(0)));
}

TEST(MGeneric, AllFixedSizeRecordsGoThroughTheWindowAndAroundIt) {
    D* d = new D();
    for (int t : {D::INT, D::SHORT, D::BYTE})
        d->addField(String("f"), t, nullptr);
    MGeneric r(d, nullptr, 0);
    MemoryTransport<TPIO> transport;
    MemoryStore store;
    Exception* err = nullptr;
    // 7 bytes a record: some records straddle the end of the transport's buffer.
    for (int i = 0; i < 5000; ++i) {
        // In a buffer of 16384 bytes, 2340 records take 16380, so the next one has its INT before
        // the end and the rest after it.
        r.setINT(0, i * 7919);
        r.setSHORT(1, -i);
        r.setBYTE(2, i);
        r.write(&transport.io, err);
        r.write(&store.io, err);
    }
    ASSERT_EQ(nullptr, err);
    std::string bytes = store.written();
    ASSERT_EQ(35000u, bytes.size());
    EXPECT_TRUE(bytes == transport.written());
    // With slices of 3 no record lies whole in one chunk; with the large slice the records lie in
    // one piece.
    for (int slice : {3, 1 << 20}) {
        MemoryTransport<TPIO> in(bytes, slice);
        MGeneric back(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
        bool same = true;
        for (int i = 0; i < 5000 && !err; ++i) {
            back.read(&in.io, nullptr, err);
            // The casts cut the expected values to the field's width, as the setters did. One flag
            // for all records keeps a fault from being reported thousands of times.
            same = same && back.getINT(0) == i * 7919 && back.getSHORT(1) == static_cast<int16_t>(-i) &&
                   back.getBYTE(2) == static_cast<signed char>(i);
        }
        EXPECT_EQ(nullptr, err) << slice;
        EXPECT_TRUE(same) << slice;
    }
}

} // namespace
