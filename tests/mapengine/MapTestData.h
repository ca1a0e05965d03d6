// Map descriptions and packed object records for the map tests, written with the store stream's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace maptest {

struct LayerShape {
    std::string name;
    int objectCount;
    int type;
    // Attribute field types, named "a0", "a1", ...
    std::vector<int> attributes;
    // The int of the layer's own record: its number in a painter file.
    int number = 42;
};

struct MapShape {
    int rasterWidth = 4096;
    int rasterHeight = 4096;
    int firstPointId = 1000;
    double originX = 0.0, originY = 0.0, scaleX = 1.0, scaleY = 1.0;
    int stringCount = 1;
    std::vector<LayerShape> layers;
};

// Keeps what is written through io.
struct Writer {
    ByteArrayOutputStream* sink = new ByteArrayOutputStream(64);
    DataOutputStream out{sink, true};
    StoreDataIO io{nullptr, &out};
    Exception* err = nullptr;
    ~Writer() { delete err; }
    std::string bytes() { return std::string(reinterpret_cast<const char*>(sink->getBuffer()), size_t(sink->size())); }
};

// Reads the given bytes through io.
struct Reader {
    explicit Reader(const std::string& input)
        : copy(static_cast<unsigned char*>(mbaseMalloc(input.size() + 1))),
          in(new ByteArrayInputStream(copy, static_cast<int>(input.size()), true), true),
          io(&in, nullptr) {
        input.copy(reinterpret_cast<char*>(copy), input.size());
    }
    unsigned char* copy;
    DataInputStream in;
    StoreDataIO io;
};

inline void writeEmptyRecord(DataIO* io, Exception*& err, int value = 42) {
    MGenericDescriptor d;
    d.addField(u"v", MGenericDescriptor::INT, nullptr);
    d.write(io, err);
    MGeneric r(&d, nullptr, MGeneric::SHARED_DESCRIPTOR);
    r.setINT(0, value);
    r.write(io, err);
}

// A map description with a header (flag 1), as the service sends it.
inline std::string mapInfo(const MapShape& m, int flag = 1) {
    Writer w;
    DataIO* io = &w.io;
    io->writeByte(flag, w.err);
    io->writeInt(77, w.err);
    io->writeShort(5, w.err);
    io->writeString(String("info"), w.err);
    if (flag) {
        io->writeString(String("testmap"), w.err);
        io->writeShort(m.stringCount, w.err);
        for (int i = 0; i < m.stringCount; ++i)
            io->writeString(String("s").append(i), w.err);
        io->writeString(String("text"), w.err);
        io->writeDouble(2.5, w.err);
        io->writeInt(m.rasterWidth, w.err);
        io->writeInt(m.rasterHeight, w.err);
        io->writeInt(m.firstPointId, w.err);
        io->writeDouble(m.originX, w.err);
        io->writeDouble(m.originY, w.err);
        io->writeDouble(m.scaleX, w.err);
        io->writeDouble(m.scaleY, w.err);
        io->writeShort(static_cast<int>(m.layers.size()), w.err);
        for (const LayerShape& l : m.layers) {
            io->writeString(String(l.name.c_str()), w.err);
            io->writeInt(l.objectCount, w.err);
            io->writeByte(l.type, w.err);
            writeEmptyRecord(io, w.err, l.number);
            MGenericDescriptor a;
            for (size_t i = 0; i < l.attributes.size(); ++i)
                a.addField(String("a").append(static_cast<int>(i)), l.attributes[i], nullptr);
            a.write(io, w.err);
        }
    }
    writeEmptyRecord(io, w.err);
    return w.bytes();
}

// Reads the description of shape into map and fixes its object ids; false when the description is refused.
inline bool readShape(VLKPMap* map, const MapShape& shape) {
    Reader r(mapInfo(shape));
    Exception* err = nullptr;
    map->readMapInfo(&r.io, err);
    bool read = err == nullptr;
    delete err;
    map->idsFixed = true;
    return read;
}

inline void put32(std::string& s, int v) {
    uint32_t u = static_cast<uint32_t>(v);
    s += static_cast<char>(u >> 24);
    s += static_cast<char>(u >> 16);
    s += static_cast<char>(u >> 8);
    s += static_cast<char>(u);
}

inline void put16(std::string& s, int v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}

// The compact count code of small values (below 240).
inline void putCount(std::string& s, int n) { s += static_cast<char>(n + 16); }

inline void putString(std::string& s, const std::string& utf8) {
    putCount(s, static_cast<int>(utf8.size()));
    s += utf8;
}

// A point record: id, x, y, then the attribute bytes.
inline std::string pointRecord(int id, int x, int y, const std::string& attributes = std::string()) {
    std::string s;
    put32(s, id);
    put32(s, x);
    put32(s, y);
    return s + attributes;
}

// Format 18: a 2-byte x and a 2-byte y delta per step.
inline std::string steps(const std::vector<std::pair<int, int>>& points) {
    std::string s;
    for (size_t i = 1; i < points.size(); ++i) {
        put16(s, points[i].first - points[i - 1].first);
        put16(s, points[i].second - points[i - 1].second);
    }
    return s;
}

// A line record with a zero box (the map computes it): id, box, count, format 18, start point, steps, attributes.
inline std::string lineRecord(int id, const std::vector<std::pair<int, int>>& points,
                              const std::string& attributes = std::string()) {
    std::string s;
    put32(s, id);
    s += std::string(16, '\0');
    putCount(s, static_cast<int>(points.size()));
    s += static_cast<char>(18);
    put32(s, points[0].first);
    put32(s, points[0].second);
    return s + steps(points) + attributes;
}

// A change of a line: id, zero box, count, format 18 and the steps, without start point and attributes.
inline std::string lineChange(int id, const std::vector<std::pair<int, int>>& points) {
    std::string s;
    put32(s, id);
    s += std::string(16, '\0');
    putCount(s, static_cast<int>(points.size()));
    s += static_cast<char>(18);
    return s + steps(points);
}

// Records behind their int32 lengths, in the null-terminated arrays that updateLayer takes.
struct Lists {
    std::vector<std::string> entries[2];
    std::vector<unsigned char*> arrays[2];
    unsigned char** lists[2];

    Lists(const std::vector<std::string>& added, const std::vector<std::string>& changed) {
        const std::vector<std::string>* in[2] = {&added, &changed};
        for (int p = 0; p < 2; ++p) {
            for (const std::string& r : *in[p]) {
                std::string e;
                put32(e, static_cast<int>(r.size()));
                entries[p].push_back(e + r);
            }
            for (std::string& e : entries[p])
                arrays[p].push_back(reinterpret_cast<unsigned char*>(&e[0]));
            arrays[p].push_back(nullptr);
            lists[p] = arrays[p].data();
        }
    }
};

}  // namespace maptest
