// Key/value settings table: the key=value text reader and the escaping writer.
#include "mbase/Properties.h"

#include "mbase/ChunkAllocator.h"
#include "mbase/ChunkHashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}

int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads the settings text one byte (one character) at a time; after an error it only reports the end,
// so that a failing stream is never asked again.
class Reader {
public:
    Reader(InputStream* in, Exception*& err) : in(in), err(err) {}

    int next() {
        if (err)
            return -1;
        int c = in->read(err);
        return err ? -1 : c;
    }

    int skipBlanks(int c) {
        while (isBlank(c))
            c = next();
        return c;
    }

    // Reads text with its escapes into target from c on, up to a line end or (in a key) a separator or blank;
    // returns the character that ended it.
    int readText(String& target, int c, bool isKey) {
        while (c != -1 && c != '\n' && c != '\r') {
            if (isKey && (c == '=' || c == ':' || isBlank(c)))
                break;
            if (c == '\\') {
                c = escape(target);
                continue;
            }
            target.append(static_cast<MCHAR>(c));
            c = next();
        }
        return c;
    }

    // Translates the escape after a backslash into target; returns the character that follows it.
    int escape(String& target) {
        int d = next();
        switch (d) {
        case -1:
            target.append(MCHAR(0xFFFF));
            return -1;
        case 'n':
            target.append(u'\n');
            return next();
        case 't':
            target.append(u'\t');
            return next();
        case 'r':
            target.append(u'\r');
            return next();
        case 'u':
            return unicode(target);
        case '\n':
            return skipBlanks(next());
        case '\r': {
            int e = next();
            if (e == '\n')
                return skipBlanks(next());
            return skipBlanks(e);
        }
        default:
            target.append(static_cast<MCHAR>(d));
            return next();
        }
    }

private:
    // After "\u": further "u"s, then four hexadecimal digits. Fewer digits give the value of those read;
    // the character that cut them short is read next as it is.
    int unicode(String& target) {
        int c = next();
        while (c == 'u')
            c = next();
        int value = 0;
        int digits = 0;
        while (digits < 4) {
            int h = hexValue(c);
            if (h < 0)
                break;
            value = value * 16 + h;
            ++digits;
            c = next();
        }
        if (digits > 0)
            target.append(static_cast<MCHAR>(value));
        return c;
    }

    InputStream* in;
    Exception*& err;
};

// Appends c to out as the escapes that load translates back.
void appendEscaped(String& out, MCHAR c, bool inKey, bool first) {
    static const char HEX[] = "0123456789ABCDEF";
    switch (c) {
    case u'\\':
        out.append(u"\\\\");
        return;
    case u'\n':
        out.append(u"\\n");
        return;
    case u'\r':
        out.append(u"\\r");
        return;
    case u'\t':
        out.append(u"\\t");
        return;
    case u' ':
        out.append(inKey || first ? u"\\ " : u" ");
        return;
    case u'=':
    case u':':
    case u'#':
    case u'!':
        if (inKey)
            out.append(u'\\');
        out.append(c);
        return;
    default:
        break;
    }
    if (c < 0x20 || c > 0x7E) {
        out.append(u"\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(static_cast<MCHAR>(HEX[(c >> shift) & 0xF]));
        return;
    }
    out.append(c);
}

// The stored form is plain ASCII, so each character is one byte.
void writeAscii(OutputStream* out, const String& text, Exception*& err) {
    int n = text.length();
    if (n == 0)
        return;
    unsigned char* bytes = new unsigned char[static_cast<size_t>(n)];
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(text[i]);
    out->write(bytes, n, err);
    delete[] bytes;
}

String escaped(const String* text, bool inKey) {
    String out;
    if (!text)
        return out;
    for (int i = 0; i < text->length(); ++i)
        appendEscaped(out, (*text)[i], inKey, i == 0);
    return out;
}

} // namespace

Properties::Properties(Properties* defaults)
    : pool(new ChunkAllocator(2048)), table(nullptr), defaults(defaults) {
    ChunkHashtable* chunkTable = new ChunkHashtable(pool, 50, 1.5);
    chunkTable->setOwnership(true, true);
    table = chunkTable;
}

Properties::~Properties() {
    table->clear(true, true);
    delete table;
    pool->freeAll();
    delete pool;
    delete defaults;
}

bool Properties::instanceof(int classId) const {
    return classId == OID_PROPERTIES || Object::instanceof(classId);
}

void Properties::load(InputStream* in, Exception*& err) {
    Reader reader(in, err);
    String key;
    key.ensureCapacity(30);
    String value;
    value.ensureCapacity(256);
    int c = reader.next();
    if (err)
        return;
    while (c != -1) {
        if (isBlank(c) || c == '\n' || c == '\r') {
            c = reader.next();
            continue;
        }
        if (c == '#' || c == '!') {
            while (c != -1 && c != '\n' && c != '\r')
                c = reader.next();
            continue;
        }
        // Keys take the value escapes as well: the only way a stored key can hold a separator,
        // a line break or a character above 255.
        key.clear();
        c = reader.readText(key, c, true);
        c = reader.skipBlanks(c);
        if (c == '=' || c == ':')
            c = reader.next();
        c = reader.skipBlanks(c);
        value.clear();
        c = reader.readText(value, c, false);
        setProperty(key, value);
        if (err)
            return;
    }
}

void Properties::store(OutputStream* out, const String* header, Exception*& err) {
    if (!out) {
        err = new IOException("OutputStream is null");
        return;
    }
    static const unsigned char LINE_END[] = {'\r', '\n'};
    static const unsigned char EQUALS[] = {'='};
    if (header) {
        static const unsigned char COMMENT[] = {'\r', '\n', '#', ' '};
        out->write(COMMENT, 4, err);
        if (err)
            return;
        // A comment runs to the line end: escaping its breaks keeps the header from starting entries.
        String text;
        for (int i = 0; i < header->length(); ++i) {
            MCHAR c = (*header)[i];
            if (c < 0x20 || c > 0x7E)
                appendEscaped(text, c, false, false);
            else
                text.append(c);
        }
        writeAscii(out, text, err);
        if (err)
            return;
    }
    HashtableEnumeration e;
    table->keys(e);
    while (e.hasMoreElements()) {
        const String* key = static_cast<const String*>(e.nextElement());
        const String* value = key ? static_cast<const String*>(table->get(key)) : nullptr;
        out->write(LINE_END, 2, err);
        if (err)
            return;
        writeAscii(out, escaped(key, true), err);
        if (err)
            return;
        out->write(EQUALS, 1, err);
        if (err)
            return;
        writeAscii(out, escaped(value, false), err);
        if (err)
            return;
    }
}

String* Properties::getProperty(const String& key) {
    String* value = static_cast<String*>(table->get(&key));
    if (value)
        return value;
    return defaults ? defaults->getProperty(key) : nullptr;
}

String* Properties::getProperty(const String& key, String* defaultValue) {
    String* value = getProperty(key);
    return value ? value : defaultValue;
}

void Properties::keys(HashtableEnumeration& e) {
    table->keys(e);
}

void Properties::elements(HashtableEnumeration& e) {
    table->elements(e);
}

void* Properties::setProperty(const String& key, const String& value) {
    String* valueCopy = new (*pool, 8) String(value);
    String* keyCopy = new (*pool, 8) String(key);
    table->put(keyCopy, valueCopy, true, true);
    return nullptr;
}
