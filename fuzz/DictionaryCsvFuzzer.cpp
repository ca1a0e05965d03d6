// fuzz-libs: peloxmc mwt mawt bitmapgraphics mutil mzip mbase platform
// Fuzz target: a dictionary of interface texts read from arbitrary bytes, then skin values made of the same bytes
// (one per line) translated through it. No stored text holds a 0 unit or more characters than the input has bytes,
// and a value without "[" is never rewritten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "peloxmc/DictionaryProperties.h"

namespace {

void checkText(const String& s, size_t size)
{
    if (static_cast<size_t>(s.length()) > size)
        std::abort();
    for (int i = 0; i < s.length(); ++i)
        if (s[i] == 0)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    DictionaryProperties dictionary;
    ByteArrayInputStream in(data, static_cast<int>(size), false);
    Exception* err = nullptr;
    dictionary.loadCsv(&in, err);
    if (err)
        std::abort();
    HashtableEnumeration keys;
    dictionary.keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        checkText(*key, size);
        checkText(*dictionary.getProperty(*key), size);
    }

    Properties skin;
    std::vector<String> values;
    size_t start = 0;
    for (size_t i = 0; i <= size && values.size() < 32; ++i) {
        if (i < size && data[i] != '\n')
            continue;
        String value;
        value.fromUTF8(data + start, static_cast<int>(i - start));
        values.push_back(value);
        skin.setProperty(String(u"K") + static_cast<int>(values.size()), value);
        start = i + 1;
    }
    std::vector<const String*> before;
    for (size_t i = 0; i < values.size(); ++i)
        before.push_back(skin.getProperty(String(u"K") + static_cast<int>(i + 1)));
    dictionary.translate(&skin);
    for (size_t i = 0; i < values.size(); ++i) {
        const String* after = skin.getProperty(String(u"K") + static_cast<int>(i + 1));
        if (!after)
            std::abort();
        for (int k = 0; k < after->length(); ++k)
            if ((*after)[k] == 0)
                std::abort();
        if (values[i].indexOf(u'[') < 0 && after != before[i])
            std::abort();
    }
    return 0;
}
