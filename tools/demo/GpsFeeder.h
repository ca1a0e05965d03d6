// The GPS feeder's serial line: a pseudo-terminal whose device the client opens as a serial receiver's port, named
// in the device description, and the sentences written to it.
#pragma once

#include <string>

class GpsFeeder {
public:
    // Bytes the receiver may leave unread before the oldest are dropped: about two seconds of sentences.
    static constexpr int MAX_UNREAD = 512;

    GpsFeeder() = default;
    ~GpsFeeder() { close(); }

    // Opens the pseudo-terminal, raw, its own end never blocking; false with the reason in error.
    bool open(std::string& error);
    // The device the receiver opens.
    const std::string& terminalPath() const { return path; }
    // Sets "COM<port>:" to path in the device description file, keeping its other lines.
    static bool describePort(const std::string& descriptionFile, int port, const std::string& path,
                             std::string& error);
    // Writes one second's sentences. What the receiver sent and what it left unread for long is dropped first, so
    // that a receiver opening the port late reads the present position, not an old one.
    bool feed(const std::string& bytes);
    // Closes both ends: the device goes away.
    void close();

    GpsFeeder(const GpsFeeder&) = delete;
    GpsFeeder& operator=(const GpsFeeder&) = delete;

private:
    int master = -1;
    // Held open so that the line never hangs up between the receiver's openings.
    int slave = -1;
    std::string path;
};
