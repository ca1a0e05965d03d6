// Resolves the tags that the map service puts into route and result texts.
#include "pelox/MarkupFormatter.h"

#include <climits>
#include <cmath>

#include "mbase/Double.h"
#include "mbase/Math.h"
#include "pelox/UnitSystem.h"

namespace {

bool isTagName(const String& text, int at) {
    return text.startsWith(u"PLX", at) || text.startsWith(u"SIGN", at);
}

// The first closing tag (the bracket followed by "/") at or after from, or -1.
int findClose(const String& text, MCHAR open, int from) {
    for (int i = text.indexOf(open, from); i >= 0; i = text.indexOf(open, i + 1)) {
        if (text.charAt(i + 1) == u'/') return i;
    }
    return -1;
}

// Copies the characters begin..end of text (borrowed, never copied twice).
void appendRange(String& out, const String& text, int begin, int end) {
    if (end > begin) out.append(String(text.c_str() + begin, end - begin));
}

bool isBlank(MCHAR c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

void MarkupFormatter::format(const String& text, String& out, int unitKind, bool angleBrackets) {
    const int length = text.length();
    if (length == 0) return;
    // Resolving never lengthens the text: one allocation at most.
    out.ensureCapacity(out.length() + length);
    const MCHAR open = angleBrackets ? u'<' : u'[';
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
        const int d = findClose(text, open, pos);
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
        const String content = d > c + 1 ? String(text.c_str() + c + 1, d - c - 1) : String();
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
    // The unit: the text after the first blank, trimmed; none when the content starts with the blank.
    const int blank = content.indexOf(u' ');
    int unitBegin = content.length();
    int unitEnd = unitBegin;
    if (blank > 0) {
        unitBegin = blank + 1;
        while (unitBegin < unitEnd && isBlank(content[unitBegin])) ++unitBegin;
        while (unitEnd > unitBegin && isBlank(content[unitEnd - 1])) --unitEnd;
    }
    const String unit(content.c_str() + unitBegin, unitEnd - unitBegin);
    if (unit.equals(u"km")) {
        number *= 1000;
    } else if (!unit.equals(u"m")) {
        out.append(content);
        return;
    }
    out.append(UnitSystem(unitKind).formatDistance(static_cast<float>(Math::truncate(number))));
}
