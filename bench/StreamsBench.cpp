// bench-libs: mbase platform
// Byte streams beside the C++ library: big-endian ints through data streams into and out of memory, and a
// file read byte by byte through a buffered stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "SideBySide.h"
#include "mbase/BufferedInputStream.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/FileInputStream.h"
#include "mbase/String.h"
#include "platform/fs/DevicePath.h"

namespace {

constexpr int INTS = 4096;

// Big-endian ints into memory, beside pushing their bytes into a std::vector.
void BM_WriteInts(benchmark::State& state) {
    timeSideBySide(
        state, "vector/ours",
        [] {
            ByteArrayOutputStream bytes;
            DataOutputStream out(&bytes, false);
            Exception* err = nullptr;
            for (int i = 0; i < INTS; ++i) out.writeInt(i * 2654435761u, err);
            benchmark::DoNotOptimize(bytes.getBuffer());
        },
        [] {
            std::vector<unsigned char> bytes;
            bytes.reserve(32);
            for (int i = 0; i < INTS; ++i) {
                uint32_t v = i * 2654435761u;
                bytes.push_back(static_cast<unsigned char>(v >> 24));
                bytes.push_back(static_cast<unsigned char>(v >> 16));
                bytes.push_back(static_cast<unsigned char>(v >> 8));
                bytes.push_back(static_cast<unsigned char>(v));
            }
            benchmark::DoNotOptimize(bytes.data());
        });
    state.SetBytesProcessed(state.iterations() * INTS * 4);
}

// Big-endian ints out of memory, beside reading them from a std::istringstream.
void BM_ReadInts(benchmark::State& state) {
    std::vector<unsigned char> data(INTS * 4, 0x5A);
    const std::string text(INTS * 4, '\x5A');
    timeSideBySide(
        state, "istringstream/ours",
        [&] {
            DataInputStream in(new ByteArrayInputStream(data.data(), static_cast<int>(data.size()), false), true);
            Exception* err = nullptr;
            int64_t sum = 0;
            for (int i = 0; i < INTS; ++i) sum += in.readInt(err);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            std::istringstream in(text);
            int64_t sum = 0;
            for (int i = 0; i < INTS; ++i) {
                unsigned char b[4];
                in.read(reinterpret_cast<char*>(b), 4);
                sum += static_cast<int32_t>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
            }
            benchmark::DoNotOptimize(sum);
        });
    state.SetBytesProcessed(state.iterations() * INTS * 4);
}

// A 1 MB file under a temporary device root, made once.
struct BenchFile {
    BenchFile() {
        char pattern[] = "/tmp/ostrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        plat::setDeviceRoot(folder);
        std::ofstream(folder + "/data.bin", std::ios::binary) << std::string(1 << 20, 'x');
    }
    ~BenchFile() {
        std::remove((folder + "/data.bin").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

// A file read byte by byte through a buffered stream, beside std::ifstream::get.
void BM_FileBytes(benchmark::State& state) {
    const std::string path = benchFile().folder + "/data.bin";
    timeSideBySide(
        state, "ifstream/ours",
        [] {
            Exception* err = nullptr;
            BufferedInputStream in(new FileInputStream(String("\\data.bin"), err), true, 16384);
            int64_t sum = 0;
            for (int c = in.read(err); c >= 0; c = in.read(err)) sum += c;
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            std::ifstream in(path, std::ios::binary);
            int64_t sum = 0;
            for (int c = in.get(); c != EOF; c = in.get()) sum += c;
            benchmark::DoNotOptimize(sum);
        });
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}

}  // namespace

BENCHMARK(BM_WriteInts);
BENCHMARK(BM_ReadInts);
BENCHMARK(BM_FileBytes);
