// The GPS feeder's serial line: a pseudo-terminal whose device the client opens as a serial receiver's port, named
// in the device description, and the drive's sentences written to it while a receiver has it open.
#pragma once

#include <cstdint>
#include <string>

class DemoDrive;

class GpsFeeder {
public:
    explicit GpsFeeder(const DemoDrive& drive) : drive(drive) {}
    ~GpsFeeder() { close(); }

    // Opens the pseudo-terminal, raw, its own end never blocking; false with the reason in error.
    bool open(std::string& error);
    // The device the receiver opens.
    const std::string& terminalPath() const { return path; }
    // Sets "COM<port>:" to path in the device description file, keeping its other lines.
    static bool describePort(const std::string& descriptionFile, int port, const std::string& path,
                             std::string& error);
    // One second: while a receiver has the line open, the next second's sentences (utcSeconds their time); a
    // receiver that has just opened it starts with the void ones, as a receiver switched on acquires satellites.
    // Without a receiver nothing is written, so none reads old positions later. Answers whether sentences went.
    bool tick(int64_t utcSeconds);
    // Whether a receiver has the line open.
    bool receiverConnected() const;
    // Closes the line: the device goes away.
    void close();

    GpsFeeder(const GpsFeeder&) = delete;
    GpsFeeder& operator=(const GpsFeeder&) = delete;

private:
    const DemoDrive& drive;
    int master = -1;
    std::string path;
    // Seconds fed since the receiver opened the line.
    int64_t second = 0;
};
