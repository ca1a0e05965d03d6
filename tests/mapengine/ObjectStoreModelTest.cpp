// Object store against a plain list of boxes: random inserts, moves, deletes and area queries at several depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <vector>

#include "mapengine/ObjectQuery.h"
#include "mapengine/ObjectStore.h"
#include "mawt/Rectangle.h"
#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "protocol/FieldCodecs.h"

namespace {

// Reads back what writeIntBE stored. Each byte is widened to unsigned before its shift, so a first
// byte of 0x80 or more never shifts into a sign bit; FF FF FF FF gives -1.
int be32(const unsigned char* p) {
    return static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// Here w may be negative in a stored box but h never is, which leaves h = -1 free as the deletion
// mark in the staged map below.
struct Box {
    int x, y, w, h;
};

// Inclusive on every side, as the map's cursor tests records; a negative width reaches left of the anchor.
bool meets(const Box& b, const Rectangle& r) {
    // The x range is put in ascending order first: x = 100 with w = -30 covers 70 to 100. Sums are
    // taken in 64 bits so that no corner can wrap.
    int64_t x0 = std::min<int64_t>(b.x, int64_t(b.x) + b.w), x1 = std::max<int64_t>(b.x, int64_t(b.x) + b.w);
    return int64_t(r.x) <= x1 && x0 <= int64_t(r.x) + r.width && int64_t(r.y) <= int64_t(b.y) + b.h &&
           b.y <= int64_t(r.y) + r.height;
}

// One parameter set: the raster side is 2^bits, and depths holds one tree depth for each layer, so
// its size is also the layer count.
struct Depths {
    const char* name;
    int bits;
    std::vector<int> depths;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Depths;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const Depths& d, std::ostream* os) { *os << d.name; }

class ObjectStoreModel : public ::testing::TestWithParam<Depths> {};

// Puts and deletions go to the store and to a staged map; a commit carries both over, so queries
// in between must still see the last committed state. Only ids and boxes are compared, not the
// order in which the query hands them out.
TEST_P(ObjectStoreModel, AgreesWithAPlainList) {
    const Depths& p = GetParam();
    const int layers = static_cast<int>(p.depths.size());
    int maxDepth = 0;
    for (int d : p.depths)
        maxDepth = d > maxDepth ? d : maxDepth;
    // The pool is declared outside the inner block because the store must be destroyed before the
    // pool's blocks are counted at the end.
    MemoryManager pool(4096);
    {
        ObjectStore store(&pool);
        ASSERT_TRUE(store.configure(p.bits, 2, maxDepth, layers, p.depths.data()));
        const int side = 1 << p.bits;
        // A fixed seed makes a failing step repeatable with the same build. Every draw comes from
        // this one generator, so adding or removing one changes all steps after it.
        std::mt19937 rng(12345u + static_cast<unsigned>(p.bits));
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // A crowd of short boxes a few thousand units across: on a large raster it fills a few cells of the deepest
        // levels, whose records are then found through their box arrays.
        const int crowdX = side / 3 + 77, crowdY = side / 2 + 1234 % (side / 4 + 1);
        const int crowdSide = std::min(side / 8, 2400);
        auto randomBox = [&]() {
            Box b;
            int kind = uniform(0, 9);
            // On a side of 4096 or less these kinds fall through to the general case and become
            // points.
            if (kind < 3 && side > 4096) {
                b.x = crowdX + uniform(0, crowdSide);
                b.y = crowdY + uniform(0, crowdSide);
                b.w = uniform(0, 2) == 0 ? -uniform(0, 160) : uniform(0, 160);
                b.h = uniform(0, 160);
                return b;
            }
            // Kinds up to 3 are points, 4 to 7 reach at most side / 64 and the last two at most
            // side / 2: for a side of 4096 that is 0, 64 and 2048.
            int extent = kind < 4 ? 0 : kind < 8 ? side / 64 : side / 2;
            // Corners may lie left of or above the raster, and extents may pass its far edges, so
            // boxes that fit no cell below the root occur too.
            b.x = uniform(-side / 16, side - 1);
            b.y = uniform(-side / 16, side - 1);
            b.w = uniform(0, extent);
            b.h = uniform(0, extent);
            return b;
        };
        std::vector<std::map<int, Box>> model(static_cast<size_t>(layers));
        // A later change to the same id in the same layer overwrites the earlier one, matching the
        // store, which keeps only the last staged version.
        std::map<std::pair<int, int>, Box> staged;  // (layer, id) -> box; h = -1 marks a deletion
        int queries = 0, hits = 0;
        for (int step = 0; step < 6000; ++step) {
            // Of 100 draws about 45 put, 15 delete, 10 commit and 30 query, so 6000 steps give
            // some 1800 queries, well above the 1000 demanded at the end.
            int op = uniform(0, 99);
            int layer = uniform(0, layers - 1);
            if (op < 45) {
                // Insert or replace (ids repeat, so some are moves and in-place changes).
                int id = uniform(0, 1500);
                Box b = randomBox();
                // The store takes this buffer over with put, so it is not freed here.
                unsigned char* r = static_cast<unsigned char*>(mbaseMalloc(20));
                writeIntBE(r, 0, id);
                writeIntBE(r, 4, b.x);
                writeIntBE(r, 8, b.y);
                writeIntBE(r, 12, b.w);
                writeIntBE(r, 16, b.h);
                store.put(layer, r, 20, store.computeKey(b.x, b.y, b.w, b.h, layer));
                staged[{layer, id}] = b;
            } else if (op < 60) {
                int id = uniform(0, 1500);
                // A null record stages a deletion, and the last argument is then the id instead of
                // a cell key. The id may be absent, which must change nothing.
                store.put(layer, nullptr, 0, id);
                staged[{layer, id}] = Box{0, 0, 0, -1};
            } else if (op < 70) {
                store.commit();
                for (auto& s : staged) {
                    if (s.second.h < 0)
                        model[s.first.first].erase(s.first.second);
                    else
                        model[s.first.first][s.first.second] = s.second;
                }
                staged.clear();
            } else {
                // Up to three rectangles, from a few units to a quarter of the raster.
                Rectangle rects[3];
                int n = uniform(1, 3);
                for (int i = 0; i < n; ++i) {
                    int size = uniform(0, 2) == 0 ? uniform(0, 8) : uniform(0, side / 4);
                    // Sizes of zero are wanted: with inclusive bounds they are point probes. The
                    // order in which the arguments are drawn is up to the compiler, so the
                    // sequence can differ between builds.
                    rects[i] = Rectangle(uniform(-side / 8, side), uniform(-side / 8, side), size, uniform(0, size + 1));
                    // Small squares in the crowd, where the boxes are read from their arrays.
                    if (side > 4096 && uniform(0, 1) == 0) {
                        size = uniform(0, 200);
                        rects[i] = Rectangle(crowdX + uniform(-100, crowdSide), crowdY + uniform(-100, crowdSide), size,
                                             size);
                    }
                }
                // A set, because a box that meets two of the rectangles must still be expected
                // once.
                std::set<int> expected;
                for (auto& o : model[layer])
                    for (int i = 0; i < n; ++i)
                        if (meets(o.second, rects[i]))
                            expected.insert(o.first);
                std::set<int> got;
                ObjectQuery q;
                q.init(&store, layer, rects, n);
                const unsigned char* block;
                int offset, length;
                // The query is loose and may hand out records that meet no rectangle, so each one
                // is tested again from its own bytes before it counts as a hit.
                while (q.next(block, offset, length)) {
                    const unsigned char* r = block + offset;
                    Box b{be32(r + 4), be32(r + 8), be32(r + 12), be32(r + 16)};
                    bool inside = false;
                    for (int i = 0; i < n; ++i)
                        inside = inside || meets(b, rects[i]);
                    int id = be32(r);
                    // This holds for near misses as well, so a deleted record that is still handed
                    // out fails even when it lies outside the rectangles.
                    ASSERT_TRUE(model[layer].count(id)) << "record of an id the model does not hold: " << id;
                    if (inside) {
                        EXPECT_TRUE(got.insert(id).second) << "id handed out twice: " << id;
                    }
                }
                ASSERT_EQ(got, expected) << p.name << " step " << step;
                ++queries;
                hits += static_cast<int>(got.size());
            }
            // True at steps 499, 999 and so on up to 5999. Changes still staged are in neither the
            // model nor the store's counts, so no commit is needed first.
            if (step % 500 == 499) {
                for (int l = 0; l < layers; ++l) {
                    ASSERT_EQ(store.getObjectCount(l), static_cast<int>(model[l].size()));
                    // Each 20-byte record is counted with four bytes more.
                    EXPECT_EQ(store.getStoredBytes(l), 24 * static_cast<int64_t>(model[l].size()));
                    for (auto& o : model[l]) {
                        int offset, length;
                        const unsigned char* block = store.findRecord(o.first, l, offset, length);
                        // Must stop the test on null, since the next line reads through the
                        // pointer.
                        ASSERT_NE(block, nullptr) << "layer " << l << " id " << o.first;
                        ASSERT_EQ(be32(block + offset + 4), o.second.x);
                    }
                }
                // The pool may move every block between rounds.
                pool.compact();
            }
        }
        EXPECT_GT(queries, 1000);
        // More than one hit per query on average shows that the comparisons were not mostly
        // between empty sets.
        EXPECT_GT(hits, queries);
    }
    EXPECT_EQ(pool.getBlockCount(), 0);
}

// A level d cell is 2^(bits - 2d) units wide, so depth 7 on 15 bits goes down to cells of 2 units.
INSTANTIATE_TEST_SUITE_P(Depths, ObjectStoreModel,
                         ::testing::Values(Depths{"root only", 12, {0}}, Depths{"one level", 12, {1, 0}},
                                           Depths{"mixed", 16, {3, 0, 5}}, Depths{"deepest", 20, {7, 2}},
                                           Depths{"odd bits", 15, {7, 4}},
                                           Depths{"three layers deep", 16, {4, 3, 5}},
                                           Depths{"raster 2 to 15", 15, {2, 5}}, Depths{"raster 2 to 16", 16, {2, 7}},
                                           Depths{"raster 2 to 17", 17, {2, 3}}, Depths{"raster 2 to 20", 20, {4, 7}},
                                           Depths{"raster 2 to 24", 24, {2, 7}}, Depths{"raster 2 to 30", 30, {3, 7}}),
                         [](const ::testing::TestParamInfo<Depths>& info) {
                             // gtest takes only letters, digits and underscores in a parameter
                             // name, so "root only" becomes root_only; the names must also stay
                             // distinct.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

}  // namespace
