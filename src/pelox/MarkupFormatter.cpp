// Resolves the tags that the map service puts into route and result texts.
#include "pelox/MarkupFormatter.h"

#include <climits>
#include <cmath>

#include "mbase/Double.h"
#include "pelox/UnitSystem.h"

namespace {

bool isTagName(const String& text, int at) {
    return text.startsWith(u"PLX", at) || text.startsWith(u"SIGN", at);
}

void appendRange(String& out, const String& text, int begin, int end) {
    if (end > begin) out.append(text.substring(begin, end));
}

// The integer part of v; out-of-range values saturate.
int cutToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void MarkupFormatter::format(const String& text, String& out, int unitKind, bool angleBrackets) {
    const int length = text.length();
    if (length == 0) return;
    const MCHAR open = angleBrackets ? u'<' : u'[';
    const String close(angleBrackets ? u"</" : u"[/");
    const MCHAR end = angleBrackets ? u'>' : u']';
    int pos = 0;
    int copied = 0;
    while (pos < length) {
        const int a = text.indexOf(open, pos);
        if (a < 0) break;
        if (!isTagName(text, a + 1)) {
            pos = a + 1;
            continue;
        }
        const int c = text.indexOf(end, a + 3);
        if (c < 0) break;
        const int d = text.indexOf(close, pos);
        if (d >= 0 && !isTagName(text, d + 2)) {
            pos = a + 1;
            continue;
        }
        const int e = d >= 0 ? text.indexOf(end, d + 4) : -1;
        if (e < 0) {
            // An opening tag without its closing tag: the bracket stays as text.
            appendRange(out, text, copied, a + 1);
            copied = pos = a + 1;
            continue;
        }
        appendRange(out, text, copied, a);
        // A closing tag inside the opening one ("<PLX</PLX>>") leaves no content rather than a reversed range.
        const String content = d > c + 1 ? text.substring(c + 1, d) : String();
        if (text.startsWith(u"PLX_LENGTH", a + 1))
            appendLength(content, out, unitKind);
        else
            out.append(content);
        copied = pos = e + 1;
    }
    // The rest is copied however the search ended, a final bracket included.
    appendRange(out, text, copied, length);
}

void MarkupFormatter::appendLength(const String& content, String& out, int unitKind) {
    double number = Double::parseDouble(content);
    const int blank = content.indexOf(u' ');
    String unit;
    if (blank > 0) {
        unit = content.substring(blank + 1);
        unit.trim();
    }
    if (unit.equals(u"km")) {
        number *= 1000;
    } else if (!unit.equals(u"m")) {
        out.append(content);
        return;
    }
    out.append(UnitSystem(unitKind).formatDistance(static_cast<float>(cutToInt(number))));
}
