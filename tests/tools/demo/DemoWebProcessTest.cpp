// ostrel-demo-web as a child process: its port file on loopback, an answer, its end, a bad cell refused.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "support/LoopbackPeer.h"

namespace {

// Runs the program as a real child process through ProgramProcess, which adds the port file and
// parent options, and judges it from outside by its socket, one HTTP answer, its log and its exit
// code. One test follows a run from start to SIGTERM, the other gives serving cells the program
// must refuse before it writes a port file.
const char* const PROGRAM = "ostrel-demo-web";

} // namespace

TEST(DemoWebProcessTest, ServesOnLoopbackAndEndsOnTermination) {
    ProgramProcess web(PROGRAM, {"--serving-cell", "262,1,4711,1002"});
    const int port = web.port();
    ASSERT_GT(port, 0) << web.log();
    EXPECT_EQ(std::vector<std::string>({"0100007F"}), ProgramProcess::listenAddresses(port));
    // Taken while the server runs, because stillListening later compares these inodes; another
    // program that grabs the freed port then does not count.
    const std::vector<std::string> sockets = ProgramProcess::listeningSockets(port);
    const std::string answer = LoopbackPeer::exchange(port, "GET /?action=getMyPeloxAdr HTTP/1.0\r\n\r\n", false);
    EXPECT_EQ(0u, answer.find("HTTP/1.0 200 OK\r\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("\"Rowing Club\",\"Demo Town\",")) << answer;
    ::kill(web.child->pid, SIGTERM);
    // This wait also reaps the child, and exitCode answers -1 until then. A child killed by
    // SIGTERM itself would give -1 too, so 0 shows an orderly end.
    ASSERT_TRUE(web.endsWithin5s()) << web.log();
    EXPECT_EQ(0, web.child->exitCode());
    EXPECT_FALSE(ProgramProcess::stillListening(port, sockets));
    const std::string log = web.log();
    EXPECT_NE(std::string::npos, log.find("serving the tracking service and the account's addresses on 127.0.0.1:" +
                                          std::to_string(port) + "\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("getMyPeloxAdr: ")) << log;
    EXPECT_NE(std::string::npos, log.find("ending: ")) << log;
}

TEST(DemoWebProcessTest, RefusesAMissingOrBrokenCell) {
    const struct {
        const char* row;
        std::vector<std::string> extra;
    } rows[] = {
        {"no cell", {}},
        {"three numbers", {"--serving-cell", "262,1,4711"}},
        {"text after it", {"--serving-cell", "262,1,4711,1002x"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ProgramProcess web(PROGRAM, r.extra);
        ASSERT_TRUE(web.endsWithin5s()) << web.log();
        EXPECT_EQ(2, web.child->exitCode()) << web.log();
        EXPECT_FALSE(std::ifstream(web.portFile()).good());
    }
}
