// The program's text: UTF-16 units with a length, an exactly growing capacity and an inline store of 11 characters.
#pragma once

#include "mbase/Object.h"
#include "platform/PlatformTypes.h"

// Short texts (up to 11 characters) live inside the object; longer ones in a heap buffer. The capacity grows to
// exactly the length asked; the buffer underneath may hold more, so that a text built by many appends is not
// copied again on each one (a string's first heap buffer is exact, later ones at least double the room).
// The text never contains a 0 unit: it is always terminated at length().
// A string may borrow a caller's array read-only; it never writes into nor releases a borrowed array, and
// any change first copies the text into storage of its own.
class String : public Object {
public:
    static constexpr int INLINE_CAPACITY = 11;

    String();
    explicit String(MCHAR c);
    // Each byte widened to one unit; null gives an empty string.
    String(const char* s);
    // Copy of the zero-terminated text; null gives an empty string.
    String(const MCHAR* s);
    String(const String& s);
    String(String&& s) noexcept;
    // Borrows chars (terminated at length) without copying.
    String(const MCHAR* chars, int length);
    ~String() override;

    // Borrows a zero-terminated array without copying.
    static String borrow(const MCHAR* chars);

    // True for another String with the same characters.
    bool equals(const Object* other) const override;
    int hashCode() const override;
    bool instanceof(int classId) const override;
    String toString() const override;

    // Empty on the inline store, without releasing the current buffer (lets go of a borrowed or handed-over buffer).
    virtual void reset();
    // Raises the capacity to exactly n characters when it is below n (the added characters are 0); never shrinks.
    virtual void ensureCapacity(int n);
    // True when the characters equal s up to the terminators; false for null.
    virtual bool equals(const MCHAR* s) const;

    int length() const { return len; }
    int capacity() const { return cap > len ? cap : len; }
    // 0 outside the text.
    MCHAR charAt(int i) const { return i >= 0 && i < len ? buffer[i] : 0; }
    MCHAR operator[](int i) const { return buffer[i]; }
    const MCHAR* c_str() const { return buffer; }
    const MCHAR* getBuffer() const { return buffer; }
    // Writable characters of a string of its own (a borrowed text is copied first).
    MCHAR* getBuffer();
    // A new array of length() + 1 units with the terminator; release it with delete[].
    MCHAR* toCharArray() const;

    // -1 when not found; a negative from counts as 0.
    int indexOf(MCHAR c, int from = 0) const;
    int indexOf(const String& s, int from = 0) const;
    // from -1 or at/beyond the end searches from the last character; other negative values give -1.
    int lastIndexOf(MCHAR c, int from = -1) const;
    bool startsWith(const MCHAR* prefix, int offset = 0) const;
    bool startsWith(MCHAR c, int offset = 0) const;
    bool endsWith(const MCHAR* suffix) const;
    bool endsWith(MCHAR c) const;
    bool regionMatches(bool ignoreCase, int toffset, const MCHAR* other, int otherLength, int ooffset, int len) const;
    bool regionMatches(bool ignoreCase, int toffset, const MCHAR* other, int ooffset, int len) const;
    bool regionMatches(bool ignoreCase, int toffset, const String& other, int ooffset, int len) const;
    // Case-sensitive; false for a null other.
    bool regionMatches(int toffset, const String* other, int ooffset, int len) const;
    bool equalsIgnoreCase(const String* s) const;
    bool equalsIgnoreCase(const MCHAR* s) const;

    // Null pointers append nothing; bytes are widened; an int appends its decimal digits.
    String& append(const String* s);
    String& append(const String& s);
    String& append(MCHAR c) {
        const int n = len;
        if (c == 0) return *this;
        MCHAR* b = n < room ? buffer : growForAppend();
        b[n] = c;
        b[n + 1] = 0;
        len = n + 1;
        return *this;
    }
    String& append(const char* s);
    String& append(const MCHAR* s);
    String& append(const Object* o);
    String& append(int n);
    String& append(double d);
    String& append(float f);
    // A char would silently append its number: write MCHAR('x') or u'x'.
    String& append(char c) = delete;
    String& operator+=(const String& s) { return append(s); }
    String& operator+=(const MCHAR* s) { return append(s); }
    String& operator+=(const char* s) { return append(s); }
    String& operator+=(MCHAR c) { return append(c); }
    // Puts the zero-terminated text in front.
    String& prepend(const MCHAR* s);

    // Replaces the text; a null pointer leaves the string empty; assigning itself does nothing.
    String& assign(const char* s);
    String& assign(const MCHAR* s);
    String& assign(const String* s);
    String& assign(const String& s);
    String& assign(MCHAR c);
    String& operator=(const char* s) { return assign(s); }
    String& operator=(const MCHAR* s) { return assign(s); }
    String& operator=(const String& s) { return assign(s); }
    String& operator=(String&& s) noexcept;

    // Makes room for n characters and terminates at n; the caller fills the characters through getBuffer.
    // Characters a growth adds are 0 until filled.
    void setLength(int n);
    void clear();
    // A store outside the text is ignored.
    void setCharAt(int i, MCHAR c);
    String& replaceChar(MCHAR from, MCHAR to);
    // Removes leading and trailing blanks and tabs (nothing else).
    String& trim();
    String& toLowerCase();
    String& toUpperCase();
    // Keeps the characters from begin up to end (-1: the end); an invalid range fails an assertion.
    String& crop(int begin, int end = -1);

    // The length of the longest start of the text of at most most units that does not end between the two halves
    // of a pair.
    int cutLength(int most) const;
    // end -1 means length(); an invalid range fails an assertion.
    String substring(int begin, int end = -1) const;
    String& substring(String& dest, int begin, int end = -1) const;
    // The caller deletes the result.
    String* newSubstring(int begin, int end = -1) const;
    String replace(MCHAR from, MCHAR to) const;

    // Replaces the text with the UTF-8 decoding of length bytes: one to three bytes per character,
    // continuation bits untested; never reads beyond length bytes (a sequence cut off by the end gives U+FFFD).
    // A 0 byte, or a form that decodes to 0, gives U+FFFD: the text holds no 0 unit.
    void fromUTF8(const unsigned char* bytes, int length);
    // Stores a new buffer (global allocator, no terminator, owned by the caller) with the UTF-8 form through
    // out and returns its length; each 16-bit unit is encoded on its own.
    int toUTF8(unsigned char*& out) const;

    String operator+(const String* s) const;
    String operator+(const String& s) const;
    String operator+(const MCHAR* s) const;
    String operator+(const char* s) const;
    String operator+(MCHAR c) const;
    String operator+(int n) const;
    String operator+(float f) const;
    String operator+(double d) const;
    String operator+(char c) const = delete;

private:
    // Makes the string own a buffer with room for at least n characters and its terminator.
    void reserveRoom(int n);
    // Room for one more character (the length stays); answers the buffer.
    MCHAR* growForAppend();
    void appendChars(const MCHAR* s, int n);
    void appendBytes(const char* s, int n);
    void assignChars(const MCHAR* s, int n);
    // Copies a borrowed text into storage of its own.
    void makeOwn();
    bool validRange(int begin, int& end) const;
    void releaseBuffer();
    void foldCapacity() { cap = capacity(); }
    void takeFrom(String& s);

    MCHAR* buffer;
    int len;
    // The reported capacity, except that appends leave it behind the length (the capacity is the larger of
    // the two); anything that shortens the text takes the length into it first, so no growth is forgotten.
    int cap;
    // Characters the buffer can hold without the terminator (at least cap); 0 for a borrowed text.
    int room;
    MCHAR inlineStore[INLINE_CAPACITY + 1];
    bool borrowed = false;
};
