// One bookmark: a name, a place and the map view stored with it, and its record in the bookmark file.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"

class Exception;
class InputStream;
class MapletPanel;
class OutputStream;

// The record: seven little-endian int32 text lengths (UTF-16 code units), the seven texts in UTF-16LE without
// terminators (the name, then x, y, viewLeft, viewTop, viewRight, viewBottom as 16-digit decimal text), then the
// int32 kind.
class MMCBookmarks : public Object {
public:
    // Longest text a record keeps, in code units: a longer one is written and read cut to it.
    static constexpr int MAX_TEXT_LENGTH = 4096;
    // 0 a bookmark of the device, 1 one imported from the user's account.
    static constexpr int32_t KIND_DEVICE = 0;
    static constexpr int32_t KIND_ACCOUNT = 1;

    MMCBookmarks() = default;
    MMCBookmarks(const String& name, double x, double y, double viewLeft, double viewTop, double viewRight,
                 double viewBottom);

    // Replaces every field with the record read, each text cut to MAX_TEXT_LENGTH units (a pair is never parted);
    // a record cut short or with a negative length reports "Read error." unless the stream reported its own error.
    virtual void read(InputStream* in, Exception*& err);
    // A name longer than MAX_TEXT_LENGTH units is written cut to it (a pair is never parted).
    virtual void write(OutputStream* out, Exception*& err);
    // The place and view rectangle of the panel's current map view, in world units: the screen's extent at the
    // view's scale around its centre (not cut to the map's bounds); false (the record unchanged) without a view or
    // a map. The panel must hold its map painter: without one the program ends.
    virtual bool setFromView(MapletPanel* panel);

    // The numbers' text form: 16 significant digits, plain while the exponent allows it.
    static String numberText(double value);
    // Text after the number is ignored; no number reads as 0.
    static double parseNumber(const String& text);

    String name;
    double x = 0.0;
    double y = 0.0;
    double viewLeft = 0.0;
    double viewTop = 0.0;
    double viewRight = 0.0;
    double viewBottom = 0.0;
    int32_t kind = KIND_DEVICE;
};
