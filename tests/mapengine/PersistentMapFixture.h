// Test fixture base for persistent maps: a started runtime, the store on a fault-injecting medium without commit
// waits, and a map fed a description afresh.
#pragma once

#include <gtest/gtest.h>

#include "CrashMedium.h"
#include "MapTestData.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/StoreMedium.h"
#include "support/LoggedRuntimeTest.h"

class PersistentMapFixture : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        LoggedRuntimeTest::SetUp();
        StoreMedium::setCurrent(&medium);
        StoreFileSet::setCommitWait(0);
    }
    void TearDown() override {
        delete map;
        StoreMedium::setCurrent(nullptr);
        StoreFileSet::setCommitWait(200);
        LoggedRuntimeTest::TearDown();
    }
    // A new map that reads a description of shape with a header: its store is created afresh under "m".
    void feedNewMap(const maptest::MapShape& shape) {
        delete map;
        map = new PersistentPMap;
        map->storeName = "m";
        maptest::Reader r(maptest::mapInfo(shape));
        Exception* err = nullptr;
        map->readMapInfo(&r.io, err);
        ASSERT_EQ(err, nullptr);
        ASSERT_EQ(map->getStoreError(), nullptr);
    }

    CrashMedium medium;
    PersistentPMap* map = nullptr;
};
