// The toolkit's colour value: one packed 0xAARRGGBB word, plus the shared standard colours.
#include "mawt/Color.h"

#include "mawt/MawtClassIds.h"
#include "mbase/GlobalContext.h"
#include "mbase/StandardColors.h"

namespace {

// Caps only the upper end: the callers pass a channel of 0 to 255 times a positive factor, so v is
// not negative. The fraction is dropped.
int clampChannel(double v) { return v > 255 ? 255 : (int)v; }

// Looked up on every call, so a reference from the accessors below is good only while the table
// stays in its slot.
StandardColors* table() { return static_cast<StandardColors*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS)); }

}  // namespace

Color::Color(int red, int green, int blue, int alpha) { setRGBA(red, green, blue, alpha); }

bool Color::instanceof(int id) const { return id == OID_COLOR || Object::instanceof(id); }

bool Color::equals(const Object* other) const {
    if (!other || !other->instanceof(OID_COLOR)) return false;
    return static_cast<const Color*>(other)->value == value;
}

// The same word equals compares, so equal colours hash alike.
int Color::hashCode() const { return (int)value; }

void Color::setRGBA(int red, int green, int blue, int alpha) {
    // The masks wrap rather than clamp: 256 becomes 0 and -1 becomes 255. The casts come before
    // the shifts so that an alpha of 128 or more does not shift into an int's sign bit.
    value = (uint32_t)(alpha & 255) << 24 | (uint32_t)(red & 255) << 16 | (uint32_t)(green & 255) << 8 |
            (uint32_t)(blue & 255);
}

void Color::setAverage(const Color& a, const Color& b) {
    setRGBA((a.getRed() + b.getRed()) >> 1, (a.getGreen() + b.getGreen()) >> 1, (a.getBlue() + b.getBlue()) >> 1, 0);
}

Color Color::brighter() const {
    const double f = 1.4285714285714286;
    // A channel of 100 becomes 142, 200 would be 285 and is capped at 255, and 0 stays 0, so black
    // does not get brighter.
    return Color(clampChannel(getRed() * f), clampChannel(getGreen() * f), clampChannel(getBlue() * f), 0);
}

Color Color::darker() const { return Color((int)(getRed() * 0.7), (int)(getGreen() * 0.7), (int)(getBlue() * 0.7), 0); }

// Red and blue change places: 0x00112233 becomes 0x00332211.
uint32_t Color::toPlatformColor() const { return (uint32_t)getBlue() << 16 | (uint32_t)getGreen() << 8 | getRed(); }

// The top byte is ignored and alpha is 0, so a colour that had another alpha does not come back
// equal.
Color Color::fromPlatformColor(uint32_t bgr) { return Color(bgr & 255, (bgr >> 8) & 255, (bgr >> 16) & 255, 0); }

const Color& Color::white() { return table()->white; }
const Color& Color::lightGray() { return table()->lightGray; }
const Color& Color::gray() { return table()->gray; }
const Color& Color::darkGray() { return table()->darkGray; }
const Color& Color::black() { return table()->black; }
const Color& Color::red() { return table()->red; }
const Color& Color::pink() { return table()->pink; }
const Color& Color::orange() { return table()->orange; }
const Color& Color::yellow() { return table()->yellow; }
const Color& Color::green() { return table()->green; }
const Color& Color::magenta() { return table()->magenta; }
const Color& Color::cyan() { return table()->cyan; }
const Color& Color::blue() { return table()->blue; }
const Color& Color::unsetMarker() { return table()->unsetMarker; }
const Color& Color::parentMarker() { return table()->parentMarker; }
