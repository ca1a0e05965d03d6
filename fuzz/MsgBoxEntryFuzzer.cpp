// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: a message box's skin entry (icon, text, extra labels, buttons, modality, default button, with "\u"
// escapes) from the input's UTF-8 text up to a 0 byte, and the message text after it (when there is one), shown by
// the pen message box over a skin of a few labels and buttons. The entry gives at least six tokens, none longer than
// the entry; the buttons the box shows are its own visible children in a row inside the box's width, each reporting
// 4 or 5; the default button is one of its children or none; the box is painted headless.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSkinApp.h"
#include "mawt/Event.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MPenMsgBox.h"

namespace {

constexpr int WIDTH = 240;
constexpr int HEIGHT = 320;

const char SKIN[] = "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
                    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
                    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\n"
                    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=0,0,50,16\n"
                    "C_BTN_NO=mwt,Button,#none,0,0,1\nR_BTN_NO=0,0,30,16\n"
                    "C_NOTE=mwt,MWTComponent,#none,0,0,1\nR_NOTE=0,0,150,10\nBLINK_NOTE=1\n"
                    "C_MID=mwt,MWTComponent,#none,1,0,1\nR_MID=9,0,20,10\n"
                    "R_ICON_STOP=8,0,8,8\n";

struct Box {
    FuzzApp app;
    SkinRP* panel = nullptr;
    Properties skin;
};

Box& box() {
    static Box* b = [] {
        startWidgetRuntime();
        Box* made = new Box;
        made->panel = new SkinRP(&made->app);
        const size_t n = sizeof SKIN - 1;
        unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(n));
        std::memcpy(copy, SKIN, n);
        ByteArrayInputStream in(copy, static_cast<int>(n), true);
        Exception* err = nullptr;
        made->skin.load(&in, err);
        delete err;
        made->app.skin = &made->skin;
        return made;
    }();
    return *b;
}

void checkTokens(const String& entry) {
    const std::vector<String> tokens = MPenMsgBox::entryTokens(&entry);
    if (tokens.size() < 6) std::abort();
    for (const String& token : tokens)
        if (token.length() > entry.length()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* zero = size > 0 ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    const size_t entrySize = zero ? static_cast<size_t>(zero - data) : size;
    String entry;
    entry.fromUTF8(data, static_cast<int>(entrySize));
    String text;
    if (zero) text.fromUTF8(zero + 1, static_cast<int>(size - entrySize - 1));
    checkTokens(entry);

    Box& b = box();
    b.skin.setProperty(String(u"ENTRY"), entry);
    b.panel->lock();
    MPenMsgBox* msg = new MPenMsgBox;
    msg->skinRP = b.panel;
    String skinName(u"fuzz");
    msg->initSkin(nullptr, &skinName);
    b.panel->root = msg;
    msg->setBounds(0, 0, WIDTH, HEIGHT);
    String key(u"ENTRY");
    Event record(msg, MPenMsgBox::EVENT_CONFIGURE, zero ? &text : nullptr);
    msg->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, nullptr, 0, 0, true, &key, &record);
    for (int i = 0; i < msg->buttons.size(); ++i) {
        MWTComponent* button = static_cast<MWTComponent*>(msg->buttons.elementAt(i));
        if (!msg->children.contains(button) || !button->isVisible() || !button->name) std::abort();
        if (button->home.x < 0 || button->home.x + button->home.width > msg->home.width) std::abort();
        const int code = MPenMsgBox::codeOf(*button->name);
        if (code != 4 && code != 5) std::abort();
    }
    if (msg->defaultButton && !msg->children.contains(msg->defaultButton)) std::abort();
    if (Image* image = Image::createImage(WIDTH, HEIGHT, 0)) {
        if (Graphics* g = image->getGraphics(nullptr)) {
            msg->update(*g, true);
            delete g;
        }
        delete image;
    }
    b.panel->root = nullptr;
    delete msg;
    b.panel->unlock();
    return 0;
}
