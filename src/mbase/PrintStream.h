// Text printer over an output stream: prints numbers and texts byte by byte and keeps an error flag.
#pragma once

#include <cstdint>

#include "mbase/FilterOutputStream.h"
#include "platform/PlatformTypes.h"

class String;

class PrintStream : public FilterOutputStream {
public:
    // Never owns out. autoFlush: flush out after each buffer write and at each newline byte.
    PrintStream(OutputStream* out, bool autoFlush);

    bool instanceof(int classId) const override;

    // The inherited err forms report through err and leave the error flag alone.
    using FilterOutputStream::write;
    using FilterOutputStream::flush;
    using FilterOutputStream::close;

    // The printing operations: failures set the error flag instead of reporting.
    virtual void write(const unsigned char* buffer, int offset, int length);
    virtual void write(int b);
    virtual void flush();
    virtual void close();
    // Flushes, then answers whether any printing operation failed.
    virtual bool checkError();

    virtual void print(bool b);
    virtual void print(double d);
    virtual void print(float f);
    virtual void print(int64_t l);
    virtual void print(int i);
    virtual void print(char c);
    // Low 8 bits only.
    virtual void print(MCHAR c);
    virtual void print(const char* s);
    virtual void print(const MCHAR* s, int length);
    virtual void print(const MCHAR* s);
    virtual void print(const String& s);
    // A null pointer prints "null".
    virtual void print(const String* s);
    // Prints nothing.
    virtual void print(const Object* o);

    virtual void println(double d);
    virtual void println(float f);
    virtual void println(int64_t l);
    virtual void println(int i);
    virtual void println(MCHAR c);
    virtual void println(const MCHAR* s, int length);
    virtual void println(const MCHAR* s);
    virtual void println(const String& s);
    virtual void println(const String* s);
    virtual void println(const Object* o);
    virtual void println();

protected:
    bool autoFlush;
    bool errorSeen;

private:
    void printAscii(const char* s);
};
