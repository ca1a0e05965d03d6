// The transport stream: connection thread, buffered big-endian fields, masked and packed strings, decimal doubles.
#include "protocol/TPIO.h"

#include <cmath>
#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Double.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/Memory.h"
#include "mbase/OutputStream.h"
#include "mbase/Thread.h"
#include "mnet/Socket.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/ProtocolTables.h"
#include "protocol/TransportCounters.h"

namespace {

// A string holds no 0 unit (everything that reads a text up to its terminator would stop there): an escaped
// character 0 from the service stands for one that cannot be kept.
MCHAR keptCharacter(int c) {
    return c != 0 ? static_cast<MCHAR>(c) : MCHAR(0xFFFD);
}

}  // namespace

// Both buffers exist from construction on, so written fields can wait in outBuffer before there is
// a connection; only drainOutput needs out.
TPIO::TPIO(const String& host, int port, TransportCounters* counters)
    : state(port > 0 ? STATE_READY : STATE_CLOSED), extError(port > 0 ? 0 : -1), counters(counters), host(host),
      port(port), inBuffer(static_cast<unsigned char*>(mbaseMalloc(BUFFER_SIZE))),
      outBuffer(static_cast<unsigned char*>(mbaseMalloc(BUFFER_SIZE))) {
    writeCursor = outBuffer;
    writeEnd = outBuffer + BUFFER_SIZE;
}

// The port 1 only passes the port test of the other constructor. No connection is tried with it,
// because the state set below makes open do nothing.
TPIO::TPIO(InputStream* in, OutputStream* out, TransportCounters* counters) : TPIO(String(), 1, counters) {
    this->in = in;
    this->out = out;
    state = STATE_CONNECTED;
}

// The order matters: run uses the socket, the streams and the buffers, so the connection thread is
// stopped before they are released.
TPIO::~TPIO() {
    close();
    // Deleted once finished (the session hands a busy transport to the reaper): a connect thread still running
    // here is left, never waited for without end.
    if (connectThread) {
        connectThread->stopWithin(Thread::LAST_WAIT_MS);
        delete connectThread;
    }
    delete in;
    delete out;
    delete socket;
    mbaseFree(inBuffer);
    mbaseFree(outBuffer);
}

bool TPIO::instanceof(int classId) const {
    return classId == OID_TPIO || classId == OID_RUNNABLE || DataIO::instanceof(classId);
}

bool TPIO::isFinished() {
    lock.lock();
    bool finished = !connectThread || !connectThread->isAlive();
    lock.unlock();
    return finished;
}

void TPIO::open() {
    lock.lock();
    // Only a fresh transport starts an attempt. A second open, or one after close, does nothing,
    // so a retry needs a new TPIO.
    if (state == STATE_READY) {
        state = STATE_CONNECTING;
        connectThread = new Thread(this, String(""));
        connectThread->start();
        // A thread the system did not make never ends the attempt; one that runs needs this lock first.
        if (!connectThread->isAlive())
            state = STATE_CLOSED;
    }
    lock.unlock();
}

void TPIO::close() {
    lock.lock();
    // A repeated close finds -1 and returns without touching the streams again. From STATE_READY
    // the socket and both streams are still null, and closeStreams skips them.
    if (state >= 0) {
        int old = state;
        state = STATE_CLOSED;
        if (old != STATE_CONNECTING)
            closeStreams();
        else if (socket)
            // The connection thread waits for the peer's answer to the connection or for the service's greeting:
            // closing the socket wakes it, and it closes the streams itself.
            socket->socketClose();
    }
    lock.unlock();
}

// Both callers hold the lock. Errors of the two closes are dropped, and ignored goes back to null
// in between so that the input's close does not start with the output's error.
void TPIO::closeStreams() {
    Exception* ignored = nullptr;
    if (socket)
        socket->socketClose();
    if (out)
        out->close(ignored);
    delete ignored;
    ignored = nullptr;
    if (in)
        in->close(ignored);
    delete ignored;
}

int TPIO::getState() {
    lock.lock();
    int s = state;
    lock.unlock();
    return s;
}

int TPIO::getExtError() {
    lock.lock();
    int e = extError;
    lock.unlock();
    return e;
}

// The lock is held only around changes of shared fields and released while connect and greet wait,
// so close and getState stay usable during a slow attempt. The outcome is seen only through state
// and extError; err itself is deleted.
void TPIO::run() {
    Exception* err = nullptr;
    Socket* s = new Socket();
    lock.lock();
    socket = s;
    // A close that came first found no socket to close: no attempt is made.
    bool closedFirst = state < 0;
    lock.unlock();
    if (!closedFirst)
        s->connect(host, port, err, true);
    lock.lock();
    // The state is tested again because close may have run during connect. The streams then stay
    // null, and the attempt ends in the failure branch below.
    if (!err && s->getLastError() == 0 && state >= 0) {
        in = s->getInputStream();
        out = s->getOutputStream();
    }
    bool ready = in != nullptr;
    lock.unlock();
    bool greeted = ready && greet(err);
    lock.lock();
    // A close during the greeting has already set -1, which must not be overwritten with
    // STATE_CONNECTED.
    if (greeted && state >= 0) {
        state = STATE_CONNECTED;
    } else {
        state = STATE_CLOSED;
        extError = s->getLastError();
        closeStreams();
    }
    lock.unlock();
    delete err;
}

// Nothing is flushed here, so the greeting waits in outBuffer for a later drain. Bytes that arrive
// together with the service's magic stay in the read window for the first message.
bool TPIO::greet(Exception*& err) {
    beginWrite(err);
    writeShort(2, err);
    endWrite(err);
    int magic = readShort(err);
    return !err && magic == TOMAGIC;
}

int TPIO::readChunk(Exception*& err) {
    if (err)
        return 0;
    if (!in) {
        err = new IOException("EOF");
        return 0;
    }
    int n = in->read(inBuffer, 0, BUFFER_SIZE, err);
    if (err)
        return 0;
    // A read of zero bytes counts as the end of the data too, so the loop in fill cannot spin on
    // empty reads.
    if (n <= 0) {
        err = new IOException("EOF");
        return 0;
    }
    // The pointer is loaded once, so a setCounters(nullptr) between the test and the call cannot
    // turn it null here.
    if (TransportCounters* c = counters.load())
        c->addReceived(n);
    return n;
}

// This overwrites inBuffer, so call it only when the window is used up; unread bytes would be
// lost.
bool TPIO::refillWindow(Exception*& err) {
    int n = readChunk(err);
    if (n <= 0)
        return false;
    readCursor = inBuffer;
    readEnd = inBuffer + n;
    return true;
}

// Handles a field that crosses the end of the window. With 1 byte left and n = 4, the first pass
// copies 1 byte, refillWindow brings more, and the next pass copies up to 3. Since refillWindow is
// virtual, one field may also join two inflated chunks, or inflated bytes and the raw tail.
bool TPIO::fill(int n, Exception*& err) {
    MASSERT(n >= 0 && n <= static_cast<int>(sizeof fieldBuffer));
    if (err)
        return false;
    int got = 0;
    while (got < n) {
        if (readCursor == readEnd && !refillWindow(err))
            return false;
        int k = static_cast<int>(readEnd - readCursor);
        if (k > n - got)
            k = n - got;
        std::memcpy(fieldBuffer + got, readCursor, static_cast<size_t>(k));
        readCursor += k;
        got += k;
    }
    return true;
}

int TPIO::readByte(Exception*& err) {
    const unsigned char* p = take(1, err);
    return p ? static_cast<signed char>(p[0]) : 0;
}

// Like the other integer reads, gives 0 on an error. As 0 is also a valid value, callers must look
// at err.
int TPIO::readUnsignedByte(Exception*& err) {
    const unsigned char* p = take(1, err);
    return p ? p[0] : 0;
}

// The cast to int16_t restores the sign: bytes FF FE make 65534 and are returned as -2.
int TPIO::readShort(Exception*& err) {
    const unsigned char* p = take(2, err);
    return p ? static_cast<int16_t>((p[0] << 8) | p[1]) : 0;
}

int TPIO::readInt(Exception*& err) {
    const unsigned char* p = take(4, err);
    if (!p)
        return 0;
    // The shifts are done unsigned, because a first byte of 0x80 or more would not fit a signed
    // int when shifted by 24.
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

void TPIO::endRead(Exception*& err) {
    int magic = readShort(err);
    if (!err && magic != TOMAGIC)
        err = new IOException("TOMAGIC not read");
}

void TPIO::endWrite(Exception*& err) {
    writeShort(TOMAGIC, err);
}

int TPIO::readNibble(Exception*& err) {
    return nextNibble(err);
}

int TPIO::readString(String& text, Exception*& err) {
    if (err)
        return 0;
    text.clear();
    int length = nextUnsignedByte(err);
    if (length == 255)
        length = readShort(err);
    if (err || length <= 0)
        return 0;
    // A previous string with an odd number of codes may have left a low nibble pending. Codes of
    // this string start at the high nibble of a new byte.
    nibblePhase = false;
    text.setLength(length);
    MCHAR* chars = text.getBuffer();
    // For length 3 this asks for 11 bytes, enough for 21 codes. With a window of 16384 bytes,
    // strings of up to 4681 characters can take this path.
    if (readEnd - readCursor >= (7 * length + 1) / 2) {
        // The window holds even the longest form (seven codes a character): decode without further checks.
        const unsigned char* p = readCursor;
        int k = 0;
        auto code = [&] {
            int b = p[k >> 1];
            return (k++ & 1) ? (b & 15) : (b >> 4);
        };
        for (int i = 0; i < length; ++i) {
            int c = code();
            // Codes 0 to 14 index PACKED_CHARS, and 15 starts an escape. Codes 15, 4, 1 give 0x41;
            // if the two codes are both 0, four more follow, so 15, 0, 0, 2, 0, 10, 12 give
            // 0x20AC.
            if (c == 15) {
                // Two statements, since C++ does not fix which of two code() calls in one
                // expression runs first.
                c = code() << 4;
                c |= code();
                if (c == 0) {
                    for (int n = 0; n < 4; ++n)
                        c = (c << 4) | code();
                }
                chars[i] = keptCharacter(c);
            } else {
                chars[i] = protocoltables::PACKED_CHARS[c];
            }
        }
        // The last byte's unused low nibble belongs to the string.
        readCursor = p + (k + 1) / 2;
        return length;
    }
    // The same decoding one nibble at a time, for strings that may run past the window; nextNibble
    // refills it where needed.
    for (int i = 0; i < length; ++i) {
        int code = nextNibble(err);
        MCHAR c;
        if (code < 15) {
            c = protocoltables::PACKED_CHARS[code];
        } else {
            int a = nextNibble(err);
            int b = nextNibble(err);
            int v = a * 16 + b;
            if (v == 0) {
                for (int k = 0; k < 4; ++k)
                    v = v * 16 + nextNibble(err);
            }
            c = keptCharacter(v);
        }
        // After an error the codes read as 0, so the character is meaningless and the whole text
        // is dropped.
        if (err) {
            text.clear();
            return 0;
        }
        chars[i] = c;
    }
    return length;
}

// A single drain must make enough room, so n may not exceed BUFFER_SIZE. The cursor moves at once:
// the caller has to fill all n bytes before asking for more.
unsigned char* TPIO::room(int n, Exception*& err) {
    if (err)
        return nullptr;
    if (writeEnd - writeCursor < n) {
        drainOutput(err);
        if (err)
            return nullptr;
    }
    unsigned char* p = writeCursor;
    writeCursor += n;
    return p;
}

void TPIO::drainOutput(Exception*& err) {
    int n = static_cast<int>(writeCursor - outBuffer);
    if (err || n == 0)
        return;
    if (!out) {
        err = new IOException("not connected");
        return;
    }
    // The cursor goes back to the start, and the bytes are counted, only after the stream took
    // them without an error.
    out->write(outBuffer, 0, n, err);
    if (err)
        return;
    if (TransportCounters* c = counters.load())
        c->addSent(n);
    writeCursor = outBuffer;
}

void TPIO::writeByte(int v, Exception*& err) {
    if (unsigned char* p = room(1, err))
        p[0] = static_cast<unsigned char>(v);
}

// Only the low 16 bits are sent; higher bits of v are dropped.
void TPIO::writeShort(int v, Exception*& err) {
    if (unsigned char* p = room(2, err)) {
        p[0] = static_cast<unsigned char>(v >> 8);
        p[1] = static_cast<unsigned char>(v);
    }
}

void TPIO::writeInt(int v, Exception*& err) {
    if (unsigned char* p = room(4, err)) {
        uint32_t u = static_cast<uint32_t>(v);
        p[0] = static_cast<unsigned char>(u >> 24);
        p[1] = static_cast<unsigned char>(u >> 16);
        p[2] = static_cast<unsigned char>(u >> 8);
        p[3] = static_cast<unsigned char>(u);
    }
}

void TPIO::writeString(const String& s, Exception*& err) {
    if (err)
        return;
    int length = s.length();
    if (length > MAX_STRING_LENGTH) {
        err = new IOException("string longer than 32767 characters");
        return;
    }
    const MCHAR* chars = s.c_str();
    // Checked before the length goes out, because a frame cut off after its length would leave the
    // reader waiting for characters. A 0 would also be sent as the bare mask, which marks a
    // two-byte character.
    for (int i = 0; i < length; ++i) {
        if (chars[i] == 0) {
            err = new IOException("string holds the character 0");
            return;
        }
    }
    // A length of 254 takes one byte, while 255 is sent as FF 00 FF and 300 as FF 01 2C.
    if (length < 255) {
        writeByte(length, err);
    } else {
        writeByte(255, err);
        writeShort(length, err);
    }
    // Tested after the length was written, since that write may itself have drained the buffer.
    if (!err && writeEnd - writeCursor >= 3 * length) {
        // The buffer has room for even the longest form (three bytes a character).
        unsigned char* p = writeCursor;
        for (int i = 0; i < length; ++i) {
            MCHAR c = chars[i];
            unsigned char mask = (i & 1) ? protocoltables::STRING_MASK_ODD : protocoltables::STRING_MASK_EVEN;
            // The mask byte alone announces a character above 255, whose two bytes follow
            // unmasked. Smaller characters are never 0, so their masked byte always differs from
            // the mask.
            if (c > 255) {
                p[0] = mask;
                p[1] = static_cast<unsigned char>(c >> 8);
                p[2] = static_cast<unsigned char>(c);
                p += 3;
            } else {
                *p++ = static_cast<unsigned char>(c ^ mask);
            }
        }
        writeCursor = p;
        return;
    }
    for (int i = 0; i < length && !err; ++i) {
        MCHAR c = chars[i];
        unsigned char mask = (i & 1) ? protocoltables::STRING_MASK_ODD : protocoltables::STRING_MASK_EVEN;
        if (c > 255) {
            // The three bytes are reserved together, so a drain can fall between characters but
            // not inside one.
            if (unsigned char* p = room(3, err)) {
                p[0] = mask;
                p[1] = static_cast<unsigned char>(c >> 8);
                p[2] = static_cast<unsigned char>(c);
            }
        } else {
            writeByte(c ^ mask, err);
        }
    }
}

// The texts for infinities and NaN hold "#", so parseDoubleText turns them into 0.0: these values
// do not survive a round trip.
String TPIO::doubleText(double d) {
    if (std::isnan(d))
        return String("1.#QNAN");
    if (std::isinf(d))
        return String(d < 0 ? "-1.#INF" : "1.#INF");
    return Double::toString(d);
}

double TPIO::parseDoubleText(const String& text) {
    // Tested before parsing, because "1.#INF" begins like the number 1.
    if (text.indexOf(MCHAR('#')) >= 0)
        return 0.0;
    double d = Double::parseDouble(text);
    return std::isfinite(d) ? d : 0.0;
}

void TPIO::writeDouble(double d, Exception*& err) {
    writeString(doubleText(d), err);
}

double TPIO::readDouble(Exception*& err) {
    String text;
    readString(text, err);
    return err ? 0.0 : parseDoubleText(text);
}

// With nothing waiting and no stream this does nothing and sets no error; with bytes waiting,
// drainOutput reports "not connected".
void TPIO::flush(Exception*& err) {
    drainOutput(err);
    if (!err && out)
        out->flush(err);
}
