// The tracking service client against the scripted SOAP peer: a proper answer, every scripted failure as a status
// with the result left zero, the host settings, and the request checked by an independent XML reader.
#include "mnet/NetTestSupport.h"
#include "pelox/TrackerServiceProxy.h"
#include "support/PythonBytes.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/TrackerPeer.h"

#include <chrono>
#include <cstring>

namespace {

// Drives the cell tower client over a loopback connection to a scripted SOAP peer and checks the
// returned status, the CellTower the caller passed in and the log. A networked test writes the
// registry settings first, then builds the proxy and makes the call, and only after that reads
// what the peer recorded. The tables near the middle run the same steps over unusable host
// settings and scripted failures. The last table skips the network and hands bodies straight to
// the answer parser. Failures are held to one rule throughout: the caller's result stays as it was
// before the call.
const char* const NS_HOST = "tracker.test";
const std::string NS = std::string("http://") + NS_HOST + "/Quorrel_WS";

// Compares bytes with a default-built CellTower, which is stricter than comparing the numbers: a
// coordinate left as -0.0 would already count as changed.
bool isZero(const CellTower& t) {
    CellTower zero;
    return std::memcmp(&t, &zero, sizeof t) == 0;
}

}  // namespace

// The peer is a member of the fixture, so each test has its own with an empty call list, and it is
// destroyed before the state of the NetTest base.
class TrackerServiceProxyTest : public NetTest {
protected:
    // Writes the tracking settings into the device's registry; an empty host is left out.
    void settings(const std::string& serviceHost, const std::string& namespaceHost, int readTimeout = 0) {
        // A line holds the key, the value's name, a type number and the data, parted by tabs; the
        // tab that ends this prefix is the first of them. Type 1 goes with the two host texts and
        // 4 with the number.
        const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\t";
        std::string hive;
        if (!serviceHost.empty())
            hive += key + "ServiceHost\t1\t" + serviceHost + "\n";
        if (!namespaceHost.empty())
            hive += key + "NamespaceHost\t1\t" + namespaceHost + "\n";
        // With the default of 0 no line is written, so the client runs on the time-out it has
        // without the setting.
        if (readTimeout > 0)
            hive += key + "ReadTimeout\t4\t" + std::to_string(readTimeout) + "\n";
        // The tests do this before they build the proxy, so the settings are in place whether they
        // are read on construction or on the call.
        root.write("registry.txt", hive);
    }

    // The four numbers all differ, so two swapped arguments would show in the recorded call. The
    // failure tests also search the log for this cell id, 56789, so changing it here means
    // changing it there.
    int call(TrackerServiceProxy& proxy, CellTower& result) {
        return proxy.RetrieveCellTower(424, 2, 1234, 56789, result);
    }

    TrackerPeer peer{NS};
};

TEST_F(TrackerServiceProxyTest, AnswerFillsTheEightFields) {
    // No service host is needed because the test passes the address itself. The namespace host is
    // still required, as the NoNamespaceHostWithUrl row shows.
    settings("", NS_HOST);
    TrackerPeer::Tower tower;
    tower.cellTowerId = "987654";
    tower.source = "3";
    tower.longitude = "-0.12755";
    // The blanks are deliberate: a decimal surrounded by white space must still be read, here as
    // 51.507222.
    tower.latitude = " 51.507222 ";
    peer.setTower(tower);
    String url(peer.url().c_str());
    // The proxy gets a pointer. The String is declared before it and so destroyed after it, which
    // keeps that pointer valid for the proxy's whole life.
    TrackerServiceProxy proxy(&url);
    CellTower result;
    ASSERT_EQ(call(proxy, result), TrackerServiceProxy::STATUS_OK) << logText();
    EXPECT_EQ(result.cellTowerId, 987654);
    EXPECT_EQ(result.lac, 1234);
    EXPECT_EQ(result.cid, 56789);
    EXPECT_EQ(result.mcc, 424);
    EXPECT_EQ(result.mnc, 2);
    EXPECT_EQ(result.source, 3);
    EXPECT_DOUBLE_EQ(result.longitude, -0.12755);
    EXPECT_DOUBLE_EQ(result.latitude, 51.507222);
    // Must be an ASSERT, since the next line indexes the first call.
    ASSERT_EQ(peer.calls().size(), 1u);
    TrackerPeer::Call c = peer.calls()[0];
    // The streamed text is evaluated only when the expectation fails, and then the list has a
    // first entry to show.
    EXPECT_TRUE(c.problems.empty()) << c.problems[0];
    EXPECT_EQ(c.mcc, 424);
    EXPECT_EQ(c.mnc, 2);
    EXPECT_EQ(c.lac, 1234);
    EXPECT_EQ(c.cid, 56789);
    // A successful call leaves nothing in the log.
    EXPECT_EQ(logText().find("TrackerServiceProxy"), std::string::npos);

    // The request body read by Python's own XML reader: the envelope, the operation and its four children, each
    // in its namespace and in order.
    root.write("request.xml", c.body);
    // Prints the operation's children as "name=text" joined by commas. Only the expected namespace
    // is stripped from the names, so a child in another one keeps its "{...}" prefix and the
    // comparison fails. A missing Body or operation makes find() return None, and the script then
    // stops without printing.
    std::string program =
        "import xml.etree.ElementTree as E\n"
        "S = \"{http://schemas.xmlsoap.org/soap/envelope/}\"\n"
        "N = \"{" + NS + "}\"\n"
        "r = E.parse(\"" + root.file("request.xml") + "\").getroot()\n"
        "assert r.tag == S + \"Envelope\", r.tag\n"
        "op = r.find(S + \"Body\").find(N + \"RetrieveCellTower\")\n"
        "print(\",\".join(c.tag.replace(N, \"\") + \"=\" + c.text for c in op), end=\"\")\n";
    EXPECT_EQ(PythonBytes::run(program), "mcc=424,mnc=2,lac=1234,cid=56789");
}

TEST_F(TrackerServiceProxyTest, NegativeCellNumbersTravelAsSignedInts) {
    settings("", NS_HOST);
    String url(peer.url().c_str());
    TrackerServiceProxy proxy(&url);
    CellTower result;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so a
    // plain -2147483648 would have a wider type.
    ASSERT_EQ(proxy.RetrieveCellTower(-1, 0, 65535, -2147483647 - 1, result), TrackerServiceProxy::STATUS_OK);
    // at() throws if no call was recorded, so an empty list ends the test instead of being read
    // past its end.
    TrackerPeer::Call c = peer.calls().at(0);
    EXPECT_TRUE(c.problems.empty());
    EXPECT_EQ(c.mcc, -1);
    EXPECT_EQ(c.lac, 65535);
    EXPECT_EQ(c.cid, -2147483647 - 1);
}

TEST_F(TrackerServiceProxyTest, BuiltInEndpointIsThePathOnTheConfiguredHost) {
    settings("127.0.0.1:" + std::to_string(peer.port()), NS_HOST);
    TrackerServiceProxy proxy(nullptr);
    CellTower result;
    EXPECT_EQ(call(proxy, result), TrackerServiceProxy::STATUS_OK) << logText();
    ASSERT_EQ(peer.calls().size(), 1u);
    EXPECT_TRUE(peer.calls()[0].problems.empty());
    // No tower was set on the peer, so 4711 is the id in its default answer.
    EXPECT_EQ(result.cellTowerId, 4711);
}

// One set of unusable host settings. The word PEER stands in for the address because the peer's
// port is known only once the fixture exists, later than the table is built.
struct HostCase {
    const char* name;
    std::string serviceHost;  // "PEER": the peer's address
    std::string namespaceHost;
    bool givenUrl;
};

class TrackerHostSettings : public TrackerServiceProxyTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(TrackerHostSettings, WithoutAUsableHostNothingIsSent) {
    const HostCase& p = GetParam();
    settings(p.serviceHost == "PEER" ? "127.0.0.1:" + std::to_string(peer.port()) : p.serviceHost, p.namespaceHost);
    String url(peer.url().c_str());
    TrackerServiceProxy proxy(p.givenUrl ? &url : nullptr);
    CellTower result;
    // The status has to come from the settings check alone: the peer is up and reachable in some
    // rows, yet its call list must stay empty.
    EXPECT_EQ(call(proxy, result), TrackerServiceProxy::STATUS_NO_HOST);
    EXPECT_TRUE(isZero(result));
    EXPECT_TRUE(peer.calls().empty());
    // The HTTP code is logged as 0 because no answer was ever received.
    EXPECT_NE(logText().find("TrackerServiceProxy::RetrieveCellTower failed: status -1, HTTP 0"), std::string::npos);
}

// A given URL does not make up for a missing namespace host. A quote and an angle bracket in that
// host would end the attribute it is written into and add an element to the request. The service
// host may be a host and port only, so a slash or question mark rules it out, and so does a port
// of six digits, as the highest port, 65535, has five.
INSTANTIATE_TEST_SUITE_P(
    Settings, TrackerHostSettings,
    ::testing::Values(HostCase{"NothingConfigured", "", "", false}, HostCase{"NoServiceHost", "", NS_HOST, false},
                      HostCase{"NoNamespaceHost", "PEER", "", false}, HostCase{"NoNamespaceHostWithUrl", "", "", true},
                      HostCase{"NamespaceHostWithMarkup", "PEER", "t.test\"/><x a=\"", false},
                      HostCase{"ServiceHostWithPath", "127.0.0.1/evil?", NS_HOST, false},
                      HostCase{"PortTooLong", "127.0.0.1:123456", NS_HOST, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The HTTP code is the one expected in the log, and it is 0 when the peer sends no status to
// report.
struct FailureCase {
    const char* name;
    TrackerPeer::Script script;
    int status;
    int httpCode;
};

class TrackerFailures : public TrackerServiceProxyTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TrackerFailures, EndAsAStatusWithTheResultLeftZero) {
    // The short read time-out is there for the Stall row, which can end only by running into it.
    // The 4 second limit below fails if the setting is ignored or taken as seconds.
    settings("", NS_HOST, 300);
    peer.setScript(GetParam().script);
    String url(peer.url().c_str());
    TrackerServiceProxy proxy(&url);
    CellTower result;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(proxy, result), GetParam().status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // Comes after the call has returned and its time was checked, so letting the peer go cannot be
    // what ended a stalled call.
    peer.release();
    EXPECT_TRUE(isZero(result));
    ASSERT_EQ(peer.calls().size(), 1u);
    // The request was in order in every row, so the failure comes from the answer and not from
    // what was sent.
    EXPECT_TRUE(peer.calls()[0].problems.empty());
    std::string log = logText();
    EXPECT_NE(log.find("TrackerServiceProxy::RetrieveCellTower failed: status " + std::to_string(GetParam().status) +
                       ", HTTP " + std::to_string(GetParam().httpCode)),
              std::string::npos)
        << log;
    // Neither the cell asked for nor the position answered reaches the log.
    EXPECT_EQ(log.find("56789"), std::string::npos);
    EXPECT_EQ(log.find("25.2048"), std::string::npos);
}

// Malformed, TooLarge and WrongNamespace arrive with HTTP 200, so these faults have to be found in
// the body. A fault sent with 500 gets its own status, whereas a 404 is reported as a plain HTTP
// failure.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TrackerFailures,
    ::testing::Values(FailureCase{"SoapFault", TrackerPeer::Script::Fault, TrackerServiceProxy::STATUS_SOAP_FAULT, 500},
                      FailureCase{"Malformed", TrackerPeer::Script::Malformed, TrackerServiceProxy::STATUS_BAD_ANSWER, 200},
                      FailureCase{"TooLarge", TrackerPeer::Script::TooLarge, TrackerServiceProxy::STATUS_TOO_LARGE, 200},
                      FailureCase{"WrongNamespace", TrackerPeer::Script::WrongNamespace,
                                  TrackerServiceProxy::STATUS_BAD_ANSWER, 200},
                      FailureCase{"NotFound", TrackerPeer::Script::NotFound, TrackerServiceProxy::STATUS_HTTP, 404},
                      FailureCase{"Stall", TrackerPeer::Script::Stall, TrackerServiceProxy::STATUS_TRANSPORT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that sends its head and then trickles the body, each byte well within the read time-out, holds the call
// no longer than the call's own time-out (on the test clock).
TEST_F(TrackerServiceProxyTest, APeerTricklingItsAnswerIsCutOffAtTheCallTimeout) {
    settings("", NS_HOST);
    peer.setScript(TrackerPeer::Script::Trickle);
    String url(peer.url().c_str());
    TrackerServiceProxy proxy(&url);
    CellTower result;
    const uint64_t begin = 1000;
    // Pins the tick clock at 1000 before the call starts, so that the call's own time-out is
    // measured from a known value.
    plat::TestClock::set(0, begin);
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    {
        // Moves the test clock on while the call blocks this thread. The inner scope ends the
        // driver before the ticks are read and the clock is cleared.
        TestClockDriver driver(1000, 5);
        status = call(proxy, result);
    }
    // Has to be read before clear(), after which the ticks no longer come from the test clock.
    const uint64_t ended = plat::tickMillis();
    plat::TestClock::clear();
    peer.release();
    EXPECT_EQ(status, TrackerServiceProxy::STATUS_TRANSPORT);
    // The lower bound shows that the cut-off did not come early. The real-time bound after it
    // shows that the wait ran on the test clock.
    EXPECT_GE(ended - begin, static_cast<uint64_t>(TrackerServiceProxy::DEFAULT_CALL_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(isZero(result));
}

TEST_F(TrackerServiceProxyTest, AnswerJustWithinTheSizeCapIsRead) {
    settings("", NS_HOST);
    peer.setScript(TrackerPeer::Script::TooLarge);
    // One byte below the cap. Without this setting the same script ends as STATUS_TOO_LARGE in the
    // table above, so the two tests enclose the limit.
    peer.setTooLargeBytes(TrackerServiceProxy::MAX_ANSWER - 1);
    String url(peer.url().c_str());
    TrackerServiceProxy proxy(&url);
    CellTower result;
    EXPECT_EQ(call(proxy, result), TrackerServiceProxy::STATUS_OK) << logText();
    EXPECT_EQ(result.cellTowerId, 4711);
}

TEST_F(TrackerServiceProxyTest, NoServerListeningIsATransportFailure) {
    settings("", NS_HOST);
    int port = peer.port();
    // Takes the port next to the peer's, stepping down from 65000 on so that it never passes
    // 65535: 50000 gives 50001, and 65535 gives 65534.
    std::string url = "http://127.0.0.1:" + std::to_string(port + (port < 65000 ? 1 : -1)) + "/ws/tracker.asmx";
    String u(url.c_str());
    TrackerServiceProxy proxy(&u);
    CellTower result;
    int status = call(proxy, result);
    // Another listener may hold the neighbouring port; whatever it answers is no cell tower.
    EXPECT_NE(status, TrackerServiceProxy::STATUS_OK);
    EXPECT_TRUE(isZero(result));
}

struct AnswerCase {
    const char* name;
    int httpCode;
    std::string body;
    int status;
};

class TrackerAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TrackerAnswers, ReadStrictly) {
    CellTower result;
    // A non-zero field is set beforehand so that a result reset to zero is told apart from one
    // left alone; only the latter passes the byte comparison below.
    result.cid = 7;
    CellTower before = result;
    const AnswerCase& p = GetParam();
    int status = TrackerServiceProxy::readAnswer(p.httpCode, p.body.data(), p.body.size(), NS, result);
    EXPECT_EQ(status, p.status);
    if (status != TrackerServiceProxy::STATUS_OK) {
        EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
    }
}

namespace {

// Swaps the text between a field's tags and inserts the value without escaping. The tags are
// searched as plain "<LAC>" and "</LAC>", with no prefix or attribute. If the field is absent, the
// search for the closing tag gives npos and the last substr throws.
std::string answerWith(const std::string& field, const std::string& value) {
    TrackerPeer::Tower t;
    std::string body = TrackerPeer::responseEnvelope(NS, t);
    std::string open = "<" + field + ">";
    size_t a = body.find(open) + open.size();
    size_t b = body.find("</" + field + ">");
    return body.substr(0, a) + value + body.substr(b);
}

std::string answerWithout(const std::string& field) {
    std::string body = TrackerPeer::responseEnvelope(NS, TrackerPeer::Tower());
    size_t a = body.find("<" + field + ">");
    // The 3 covers "</" and ">": for Latitude, 8 + 3 = 11 characters, the length of "</Latitude>".
    size_t b = body.find("</" + field + ">") + field.size() + 3;
    return body.substr(0, a) + body.substr(b);
}

}  // namespace

// Whole numbers may have blanks around them but must fit 32 bits, so 2147483648, one above the
// highest, is refused. Decimals take no exponent and no INF. A fault counts as one even with 200,
// while a proper body with 500 is still an HTTP failure. EntityInAnswer puts a DOCTYPE in place of
// the envelope's first 38 characters, so that count depends on how responseEnvelope begins.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TrackerAnswers,
    ::testing::Values(
        AnswerCase{"Proper", 200, TrackerPeer::responseEnvelope(NS, TrackerPeer::Tower()), TrackerServiceProxy::STATUS_OK},
        AnswerCase{"IntWithBlanks", 200, answerWith("LAC", "\n 12 "), TrackerServiceProxy::STATUS_OK},
        AnswerCase{"DecimalWithoutFraction", 200, answerWith("Latitude", "25"), TrackerServiceProxy::STATUS_OK},
        AnswerCase{"MissingLatitude", 200, answerWithout("Latitude"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"MissingSource", 200, answerWithout("Source"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"IntNotANumber", 200, answerWith("CID", "12a"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"IntEmpty", 200, answerWith("MCC", ""), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"IntBeyond32Bits", 200, answerWith("CID", "2147483648"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"DecimalWithExponent", 200, answerWith("Longitude", "5e1"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"DecimalTwoPoints", 200, answerWith("Longitude", "1.2.3"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"DecimalOnlyAPoint", 200, answerWith("Longitude", "."), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"DecimalInfinity", 200, answerWith("Longitude", "INF"), TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"NotAnEnvelope", 200, "<RetrieveCellTowerResponse/>", TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"EmptyBody", 200, "", TrackerServiceProxy::STATUS_BAD_ANSWER},
        AnswerCase{"FaultWith200", 200,
                   "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><s:Fault/></s:Body></s:Envelope>",
                   TrackerServiceProxy::STATUS_SOAP_FAULT},
        AnswerCase{"ServerErrorWithoutFault", 500, "<html/>", TrackerServiceProxy::STATUS_HTTP},
        AnswerCase{"ProperBodyWith500", 500, TrackerPeer::responseEnvelope(NS, TrackerPeer::Tower()),
                   TrackerServiceProxy::STATUS_HTTP},
        AnswerCase{"Redirected", 302, "", TrackerServiceProxy::STATUS_HTTP},
        AnswerCase{"EntityInAnswer", 200,
                   "<!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>" +
                       TrackerPeer::responseEnvelope(NS, TrackerPeer::Tower()).substr(38),
                   TrackerServiceProxy::STATUS_BAD_ANSWER}),
    [](const auto& info) { return std::string(info.param.name); });
