// The dictionary of user-interface texts and the translation of skin values through it.
#include "peloxmc/DictionaryProperties.h"

#include <string>
#include <utility>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/text/Utf8.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int BLOCK = 4096;

// The characters of a field's bytes. Escapes are resolved on the bytes: quote, backslash, brackets and line ends
// are ASCII, which never occurs inside a longer UTF-8 sequence, so a field always ends at its own quote.
String decodeField(const std::string& bytes)
{
    std::u16string units = plat::fromUtf8(bytes.data(), bytes.size());
    String out;
    out.ensureCapacity(static_cast<int>(units.size()));
    for (char16_t c : units)
        out.append(static_cast<MCHAR>(c != 0 ? c : u'\xFFFD'));
    return out;
}

} // namespace

DictionaryProperties::DictionaryProperties() = default;

DictionaryProperties::~DictionaryProperties() = default;

void DictionaryProperties::loadCsv(InputStream* in, Exception*& err)
{
    std::string key;
    std::string text;
    key.reserve(50);
    text.reserve(BLOCK);
    // Quotes seen in this record: 1 inside the key, 2 between key and text, 3 inside the text.
    int quotes = 0;
    bool escaped = false;
    unsigned char block[BLOCK];
    for (;;) {
        Exception* error = nullptr;
        int n = in->read(block, 0, BLOCK, error);
        // The bytes that came before an error are read as usual.
        for (int i = 0; i < n; ++i) {
            const char c = static_cast<char>(block[i]);
            if (quotes != 1 && quotes != 3) {
                if (c == '"')
                    ++quotes;
                continue;
            }
            std::string& field = quotes == 1 ? key : text;
            if (escaped) {
                escaped = false;
                field += c == 'n' ? '\n' : c;
                continue;
            }
            if (c == '\\') {
                escaped = true;
                continue;
            }
            if (c == '[' || c == ']' || c == '\r')
                continue;
            if (c != '"') {
                field += c;
                continue;
            }
            if (++quotes < 4)
                continue;
            setProperty(decodeField(key), decodeField(text));
            key.clear();
            text.clear();
            quotes = 0;
        }
        if (error) {
            Log::getLog()->log(error->getMessage(), LOG_ERROR);
            err = error;
            return;
        }
        if (n <= 0)
            return;
    }
}

void DictionaryProperties::translate(Properties* target)
{
    if (!target) {
        Log::getLog()->log(String(u"Properties are null!"), LOG_ERROR);
        return;
    }
    // Changed values are stored after the walk, which must not see the table change under it.
    std::vector<std::pair<String, String>> changed;
    HashtableEnumeration keys;
    target->keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        const String* original = target->getProperty(*key);
        if (!original)
            continue;
        String value(*original);
        bool substituted = false;
        int open = value.indexOf(u'[');
        while (open >= 0) {
            int close = value.indexOf(u']', open + 1);
            if (close < 0)
                break;
            String name = value.substring(open + 1, close);
            if (name.startsWith(u"L1:"))
                name = name.substring(3);
            const String* text = getProperty(name);
            if (!text) {
                Log::getLog()->log(String(u"Value to key ") + *key + u" was null!", LOG_ERROR);
                open = value.indexOf(u'[', open + 1);
                continue;
            }
            String replaced = value.substring(0, open);
            replaced.append(*text);
            const int resume = replaced.length();
            replaced.append(value.substring(close + 1));
            value = replaced;
            substituted = true;
            open = value.indexOf(u'[', resume);
        }
        if (substituted)
            changed.emplace_back(*key, value);
    }
    for (const auto& entry : changed)
        target->setProperty(entry.first, entry.second);
}
