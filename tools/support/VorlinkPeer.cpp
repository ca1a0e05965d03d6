// The test service: frame parsing of the client's requests, answer framing for each transport, the TCP loop.
#include "support/VorlinkPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "protocol/ProtocolTables.h"
#include "support/ByteStrings.h"
#include "support/DeflateBytes.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackSocket.h"
#include "support/PackedText.h"
#include "support/TunnelPeer.h"

namespace vorlinkpeer {

namespace {

// Plays the server end of a binary map protocol. Bytes from a TCP socket or a tunnel gather in
// buffer_, consume cuts them into frames through parseRequest, and the script gets each frame and
// answers through the same Peer. A frame that is still incomplete is parsed again from its first
// byte when more bytes come, so the read position moves only past whole frames. mutex_ guards the
// reading state, and writeMutex_ guards the socket that answers go to. Without serving, one
// connection is taken and its frames are kept; serving, connections follow one another and an
// unreadable request ends its own.
constexpr int MAGIC = 0x7FEB;

// The values one request may carry: far more than any client request has, few enough that a short frame of empty
// records in a long array cannot make millions of them.
constexpr int MAX_VALUES_PER_REQUEST = 65536;

// Thrown when the bytes end inside a frame.
struct Incomplete {};

// One entry of a descriptor. sub is set only for a record (0) or an array of records (128); copies
// of a Field share the same nested descriptor.
struct Field {
    int type = 0;
    std::string name;
    std::shared_ptr<std::vector<Field>> sub;
};

// Encodes each 16-bit unit on its own, in one to three bytes: U+00E9 gives C3 A9, and U+20AC gives
// E2 82 AC.
std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 63));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 63));
            out += static_cast<char>(0x80 | (c & 63));
        }
    }
    return out;
}

// The client's encodings, read from the rules.
class In {
public:
    // Keeps a reference to the bytes, not a copy, so the string must outlive the reader and stay
    // unchanged while it reads.
    In(const std::string& b, size_t pos) : b(b), pos(pos) {}
    int u8() {
        if (pos >= b.size())
            throw Incomplete();
        // The cast keeps the result in 0 to 255; a plain char could come out negative and spoil
        // the shifts and comparisons of the callers.
        return static_cast<unsigned char>(b[pos++]);
    }
    int i16() {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the two operands of | are evaluated. The result is signed: FF FF gives -1, which
        // several counts use as a marker.
        int hi = u8();
        return static_cast<int16_t>((hi << 8) | u8());
    }
    int i32() {
        // Gathered unsigned, so that shifting a set top bit is well defined; the sign comes back
        // with the final cast.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<uint32_t>(u8());
        return static_cast<int32_t>(v);
    }
    // A masked string: each character XORed with the mask of its position's parity; the mask byte alone
    // announces a 16-bit character.
    std::u16string str() {
        int n = u8();
        // Lengths up to 254 take one byte; 255 announces a 16-bit length after it. A negative
        // 16-bit length leaves the string empty.
        if (n == 255)
            n = i16();
        std::u16string s;
        for (int i = 0; i < n; ++i) {
            int mask = (i & 1) ? protocoltables::STRING_MASK_ODD : protocoltables::STRING_MASK_EVEN;
            int c = u8();
            // A byte equal to the mask would decode to character 0, which frees that value to
            // serve as the escape. The two bytes after it are the character itself, high byte
            // first and not masked.
            if (c == mask) {
                int hi = u8();
                s += static_cast<char16_t>((hi << 8) | u8());
            } else {
                s += static_cast<char16_t>(c ^ mask);
            }
        }
        return s;
    }
    // Reads a count, then a type and a name per field, with a nested descriptor straight after the
    // name of a record or record array. The depth limit stops a frame from driving the recursion
    // arbitrarily deep.
    std::vector<Field> descriptor(int depth = 0) {
        int n = i16();
        if (n < 0 || depth > 16)
            throw std::runtime_error("bad descriptor");
        std::vector<Field> fields;
        for (int i = 0; i < n; ++i) {
            Field f;
            // Masked to stay non-negative: FF FF becomes 65535, not -1, which fields would
            // otherwise take for a simple value by its test for types up to 6.
            f.type = i16() & 0xFFFF;
            f.name = utf8(str());
            if (f.type == 0 || f.type == 128)
                f.sub = std::make_shared<std::vector<Field>>(descriptor(depth + 1));
            fields.push_back(f);
        }
        return fields;
    }
    Value value(int type, const Field& f) {
        // The budget belongs to the reader, so nested records, array elements and both records of
        // a 10042 request draw on the same one. The 65536th value still passes and the next one
        // throws.
        if (--valuesLeft < 0)
            throw std::runtime_error("too many values");
        Value v;
        v.type = type;
        v.name = f.name;
        switch (type) {
        case 1:
            // Type 1 is a signed byte and type 2 an unsigned one: FF reads as "-1" here and as
            // "255" there.
            v.text = std::to_string(static_cast<signed char>(u8()));
            break;
        case 2:
            v.text = std::to_string(u8());
            break;
        case 3:
            v.text = std::to_string(i16());
            break;
        case 4:
            v.text = std::to_string(i32());
            break;
        case 5:
        case 6:
            v.text = utf8(str());
            break;
        case 0:
            // Recurses with the nested descriptor, so a record's values follow in place, without a
            // count or a descriptor of their own.
            v.fields = fields(f.sub ? *f.sub : std::vector<Field>());
            break;
        }
        return v;
    }
    // The values of a record in descriptor order. A field of a type that is neither a value (0 to 6) nor an array
    // (128 to 134) carries a count as an array does, and no elements.
    std::vector<Value> fields(const std::vector<Field>& descriptor) {
        std::vector<Value> out;
        for (const Field& f : descriptor) {
            if (f.type <= 6) {
                out.push_back(value(f.type, f));
                continue;
            }
            // A count of -1 means that a 32-bit count follows: FF FF 00 00 9C 40 is 40000
            // elements. Any other negative count is refused, as is a negative 32-bit one.
            int n = i16();
            if (n == -1)
                n = i32();
            if (n < 0)
                throw std::runtime_error("bad array");
            Value array{f.type, std::to_string(n), f.name, {}, {}};
            // The element type is the array type less 128, so 132 holds 32-bit integers (4) and
            // 128 holds records (0).
            if (f.type >= 128 && f.type <= 134) {
                for (int i = 0; i < n; ++i)
                    array.elements.push_back(value(f.type - 128, f));
            }
            out.push_back(array);
        }
        return out;
    }
    // Of fields with the same name the last one wins here, while Value::field finds the first. The
    // map also loses the wire order, which is why frames keep the plain list too.
    static std::map<std::string, Value> byName(const std::vector<Value>& values) {
        std::map<std::string, Value> out;
        for (const Value& v : values)
            out[v.name] = v;
        return out;
    }
    // A negative count gives a lone -1 and a count of zero an empty list. The two stay distinct
    // from real entries, which are bytes from 0 to 255.
    std::vector<int> layerBits() {
        int n = i16();
        if (n < 0)
            return {-1};
        std::vector<int> bits;
        for (int i = 0; i < n; ++i)
            bits.push_back(u8());
        return bits;
    }

    const std::string& b;
    size_t pos;
    int valuesLeft = MAX_VALUES_PER_REQUEST;
};

// Parses one request frame from pos into f; throws Incomplete when the bytes end first.
void parseFrame(const std::string& b, size_t& pos, Frame& f) {
    // Reads with a cursor of its own; pos is assigned only after the closing magic, so an
    // exception on the way leaves it where it was.
    In in(b, pos);
    f.id = in.i16();
    // A keep-alive (2) has no request id and keeps -1; a 10042 call carries its id after the call
    // name and reads it below.
    if (f.id != 2 && f.id != 10042)
        f.requestId = in.i32();
    switch (f.id) {
    case 2:
    case 20001:
        break;
    case 20002:
        f.text = utf8(in.str());
        break;
    case 20004:
        f.mapId = in.i16();
        break;
    case 20005: {
        f.areaKind = in.i16();
        f.mapId = in.i16();
        f.generation = in.i32();
        for (int& side : f.rect)
            side = in.i32();
        f.metresPerPixel = in.i32();
        int layers = in.i16();
        for (int i = 0; i < layers; ++i) {
            f.options.push_back(in.u8());
            // Read as signed, so that the byte FE becomes the level -2.
            f.levels.push_back(static_cast<signed char>(in.u8()));
        }
        break;
    }
    case 20008: {
        // This list and the numbers after the text are read only to move the cursor to the fields
        // behind them; their values are not kept.
        int n = in.i16();
        for (int i = 0; i < n; ++i)
            in.i16();
        f.text = utf8(in.str());
        in.u8();
        in.i16();
        for (int i = 0; i < 4; ++i)
            in.i32();
        f.layerBits = in.layerBits();
        break;
    }
    case 20011: {
        f.text = utf8(in.str());
        f.openValue = in.i32();
        f.headerValue = utf8(in.str());
        // The info text and the generation are on the wire only when this number is zero or more;
        // a wrong choice here would misread everything after it. Text that is no number makes
        // std::stod throw, which parseRequest reports as an unreadable request.
        if (std::stod(f.headerValue) >= 0) {
            f.infoText = utf8(in.str());
            f.generation = in.i32();
        }
        std::vector<Field> d = in.descriptor();
        f.fields = in.fields(d);
        f.record = In::byName(f.fields);
        break;
    }
    case 20015: {
        f.text = utf8(in.str());
        std::vector<Field> d = in.descriptor();
        f.fields = in.fields(d);
        f.record = In::byName(f.fields);
        break;
    }
    case 20016:
        f.mapId = in.i16();
        f.layerBits = in.layerBits();
        break;
    case 10042: {
        f.text = utf8(in.str());
        f.requestId = in.i32();
        // The call's parameters come first and its record second, each with its descriptor
        // directly before its values.
        std::vector<Field> pd = in.descriptor();
        f.paramFields = in.fields(pd);
        f.params = In::byName(f.paramFields);
        std::vector<Field> d = in.descriptor();
        f.fields = in.fields(d);
        f.record = In::byName(f.fields);
        break;
    }
    default:
        // Frames carry no length, so the end of an unknown command cannot be found and the frame
        // cannot be skipped.
        throw std::runtime_error("unknown request " + std::to_string(f.id));
    }
    // A mismatch is only noted, and the two bytes are consumed all the same; consume decides
    // whether it matters.
    f.magicOk = in.i16() == MAGIC;
    f.bytes = b.substr(pos, in.pos - pos);
    pos = in.pos;
}

std::string areaText(const Frame& f) {
    return " map " + std::to_string(f.mapId) + " area " + std::to_string(f.rect[0]) + "," + std::to_string(f.rect[1]) +
           "-" + std::to_string(f.rect[2]) + "," + std::to_string(f.rect[3]) + " at " +
           std::to_string(f.metresPerPixel) + " m/px";
}

} // namespace

// Works on a copy of pos, so only a whole frame moves the caller's position. The frame may be
// partly filled on 0 or -1 and its lists are appended to, so each attempt needs a fresh Frame.
// Incomplete has its own handler because it does not derive from std::exception.
int parseRequest(const std::string& bytes, size_t& pos, Frame& frame, std::string& error) {
    size_t at = pos;
    try {
        parseFrame(bytes, at, frame);
    } catch (const Incomplete&) {
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
        return -1;
    }
    pos = at;
    return 1;
}

std::string summary(const Frame& f) {
    std::string line = std::to_string(f.id);
    if (f.requestId >= 0)
        line += " #" + std::to_string(f.requestId);
    switch (f.id) {
    case 2:
        return line + " keep-alive";
    case 20001:
        return line + " end";
    case 20002:
        return line + " command \"" + f.text + "\"";
    case 20004:
        return line + " close map " + std::to_string(f.mapId);
    case 20005:
        return line + areaText(f);
    case 20008:
        return line + " area of \"" + f.text + "\"";
    case 20011:
        return line + " open map \"" + f.text + "\"";
    case 20015:
        return line + " connect";
    case 20016:
        return line + " release layers of map " + std::to_string(f.mapId);
    default:
        break;
    }
    line += " call \"" + f.text + "\"";
    // Only a 10042 call gets this far. Its target is added when the fifth and sixth fields carry
    // the expected names; the size test comes first to keep the indexing in range.
    if (f.fields.size() >= 6 && f.fields[4].name == "service" && f.fields[5].name == "method")
        line += " " + f.fields[4].text + "." + f.fields[5].text;
    return line;
}

// The result points into this Value's own list, so it is valid only while the Value lives and its
// fields are not changed.
const Value* Value::field(const std::string& fieldName) const {
    for (const Value& v : fields) {
        if (v.name == fieldName)
            return &v;
    }
    return nullptr;
}

Out& Out::u8(int v) {
    b += static_cast<char>(v);
    return *this;
}

// Writes the low 16 bits, high byte first: -1 gives FF FF. Higher bits are dropped without an
// error.
Out& Out::i16(int v) {
    b += static_cast<char>(v >> 8);
    b += static_cast<char>(v);
    return *this;
}

Out& Out::i32(int64_t v) {
    b += be32(v);
    return *this;
}

Out& Out::str(const std::u16string& s) {
    b += packedBytes(s);
    return *this;
}

Out& Out::dbl(const std::string& text) {
    // Widens the text one char to one 16-bit unit, which suits the ASCII characters of a number.
    return str(std::u16string(text.begin(), text.end()));
}

Out& Out::raw(const std::string& bytes) {
    b += bytes;
    return *this;
}

Out& Out::descriptor(const std::vector<std::pair<int, std::u16string>>& fields) {
    i16(static_cast<int>(fields.size()));
    for (const auto& f : fields) {
        i16(f.first);
        str(f.second);
        // A record or record array has a nested descriptor after its name; a count of zero writes
        // an empty one, in the order In::descriptor reads.
        if (f.first == 0 || f.first == 128)
            i16(0);
    }
    return *this;
}

// The order of the calls is the wire layout. Without the header, the closing descriptor and its
// value follow the info text directly.
std::string mapInfoBody(int requestId, int mapId, const std::vector<LayerOutline>& layers, bool withHeader) {
    Out o;
    o.u8(withHeader ? 1 : 0).i32(requestId).i16(mapId).str(u"info");
    if (withHeader) {
        o.str(u"testmap").i16(1).str(u"s0").str(u"text").dbl("2.5");
        o.i32(4096).i32(4096).i32(1000).dbl("0.").dbl("0.").dbl("1.").dbl("1.");
        o.i16(static_cast<int>(layers.size()));
        for (const LayerOutline& l : layers) {
            o.str(l.name).i32(l.objectCount).u8(l.type);
            // A one-field descriptor and at once its value: an integer "v" of 42. The layer's
            // attribute descriptor below it is written without values.
            o.descriptor({{4, u"v"}}).i32(42);
            std::vector<std::pair<int, std::u16string>> fields;
            // Names come from the position, so attribute types {4, 5} become the fields a0 and a1;
            // the single digit covers a0 to a9.
            for (size_t i = 0; i < l.attributes.size(); ++i)
                fields.emplace_back(l.attributes[i], u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
            o.descriptor(fields);
        }
    }
    o.descriptor({{4, u"v"}}).i32(42);
    return o.bytes();
}

Peer::Peer(Transport transport, Script script, Serving serving) : transport_(transport), script_(std::move(script)) {
    if (transport_ == Transport::Tunnel)
        throw std::invalid_argument("a serving peer speaks TCP");
    // Set before the thread starts, as are the options and the listening socket, because serveTcp
    // reads them without a lock.
    serving_ = true;
    servingOptions_ = std::move(serving);
    listenFd_ = loopback::listen(4, port_);
    thread_ = std::thread([this] { serveTcp(); });
}

Peer::Peer(Transport transport, Script script) : transport_(transport), script_(std::move(script)) {
    if (transport_ == Transport::Tunnel) {
        tunnel_ = std::make_unique<TunnelPeer>();
        tunnel_->setService([this](TunnelPeer&, const std::string& up) {
            {
                std::lock_guard<std::mutex> g(mutex_);
                // The tunnel's bytes replace the buffer instead of being appended, so up is taken
                // as everything received so far, and a shorter or equal one brings nothing new.
                // parsed_ stays valid because the buffer is not trimmed on this path.
                if (up.size() > buffer_.size())
                    buffer_ = up;
                greeted_ = true;
            }
            // Called after the lock is released, since consume takes mutex_ itself and a
            // std::mutex cannot be locked twice by one thread.
            consume();
        });
        return;
    }
    listenFd_ = loopback::listen(4, port_);
    thread_ = std::thread([this] { serveTcp(); });
}

Peer::~Peer() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = true;
    }
    // The thread sees stop_ at its next short wait. It is joined before the listening socket is
    // closed, so it cannot go on using a descriptor number that is already free.
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    // Ended here, not left to member destruction: the callback uses buffer_ and mutex_, which are
    // declared after tunnel_ and would be destroyed before it.
    tunnel_.reset();
}

int Peer::port() const {
    return tunnel_ ? tunnel_->port() : port_;
}

void Peer::write(const std::string& bytes) {
    if (tunnel_) {
        tunnel_->sendDown(bytes);
        return;
    }
    // Held for the whole loop, so two answers cannot interleave, nor can the socket be closed
    // halfway through one. With no connection, fd_ is -1 and the bytes are dropped.
    std::lock_guard<std::mutex> g(writeMutex_);
    size_t done = 0;
    while (done < bytes.size() && fd_ >= 0) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (serving_) {
            // The client takes no more: its connection ends here, and later answers to it are dropped.
            if (servingOptions_.log)
                servingOptions_.log("answer not taken; connection closed");
            ::shutdown(fd_, SHUT_RDWR);
            // Only forgotten here, not closed: serveConnection has its own copy of the descriptor,
            // sees the end of the stream after the shutdown and closes it.
            fd_ = -1;
        }
        return;
    }
}

void Peer::answer(const std::string& frame) {
    // A compressed transport frames by length instead of magic; this header has no flag set, so a
    // 5-byte frame starts with 00 00 00 05.
    if (transport_ == Transport::Compressed) {
        write(be32(static_cast<int64_t>(frame.size())) + frame);
        return;
    }
    write(frame + std::string("\x7F\xEB", 2));
}

// rawTail must not exceed the frame's size: the unsigned subtraction would wrap and substr would
// throw. The header counts the deflated bytes alone, without the tail, and has bit 28 set: 300
// deflated bytes give 10 00 01 2C.
void Peer::answerCompressed(const std::string& frame, size_t rawTail) {
    std::string packed = deflateBytes(frame.substr(0, frame.size() - rawTail));
    write(be32(static_cast<int64_t>(packed.size()) | (1 << 28)) + packed + frame.substr(frame.size() - rawTail));
}

void Peer::sendRaw(const std::string& bytes) {
    write(bytes);
}

// Shuts the connection down but leaves closing the descriptor to serveConnection, which may be
// polling it. Over the tunnel fd_ stays -1, so this does nothing.
void Peer::closeConnection() {
    std::lock_guard<std::mutex> g(writeMutex_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

// Bytes received before the call are still parsed and passed to the script. The tunnel path does
// not look at this flag.
void Peer::stopReading() {
    std::lock_guard<std::mutex> g(mutex_);
    reading_ = false;
}

void Peer::resumeReading() {
    std::lock_guard<std::mutex> g(mutex_);
    reading_ = true;
}

std::vector<Frame> Peer::frames() {
    std::lock_guard<std::mutex> g(mutex_);
    return frames_;
}

// Returns false when the time runs out first. A parse error does not end the wait early, and a
// serving peer keeps no frames, so there any n above zero waits the full time.
bool Peer::waitFrames(size_t n, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return frames_.size() >= n; });
}

bool Peer::greeted() {
    std::lock_guard<std::mutex> g(mutex_);
    return greeted_;
}

std::string Peer::parseError() {
    std::lock_guard<std::mutex> g(mutex_);
    return parseError_;
}

// Takes frames until the bytes run out or a parse error is set; after an error, nothing more is
// parsed on that connection. The script runs with mutex_ released, so it may call frames,
// stopReading and other methods that lock it.
void Peer::consume() {
    for (;;) {
        Frame f;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!parseError_.empty())
                return;
            std::string error;
            int read = parseRequest(buffer_, parsed_, f, error);
            if (read == 0)
                return;
            // Serving, a frame not closed by the magic was not read as the client framed it: nothing after it can
            // be trusted either.
            if (read > 0 && serving_ && !f.magicOk) {
                read = -1;
                error = "no closing magic";
            }
            if (read < 0) {
                parseError_ = error;
                // Kept for the refusal, which answers under this id; it is -1 when reading failed
                // before the id was reached.
                failedRequestId_ = f.requestId;
                changed_.notify_all();
                return;
            }
            // Stored before the script runs, so waitFrames can return while the answer to that
            // frame is still to be sent.
            if (!serving_)
                frames_.push_back(f);
            changed_.notify_all();
        }
        if (!serving_) {
            if (script_)
                script_(*this, f);
            continue;
        }
        if (servingOptions_.log)
            servingOptions_.log(summary(f));
        try {
            if (script_)
                script_(*this, f);
        } catch (const std::exception& e) {
            // A request the script could not take is refused like one that could not be read.
            std::lock_guard<std::mutex> g(mutex_);
            parseError_ = e.what();
            failedRequestId_ = f.requestId;
            return;
        }
    }
}

// Called after consume, when only an unfinished or unreadable frame can be left. The lock covers
// the decision alone: logging and answering come after it, since a send may block until its
// timeout.
bool Peer::refused() {
    int status;
    int requestId;
    std::string reason;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // What was read is dropped, so that the unread rest alone counts against the bound.
        buffer_.erase(0, parsed_);
        parsed_ = 0;
        requestId = failedRequestId_;
        // A parse error takes precedence over the size. Exactly maxRequestBytes unread bytes still
        // pass; one more is refused.
        if (!parseError_.empty()) {
            status = STATUS_SYNTAX_ERROR;
            reason = "malformed request (" + parseError_ + ")";
        } else if (buffer_.size() > servingOptions_.maxRequestBytes) {
            status = STATUS_OUT_OF_BOUNDS;
            reason = "request over " + std::to_string(servingOptions_.maxRequestBytes) + " bytes";
        } else {
            return false;
        }
    }
    if (servingOptions_.log)
        servingOptions_.log("refused: " + reason + "; connection closed");
    answer(Out().i16(20100).i32(requestId).i16(status).str(u"Request refused").bytes());
    return true;
}

void Peer::serveTcp() {
    auto stopping = [this] {
        std::lock_guard<std::mutex> g(mutex_);
        return stop_;
    };
    for (;;) {
        int fd = -1;
        // Waits in short slices so that a stop is noticed even when no client connects.
        while (fd < 0 && !stopping())
            fd = loopback::acceptWithin(listenFd_, 20);
        if (fd < 0)
            return;
        if (serving_ && servingOptions_.log)
            servingOptions_.log("connection opened");
        serveConnection(fd);
        if (!serving_)
            return;
        if (servingOptions_.log)
            servingOptions_.log("connection closed");
        // The next connection starts afresh.
        std::lock_guard<std::mutex> g(mutex_);
        // Without this reset an old parse error would block the new connection, and leftover bytes
        // would be read as its first frame. reading_ is not reset, so a stopReading carries over.
        greeted_ = false;
        buffer_.clear();
        parsed_ = 0;
        parseError_.clear();
        failedRequestId_ = -1;
    }
}

void Peer::serveConnection(int fd) {
    auto stopping = [this] {
        std::lock_guard<std::mutex> g(mutex_);
        return stop_;
    };
    if (serving_) {
        // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. When it
        // expires, send fails and write ends the connection.
        const timeval limit{servingOptions_.sendTimeoutMs / 1000, (servingOptions_.sendTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    {
        std::lock_guard<std::mutex> g(writeMutex_);
        // From here on write can reach the client, so this must come before the greeting is sent.
        fd_ = fd;
    }
    // The greeting: our magic first, then the client's keep-alive frame.
    write(std::string("\x7F\xEB", 2));
    // Collects the greeting across reads, since TCP may deliver its four bytes in pieces.
    std::string hello;
    char chunk[4096];
    while (!stopping()) {
        bool reading;
        {
            std::lock_guard<std::mutex> g(mutex_);
            reading = reading_;
        }
        pollfd p{fd, POLLIN, 0};
        if (!reading || ::poll(&p, 1, 20) <= 0)
            continue;
        ssize_t n = 0;
        {
            // The flag is read again with the bytes taken under the same lock: once stopReading returns, nothing
            // the client writes after it is read, even when the poll above began before the stop.
            std::lock_guard<std::mutex> g(mutex_);
            if (!reading_)
                continue;
            // Must not block: mutex_ is held, and a waiting recv would stall stopReading, frames
            // and the destructor.
            n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Zero means that the client closed its side or the connection was shut down here; other
        // errors end it as well.
        if (n <= 0)
            break;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!greeted_) {
                hello.append(chunk, static_cast<size_t>(n));
                if (hello.size() >= 4) {
                    // Expects command 2 and the magic. This first keep-alive is checked here and
                    // does not appear among the frames.
                    greeted_ = hello.compare(0, 4, std::string("\x00\x02\x7F\xEB", 4)) == 0;
                    if (!greeted_)
                        parseError_ = "bad greeting";
                    // A read may bring the first request along with the greeting; the bytes past
                    // the fourth belong to it.
                    buffer_ += hello.substr(4);
                }
            } else {
                buffer_.append(chunk, static_cast<size_t>(n));
            }
            changed_.notify_all();
        }
        consume();
        // The error answer is sent inside refused, before the loop ends and the socket is closed.
        if (serving_ && refused())
            break;
    }
    // Taken before closing, so no write is in progress on the descriptor; the system may reuse its
    // number at once. Later writes find -1 and are dropped.
    std::lock_guard<std::mutex> g(writeMutex_);
    ::close(fd);
    fd_ = -1;
}

} // namespace vorlinkpeer
