// The system's modal message box and the cursor. Headless, a box is recorded and answered at once: with
// the answer a test scripted, else with its first button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

// Box types: buttons in the low four bits, the icon above them.
enum : uint32_t {
    MBOX_OK = 0x0,
    MBOX_OKCANCEL = 0x1,
    MBOX_YESNOCANCEL = 0x3,
    MBOX_YESNO = 0x4,
    MBOX_ICON_ERROR = 0x10,
    MBOX_ICON_QUESTION = 0x20,
    MBOX_ICON_WARNING = 0x30,
    MBOX_ICON_INFORMATION = 0x40,
};

// Answers: the button pressed.
enum : int {
    MBOX_ID_OK = 1,
    MBOX_ID_CANCEL = 2,
    MBOX_ID_YES = 6,
    MBOX_ID_NO = 7,
};

int messageBox(WindowHandle owner, const MCHAR* text, const MCHAR* caption, uint32_t type);

// Sets the cursor (a handle of loadSystemCursor); answers the one before.
MUWORD setCursor(MUWORD cursor);
MUWORD currentCursor();

struct ShownMessageBox {
    WindowHandle owner = 0;
    std::u16string text;
    std::u16string caption;
    uint32_t type = 0;
    int answer = 0;
};

class MessageBoxScript {
public:
    // The answer to the next box; answers queue up in order.
    static void answerNext(int id);
    static std::vector<ShownMessageBox> shown();
    // The cursors set, in order.
    static std::vector<MUWORD> cursors();
    static void reset();
};

}  // namespace plat
