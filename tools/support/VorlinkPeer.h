// A test peer of the map service on 127.0.0.1: reads the client's request frames and sends scripted answers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TunnelPeer;

namespace vorlinkpeer {

// The service's encodings, built from the rules: big-endian integers, strings packed in 4-bit codes, doubles
// as the packed text of the number, descriptors and records in their wire form.
class Out {
public:
    Out& u8(int v);
    Out& i16(int v);
    Out& i32(int64_t v);
    Out& str(const std::u16string& s);
    // The number's text, e.g. "1.5", packed.
    Out& dbl(const std::string& text);
    Out& raw(const std::string& bytes);
    // A descriptor of simple fields: (type, name) pairs.
    Out& descriptor(const std::vector<std::pair<int, std::u16string>>& fields);
    const std::string& bytes() const { return b; }

private:
    std::string b;
};

// A layer of a map description: name, object count, type (1: points) and attribute field types ("a0", ...).
struct LayerOutline {
    std::u16string name;
    int objectCount = 0;
    int type = 0;
    std::vector<int> attributes;
};

// The body of a map description answer (after its command id 20111): flag, request id, map id, info text, the
// header when withHeader (a 4096 x 4096 raster, first point id 1000, unit scales), then an empty record.
std::string mapInfoBody(int requestId, int mapId, const std::vector<LayerOutline>& layers, bool withHeader);

// A field of a record the client sent: its name, type and value (numbers in decimal, strings and doubles as the
// client's text in UTF-8; an array's text is its element count). A record keeps its fields and an array its
// elements in order (an element of a record array is a record Value with the array's name).
struct Value {
    int type = 0;
    std::string text;
    std::string name;
    std::vector<Value> fields;
    std::vector<Value> elements;
    // The field of a record by name (the first one), null when absent.
    const Value* field(const std::string& fieldName) const;
};

// One request frame as the peer parsed it.
struct Frame {
    int id = 0;
    int requestId = -1;
    std::string bytes;  // the whole frame: command id, body and magic
    bool magicOk = false;
    std::string text;   // 20002, 20011 (map name), 20015, 10042 (call name)
    int mapId = -1;
    int openValue = 0;
    std::string headerValue;  // 20011: the double's text
    std::string infoText;
    int generation = 0;
    std::vector<int> layerBits;  // 20008, 20016: the bytes; -1 alone: none given
    std::map<std::string, Value> record;  // 20011, 20015, 10042: the top-level fields
    std::map<std::string, Value> params;  // 10042
    std::vector<Value> fields;            // 20011, 20015, 10042: the record's fields in order, nested ones kept
    std::vector<Value> paramFields;       // 10042
    // 20005: -2, or -3 when the area carries a scale; the rectangle (left, top, right, bottom), metres per
    // pixel, and per layer the option byte and the level byte (-2: layer not wanted).
    int areaKind = 0;
    int rect[4] = {0, 0, 0, 0};
    int metresPerPixel = 0;
    std::vector<int> options;
    std::vector<int> levels;
};

enum class Transport { Plain, Compressed, Tunnel };

// Status codes of the service's status answer (20100) that the client names: a request it could not read, and
// one it would not take.
constexpr int STATUS_SYNTAX_ERROR = 101;
constexpr int STATUS_OUT_OF_BOUNDS = 102;

// How a long-running service runs the peer (plain or compressed TCP): connection after connection, one at a time
// (later ones wait in the listen queue until it ends), no frame kept. A request still incomplete after
// maxRequestBytes, or one that cannot be read (its closing magic included), is logged, answered with a status error
// (out of bounds, syntax error) and its connection closed; the peer goes on with the next connection.
struct Serving {
    size_t maxRequestBytes = 256 * 1024;
    // A client that takes none of an answer's bytes for this long loses its connection: a client that stops
    // reading cannot hold the service, nor keep it from ending.
    int sendTimeoutMs = 5000;
    // One line per connection, request and refusal; called on the peer's thread.
    std::function<void(const std::string&)> log;
};

// What a request frame asks, on one line: its command, request id and the main values (names, area, call).
std::string summary(const Frame& frame);

// Reads one request frame of bytes from pos into frame. Answers 1 and moves pos past it when it is whole, 0 when
// the bytes end inside it (pos stays), -1 when it cannot be read (error says why; frame holds what was read, its
// request id among it).
int parseRequest(const std::string& bytes, size_t& pos, Frame& frame, std::string& error);

// One connection over TCP (or the tunnel end), every frame kept; or, serving, connection after connection. The
// script runs on the peer's thread for each frame and answers through answer / answerCompressed / sendRaw /
// closeConnection. The peer answers the greeting itself (not over the tunnel, which has its own opening).
class Peer {
public:
    using Script = std::function<void(Peer&, const Frame&)>;

    Peer(Transport transport, Script script);
    // A serving peer (transport plain or compressed).
    Peer(Transport transport, Script script, Serving serving);
    // Ends the connection and joins the peer's threads.
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port() const;
    Transport transport() const { return transport_; }

    // An answer frame (command id and body): the peer adds the magic (plain, tunnel) or a raw header
    // (compressed).
    void answer(const std::string& frame);
    // Compressed transport: the first frame.size() - rawTail bytes deflated by zlib, the rest raw.
    void answerCompressed(const std::string& frame, size_t rawTail);
    void sendRaw(const std::string& bytes);
    void closeConnection();
    // Stops reading: nothing is read once it returns (the client's writes then fill the socket).
    void stopReading();
    // Reads again after stopReading.
    void resumeReading();

    std::vector<Frame> frames();
    // Waits (at most ms) until n frames have come.
    bool waitFrames(size_t n, int ms);
    bool greeted();
    // A parse failure of the client's bytes ("" when none).
    std::string parseError();

private:
    void serveTcp();
    // Reads fd until it ends, the peer stops or, serving, a request is refused.
    void serveConnection(int fd);
    // Serving: whether the connection's bytes hold a request to refuse; if so logs it and answers the error.
    bool refused();
    // Parses every complete frame of buffer_ from parsed_ on and runs the script on each.
    void consume();
    void write(const std::string& bytes);

    Transport transport_;
    Script script_;
    std::unique_ptr<TunnelPeer> tunnel_;
    int listenFd_ = -1;
    int port_ = 0;
    int fd_ = -1;
    bool stop_ = false;
    bool reading_ = true;
    bool greeted_ = false;
    std::string buffer_;
    size_t parsed_ = 0;
    std::string parseError_;
    int failedRequestId_ = -1;
    std::vector<Frame> frames_;
    bool serving_ = false;
    Serving servingOptions_;
    std::mutex mutex_;
    std::mutex writeMutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

} // namespace vorlinkpeer
