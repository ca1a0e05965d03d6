// Message numbers of the window system and the parameter packing helpers.
#pragma once

#include <cstdint>

namespace plat {

enum : uint32_t {
    MSG_NULL = 0,
    MSG_CREATE = 1,
    MSG_DESTROY = 2,
    MSG_MOVE = 3,
    MSG_SIZE = 5,
    MSG_ACTIVATE = 6,
    MSG_SETFOCUS = 7,
    MSG_KILLFOCUS = 8,
    MSG_ENABLE = 10,
    MSG_SETTEXT = 12,
    MSG_GETTEXT = 13,
    MSG_GETTEXTLENGTH = 14,
    MSG_PAINT = 15,
    MSG_CLOSE = 16,
    MSG_QUIT = 18,
    MSG_ERASEBKGND = 20,
    MSG_SETTINGCHANGE = 26,
    MSG_SETCURSOR = 32,
    MSG_SETFONT = 0x30,
    MSG_GETFONT = 0x31,
    MSG_GETICON = 0x7F,
    MSG_SETICON = 0x80,
    MSG_KEYDOWN = 256,
    MSG_KEYUP = 257,
    MSG_CHAR = 258,
    MSG_COMMAND = 273,
    MSG_TIMER = 275,
    MSG_MOUSEFIRST = 512,
    MSG_MOUSEMOVE = 512,
    MSG_LBUTTONDOWN = 513,
    MSG_LBUTTONUP = 514,
    MSG_LBUTTONDBLCLK = 515,
    MSG_RBUTTONDOWN = 516,
    MSG_RBUTTONUP = 517,
    MSG_RBUTTONDBLCLK = 518,
    MSG_MBUTTONDOWN = 519,
    MSG_MBUTTONUP = 520,
    MSG_MBUTTONDBLCLK = 521,
    MSG_MOUSELAST = 521,
    MSG_HOTKEY = 786,
    MSG_CTLCOLOREDIT = 0x133,
    MSG_CTLCOLORLISTBOX = 0x134,
    MSG_CTLCOLORBTN = 0x135,
    MSG_CTLCOLORSTATIC = 0x138,

    // Edit control.
    EDIT_GETSEL = 0xB0,
    EDIT_SETSEL = 0xB1,
    EDIT_REPLACESEL = 0xC2,
    EDIT_SETPASSWORDCHAR = 0xCC,
    EDIT_SETREADONLY = 0xCF,
    EDIT_GETPASSWORDCHAR = 0xD2,
    // Button: check state (0 unticked, 1 ticked).
    BUTTON_GETCHECK = 0xF0,
    BUTTON_SETCHECK = 0xF1,
    // Static control: its image (wParam the image kind, lParam the bitmap).
    STATIC_SETIMAGE = 0x172,
    STATIC_GETIMAGE = 0x173,
    // List box.
    LIST_ADDSTRING = 0x180,
    LIST_INSERTSTRING = 0x181,
    LIST_DELETESTRING = 0x182,
    LIST_RESETCONTENT = 0x184,
    LIST_SETSEL = 0x185,
    LIST_SETCURSEL = 0x186,
    LIST_GETSEL = 0x187,
    LIST_GETCURSEL = 0x188,
    LIST_GETTEXT = 0x189,
    LIST_GETTEXTLEN = 0x18A,
    LIST_GETCOUNT = 0x18B,
    LIST_GETTOPINDEX = 0x18E,
    LIST_GETSELCOUNT = 0x190,
    LIST_GETSELITEMS = 0x191,
    LIST_SETTOPINDEX = 0x197,
    // First private message of the applications.
    MSG_APP = 0x8000,
};

// Notification codes of controls, in the high word of a command's wParam.
enum : uint32_t {
    BUTTON_CLICKED = 0,
    LIST_SELCHANGE = 1,
    LIST_DBLCLK = 2,
    EDIT_CHANGE = 0x300,
};

// Control styles (the low word of a window style).
enum : uint32_t {
    EDIT_PASSWORD = 0x20,
    EDIT_AUTOHSCROLL = 0x80,
    EDIT_READONLY = 0x800,
    BUTTON_PUSH = 0,
    BUTTON_CHECKBOX = 2,
    BUTTON_AUTOCHECKBOX = 3,
    BUTTON_TYPE = 0xF,
    LIST_NOTIFY = 0x1,
    LIST_MULTIPLESEL = 0x8,
    STATIC_LEFT = 0,
    STATIC_CENTER = 1,
    STATIC_RIGHT = 2,
    STATIC_BITMAP = 0xE,
    STATIC_TYPE = 0x1F,
};

// Which icon of a window the icon messages mean (wParam).
enum : uint32_t {
    ICON_SMALL = 0,
    ICON_BIG = 1,
};

// Image kinds of the static control's image messages (wParam).
enum : uint32_t {
    IMAGE_BITMAP = 0,
};

// A list box's answer for a failed request.
constexpr intptr_t LIST_ERR = -1;

// Low and high 16-bit halves of a parameter; mouse positions are signed halves.
inline uint32_t loWord(intptr_t v) { return (uint32_t)v & 0xFFFF; }
inline uint32_t hiWord(intptr_t v) { return ((uint32_t)v >> 16) & 0xFFFF; }
inline int32_t signedLoWord(intptr_t v) { return (int16_t)loWord(v); }
inline int32_t signedHiWord(intptr_t v) { return (int16_t)hiWord(v); }
inline intptr_t makeLong(int32_t lo, int32_t hi) { return (intptr_t)(uint32_t)(((uint32_t)hi & 0xFFFF) << 16 | ((uint32_t)lo & 0xFFFF)); }

}  // namespace plat
