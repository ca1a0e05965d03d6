// The intro program's resources: its two dialog layouts, the intro picture in four sizes and the program icon.
#include "intro/IntroResources.h"

#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace {

// A bordered pop-up, shown once it is made, in the dialog font.
const uint32_t DIALOG_STYLE = plat::WINDOW_POPUP | plat::WINDOW_VISIBLE | plat::WINDOW_BORDER;
const MCHAR* const DIALOG_FONT = u"MS Shell Dlg";
const MCHAR* const DONT_SHOW_TEXT = u"Don't show again";

} // namespace

// Both layouts are built on the first call, whichever id is asked for, and last until the program
// ends, so a dialog may keep the reference.
const DialogTemplate& IntroResources::dialog(int id)
{
    static const DialogTemplate portrait(
        DIALOG_PORTRAIT, 165, 184, DIALOG_FONT, 8, DIALOG_STYLE,
        {{ID_OK, u"BUTTON", u"OK", plat::BUTTON_PUSH | plat::WINDOW_TABSTOP, 108, 163, 50, 14},
         {ID_DONT_SHOW, u"BUTTON", DONT_SHOW_TEXT, plat::BUTTON_AUTOCHECKBOX | plat::WINDOW_TABSTOP, 2, 167, 89, 10},
         {ID_PICTURE, u"Static", u"", plat::STATIC_BITMAP, 2, 4, 160, 151}});
    static const DialogTemplate landscape(
        DIALOG_LANDSCAPE, 216, 271, DIALOG_FONT, 8, DIALOG_STYLE,
        {{ID_OK, u"BUTTON", u"OK", plat::BUTTON_PUSH | plat::WINDOW_TABSTOP, 162, 115, 50, 14},
         {ID_DONT_SHOW, u"BUTTON", DONT_SHOW_TEXT, plat::BUTTON_AUTOCHECKBOX | plat::WINDOW_TABSTOP, 2, 119, 89, 10},
         {ID_PICTURE, u"Static", u"", plat::STATIC_BITMAP, 2, 4, 213, 103}});
    return id == DIALOG_PORTRAIT ? portrait : landscape;
}

plat::Bitmap* IntroResources::loadBitmap(int id)
{
    // The first entry with the id decides: when its bitmap cannot be created the answer is null,
    // with no search for another.
    for (int i = 0; i < ART_COUNT; i++) {
        const Art& art = ART[i];
        if (art.id != id)
            continue;
        plat::Bitmap* bitmap = plat::Bitmap::createForDepth(art.width, art.height, 24);
        if (!bitmap)
            return nullptr;
        // Read as unsigned bytes: where char is signed, a colour byte of 0xFF would become -1 and
        // set the higher bits of the combined colour.
        const uint8_t* p = (const uint8_t*)art.rgb;
        // The rows lie end to end without padding, so p simply runs on from one row to the next.
        // Red goes into the lowest byte: the bytes 0x10, 0x20, 0x30 give the colour 0x302010.
        for (int y = 0; y < art.height; y++)
            for (int x = 0; x < art.width; x++, p += 3)
                bitmap->setRawPixel(x, y, bitmap->toPixel((plat::ColorRef)(p[0] | p[1] << 8 | p[2] << 16)));
        return bitmap;
    }
    return nullptr;
}
