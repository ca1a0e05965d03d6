// ostrel-font-files: writes the glyph files of the font archive the default data set delivers beside the client
// ("Ostrel_fonts.zip"): the faces and sizes the default skin and the demo maps' painter draw the map's texts in, at
// both screen scales, each with the characters of Western European texts, rendered from the platform's fonts.
//
//   ostrel-font-files FOLDER
#include <cstdio>
#include <string>

#include "bitmapgraphics/DibImage.h"
#include "mapengine/VorlinkREPackage.h"
#include "mawt/Font.h"
#include "mawt/Toolkit.h"
#include "mbase/Exception.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"

namespace {

// The size shift the client's font package runs with.
constexpr int SIZE_SHIFT = 1;

struct Face {
    const char16_t* name;
    int style;
    // Sizes at the normal scale; the high scale draws them twice as large.
    int sizes[4];
};

// The default skin's face (its texts, bold titles and scale bar), the painter's and the toolkit's default face.
const Face FACES[] = {{u"DejaVu Sans", 0, {11, 13, 16, 0}}, {u"DejaVu Sans", 1, {11, 13, 16, 0}},
                      {u"Helvetica", 0, {10, 0, 0, 0}},      {u"Helvetica", 1, {10, 0, 0, 0}},
                      {u"SansSerif", 0, {10, 0, 0, 0}},      {u"SansSerif", 1, {10, 0, 0, 0}}};

// Printable ASCII, Latin-1 and Latin Extended-A, the common punctuation, the euro sign and the replacement character.
std::u16string characters()
{
    std::u16string text;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        text += c;
    for (char16_t c = 0xA0; c < 0x180; ++c)
        text += c;
    text += u"\u2013\u2014\u2018\u2019\u201C\u201D\u2022\u2026\u20AC\uFFFD";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel-font-files FOLDER\n");
        return 2;
    }
    // The folder stands for the device's root; glyphs are drawn in memory.
    plat::setDeviceRoot(argv[1]);
    plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
    System::init();
    Toolkit::init(0);
    DibImage::installFactory(0);
    const std::u16string text = characters();
    int failed = 0;
    for (const Face& face : FACES)
        for (int scale = 1; scale <= 2; ++scale)
            for (int size : face.sizes) {
                if (size == 0)
                    continue;
                Font font(face.name, face.style, size * scale, 0, true);
                Exception* error = nullptr;
                VorlinkREPackage::saveFontGlyphs(SIZE_SHIFT, font, text.c_str(), String(u"\\"), error);
                if (error) {
                    std::fprintf(stderr, "ostrel-font-files: a glyph file could not be written\n");
                    delete error;
                    ++failed;
                }
            }
    DibImage::installFactory(-1);
    Toolkit::deinit();
    System::deinit();
    return failed ? 1 : 0;
}
