// bench-libs: protocol mapengine mzip mnet mbase platform
// Protocol codecs beside a plain byte-swap/memcpy loop over the same bytes (the ceiling): typed records decoded
// from and encoded to the transport stream, and packed coordinates decoded into points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "SideBySide.h"
#include "mapengine/PointBuffer.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/PackedGeometry.h"
#include "protocol/ProtocolTables.h"
#include "protocol/TPIO.h"

namespace {

using D = MGenericDescriptor;

// Takes whole buffers and keeps nothing.
class DiscardingOutputStream : public OutputStream {
public:
    using OutputStream::write;
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override {
        benchmark::DoNotOptimize(buffer);
    }
    void write(int b, Exception*& err) override {}
};

constexpr int RECORDS = 1000;
constexpr int POINTS = 10000;

// A map object's attribute record: id, x, y, class, flags, two small values and, optionally, a short name.
D* attributeDescriptor(bool withName) {
    D* d = new D();
    d->addField(String("id"), D::INT, nullptr);
    d->addField(String("x"), D::INT, nullptr);
    d->addField(String("y"), D::INT, nullptr);
    d->addField(String("z"), D::INT, nullptr);
    d->addField(String("class"), D::SHORT, nullptr);
    d->addField(String("flags"), D::SHORT, nullptr);
    d->addField(String("level"), D::BYTE, nullptr);
    d->addField(String("rank"), D::UBYTE, nullptr);
    if (withName)
        d->addField(String("name"), D::STRING, nullptr);
    return d;
}

// RECORDS records as the service sends them: big-endian numbers and a packed name of 8 frequent characters.
std::string incomingRecords(bool withName) {
    std::string out;
    for (int r = 0; r < RECORDS; ++r) {
        for (int f = 0; f < 4; ++f) {
            uint32_t v = static_cast<uint32_t>(r * 2654435761u + f);
            out += static_cast<char>(v >> 24);
            out += static_cast<char>(v >> 16);
            out += static_cast<char>(v >> 8);
            out += static_cast<char>(v);
        }
        out += std::string("\x01\x02\x80\x04\x05\xF6", 6);
        if (withName)
            out += std::string("\x08\x01\x23\x45\x67", 5);
    }
    return out;
}

// The ceiling: the same fields taken out of the same bytes by a fixed loop of byte swaps and copies, each record's
// values stored in a row of cells (and a name's characters in a row of its own).
void plainDecode(const std::string& bytes, bool withName, int64_t* cells, char16_t* names) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int r = 0; r < RECORDS; ++r, cells += 8, names += 16) {
        for (int f = 0; f < 4; ++f) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            cells[f] = static_cast<int32_t>(__builtin_bswap32(v));
            p += 4;
        }
        for (int f = 0; f < 2; ++f) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            cells[4 + f] = static_cast<int16_t>(__builtin_bswap16(v));
            p += 2;
        }
        cells[6] = static_cast<signed char>(p[0]);
        cells[7] = p[1];
        p += 2;
        if (withName) {
            int n = *p++;
            for (int i = 0; i < n; ++i)
                names[i] = p[i / 2];
            p += (n + 1) / 2;
        }
    }
}

void decodeRecords(benchmark::State& state, bool withName) {
    std::string bytes = incomingRecords(withName);
    D* d = attributeDescriptor(withName);
    std::vector<int64_t> cells(RECORDS * 8);
    std::vector<char16_t> names(RECORDS * 16);
    int64_t sink = 0;
    timeSideBySide(
        state, "ceiling/ours",
        [&] {
            TPIO io(new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<int>(bytes.size()), false),
                    new DiscardingOutputStream(), nullptr);
            MGeneric record(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
            Exception* err = nullptr;
            for (int r = 0; r < RECORDS; ++r) {
                record.read(&io, nullptr, err);
                sink += record.getINT(0);
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            plainDecode(bytes, withName, cells.data(), names.data());
            benchmark::DoNotOptimize(cells.data());
            benchmark::DoNotOptimize(names.data());
        });
    state.counters["records/s"] = benchmark::Counter(double(RECORDS) * state.iterations(), benchmark::Counter::kIsRate);
    delete d;
}

void BM_DecodeNumericRecords(benchmark::State& state) {
    decodeRecords(state, false);
}

void BM_DecodeRecordsWithName(benchmark::State& state) {
    decodeRecords(state, true);
}

// The ceiling of encoding: the cells stored big-endian into a buffer, the name masked byte by byte.
void plainEncode(const int64_t* cells, const char16_t* name, int nameLength, unsigned char* out) {
    unsigned char* p = out;
    for (int r = 0; r < RECORDS; ++r) {
        for (int f = 0; f < 4; ++f) {
            uint32_t v = __builtin_bswap32(static_cast<uint32_t>(cells[f] + r));
            std::memcpy(p, &v, 4);
            p += 4;
        }
        for (int f = 4; f < 6; ++f) {
            uint16_t v = __builtin_bswap16(static_cast<uint16_t>(cells[f]));
            std::memcpy(p, &v, 2);
            p += 2;
        }
        *p++ = static_cast<unsigned char>(cells[6]);
        *p++ = static_cast<unsigned char>(cells[7]);
        if (name) {
            *p++ = static_cast<unsigned char>(nameLength);
            for (int i = 0; i < nameLength; ++i)
                *p++ = static_cast<unsigned char>(name[i] ^ ((i & 1) ? protocoltables::STRING_MASK_ODD
                                                                     : protocoltables::STRING_MASK_EVEN));
        }
        benchmark::ClobberMemory();
    }
}

void encodeRecords(benchmark::State& state, bool withName) {
    D* d = attributeDescriptor(withName);
    MGeneric record(d, nullptr, 0);
    const int64_t cells[8] = {123456789, -5000000, 7000000, 42, 300, -2, -5, 200};
    for (int f = 0; f < 8; ++f)
        record.setINT(f, static_cast<int>(cells[f]));
    const char16_t name[] = u"Hauptstr";
    if (withName)
        record.setSTRING(8, reinterpret_cast<const MCHAR*>(name));
    std::vector<unsigned char> out(RECORDS * 40);
    timeSideBySide(
        state, "ceiling/ours",
        [&] {
            TPIO io(new ByteArrayInputStream(nullptr, 0, false), new DiscardingOutputStream(), nullptr);
            Exception* err = nullptr;
            for (int r = 0; r < RECORDS; ++r) {
                record.setINT(0, r);
                record.write(&io, err);
            }
            io.flush(err);
        },
        [&] { plainEncode(cells, withName ? name : nullptr, 8, out.data()); });
    state.counters["records/s"] = benchmark::Counter(double(RECORDS) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_EncodeNumericRecords(benchmark::State& state) {
    encodeRecords(state, false);
}

void BM_EncodeRecordsWithName(benchmark::State& state) {
    encodeRecords(state, true);
}

std::string be32(int v) {
    uint32_t u = __builtin_bswap32(static_cast<uint32_t>(v));
    return std::string(reinterpret_cast<const char*>(&u), 4);
}

// POINTS points of a wandering line in the 2-byte delta form (format 0x12).
std::string wideGeometry() {
    std::string out = std::string(1, '\x12') + be32(1000000) + be32(2000000);
    for (int i = 1; i < POINTS; ++i) {
        int dx = (i * 37) % 601 - 300;
        int dy = (i * 53) % 401 - 200;
        out += static_cast<char>(dx >> 8);
        out += static_cast<char>(dx);
        out += static_cast<char>(dy >> 8);
        out += static_cast<char>(dy);
    }
    return out;
}

// POINTS points in the step-byte form (shift 3) with no two equal steps in a row.
std::string stepGeometry() {
    std::string out = std::string(1, char(64 + 3)) + be32(1000000) + be32(2000000);
    for (int i = 1; i < POINTS; ++i)
        out += static_cast<char>(i & 1 ? 0x97 : 0x79);
    return out;
}

// Our decoder of the POINTS packed points beside a ceiling that moves the bytes after the first point (p) into the
// arrays xs and ys from index 1 on.
template <class Ceiling>
void decodeGeometry(benchmark::State& state, const std::string& packed, Ceiling ceiling) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(packed.data());
    PointBuffer points;
    std::vector<int> xs(POINTS), ys(POINTS);
    timeSideBySide(
        state, "ceiling/ours",
        [&] { benchmark::DoNotOptimize(decodeObjectGeometry(bytes, POINTS, points)); },
        [&] {
            ceiling(bytes + 9, xs, ys);
            benchmark::DoNotOptimize(xs.data());
            benchmark::DoNotOptimize(ys.data());
        });
    state.counters["points/s"] = benchmark::Counter(double(POINTS) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DecodeWideGeometry(benchmark::State& state) {
    decodeGeometry(state, wideGeometry(), [](const unsigned char* p, std::vector<int>& xs, std::vector<int>& ys) {
        // The ceiling: every delta byte-swapped into the arrays, without adding them up.
        for (int i = 1; i < POINTS; ++i, p += 4) {
            uint16_t x, y;
            std::memcpy(&x, p, 2);
            std::memcpy(&y, p + 2, 2);
            xs[i] = static_cast<int16_t>(__builtin_bswap16(x));
            ys[i] = static_cast<int16_t>(__builtin_bswap16(y));
        }
    });
}

void BM_DecodeStepGeometry(benchmark::State& state) {
    decodeGeometry(state, stepGeometry(), [](const unsigned char* p, std::vector<int>& xs, std::vector<int>& ys) {
        // The ceiling: each step byte's two nibbles copied into the arrays.
        for (int i = 1; i < POINTS; ++i) {
            xs[i] = p[i - 1] >> 4;
            ys[i] = p[i - 1] & 15;
        }
    });
}

} // namespace

BENCHMARK(BM_DecodeNumericRecords);
BENCHMARK(BM_DecodeRecordsWithName);
BENCHMARK(BM_EncodeNumericRecords);
BENCHMARK(BM_EncodeRecordsWithName);
BENCHMARK(BM_DecodeWideGeometry);
BENCHMARK(BM_DecodeStepGeometry);
