// A scripted HTTP peer on loopback: records each request's exact bytes and answers what the test scripts.
#pragma once

#include "support/LoopbackPeer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class HttpPeer {
public:
    // answer: the response bytes for a request (head and body as received).
    using Answer = std::function<std::string(const std::string& request)>;

    explicit HttpPeer(Answer answer)
        : answer_(std::move(answer)), peer_([this](int fd) { serve(fd); }) {}
    // A peer answering every request with the same canned answer.
    HttpPeer(int code, const std::string& body) : HttpPeer(canned(code, body)) {}

    // A whole answer: the status line with code and its reason phrase, Content-Length and the body.
    static std::string response(int code, const std::string& body = std::string()) {
        const char* reason = code == 200 ? "OK" : code == 204 ? "No Content" : code == 302 ? "Found"
                           : code == 404 ? "Not Found" : code == 500 ? "Internal Server Error" : "Status";
        return "HTTP/1.0 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static Answer canned(int code, const std::string& body = std::string()) {
        std::string bytes = response(code, body);
        return [bytes](const std::string&) { return bytes; };
    }

    // While on, the peer reads each request and then stays silent, the connection open, until release() or 5 s:
    // a server that never answers.
    void stall(bool on) {
        std::lock_guard<std::mutex> g(lock_);
        stall_ = on;
        released_ = false;
    }
    // While above 0, the first `keep` bytes of each answer (HEAD: its head, through the empty line) go out at once
    // and the rest one byte every everyMs, until the answer ends, the client goes, release() or 10 s: a peer that
    // trickles its answer.
    static constexpr size_t HEAD = static_cast<size_t>(-1);
    void trickle(int everyMs, size_t keep = 0) {
        std::lock_guard<std::mutex> g(lock_);
        trickleMs_ = everyMs;
        trickleKeep_ = keep;
        released_ = false;
    }
    // A held connection is let go first, so the peer's thread can end.
    ~HttpPeer() { release(); }

    int port() const { return peer_.port(); }

    // While on, each connection stays open and silent after its answer (which may be a part of one) until
    // release() or 5 s: a stalled server.
    void holdAfterAnswer(bool on) {
        std::lock_guard<std::mutex> g(lock_);
        hold_ = on;
        released_ = false;
    }
    void release() {
        std::lock_guard<std::mutex> g(lock_);
        released_ = true;
        changed_.notify_all();
    }

    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

    // The request's Content-Length value, or 0.
    static size_t contentLength(const std::string& head) {
        size_t at = head.find("Content-Length: ");
        return at == std::string::npos ? 0 : static_cast<size_t>(std::atol(head.c_str() + at + 16));
    }

    // The target of a request line "METHOD target HTTP/1.0".
    static std::string target(const std::string& request) {
        size_t a = request.find(' ');
        size_t b = request.find(' ', a + 1);
        return request.substr(a + 1, b - a - 1);
    }

private:
    void serve(int fd) {
        std::string request = LoopbackPeer::readHead(fd);
        request += LoopbackPeer::readBytes(fd, contentLength(request));
        bool silent = false;
        int trickleMs = 0;
        size_t keep = 0;
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(request);
            silent = stall_;
            trickleMs = trickleMs_;
            keep = trickleKeep_;
        }
        if (!silent && trickleMs > 0)
            trickleOut(fd, answer_(request), trickleMs, keep);
        else if (!silent)
            LoopbackPeer::writeAll(fd, answer_(request));
        std::unique_lock<std::mutex> g(lock_);
        if (hold_ || silent)
            changed_.wait_for(g, std::chrono::seconds(5), [this] { return released_; });
    }

    void trickleOut(int fd, const std::string& bytes, int everyMs, size_t keep) {
        if (keep == HEAD)
            keep = bytes.find("\r\n\r\n") == std::string::npos ? 0 : bytes.find("\r\n\r\n") + 4;
        keep = keep < bytes.size() ? keep : bytes.size();
        if (!LoopbackPeer::writeAll(fd, bytes.substr(0, keep)))
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock<std::mutex> g(lock_);
        for (size_t i = keep; i < bytes.size() && !released_ && std::chrono::steady_clock::now() < end; ++i) {
            g.unlock();
            const bool sent = LoopbackPeer::writeAll(fd, bytes.substr(i, 1));
            g.lock();
            if (!sent)
                return;
            changed_.wait_for(g, std::chrono::milliseconds(everyMs), [this] { return released_; });
        }
    }

    Answer answer_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool stall_ = false;
    bool released_ = false;
    int trickleMs_ = 0;
    size_t trickleKeep_ = 0;
    std::vector<std::string> requests_;
    LoopbackPeer peer_;  // last: its thread stops before the rest goes
};
