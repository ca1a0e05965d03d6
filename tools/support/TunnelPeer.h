// The map service's HTTP/1.0 tunnel end on 127.0.0.1: keys, session numbers, acknowledgements, offsets, faults.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Every connection is served on its own thread, so two requests can be in flight as with the real service.
// Client bytes arrive as tunnel text (the shared table) in POST bodies or in "d=", at the offset "bc"; they are
// assembled into upstream(). The service's bytes are queued with sendDown and go out from the client's "rb".
// A service callback sees the upstream bytes as they grow and may queue answers before the response is made.
class TunnelPeer {
public:
    // One HTTP request as the peer read it.
    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        std::string key;     // the path after "/"
        int kind = -1;
        std::string id;
        int64_t rb = -1;
        int64_t bc = -1;
        int r = -1;
        bool dataInUrl = false;
        std::string text;   // the tunnel text from the body or "d="
        std::string data;   // the decoded bytes
    };
    // How to answer one request (the default: 200, letter 'A', all data from "rb").
    struct Reply {
        int code = 200;
        char letter = 'A';
        // Stall: hold the response until releaseStalls or the peer ends (at most 10 s).
        bool stall = false;
        // Added to the data offset (with the data taken from there), or -1: no data.
        int64_t offsetShift = 0;
        bool noData = false;
        // The acknowledgement to report; -2: what the peer holds.
        int64_t ack = -2;
    };
    using Script = std::function<Reply(const Request&)>;
    // Called with all upstream bytes each time they grow (under no lock); may call sendDown.
    using Service = std::function<void(TunnelPeer&, const std::string& upstream)>;

    explicit TunnelPeer(std::string key = "Ab12Cd");
    // Releases stalls, stops accepting and joins every thread.
    ~TunnelPeer();
    TunnelPeer(const TunnelPeer&) = delete;
    TunnelPeer& operator=(const TunnelPeer&) = delete;

    int port() const { return port_; }
    void setScript(Script script);
    void setService(Service service);
    // The 6 characters after "I" in the opening answer (padded as given).
    void setOpenAnswer(std::string letterAndKey);
    void sendDown(const std::string& bytes);
    void releaseStalls();

    std::string upstream();
    std::vector<Request> requests();
    // Waits (at most ms) until pred holds for the requests seen so far.
    bool waitFor(const std::function<bool(const std::vector<Request>&, const std::string& upstream)>& pred, int ms);

    // The decoding of tunnel text; false for text the table cannot give.
    static bool decodeText(const std::string& text, std::string& out);

private:
    void acceptLoop();
    void serve(int fd);
    std::string respond(const Request& req);

    std::string key_;
    std::string openAnswer_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<Request> requests_;
    std::string upstream_;
    std::string downstream_;
    bool released_ = false;
    Script script_;
    Service service_;
};
