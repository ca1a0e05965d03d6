// Text printer: every printing operation ends in the single-byte write and turns errors into a flag.
#include "mbase/PrintStream.h"

#include "mbase/Double.h"
#include "mbase/Exception.h"
#include "mbase/Integer.h"
#include "mbase/Long.h"
#include "mbase/String.h"

PrintStream::PrintStream(OutputStream* out, bool autoFlush)
    : FilterOutputStream(out, false), autoFlush(autoFlush), errorSeen(false) {}

bool PrintStream::instanceof(int classId) const {
    return classId == OID_PRINTSTREAM || FilterOutputStream::instanceof(classId);
}

// Errors stay inside: the exception is deleted here and only errorSeen remains, which no method in
// this class clears. With autoFlush each successful buffer write is flushed, whether or not it
// holds a newline.
void PrintStream::write(const unsigned char* buffer, int offset, int length) {
    Exception* err = nullptr;
    out->write(buffer, offset, length, err);
    if (!err && autoFlush)
        out->flush(err);
    if (err) {
        delete err;
        errorSeen = true;
    }
}

// Here autoFlush acts only on a newline, so text printed byte by byte is flushed once per line.
void PrintStream::write(int b) {
    Exception* err = nullptr;
    out->write(b, err);
    if (!err && autoFlush && (b & 0xFF) == '\n')
        out->flush(err);
    if (err) {
        delete err;
        errorSeen = true;
    }
}

void PrintStream::flush() {
    Exception* err = nullptr;
    out->flush(err);
    if (err) {
        delete err;
        errorSeen = true;
    }
}

void PrintStream::close() {
    Exception* err = nullptr;
    FilterOutputStream::flush(err);
    if (err) {
        delete err;
        errorSeen = true;
        // Cleared so that the deleted exception is not seen again after the close, which runs even
        // when the flush failed.
        err = nullptr;
    }
    out->close(err);
    if (err) {
        delete err;
        errorSeen = true;
    }
}

bool PrintStream::checkError() {
    // Flushing first lets an error in output still held back show up in the answer.
    flush();
    return errorSeen;
}

void PrintStream::printAscii(const char* s) {
    // The cast keeps bytes above 127 positive: 0xE9 is passed on as 233, not as a negative number.
    for (; *s; ++s)
        write(static_cast<unsigned char>(*s));
}

void PrintStream::print(bool b) {
    printAscii(b ? "true" : "false");
}

void PrintStream::print(double d) {
    print(Double::toString(d));
}

void PrintStream::print(float f) {
    print(static_cast<double>(f));
}

void PrintStream::print(int64_t l) {
    String s;
    Long::appendTo(s, l);
    print(s);
}

void PrintStream::print(int i) {
    String s;
    Integer::appendTo(s, i);
    print(s);
}

void PrintStream::print(char c) {
    write(static_cast<unsigned char>(c));
}

// Only the low 8 bits are written, without a replacement character: 0x20AC comes out as the byte
// 0xAC.
void PrintStream::print(MCHAR c) {
    write(c & 0xFF);
}

void PrintStream::print(const char* s) {
    if (s)
        printAscii(s);
}

// Zero units within length are written too, while the form without a length stops at the first
// one.
void PrintStream::print(const MCHAR* s, int length) {
    if (!s)
        return;
    for (int i = 0; i < length; ++i)
        write(s[i] & 0xFF);
}

void PrintStream::print(const MCHAR* s) {
    if (!s)
        return;
    for (; *s; ++s)
        write(*s & 0xFF);
}

void PrintStream::print(const String& s) {
    print(s.c_str(), s.length());
}

// A null String prints the word "null"; the character pointer forms print nothing for null.
void PrintStream::print(const String* s) {
    if (!s) {
        printAscii("null");
        return;
    }
    print(*s);
}

void PrintStream::print(const Object* o) {}

void PrintStream::println(double d) {
    print(d);
    println();
}

void PrintStream::println(float f) {
    print(f);
    println();
}

void PrintStream::println(int64_t l) {
    print(l);
    println();
}

void PrintStream::println(int i) {
    print(i);
    println();
}

void PrintStream::println(MCHAR c) {
    print(c);
    println();
}

void PrintStream::println(const MCHAR* s, int length) {
    print(s, length);
    println();
}

void PrintStream::println(const MCHAR* s) {
    print(s);
    println();
}

void PrintStream::println(const String& s) {
    print(s);
    println();
}

void PrintStream::println(const String* s) {
    print(s);
    println();
}

void PrintStream::println(const Object* o) {
    println();
}

// The line end is a single newline byte on every platform, and going through write(int) makes it
// trigger the autoFlush.
void PrintStream::println() {
    write('\n');
}
