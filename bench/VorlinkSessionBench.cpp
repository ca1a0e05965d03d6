// bench-libs: protocol mapengine bitmapgraphics mawt mutil mzip mnet mbase platform z
// A large objects answer decoded from memory by the compressed transport, and through the whole session on
// loopback (reading thread, dispatch, layer update), each beside inflating the same frame with zlib alone.
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tools/support/DeflateBytes.h"
#include "../tools/support/LoopbackSocket.h"
#include "SideBySide.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/NullOutputStream.h"
#include "mbase/Vector.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mnet/MNET.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/ProtocolTables.h"
#include "protocol/Session.h"
#include "protocol/TPIOCompressed.h"
#include "protocol/VLKObjectsAnswer.h"

namespace {

constexpr int OBJECTS = 20000;
constexpr int POINTS = 8;

// The service's encodings: big-endian integers and strings packed in 4-bit codes (all characters escaped).
struct Out {
    std::string b;
    Out& u8(int v) {
        b += static_cast<char>(v);
        return *this;
    }
    Out& i16(int v) { return u8(v >> 8).u8(v & 255); }
    Out& i32(int v) { return i16(static_cast<int>(static_cast<uint32_t>(v) >> 16)).i16(v & 0xFFFF); }
    Out& str(const std::string& s) {
        u8(static_cast<int>(s.size()));
        std::vector<int> codes;
        for (unsigned char c : s)
            codes.insert(codes.end(), {15, c >> 4, c & 15});
        for (size_t i = 0; i < codes.size(); i += 2)
            u8((codes[i] << 4) | (i + 1 < codes.size() ? codes[i + 1] : 0));
        return *this;
    }
    Out& record() { return i16(1).i16(4).str("v").i32(1); }
};

std::string header(int length, bool compressed) {
    return Out().i32(compressed ? (length | (1 << 28)) : length).b;
}

// A loopback service whose answers the benchmark writes; what the client sends is counted and dropped.
struct Service {
    Service() {
        listenFd = loopback::listen(1, port);
        accepter = std::thread([this] {
            fd = ::accept(listenFd, nullptr, nullptr);
            send(std::string("\x7F\xEB", 2));
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
                std::lock_guard<std::mutex> hold(lock);
                received += n;
                arrived.notify_all();
            }
        });
    }
    // Waits (at most 5 s) until more than seen bytes have come from the client.
    bool waitBeyond(long seen) {
        std::unique_lock<std::mutex> hold(lock);
        return arrived.wait_for(hold, std::chrono::seconds(5), [&] { return received > seen; });
    }
    long receivedBytes() {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }
    void send(const std::string& bytes) const {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    int listenFd;
    int port;
    int fd = -1;
    std::thread accepter;
    std::mutex lock;
    std::condition_variable arrived;
    long received = 0;
};

// One line layer of 100000 objects (three id bytes), an int and a string attribute.
std::string mapDescription(int requestId) {
    Out o;
    o.i16(20111).u8(1).i32(requestId).i16(5).str("info");
    o.str("bench").i16(0).str("t").str("1.").i32(1 << 20).i32(1 << 20).i32(0).str("0.").str("0.").str("1.").str("1.");
    o.i16(1).str("roads").i32(100000).u8(0).record();
    o.i16(2).i16(4).str("a0").i16(6).str("a1");
    o.record();
    return o.b;
}

// An answer of objects roads (ids 0 up), each starting offset units right of and below its usual place.
std::string objectsFrame(int objects = OBJECTS, int offset = 0) {
    Out o;
    o.i16(20104).i16(5).i16(0).i16(objects);
    for (int k = 0; k < objects; ++k) {
        o.u8(k >> 16).u8((k >> 8) & 255).u8(k & 255);
        o.u8(POINTS).u8(9).i32((k * 37 + offset) % 1000000).i32((k * 91 + offset) % 1000000);
        for (int p = 1; p < POINTS; ++p)
            o.u8(p).u8(256 - p);
        o.i32(k).str("road");
    }
    o.i16(0);
    return o.b;
}

// An answer counts its objects in a signed 16-bit field: the largest answer the service can send.
constexpr int MAX_ANSWER = 32767;

// Arguments: objects in the answer, and whether each answer moves them to other cells (every other answer puts them
// back) or replaces them in place.
void BM_ObjectsAnswerThroughTheSession(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const bool moved = state.range(1) != 0;
    System::init();
    MNET::init();
    UtilContext::create();
    Service service;
    Session* session = new Session(String("127.0.0.1"), service.port, false, nullptr);
    MCLIENT::MSession* client = MCLIENT::MSession::create(session);
    session->start();
    session->getConnectRequest()->waitProcessed(5000);
    Request* open = nullptr;
    VLKPMap* map = client->openMap(String("bench"), open, nullptr, 0, nullptr, 0);
    std::string description = mapDescription(open->getId());
    service.send(header(static_cast<int>(description.size()), false) + description);
    open->waitProcessed(5000);
    open->release();

    std::string frame = objectsFrame(objects);
    std::string packed = deflateBytes(frame);
    std::string wire = header(static_cast<int>(packed.size()), true) + packed;
    // The moved answer: every road a quarter of the raster away, in another cell.
    std::string movedPacked = deflateBytes(objectsFrame(objects, 250007));
    std::string movedWire = header(static_cast<int>(movedPacked.size()), true) + movedPacked;
    int round = 0;
    std::vector<unsigned char> inflated(frame.size());
    MapAreaRequest* area = new MapAreaRequest(map);
    bool ok = true;
    double sessionSeconds = 0;
    // This service answers before it has read the request, so the client's writer may still be writing a request
    // whose answer is in: each request is released once its bytes have come, at the start of the next round.
    Request* answered = nullptr;
    long seen = 0;
    auto releaseAnswered = [&] {
        if (!answered)
            return;
        ok = service.waitBeyond(seen) && ok;
        answered->release();
        answered = nullptr;
    };
    timeSideBySide(
        state, "zlib/ours",
        [&] {
            releaseAnswered();
            auto t0 = std::chrono::steady_clock::now();
            Request* r = nullptr;
            seen = service.receivedBytes();
            client->requestMapArea(area, r);
            std::string status = Out().i16(20100).i32(r->getId()).i16(0).str("").b;
            const bool away = moved && round++ % 2 == 1;
            service.send((away ? movedWire : wire) + header(static_cast<int>(status.size()), false) + status);
            ok = r->waitProcessed(10000) && r->status == 0 && ok;
            answered = r;
            sessionSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            uLongf size = static_cast<uLongf>(inflated.size());
            uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size()));
            benchmark::DoNotOptimize(inflated.data());
        });
    releaseAnswered();
    const double answers = double(state.iterations());
    state.counters["objects_per_s"] = sessionSeconds > 0 ? double(objects) * answers / sessionSeconds : 0;
    state.counters["us_per_object"] = answers > 0 ? 1e6 * sessionSeconds / (double(objects) * answers) : 0;
    if (!ok)
        state.SkipWithError("an answer did not complete");
    area->release();
    delete session;
    ::shutdown(service.fd, SHUT_RDWR);
    service.accepter.join();
    ::close(service.fd);
    ::close(service.listenFd);
    delete map;
    UtilContext::destroy();
    MNET::deinit();
    System::deinit();
}

// A map that has read the served map's description, as the session's open gives it.
VLKPMap* describedMap() {
    VLKPMap* map = new VLKPMap();
    std::string description = mapDescription(1);
    TPIO io(new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(description.data()) + 2,
                                     static_cast<int>(description.size()) - 2, false),
            new NullOutputStream(), nullptr);
    Exception* err = nullptr;
    map->readMapInfo(&io, err);
    delete err;
    return map;
}

// The same compressed frame decoded from memory by the compressed transport and the objects answer alone.
void BM_ObjectsAnswerDecoding(benchmark::State& state) {
    System::init();
    VLKPMap* map = describedMap();
    Vector maps(1);
    maps.addElement(map);
    std::string frame = objectsFrame();
    std::string packed = deflateBytes(frame);
    std::string wire = header(static_cast<int>(packed.size()), true) + packed;
    std::vector<unsigned char> inflated(frame.size());
    bool ok = true;
    double decodeSeconds = 0;
    timeSideBySide(
        state, "zlib/ours",
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            TPIOCompressed io(new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(wire.data()),
                                                       static_cast<int>(wire.size()), false),
                              new NullOutputStream(), nullptr);
            Exception* err = nullptr;
            io.beginRead(err);
            io.readShort(err);
            VLKObjectsAnswer answer(20104);
            answer.maps = &maps;
            answer.read(&io, err);
            ok = ok && !err && answer.records[0][OBJECTS - 1];
            delete err;
            decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            uLongf size = static_cast<uLongf>(inflated.size());
            uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size()));
            benchmark::DoNotOptimize(inflated.data());
        });
    state.counters["objects_per_s"] = decodeSeconds > 0 ? double(OBJECTS) * double(state.iterations()) / decodeSeconds : 0;
    if (!ok)
        state.SkipWithError("the answer was not decoded");
    maps.removeAllElements(false);
    delete map;
    System::deinit();
}

// The layer update alone: the decoded answer's records staged into the map's store and committed, again and again
// (after the first round each update replaces every object by an equal one in the same cell).
void BM_ObjectsAnswerLayerUpdate(benchmark::State& state) {
    System::init();
    VLKPMap* map = describedMap();
    Vector maps(1);
    maps.addElement(map);
    std::string frame = objectsFrame();
    std::string packed = deflateBytes(frame);
    std::string wire = header(static_cast<int>(packed.size()), true) + packed;
    TPIOCompressed io(new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(wire.data()),
                                               static_cast<int>(wire.size()), false),
                      new NullOutputStream(), nullptr);
    Exception* err = nullptr;
    io.beginRead(err);
    io.readShort(err);
    VLKObjectsAnswer answer(20104);
    answer.maps = &maps;
    answer.read(&io, err);
    bool ok = !err && answer.records[0] && answer.records[0][OBJECTS - 1];
    delete err;
    std::vector<unsigned char> inflated(frame.size());
    timeSideBySide(
        state, "zlib/ours", [&] { map->updateLayer(answer.records, answer.layer); },
        [&] {
            uLongf size = static_cast<uLongf>(inflated.size());
            uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size()));
            benchmark::DoNotOptimize(inflated.data());
        });
    if (!ok || map->getStoredBytes(0) == 0)
        state.SkipWithError("the layer was not updated");
    maps.removeAllElements(false);
    delete map;
    System::deinit();
}

BENCHMARK(BM_ObjectsAnswerDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsAnswerLayerUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsAnswerThroughTheSession)
    ->ArgsProduct({{2000, 20000, MAX_ANSWER}, {0, 1}})
    ->ArgNames({"objects", "moved"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
