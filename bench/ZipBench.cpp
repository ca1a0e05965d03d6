// bench-libs: mzip mbase platform
// Reading a whole zip entry (deflated and stored, 1 MB) with ZipFile against minizip used directly.
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/InputStream.h"
#include "mbase/System.h"
#include "mzip/ZipFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace {

const size_t ENTRY_SIZE = 1 << 20;

// A temporary archive with one deflated and one stored entry of map-like text, made once per process.
const std::string& archivePath() {
    static std::string path = [] {
        System::init();
        std::string text;
        for (int i = 0; text.size() < ENTRY_SIZE; ++i)
            text += "tile " + std::to_string(i * 7919 % 100000) + " x=" + std::to_string(i % 4096) + " y=" +
                    std::to_string(i / 4096) + "\n";
        text.resize(ENTRY_SIZE);
        std::string p = "/tmp/ostrel-zipbench-" + std::to_string(static_cast<long>(::getpid())) + ".zip";
        zipFile z = zipOpen64(p.c_str(), APPEND_STATUS_CREATE);
        const char* names[] = {"deflated.txt", "stored.txt"};
        int methods[] = {Z_DEFLATED, 0};
        for (int k = 0; k < 2; ++k) {
            zipOpenNewFileInZip64(z, names[k], nullptr, nullptr, 0, nullptr, 0, nullptr, methods[k], 6, 0);
            zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size()));
            zipCloseFileInZip(z);
        }
        zipClose(z, nullptr);
        return p;
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(archivePath().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

const char* entryName(const benchmark::State& state) {
    return state.range(0) ? "stored.txt" : "deflated.txt";
}

void BM_OurZipFileEntry(benchmark::State& state) {
    File file(String(archivePath().c_str()));
    Exception* err = nullptr;
    ZipFile zip(&file, ZipFile::OPEN_READ, err);
    String name(entryName(state));
    std::vector<unsigned char> out(ENTRY_SIZE);
    for (auto _ : state) {
        InputStream* in = zip.getInputStream(name, nullptr, err);
        if (!in) {
            state.SkipWithError("read failed");
            break;
        }
        int n = in->read(out.data(), 0, static_cast<int>(out.size()), err);
        benchmark::DoNotOptimize(n);
        delete in;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ENTRY_SIZE));
}

void BM_MinizipEntry(benchmark::State& state) {
    unzFile z = unzOpen64(archivePath().c_str());
    const char* name = entryName(state);
    std::vector<unsigned char> out(ENTRY_SIZE);
    for (auto _ : state) {
        unzLocateFile(z, name, 2);
        unzOpenCurrentFile(z);
        int n = unzReadCurrentFile(z, out.data(), static_cast<unsigned>(out.size()));
        if (unzCloseCurrentFile(z) != UNZ_OK || n != static_cast<int>(ENTRY_SIZE)) {
            state.SkipWithError("read failed");
            break;
        }
    }
    unzClose(z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ENTRY_SIZE));
}

}  // namespace

BENCHMARK(BM_OurZipFileEntry)->ArgName("stored")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinizipEntry)->ArgName("stored")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
