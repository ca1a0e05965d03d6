// Stream peers for the stream tests: a sink that records what reaches it and a source that delivers in slices.
#pragma once

#include <algorithm>
#include <string>

#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/OutputStream.h"

// Records every byte and counts the calls; fails with "sink failed" once failAfter bytes have arrived.
class RecordingOutputStream : public OutputStream {
public:
    using OutputStream::write;
    void write(const unsigned char* buffer, int offset, int length, Exception*& err) override {
        ++bufferWrites;
        for (int i = 0; i < length; ++i) {
            if (fail()) {
                err = new IOException("sink failed");
                return;
            }
            bytes += static_cast<char>(buffer[offset + i]);
        }
    }
    void write(int b, Exception*& err) override {
        ++byteWrites;
        if (fail()) {
            err = new IOException("sink failed");
            return;
        }
        bytes += static_cast<char>(b & 0xFF);
    }
    void flush(Exception*& err) override { ++flushes; }
    void close(Exception*& err) override { ++closes; }
    void dispose(Exception*& err) override { ++disposes; }

    std::string bytes;
    int bufferWrites = 0;
    int byteWrites = 0;
    int flushes = 0;
    int closes = 0;
    int disposes = 0;
    int failAfter = -1;
    bool* deleted = nullptr;
    ~RecordingOutputStream() override {
        if (deleted)
            *deleted = true;
    }

private:
    bool fail() const { return failAfter >= 0 && static_cast<int>(bytes.size()) >= failAfter; }
};

// Delivers its bytes at most slice at a time and counts the buffer reads. With failAt set it fails with
// "source failed" there: the buffer read that reaches it hands over the bytes before it with the error, and
// every later read reports the error again, whatever err held already (as a file stream does).
class SlicedInputStream : public InputStream {
public:
    SlicedInputStream(const std::string& data, int slice) : data(data), slice(slice) {}
    ~SlicedInputStream() override {
        if (deleted)
            *deleted = true;
    }

    using InputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        ++bufferReads;
        if (length < 1)
            return 0;
        if (failed()) {
            err = new IOException("source failed");
            return -1;
        }
        if (pos >= end())
            return -1;
        size_t n = std::min<size_t>({static_cast<size_t>(length), static_cast<size_t>(slice), end() - pos});
        for (size_t i = 0; i < n; ++i)
            buffer[offset + i] = static_cast<unsigned char>(data[pos + i]);
        pos += n;
        if (failed())
            err = new IOException("source failed");
        return static_cast<int>(n);
    }
    int read(Exception*& err) override {
        if (failed()) {
            err = new IOException("source failed");
            return -1;
        }
        if (pos >= end())
            return -1;
        return static_cast<unsigned char>(data[pos++]);
    }
    int available(Exception*& err) override { return static_cast<int>(data.size() - pos); }
    void close(Exception*& err) override { ++closes; }
    void dispose(Exception*& err) override { ++disposes; }

    std::string data;
    size_t pos = 0;
    int slice;
    int bufferReads = 0;
    int closes = 0;
    int disposes = 0;
    int failAt = -1;
    bool* deleted = nullptr;

private:
    size_t end() const { return failAt >= 0 ? std::min(data.size(), static_cast<size_t>(failAt)) : data.size(); }
    bool failed() const { return failAt >= 0 && pos >= end(); }
};
