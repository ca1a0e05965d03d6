// String: exact growth, borrowing, searching, in-place edits and the text hash.
#include "mbase/String.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Character.h"
#include "mbase/Double.h"
#include "mbase/Float.h"
#include "mbase/Integer.h"
#include "mbase/Mcs.h"
#include "mbase/Memory.h"

// Keeps a text in one of three stores: the inline array, a heap buffer of its own, or a caller's
// array that is read but not written. Appends end in appendChars, appendBytes or growForAppend,
// which call reserveRoom once the room runs out; a borrowed text has room 0, so its first append
// goes that way and makeOwn copies it. In-place edits call makeOwn themselves. Appends move len
// and leave cap behind, so code that shortens an owned text folds the length into cap first. Moves
// hand a buffer over through takeFrom, and reset forgets a buffer without freeing it.
String::String() : buffer(inlineStore), len(0), cap(INLINE_CAPACITY), room(INLINE_CAPACITY) {
    inlineStore[0] = 0;
}

String::String(MCHAR c) : String() {
    append(c);
}

String::String(const char* s) : String() {
    if (s) appendBytes(s, static_cast<int>(std::strlen(s)));
}

String::String(const MCHAR* s) : String() {
    appendChars(s, mcslen(s));
}

String::String(const String& s) : String() {
    appendChars(s.buffer, s.len);
}

String::String(String&& s) noexcept : String() {
    takeFrom(s);
}

// The array must outlive this string and hold a 0 at chars[length], because toCharArray copies
// that unit as the terminator. A null array or a negative length leaves an empty string on the
// inline store.
String::String(const MCHAR* chars, int length) : String() {
    if (!chars || length < 0) return;
    // Read-only: the capacity equals the length, so any growth or change copies first.
    buffer = const_cast<MCHAR*>(chars);
    len = length;
    cap = length;
    room = 0;
    borrowed = true;
}

String String::borrow(const MCHAR* chars) {
    return String(chars, mcslen(chars));
}

String::~String() {
    releaseBuffer();
    buffer = nullptr;
}

// Leaves buffer pointing at the freed array, so the caller must set it again before the next use.
void String::releaseBuffer() {
    if (buffer != inlineStore && !borrowed) delete[] buffer;
}

// Expects this string to hold nothing that still needs freeing. An inline text has to be copied,
// since its pointer would lead into the other object; a heap or borrowed pointer is simply passed
// on.
void String::takeFrom(String& s) {
    if (s.buffer == s.inlineStore) {
        std::memcpy(inlineStore, s.inlineStore, sizeof inlineStore);
        buffer = inlineStore;
    } else {
        buffer = s.buffer;
    }
    len = s.len;
    cap = s.cap;
    room = s.room;
    // The flag travels with the pointer; without it the destructor would delete an array that
    // belongs to the caller.
    borrowed = s.borrowed;
    // Makes s forget the buffer, so that one object and not two frees it.
    s.reset();
}

String& String::operator=(String&& s) noexcept {
    // Releasing first would destroy the very text that is to be taken.
    if (&s == this) return *this;
    releaseBuffer();
    takeFrom(s);
    return *this;
}

bool String::equals(const Object* other) const {
    const String* s = dynamic_cast<const String*>(other);
    if (!s || s->len != len) return false;
    return std::memcmp(buffer, s->buffer, sizeof(MCHAR) * len) == 0;
}

// Needs no length of s: a shorter s differs at its terminator, which stops the loop before it
// reads further, and a longer one fails the last test.
bool String::equals(const MCHAR* s) const {
    if (!s) return false;
    for (int i = 0; i < len; ++i) {
        if (s[i] != buffer[i]) return false;
    }
    return s[len] == 0;
}

// Each step multiplies by 32 in 32-bit arithmetic, mixes in the top bits and adds the unit. "AB"
// gives 65, then 65 * 32 + 66 = 2146.
int String::hashCode() const {
    // The right shift copies the sign bit, so this is deliberately not a rotation.
    int32_t h = 0;
    for (int i = 0; i < len; ++i) {
        uint32_t u = static_cast<uint32_t>(h);
        uint32_t shifted = (u >> 27) | (h < 0 ? 0xFFFFFFE0u : 0u);
        h = static_cast<int32_t>((shifted | (u << 5)) + buffer[i]);
    }
    // INT32_MIN has no positive counterpart in 32 bits and stays as it is, so a caller that takes
    // a remainder must still expect this one negative value.
    if (h < 0 && h != INT32_MIN) h = -h;
    return h;
}

bool String::instanceof(int classId) const {
    return classId == OID_STRING || Object::instanceof(classId);
}

String String::toString() const {
    return *this;
}

// Call it when the buffer is borrowed or already has another owner; a heap buffer held by nobody
// else would leak.
void String::reset() {
    buffer = inlineStore;
    len = 0;
    cap = INLINE_CAPACITY;
    room = INLINE_CAPACITY;
    inlineStore[0] = 0;
    borrowed = false;
}

// reset does not free the borrowed array, so old can still be read after it. A text of 11
// characters goes to the inline store, one of 12 to a heap buffer of 13 units.
void String::makeOwn() {
    if (!borrowed) return;
    const MCHAR* old = buffer;
    int n = len;
    reset();
    if (n > INLINE_CAPACITY) {
        buffer = new MCHAR[n + 1];
        cap = n;
        room = n;
    }
    std::memcpy(buffer, old, sizeof(MCHAR) * n);
    buffer[n] = 0;
    len = n;
}

// Changes room but not cap, so capacity() does not show the spare space. A first growth to 20
// gives room 20; one more character then asks for 21 and gets 40.
void String::reserveRoom(int n) {
    makeOwn();
    if (room >= n) return;
    // A first heap buffer is exact: most strings grow once. A string that keeps growing doubles its room.
    int64_t wanted = buffer == inlineStore ? n : std::max<int64_t>(n, 2 * static_cast<int64_t>(room));
    // The doubling is worked out in 64 bits, since twice a room above 1073741823 no longer fits an
    // int. The limit leaves one unit for the terminator.
    int grownRoom = static_cast<int>(std::min<int64_t>(wanted, INT_MAX - 1));
    MCHAR* grown = new MCHAR[static_cast<size_t>(grownRoom) + 1];
    // The room past the text is written before it is read: by the append that asked for it, or zeroed by
    // ensureCapacity when the capacity takes it in.
    std::memcpy(grown, buffer, sizeof(MCHAR) * len);
    grown[len] = 0;
    // Comes after the copy, which still reads the old buffer.
    releaseBuffer();
    buffer = grown;
    room = grownRoom;
}

// Folding first makes cap at least len, so past the early return n is greater than len and the
// fill size below is positive. With len 5 and n 20 it clears 16 units, the terminator's place
// included.
void String::ensureCapacity(int n) {
    makeOwn();
    foldCapacity();
    if (cap >= n) return;
    reserveRoom(n);
    // The characters a growth adds are 0, also where the buffer already held older text.
    std::memset(buffer + len, 0, sizeof(MCHAR) * (static_cast<size_t>(n) + 1 - len));
    cap = n;
}

// The pointer holds until the string next grows or is moved from. Calling this on a non-const
// borrowed string makes the copy even if the caller just reads.
MCHAR* String::getBuffer() {
    makeOwn();
    return buffer;
}

MCHAR* String::toCharArray() const {
    MCHAR* chars = new MCHAR[len + 1];
    std::memcpy(chars, buffer, sizeof(MCHAR) * (len + 1));
    return chars;
}

int String::indexOf(MCHAR c, int from) const {
    for (int i = from < 0 ? 0 : from; i < len; ++i) {
        if (buffer[i] == c) return i;
    }
    return -1;
}

// An empty s is found at from itself, up to and including the end of the text. When s is longer
// than the text, len - s.len is negative and the first range test already answers -1.
int String::indexOf(const String& s, int from) const {
    if (from < 0) from = 0;
    if (from > len - s.len) return -1;
    for (int i = from; i <= len - s.len; ++i) {
        if (std::memcmp(buffer + i, s.buffer, sizeof(MCHAR) * s.len) == 0) return i;
    }
    return -1;
}

// A loop that steps back with hit - 1 must stop by itself after a hit at 0: it would pass -1,
// which starts again from the end.
int String::lastIndexOf(MCHAR c, int from) const {
    if (from == -1 || from >= len) {
        from = len - 1;
    } else if (from < 0) {
        return -1;
    }
    for (int i = from; i >= 0; --i) {
        if (buffer[i] == c) return i;
    }
    return -1;
}

// An offset equal to the length is allowed, so an empty prefix matches there.
bool String::startsWith(const MCHAR* prefix, int offset) const {
    if (!prefix || offset < 0 || offset > len) return false;
    for (int i = 0; prefix[i] != 0; ++i) {
        if (offset + i >= len || buffer[offset + i] != prefix[i]) return false;
    }
    return true;
}

// At offset == len the unit read is the terminator, so there only a c of 0 matches.
bool String::startsWith(MCHAR c, int offset) const {
    if (offset < 0 || offset > len) return false;
    return buffer[offset] == c;
}

bool String::endsWith(const MCHAR* suffix) const {
    int n = mcslen(suffix);
    if (!suffix || n > len) return false;
    return std::memcmp(buffer + len - n, suffix, sizeof(MCHAR) * n) == 0;
}

bool String::endsWith(MCHAR c) const {
    return len > 0 && buffer[len - 1] == c;
}

bool String::regionMatches(bool ignoreCase, int toffset, const MCHAR* other, int otherLength, int ooffset,
                           int n) const {
    if (!other || toffset < 0 || ooffset < 0) return false;
    // Added in 64 bits, because an offset plus a very large n would wrap in an int and slip past
    // the bounds.
    if (int64_t(toffset) + n > len || int64_t(ooffset) + n > otherLength) return false;
    for (int i = 0; i < n; ++i) {
        MCHAR a = buffer[toffset + i];
        MCHAR b = other[ooffset + i];
        if (a == b) continue;
        if (!ignoreCase) return false;
        // '@' (0x40) and '`' (0x60) also differ just in bit 5, which is why the letter range is
        // tested too. A pair with one unit outside ASCII goes on to the case mappings below.
        if (a < 0x80 && b < 0x80) {
            // ASCII letters differ only in bit 5; everything else in ASCII has no case.
            if ((a | 0x20) == (b | 0x20) && (a | 0x20) >= 'a' && (a | 0x20) <= 'z') continue;
            return false;
        }
        // Either mapping is enough to make two units equal; the regions differ when both fail.
        if (Character::toUpperCase(a) == Character::toUpperCase(b)) continue;
        if (Character::toLowerCase(a) == Character::toLowerCase(b)) continue;
        return false;
    }
    return true;
}

bool String::regionMatches(bool ignoreCase, int toffset, const MCHAR* other, int ooffset, int n) const {
    return regionMatches(ignoreCase, toffset, other, mcslen(other), ooffset, n);
}

bool String::regionMatches(bool ignoreCase, int toffset, const String& other, int ooffset, int n) const {
    return regionMatches(ignoreCase, toffset, other.buffer, other.len, ooffset, n);
}

bool String::regionMatches(int toffset, const String* other, int ooffset, int n) const {
    return other && regionMatches(false, toffset, other->buffer, other->len, ooffset, n);
}

bool String::equalsIgnoreCase(const String* s) const {
    // The lengths are compared first, since regionMatches alone would accept a text that merely
    // starts with this one.
    return s && s->len == len && regionMatches(true, 0, s->buffer, s->len, 0, len);
}

bool String::equalsIgnoreCase(const MCHAR* s) const {
    int n = mcslen(s);
    return s && n == len && regionMatches(true, 0, s, n, 0, len);
}

// Appending a string to itself works: the source is remembered as an offset and found again after
// the buffer has moved. The offset stays right for a borrowed text too, as makeOwn copies it from
// its start.
void String::appendChars(const MCHAR* s, int n) {
    if (!s || n <= 0) return;
    MASSERT(n <= INT_MAX - len);
    // The source may lie in this string's own buffer, which growing replaces.
    bool own = s >= buffer && s <= buffer + len;
    ptrdiff_t offset = s - buffer;
    if (room < len + n) reserveRoom(len + n);
    if (own) s = buffer + offset;
    std::memmove(buffer + len, s, sizeof(MCHAR) * n);
    len += n;
    buffer[len] = 0;
}

void String::appendBytes(const char* s, int n) {
    if (!s || n <= 0) return;
    MASSERT(n <= INT_MAX - len);
    if (room < len + n) reserveRoom(len + n);
    // The cast keeps a byte such as 0xE9 at 0x00E9; where char is signed, widening it directly
    // would give 0xFFE9.
    for (int i = 0; i < n; ++i) buffer[len + i] = static_cast<unsigned char>(s[i]);
    len += n;
    buffer[len] = 0;
}

// A source inside this string is shifted to the front, so the text is not cleared before it is
// read: "hello" with s at offset 2 and n 3 becomes "llo". This also lets substring write into the
// string it reads from.
void String::assignChars(const MCHAR* s, int n) {
    if (s >= buffer && s <= buffer + len) {
        // Taken before makeOwn, which may put another array in buffer.
        ptrdiff_t offset = s - buffer;
        makeOwn();
        foldCapacity();
        std::memmove(buffer, buffer + offset, sizeof(MCHAR) * n);
        len = n;
        buffer[len] = 0;
        return;
    }
    // An owned heap buffer survives clear and is used again by the append.
    clear();
    appendChars(s, n);
}

String& String::append(const String* s) {
    if (s) appendChars(s->buffer, s->len);
    return *this;
}

String& String::append(const String& s) {
    appendChars(s.buffer, s.len);
    return *this;
}

// Reached from the inline append when len has come up to room, which includes a borrowed text. The
// buffer is returned because it may have moved.
MCHAR* String::growForAppend() {
    MASSERT(len < INT_MAX);
    reserveRoom(len + 1);
    return buffer;
}

String& String::append(const char* s) {
    if (s) appendBytes(s, static_cast<int>(std::strlen(s)));
    return *this;
}

String& String::append(const MCHAR* s) {
    appendChars(s, mcslen(s));
    return *this;
}

String& String::append(const Object* o) {
    if (o) append(o->toString());
    return *this;
}

String& String::append(int n) {
    Integer::appendTo(*this, n, false);
    return *this;
}

String& String::append(double d) {
    return append(Double::toString(d));
}

String& String::append(float f) {
    return append(Float::toString(f));
}

String& String::prepend(const MCHAR* s) {
    int n = mcslen(s);
    if (n == 0) return *this;
    // s may point into this string, whose buffer is replaced or shifted below.
    String copy(s);
    MASSERT(n <= INT_MAX - len);
    ensureCapacity(len + n);
    // Moves len + 1 units, so the terminator comes along and need not be written again.
    std::memmove(buffer + n, buffer, sizeof(MCHAR) * (len + 1));
    std::memcpy(buffer, copy.buffer, sizeof(MCHAR) * n);
    len += n;
    return *this;
}

String& String::assign(const char* s) {
    if (s == nullptr) {
        clear();
        return *this;
    }
    clear();
    appendBytes(s, static_cast<int>(std::strlen(s)));
    return *this;
}

String& String::assign(const MCHAR* s) {
    if (s == buffer) return *this;
    if (s == nullptr) {
        clear();
        return *this;
    }
    assignChars(s, mcslen(s));
    return *this;
}

String& String::assign(const String* s) {
    if (!s) {
        clear();
        return *this;
    }
    return assign(*s);
}

String& String::assign(const String& s) {
    if (&s == this || s.buffer == buffer) return *this;
    assignChars(s.buffer, s.len);
    return *this;
}

String& String::assign(MCHAR c) {
    clear();
    return append(c);
}

// Within the present capacity nothing is cleared: going from 2 to 5 characters in the inline store
// exposes whatever those slots held. The caller has to write each of them before the text is read.
void String::setLength(int n) {
    MASSERT(n >= 0);
    ensureCapacity(n);
    len = n;
    buffer[len] = 0;
}

// A borrowed array is just let go, while an owned buffer is kept for the next text.
void String::clear() {
    if (borrowed) {
        reset();
        return;
    }
    foldCapacity();
    len = 0;
    buffer[0] = 0;
}

void String::setCharAt(int i, MCHAR c) {
    if (i < 0 || i >= len) return;
    makeOwn();
    buffer[i] = c;
}

String& String::replaceChar(MCHAR from, MCHAR to) {
    // Searching first spares a borrowed text its copy when there is nothing to replace.
    if (indexOf(from) < 0) return *this;
    makeOwn();
    for (int i = 0; i < len; ++i) {
        if (buffer[i] == from) buffer[i] = to;
    }
    return *this;
}

String& String::trim() {
    int begin = 0;
    int end = len;
    while (begin < end && (buffer[begin] == ' ' || buffer[begin] == '\t')) ++begin;
    while (end > begin && (buffer[end - 1] == ' ' || buffer[end - 1] == '\t')) --end;
    // A text with nothing to cut stays borrowed. In a text of blanks alone begin runs up to end,
    // and crop(len, len) leaves it empty.
    if (begin == 0 && end == len) return *this;
    return crop(begin, end);
}

String& String::toLowerCase() {
    makeOwn();
    for (int i = 0; i < len; ++i) buffer[i] = Character::toLowerCase(buffer[i]);
    return *this;
}

String& String::toUpperCase() {
    makeOwn();
    for (int i = 0; i < len; ++i) buffer[i] = Character::toUpperCase(buffer[i]);
    return *this;
}

// Writes the real length back into end when it is -1, so callers must compute with end after this
// call. An empty range, begin equal to end, is valid.
bool String::validRange(int begin, int& end) const {
    if (end == -1) end = len;
    return begin >= 0 && end <= len && begin <= end;
}

String& String::crop(int begin, int end) {
    if (!validRange(begin, end)) MASSERT(0);
    makeOwn();
    foldCapacity();
    std::memmove(buffer, buffer + begin, sizeof(MCHAR) * (end - begin));
    len = end - begin;
    buffer[len] = 0;
    return *this;
}

// With the units 'a', high half, low half and most 2, the cut would fall after the high half, so
// the answer is 1.
int String::cutLength(int most) const {
    if (len <= most)
        return len;
    return most > 0 && Character::isHighSurrogate(buffer[most - 1]) ? most - 1 : most;
}

String String::substring(int begin, int end) const {
    String result;
    substring(result, begin, end);
    return result;
}

String& String::substring(String& dest, int begin, int end) const {
    if (!validRange(begin, end)) MASSERT(0);
    dest.assignChars(buffer + begin, end - begin);
    return dest;
}

String* String::newSubstring(int begin, int end) const {
    if (!validRange(begin, end)) MASSERT(0);
    String* result = new String();
    result->appendChars(buffer + begin, end - begin);
    return result;
}

String String::replace(MCHAR from, MCHAR to) const {
    String result(*this);
    result.replaceChar(from, to);
    return result;
}

String String::operator+(const String* s) const {
    String result(*this);
    result.append(s);
    return result;
}

String String::operator+(const String& s) const {
    String result;
    // Asking for the joined length at once means at most one heap allocation; a result of up to 11
    // characters stays inline.
    result.ensureCapacity(len + s.len);
    result.appendChars(buffer, len);
    result.appendChars(s.buffer, s.len);
    return result;
}

String String::operator+(const MCHAR* s) const {
    int n = mcslen(s);
    String result;
    result.ensureCapacity(len + n);
    result.appendChars(buffer, len);
    result.appendChars(s, n);
    return result;
}

String String::operator+(const char* s) const {
    String result(*this);
    result.append(s);
    return result;
}

String String::operator+(MCHAR c) const {
    String result;
    result.ensureCapacity(len + 1);
    result.appendChars(buffer, len);
    result.append(c);
    return result;
}

String String::operator+(int n) const {
    String result(*this);
    result.append(n);
    return result;
}

String String::operator+(float f) const {
    String result(*this);
    result.append(f);
    return result;
}

String String::operator+(double d) const {
    String result(*this);
    result.append(d);
    return result;
}

namespace {

// Bytes that the UTF-8 lead byte b starts: the continuation bits are never tested.
int utf8SequenceLength(unsigned char b) {
    if (b < 128)
        return 1;
    if (b >= 192 && b <= 223)
        return 2;
    // Also the answer for a stray continuation byte (128 to 191) and for leads of 240 and above,
    // so the walk moves on by at least one byte whatever the input.
    return 3;
}

} // namespace

// Runs over the bytes twice with the same step function: first to count the units, then to write
// them. Both passes must step alike, or the length set here would not match the units written. The
// bytes must not lie in this string's own buffer, which setLength may replace.
void String::fromUTF8(const unsigned char* bytes, int length) {
    if (!bytes || length <= 0) {
        clear();
        return;
    }
    int count = 0;
    for (int i = 0; i < length; i += utf8SequenceLength(bytes[i]))
        ++count;
    setLength(count);
    MCHAR* chars = getBuffer();
    int k = 0;
    for (int i = 0; i < length;) {
        unsigned char b1 = bytes[i];
        int n = utf8SequenceLength(b1);
        // Tested before any continuation byte is read. The counting pass took the cut-off sequence
        // as one unit, so this single U+FFFD fills the last place.
        if (i + n > length) {
            chars[k++] = 0xFFFD;
            break;
        }
        MCHAR c;
        // The bytes E2 82 AC give 2 * 4096 + 2 * 64 + 44 = 8364, which is U+20AC.
        if (n == 1)
            c = b1;
        else if (n == 2)
            c = static_cast<MCHAR>((b1 & 31) * 64 + (bytes[i + 1] & 63));
        else
            c = static_cast<MCHAR>((b1 & 15) * 4096 + (bytes[i + 1] & 63) * 64 + (bytes[i + 2] & 63));
        // A string holds no 0 unit (it would end the text for everything that reads up to the terminator):
        // a 0 byte, or a longer form that works out to 0, stands for a character that cannot be kept.
        chars[k++] = c != 0 ? c : 0xFFFD;
        i += n;
    }
}

// The limits 128 and 2048 in the size pass must stay equal to those in the writing pass, or the
// writes would run past the buffer. A surrogate pair becomes two three-byte forms, six bytes in
// all, which fromUTF8 turns back into the same two units.
int String::toUTF8(unsigned char*& out) const {
    const MCHAR* text = buffer;
    int n = len;
    int size = 0;
    for (int i = 0; i < n; ++i)
        size += text[i] < 128 ? 1 : text[i] < 2048 ? 2 : 3;
    // An empty text still asks for one byte, so the request is never for size 0.
    unsigned char* bytes = static_cast<unsigned char*>(mbaseMalloc(size > 0 ? static_cast<size_t>(size) : 1));
    int k = 0;
    for (int i = 0; i < n; ++i) {
        unsigned c = text[i];
        if (c < 128) {
            bytes[k++] = static_cast<unsigned char>(c);
        } else if (c < 2048) {
            bytes[k++] = static_cast<unsigned char>(192 + c / 64);
            bytes[k++] = static_cast<unsigned char>(128 + (c & 63));
        } else {
            // For 8364 the three bytes are 224 + 2, 128 + 2 and 128 + 44, that is E2 82 AC.
            bytes[k++] = static_cast<unsigned char>(224 + c / 4096);
            bytes[k++] = static_cast<unsigned char>(128 + ((c / 64) & 63));
            bytes[k++] = static_cast<unsigned char>(128 + (c & 63));
        }
    }
    out = bytes;
    return size;
}
