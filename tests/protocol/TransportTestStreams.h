// Byte sources and sinks for the transport tests: bytes in memory handed out in slices, and a recording sink.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/OutputStream.h"
#include "protocol/TPIO.h"
#include "protocol/TPIOCompressed.h"
#include "protocol/TransportCounters.h"

// Hands out the bytes at most slice at a time (so fields and zlib data cross read boundaries), then the end.
class SliceInputStream : public InputStream {
public:
    explicit SliceInputStream(std::string bytes, int slice = 1 << 20) : bytes(std::move(bytes)), slice(slice) {}
    using InputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        if (pos >= bytes.size())
            return -1;
        size_t n = std::min({static_cast<size_t>(length), static_cast<size_t>(slice), bytes.size() - pos});
        std::memcpy(buffer + offset, bytes.data() + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    int read(Exception*& err) override {
        unsigned char b;
        return read(&b, 0, 1, err) == 1 ? b : -1;
    }
    // Bytes not yet handed out.
    size_t left() const { return bytes.size() - pos; }

private:
    std::string bytes;
    int slice;
    size_t pos = 0;
};

// Keeps every byte written; counts flushes.
class SinkOutputStream : public OutputStream {
public:
    using OutputStream::write;
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override {
        bytes.append(reinterpret_cast<const char*>(buffer + offset), static_cast<size_t>(length));
    }
    void write(int b, Exception*& err) override { bytes += static_cast<char>(b); }
    void flush(Exception*& err) override { ++flushes; }

    std::string bytes;
    int flushes = 0;
};

// A transport of type T over bytes in memory; source and sink stay reachable for the checks.
template <class T>
struct MemoryTransport {
    explicit MemoryTransport(const std::string& incoming = std::string(), int slice = 1 << 20)
        : source(new SliceInputStream(incoming, slice)), sink(new SinkOutputStream),
          io(source, sink, &counters) {}

    // Flushes and hands back everything written so far.
    std::string written() {
        Exception* err = nullptr;
        io.flush(err);
        delete err;
        return sink->bytes;
    }

    TransportCounters counters;
    SliceInputStream* source;
    SinkOutputStream* sink;
    T io;
};
