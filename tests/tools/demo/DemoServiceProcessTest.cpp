// test-labels: threads
// ostrel-demo-service as a child process: its port file, a client's session on the demo map, refusals, its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ProgramProcess.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mutil/Request.h"
#include "support/ByteStrings.h"
#include "support/LoopbackPeer.h"
#include "support/MapSessionTest.h"

namespace {

const char* const PROGRAM = "ostrel-demo-service";

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DemoServiceProcessTest : public MapSessionTest {
protected:
    // A client session on port that connects and opens the map "demo_town".
    void openDemo(int port) { openSessionMap(port, "demo_town"); }

    // Asks for the rectangle with every layer wanted; answers the request's status (-1: no answer).
    int ask(int x, int y, int w, int h) {
        Request* r = requestArea(x, y, w, h, 4);
        int status = r->waitProcessed(5000) ? r->status : -1;
        r->release();
        return status;
    }

    int layerNamed(const char* name) const {
        for (int i = 0; i < map->layerCount; ++i)
            if (narrow(map->layers[i]->name) == name)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(DemoServiceProcessTest, ServesTheDemoMapOnLoopbackAndEndsWhenItsParentIsGone) {
    ProgramProcess service(PROGRAM);
    const int port = service.port();
    ASSERT_GT(port, 0) << service.log();
    EXPECT_EQ(std::vector<std::string>({"0100007F"}), ProgramProcess::listenAddresses(port));
    const std::vector<std::string> sockets = ProgramProcess::listeningSockets(port);
    ASSERT_FALSE(sockets.empty());

    // A request it cannot read is answered with a syntax error status and its connection closed.
    const std::string refused =
        LoopbackPeer::exchange(port, bytesOf({0, 2, 0x7F, 0xEB}) + be16(30000) + be32(7), true);
    ASSERT_GE(refused.size(), 14u);
    EXPECT_EQ(be16(20100), refused.substr(6, 2));
    EXPECT_EQ(be16(101), refused.substr(12, 2));

    openDemo(port);
    ASSERT_TRUE(map->infoRead);
    EXPECT_EQ(4096, map->rasterWidth);
    const int streets = layerNamed("streets");
    const int water = layerNamed("water");
    ASSERT_GE(streets, 0);
    ASSERT_GE(water, 0);
    // Where Market Street crosses Castle Road: two streets, and no water.
    EXPECT_EQ(0, ask(1990, 1990, 20, 20));
    VLKObject probe;
    int found = 0;
    for (int i = 0; i < map->layers[streets]->objectCount; ++i)
        found += map->loadObject(map->layers[streets], &probe, map->layers[streets]->firstObject + i) ? 1 : 0;
    EXPECT_EQ(2, found);
    EXPECT_EQ(0, map->getStoredBytes(water));

    ASSERT_EQ(0, ::kill(service.parent.pid, SIGKILL));
    // Not reaped yet, the parent is a zombie: that counts as gone too.
    ASSERT_TRUE(service.endsWithin5s()) << service.log();
    EXPECT_EQ(0, service.child->exitCode());
    EXPECT_FALSE(ProgramProcess::stillListening(port, sockets));
    EXPECT_TRUE(service.folder.read("port").empty());
    const std::string log = service.log();
    EXPECT_NE(std::string::npos, log.find("refused: malformed request (unknown request 30000)")) << log;
    EXPECT_NE(std::string::npos, log.find("open map \"demo_town\"")) << log;
    EXPECT_NE(std::string::npos, log.find("ending: parent " + std::to_string(service.parent.pid) + " has gone"))
        << log;
}

TEST_F(DemoServiceProcessTest, EndsOnInterruptAndTermination) {
    const struct {
        int signal;
        const char* logged;
    } rows[] = {{SIGINT, "ending: interrupted"}, {SIGTERM, "ending: terminated"}};
    for (const auto& row : rows) {
        ProgramProcess service(PROGRAM);
        const int port = service.port();
        ASSERT_GT(port, 0) << service.log();
        ASSERT_TRUE(ProgramProcess::listening(port));
        const std::vector<std::string> sockets = ProgramProcess::listeningSockets(port);
        ASSERT_FALSE(sockets.empty());
        ::kill(service.child->pid, row.signal);
        ASSERT_TRUE(service.endsWithin5s()) << row.logged;
        EXPECT_EQ(0, service.child->exitCode()) << row.logged;
        EXPECT_FALSE(ProgramProcess::stillListening(port, sockets)) << row.logged;
        EXPECT_NE(std::string::npos, service.log().find(row.logged)) << service.log();
    }
}

// The control port is written beside the port file and listens on loopback only; a request it does not know, and a
// message asked for before any client called, are refused with their reasons; the file goes with the service.
TEST_F(DemoServiceProcessTest, ItsControlPortRefusesUnknownRequestsAndMessagesWithoutAClient) {
    ProgramProcess service(PROGRAM);
    ASSERT_GT(service.port(), 0) << service.log();
    const std::string controlFile = service.portFile() + ".control";
    const int control = std::atoi(readWhole(controlFile).c_str());
    ASSERT_GT(control, 0);
    EXPECT_EQ(std::vector<std::string>({"0100007F"}), ProgramProcess::listenAddresses(control));
    const struct {
        const char* request;
        const char* answer;
    } rows[] = {{"question\n", "no client\n"}, {" message \r\n", "no client\n"}, {"shutdown\n", "unknown request\n"},
                {"", "unknown request\n"}};
    for (const auto& row : rows)
        EXPECT_EQ(row.answer, LoopbackPeer::exchange(control, row.request, true)) << row.request;
    ::kill(service.child->pid, SIGTERM);
    ASSERT_TRUE(service.endsWithin5s());
    EXPECT_FALSE(std::ifstream(controlFile).good()) << "the control port file stayed";
}

TEST_F(DemoServiceProcessTest, RefusesABadCommandLine) {
    TempDir folder;
    const std::string program = std::string(OSTREL_BINARY_DIR) + "/tools/" + PROGRAM;
    const struct {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* logged;
    } rows[] = {
        {"no port file", {}, 2, "no port file given"},
        {"a parent that is no number", {"--port-file", folder.file("p"), "--parent", "12x"}, 2, "not a process id"},
        {"an unknown option", {"--port-file", folder.file("p"), "--bind", "0.0.0.0"}, 2, "unknown option --bind"},
        {"a port file in no folder", {"--port-file", folder.file("none/p")}, 1, "cannot create"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        ChildProcess child(argv, folder.file("log"));
        ASSERT_TRUE(within5s([&] { return child.ended(); })) << row.name;
        EXPECT_EQ(row.code, child.exitCode()) << row.name;
        EXPECT_NE(std::string::npos, folder.read("log").find(row.logged)) << row.name << ": " << folder.read("log");
    }
}
