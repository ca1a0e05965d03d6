// fuzz-libs: mtiles mawt mutil mbase platform
// Fuzz target: a tile cache file (".plx") of arbitrary bytes read by the file cache. A file that gives no tile is
// deleted; a tile read must hold data, and written again and read back it must give the same texts and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/FileCache.h"
#include "mtiles/30/FileCacheDirectory.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "FuzzTempDir.h"
#include "platform/fs/DevicePath.h"

namespace {

std::filesystem::path folder;
FileCache* cache = nullptr;
FileCacheDirectory* directory = nullptr;

void start() {
    std::filesystem::path root = fuzztemp::ownFolder("ostrel-fuzz-plx");
    plat::setDeviceRoot(root.string());
    System::init();
    cache = FileCache::getInstance();
    directory = cache->registerDirectory(String(u"\\TileCache"));
    // No trim ever runs: the folder holds at most two small files.
    directory->setLimit(int64_t(1) << 40);
    folder = root / "TileCache";
}

// What the writer keeps of a text: an absent one is written empty, and the characters 0 and 1 (the file's
// separators, which an overlong UTF-8 form can decode to) are left out.
String written(const String* text) {
    String out;
    for (int i = 0; text && i < text->length(); i++) {
        if (text->charAt(i) > 1)
            out.append(text->charAt(i));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    if (!cache)
        start();
    std::filesystem::path file = folder / "1_2_3.plx";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Tile* tile = cache->loadTile(directory, 2, 3, 1);
    if (!tile) {
        if (std::filesystem::exists(file))
            std::abort();
        return 0;
    }
    if (tile->getDataLength() < 1 || tile->refCount() != 0)
        std::abort();
    // The same tile under another key: written in the current layout, read back unchanged (texts as decoded).
    std::filesystem::remove(folder / "1_2_4.plx");
    Tile copy(new TileKey(2, 4, 1));
    uint8_t* bytes = static_cast<uint8_t*>(mbaseMalloc(tile->getDataLength()));
    std::memcpy(bytes, tile->getData(), tile->getDataLength());
    copy.setData(bytes, tile->getDataLength());
    copy.setPText(tile->getPText() ? new String(*tile->getPText()) : nullptr);
    copy.setCredit(tile->getCredit() ? new String(*tile->getCredit()) : nullptr);
    if (!cache->storeTile(directory, &copy))
        std::abort();
    Tile* again = cache->loadTile(directory, 2, 4, 1);
    if (!again || again->getDataLength() != tile->getDataLength() ||
        std::memcmp(again->getData(), tile->getData(), tile->getDataLength()) != 0)
        std::abort();
    String p = written(tile->getPText());
    String credit = written(tile->getCredit());
    if (!again->getPText() || !again->getCredit() || !again->getPText()->equals(&p) ||
        !again->getCredit()->equals(&credit))
        std::abort();
    delete again;
    delete tile;
    std::filesystem::remove(folder / "1_2_4.plx");
    std::filesystem::remove(file);
    return 0;
}
