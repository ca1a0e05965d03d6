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

// The characters of a field's bytes into out (reused, so that its room serves the next fields). Escapes are
// resolved on the bytes: quote, backslash, brackets and line ends are ASCII, which never occurs inside a longer
// UTF-8 sequence, so a field always ends at its own quote.
void decodeField(const std::string& bytes, std::u16string& units, String& out)
{
    bool plain = true;
    for (char c : bytes)
        plain = plain && c > 0;
    if (plain) {
        out.setLength(static_cast<int>(bytes.size()));
        MCHAR* chars = out.getBuffer();
        for (size_t i = 0; i < bytes.size(); ++i)
            chars[i] = static_cast<MCHAR>(bytes[i]);
        return;
    }
    units = plat::fromUtf8(bytes.data(), bytes.size());
    out.setLength(static_cast<int>(units.size()));
    MCHAR* chars = out.getBuffer();
    for (size_t i = 0; i < units.size(); ++i)
        chars[i] = units[i] != 0 ? units[i] : u'\xFFFD';
}

// Sets out to the characters of text from begin to end, in out's own room.
void assignRange(String& out, const String& text, int begin, int end)
{
    out.setLength(end - begin);
    MCHAR* chars = out.getBuffer();
    for (int i = begin; i < end; ++i)
        chars[i - begin] = text[i];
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
    std::u16string units;
    String keyText;
    String valueText;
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
            decodeField(key, units, keyText);
            decodeField(text, units, valueText);
            setProperty(keyText, valueText);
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
    String name;
    String value;
    HashtableEnumeration keys;
    target->keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        const String* original = target->getProperty(*key);
        if (!original || original->indexOf(u'[') < 0)
            continue;
        value.assign(*original);
        bool substituted = false;
        int open = value.indexOf(u'[');
        while (open >= 0) {
            int close = value.indexOf(u']', open + 1);
            if (close < 0)
                break;
            const int from = value.startsWith(u"L1:", open + 1) ? open + 4 : open + 1;
            assignRange(name, value, from, close);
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
