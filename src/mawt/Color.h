// The toolkit's colour value: one packed 0xAARRGGBB word, plus the shared standard colours.
#pragma once

#include <cstdint>

#include "mbase/Object.h"

class Color : public Object {
public:
    Color() = default;
    Color(const Color& other) = default;
    Color(int red, int green, int blue, int alpha);
    ~Color() override = default;

    Color& operator=(const Color& other) = default;

    bool instanceof(int id) const override;
    // Same packed value, alpha included.
    bool equals(const Object* other) const override;
    int hashCode() const override;

    int getAlpha() const { return (value >> 24) & 255; }
    int getRed() const { return (value >> 16) & 255; }
    int getGreen() const { return (value >> 8) & 255; }
    int getBlue() const { return value & 255; }

    void setColor(const Color& other) { value = other.value; }
    void setRGBA(int red, int green, int blue, int alpha);
    // Sets the packed value as given.
    void setRGB(int packed) { value = (uint32_t)packed; }
    // Each channel the mean of a and b (rounded down), alpha 0.
    void setAverage(const Color& a, const Color& b);
    // Channels scaled by 1/0.7 and capped at 255, alpha 0.
    Color brighter() const;
    // Channels scaled by 0.7, alpha 0.
    Color darker() const;

    // The window system's 0x00BBGGRR word; alpha is dropped.
    uint32_t toPlatformColor() const;
    static Color fromPlatformColor(uint32_t bgr);

    // The shared standard colours of the colour table (valid between Toolkit::init and Toolkit::deinit).
    static const Color& white();
    static const Color& lightGray();
    static const Color& gray();
    static const Color& darkGray();
    static const Color& black();
    static const Color& red();
    static const Color& pink();
    static const Color& orange();
    static const Color& yellow();
    static const Color& green();
    static const Color& magenta();
    static const Color& cyan();
    static const Color& blue();
    // 0, 1, 0: no colour chosen.
    static const Color& unsetMarker();
    // 1, 0, 0: use the parent's colour.
    static const Color& parentMarker();

    // 0xAARRGGBB; image code reads the low 24 bits as 0xRRGGBB.
    uint32_t value = 0;
};
