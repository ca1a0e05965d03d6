// Word matching over the demo town's names and distance ordering of its places.
#include "demo/DemoSearch.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Answers queries by scanning the town's lists in their order. A text query is split into
// lower-case words, one of which may be a house number, and the others are looked up as substrings
// of street names and then of place names; a proximity query measures, sorts and trims the places.
// Case folding covers A to Z only, so any other letter must match exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

std::u16string lowered(std::u16string s) {
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}

bool isSpace(char16_t c) { return c == u' ' || c == u',' || c == u'\t'; }

std::vector<std::u16string> words(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::u16string word;
    for (char16_t c : text) {
        if (isSpace(c)) {
            if (!word.empty())
                out.push_back(lowered(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty())
        out.push_back(lowered(word));
    return out;
}

// The number of a word of digits (at most five of them), -1 for any other word.
int houseNumber(const std::u16string& word) {
    // Five digits reach 99999 at most, far inside an int; a longer number is treated as part of a
    // name.
    if (word.empty() || word.size() > 5)
        return -1;
    int n = 0;
    for (char16_t c : word) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The parts must already be lower-case, since only the name is folded here. They match anywhere in
// it, so "mark" finds "Market Street".
bool containsAll(const std::u16string& name, const std::vector<std::u16string>& parts) {
    const std::u16string low = lowered(name);
    for (const auto& part : parts)
        if (low.find(part) == std::u16string::npos)
            return false;
    return true;
}

std::u16string decimal(int n) {
    std::u16string s;
    for (char c : std::to_string(n))
        s += char16_t(c);
    return s;
}

} // namespace

std::vector<Found> DemoSearch::text(const std::u16string& query) const {
    std::vector<Found> found;
    std::vector<std::u16string> parts;
    int number = -1;
    for (const auto& word : words(query)) {
        const int n = houseNumber(word);
        // Only the first number is the house number. In "12 Market 14" the 14 becomes a word that
        // the name has to contain.
        if (n >= 0 && number < 0)
            number = n;
        else
            parts.push_back(word);
    }
    // Without this, an empty query or a lone number would match every name, because containsAll
    // accepts an empty list.
    if (parts.empty())
        return found;
    const auto& streets = town.streets();
    for (int s = 0; s < int(streets.size()) && found.size() < MAX_FOUND; ++s) {
        if (!containsAll(streets[s].name, parts))
            continue;
        if (number < 0) {
            // A street alone is found at its middle point.
            const auto& pts = streets[s].points;
            found.push_back(Found{streets[s].name, pts[pts.size() / 2], -1, 0});
            continue;
        }
        for (const House& h : town.houses())
            if (h.street == s && h.number == number)
                found.push_back(Found{streets[s].name + u" " + decimal(number), h.at, -1, 0});
    }
    if (number >= 0)
        return found;
    for (const Poi& poi : town.pois()) {
        if (found.size() >= MAX_FOUND)
            break;
        if (containsAll(poi.name, parts))
            found.push_back(Found{poi.name, poi.at, poi.group, 0});
    }
    return found;
}

std::vector<Found> DemoSearch::near(Point centre, int radius, int group) const {
    std::vector<Found> found;
    for (const Poi& poi : town.pois()) {
        if (group >= 0 && poi.group != group)
            continue;
        // The distance is rounded before the comparison, so a place 100.4 m away is within a
        // radius of 100.
        const int metres = int(std::lround(std::hypot(double(poi.at.x - centre.x), double(poi.at.y - centre.y))));
        if (metres <= radius)
            found.push_back(Found{poi.name, poi.at, poi.group, metres});
    }
    // Places at equal distances keep the town's order. Trimming has to wait until after the sort,
    // or nearer places could be lost.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.metres < b.metres; });
    if (found.size() > MAX_FOUND)
        found.resize(MAX_FOUND);
    return found;
}

} // namespace demo
