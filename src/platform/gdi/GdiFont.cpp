// A platform font: a DejaVu face through FreeType, rendered without anti-aliasing, with its metrics and glyphs.
#include "platform/gdi/GdiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace plat {

namespace {

// One FreeType library for the process; opening and closing faces goes through its lock.
std::mutex& libraryMutex()
{
    // Constructed on the first call, so a font made while other statics are still initialising
    // finds it ready.
    static std::mutex m;
    return m;
}

FT_Library library()
{
    // The caller must hold libraryMutex(), which keeps two threads from initialising at once. A
    // failed start leaves lib null, so the next call tries again.
    static FT_Library lib = nullptr;
    if (!lib && FT_Init_FreeType(&lib) != 0)
        lib = nullptr;
    return lib;
}

// Loading also rasterises, with hinting meant for one-bit output, so glyph() finds a packed bitmap
// in the slot rather than grey levels.
const int kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

bool contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

} // namespace

std::string GdiFont::fontDirectory()
{
    return "/usr/share/fonts/truetype/dejavu";
}

std::string GdiFont::facePath(const std::u16string& name, bool bold, bool italic)
{
    std::string lower;
    // Each UTF-16 unit adds one char, with anything outside ASCII becoming '_', so the cut at 31
    // counts units. The name only steers the choice of family below and never becomes part of the
    // path.
    for (char16_t c : name) {
        if (c == u':')
            break;
        if (lower.size() == 31)
            break;
        lower += (c >= u'A' && c <= u'Z') ? (char)(c - u'A' + 'a') : (c < 128 ? (char)c : '_');
    }
    enum { SANS, SERIF, MONO } family = SANS;
    // The order decides when a name matches twice: "Sans Mono" is taken as mono before "sans" is
    // tested, and "Sans Serif" stays sans because "sans" is tested before "serif".
    if (contains(lower, "mono") || contains(lower, "courier") || contains(lower, "console") || contains(lower, "fixed"))
        family = MONO;
    else if (contains(lower, "sans"))
        family = SANS;
    else if (contains(lower, "serif") || contains(lower, "times") || contains(lower, "roman") ||
             contains(lower, "georgia"))
        family = SERIF;

    std::string file;
    switch (family) {
    case SANS:
        file = bold ? (italic ? "DejaVuSans-BoldOblique" : "DejaVuSans-Bold")
                    : (italic ? "DejaVuSans-Oblique" : "DejaVuSans");
        break;
    case SERIF:
        file = bold ? (italic ? "DejaVuSerif-BoldItalic" : "DejaVuSerif-Bold")
                    : (italic ? "DejaVuSerif-Italic" : "DejaVuSerif");
        break;
    case MONO:
        file = bold ? (italic ? "DejaVuSansMono-BoldOblique" : "DejaVuSansMono-Bold")
                    : (italic ? "DejaVuSansMono-Oblique" : "DejaVuSansMono");
        break;
    }
    return fontDirectory() + "/" + file + ".ttf";
}

GdiFont::GdiFont() : GdiObject(FONT) {}

GdiFont* GdiFont::create(const FontRequest& request)
{
    std::string path = facePath(request.face, request.weight >= 600, request.italic);
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> guard(libraryMutex());
        FT_Library lib = library();
        if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0)
            return nullptr;
    }
    FT_Size_RequestRec req = {};
    // Negated in 64 bits: the height may be any int, the lowest included.
    int64_t em = request.height < 0 ? -(int64_t)request.height : kDefaultHeight;
    // A cell request scales ascent plus descent to the height, a nominal one scales the em square.
    // Sizes are 26.6 fixed point, so 16 pixels become 16 << 6 = 1024.
    if (request.height > 0) {
        req.type = FT_SIZE_REQUEST_TYPE_CELL;
        req.height = (FT_Long)request.height << 6;
    } else {
        req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        req.height = (FT_Long)em << 6;
    }
    // Heights above 2000 pixels are refused. No GdiFont owns the face yet, so it has to be closed
    // here.
    if (req.height > (2000L << 6) || FT_Request_Size(face, &req) != 0) {
        std::lock_guard<std::mutex> guard(libraryMutex());
        FT_Done_Face(face);
        return nullptr;
    }

    GdiFont* f = new GdiFont();
    f->path_ = path;
    f->face_ = face;
    f->em_ = request.height < 0 ? (int)em : face->size->metrics.y_ppem;
    // The remainder keeps the escapement's sign, so -900 becomes 2700. Adding 450 rounds to the
    // nearest quarter turn, and % 4 wraps the top end: 3200 gives 3650 / 900 = 4, hence 0.
    int angle = request.escapement % 3600;
    if (angle < 0)
        angle += 3600;
    f->angle_ = ((angle + 450) / 900 % 4) * 900;

    const FT_Size_Metrics& m = face->size->metrics;
    TextMetrics& tm = f->metrics_;
    tm.ascent = (int)(m.ascender >> 6);
    tm.descent = (int)(-m.descender >> 6);
    tm.height = tm.ascent + tm.descent;
    tm.internalLeading = tm.height - f->em_;
    int lineHeight = (int)(m.height >> 6);
    tm.externalLeading = lineHeight > tm.height ? lineHeight - tm.height : 0;
    tm.maxCharWidth = (int)(m.max_advance >> 6);
    // xAvgCharWidth is in font units; x_scale turns it into 26.6 pixels, and adding 32 rounds to
    // the nearest: 550 gives 582 >> 6 = 9.
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    if (os2)
        tm.avgCharWidth = (int)((FT_MulFix(os2->xAvgCharWidth, m.x_scale) + 32) >> 6);
    else
        tm.avgCharWidth = tm.maxCharWidth;
    tm.trueType = true;
    return f;
}

GdiFont::~GdiFont()
{
    std::lock_guard<std::mutex> guard(libraryMutex());
    FT_Done_Face((FT_Face)face_);
}

uint32_t GdiFont::nextCodePoint(const MCHAR* text, int length, int& i)
{
    // Needs i < length on entry; i moves on by one or two units, so a loop over the text always
    // ends.
    uint32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < length) {
        uint32_t low = text[i];
        if (low >= 0xDC00 && low < 0xE000) {
            i++;
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

const GdiFont::Glyph& GdiFont::glyph(uint32_t codePoint)
{
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end())
        return it->second;
    Glyph g = {0, 0, 0, 0, 0, {}};
    FT_Face face = (FT_Face)face_;
    // A failed load leaves the all-zero glyph, which is cached as well, so it adds no width and is
    // not tried again.
    if (FT_Load_Char(face, codePoint, kLoadFlags) == 0) {
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = (int)((slot->advance.x + 32) >> 6);
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            g.width = (int)bm.width;
            g.rows = (int)bm.rows;
            g.bits.resize((size_t)g.width * g.rows);
            for (int y = 0; y < g.rows; y++) {
                const unsigned char* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
                // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
                for (int x = 0; x < g.width; x++)
                    g.bits[(size_t)y * g.width + x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    }
    // References handed out earlier survive this insertion, because unordered_map does not move
    // its elements when it rehashes.
    return glyphs_.emplace(codePoint, std::move(g)).first->second;
}

int GdiFont::textExtent(const MCHAR* text, int length)
{
    // The mutex is not recursive: a caller already holding mutex() must add up glyph() advances
    // itself.
    std::lock_guard<std::mutex> guard(mutex_);
    int width = 0;
    for (int i = 0; i < length;)
        width += glyph(nextCodePoint(text, length, i)).advance;
    return width;
}

CharAbc GdiFont::charAbc(uint32_t codePoint)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const Glyph& g = glyph(codePoint);
    CharAbc abc;
    abc.a = g.width > 0 ? g.left : 0;
    abc.b = g.width;
    // The three widths add up to the advance, so c is negative when the box reaches past it. A
    // blank with advance 4 gives 0, 0, 4.
    abc.c = g.advance - abc.a - abc.b;
    return abc;
}

} // namespace plat
