// Request frames as exact bytes and answers read from the service's bytes, objects answers into packed records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TransportTestStreams.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mbase/Vector.h"
#include "mnet/NetTestSupport.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/ProtocolTables.h"
#include "protocol/VLKAnswer.h"
#include "protocol/VLKNamedRecord.h"
#include "protocol/VLKObjectsAnswer.h"
#include "protocol/VLKRequest.h"
#include "support/ByteStrings.h"
#include "support/PackedText.h"
#include "support/VorlinkPeer.h"

using vorlinkpeer::LayerOutline;
using vorlinkpeer::Out;

namespace {

// The bytes request writes.
std::string frameOf(VLKRequest& request) {
    MemoryTransport<TPIO> t;
    Exception* err = nullptr;
    request.write(&t.io, err);
    EXPECT_EQ(nullptr, err) << messageOf(err);
    delete err;
    // written() flushes first, so bytes still held inside the transport reach the sink before the
    // result is taken. The result is a copy because the transport and its streams belong to this
    // call.
    return t.written();
}

// The tests share two helpers. openMap() returns a map that the calling test must delete.
// readInto() starts after the command id, because the kind of answer is already fixed by the
// constructor. An objects answer looks up its map in the vector a test assigns to it, so the map
// has to be in that vector before the read.
class VLKMessagesTest : public NetTest {
protected:
    // A map read from the service's description: layer i of layers, map id 5.
    VLKPMap* openMap(const std::vector<LayerOutline>& layers) {
        MemoryTransport<TPIO> t(vorlinkpeer::mapInfoBody(7, 5, layers, true));
        VLKPMap* map = new VLKPMap();
        Exception* err = nullptr;
        map->readMapInfo(&t.io, err);
        EXPECT_EQ(nullptr, err) << messageOf(err);
        delete err;
        return map;
    }

    // Reads an answer of id from bytes (after the command id).
    template <class A> void readInto(A& answer, const std::string& bytes, std::string* error = nullptr) {
        // Slices of three bytes cut through the four-byte integers and longer fields, so the
        // reader has to join values from several reads.
        MemoryTransport<TPIO> t(bytes, 3);
        Exception* err = nullptr;
        answer.read(&t.io, err);
        // A test that passes error expects a failure and compares the text itself; the text is
        // empty if nothing went wrong. Without error, an exception fails the test.
        if (error)
            *error = messageOf(err);
        else
            EXPECT_EQ(nullptr, err) << messageOf(err);
        delete err;
    }
};

TEST_F(VLKMessagesTest, SimpleRequestFrames) {
    VLKRequest close(VLKRequest::CLOSE_MAP, nullptr);
    close.requestId = 0x01020304;
    close.mapId = 5;
    // 0x4E24 is command 20004. The request id follows in four bytes, high byte first, then the map
    // id in two.
    EXPECT_EQ(bytesOf({0x4E, 0x24, 1, 2, 3, 4, 0, 5}), frameOf(close));
    EXPECT_TRUE(close.instanceof(OID_VLKREQUEST));
    EXPECT_TRUE(close.instanceof(OID_VLKMESSAGE));

    VLKRequest text(VLKRequest::COMMAND, nullptr);
    text.requestId = 9;
    text.text = String("go");
    EXPECT_EQ(be16(20002) + be32(9) + masked("go"), frameOf(text));

    // A disconnect ends after the request id; -1 goes out as four 0xFF bytes.
    VLKRequest bye(VLKRequest::DISCONNECT, nullptr);
    bye.requestId = -1;
    EXPECT_EQ(be16(20001) + be32(-1), frameOf(bye));

    // A keep-alive is the bare command id 2, without the request id that the frames above carry.
    VLKRequest keepAlive(VLKRequest::KEEP_ALIVE, nullptr);
    EXPECT_EQ(bytesOf({0, 2}), frameOf(keepAlive));
}

TEST_F(VLKMessagesTest, LayerBitsCountLayersDivEightPlusOneBytes) {
    // In the expected bits an int16 byte count comes first, then one bit per layer, lowest bit
    // first: layers 1 and 7 give 0x02 + 0x80 = 0x82. Eight layers still take 8 / 8 + 1 = 2 bytes,
    // so the last one is zero. Without a flag array the count is -1 and no bytes follow.
    struct Row {
        const char* name;
        int layers;
        std::vector<int> set;
        std::string bits;
    } rows[] = {
        {"nine layers", 9, {0, 8}, bytesOf({0, 2, 0x01, 0x01})},
        {"eight layers", 8, {1, 7}, bytesOf({0, 2, 0x82, 0x00})},
        {"one layer", 1, {}, bytesOf({0, 1, 0x00})},
        {"no flags", 3, {-1}, bytesOf({0xFF, 0xFF})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<unsigned char> flags(static_cast<size_t>(row.layers), 0);
        for (int i : row.set) {
            // The value 7 must give the same single bit as 1 would: a flag counts as set when it
            // is not zero.
            if (i >= 0)
                flags[static_cast<size_t>(i)] = 7;
        }
        // A leading -1 in set means that no flag array is passed at all. An empty set still passes
        // an array, filled with zeros, and so still produces a bit byte.
        bool none = !row.set.empty() && row.set[0] < 0;
        VLKRequest release(VLKRequest::RELEASE_LAYERS, nullptr);
        release.requestId = 1;
        release.mapId = 3;
        release.setLayerFlags(none ? nullptr : flags.data(), row.layers);
        EXPECT_EQ(be16(20016) + be32(1) + be16(3) + row.bits, frameOf(release));
    }
}

TEST_F(VLKMessagesTest, AreaRequestsInTheFullAndTheRectangleForm) {
    VLKPMap* map = openMap({{u"a", 5, 0, {}}, {u"b", 5, 0, {}}});
    map->generation = 4;
    MapAreaRequest* area = new MapAreaRequest(map);
    area->x = 10;
    area->y = 20;
    area->width = 30;
    area->height = 40;
    area->metresPerPixel = 12;
    area->hasScale = true;
    area->wanted[0] = 1;
    area->levels[0] = 3;
    area->levels[1] = 9;
    area->options[0] = 5;
    area->options[1] = 2;
    VLKRequest request(VLKRequest::MAP_AREA, nullptr);
    request.requestId = 2;
    request.area = area;
    // The rectangle goes out as two corners, not as a size: 10 + 30 gives 40 and 20 + 40 gives 60.
    // Map id 5 and generation 4 come before it, the scale 12 after it.
    EXPECT_EQ(be16(20005) + be32(2) + be16(-3) + be16(5) + be32(4) + be32(10) + be32(20) + be32(40) + be32(60) +
                  be32(12) + be16(2) + bytesOf({4, 3, 2, 0xFE}),
              frameOf(request));

    // Two requests now hold the same area, so its reference count goes up before the second one
    // gets the pointer.
    area->addRef();
    VLKRequest multi(VLKRequest::MULTI_AREA, nullptr);
    multi.requestId = 3;
    multi.area = area;
    multi.mapIds = new short[1]{5};
    multi.mapIdCount = 1;
    multi.name = String("n");
    multi.flag = true;
    multi.value = 258;
    unsigned char flags[2] = {0, 1};
    multi.setLayerFlags(flags, 2);
    // This form has the same corners but neither generation nor scale. It ends with layer bits
    // built as in a release: two layers need 2 / 8 + 1 = 1 byte, and layer 1 alone sets 0x02.
    EXPECT_EQ(be16(20008) + be32(3) + be16(1) + be16(5) + masked("n") + bytesOf({1}) + be16(258) + be32(10) +
                  be32(20) + be32(40) + be32(60) + bytesOf({0, 1, 2}),
              frameOf(multi));
    delete map;
}

TEST_F(VLKMessagesTest, OpenMapStopsAfterTheDoubleForAMapNeverOpened) {
    VLKPMap map;
    // Both requests are built alike, so their frames can differ only through the state of the map.
    // The map lives on the stack and outlasts them; a request refers to it without owning it.
    auto request = [&](VLKPMap* m) {
        VLKRequest* r = new VLKRequest(VLKRequest::OPEN_MAP, nullptr);
        r->requestId = 1;
        r->text = String("m");
        r->map = m;
        r->openValue = 6;
        MGenericDescriptor* d = new MGenericDescriptor();
        d->addField(u"MT", MGenericDescriptor::SHORT, nullptr);
        r->record = new MGeneric(d, nullptr, 0);
        r->record->setSHORT(0, 3);
        return r;
    };
    // A record is written as its descriptor, then its values: one field, type code 3 for a short,
    // the name, and last the value, which is also 3.
    std::string record = be16(1) + be16(3) + masked("MT") + be16(3);
    VLKRequest* fresh = request(&map);
    EXPECT_EQ(be16(20011) + be32(1) + masked("m") + be32(6) + masked("-1.") + record, frameOf(*fresh));
    delete fresh;
    // Opened before: the info text and the next generation follow (one more once a layer was updated).
    map.headerValue = 2.5;
    map.infoText = String("i");
    map.generation = 7;
    // With a layer updated, generation 7 goes out as 8.
    map.lastUpdatedLayer = 0;
    VLKRequest* again = request(&map);
    EXPECT_EQ(be16(20011) + be32(1) + masked("m") + be32(6) + masked("2.5") + masked("i") + be32(8) + record,
              frameOf(*again));
    delete again;
}

TEST_F(VLKMessagesTest, GenericCallsCarryNoRequestIdAfterTheCommandId) {
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"x", MGenericDescriptor::INT, nullptr);
    VLKNamedRecord* record = new VLKNamedRecord(String("calc"), d, true);
    // The id 77 belongs to the record, not to the request around it, and is written after the name
    // "calc".
    record->requestId = 77;
    record->setINT(0, 5);
    VLKRequest call(VLKRequest::GENERIC, record);
    // Without parameters their descriptor is int16 0.
    std::string own = be16(1) + be16(4) + masked("x") + be32(5);
    EXPECT_EQ(be16(10042) + masked("calc") + be32(77) + be16(0) + own, frameOf(call));
    MGenericDescriptor* pd = new MGenericDescriptor();
    pd->addField(u"NB", MGenericDescriptor::UBYTE, nullptr);
    record->params = new MGeneric(pd, nullptr, 0);
    record->params->setUBYTE(0, 1);
    // The parameters go out whole, descriptor and value, before the record's own descriptor and
    // value. The same request is written a second time here, so writing must leave the record as
    // it was.
    EXPECT_EQ(be16(10042) + masked("calc") + be32(77) + be16(1) + be16(2) + masked("NB") + bytesOf({1}) + own,
              frameOf(call));
}

TEST_F(VLKMessagesTest, AnswersOfEachKind) {
    VLKAnswer connected(VLKAnswer::CONNECTED, nullptr);
    // Of the two strings the answer keeps the second as its text. The descriptor and its value
    // must still be readable behind them.
    readInto(connected, Out().i32(4).i32(0).str(u"first").str(u"second").descriptor({{4, u"v"}}).i32(1).bytes());
    EXPECT_EQ(4, connected.requestId);
    EXPECT_EQ("second", narrow(connected.text));

    VLKAnswer status(VLKAnswer::STATUS, nullptr);
    readInto(status, Out().i32(8).i16(102).str(u"bounds").bytes());
    EXPECT_EQ(102, status.code);
    EXPECT_EQ("bounds", narrow(status.text));

    VLKAnswer list(VLKAnswer::MAP_LIST, nullptr);
    // Each map in the list has a name, a counted list of strings, a text, a double written as text
    // and a closing count, here 0. The second map has no strings, which shows that the reader
    // follows the count and does not expect at least one.
    readInto(list, Out().i32(1).i16(2).str(u"north").i16(1).str(u"h").str(u"t").dbl("1.5").i16(0)
                       .str(u"south").i16(0).str(u"").dbl("-1.").i16(0).bytes());
    ASSERT_EQ(2, list.maps.size());
    VLKPMap* north = static_cast<VLKPMap*>(list.maps.elementAt(0));
    EXPECT_EQ("north", narrow(north->name));
    EXPECT_EQ(1, north->headerStrings.size());
    EXPECT_EQ("t", narrow(north->headerText));
    EXPECT_EQ(1.5, north->headerValue);
    EXPECT_EQ(-1.0, static_cast<VLKPMap*>(list.maps.elementAt(1))->headerValue);

    VLKAnswer entries(VLKAnswer::ENTRIES, nullptr);
    readInto(entries, Out().i32(1).i16(1).i32(10).str(u"e").i32(20).i32(30).bytes());
    ASSERT_EQ(1, entries.entries.size());
    VLKAnswer::Entry* e = static_cast<VLKAnswer::Entry*>(entries.entries.elementAt(0));
    EXPECT_EQ(10, e->a);
    EXPECT_EQ("e", narrow(e->text));
    EXPECT_EQ(30, e->c);

    VLKAnswer released(VLKAnswer::LAYERS_RELEASED, nullptr);
    readInto(released, Out().i32(3).i16(5).i16(1).i16(2).bytes());
    EXPECT_EQ(5, released.mapId);

    // The word after the request id is 0 on the last answer of a call and not 0 while more follow.
    for (int lastWord : {0, 1}) {
        VLKAnswer generic(VLKAnswer::GENERIC, nullptr);
        // No request id precedes the name; it comes after it, as in the call. The first descriptor
        // is the empty one of the parameters, the second describes the record's own string field.
        readInto(generic, Out().str(u"calc").i32(-1).i32(lastWord).descriptor({}).descriptor({{6, u"s"}})
                              .str(u"done").bytes());
        ASSERT_NE(nullptr, generic.namedRecord);
        EXPECT_EQ(lastWord == 0, generic.namedRecord->last);
        EXPECT_EQ(-1, generic.namedRecord->requestId);
        EXPECT_EQ("calc", narrow(generic.namedRecord->name));
        EXPECT_EQ(std::u16string(u"done"), std::u16string(generic.namedRecord->getSTRING(0)));
    }

    // An unknown kind reads nothing and raises no exception: with no bytes to read, any attempt
    // would run into the end. The log line is what remains of it.
    VLKAnswer unknown(999, nullptr);
    readInto(unknown, "");
    EXPECT_NE(std::string::npos, logText().find("VLKAnswer error 324: unkown class id: 999"));
}

TEST_F(VLKMessagesTest, ListCountsBeyondTheBoundAreRefused) {
    VLKAnswer list(VLKAnswer::MAP_LIST, nullptr);
    std::string error;
    // No list elements follow the count, so it has to be refused before the first one is read;
    // otherwise the error would be about the end of the input. The second case is one above the
    // largest length allowed.
    readInto(list, Out().i32(1).i16(-2).bytes(), &error);
    EXPECT_EQ("bad list length", error);
    VLKAnswer entries(VLKAnswer::ENTRIES, nullptr);
    readInto(entries, Out().i32(1).i16(VLKAnswer::MAX_LIST_LENGTH + 1).bytes(), &error);
    EXPECT_EQ("bad list length", error);
}

// The packed record of the i-th entry of pass p, without its length.
std::string recordOf(const VLKObjectsAnswer& a, int p, int i) {
    const unsigned char* entry = a.records[p][i];
    // The four bytes in front hold the length, high byte first, and count only what comes after
    // them.
    int length = static_cast<int>((uint32_t(entry[0]) << 24) | (uint32_t(entry[1]) << 16) | (uint32_t(entry[2]) << 8) |
                                  entry[3]);
    return std::string(reinterpret_cast<const char*>(entry + 4), static_cast<size_t>(length));
}

TEST_F(VLKMessagesTest, ObjectsAnswersBecomePackedRecords) {
    // Layer 0: 300 objects (two id bytes) with a byte, a short, a double and a string; layer 1: points.
    VLKPMap* map = openMap({{u"roads", 300, 0, {1, 3, 5, 6}}, {u"pois", 10, 1, {4}}});
    Vector maps(2);
    maps.addElement(map);

    VLKObjectsAnswer lines(VLKAnswer::OBJECTS);
    lines.maps = &maps;
    std::string steps300;
    for (int i = 0; i < 299; ++i)
        steps300 += bytesOf({0x89});
    // After map id and layer come two counted passes: new objects, then changes. Three points mean
    // one start and two steps, in format 9 two bytes each, hence 1, 2, 3, 4. In format 64 a step
    // is one byte, so 300 points bring 299 of them.
    readInto(lines, Out().i16(5).i16(0)
                        .i16(2)
                        .i16(258).u8(3).u8(9).i32(100).i32(200).raw(bytesOf({1, 2, 3, 4})).u8(0xFF).i16(-2)
                        .dbl("1.5").str(u"a\u00e9\u20ac")
                        .i16(1).u8(255).i16(300 - 32768).u8(64).i32(0).i32(0).raw(steps300).u8(1).i16(1).dbl("0.")
                        .str(u"")
                        .i16(1)
                        .i16(258).u8(2).u8(9).raw(bytesOf({5, 6}))
                        .bytes());
    ASSERT_EQ(map, lines.map);
    EXPECT_EQ(0, lines.layer);
    // A null entry ends the list of a pass, so two objects leave index 2 null.
    ASSERT_NE(nullptr, lines.records[0][1]);
    EXPECT_EQ(nullptr, lines.records[0][2]);
    // Id 258 (first object 0), an empty box, count 3, format 9 (one-byte deltas) with start and steps, then the
    // attributes: byte, short, the double's bit pattern high word first, the string as its UTF-8 length (6) and
    // bytes ("a", U+00E9 in two bytes, U+20AC in three).
    std::string first = be32(258) + std::string(16, '\0') + bytesOf({19, 9}) + be32(100) + be32(200) +
                        bytesOf({1, 2, 3, 4}) + bytesOf({0xFF, 0xFF, 0xFE}) +
                        bytesOf({0x3F, 0xF8, 0, 0, 0, 0, 0, 0}) + bytesOf({22, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
    // Small numbers take one byte here, 16 plus the value: 3 points give 19 and a text of 6 bytes
    // gives 22.
    EXPECT_EQ(first, recordOf(lines, 0, 0));
    // 300 points came as 255 and 300 - 32768: the count's compact code is 1, 44.
    std::string second = recordOf(lines, 0, 1);
    EXPECT_EQ(be32(1), second.substr(0, 4));
    // The count starts at byte 20, after 4 bytes of id and 16 of box: 1 * 256 + 44 = 300. The
    // format byte 64 follows.
    EXPECT_EQ(bytesOf({1, 44, 64}), second.substr(20, 3));
    // The sum is id and box, count and format, start point, steps, byte, short, double, and one
    // byte for the length of the empty string: 342.
    EXPECT_EQ(20u + 3 + 8 + 299 + 1 + 2 + 8 + 1, second.size());
    // A change carries id, box, count, format and steps only.
    ASSERT_NE(nullptr, lines.records[1][0]);
    EXPECT_EQ(be32(258) + std::string(16, '\0') + bytesOf({18, 9, 5, 6}), recordOf(lines, 1, 0));
    // The map takes the records: the changed object keeps the start point and moves by the new steps.
    map->updateLayer(lines.records, 0);
    VLKObject o;
    ASSERT_TRUE(map->loadObject(map->layers[0], &o, 258));
    EXPECT_TRUE(map->loadObject(map->layers[0], &o, 1));

    // Points of a map without fixed ids carry no id bytes; with fixed ids they do (one byte: 10 objects).
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        map->idsFixed = fixed;
        VLKObjectsAnswer points(VLKAnswer::OBJECTS);
        points.maps = &maps;
        Out o2;
        o2.i16(5).i16(1).i16(1);
        if (fixed)
            o2.u8(4);
        o2.i32(-7).i32(8).i32(99).i16(0);
        readInto(points, o2.bytes());
        // Ids run on through the layers: layer 1 starts after the 300 objects of layer 0, so the
        // id byte 4 becomes 304. A point's record has no box; the 99 is its int attribute.
        EXPECT_EQ(be32(fixed ? 304 : 0) + be32(-7) + be32(8) + be32(99), recordOf(points, 0, 0));
    }
    delete map;
}

TEST_F(VLKMessagesTest, ThreeIdBytesAndTheInt32PointCount) {
    // 70000 objects: three id bytes; an area layer (type 2) like any other non-point layer.
    VLKPMap* map = openMap({{u"areas", 70000, 2, {}}});
    Vector maps(1);
    maps.addElement(map);
    VLKObjectsAnswer a(VLKAnswer::OBJECTS);
    a.maps = &maps;
    // Two points, given in the int32 form: 255, then int16 32767 (65535 with 32768 added), then the int32.
    readInto(a, Out().i16(5).i16(0).i16(1).u8(1).u8(2).u8(3).u8(255).i16(32767).i32(2).u8(9).i32(1).i32(2)
                    .u8(3).u8(4).i16(0).bytes());
    // The id 0x010203 is 66051, still below 70000. The long form of the count leaves no trace: two
    // points are packed as 18, as in a short one.
    EXPECT_EQ(be32(0x010203) + std::string(16, '\0') + bytesOf({18, 9}) + be32(1) + be32(2) + bytesOf({3, 4}),
              recordOf(a, 0, 0));
    delete map;
}

TEST_F(VLKMessagesTest, AnObjectIdBeyondTheIntRangeIsSkippedAsABadId) {
    // The second layer's objects are numbered from 2147483637: offset 200 names no int.
    VLKPMap* map = openMap({{u"many", 2147483637, 0, {}}, {u"few", 5, 1, {}}});
    map->idsFixed = true;
    Vector maps(1);
    maps.addElement(map);
    VLKObjectsAnswer a(VLKAnswer::OBJECTS);
    a.maps = &maps;
    // The first id would be 2147483637 + 200, above the largest int, 2147483647. The second is
    // 2147483637 + 3 = 2147483640 and fits.
    readInto(a, Out().i16(5).i16(1).i16(2).u8(200).i32(10).i32(20).u8(3).i32(30).i32(40).i16(0).bytes());
    // The id that fits comes through; the other is -1, which the map refuses.
    EXPECT_EQ(be32(2147483640) + be32(30) + be32(40), recordOf(a, 0, 1));
    EXPECT_EQ(be32(-1), recordOf(a, 0, 0).substr(0, 4));
    map->updateLayer(a.records, 1);
    // A bad id costs one object, not the answer: the other point is stored.
    EXPECT_EQ(1, map->store->getObjectCount(1));
    EXPECT_NE(std::string::npos, logText().find("bad object id skipped"));
    delete map;
}

TEST_F(VLKMessagesTest, ObjectsAnswersThatCannotBeAreRefused) {
    VLKPMap* map = openMap({{u"roads", 5, 0, {}}});
    Vector maps(1);
    maps.addElement(map);
    // The map has one layer, so index 1 is the first one beyond it. The last two rows enclose the
    // limit on points: 1 << 21 is refused as a count, while 1 << 20 passes and the read fails only
    // when the bytes run out.
    struct Row {
        const char* name;
        std::string bytes;
        const char* error;
    } rows[] = {
        {"map not open", Out().i16(6).i16(0).i16(0).i16(0).bytes(), "35233"},
        {"layer beyond the map", Out().i16(5).i16(1).i16(0).i16(0).bytes(), "bad objects answer"},
        {"negative layer", Out().i16(5).i16(-1).i16(0).i16(0).bytes(), "bad objects answer"},
        {"negative count", Out().i16(5).i16(0).i16(-3).bytes(), "bad objects answer"},
        {"no points", Out().i16(5).i16(0).i16(1).u8(1).u8(0).u8(9).bytes(), "bad objects answer"},
        {"more points than allowed", Out().i16(5).i16(0).i16(1).u8(1).u8(255).i16(32767).i32(1 << 21).u8(9).bytes(),
         "bad objects answer"},
        {"huge count, bytes end", Out().i16(5).i16(0).i16(32767).u8(1).u8(255).i16(32767).i32(1 << 20).u8(9).bytes(),
         "EOF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VLKObjectsAnswer a(VLKAnswer::OBJECTS);
        a.maps = &maps;
        std::string error;
        readInto(a, row.bytes, &error);
        EXPECT_EQ(row.error, error);
    }
    delete map;
}

} // namespace
