// The compressed transport: message headers, inflating the announced zlib bytes, then the raw tail.
#include "protocol/TPIOCompressed.h"

#include "mbase/IOException.h"
#include "mzip/Inflater.h"
#include "protocol/ProtocolClassIds.h"

namespace {

// Given to the inflater once after the announced bytes ran out, so it can finish a stream it holds whole.
const unsigned char DUMMY_BYTE = 0;

} // namespace

TPIOCompressed::TPIOCompressed(const String& host, int port, TransportCounters* counters)
    : TPIO(host, port, counters), inflater(new Inflater(false)) {}

TPIOCompressed::TPIOCompressed(InputStream* in, OutputStream* out, TransportCounters* counters)
    : TPIO(in, out, counters), inflater(new Inflater(false)) {}

TPIOCompressed::~TPIOCompressed() {
    delete inflater;
}

bool TPIOCompressed::instanceof(int classId) const {
    return classId == OID_TPIOCOMPRESSED || TPIO::instanceof(classId);
}

void TPIOCompressed::beginRead(Exception*& err) {
    if (err)
        return;
    // The previous message may not have been read to its end. Its compressed part must be left
    // first, or the header would be taken from inflated bytes.
    if (compressing)
        leaveCompressed(err);
    int header = readInt(err);
    if (err || !(header & COMPRESSED_FLAG))
        return;
    compressing = true;
    // A header of 0x10000064 has the flag set and announces 100 compressed bytes.
    remaining = header & COMPRESSED_LENGTH_MASK;
    dummyGiven = false;
    inflater->reset();
    // Raw bytes that arrived with the header stay parked here for takeRaw. The read window is made
    // empty, so the next read goes through refillWindow and starts inflating.
    rawCursor = readCursor;
    rawEnd = readEnd;
    readCursor = readEnd = chunk;
}

void TPIOCompressed::endRead(Exception*& err) {}

void TPIOCompressed::leaveCompressed(Exception*& err) {
    // The zlib stream's own end tells where the message's compressed bytes end, whatever the header said; a
    // stream still open when the announced bytes are all inflated ends with them.
    while (!err && inflateChunk(true, err) > 0) {
    }
    compressing = false;
    readCursor = rawCursor;
    readEnd = rawEnd;
    // Bytes still held by the inflater have already left the raw window, so only those not yet
    // taken are skipped. With 40 not taken and 10 unused in the inflater, unused is 50 and skip is
    // 40. Both are worked out before reset.
    int skip = remaining;
    int unused = remaining + inflater->getRemaining();
    remaining = 0;
    inflater->reset();
    if (err)
        return;
    if (unused > MAX_UNUSED_BYTES) {
        err = new IOException("Decompression error: announced length beyond the compressed data");
        return;
    }
    skipRaw(skip, err);
}

void TPIOCompressed::skipRaw(int n, Exception*& err) {
    while (n > 0 && !err) {
        if (readCursor == readEnd && !TPIO::refillWindow(err))
            return;
        int k = static_cast<int>(readEnd - readCursor);
        if (k > n)
            k = n;
        readCursor += k;
        n -= k;
    }
}

// The pointer leads into inBuffer, which the next readChunk overwrites. That is sound because
// inflateChunk asks for more only when the inflater needs input.
int TPIOCompressed::takeRaw(const unsigned char*& bytes, int max, Exception*& err) {
    if (rawCursor == rawEnd) {
        int n = readChunk(err);
        if (n <= 0)
            return 0;
        rawCursor = inBuffer;
        rawEnd = inBuffer + n;
    }
    int k = static_cast<int>(rawEnd - rawCursor);
    if (k > max)
        k = max;
    bytes = rawCursor;
    rawCursor += k;
    return k;
}

bool TPIOCompressed::refillWindow(Exception*& err) {
    if (!compressing)
        return TPIO::refillWindow(err);
    int n = inflateChunk(false, err);
    if (n > 0) {
        readCursor = chunk;
        readEnd = chunk + n;
        return true;
    }
    if (err)
        return false;
    // No bytes and no error means that the zlib stream has ended. The parked raw window comes
    // back, and the read that asked for bytes continues in the raw tail, with a new chunk only if
    // that window is empty.
    leaveCompressed(err);
    if (err)
        return false;
    return readCursor < readEnd || TPIO::refillWindow(err);
}

int TPIOCompressed::inflateChunk(bool draining, Exception*& err) {
    for (;;) {
        if (inflater->finished())
            return 0;
        if (inflater->needsInput()) {
            // When the rest is only being dropped, running out of announced bytes is a normal end,
            // so neither the dummy byte nor the "ends early" error applies.
            if (draining && remaining == 0)
                return 0;
            if (remaining > 0) {
                const unsigned char* bytes = nullptr;
                int n = takeRaw(bytes, remaining < CHUNK_SIZE ? remaining : CHUNK_SIZE, err);
                if (n <= 0)
                    return 0;
                remaining -= n;
                inflater->setInput(bytes, 0, n);
            } else if (!dummyGiven) {
                dummyGiven = true;
                inflater->setInput(&DUMMY_BYTE, 0, 1);
            } else {
                err = new IOException("Decompression error: compressed data ends early");
                return 0;
            }
        }
        // A call may use input without producing output, and the loop then goes on. If it neither
        // produces, consumes nor finishes, repeating it would never end, so it becomes an error.
        int before = inflater->getRemaining();
        Exception* inflateErr = nullptr;
        int n = inflater->inflate(chunk, 0, INFLATED_SIZE, inflateErr);
        if (inflateErr) {
            // The inflater's message is copied into the new exception before its own exception is
            // deleted.
            err = new IOException(String("Decompression error: ") + inflateErr->getMessage());
            delete inflateErr;
            return 0;
        }
        if (n > 0)
            return n;
        if (!inflater->finished() && inflater->getRemaining() == before) {
            err = new IOException("Decompression error: no progress");
            return 0;
        }
    }
}
