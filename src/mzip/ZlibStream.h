// The z_stream the compressor or the decompressor owns: set-up, input, output steps, totals, reset and end.
#pragma once

struct z_stream_s;

class ZlibStream {
public:
    // A zlib call on the stream alone (deflateEnd, inflateReset, ...).
    using Call = int (*)(z_stream_s*);
    // A step with a flush mode (::deflate or ::inflate).
    using Step = int (*)(z_stream_s*, int);

    // A zeroed stream (no input, zlib's own allocator); end (deflateEnd or inflateEnd) releases it once set up.
    explicit ZlibStream(Call end);
    ~ZlibStream();

    // For zlib's set-up and parameter calls and for its message.
    z_stream_s* get() const { return strm; }
    // Takes the set-up call's result; a failure is logged as failureText and leaves the stream unusable.
    void setUp(int result, const char* failureText);
    bool initialized() const { return isInitialized; }
    // The next input: len bytes at buf + off, not copied; a negative length is no input.
    void setInput(const unsigned char* buf, int off, int len);
    // Runs step with flush into at most len bytes at buf + off. Returns zlib's result, Z_STREAM_END marking the
    // stream finished; produced: the bytes this call wrote.
    int run(Step step, int flush, unsigned char* buf, int off, int len, int& produced);
    // Leaves the stream without output room: the window of the last run is the caller's buffer, which may be gone
    // by now, so a zlib call made outside run must find nowhere to write.
    void dropOutput();
    bool finished() const { return isFinished; }
    // Starts a new stream through resetCall (deflateReset or inflateReset), Z_STREAM_ERROR on a stream that was
    // never set up; either way the pending input is dropped and the stream is no longer finished.
    int reset(Call resetCall);
    int totalIn() const;
    int totalOut() const;
    int remaining() const;

    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

private:
    z_stream_s* strm;
    Call end;
    bool isInitialized = false;  // zlib accepted the stream set-up
    bool isFinished = false;
};
