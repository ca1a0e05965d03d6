// Distances as the short texts of route descriptions and result lists, in metric or imperial units.
#include "pelox/UnitSystem.h"

#include <climits>
#include <cmath>

#include "mbase/Integer.h"
#include "mbase/Math.h"

// Turns metres into short distance texts and converts between units. The constructor fixes the
// unit names, the yard factor and the size of the big unit, and formatDistance picks a form by
// length, using roundSignificant for whole numbers. Kind 0 gives metres and kilometres; kind 1,
// for example, gives yards and miles.
UnitSystem::UnitSystem(int kind)
    : kind(static_cast<int8_t>(kind)),
      unitsPerBig(kind == 0 ? 1000 : 1760),
      factor(kind == 0 ? 1.0 : 1.0936),
      smallUnit(String::borrow(kind == 0 ? u"m" : u"yd")),
      bigUnit(String::borrow(kind == 0 ? u"km" : u"mi")) {}

int UnitSystem::roundSignificant(float value, int limit) {
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return value > 0 ? INT_MAX : INT_MIN;
    // Values above limit - 1 are scaled down, so with limit 1000 at most three digits are kept
    // before rounding.
    const float threshold = static_cast<float>(limit - 1);
    double scale = 1;
    // Division by ten reaches zero at the latest, so even a limit of 0 or less ends the loop.
    while (value > threshold && value != 0) {
        value = static_cast<float>(value * 0.1);
        scale *= 10;
    }
    // Adding 0.5 rounds positive values to the nearest: 1234 becomes 123.4, then 123, and times 10
    // gives 1230.
    return Math::truncate(static_cast<double>(Math::truncate(value + 0.5)) * scale);
}

String UnitSystem::formatDistance(float metres) const {
    float x = metres;
    if (kind != 0) x = static_cast<float>(x * factor);
    String text;
    if (x < unitsPerBig) {
        Integer::appendTo(text, roundSignificant(x, 1000));
        text.append(smallUnit);
        return text;
    }
    const int whole = Math::truncate(static_cast<double>(x) / unitsPerBig);
    // Exactly 100 still gets decimals: 100500 metres gives "100.50km", while 101500 gives "101km".
    if (whole > 100) {
        Integer::appendTo(text, roundSignificant(static_cast<float>(whole), 1000));
        text.append(bigUnit);
        return text;
    }
    // Hundredths are cut, not rounded: 1239 metres leaves 239, so 23 and "1.23km".
    const int hundredths = Math::truncate((x - static_cast<double>(whole) * unitsPerBig) * 100 / unitsPerBig);
    Integer::appendTo(text, whole);
    text.append(u'.');
    // Without the padding zero, 1050 metres would read "1.5km" instead of "1.05km".
    if (hundredths < 10) text.append(u'0');
    Integer::appendTo(text, hundredths);
    text.append(bigUnit);
    return text;
}

float UnitSystem::metresToYards(float metres) {
    return static_cast<float>(metres * 1.0936132983377078);
}

float UnitSystem::yardsToMiles(float yards) {
    return static_cast<float>(yards * 0.0005681818181818182);
}

float UnitSystem::yardsToMetres(float yards) {
    return static_cast<float>(yards * 0.9144);
}

float UnitSystem::metresToKilometres(float metres) {
    return static_cast<float>(metres * 0.001);
}

float UnitSystem::milesToKilometres(float miles) {
    return static_cast<float>(miles * 1.609);
}

float UnitSystem::kilometresToMiles(float kilometres) {
    return static_cast<float>(kilometres * 0.6215040397762586);
}
