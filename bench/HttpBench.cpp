// bench-libs: mnet mbase platform
// One HTTP/1.0 exchange with a 1 MB body on loopback: our connection beside a plain buffered POSIX client.
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "LoopbackAnswer.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const size_t BODY_SIZE = 1 << 20;

// Every answer: the same 1 MB body.
std::string bodyAnswer() {
    std::string body(BODY_SIZE, 'b');
    for (size_t i = 0; i < body.size(); i += 97)
        body[i] = static_cast<char>('a' + i % 26);
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One exchange through our connection; false when it did not deliver the whole body.
bool ourExchange(const MNET::URL& url, std::vector<unsigned char>& buf) {
    Exception* err = nullptr;
    HttpURLConnection* c = url.openConnection();
    c->setRequestMethod(String("GET"));
    c->connect(err);
    InputStream* in = err ? nullptr : c->getInputStream();
    size_t total = 0;
    if (in) {
        for (int n; (n = in->read(buf.data(), 0, static_cast<int>(buf.size()), err)) > 0;)
            total += static_cast<size_t>(n);
    }
    bool ok = !err && total == BODY_SIZE && c->getResponseCode() == 200;
    delete err;
    delete in;
    delete c;
    return ok;
}

// Both clients in turn, each fetching the whole body; the counter is the plain client's time over ours.
void BM_HttpGet1MB(benchmark::State& state) {
    LoopbackAnswerServer& s = loopbackAnswerServer(bodyAnswer);
    Exception* err = nullptr;
    MNET::URL url(String(("http://127.0.0.1:" + std::to_string(s.port) + "/body").c_str()), err);
    std::string request = "GET /body HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n\r\n";
    std::vector<unsigned char> ourBuf(65536);
    std::vector<char> posixBuf(65536);
    bool ok = true;
    timeSideBySide(
        state, "posix/ours", [&] { ok = ourExchange(url, ourBuf) && ok; },
        [&] { ok = posixBodyBytes(s.port, request, posixBuf) == BODY_SIZE && ok; });
    if (!ok)
        state.SkipWithError("exchange failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BODY_SIZE));
}

}  // namespace

BENCHMARK(BM_HttpGet1MB)->Unit(benchmark::kMicrosecond);
