// bench-libs: mapengine lmdb sqlite3
// The map store's record files, and its object store (objects by id through the id index and the cells), beside
// LMDB and SQLite (WAL, synchronous FULL) on the same keys and values: random record reads, and commits that
// replace a few records, with the fsyncs each commit costs counted for all of them.
#include "mapengine/PersistentObjectStore.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreFileSet.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "mbase/System.h"
#include "protocol/FieldCodecs.h"
#include "platform/fs/DevicePath.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Every fsync and fdatasync of the process, ours and the libraries', passes through these counters.
static std::atomic<long> syncCalls{0};

// Defined in the program itself, this takes the place of the C library's fsync for the shared
// libraries as well. RTLD_NEXT finds the next definition in load order, the real one; the static
// local looks it up once, at the first call.
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++syncCalls;
    return real(fd);
}

// Counted apart from fsync because a library may use either call; both add to the same counter,
// before the real call, so a sync that fails is counted too.
extern "C" int fdatasync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    ++syncCalls;
    return real(fd);
}

namespace {

// Keys run from 0 to KEYS - 1 and serve unchanged as index into offsets, as LMDB key bytes, as
// SQLite primary key and as object id.
const int KEYS = 2000;
const int READS_PER_ITERATION = 256;
const int CHANGES_PER_COMMIT = 8;

// Map-like values of 64 to 1024 bytes: numbers in text, partly compressible.
std::string valueFor(unsigned seed) {
    std::mt19937 random(seed);
    std::string s;
    // random() % 961 gives 0 to 960, so the length is 64 to 1024. The loop may run past it by part
    // of a number, which resize cuts off. The same seed gives the same bytes, so each store can
    // make its value by itself.
    size_t n = 64 + random() % 961;
    while (s.size() < n)
        s += std::to_string(random() % 100000) + (random() % 3 == 0 ? ";" : ",");
    s.resize(n);
    return s;
}

// A check sum of the values of keys read from LMDB in one read transaction.
long readLmdbKeys(MDB_env* env, MDB_dbi dbi, const std::vector<int>& keys) {
    long sum = 0;
    MDB_txn* txn;
    mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    for (int key : keys) {
        // The key is passed as the bytes of the int in memory, the same form in which the commits
        // store it.
        MDB_val k{sizeof(key), &key};
        MDB_val d;
        if (mdb_get(txn, dbi, &k, &d) != 0)
            std::abort();
        // Length plus the middle byte: a value of 64 bytes adds 64 and byte 32. The other stores'
        // reads use the same formula, so the sums can be compared. mv_data points into LMDB's map
        // and holds only until the transaction ends.
        sum += static_cast<long>(d.mv_size) + static_cast<const unsigned char*>(d.mv_data)[d.mv_size / 2];
    }
    mdb_txn_abort(txn);
    return sum;
}

// Three stores in one temporary folder, holding the same keys. Their commit methods take the bytes
// from value(), so equal keys committed under an unchanged generation leave equal values in each.
struct Stores {
    std::string folder;
    StoreFileSet ours;
    // The place of each key's record in the data file, by key; 0 means that the key has no record
    // yet.
    std::vector<int> offsets;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* replace = nullptr;
    // Part of every value's seed: raising it gives all keys new values, and both sides of a
    // comparison must commit before it is raised again.
    unsigned generation = 1;

    Stores() {
        System::init();
        StoreFileSet::setCommitWait(0);
        // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/ostrel-storebench-XXXXXX";
        folder = mkdtemp(pattern);
        plat::setDeviceRoot(folder);
        Exception* err = nullptr;
        if (!ours.open(String("\\map"), true, err))
            std::abort();
        mdb_env_create(&env);
        // The map size is the upper limit of the database, here 1 GiB; LMDB refuses writes that
        // would outgrow it.
        mdb_env_set_mapsize(env, 1u << 30);
        mdb_env_open(env, folder.c_str(), 0, 0600);
        sqlite3_open((folder + "/map.sqlite").c_str(), &db);
        // With synchronous=FULL the write-ahead log is synced at each commit; under NORMAL it
        // would not be, and the commit times would compare different guarantees.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                         "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB);", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k=?", -1, &select, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t(k, v) VALUES(?, ?)", -1, &replace, nullptr);
        offsets.assign(KEYS, 0);
        std::vector<int> all(KEYS);
        for (int k = 0; k < KEYS; ++k)
            all[k] = k;
        // The first commit fills each store with all keys. It also sets offsets and dbi, which the
        // reads depend on.
        commitOurs(all);
        commitLmdb(all);
        commitSqlite(all);
    }

    ~Stores() {
        // Statements go before the connection, since sqlite3_close refuses to close while any is
        // unfinalized. The folder is removed last, after all three stores are closed.
        sqlite3_finalize(select);
        sqlite3_finalize(replace);
        sqlite3_close(db);
        mdb_env_close(env);
        ours.close();
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            std::perror("rm");
    }

    // Keys stay below 100003, so two generations do not share a seed before the unsigned product
    // wraps: key 5 has seed 100008 in generation 1 and 200011 in generation 2.
    std::string value(int key) const { return valueFor(generation * 100003u + static_cast<unsigned>(key)); }

    void commitOurs(const std::vector<int>& keys) {
        Exception* err = nullptr;
        RecordFile* dat = ours.getDataFile();
        for (int key : keys) {
            // A record is replaced by removing the old one and writing a new one, whose offset
            // must be kept for later reads. A key drawn twice in one commit removes the record
            // written a moment before and writes the same bytes again.
            if (offsets[key])
                dat->remove(offsets[key], err);
            std::string v = value(key);
            offsets[key] = dat->writeRecord(reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()), err);
        }
        // err is looked at once, after all the changes. The four commit steps run in this order,
        // and the first that fails ends the program.
        if (err || !ours.prepareCommit(err) || !ours.writeLog(err) || !ours.applyCommit(err) || !ours.clearLog(err))
            std::abort();
    }

    void commitLmdb(const std::vector<int>& keys) {
        MDB_txn* txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        // A null name opens the environment's main database. The handle becomes usable by other
        // transactions once this one commits, which is why readLmdb needs an earlier commit.
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        for (int key : keys) {
            std::string v = value(key);
            MDB_val k{sizeof(key), &key};
            MDB_val d{v.size(), const_cast<char*>(v.data())};
            // mdb_put copies key and value into the database, so v may go at the end of the round.
            mdb_put(txn, dbi, &k, &d, 0);
        }
        if (mdb_txn_commit(txn) != 0)
            std::abort();
    }

    void commitSqlite(const std::vector<int>& keys) {
        // One explicit transaction for all the keys; without it each INSERT would be a commit of
        // its own, with its own sync.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int key : keys) {
            std::string v = value(key);
            sqlite3_bind_int(replace, 1, key);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as v does not outlive the round.
            sqlite3_bind_blob(replace, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            sqlite3_step(replace);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(replace);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }

    long readOurs(const std::vector<int>& keys) {
        long sum = 0;
        RecordFile* dat = ours.getDataFile();
        for (int key : keys) {
            Exception* err = nullptr;
            int length = 0;
            const unsigned char* bytes = dat->readRecord(offsets[key], &length, err);
            if (err)
                std::abort();
            sum += length + bytes[length / 2];
        }
        return sum;
    }

    long readLmdb(const std::vector<int>& keys) { return readLmdbKeys(env, dbi, keys); }

    long readSqlite(const std::vector<int>& keys) {
        long sum = 0;
        for (int key : keys) {
            sqlite3_bind_int(select, 1, key);
            if (sqlite3_step(select) != SQLITE_ROW)
                std::abort();
            int length = sqlite3_column_bytes(select, 0);
            // The blob's pointer is good only until the statement is reset or stepped, so the byte
            // is taken before the reset.
            sum += length + static_cast<const unsigned char*>(sqlite3_column_blob(select, 0))[length / 2];
            sqlite3_reset(select);
        }
        return sum;
    }
};

// The first call builds and fills all three stores. Benchmarks call it ahead of their timed loop,
// so that this work is not measured.
Stores& stores() {
    static Stores s;
    return s;
}

// Draws with repetition, so a key can occur more than once. The generator is the caller's and
// moves on, so its next call gets other keys.
std::vector<int> randomKeys(std::mt19937& random, int n) {
    std::vector<int> keys(static_cast<size_t>(n));
    for (int& k : keys)
        k = static_cast<int>(random() % KEYS);
    return keys;
}

// Both sides read the same random keys; ours and reference answer a check sum of what they read.
template <typename Ours, typename Reference>
void readsBeside(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
    Stores& s = stores();
    // A fixed seed, so each read benchmark uses the same 256 keys, drawn once and read again in
    // every iteration.
    std::mt19937 random(7);
    std::vector<int> keys = randomKeys(random, READS_PER_ITERATION);
    long checkOurs = 0, checkReference = 0;
    timeSideBySide(state, counter, [&] { checkOurs = ours(s, keys); }, [&] { checkReference = reference(s, keys); });
    // Compares the sums of the last iteration, outside the timing; this also keeps the reads from
    // being optimized away.
    if (checkOurs != checkReference)
        state.SkipWithError("the stores answered different bytes");
}

long readOurs(Stores& s, const std::vector<int>& keys) { return s.readOurs(keys); }

void BM_RandomReads_Lmdb(benchmark::State& state) {
    readsBeside(state, "lmdb/ours", readOurs,
                [](Stores& s, const std::vector<int>& k) { return s.readLmdb(k); });
}

void BM_RandomReads_Sqlite(benchmark::State& state) {
    readsBeside(state, "sqlite/ours", readOurs,
                [](Stores& s, const std::vector<int>& k) { return s.readSqlite(k); });
}

// Each iteration replaces the same few keys with the same new values in ours and in the reference; whichever side
// runs first in the iteration draws the keys and the next generation of values.
template <typename Ours, typename Reference>
void commitsBeside(benchmark::State& state, const char* counter, const char* syncCounter, unsigned seed, Ours ours,
                   Reference reference) {
    Stores& s = stores();
    std::mt19937 random(seed);
    std::vector<int> keys;
    bool drawn = false;
    auto keysOfThisIteration = [&] {
        // Called twice in an iteration: the first call turns drawn to true and draws, the second
        // turns it back and leaves the keys alone. This holds whichever side comes first. The
        // drawing falls into the first side's time, and the alternating order spreads it over
        // both.
        drawn = !drawn;
        if (!drawn)
            return;
        ++s.generation;
        keys = randomKeys(random, CHANGES_PER_COMMIT);
    };
    long oursSyncs = 0, referenceSyncs = 0, commits = 0;
    timeSideBySide(
        state, counter,
        [&] {
            keysOfThisIteration();
            // The counter is for the whole process, so each side takes the difference over its own
            // commit.
            long before = syncCalls.load();
            ours(s, keys);
            oursSyncs += syncCalls.load() - before;
            // Counted on one side only: each iteration runs both sides once, so this number
            // divides both sync counts. 400 syncs over 200 commits would give 2.
            ++commits;
        },
        [&] {
            keysOfThisIteration();
            long before = syncCalls.load();
            reference(s, keys);
            referenceSyncs += syncCalls.load() - before;
        });
    state.counters["fsyncs_per_commit_ours"] = static_cast<double>(oursSyncs) / static_cast<double>(commits);
    state.counters[syncCounter] = static_cast<double>(referenceSyncs) / static_cast<double>(commits);
}

void commitOurs(Stores& s, const std::vector<int>& keys) { s.commitOurs(keys); }

void BM_Commits_Lmdb(benchmark::State& state) {
    commitsBeside(state, "lmdb/ours", "fsyncs_per_commit_lmdb", 11, commitOurs,
                  [](Stores& s, const std::vector<int>& k) { s.commitLmdb(k); });
}

void BM_Commits_Sqlite(benchmark::State& state) {
    commitsBeside(state, "sqlite/ours", "fsyncs_per_commit_sqlite", 11, commitOurs,
                  [](Stores& s, const std::vector<int>& k) { s.commitSqlite(k); });
}

// The object store holds each value as an object record of id = key (its box, then the value) in one layer.
struct Objects {
    // Five integers of four bytes: the key, x, y and twice 10, at offsets 0, 4, 8, 12 and 16.
    static constexpr int BOX = 20;
    // Declared before store, whose initializer takes its address, and so also destroyed after the
    // store is deleted.
    MemoryManager pool{4096};
    PersistentObjectStore* store = new PersistentObjectStore(&pool);

    Objects() {
        // Calling stores() here completes it before this object, so at exit it is destroyed later
        // and its folder is still there while the object store closes.
        Stores& s = stores();
        int depth = 4;
        if (!store->openFiles(String("\\objects"), 3, true) || !store->configure(16, 2, 4, 1, &depth))
            std::abort();
        std::vector<int> all(KEYS);
        for (int k = 0; k < KEYS; ++k)
            all[k] = k;
        commit(s, all);
    }
    ~Objects() { delete store; }

    // Stages the object of key with value (a heap copy, as the store takes it).
    static void stage(PersistentObjectStore* store, int key, const std::string& v) {
        // The place depends on the key alone, so a new value keeps its object's box: key 1999
        // gives x = 73963 % 60000 = 13963 and y = 181909 % 60000 = 1909. computeKey below gets the
        // same box as the record.
        int x = key * 37 % 60000, y = key * 91 % 60000;
        unsigned char* record = static_cast<unsigned char*>(mbaseMalloc(BOX + v.size()));
        writeIntBE(record, 0, key);
        writeIntBE(record, 4, x);
        writeIntBE(record, 8, y);
        writeIntBE(record, 12, 10);
        writeIntBE(record, 16, 10);
        std::copy(v.begin(), v.end(), record + BOX);
        store->put(0, record, BOX + static_cast<int>(v.size()), store->computeKey(x, y, 10, 10, 0));
    }

    void commit(Stores& s, const std::vector<int>& keys) {
        for (int key : keys)
            stage(store, key, s.value(key));
        store->commit();
        if (!store->commitAll())
            std::abort();
    }

    // A check sum of the values of keys, looked up by id as the map does.
    static long read(PersistentObjectStore* store, const std::vector<int>& keys) {
        // All lookups are queued first and loaded by one loadQueued; findRecord then fetches each
        // object from what was loaded.
        for (int key : keys)
            store->queueIdLookup(key, 0);
        if (!store->loadQueued())
            std::abort();
        long sum = 0;
        for (int key : keys) {
            int offset = 0, length = 0;
            const unsigned char* block = store->findRecord(key, 0, offset, length);
            if (!block)
                std::abort();
            // The length includes the box, which the other stores do not hold. A record of 84
            // bytes has a value of 64, whose middle byte is at offset + 20 + 32, so the sum
            // matches theirs.
            int n = length - BOX;
            sum += n + block[offset + BOX + n / 2];
        }
        return sum;
    }
    long read(const std::vector<int>& keys) { return read(store, keys); }
};

Objects& objects() {
    static Objects o;
    return o;
}

// READ_OBJECTS objects of the values' sizes in an object store of their own and in an LMDB environment of their own,
// each read whole by id: cold, the files just opened (the object store's cells and its record files' caches empty,
// LMDB's map just made; the system's page cache holds both), or warm, read again as they stand.
constexpr int READ_OBJECTS = 10000;

struct ColdAndWarm {
    MemoryManager pool{4096};
    PersistentObjectStore* store = nullptr;
    std::string lmdbFolder;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    std::vector<int> keys;

    ColdAndWarm() {
        Stores& s = stores();
        openOurs(true);
        lmdbFolder = s.folder + "/coldwarm";
        // LMDB does not create the environment's folder, so it has to exist before openLmdb.
        mkdir(lmdbFolder.c_str(), 0700);
        openLmdb();
        MDB_txn* txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        for (int key = 0; key < READ_OBJECTS; ++key) {
            std::string v = s.value(key);
            Objects::stage(store, key, v);
            MDB_val k{sizeof(key), &key};
            MDB_val d{v.size(), const_cast<char*>(v.data())};
            mdb_put(txn, dbi, &k, &d, 0);
            keys.push_back(key);
        }
        store->commit();
        if (!store->commitAll() || mdb_txn_commit(txn) != 0)
            std::abort();
        // Each key is read once, in an order unlike that of writing; the fixed seed keeps it the
        // same from run to run.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    }
    ~ColdAndWarm() {
        delete store;
        mdb_env_close(env);
    }

    void openOurs(bool create) {
        // The old store goes before the same files are opened again, taking its caches with it; at
        // the first call the pointer is null and delete does nothing. A new store is configured,
        // an existing one opens its tree.
        delete store;
        store = new PersistentObjectStore(&pool);
        int depth = 4;
        if (!store->openFiles(String("\\coldwarm"), 3, create) ||
            !(create ? store->configure(16, 2, 4, 1, &depth) : store->openTree()))
            std::abort();
    }
    void openLmdb() {
        // One process must not have the same LMDB environment open twice, so the old one is closed
        // first.
        if (env)
            mdb_env_close(env);
        mdb_env_create(&env);
        mdb_env_set_mapsize(env, 1u << 30);
        if (mdb_env_open(env, lmdbFolder.c_str(), 0, 0600) != 0)
            std::abort();
        MDB_txn* txn;
        mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        // Committed although nothing was written: aborting would close the handle just opened, and
        // dbi belongs to this new environment.
        mdb_txn_commit(txn);
    }
    long readOurs() { return Objects::read(store, keys); }
    long readLmdb() { return readLmdbKeys(env, dbi, keys); }
};

// Argument: 0 cold (each side opens its files again inside its time), 1 warm.
void BM_ObjectReadsColdAndWarm_Lmdb(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static keeps one filled pair of stores for all calls and both arguments.
    static ColdAndWarm* c = new ColdAndWarm();
    const bool cold = state.range(0) == 0;
    long checkOurs = 0, checkReference = 0;
    // One untimed read of each side, so that the warm case starts with filled caches and the cold
    // one with the files in the page cache.
    c->readOurs();
    c->readLmdb();
    timeSideBySide(
        state, "lmdb/ours",
        [&] {
            if (cold)
                c->openOurs(false);
            checkOurs = c->readOurs();
        },
        [&] {
            if (cold)
                c->openLmdb();
            checkReference = c->readLmdb();
        });
    state.SetLabel(cold ? "cold" : "warm");
    if (checkOurs != checkReference)
        state.SkipWithError("the stores answered different bytes");
}

template <typename Reference>
void objectReadsBeside(benchmark::State& state, const char* counter, Reference reference) {
    // Fetched before the timed loop, since the first call writes all the objects. They match the
    // reference only while both hold values of the same generation.
    Objects& o = objects();
    readsBeside(state, counter, [&o](Stores&, const std::vector<int>& keys) { return o.read(keys); }, reference);
}

void BM_ObjectReads_Lmdb(benchmark::State& state) {
    objectReadsBeside(state, "lmdb/ours", [](Stores& s, const std::vector<int>& k) { return s.readLmdb(k); });
}

void BM_ObjectReads_Sqlite(benchmark::State& state) {
    objectReadsBeside(state, "sqlite/ours",
                      [](Stores& s, const std::vector<int>& k) { return s.readSqlite(k); });
}

template <typename Reference>
void objectCommitsBeside(benchmark::State& state, const char* counter, const char* syncCounter, Reference reference) {
    Objects& o = objects();
    // The fixed seed gives both object commit benchmarks the same sequence of keys; the reference
    // replaces plain values, without box or cells.
    commitsBeside(state, counter, syncCounter, 13, [&o](Stores& s, const std::vector<int>& keys) { o.commit(s, keys); },
                  reference);
}

void BM_ObjectCommits_Lmdb(benchmark::State& state) {
    objectCommitsBeside(state, "lmdb/ours", "fsyncs_per_commit_lmdb",
                        [](Stores& s, const std::vector<int>& k) { s.commitLmdb(k); });
}

void BM_ObjectCommits_Sqlite(benchmark::State& state) {
    objectCommitsBeside(state, "sqlite/ours", "fsyncs_per_commit_sqlite",
                        [](Stores& s, const std::vector<int>& k) { s.commitSqlite(k); });
}

} // namespace

// Reads run first, while all stores hold the values of the first generation.
BENCHMARK(BM_ObjectReads_Lmdb);
BENCHMARK(BM_ObjectReads_Sqlite);
BENCHMARK(BM_ObjectReadsColdAndWarm_Lmdb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomReads_Lmdb);
BENCHMARK(BM_RandomReads_Sqlite);
// The count is fixed at 200, so each side replaces 200 * 8 = 1600 drawn keys, and the syncs per
// commit are averaged over the same number of commits in each benchmark.
BENCHMARK(BM_ObjectCommits_Lmdb)->Iterations(200);
BENCHMARK(BM_ObjectCommits_Sqlite)->Iterations(200);
BENCHMARK(BM_Commits_Lmdb)->Iterations(200);
BENCHMARK(BM_Commits_Sqlite)->Iterations(200);
