// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the paired skin lists of the address inputs (country ids and their item texts) from arbitrary text
// (UTF-8, the ids before a 0 byte, the items after it), split as the inputs split them: whole "|"-separated tokens,
// trimmed, without "0" and, among the item texts, without "NOIMG"; every lookup answers the partner of the last
// equal entry, or none when the other list is shorter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/MPenGC2InputPanel.h"

namespace {

bool blank(MCHAR c) { return c == u' ' || c == u'\t'; }

const String* at(const Vector& v, int i) { return static_cast<const String*>(v.elementAt(i)); }

// Tokens kept from text: at most one per "|"-separated field, none of them with a blank or tab at an end or a placeholder.
void checkTokens(const String& text, const Vector& tokens, bool itemTexts)
{
    int fields = 1;
    for (int i = 0; i < text.length(); ++i)
        fields += text.charAt(i) == u'|';
    if (tokens.size() > fields)
        std::abort();
    for (int i = 0; i < tokens.size(); ++i) {
        const String* t = at(tokens, i);
        if (t->indexOf(u'|') >= 0 || t->equals(u"0") || (itemTexts && t->equals(u"NOIMG")))
            std::abort();
        if (t->length() > 0 && (blank(t->charAt(0)) || blank(t->charAt(t->length() - 1))))
            std::abort();
    }
}

// The lookup of every entry of from answers the partner of its last occurrence.
void checkLookups(const Vector& from, const Vector& to)
{
    for (int i = 0; i < from.size(); ++i) {
        int last = i;
        for (int j = i + 1; j < from.size(); ++j)
            if (at(from, j)->equals(at(from, i)))
                last = j;
        const String* found = MPenGC2InputPanel::partner(from, to, *at(from, i));
        if (last >= to.size() ? found != nullptr : found != at(to, last))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    size_t cut = 0;
    while (cut < size && data[cut] != 0)
        ++cut;
    String ids, items;
    ids.fromUTF8(data, static_cast<int>(cut));
    if (cut < size)
        items.fromUTF8(data + cut + 1, static_cast<int>(size - cut - 1));
    Vector idList(4), itemList(4);
    MPenGC2InputPanel::splitList(ids, idList, false);
    MPenGC2InputPanel::splitList(items, itemList, true);
    checkTokens(ids, idList, false);
    checkTokens(items, itemList, true);
    checkLookups(idList, itemList);
    checkLookups(itemList, idList);
    if (MPenGC2InputPanel::partner(idList, itemList, String(u"|")) != nullptr)
        std::abort();
    idList.removeAllElements(true);
    itemList.removeAllElements(true);
    return 0;
}
