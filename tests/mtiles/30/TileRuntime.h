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
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/GlobalContext.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "support/DeviceRootScope.h"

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

} // namespace tiletest

class TileRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        System::init();
        Toolkit::init(0);
        logSink = new ByteArrayOutputStream;
        new Log(logSink); // installs itself as the process log, which owns it
    }
    void TearDown() override {
        stopPackages();
        Toolkit::deinit();
        System::deinit();
        plat::TestClock::clear();
    }
    virtual void stopPackages() {}

    // Taken under the lock the log writes under, so threads may still be logging.
    std::string logText() const {
        GlobalContext* context = GlobalContext::getInstance();
        if (context)
            context->globalLock.lock();
        std::string text(reinterpret_cast<const char*>(logSink->getBuffer()), static_cast<size_t>(logSink->size()));
        if (context)
            context->globalLock.unlock();
        return text;
    }

    static size_t countOf(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }

    DeviceRootScope root;
    ByteArrayOutputStream* logSink = nullptr;
};
