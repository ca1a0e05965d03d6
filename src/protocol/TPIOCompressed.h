// The transport whose incoming messages the service may deflate: a header per message, then zlib data and a raw tail.
#pragma once

#include "protocol/TPIO.h"

class Inflater;

// Each message from the service starts with an int32 header. Bit 28 set: COMPRESSED_LENGTH_MASK bits give the
// length of the zlib stream that follows (inflated by a fresh inflater); the message's remaining bytes come raw
// after those bytes. Bit 28 clear: the whole message is raw. Announced bytes that the zlib stream does not use
// are skipped before the raw tail, and a new header first inflates (and drops) what is left of the previous
// compressed message. An announced length that runs more than MAX_UNUSED_BYTES past the end of its zlib stream
// is a lie that would swallow the answers after it: the IOException "Decompression error: announced length
// beyond the compressed data". Writing is never compressed, and the closing magic of incoming frames is not
// checked.
class TPIOCompressed : public TPIO {
public:
    static constexpr int COMPRESSED_FLAG = 1 << 28;
    static constexpr int COMPRESSED_LENGTH_MASK = COMPRESSED_FLAG - 1;
    // Compressed bytes are given to the inflater in chunks of this size.
    static constexpr int CHUNK_SIZE = 512;
    // Inflated bytes are produced in windows of up to this size: the inflater's fast loop runs only while the
    // window has a few hundred bytes of room, so small windows would leave most of the work to its slow one.
    static constexpr int INFLATED_SIZE = 16384;
    // Announced bytes that may follow the end of the zlib stream and are skipped.
    static constexpr int MAX_UNUSED_BYTES = CHUNK_SIZE;

    TPIOCompressed(const String& host, int port, TransportCounters* counters);
    TPIOCompressed(InputStream* in, OutputStream* out, TransportCounters* counters);
    ~TPIOCompressed() override;

    // Answers OID_TPIOCOMPRESSED and TPIO's ids.
    bool instanceof(int classId) const override;

    // Reads the message header.
    void beginRead(Exception*& err) override;
    // Nothing: the magic is not checked.
    void endRead(Exception*& err) override;

    bool isCompressing() const { return compressing; }

protected:
    // While compressing: the next inflated chunk, or the switch to the raw tail once the zlib stream ended.
    bool refillWindow(Exception*& err) override;

private:
    // Drops what is left of a compressed message: inflated bytes not read and announced bytes not used.
    void leaveCompressed(Exception*& err);
    // Inflates the next chunk into chunk; its size, or 0 once the zlib stream has ended or with err set. While
    // draining, announced bytes all given also end it.
    int inflateChunk(bool draining, Exception*& err);
    // Reads and drops n raw bytes.
    void skipRaw(int n, Exception*& err);
    // The next raw bytes (at most max) for the inflater; their count, or 0 with err set.
    int takeRaw(const unsigned char*& bytes, int max, Exception*& err);

    Inflater* inflater;
    bool compressing = false;
    // The inflater has had its one dummy byte after the announced bytes ran out.
    bool dummyGiven = false;
    int remaining = 0;
    unsigned char chunk[INFLATED_SIZE];
    // The raw window, parked while the read window serves inflated bytes.
    const unsigned char* rawCursor = nullptr;
    const unsigned char* rawEnd = nullptr;
};
