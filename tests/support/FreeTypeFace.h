// FreeType's own numbers for a face file at a character height, loaded the way the platform renders text
// (monochrome hinting), to check font metrics against.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

struct FreeTypeFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;

    FreeTypeFace(const std::string& path, int pixels)
    {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, path.c_str(), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, pixels);
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_GlyphSlot load(char16_t c)
    {
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
        return face->glyph;
    }
    // The pen advance of c in whole pixels, rounded.
    int advance(char16_t c) { return (int)((load(c)->advance.x + 32) >> 6); }
    // The advances of text added up.
    int extent(const std::u16string& text)
    {
        int w = 0;
        for (char16_t c : text)
            w += advance(c);
        return w;
    }
};
