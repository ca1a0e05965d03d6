// Loopback benchmarks' two ends: a server that gives every request the same HTTP answer, and the plain buffered
// POSIX client they are measured against.
#pragma once

#include "../tools/support/LoopbackSocket.h"
#include "mbase/System.h"
#include "mnet/MNET.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Answers every request with the same bytes, for the life of the process.
class LoopbackAnswerServer {
public:
    explicit LoopbackAnswerServer(std::string bytes) : answer(std::move(bytes)) {
        answerFd = ::memfd_create("answer", 0);
        if (::write(answerFd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            std::abort();
        fd = loopback::listen(64, port);
        std::thread([this] { run(); }).detach();
    }

    // The bytes after the answer's head.
    size_t bodySize() const { return answer.size() - answer.find("\r\n\r\n") - 4; }

    void run() {
        for (;;) {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                head.append(buf, static_cast<size_t>(n));
            }
            // From the page cache straight to the socket: one copy less than send, so the clients set the pace.
            off_t done = 0;
            while (done < static_cast<off_t>(answer.size())) {
                ssize_t n = ::sendfile(c, answerFd, &done, answer.size() - static_cast<size_t>(done));
                if (n <= 0)
                    break;
            }
            ::close(c);
        }
    }

    std::string answer;
    int answerFd;
    int fd;
    int port;
};

// The process's one server, started with the runtime and the network the first time it is asked for.
inline LoopbackAnswerServer& loopbackAnswerServer(const std::function<std::string()>& makeAnswer) {
    static LoopbackAnswerServer* s = [&] {
        System::init();
        MNET::init();
        return new LoopbackAnswerServer(makeAnswer());
    }();
    return *s;
}

// The reference client: sends request, reads the answer into a 64 KB buffer and finds the head's end in it; returns
// the number of body bytes that followed the head.
inline size_t posixBodyBytes(int port, const std::string& request, std::vector<char>& buf) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    size_t total = 0;
    bool inBody = false;
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
        if (inBody) {
            total += static_cast<size_t>(n);
            continue;
        }
        head.append(buf.data(), static_cast<size_t>(n));
        size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            inBody = true;
            total = head.size() - end - 4;
        }
    }
    ::close(fd);
    return total;
}
