// Python's http.server on 127.0.0.1 (HTTP/1.0), serving a folder for the length of a test.
#pragma once

#include <string>
#include <sys/types.h>

class HttpServerProcess {
public:
    // Starts the server on a free port over folder; port() is 0 when it did not come up within 10 s.
    explicit HttpServerProcess(const std::string& folder);
    // Stops the server and waits for it.
    ~HttpServerProcess();
    HttpServerProcess(const HttpServerProcess&) = delete;
    HttpServerProcess& operator=(const HttpServerProcess&) = delete;

    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};
