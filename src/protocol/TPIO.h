// The protocol's transport stream: connects to the map service, frames messages and codes strings and doubles.
#pragma once

#include <atomic>

#include "mapengine/DataIO.h"
#include "mbase/Mutex.h"
#include "mbase/Runnable.h"
#include "mbase/String.h"
#include "mutil/Reapable.h"

class InputStream;
class OutputStream;
class Socket;
class Thread;
class TransportCounters;

// Integers are big-endian. Strings sent are masked, strings received are packed in 4-bit codes; doubles travel
// as their 16-digit decimal text (see writeDouble). Every frame ends with the 16-bit magic TOMAGIC.
//
// A transport that failed can be handed to the thread reaper, which deletes it once isFinished.
//
// The session's reading thread uses only the reads and its writing thread only the writes; open, close,
// isFinished and the end of the connection thread are serialised by one lock. Bytes are read from the
// connection in chunks of up to BUFFER_SIZE and written when BUFFER_SIZE bytes are waiting or on flush; the
// session's counters advance by those chunks.
class TPIO : public DataIO, public Runnable, public Reapable {
public:
    static constexpr int TOMAGIC = 0x7FEB;
    static constexpr int BUFFER_SIZE = 16384;
    // Strings longer than this are refused by writeString.
    static constexpr int MAX_STRING_LENGTH = 32767;

    // The states of getState.
    static constexpr int STATE_CONNECTED = 0;
    static constexpr int STATE_READY = 1;
    static constexpr int STATE_CONNECTING = 2;
    static constexpr int STATE_CLOSED = -1;

    // A transport to host:port, ready to open (state 1); a port of 0 or less leaves it failed (state -1,
    // extError -1). counters (not owned, may be null) receive the byte counts.
    TPIO(const String& host, int port, TransportCounters* counters);
    // A transport over streams that are already connected (state 0), owned by the transport: the service's
    // side of a connection, or bytes in memory.
    TPIO(InputStream* in, OutputStream* out, TransportCounters* counters);
    // Closes, stops and deletes the connection thread, then deletes the streams and the socket.
    ~TPIO() override;

    // Answers OID_TPIO, the typed stream's id and OID_RUNNABLE.
    bool instanceof(int classId) const override;

    // True when there is no connection thread or it has ended.
    bool isFinished() override;
    // From state 1: state 2 and the connection thread starts; state -1 when the system makes no thread.
    void open() override;
    // Any state >= 0 becomes -1; the connection is closed (while connecting, the connection thread closes it).
    void close() override;
    // Reads the closing magic; anything else is the IOException "TOMAGIC not read".
    void endRead(Exception*& err) override;
    void endWrite(Exception*& err) override;
    int readByte(Exception*& err) override;
    int readUnsignedByte(Exception*& err) override;
    int readShort(Exception*& err) override;
    int readInt(Exception*& err) override;
    // Reads a string and parses it: text holding "#" (an infinity or NaN of the service), text without a number,
    // and numbers beyond the double range give 0.0.
    double readDouble(Exception*& err) override;
    // The packed string: a length byte (255: an int16 length follows), then 4-bit codes, high nibble first;
    // returns the length (0 for a negative one, which reads no characters). An escaped character 0 is read as
    // U+FFFD: a string holds no 0 unit.
    int readString(String& out, Exception*& err) override;
    // The masked string; more than MAX_STRING_LENGTH characters, or the character U+0000, is refused with an
    // IOException before anything is written.
    void writeString(const String& s, Exception*& err) override;
    // Double::toString's 16 significant digits ("0.5", "1.", "1.e+020"); infinities and NaN as "1.#INF",
    // "-1.#INF" and "1.#QNAN".
    void writeDouble(double d, Exception*& err) override;
    void writeInt(int v, Exception*& err) override;
    void writeShort(int v, Exception*& err) override;
    void writeByte(int v, Exception*& err) override;
    // Writes out the waiting bytes and flushes the connection.
    void flush(Exception*& err) override;

    // Closes the socket, then the output and the input stream (they are deleted with the transport).
    virtual void closeStreams();
    // The next 4-bit code of a packed string.
    virtual int readNibble(Exception*& err);
    // Reads exactly n bytes (at most 8) into fieldBuffer; an end of the data is the IOException "EOF".
    virtual bool fill(int n, Exception*& err);

    // The connection thread: connects, exchanges the greeting and sets the state.
    void run() override;

    int getState();
    // The socket's system error after a failed connection; -1 for an invalid port.
    int getExtError();
    // Stops (null) or redirects the byte counting.
    void setCounters(TransportCounters* newCounters) { counters = newCounters; }

    // The text writeDouble sends for d.
    static String doubleText(double d);
    // The value readDouble takes from text.
    static double parseDoubleText(const String& text);

protected:
    // Makes the read window hold at least one more byte; false with err set when none can come.
    virtual bool refillWindow(Exception*& err);
    // Reads the next chunk from the connection into the input buffer; its length, or 0 with err set.
    int readChunk(Exception*& err);
    // Hands the waiting output bytes to the connection's stream.
    void drainOutput(Exception*& err);
    // n bytes of the next field: straight from the read window, or assembled in fieldBuffer; null on an error.
    const unsigned char* take(int n, Exception*& err) {
        if (err)
            return nullptr;
        if (readEnd - readCursor >= n) {
            const unsigned char* p = readCursor;
            readCursor += n;
            return p;
        }
        return fill(n, err) ? fieldBuffer : nullptr;
    }
    // The next 4-bit code, from the read window when it can.
    int nextNibble(Exception*& err) {
        if (nibblePhase) {
            nibblePhase = false;
            return err ? 0 : nibbleByte & 15;
        }
        nibbleByte = nextUnsignedByte(err);
        if (err)
            return 0;
        nibblePhase = true;
        return nibbleByte >> 4;
    }
    // Room for n bytes in the output buffer; null on an error.
    unsigned char* room(int n, Exception*& err);

    int state;
    int extError = 0;
    // A close on another thread may stop the counting while the session's threads read and write.
    std::atomic<TransportCounters*> counters;
    Mutex lock;
    String host;
    int port;
    InputStream* in = nullptr;
    OutputStream* out = nullptr;
    unsigned char fieldBuffer[8];
    Socket* socket = nullptr;
    Thread* connectThread = nullptr;
    bool nibblePhase = false;
    int nibbleByte = 0;
    unsigned char* inBuffer;
    unsigned char* outBuffer;

private:
    // The greeting of a fresh connection: our magic goes out with the first frame, the service's comes in.
    bool greet(Exception*& err);
};
