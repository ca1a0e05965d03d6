// bench-libs: mtiles mawt mutil mbase platform
// The tile caches beside plain library code: an area lookup in the memory store beside std::unordered_map, a
// tile file stored and loaded beside plain write and read, and a folder trim beside std::filesystem.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "SideBySide.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/FileCache.h"
#include "mtiles/30/FileCacheDirectory.h"
#include "mtiles/30/MemoryTileStore.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileSet.h"
#include "platform/fs/DevicePath.h"

namespace {

// A started runtime below a temporary device root, made once.
struct BenchRoot {
    BenchRoot() {
        char pattern[] = "/tmp/ostrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        plat::setDeviceRoot(folder);
        System::init();
    }
    ~BenchRoot() { std::filesystem::remove_all(folder); }
    std::string folder;
};

BenchRoot& benchRoot() {
    static BenchRoot root;
    return root;
}

Tile* newTile(int x, int y, int z, int bytes) {
    Tile* tile = new Tile(new TileKey(x, y, z));
    uint8_t* block = static_cast<uint8_t*>(mbaseMalloc(bytes));
    std::memset(block, 0x5A, bytes);
    tile->setData(block, bytes);
    return tile;
}

// z + "_" + x + "_" + y for the reference, digits appended directly.
void appendDecimal(std::u16string& out, int n) {
    char digits[12];
    int len = std::snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, digits + len);
}

std::u16string keyText(int x, int y, int z) {
    std::u16string s;
    appendDecimal(s, z);
    s += u'_';
    appendDecimal(s, x);
    s += u'_';
    appendDecimal(s, y);
    return s;
}

// A store of 1,000 tiles (40 columns by 25 rows at zoom 12); the lookup covers a view of 12 by 10 tiles, two
// columns of which lie beyond the stored ones.
void BM_TilesInArea(benchmark::State& state) {
    benchRoot();
    MemoryTileStore store;
    std::unordered_map<std::u16string, Tile*> map;
    std::mutex mapLock;
    std::vector<Tile*> tiles;
    for (int x = 2000; x < 2040; x++) {
        for (int y = 1200; y < 1225; y++) {
            Tile* tile = newTile(x, y, 12, 16);
            tile->addRef(true);
            store.tileArrived(nullptr, tile);
            map.emplace(keyText(x, y, 12), tile);
        }
    }
    const int x0 = 2030, x1 = 2042, y0 = 1205, y1 = 1215;
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            TileSet* set = store.getTilesInArea(nullptr, x0, y0, x1, y1, 12);
            benchmark::DoNotOptimize(set->tiles());
            delete set;
        },
        [&] {
            std::vector<Tile*> found;
            std::vector<std::u16string> missing;
            found.reserve(16);
            std::lock_guard<std::mutex> guard(mapLock);
            for (int x = x0; x < x1; x++) {
                for (int y = y0; y < y1; y++) {
                    std::u16string key = keyText(x, y, 12);
                    auto it = map.find(key);
                    if (it == map.end()) {
                        missing.push_back(std::move(key));
                        continue;
                    }
                    it->second->addRef(true);
                    found.push_back(it->second);
                }
            }
            benchmark::DoNotOptimize(found.data());
            for (Tile* t : found)
                t->addRef(false);
        });
}

// A 20 KiB tile with a credit written as a ".plx" file and read back, beside plain write and read of the same
// bytes; both remove their file again.
void BM_PlxStoreAndLoad(benchmark::State& state) {
    BenchRoot& root = benchRoot();
    FileCache* cache = FileCache::getInstance();
    FileCacheDirectory* directory = cache->registerDirectory(String(u"\\PlxBench"));
    directory->setLimit(int64_t(1) << 40);
    Tile* tile = newTile(2051, 1200, 12, 20 * 1024);
    tile->setCredit(new String("(c) Map Data"));
    uint8_t* header = nullptr;
    int headerLength = 0;
    FileCache::headerBytes(tile, header, headerLength);
    std::vector<uint8_t> bytes(header, header + headerLength);
    bytes.insert(bytes.end(), tile->getData(), tile->getData() + tile->getDataLength());
    mbaseFree(header);
    const String ourPath = FileCache::tilePath(directory, tile->keyText());
    const std::string ourHostPath = root.folder + "/PlxBench/12_2051_1200.plx";
    const std::string plainPath = root.folder + "/PlxBench/plain.plx";
    timeSideBySide(
        state, "posix/ours",
        [&] {
            cache->storeTile(directory, tile);
            Tile* loaded = cache->loadTile(directory, 2051, 1200, 12);
            benchmark::DoNotOptimize(loaded->getData());
            delete loaded;
            unlink(ourHostPath.c_str());
        },
        [&] {
            int fd = open(plainPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
            close(fd);
            fd = open(plainPath.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            fstat(fd, &st);
            std::vector<uint8_t> in(static_cast<size_t>(st.st_size));
            benchmark::DoNotOptimize(read(fd, in.data(), in.size()));
            close(fd);
            unlink(plainPath.c_str());
        });
    delete tile;
    (void)ourPath;
}

constexpr int TRIM_FILES = 5000;
constexpr int TRIM_FILE_BYTES = 64;

// Makes the tile files of a folder that are missing, oldest first (the write order gives the times).
void fillFolder(const std::string& folder) {
    std::string content(TRIM_FILE_BYTES, 'x');
    for (int i = 0; i < TRIM_FILES; i++) {
        std::string path = folder + "/14_" + std::to_string(i) + "_7.plx";
        if (access(path.c_str(), F_OK) == 0)
            continue;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(write(fd, content.data(), content.size()));
        close(fd);
    }
}

// A folder of 5,000 tile files over its limit by 30%: our trim job beside std::filesystem listing the files with
// their times, sorting them oldest first and removing as many.
void BM_TrimFolder(benchmark::State& state) {
    BenchRoot& root = benchRoot();
    FileCache* cache = FileCache::getInstance();
    const std::string ours = root.folder + "/TrimOurs";
    const std::string reference = root.folder + "/TrimReference";
    FileCacheDirectory* directory = cache->registerDirectory(String(u"\\TrimOurs"));
    std::filesystem::create_directories(reference);
    const int64_t limit = int64_t(TRIM_FILES) * 7 / 10 * TRIM_FILE_BYTES;
    timeSideBySidePrepared(
        state, "filesystem/ours",
        [&] {
            fillFolder(ours);
            directory->lock();
            directory->used = int64_t(TRIM_FILES) * TRIM_FILE_BYTES;
            directory->limit = limit;
            directory->unlock();
        },
        [&] {
            cache->checkFileCacheSize(directory);
            cache->waitForJobs(60000);
        },
        [&] { fillFolder(reference); },
        [&] {
            namespace fs = std::filesystem;
            struct Entry {
                fs::path path;
                fs::file_time_type time;
                std::uintmax_t size;
            };
            std::vector<Entry> entries;
            std::uintmax_t used = 0;
            for (const fs::directory_entry& e : fs::directory_iterator(reference)) {
                if (!e.is_regular_file() || e.path().extension() != ".plx")
                    continue;
                entries.push_back({e.path(), e.last_write_time(), e.file_size()});
                used += entries.back().size;
            }
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.time < b.time; });
            size_t share = entries.size() * 3 / 10;
            for (size_t i = 0; i < entries.size() && (i < share || used > static_cast<std::uintmax_t>(limit)); i++) {
                fs::remove(entries[i].path);
                used -= entries[i].size;
            }
        });
}

} // namespace

BENCHMARK(BM_TilesInArea);
BENCHMARK(BM_PlxStoreAndLoad);
BENCHMARK(BM_TrimFolder)->Unit(benchmark::kMillisecond);
