// A platform font: a DejaVu face through FreeType, rendered without anti-aliasing, with its metrics and glyphs.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/gdi/GdiObject.h"

namespace plat {

// What a font is made from.
struct FontRequest {
    // Negative: character height (em) in pixels; positive: cell height (ascent + descent); 0: the default.
    int height = 0;
    // Tenths of a degree, counter-clockwise; drawn at 0, 900, 1800 and 2700 (others go to the nearest of these).
    int escapement = 0;
    // 700 and above is bold.
    int weight = 400;
    bool italic = false;
    // Face or logical name; cut at the first ':'; at most 31 characters are used.
    std::u16string face;
};

struct TextMetrics {
    int ascent;
    int descent;
    int height;
    int internalLeading;
    int externalLeading;
    int avgCharWidth;
    int maxCharWidth;
    // Each character's widths can be read (true for every face here).
    bool trueType;
};

// A character's widths: bearing before the black box, the box's width, space after it.
struct CharAbc {
    int a;
    int b;
    int c;
};

class GdiFont : public GdiObject {
public:
    // A rendered glyph: one byte per pixel (0 or 1), `rows` rows of `width` bytes.
    struct Glyph {
        int left;    // from the pen position to the first column
        int top;     // from the baseline up to the first row
        int width;
        int rows;
        int advance; // whole pixels
        std::vector<uint8_t> bits;
    };

    static const int kDefaultHeight = 12;

    // The font for the request; null when no face file could be loaded.
    static GdiFont* create(const FontRequest& request);
    // The face file for a name and style: sans, serif and mono families of the DejaVu fonts.
    static std::string facePath(const std::u16string& name, bool bold, bool italic);
    // Folder of the face files.
    static std::string fontDirectory();
    ~GdiFont() override;

    const TextMetrics& metrics() const { return metrics_; }
    // The escapement brought to 0, 900, 1800 or 2700.
    int quadrantAngle() const { return angle_; }
    const std::string& path() const { return path_; }
    int emPixels() const { return em_; }

    // Held while glyphs are read; the glyph pointers stay valid as long as the font.
    std::mutex& mutex() { return mutex_; }
    // The glyph of a code point (caller holds mutex()); the missing-glyph box when the face lacks it.
    const Glyph& glyph(uint32_t codePoint);
    // Sum of the advances of the text (takes mutex()).
    int textExtent(const MCHAR* text, int length);
    // Widths of one character (takes mutex()).
    CharAbc charAbc(uint32_t codePoint);

    // Next code point of UTF-16 text; surrogate pairs are joined, a lone surrogate stands for itself.
    static uint32_t nextCodePoint(const MCHAR* text, int length, int& i);

private:
    GdiFont();

    std::string path_;
    void* face_ = nullptr; // FT_Face, kept opaque so that FreeType stays inside this layer's sources
    int em_ = 0;
    int angle_ = 0;
    TextMetrics metrics_ = {};
    std::mutex mutex_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
};

} // namespace plat
