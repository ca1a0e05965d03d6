// HTTP/1.0 requests over a socket, response head parsing and redirects.
#include "mnet/HttpURLConnection.h"

#include "mbase/ByteArrayInputStream.h"
#include "mbase/IOException.h"
#include "mbase/Integer.h"
#include "mbase/Mcs.h"
#include "mbase/Memory.h"
#include "mbase/PushbackInputStream.h"
#include "mnet/BlockInputStream.h"
#include "mnet/HttpBodyInputStream.h"
#include "mnet/MNET.h"
#include "mnet/NetContext.h"
#include "mnet/Socket.h"
#include "mnet/SocketInputStream.h"
#include "platform/os/Clock.h"

#include <cstring>
#include <string>

namespace {

const int DEFAULT_PORT = 80;

// Request text must not be able to end a line or a header early, nor hold a character above 255: the head goes out
// one byte per character, and such a character would go out as '?', which turns the rest of a path into a query.
bool unsendable(const String& s) {
    for (int i = 0; i < s.length(); ++i) {
        MCHAR c = s.charAt(i);
        if (c < 32 || c == 127 || c > 255)
            return true;
    }
    return false;
}

// A blank would end the request target or a header name early.
bool unsendableOrBlank(const String& s) {
    return unsendable(s) || s.indexOf(MCHAR(' ')) >= 0;
}

// A host name (letters, digits, '-', '_' and '.') or a dotted IPv4 address.
bool validHost(const String& s) {
    if (s.length() == 0 || s.length() > 253)
        return false;
    for (int i = 0; i < s.length(); ++i) {
        MCHAR c = s.charAt(i);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool validPort(int port) {
    return port >= 1 && port <= 65535;
}

bool validMethod(const String& s) {
    return s.length() > 0 && !unsendableOrBlank(s);
}

int effectivePort(const MNET::URL& u) {
    return u.getPort() == -1 ? DEFAULT_PORT : u.getPort();
}

// "HTTP/" digits "." digits, one blank, three digits, then a blank or the line's end.
bool isStatusLine(const std::u16string& line) {
    static const char16_t prefix[] = u"HTTP/";
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= line.size() || line[i] != prefix[i])
            return false;
    }
    auto digits = [&](size_t most) {
        size_t from = i;
        while (i < line.size() && i - from < most && line[i] >= u'0' && line[i] <= u'9')
            ++i;
        return i - from;
    };
    if (digits(9) == 0 || i >= line.size() || line[i++] != u'.' || digits(9) == 0)
        return false;
    if (i >= line.size() || line[i++] != u' ' || digits(3) != 3)
        return false;
    return i == line.size() || line[i] == u' ';
}

// Characters gathered from a head line as a string of its own.
String textOf(const std::u16string& chars) {
    String text;
    text.append(String(chars.data(), static_cast<int>(chars.size())));
    return text;
}

// The bytes of a response head, one at a time or in runs: straight from the block reader's waiting bytes when it
// lies right below the stream, else one at a time through the stream's read() and unread().
class HeadBytes {
public:
    HeadBytes(PushbackInputStream* stream, BlockInputStream* block) : stream(stream), block(block) {}
    // The bytes handed out leave the block, so that the stream stands at the first byte not handed out.
    ~HeadBytes() { settle(); }
    HeadBytes(const HeadBytes&) = delete;
    HeadBytes& operator=(const HeadBytes&) = delete;

    // 0 to 255, or -1 at the end or on an error.
    int next(Exception*& err) {
        if (at < end && !err)
            return *at++;
        return more(err);
    }
    // Appends the waiting bytes up to the first CR, LF, 0 or (with colonEnds) ':', at most room of them, to chars
    // without reading more; true when it took any. Those bytes need no test of their own.
    bool run(std::u16string& chars, bool colonEnds, size_t room, const Exception* err) {
        if (err)
            return false;
        size_t n = static_cast<size_t>(end - at) < room ? static_cast<size_t>(end - at) : room;
        size_t i = 0;
        for (; i < n; ++i) {
            unsigned char b = at[i];
            if (b == 13 || b == 10 || b == 0 || (b == ':' && colonEnds))
                break;
        }
        if (i == 0)
            return false;
        // Widened in place: appending the bytes as a range would go through a temporary string.
        size_t had = chars.size();
        chars.resize(had + i);
        for (size_t k = 0; k < i; ++k)
            chars[had + k] = at[k];
        at += i;
        return true;
    }
    // Gives back c, the byte next has just handed out.
    void back(int c, Exception*& err) {
        if (block)
            --at;
        else
            stream->unread(c, err);
    }

private:
    void settle() {
        if (block)
            block->taken(static_cast<int>(at - start));
        start = at;
    }
    int more(Exception*& err) {
        if (!block)
            return stream->read(err);
        settle();
        if (err || block->fill(err) <= 0)
            return -1;
        int n = 0;
        start = at = block->waiting(n);
        end = at + n;
        return *at++;
    }

    PushbackInputStream* stream;
    BlockInputStream* block;
    const unsigned char* start = nullptr;
    const unsigned char* at = nullptr;
    const unsigned char* end = nullptr;
};

}  // namespace

HttpURLConnection::HttpURLConnection(const MNET::URL& u)
    : AbstractHttpURLConnection(u), socket(nullptr), out(nullptr), in(nullptr), block(nullptr), content(nullptr) {}

HttpURLConnection::~HttpURLConnection() {
    disconnect();
}

void HttpURLConnection::setProxy(const String& host, int port) {
    MNET::setProxy(host, port);
}

bool HttpURLConnection::usingProxy() {
    NetContext* net = MNET::getNetContext();
    return net && net->proxyHost.length() > 0;
}

void HttpURLConnection::connect(Exception*& err) {
    if (connected)
        return;
    connected = true;
    deadline = exchangeTimeout > 0 ? plat::tickMillis() + static_cast<uint64_t>(exchangeTimeout) : 0;
    int redirects = 0;
    do {
        request(err);
    } while (!err && followRedirect(redirects, err));
    // A followed redirect disconnected: whatever the last request left, connecting again must not repeat it.
    connected = true;
}

void HttpURLConnection::request(Exception*& err) {
    clearPairs(responseHeaders);
    if (!url->getProtocol().equals(u"http")) {
        err = new IOException(String("HttpURLConnection::connect: unsupported protocol ") + url->getProtocol());
        return;
    }
    const String& host = url->getHost();
    int port = effectivePort(*url);
    NetContext* net = MNET::getNetContext();
    String proxyHost = net ? net->proxyHost : String();
    int proxyPort = net ? net->proxyPort : 0;
    bool viaProxy = proxyHost.length() > 0;

    if (!validHost(host) || (viaProxy && !validHost(proxyHost))) {
        err = new IOException(String("HttpURLConnection::connect: invalid host"));
        return;
    }
    if (!validPort(port) || (viaProxy && !validPort(proxyPort))) {
        err = new IOException(String("HttpURLConnection::connect: invalid port"));
        return;
    }
    bool textOk = validMethod(method) && !unsendableOrBlank(url->getFile());
    for (int i = 0; textOk && i < requestProperties.size(); ++i) {
        String* s = static_cast<String*>(requestProperties.elementAt(i));
        bool name = i % 2 == 0;
        textOk = !s || !(name ? unsendableOrBlank(*s) : unsendable(*s));
    }
    if (!textOk) {
        err = new IOException(String("HttpURLConnection::connect: invalid character in request"));
        return;
    }

    String head(method);
    head.append(MCHAR(' '));
    if (viaProxy) {
        head.append("http://");
        head.append(host);
        if (port != DEFAULT_PORT)
            head.append(MCHAR(':')).append(port);
    }
    if (url->getFile().length() == 0)
        head.append(MCHAR('/'));
    else
        head.append(url->getFile());
    head.append(" HTTP/1.0\r\nHost: ");
    head.append(host);
    if (port != DEFAULT_PORT)
        head.append(MCHAR(':')).append(port);
    head.append("\r\n");
    if (body.size() > 0)
        head.append("Content-Length: ").append(body.size()).append("\r\n");
    for (int i = 0; i + 1 < requestProperties.size(); i += 2) {
        head.append(static_cast<String*>(requestProperties.elementAt(i)));
        String* value = static_cast<String*>(requestProperties.elementAt(i + 1));
        if (value)
            head.append(": ").append(value);
        head.append("\r\n");
    }
    head.append("\r\n");

    socketLock.lock();
    if (aborted) {
        socketLock.unlock();
        err = new IOException("HttpURLConnection::connect: aborted");
        return;
    }
    socket = new Socket();
    socket->setConnectTimeout(connectTimeout);
    socket->setSoTimeout(readTimeout);
    socket->setDeadline(deadline);
    // From here an abort closes this socket, also before it has a handle: the connect then fails at once.
    socketLock.unlock();
    if (viaProxy)
        socket->connect(proxyHost, proxyPort, err, true);
    else
        socket->connect(host, port, err, true);
    if (err)
        return;
    // The head is parsed byte by byte from the block the socket is received in; the body is read through the
    // pushback stream over it.
    block = new BlockInputStream(new SocketInputStream(socket), RECEIVE_BLOCK);
    in = new PushbackInputStream(block, true, 2);
    out = socket->getOutputStream();

    std::string bytes = mcsToLatin1String(head.c_str());
    out->write(reinterpret_cast<const unsigned char*>(bytes.data()), 0, static_cast<int>(bytes.size()), err);
    if (err)
        return;
    if (body.size() > 0) {
        out->write(body.getBuffer(), 0, body.size(), err);
        if (err)
            return;
    }
    out->flush(err);
    if (err)
        return;
    readResponse(in, err);
    if (!err)
        refuseTransferCoding(err);
    content = new HttpBodyInputStream(in, promisedLength());
}

void HttpURLConnection::refuseTransferCoding(Exception*& err) {
    String* coding = getHeaderField(String("Transfer-Encoding"));
    if (!coding)
        return;
    String name(*coding);
    name.trim();
    if (name.equalsIgnoreCase(u"identity"))
        return;
    err = new IOException(String("HttpURLConnection::connect: transfer coding not supported: ") + name);
}

int64_t HttpURLConnection::promisedLength() {
    // These answers carry no body whatever their Content-Length says.
    if (method.equalsIgnoreCase(u"HEAD") || responseCode / 100 == 1 || responseCode == 204 || responseCode == 304)
        return 0;
    return HttpBodyInputStream::parseLength(getHeaderField(String("Content-Length")));
}

bool HttpURLConnection::followRedirect(int& redirects, Exception*& err) {
    if (responseCode / 100 != 3)
        return false;
    String* location = getHeaderField(String("Location"));
    if (!location)
        return false;
    Exception* parseError = nullptr;
    MNET::URL* target = new MNET::URL(url, *location, parseError);
    if (parseError) {
        delete parseError;
        delete target;
        err = new IOException(String("Malformed redirected URL"));
        return false;
    }
    if (!target->getProtocol().equals(u"http")) {
        delete target;
        err = new IOException(String("HttpURLConnection::connect: redirect to another protocol refused"));
        return false;
    }
    if (++redirects > MAX_REDIRECTS) {
        delete target;
        err = new IOException(String("HttpURLConnection::connect: too many redirects"));
        return false;
    }
    // Headers the caller meant for one server are not handed to another.
    if (!target->getHost().equalsIgnoreCase(&url->getHost()) || effectivePort(*target) != effectivePort(*url))
        clearPairs(requestProperties);
    // The redirected request carries no body, so it is never a POST.
    if (method.equalsIgnoreCase(u"POST"))
        method = "GET";
    delete url;
    url = target;
    disconnect();
    return true;
}

void HttpURLConnection::readResponse(PushbackInputStream* stream, Exception*& err) {
    // The connection's own stream has its block reader right below it, with nothing pushed back yet.
    HeadBytes bytes(stream, stream == in ? block : nullptr);
    // Reads one character; at CR or LF swallows the partner of a CR LF or LF CR pair.
    auto lineEnd = [&](int c) {
        int c2 = bytes.next(err);
        if (err || c2 < 0)
            return;
        if (c2 == c || (c2 != 13 && c2 != 10))
            bytes.back(c2, err);
    };
    // A read failure met first (at a line end, or where the head ends early) stays the one reported.
    auto refuse = [&](const char* what) {
        if (!err)
            err = new IOException(String("HttpURLConnection::readResponse: ") + what);
    };

    std::u16string line;
    // Bytes of the open line that are read but not kept: they count toward its bound all the same, or a peer
    // could send them without end.
    size_t dropped = 0;
    bool ended = false;
    for (;;) {
        bytes.run(line, false, MAX_HEADER_LINE - (line.size() + dropped), err);
        int c = bytes.next(err);
        if (c < 0 || err)
            break;
        if (c == 13 || c == 10) {
            lineEnd(c);
            ended = true;
            break;
        }
        if (line.size() + dropped >= MAX_HEADER_LINE) {
            refuse("header line too long");
            return;
        }
        // A string holds no 0 character: such a byte is left out, as appending it would.
        if (c != 0)
            line.push_back(static_cast<MCHAR>(c));
        else
            ++dropped;
    }
    // An answer that ends before the empty line closing its head is cut: what was read of it is kept.
    if (!ended && !connected) {
        refuse("head ended early");
        return;
    }
    String status = textOf(line);
    responseHeaders.addElement(new String());
    responseHeaders.addElement(new String(status));
    int sp1 = status.indexOf(MCHAR(' ')) + 1;
    int sp2 = status.indexOf(MCHAR(' '), sp1);
    responseCode = Integer::parseInt(status.substring(sp1, sp2 < 0 ? -1 : sp2), 10);
    responseMessage = sp2 < 0 ? status : status.substring(sp2 + 1);
    if (!ended) {
        refuse("head ended early");
        return;
    }
    // "+200" or "200x" is no status: what such an answer means is anybody's guess.
    if (!isStatusLine(line)) {
        responseCode = 0;
        refuse("malformed status line");
        return;
    }

    // The open line: a key once any character came, a value once its first ':' came.
    std::u16string key;
    std::u16string value;
    bool hasKey = false;
    bool hasValue = false;
    bool skipBlanks = false;
    auto record = [&] {
        responseHeaders.addElement(new String(textOf(key)));
        responseHeaders.addElement(hasValue ? new String(textOf(value)) : nullptr);
        key.clear();
        value.clear();
        hasKey = false;
        hasValue = false;
        skipBlanks = false;
        dropped = 0;
    };
    dropped = 0;
    int lines = 0;
    for (;;) {
        size_t room = MAX_HEADER_LINE - (key.size() + value.size() + dropped);
        if (!skipBlanks && bytes.run(hasValue ? value : key, !hasValue, room, err))
            hasKey = true;
        int c = bytes.next(err);
        if (c < 0 || err)
            break;
        if (c != 13 && c != 10) {
            hasKey = true;
            if (key.size() + value.size() + dropped >= MAX_HEADER_LINE) {
                refuse("header line too long");
                return;
            }
            if (skipBlanks) {
                if (c <= 32) {
                    ++dropped;
                    continue;
                }
                skipBlanks = false;
            }
            if (c == ':' && !hasValue) {
                hasValue = true;
                skipBlanks = true;
                ++dropped;
                continue;
            }
            if (c != 0)
                (hasValue ? value : key).push_back(static_cast<MCHAR>(c));
            else
                ++dropped;
            continue;
        }
        lineEnd(c);
        if (!hasKey)
            return;  // the empty line: the body follows
        if (++lines > MAX_HEADER_LINES) {
            refuse("too many header lines");
            return;
        }
        record();
        if (err)
            return;
    }
    // The input ended or a read failed: what was read of the last line still counts.
    if (hasKey)
        record();
    refuse("head ended early");
}

InputStream* HttpURLConnection::getInputStream() {
    if (!content)
        return nullptr;
    // The length is counted by the connection's own body stream, so it holds across the streams handed out.
    return new HttpBodyInputStream(content, -1);
}

void HttpURLConnection::bufferBody(int maxBytes, Exception*& err) {
    if (!content || err)
        return;
    int capacity = 4096;
    int size = 0;
    unsigned char* bytes = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity)));
    for (;;) {
        if (size > maxBytes) {
            err = new IOException(String("HttpURLConnection: body longer than ") + maxBytes + " bytes");
            break;
        }
        if (size == capacity) {
            // One byte past the bound is enough to know the body is too long.
            const int64_t grown = static_cast<int64_t>(capacity) * 2;
            capacity = static_cast<int>(grown < int64_t(maxBytes) + 1 ? grown : int64_t(maxBytes) + 1);
            unsigned char* larger = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity)));
            std::memcpy(larger, bytes, static_cast<size_t>(size));
            mbaseFree(bytes);
            bytes = larger;
        }
        int n = content->read(bytes, size, capacity - size, err);
        if (n <= 0 || err)
            break;
        size += n;
    }
    delete content;
    content = nullptr;
    if (err) {
        mbaseFree(bytes);
        return;
    }
    content = new ByteArrayInputStream(bytes, size, true);
}

void HttpURLConnection::abort() {
    socketLock.lock();
    aborted = true;
    if (socket)
        socket->socketClose();
    socketLock.unlock();
}

void HttpURLConnection::disconnect() {
    AbstractHttpURLConnection::disconnect();
    socketLock.lock();
    if (socket) {
        socket->socketClose();
        delete socket;
        socket = nullptr;
    }
    socketLock.unlock();
    delete content;
    content = nullptr;
    delete in;
    in = nullptr;
    block = nullptr;
    delete out;
    out = nullptr;
}
