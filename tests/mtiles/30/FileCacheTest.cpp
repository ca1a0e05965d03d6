// test-labels: threads
// The file cache: ".plx" files byte for byte (checked by a reader of the documented layout), damaged and old
// files, and the measuring and trimming jobs on their threads, all below a temporary device root.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TileFakes.h"
#include "TileRuntime.h"
#include "mbase/GlobalContext.h"
#include "mbase/System.h"
#include "mtiles/30/FileCache.h"
#include "mtiles/30/FileCacheDirectory.h"
#include "mtiles/30/FileTileSource.h"
#include "mtiles/30/MemoryTileStore.h"
#include "mtiles/30/TileSet.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "support/PythonBytes.h"
#include "support/RunningThreads.h"
#include "support/Text16.h"
#include "support/Within.h"

using tiletest::FlagListener;
using tiletest::imageFixture;
using tiletest::makeTile;

namespace {

const MCHAR CACHE_PATH[] = u"\\TileCache";

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What the layout reader makes of a file.
std::string readByPython(const std::string& hostPath) {
    return PythonBytes::runScript(std::string(OSTREL_TEST_DATA_DIR) + "/mtiles/read_plx.py", hostPath);
}

std::string utf8(const std::u16string& text) {
    String s = text16(text);
    unsigned char* bytes = nullptr;
    int n = s.toUTF8(bytes);
    std::string out(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    mbaseFree(bytes);
    return out;
}

std::u16string textOf(const String* s) {
    return s ? chars16(*s) : u"<none>";
}

std::string dataOf(const Tile* tile) {
    return std::string(reinterpret_cast<const char*>(tile->getData()), static_cast<size_t>(tile->getDataLength()));
}

} // namespace

class FileCacheTest : public TileRuntimeTest {
protected:
    void SetUp() override {
        TileRuntimeTest::SetUp();
        cache = FileCache::getInstance();
        ASSERT_NE(nullptr, cache);
        directory = cache->registerDirectory(String(CACHE_PATH));
        // Room enough: only the tests that trim set a limit the files exceed.
        directory->setLimit(int64_t(1) << 40);
    }
    void stopTiles() override { FileCache::shutdownInstance(); }

    std::string host(const std::string& name) const { return root.file("TileCache/" + name); }
    bool exists(const std::string& name) const { return access(host(name).c_str(), F_OK) == 0; }
    std::string bytesOf(const std::string& name) const { return root.read("TileCache/" + name); }

    // Stores a tile made of the texts and bytes; the tile is deleted afterwards.
    bool store(int x, int y, int z, const std::string& data, String* pText = nullptr, String* credit = nullptr) {
        std::unique_ptr<Tile> tile(makeTile(x, y, z, data));
        tile->setPText(pText);
        tile->setCredit(credit);
        return cache->storeTile(directory, tile.get());
    }
    std::unique_ptr<Tile> load(int x, int y, int z) {
        return std::unique_ptr<Tile>(cache->loadTile(directory, x, y, z));
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        DIR* dir = opendir(root.file("TileCache").c_str());
        if (!dir)
            return names;
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(dir);
        return names;
    }
    // The system clock (and so every access time the cache stamps) at millis.
    void clockAt(int64_t millis) {
        plat::TestClock::set(millis, 1000);
        System::setTimeBase();
        ASSERT_EQ(millis, System::currentTimeMillis());
    }
    // In a child process: a store whose data write fails; true when it answered false and left no file.
    bool storeBeyondTheFileSizeLimit() {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        bool stored = store(1, 1, 1, std::string(1000, 'z'));
        return !stored && !exists("1_1_1.plx") && directory->getFileCount() == 0;
    }
    // In a child process that the file size limit ends (as a crash or a kill would) part way through the store of
    // a tile of 1000 bytes; false when the child could not be run or was not over within 10 s.
    bool storeEndedPartWay() {
        int ended[2];
        if (pipe(ended) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            close(ended[0]);
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            store(1, 1, 1, std::string(1000, 'z'));
            _exit(0);
        }
        close(ended[1]);
        // The pipe's end closes with the child.
        pollfd p{ended[0], POLLIN, 0};
        const bool over = child > 0 && poll(&p, 1, 10000) == 1;
        close(ended[0]);
        if (child <= 0)
            return false;
        if (!over)
            kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        return over && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    }
    void trimTo(int64_t limit) {
        directory->setLimit(limit);
        cache->checkFileCacheSize(directory);
        ASSERT_TRUE(cache->waitForJobs(5000));
    }

    FileCache* cache = nullptr;
    FileCacheDirectory* directory = nullptr;
};

TEST_F(FileCacheTest, TileFileIsByteExactAndMatchesTheDocumentedLayout) {
    std::string data("GIF89a\x00\x01\x02\xff image", 16);
    ASSERT_TRUE(store(2051, 1200, 12, data, new String("p=1"), new String(text16(u"\u00a9 Maps \u6771\u4eac"))));
    std::string credit = utf8(u"\u00a9 Maps \u6771\u4eac");
    std::string expected = std::string("p=1") + '\0' + credit + '\0' + '\1' + data;
    EXPECT_EQ(hex(expected), hex(bytesOf("12_2051_1200.plx")));
    EXPECT_EQ("text " + hex("p=1") + "\ntext " + hex(credit) + "\ndata " + hex(data) + "\n",
              readByPython(host("12_2051_1200.plx")));
    std::unique_ptr<Tile> tile = load(2051, 1200, 12);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(u"p=1", textOf(tile->getPText()));
    EXPECT_EQ(u"\u00a9 Maps \u6771\u4eac", textOf(tile->getCredit()));
    EXPECT_EQ(hex(data), hex(dataOf(tile.get())));
    EXPECT_EQ(0, tile->refCount());
}

// Both texts are always written, each ended by a byte 0: a tile with a credit and no p text reads back right
// (leaving the absent text out made the credit come back as the p text).
TEST_F(FileCacheTest, CreditWithoutPTextReadsBackAsCredit) {
    ASSERT_TRUE(store(1, 2, 3, "DATA", nullptr, new String("X")));
    EXPECT_EQ(hex(std::string("\0X\0\1DATA", 8)), hex(bytesOf("3_1_2.plx")));
    EXPECT_EQ("text \ntext 58\ndata " + hex("DATA") + "\n", readByPython(host("3_1_2.plx")));
    std::unique_ptr<Tile> tile = load(1, 2, 3);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(u"", textOf(tile->getPText()));
    EXPECT_EQ(u"X", textOf(tile->getCredit()));
    // An empty p text and the credit X is the same file.
    ASSERT_TRUE(store(1, 3, 3, "DATA", new String(""), new String("X")));
    EXPECT_EQ(bytesOf("3_1_2.plx"), bytesOf("3_1_3.plx"));
}

// Texts from header values may hold the characters 1 (and 0), the file's separators: they are left out, so the
// other text and the data read back right.
TEST_F(FileCacheTest, SeparatorBytesAreLeftOutOfTexts) {
    ASSERT_TRUE(store(4, 4, 4, "IMG", new String(text16(u"a\u0001b")), new String(text16(u"\u0001c\u0001"))));
    EXPECT_EQ(hex(std::string("ab\0c\0\1IMG", 9)), hex(bytesOf("4_4_4.plx")));
    std::unique_ptr<Tile> tile = load(4, 4, 4);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(u"ab", textOf(tile->getPText()));
    EXPECT_EQ(u"c", textOf(tile->getCredit()));
    EXPECT_EQ("IMG", dataOf(tile.get()));
}

TEST_F(FileCacheTest, FilesWrittenInTheOldLayoutStayReadable) {
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string p, credit;
    } rows[] = {
        {"no texts", std::string("\1data", 5), u"<none>", u"<none>"},
        {"p text only", std::string("pp\0\1data", 8), u"pp", u"<none>"},
        {"both texts", std::string("pp\0cc\0\1data", 11), u"pp", u"cc"},
        {"a third text is dropped", std::string("pp\0cc\0zz\0\1data", 14), u"pp", u"cc"},
    };
    int y = 0;
    for (const Row& row : rows) {
        root.write("TileCache/5_0_" + std::to_string(y) + ".plx", row.bytes);
        std::unique_ptr<Tile> tile = load(0, y++, 5);
        ASSERT_NE(nullptr, tile) << row.name;
        EXPECT_EQ(row.p, textOf(tile->getPText())) << row.name;
        EXPECT_EQ(row.credit, textOf(tile->getCredit())) << row.name;
        EXPECT_EQ("data", dataOf(tile.get())) << row.name;
    }
}

TEST_F(FileCacheTest, AFileIsNeverOverwritten) {
    ASSERT_TRUE(store(7, 7, 7, "first"));
    int64_t used = directory->getUsed();
    EXPECT_FALSE(store(7, 7, 7, "second"));
    EXPECT_EQ(std::string("\0\0\1first", 8), bytesOf("7_7_7.plx"));
    EXPECT_EQ(used, directory->getUsed());
    EXPECT_EQ(1, directory->getFileCount());
    EXPECT_FALSE(store(8, 8, 8, ""));
    EXPECT_FALSE(exists("8_8_8.plx")) << "a tile without data is not stored";
}

TEST_F(FileCacheTest, DamagedFilesAreDeletedWhenRead) {
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"no byte 1", std::string("abc\0def", 7)},
        {"empty", std::string()},
        {"nothing after the byte 1", std::string("p\0c\0\1", 5)},
    };
    int x = 0;
    for (const Row& row : rows) {
        std::string name = "6_" + std::to_string(x) + "_0.plx";
        root.write("TileCache/" + name, row.bytes);
        EXPECT_EQ(nullptr, load(x++, 0, 6)) << row.name;
        EXPECT_FALSE(exists(name)) << row.name;
    }
    // A file past the size cap is no tile either.
    std::string big = host("6_9_0.plx");
    { std::ofstream(big, std::ios::binary) << "p"; }
    ASSERT_EQ(0, truncate(big.c_str(), FileCache::MAX_TILE_FILE + 1));
    EXPECT_EQ(nullptr, load(9, 0, 6));
    EXPECT_FALSE(exists("6_9_0.plx"));
    EXPECT_EQ(nullptr, load(10, 0, 6)) << "no file";
}

TEST_F(FileCacheTest, SourceReportsADamagedTileMissing) {
    FileTileSource source;
    source.init(String(CACHE_PATH), 1000000);
    ASSERT_TRUE(cache->waitForJobs(5000));
    root.write("TileCache/3_1_1.plx", std::string("abc\0def", 7));
    ASSERT_TRUE(store(2, 1, 3, tiletest::gifBytes("tile")));
    TileKey a(1, 1, 3), b(2, 1, 3);
    TileKey* keys[] = {&a, &b, nullptr};
    std::unique_ptr<TileSet> set(source.getTiles(nullptr, keys));
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(1, set->missingCount());
    EXPECT_EQ(1, set->missing()[0]->x);
    ASSERT_EQ(1, set->tileCount());
    Tile* found = set->tiles()[0];
    EXPECT_EQ(2, found->getX());
    EXPECT_FALSE(exists("3_1_1.plx"));
    set->setOwnsTiles(false);
    set.reset();
    delete found;
}

TEST_F(FileCacheTest, SourceStoresWhatArrivesAndHandsReadTilesToItsListener) {
    FileTileSource source;
    source.init(String(CACHE_PATH), 1000000);
    ASSERT_TRUE(cache->waitForJobs(5000));
    EXPECT_EQ(source.getDirectory(), directory);
    Tile* tile = makeTile(3, 4, 5, tiletest::gifBytes("bytes"));
    tile->addRef(true);
    tile->addRef(true); // the holder's
    TileKey key(3, 4, 5);
    EXPECT_TRUE(source.wantsTile(&key));
    EXPECT_TRUE(source.tileArrived(nullptr, tile));
    EXPECT_EQ(1, tile->refCount()) << "the reference that came with the tile is dropped";
    EXPECT_FALSE(source.wantsTile(&key));
    EXPECT_FALSE(source.tileArrived(nullptr, (tile->addRef(true), tile))) << "the file exists";
    delete tile;
    EXPECT_EQ(1, source.tileCount());
    MemoryTileStore memory;
    EXPECT_EQ(nullptr, source.getTilesInArea(&memory, 2, 3, 5, 6, 5));
    EXPECT_EQ(1, memory.tileCount());
    Tile* read = source.getTile(nullptr, 3, 4, 5);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(1, read->refCount());
    delete read;
}

// Bytes that are no image are kept by no file: the source writes none for them, and a file of such bytes (left by an
// earlier run) is deleted when read, so that the tile is fetched again.
TEST_F(FileCacheTest, SourceKeepsNoFileOfBytesThatAreNoImage) {
    FileTileSource source;
    source.init(String(CACHE_PATH), 1000000);
    ASSERT_TRUE(cache->waitForJobs(5000));
    Tile* tile = makeTile(3, 4, 5, std::string("<html>proxy error</html>"));
    tile->addRef(true);
    tile->addRef(true); // the holder's
    EXPECT_FALSE(source.tileArrived(nullptr, tile));
    delete tile;
    EXPECT_FALSE(exists("5_3_4.plx"));
    TileKey key(3, 4, 5);
    EXPECT_TRUE(source.wantsTile(&key));

    ASSERT_TRUE(store(6, 4, 5, "<html>kept by an earlier run</html>"));
    ASSERT_TRUE(store(7, 4, 5, tiletest::gifBytes("image")));
    TileKey damaged(6, 4, 5), image(7, 4, 5);
    TileKey* keys[] = {&damaged, &image, nullptr};
    std::unique_ptr<TileSet> set(source.getTiles(nullptr, keys));
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(1, set->missingCount());
    EXPECT_EQ(6, set->missing()[0]->x);
    ASSERT_EQ(1, set->tileCount());
    EXPECT_FALSE(exists("5_6_4.plx"));
    EXPECT_TRUE(exists("5_7_4.plx"));
    Tile* found = set->tiles()[0];
    set->setOwnsTiles(false);
    set.reset();
    delete found;
}

// A limit of 0 or less never makes the folder; any limit above 0 does.
TEST_F(FileCacheTest, CacheFolderOnlyWithALimitAboveZero) {
    FileTileSource off;
    off.init(String(u"\\Other\\TileCache"), 0);
    EXPECT_EQ(nullptr, off.getDirectory());
    EXPECT_NE(0, access(root.file("Other").c_str(), F_OK));
    EXPECT_EQ(nullptr, off.getTile(nullptr, 1, 1, 1));
    ASSERT_EQ(0, mkdir(root.file("Other").c_str(), 0700));
    FileTileSource on;
    on.init(String(u"\\Other\\TileCache"), 1);
    ASSERT_NE(nullptr, on.getDirectory());
    EXPECT_EQ(0, access(root.file("Other/TileCache").c_str(), F_OK));
    ASSERT_TRUE(cache->waitForJobs(5000));
}

TEST_F(FileCacheTest, FilesAreForTheUserOnly) {
    ASSERT_TRUE(store(1, 1, 1, "x"));
    struct stat st;
    ASSERT_EQ(0, stat(host("1_1_1.plx").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(root.file("TileCache").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

// The measured size is what the files take on disk, not the tiles' size in memory (a decoded image counts there).
TEST_F(FileCacheTest, UsedGrowsByTheBytesWritten) {
    std::vector<uint8_t> gif = imageFixture("gif_sequential.gif");
    std::unique_ptr<Tile> tile(makeTile(1, 0, 2, gif));
    ASSERT_NE(nullptr, tile->getImage(1));
    tile->setCredit(new String("cc"));
    ASSERT_TRUE(cache->storeTile(directory, tile.get()));
    EXPECT_EQ(static_cast<int64_t>(gif.size()) + 5, directory->getUsed());
    EXPECT_EQ(static_cast<int64_t>(bytesOf("2_1_0.plx").size()), directory->getUsed());
}

TEST_F(FileCacheTest, MeasuringCountsAndDeletesEmptyFiles) {
    root.write("TileCache/1_0_0.plx", std::string("\0\0\1abc", 6));
    root.write("TileCache/1_1_0.plx", std::string("\0\0\1abcdef", 9));
    root.write("TileCache/1_2_0.plx", "");
    FileTileSource source;
    source.init(String(CACHE_PATH), 1000000);
    ASSERT_TRUE(cache->waitForJobs(5000));
    EXPECT_EQ(3, source.tileCount()) << "the empty file still counts";
    EXPECT_EQ(15, directory->getUsed());
    EXPECT_FALSE(exists("1_2_0.plx"));
}

// Ten files written one second apart; the folder over its limit loses the three oldest.
TEST_F(FileCacheTest, TenFilesOverTheLimitLoseTheThreeOldest) {
    const int64_t t0 = 1765000000000LL;
    for (int i = 0; i < 10; i++) {
        clockAt(t0 + i * 1000);
        ASSERT_TRUE(store(i, 0, 9, std::string(100, 'a')));
    }
    int64_t size = directory->getUsed() / 10;
    trimTo(size * 15 / 2);
    std::set<std::string> left = files();
    EXPECT_EQ(7u, left.size());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(0u, left.count("9_" + std::to_string(i) + "_0.plx")) << i;
    EXPECT_EQ(7, directory->getFileCount());
    EXPECT_EQ(7 * size, directory->getUsed());
}

// Reading a tile is a use (its access time is stamped whatever the mount options): the read tile outlives
// newer ones that were not read.
TEST_F(FileCacheTest, ALoadIsAUse) {
    const int64_t t0 = 1765000000000LL;
    for (int i = 0; i < 10; i++) {
        clockAt(t0 + i * 1000);
        ASSERT_TRUE(store(i, 0, 9, std::string(100, 'a')));
    }
    clockAt(t0 + 60000);
    ASSERT_NE(nullptr, load(0, 0, 9));
    int64_t size = directory->getUsed() / 10;
    trimTo(size * 15 / 2);
    std::set<std::string> left = files();
    EXPECT_EQ(1u, left.count("9_0_0.plx"));
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(0u, left.count("9_" + std::to_string(i) + "_0.plx")) << i;
}

// Access times are compared whole: cut to 32 bits (429 seconds of 100 ns) a time wraps, and the newer file here
// would look older.
TEST_F(FileCacheTest, AccessTimesAreComparedAsWhole64BitTimes) {
    auto fileTime = [](int64_t millis) { return static_cast<uint64_t>(millis + 11644473600000LL) * 10000ull; };
    int64_t t = 1765000000000LL;
    while ((fileTime(t) & 0xFFFFFFFFull) < 0xC0000000ull)
        t++;
    ASSERT_LT(fileTime(t + 300000) & 0xFFFFFFFFull, fileTime(t) & 0xFFFFFFFFull);
    clockAt(t);
    ASSERT_TRUE(store(1, 0, 9, "older"));
    clockAt(t + 300000);
    ASSERT_TRUE(store(2, 0, 9, "newer"));
    trimTo(directory->getUsed() * 3 / 4);
    EXPECT_EQ((std::set<std::string>{"9_2_0.plx"}), files());
}

// A trim deletes one file at least (two files x 0.3 is none) and goes on until the folder is within its limit.
TEST_F(FileCacheTest, TrimDeletesAtLeastOneAndGoesOnUntilWithinTheLimit) {
    clockAt(1765000000000LL);
    ASSERT_TRUE(store(1, 0, 9, std::string(100, 'a')));
    clockAt(1765000001000LL);
    ASSERT_TRUE(store(2, 0, 9, std::string(100, 'a')));
    int64_t size = directory->getUsed() / 2;
    trimTo(size * 3 / 2);
    EXPECT_EQ((std::set<std::string>{"9_2_0.plx"}), files());
    directory->setLimit(int64_t(1) << 40);
    for (int i = 3; i < 13; i++) {
        clockAt(1765000000000LL + i * 1000);
        ASSERT_TRUE(store(i, 0, 9, std::string(100, 'a')));
    }
    trimTo(size * 5 / 2);
    EXPECT_EQ((std::set<std::string>{"9_11_0.plx", "9_12_0.plx"}), files());
    EXPECT_EQ(2 * size, directory->getUsed());
}

// Measuring and trimming touch only regular files named like tiles, and follow no link.
TEST_F(FileCacheTest, OnlyTileFilesAreTouchedAndLinksAreNotFollowed) {
    root.write("outside.dat", std::string(5000, 'o'));
    root.write("TileCache/notes.txt", std::string(5000, 'n'));
    root.write("TileCache/1_2_3.plx.bak", std::string(5000, 'b'));
    root.write("TileCache/abc_1_2.plx", std::string(5000, 'c'));
    root.write("TileCache/1_2_3_4.plx", std::string(5000, 'd'));
    ASSERT_EQ(0, mkdir(host("4_5_6.plx").c_str(), 0700));
    ASSERT_EQ(0, symlink(root.file("outside.dat").c_str(), host("7_8_9.plx").c_str()));
    for (int i = 0; i < 3; i++)
        root.write("TileCache/2_" + std::to_string(i) + "_0.plx", std::string("\0\0\1tile", 7));
    FileTileSource source;
    source.init(String(CACHE_PATH), 1000000);
    ASSERT_TRUE(cache->waitForJobs(5000));
    EXPECT_EQ(3, source.tileCount());
    EXPECT_EQ(21, directory->getUsed());
    trimTo(1);
    EXPECT_EQ((std::set<std::string>{"notes.txt", "1_2_3.plx.bak", "abc_1_2.plx", "1_2_3_4.plx", "4_5_6.plx",
                                     "7_8_9.plx"}),
              files());
    EXPECT_EQ(5000u, root.read("outside.dat").size());
    EXPECT_EQ(0, directory->getUsed());
    EXPECT_TRUE(FileCache::isTileFileName(u"-1_-20_300.plx", 14));
    EXPECT_FALSE(FileCache::isTileFileName(u"1__3.plx", 8));
    EXPECT_FALSE(FileCache::isTileFileName(u"1_2_12345678901.plx", 19));
}

// While the folder's lock is held, trims asked for again and again start one job; it runs on a thread named
// "FileCache" under the registry instance "FileCacheSingleton".
TEST_F(FileCacheTest, OneTrimJobAtATimeOnAFileCacheThread) {
    EXPECT_EQ(static_cast<Object*>(cache), GlobalContext::getObject(String("FileCacheSingleton")));
    EXPECT_TRUE(cache->getName().equals(u"FileCacheSingleton"));
    ASSERT_TRUE(store(1, 0, 9, std::string(100, 'a')));
    ASSERT_TRUE(store(2, 0, 9, std::string(100, 'a')));
    directory->lock();
    directory->limit = 1;
    for (int i = 0; i < 5; i++)
        cache->checkFileCacheSize(directory);
    EXPECT_EQ(1, cache->jobCount());
    bool named = false;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(nullptr, tasks);
    while (dirent* e = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "FileCache";
    }
    closedir(tasks);
    directory->unlock();
    EXPECT_TRUE(named);
    ASSERT_TRUE(cache->waitForJobs(5000));
    EXPECT_TRUE(files().empty());
    cache->checkFileCacheSize(nullptr);
    EXPECT_NE(std::string::npos, logText().find("FileCache::checkFileCacheSize() : Unknown (unregistered) directory: "));
}

// A write that fails part way (here: the file size limit of the process) leaves no partial file behind, which
// would otherwise be served as a cut tile for good.
TEST_F(FileCacheTest, AWriteErrorDeletesThePartialFile) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(std::exit(storeBeyondTheFileSizeLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A store that the process does not outlive (a crash, a kill, the file size limit) leaves no cut tile under the tile's
// name, which every later run would serve and no later store would replace; the tile can be stored whole afterwards.
TEST_F(FileCacheTest, AStoreEndedPartWayLeavesNoTileBehind) {
    ASSERT_TRUE(storeEndedPartWay());
    EXPECT_EQ(nullptr, load(1, 1, 1));
    EXPECT_FALSE(exists("1_1_1.plx"));
    ASSERT_TRUE(store(1, 1, 1, std::string(1000, 'y')));
    std::unique_ptr<Tile> tile = load(1, 1, 1);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(std::string(1000, 'y'), dataOf(tile.get()));
    EXPECT_EQ((std::set<std::string>{"1_1_1.plx"}), files());
}

// A job whose thread cannot be made is not counted as running: the trim stays possible (the next check over the
// limit trims) and nothing is left for the registry to wait for.
TEST_F(FileCacheTest, AJobWhoseThreadCannotBeMadeLeavesNothingPending) {
    ASSERT_TRUE(store(1, 0, 9, std::string(100, 'a')));
    ASSERT_TRUE(store(2, 0, 9, std::string(100, 'a')));
    plat::failNextThreadCreation(11);
    cache->startJob(directory, FileCache::JOB_MEASURE);
    EXPECT_EQ(0, cache->jobCount());
    directory->setLimit(1);
    plat::failNextThreadCreation(11);
    cache->checkFileCacheSize(directory);
    EXPECT_EQ(0, cache->jobCount());
    EXPECT_EQ(2u, files().size());
    cache->checkFileCacheSize(directory);
    ASSERT_TRUE(cache->waitForJobs(5000));
    EXPECT_TRUE(files().empty());
}

// The registry deleted while a job it gave up waiting for still runs (held here on the folder's lock): the job
// ends alone afterwards and touches nothing that went with the registry.
TEST_F(FileCacheTest, AJobLeftByADeletedRegistryEndsAlone) {
    ASSERT_TRUE(store(1, 0, 9, std::string(100, 'a')));
    directory->lock();
    cache->startJob(directory, FileCache::JOB_MEASURE);
    FileCache::shutdownInstance();
    EXPECT_EQ(1u, countOf(logText(), "FileCache::~FileCache() : jobs still running")) << logText();
    directory->unlock();
    EXPECT_TRUE(within5s([] { return runningThreadsNamed("FileCache") == 0; }));
}
