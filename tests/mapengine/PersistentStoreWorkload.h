// A workload for persistent object stores: random objects put, moved and removed in several layers, with a model
// of every layer's records to compare a reopened store with.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/ObjectQuery.h"
#include "mapengine/PersistentObjectStore.h"
#include "mbase/Memory.h"
#include "protocol/FieldCodecs.h"

// (layer, id) -> the packed record (id, x, y, width, height, filler).
using LayerModel = std::map<std::pair<int, int>, std::string>;

constexpr int WORKLOAD_BITS = 16;
const std::vector<int> WORKLOAD_DEPTHS = {1, 3, 5, 0};

inline int intOf(const unsigned char* p, int at) {
    return static_cast<int>((uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) |
                            p[at + 3]);
}

inline std::string objectRecord(int id, int x, int y, int w, int h, int filler, std::mt19937& random) {
    std::string r(20 + static_cast<size_t>(filler), '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(&r[0]);
    writeIntBE(p, 0, id);
    writeIntBE(p, 4, x);
    writeIntBE(p, 8, y);
    writeIntBE(p, 12, w);
    writeIntBE(p, 16, h);
    for (int i = 0; i < filler; ++i)
        p[20 + i] = static_cast<unsigned char>(random() % 3 == 0 ? random() : 'a' + id % 26);
    return r;
}

// Stages one object (a heap copy, as the store takes it) at the key of its box.
inline void stageRecord(PersistentObjectStore& store, int layer, const std::string& r) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r.data());
    int x = intOf(p, 4), y = intOf(p, 8), w = intOf(p, 12), h = intOf(p, 16);
    unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(r.size()));
    memcpy(copy, r.data(), r.size());
    store.put(layer, copy, static_cast<int>(r.size()), store.computeKey(x, y, w, h, layer));
}

// Stages a round of changes (the same ids recur in several layers) and applies them to the model; the caller
// then runs the store's commit.
inline void stageChanges(PersistentObjectStore& store, LayerModel& model, std::mt19937& random, int changes,
                         int idRange) {
    int side = 1 << WORKLOAD_BITS;
    for (int i = 0; i < changes; ++i) {
        int layer = static_cast<int>(random() % WORKLOAD_DEPTHS.size());
        int id = 1 + static_cast<int>(random() % static_cast<unsigned>(idRange));
        auto key = std::make_pair(layer, id);
        if (model.count(key) && random() % 3 == 0) {
            store.put(layer, nullptr, 0, id);
            model.erase(key);
            continue;
        }
        // Mostly small boxes (deep cells), some large ones (cells near the root).
        int w = random() % 5 == 0 ? static_cast<int>(random() % (side / 2)) : static_cast<int>(random() % 300);
        int h = random() % 5 == 0 ? static_cast<int>(random() % (side / 2)) : static_cast<int>(random() % 300);
        int x = static_cast<int>(random() % static_cast<unsigned>(side - 1 - w));
        int y = static_cast<int>(random() % static_cast<unsigned>(side - 1 - h));
        std::string r = objectRecord(id, x, y, w, h, static_cast<int>(random() % 60), random);
        stageRecord(store, layer, r);
        model[key] = r;
    }
}

// Loads every cell of every layer.
inline bool loadEverything(PersistentObjectStore& store) {
    std::vector<int> pairs;
    for (int layer = 0; layer < store.getLayerCount(); ++layer) {
        pairs.push_back(layer);
        pairs.push_back(0);
    }
    int side = 1 << store.getBits();
    store.queueAreaLookup(0, 0, side, side, pairs.data(), store.getLayerCount());
    return store.loadQueued();
}

// What differs between the loaded store and the model (empty when they agree): the records a query over the whole
// raster hands out per layer, and the stored bytes.
inline std::string storeDifferences(PersistentObjectStore& store, const LayerModel& model) {
    int64_t total = 0;
    for (int layer = 0; layer < store.getLayerCount(); ++layer) {
        std::map<int, std::string> found;
        ObjectQuery q;
        q.init(&store, layer, nullptr, 0);
        const unsigned char* block;
        int offset, length;
        while (q.next(block, offset, length)) {
            int id = intOf(block, offset);
            if (found.count(id))
                return "layer " + std::to_string(layer) + " id " + std::to_string(id) + ": twice";
            found[id] = std::string(reinterpret_cast<const char*>(block + offset), static_cast<size_t>(length));
        }
        int64_t bytes = 0;
        for (auto it = model.lower_bound({layer, INT32_MIN}); it != model.end() && it->first.first == layer; ++it) {
            std::string where = "layer " + std::to_string(layer) + " id " + std::to_string(it->first.second);
            auto f = found.find(it->first.second);
            if (f == found.end())
                return where + ": missing";
            if (f->second != it->second)
                return where + ": other bytes";
            found.erase(f);
            bytes += 4 + static_cast<int64_t>(it->second.size());
        }
        if (!found.empty())
            return "layer " + std::to_string(layer) + " id " + std::to_string(found.begin()->first) + ": not in the model";
        if (store.getStoredLayer(layer) != bytes)
            return "stored bytes of layer " + std::to_string(layer);
        total += bytes;
    }
    if (store.getStoredTotal() != total)
        return "stored total";
    return "";
}

// What differs between the records that findRecord finds (after the ids were looked up) and the model.
inline std::string lookupDifferences(PersistentObjectStore& store, const LayerModel& model) {
    for (const auto& entry : model) {
        int offset = 0, length = 0;
        const unsigned char* block = store.findRecord(entry.first.second, entry.first.first, offset, length);
        std::string where = "layer " + std::to_string(entry.first.first) + " id " + std::to_string(entry.first.second);
        if (!block)
            return where + ": missing";
        if (std::string(reinterpret_cast<const char*>(block + offset), static_cast<size_t>(length)) != entry.second)
            return where + ": other bytes";
    }
    return "";
}
