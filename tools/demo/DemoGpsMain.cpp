// ostrel-demo-gps: a GPS receiver driving through the demo town on a pseudo-terminal, named in the device
// description as a serial port, one fix a second in a loop while a receiver has the line open.
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "demo/DemoTown.h"
#include "demo/GpsFeeder.h"
#include "demo/PeerProgram.h"
#include "support/DemoDrive.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"

int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-gps", {"--device-description", "--serial-port"});
    std::string error;
    if (!program.parse(argc, argv, error)) {
        program.log(error);
        return 2;
    }
    const std::string& portText = program.options["--serial-port"];
    const int port = portText.size() == 1 && portText[0] >= '0' && portText[0] <= '9' ? portText[0] - '0' : -1;
    if (port < 0) {
        program.log("not a serial port number (0 to 9): " + portText);
        return 2;
    }
    PeerProgram::holdStopSignals();
    const demo::DemoTown town;
    // The town lies where the demo map service puts it, so that the positions fall on its streets.
    mapservice::MapServiceScript map;
    mapservice::serveDemoTown(map, town);
    const DemoDrive drive(town, map);

    GpsFeeder feeder(drive);
    if (!feeder.open(error) ||
        !GpsFeeder::describePort(program.options["--device-description"], port, feeder.terminalPath(), error) ||
        !program.writePortFile(port, error)) {
        program.log(error);
        return 1;
    }
    program.log("driving through the demo town on " + feeder.terminalPath() + " as COM" + portText + ": (" +
                std::to_string(drive.positions().size()) + " s a loop)");

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread writer([&] {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> held(lock);
        bool connected = false;
        while (!stopping) {
            if (feeder.receiverConnected() != connected) {
                connected = !connected;
                program.log(connected ? "a receiver opened the line" : "the receiver closed the line");
            }
            if (connected && !feeder.tick(std::time(nullptr)))
                program.log("a second's sentences did not go whole");
            next += std::chrono::seconds(1);
            wake.wait_until(held, next, [&] { return stopping; });
        }
    });
    program.log("ending: " + program.waitForEnd());
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    wake.notify_all();
    writer.join();
    feeder.close();
    program.removePortFile();
    return 0;
}
