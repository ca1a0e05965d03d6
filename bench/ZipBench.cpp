// bench-libs: mzip mbase platform
// Reading a whole zip entry (deflated and stored, 1 MB) with ZipFile beside minizip used directly.
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/InputStream.h"
#include "mbase/System.h"
#include "mzip/ZipFile.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace {

// Builds an archive once per process, then times full reads of one of its entries through ZipFile
// and through minizip, both into the same buffer. A failed or short read on either side clears a
// shared flag, and the benchmark then ends in an error instead of giving a result.
const size_t ENTRY_SIZE = 1 << 20;

// A temporary archive with one deflated and one stored entry of map-like text, made once per process.
const std::string& archivePath() {
    static std::string path = [] {
        // Runs before the benchmark's first String or File exists, since BM_ZipEntryRead asks for
        // the path while building its File.
        System::init();
        std::string text;
        for (int i = 0; text.size() < ENTRY_SIZE; ++i)
            text += "tile " + std::to_string(i * 7919 % 100000) + " x=" + std::to_string(i % 4096) + " y=" +
                    std::to_string(i / 4096) + "\n";
        // The last line can overshoot the limit, so the cut makes the text exactly 1,048,576
        // bytes, the count both readers are checked against.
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
    // Registered after path is built, so at exit it runs before path is destroyed and can still
    // read the name; the nested call finds both statics ready and just returns the path.
    static const bool removedAtExit = std::atexit([] { std::remove(archivePath().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

const char* entryName(const benchmark::State& state) {
    return state.range(0) ? "stored.txt" : "deflated.txt";
}

// Side by side on the same entry: ours through ZipFile, then minizip directly; the counter is minizip's time over ours.
void BM_ZipEntryRead(benchmark::State& state) {
    File file(String(archivePath().c_str()));
    Exception* err = nullptr;
    ZipFile zip(&file, ZipFile::OPEN_READ, err);
    unzFile z = unzOpen64(archivePath().c_str());
    const char* name = entryName(state);
    String ourName(name);
    std::vector<unsigned char> out(ENTRY_SIZE);
    bool ok = !err && z;
    timeSideBySide(
        state, "minizip/ours",
        [&] {
            InputStream* in = zip.getInputStream(ourName, nullptr, err);
            if (!in) {
                ok = false;
                return;
            }
            int n = in->read(out.data(), 0, static_cast<int>(out.size()), err);
            ok = ok && n == static_cast<int>(ENTRY_SIZE);
            delete in;
        },
        [&] {
            unzLocateFile(z, name, 2);
            unzOpenCurrentFile(z);
            int n = unzReadCurrentFile(z, out.data(), static_cast<unsigned>(out.size()));
            // The close stands first and ok last, so the entry is closed even after an earlier
            // failure; minizip also reports a checksum mismatch here once the entry is read to its
            // end.
            ok = unzCloseCurrentFile(z) == UNZ_OK && n == static_cast<int>(ENTRY_SIZE) && ok;
        });
    unzClose(z);
    delete err;
    if (!ok)
        state.SkipWithError("read failed");
    // One entry counts per iteration: 10 iterations give 10,485,760 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ENTRY_SIZE));
}

}  // namespace

BENCHMARK(BM_ZipEntryRead)->ArgName("stored")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
