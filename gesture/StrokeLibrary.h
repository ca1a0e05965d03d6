// The stroke-recognition library "DravikStroke.dll", loaded by name, and its four entry points.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

class StrokeLibrary {
public:
    // The screen rectangle of the observed window; non-zero when ready.
    typedef int (*InitEntry)(int left, int top, int right, int bottom);
    // Points are pairs of x and y in pixels; on success non-zero, with a terminated code text in codes, which
    // holds kCodeCapacity characters.
    typedef int (*RecognizeEntry)(const int32_t* points, int count, char16_t* codes);
    // The gesture code of a joined code text, -1 for none.
    typedef int (*TakeActionEntry)(const char16_t* codes);
    typedef void (*DeInitEntry)();

    static constexpr int kCodeCapacity = 268;
    // The most characters of joined code texts handed to the action.
    static constexpr int kJoinedLimit = 259;

    // Loads the library and looks its entry points up, unless it is bound already; false (and nothing bound) when
    // the library or one of them is missing.
    bool bind();
    void unbind();
    bool isBound() const { return module_ != 0; }

    int init(int left, int top, int right, int bottom) const { return init_(left, top, right, bottom); }
    int recognize(const int32_t* points, int count, char16_t* codes) const { return recognize_(points, count, codes); }
    int takeAction(const char16_t* codes) const { return takeAction_(codes); }
    void deInit() const { deInit_(); }

private:
    MUWORD module_ = 0;
    InitEntry init_ = nullptr;
    RecognizeEntry recognize_ = nullptr;
    TakeActionEntry takeAction_ = nullptr;
    DeInitEntry deInit_ = nullptr;
};
