// Message numbers of the window system and the parameter packing helpers.
#pragma once

#include <cstdint>

namespace plat {

enum : uint32_t {
    MSG_NULL = 0,
    MSG_CREATE = 1,
    MSG_DESTROY = 2,
    MSG_SIZE = 5,
    MSG_ACTIVATE = 6,
    MSG_SETFOCUS = 7,
    MSG_KILLFOCUS = 8,
    MSG_PAINT = 15,
    MSG_CLOSE = 16,
    MSG_QUIT = 18,
    MSG_ERASEBKGND = 20,
    MSG_SETTINGCHANGE = 26,
    MSG_SETCURSOR = 32,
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
    MSG_MOUSELAST = 521,
    MSG_CTLCOLOREDIT = 0x133,
    MSG_CTLCOLORBTN = 0x135,
    MSG_CTLCOLORSTATIC = 0x138,
    // First private message of the applications.
    MSG_APP = 0x8000,
};

// Low and high 16-bit halves of a parameter; mouse positions are signed halves.
inline uint32_t loWord(intptr_t v) { return (uint32_t)v & 0xFFFF; }
inline uint32_t hiWord(intptr_t v) { return ((uint32_t)v >> 16) & 0xFFFF; }
inline int32_t signedLoWord(intptr_t v) { return (int16_t)loWord(v); }
inline int32_t signedHiWord(intptr_t v) { return (int16_t)hiWord(v); }
inline intptr_t makeLong(int32_t lo, int32_t hi) { return (intptr_t)(uint32_t)(((uint32_t)hi & 0xFFFF) << 16 | ((uint32_t)lo & 0xFFFF)); }

}  // namespace plat
