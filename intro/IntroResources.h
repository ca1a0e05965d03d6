// The intro program's resources: its two dialog layouts, the intro picture in four sizes and the program icon.
#pragma once

#include "intro/DialogTemplate.h"
#include "platform/gdi/Bitmap.h"

class IntroResources {
public:
    enum : int {
        ICON_PROGRAM = 128,
        DIALOG_PORTRAIT = 102,
        DIALOG_LANDSCAPE = 103,
        // The picture for dialogs of at most 500 pixels each way, and for larger ones.
        BITMAP_PORTRAIT = 132,
        BITMAP_LANDSCAPE = 133,
        BITMAP_PORTRAIT_LARGE = 134,
        BITMAP_LANDSCAPE_LARGE = 135,
        // Controls.
        ID_OK = 1000,
        ID_DONT_SHOW = 1002,
        ID_PICTURE = 1003,
    };

    // A picture: rows top to bottom of 8-bit red, green and blue.
    struct Art {
        int id;
        int width;
        int height;
        const char* rgb;
    };

    // The portrait layout (DIALOG_PORTRAIT) or the landscape one (any other id).
    static const DialogTemplate& dialog(int id);
    // A new 24-bit bitmap of the picture or the icon of that id (the caller deletes it); null when there is none.
    static plat::Bitmap* loadBitmap(int id);

private:
    // Made from the artwork at build time.
    static const Art ART[];
    static const int ART_COUNT;
};
