// The block heap of map data: sizes on a 64-bit host, reuse, splitting, compaction with forwarding, and a
// long random run checked against a simple model.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "mbase/MemoryManager.h"

namespace {

// 64-bit figures: a block has a one-word header, is rounded up to 8 bytes and takes at least the three words of
// a free block.
TEST(MemoryManagerTest, BlocksUseOneWordHeadersAndExactSizeReuse) {
    MemoryManager mm(4096);
    void* a = mm.alloc(4, 3, nullptr);  // 12 data bytes + 8 header = 20, rounded to 24
    intptr_t freeBytes = -1;
    EXPECT_EQ(4096 + 16, mm.getSize(&freeBytes));
    EXPECT_EQ(4096 - 24, freeBytes);
    mm.free(a);
    mm.getSize(&freeBytes);
    EXPECT_EQ(4096, freeBytes);
    void* b = mm.alloc(12, 1, nullptr);
    EXPECT_EQ(a, b);
    mm.free(b);
}

TEST(MemoryManagerTest, SplitsAChunkAndLeavesARestOfAtLeastOneFreeBlock) {
    MemoryManager mm(4096);
    void* a = mm.alloc(4000, 1, nullptr);  // 4008-byte block, 88 bytes stay free
    intptr_t freeBytes;
    mm.getSize(&freeBytes);
    EXPECT_EQ(88, freeBytes);
    void* b = mm.alloc(80, 1, nullptr);  // exactly the rest
    EXPECT_EQ(static_cast<char*>(a) + 4008, b);
    mm.getSize(&freeBytes);
    EXPECT_EQ(0, freeBytes);
    mm.free(a);
    mm.free(b);
}

TEST(MemoryManagerTest, ARequestAboveTheChunkSizeGetsAChunkOfBlockPlusHeader) {
    MemoryManager mm(1024);
    void* a = mm.alloc(2000, 1, nullptr);  // 2008-byte block in a 2032-byte chunk
    intptr_t freeBytes;
    EXPECT_EQ(2032 + 16, mm.getSize(&freeBytes));
    EXPECT_EQ(24, freeBytes);
    mm.free(a);
}

TEST(MemoryManagerTest, ChunkSizesAreRoundedUp) {
    MemoryManager mm(1001);
    void* a = mm.alloc(8, 1, nullptr);
    EXPECT_EQ(1008 + 16, mm.getSize(nullptr));
    mm.free(a);
    mm.setChunkSize(2001);
    mm.freeAll();
    EXPECT_EQ(0, mm.getSize(nullptr));
    EXPECT_EQ(0, mm.getBlockCount());
}

struct Node {
    Node* next;
    intptr_t value;
};
const int32_t kNodeOffsets[] = {0, -1};

TEST(MemoryManagerTest, CompactionMovesLiveBlocksAndRewritesRegisteredPointers) {
    MemoryManager mm(512);
    // Fill the oldest chunk with a list whose every other node is freed again.
    std::vector<Node*> kept;
    Node* head = nullptr;
    for (int i = 0; i < 10; ++i) {
        Node* n = static_cast<Node*>(mm.alloc(sizeof(Node), 1, kNodeOffsets));
        n->value = i;
        n->next = nullptr;
        if (i % 2 == 0) {
            n->next = head;
            head = n;
            kept.push_back(n);
        } else {
            mm.free(n);
        }
    }
    struct Root {
        Node* first;
        Node* second;
    } root = {head, kept[0]};
    const int32_t rootOffsets[] = {0, 8, -1};
    mm.addFixed(&root, rootOffsets);
    intptr_t freeBefore;
    intptr_t totalBefore = mm.getSize(&freeBefore);

    mm.compact();

    intptr_t freeAfter;
    intptr_t totalAfter = mm.getSize(&freeAfter);
    EXPECT_EQ(0, freeAfter);
    EXPECT_EQ(5 * 24 + 16, totalAfter);  // five 24-byte blocks, packed
    EXPECT_LT(totalAfter, totalBefore);
    EXPECT_NE(head, root.first);
    std::vector<intptr_t> values;
    for (Node* n = root.first; n; n = n->next) values.push_back(n->value);
    EXPECT_EQ((std::vector<intptr_t>{8, 6, 4, 2, 0}), values);
    EXPECT_EQ(0, root.second->value);
    EXPECT_EQ(nullptr, root.second->next);

    mm.removeFixed(&root);
    for (Node* n = root.first; n;) {
        Node* next = n->next;
        mm.free(n);
        n = next;
    }
}

TEST(MemoryManagerTest, CompactingAChunkWithoutFreeBlocksKeepsIt) {
    MemoryManager mm(48);
    void* a = mm.alloc(16, 1, nullptr);
    void* b = mm.alloc(16, 1, nullptr);
    mm.compact();
    EXPECT_EQ(48 + 16, mm.getSize(nullptr));
    mm.free(a);
    mm.free(b);
    mm.compact();  // nothing live: the chunk goes
    EXPECT_EQ(0, mm.getSize(nullptr));
}

// Each descriptor takes a slot of the manager's table; once it is full, blocks keep their descriptor in a second
// header word, and compaction rewrites the pointers of both kinds.
TEST(MemoryManagerTest, DescriptorsBeyondTheTableMakeTwoWordHeaders) {
    const int extra = 8;
    const int n = MemoryManager::MAX_INTERNED + extra;
    std::vector<std::array<int32_t, 2>> descriptors(n, std::array<int32_t, 2>{0, -1});
    MemoryManager mm(1 << 20);
    // roots[0]: a plain target block; roots[1 + i]: 16 bytes pointing at it, with descriptor i.
    std::vector<char*> roots(n + 1);
    std::vector<int32_t> rootOffsets;
    for (int i = 0; i <= n; ++i) rootOffsets.push_back(i * (int32_t)sizeof(char*));
    rootOffsets.push_back(-1);
    roots[0] = static_cast<char*>(mm.alloc(8, 1, nullptr));
    memset(roots[0], 0x5A, 8);
    for (int i = 0; i < n; ++i) {
        roots[1 + i] = static_cast<char*>(mm.alloc(16, 1, descriptors[i].data()));
        memcpy(roots[1 + i], &roots[0], sizeof(char*));
        memset(roots[1 + i] + 8, i & 0xFF, 8);
    }
    intptr_t freeBytes;
    intptr_t total = mm.getSize(&freeBytes);
    // 16 data bytes take 24 with one header word, 32 with two.
    EXPECT_EQ(24 + MemoryManager::MAX_INTERNED * 24 + extra * 32, total - 16 - freeBytes);
    mm.addFixed(roots.data(), rootOffsets.data());
    char* before = roots[0];
    mm.compact();
    EXPECT_NE(before, roots[0]);
    EXPECT_EQ(0x5A, (unsigned char)roots[0][7]);
    for (int i = 0; i < n; ++i) {
        char* target;
        memcpy(&target, roots[1 + i], sizeof target);
        ASSERT_EQ(roots[0], target) << "block " << i;
        ASSERT_EQ(i & 0xFF, (unsigned char)roots[1 + i][15]) << "block " << i;
        ASSERT_EQ(1, MemoryManager::countOf(roots[1 + i])) << "block " << i;
    }
    mm.removeFixed(roots.data());
    for (char* r : roots) mm.free(r);
    EXPECT_EQ(0, mm.getBlockCount());
}

TEST(MemoryManagerDeathTest, DestroyingWithLiveBlocksFails) {
    EXPECT_DEATH(
        {
            MemoryManager mm(256);
            mm.alloc(8, 1, nullptr);
        },
        "assertion failed: blocks == 0.*MemoryManager::~MemoryManager\\(\\): leaking 1 blocks");
}

TEST(MemoryManagerDeathTest, RemovingAnUnknownFixedRecordFails) {
    EXPECT_DEATH(
        {
            MemoryManager mm(256);
            int x;
            mm.removeFixed(&x);
        },
        "assertion failed: 0.*MemoryManager::removeFixed: pointer not found");
}

// Random allocations, frees and compactions; every live block is reached through a fixed root record
// and may point at another live block. After each step the contents and links must match the model.
TEST(MemoryManagerTest, RandomOperationsMatchAModel) {
    constexpr int kSlots = 48;
    struct Model {
        bool live = false;
        // Plain data: no layout descriptor, never rewritten.
        bool plain = false;
        intptr_t elementSize = 0;
        intptr_t count = 0;
        unsigned char fill = 0;
        std::vector<int> links;  // per element: slot index or -1
    };
    static const int32_t kLinkOffsets[] = {0, -1};
    char* root[kSlots] = {};
    int32_t rootOffsets[kSlots + 1];
    for (int i = 0; i < kSlots; ++i) rootOffsets[i] = i * (int32_t)sizeof(char*);
    rootOffsets[kSlots] = -1;
    Model model[kSlots];

    MemoryManager mm(2048);
    mm.addFixed(root, rootOffsets);
    std::mt19937 rng(20240601);
    const intptr_t sizes[] = {8, 16, 20, 40, 100, 600, 1500, 3000, 4100, 7000};

    auto elementAt = [&](int slot, intptr_t e) { return root[slot] + e * model[slot].elementSize; };
    auto linkTarget = [&](int slot, intptr_t e) {
        char* p;
        memcpy(&p, elementAt(slot, e), sizeof p);
        return p;
    };
    auto verify = [&]() {
        intptr_t liveBytes = 0;
        int liveCount = 0;
        for (int s = 0; s < kSlots; ++s) {
            const Model& m = model[s];
            if (!m.live) continue;
            ++liveCount;
            liveBytes += MemoryManager::blockBytes(m.elementSize, m.count);
            ASSERT_EQ(m.count, MemoryManager::countOf(root[s])) << "slot " << s;
            for (intptr_t e = 0; e < m.count; ++e) {
                char* el = elementAt(s, e);
                int link = m.links[e];
                ASSERT_EQ(link < 0 ? nullptr : root[link], linkTarget(s, e)) << "slot " << s;
                for (intptr_t k = 8; k < m.elementSize; ++k) ASSERT_EQ(m.fill, (unsigned char)el[k]) << "slot " << s;
            }
        }
        intptr_t freeBytes;
        intptr_t total = mm.getSize(&freeBytes);
        ASSERT_EQ(liveCount, mm.getBlockCount());
        ASSERT_GE(freeBytes, 0);
        // What is neither free nor live is chunk headers.
        ASSERT_EQ(0, (total - freeBytes - liveBytes) % MemoryManager::CHUNK_HEADER);
    };

    int moved = 0;
    for (int step = 0; step < 6000; ++step) {
        int slot = (int)(rng() % kSlots);
        unsigned op = rng() % 10;
        if (op < 5 && !model[slot].live) {
            Model& m = model[slot];
            m.elementSize = sizes[rng() % 10];
            m.count = 1 + rng() % 3;
            m.fill = (unsigned char)(rng() & 0xFF);
            m.plain = rng() % 3 == 0;
            m.live = true;
            m.links.assign((size_t)m.count, -1);
            root[slot] = static_cast<char*>(mm.alloc(m.elementSize, m.count, m.plain ? nullptr : kLinkOffsets));
            for (intptr_t e = 0; e < m.count; ++e) {
                char* el = elementAt(slot, e);
                memset(el, m.fill, (size_t)m.elementSize);
                int target = (int)(rng() % kSlots);
                char* p = nullptr;
                if (!m.plain && model[target].live) {
                    m.links[e] = target;
                    p = root[target];
                }
                memcpy(el, &p, sizeof p);
            }
        } else if (op < 9 && model[slot].live) {
            mm.free(root[slot]);
            root[slot] = nullptr;
            model[slot].live = false;
            // Blocks that pointed at it now point nowhere.
            for (int s = 0; s < kSlots; ++s) {
                if (!model[s].live) continue;
                for (intptr_t e = 0; e < model[s].count; ++e) {
                    if (model[s].links[e] != slot) continue;
                    model[s].links[e] = -1;
                    char* p = nullptr;
                    memcpy(elementAt(s, e), &p, sizeof p);
                }
            }
        } else if (op == 9) {
            char* before[kSlots];
            memcpy(before, root, sizeof root);
            mm.compact();
            for (int s = 0; s < kSlots; ++s) moved += before[s] != root[s];
        }
        verify();
        if (HasFatalFailure()) FAIL() << "at step " << step;
    }
    EXPECT_GT(moved, 100);  // the run really moved blocks
    for (int s = 0; s < kSlots; ++s)
        if (model[s].live) mm.free(root[s]);
    mm.removeFixed(root);
}

}  // namespace
