// The map engine package: its presence in the global context and the font registry the map labels draw with.
#pragma once

#include "mbase/Singleton.h"
#include "platform/PlatformTypes.h"

class Exception;
class Font;
class String;

class VorlinkREPackage : public Singleton {
public:
    VorlinkREPackage() = default;
    ~VorlinkREPackage() override = default;

    // Puts the package into the global context, then sets up the fonts from fontPath (an archive, or a folder
    // when it ends in "\" or "/"). The first argument is not read.
    static void init(MWORD ignored, const String& fontPath, int sizeShift);
    // Tears the fonts down, then deletes the package.
    static void deinit();
    // The package in the global context, or null before init.
    static VorlinkREPackage* getInstance();

    // Makes the font registry: the image factory, a glyph-file provider for a non-empty path, then the platform
    // font provider, asked in that order.
    static void initFonts(int sizeShift, const String& path);
    static void deinitFonts();
    // Renders the zero-terminated characters of font from the platform font and writes its glyph file (named
    // after the font's name, style and size) into directory: the tool that makes the files of the font archive.
    static void saveFontGlyphs(int sizeShift, const Font& font, const MCHAR* characters,
                               const String& directory, Exception*& error);

    VorlinkREPackage(const VorlinkREPackage&) = delete;
    VorlinkREPackage& operator=(const VorlinkREPackage&) = delete;
};
