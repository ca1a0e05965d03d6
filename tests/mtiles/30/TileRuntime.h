// Test fixture of the tile tests: a temporary device root, a headless screen, the runtime with the toolkit
// (tiles decode their images) and the process log kept in memory; helpers to make tiles.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mawt/Toolkit.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "support/LoggedRuntimeTest.h"

namespace tiletest {

// The bytes of a fixture file of the image tests.
inline std::vector<uint8_t> imageFixture(const char* name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mawt/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new tile (reference count 0) holding a copy of bytes.
inline Tile* makeTile(int x, int y, int z, const std::vector<uint8_t>& bytes) {
    Tile* tile = new Tile(new TileKey(x, y, z));
    if (!bytes.empty()) {
        uint8_t* block = static_cast<uint8_t*>(mbaseMalloc(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        tile->setData(block, static_cast<int>(bytes.size()));
    }
    return tile;
}

inline Tile* makeTile(int x, int y, int z, const std::string& bytes) {
    return makeTile(x, y, z, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Bytes that begin as a GIF does: what the caches take for an image without decoding it.
inline std::string gifBytes(const std::string& rest) {
    return "GIF89a" + rest;
}

} // namespace tiletest

// The runtime of LoggedRuntimeTest with a headless screen and the toolkit; suites end what they start in
// stopTiles, before the toolkit goes.
class TileRuntimeTest : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        LoggedRuntimeTest::SetUp();
    }
    void TearDown() override {
        LoggedRuntimeTest::TearDown();
        plat::TestClock::clear();
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override {
        stopTiles();
        Toolkit::deinit();
    }
    virtual void stopTiles() {}

    static size_t countOf(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }
};
