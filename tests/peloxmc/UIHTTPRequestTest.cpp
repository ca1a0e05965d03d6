// test-labels: threads
// The HTTP exchange command against the scripted HTTP peer on loopback: which answers count as success, the error
// box with the code, the caller's outcome with and without boxes, the user's cancel during a stall, time-outs and
// URLs that cannot be parsed.
#include "peloxmc/UIHTTPRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mutil/Request.h"
#include "mwt/Label.h"
#include "platform/os/Clock.h"
#include "support/HttpPeer.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"
#include "CommandPanelFixture.h"

namespace {

// Error boxes carry the label for the code, as the skin's do.
class ErrorBoxPanel : public commandtest::RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) override
    {
        MWTComponent* box = RecordingPanel::showMsgBox(owner, key, text);
        if (key.endsWith(u"_ERROR")) {
            Label* label = new Label;
            label->setName(String(u"LBL_ERROR_MSG"));
            box->createdChildren.addElement(label);
            box->addChild(label, -1);
        }
        return box;
    }
};

class UIHTTPRequestTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
        face = new ErrorBoxPanel(panel);
        liveBefore = UIRequestCommand::liveCount();
    }
    void TearDown() override
    {
        pump();
        EXPECT_EQ(liveBefore, UIRequestCommand::liveCount());
        delete face;
        if (caller) {
            EXPECT_TRUE(caller->isProcessed());
            delete static_cast<HttpURLConnection*>(caller->result);
            caller->release();
        }
        SkinAppRuntimeTest::TearDown();
    }
    // A command for a new caller's request, its connection made for url with GET.
    UIHTTPRequest* command(const std::string& url, const char16_t* waitBox = u"MYPELOX_WAITING")
    {
        caller = new Request();
        UIHTTPRequest* c = new UIHTTPRequest(face, caller, String(waitBox));
        if (HttpURLConnection* connection = c->create(String(url.c_str())))
            connection->setRequestMethod(String(u"GET"));
        return c;
    }
    static std::string urlOf(HttpPeer& peer) { return "http://127.0.0.1:" + std::to_string(peer.port()) + "/page"; }
    // Runs the UI thread until the caller's request is completed or an error box is open.
    bool settle()
    {
        return within5s([&] {
            pump();
            std::vector<std::u16string> open = face->openBoxes();
            return caller->isProcessed() || (!open.empty() && open.back().find(u"_ERROR") != std::u16string::npos);
        });
    }
    // The user answers the box that is open last.
    void answer(int code, const char16_t* button)
    {
        ASSERT_FALSE(face->open.empty());
        MWTComponent* box = face->open.back();
        current->handleEvent(code, reinterpret_cast<MWORD>(button), box);
        pump();
    }
    std::u16string errorLabel()
    {
        Label* label = dynamic_cast<Label*>(face->open.back()->findChild(String(u"LBL_ERROR_MSG")));
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : std::u16string();
    }

    ErrorBoxPanel* face = nullptr;
    Request* caller = nullptr;
    UIHTTPRequest* current = nullptr;
    int liveBefore = 0;
};

TEST_F(UIHTTPRequestTest, OnlyTwoHundredsAreAnswersAndFailuresShowTheirCode)
{
    struct Row {
        int code;
        bool success;
    };
    const Row rows[] = {{200, true}, {204, true}, {299, true}, {302, false}, {398, false},
                        {399, false}, {404, false}, {500, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        HttpPeer peer(row.code, row.success ? "body" : "");
        current = command(urlOf(peer));
        current->start();
        EXPECT_EQ((std::vector<std::u16string>{u"MYPELOX_WAITING"}), face->openBoxes());
        ASSERT_TRUE(settle());
        if (row.success) {
            EXPECT_EQ(1, caller->status);
            // The caller gets the open connection, at the body.
            HttpURLConnection* open = dynamic_cast<HttpURLConnection*>(caller->result);
            ASSERT_NE(nullptr, open);
            std::unique_ptr<InputStream> in(open->getInputStream());
            if (row.code != 204) {
                ASSERT_NE(nullptr, in);
                Exception* err = nullptr;
                EXPECT_EQ('b', in->read(err));
                delete err;
            }
            EXPECT_TRUE(face->openBoxes().empty());
        } else {
            EXPECT_FALSE(caller->isProcessed());
            EXPECT_EQ((std::vector<std::u16string>{u"MYPELOX_WAITING_ERROR"}), face->openBoxes());
            EXPECT_EQ(u"(" + std::u16string(String(std::to_string(row.code).c_str()).c_str()) + u")", errorLabel());
            answer(4, u"BTN_OK");
            EXPECT_EQ(-1, caller->status);
            EXPECT_TRUE(face->openBoxes().empty());
        }
        EXPECT_NE(std::string::npos,
                  logText().find("UIHTTPRequest: received answer code " + std::to_string(row.code)));
        pump();
        delete static_cast<HttpURLConnection*>(caller->result);
        caller->release();
        caller = nullptr;
    }
}

TEST_F(UIHTTPRequestTest, NoAnswerCountsAs404)
{
    HttpPeer peer([](const std::string&) { return std::string(); });
    current = command(urlOf(peer));
    current->start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(u"(404)", errorLabel());
    answer(5, u"BTN_CLOSE");
    EXPECT_EQ(-1, caller->status);
}

TEST_F(UIHTTPRequestTest, WithoutAWaitBoxAFailureCompletesTheCallerWithMinusOne)
{
    HttpPeer peer(500, "");
    current = command(urlOf(peer), u"");
    current->start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(-1, caller->status);
    EXPECT_TRUE(face->boxes().empty());
}

TEST_F(UIHTTPRequestTest, TheUsersCancelEndsAnExchangeThatHangs)
{
    // The exchange reads the body too: a body that trickles is cancelled like a silent server.
    struct Row {
        const char* name;
        bool trickles;
    };
    for (const Row& row : {Row{"silent server", false}, Row{"trickling body", true}}) {
        SCOPED_TRACE(row.name);
        HttpPeer peer(200, std::string(2000, 't'));
        if (row.trickles)
            peer.trickle(20, HttpPeer::HEAD);
        else
            peer.stall(true);
        current = command(urlOf(peer));
        current->setTimeouts(60000, 60000, 60000);
        current->start();
        // The UI thread stays free while the server holds the exchange.
        ASSERT_TRUE(within5s([&] {
            pump();
            return peer.requests().size() == 1;
        }));
        EXPECT_FALSE(caller->isProcessed());
        answer(5, u"BTN_CANCEL");
        ASSERT_TRUE(settle());
        EXPECT_EQ(0, caller->status);
        EXPECT_EQ(nullptr, caller->result);
        EXPECT_TRUE(face->openBoxes().empty());
        EXPECT_EQ(std::string::npos, logText().find("received answer code"));
        peer.release();
        pump();
        caller->release();
        caller = nullptr;
    }
}

// A server that trickles its answer, each byte well within the read time-out, runs into the exchange's own
// time-out (the default, on the test clock): the exchange fails as one without an answer.
TEST_F(UIHTTPRequestTest, ATricklingServerRunsIntoTheExchangeTimeOut)
{
    HttpPeer peer(200, std::string(2000, 't'));
    peer.trickle(20, HttpPeer::HEAD);
    current = command(urlOf(peer));
    plat::TestClock::set(0, 1000);
    bool settled = false;
    {
        TestClockDriver driver(1000, 5);
        current->start();
        settled = settle();
    }
    plat::TestClock::clear();
    peer.release();
    ASSERT_TRUE(settled);
    EXPECT_EQ(u"(404)", errorLabel());
    answer(4, u"BTN_OK");
    EXPECT_EQ(-1, caller->status);
}

TEST_F(UIHTTPRequestTest, ASilentServerRunsIntoTheReadTimeOut)
{
    HttpPeer peer(200, "late");
    peer.stall(true);
    current = command(urlOf(peer));
    current->setTimeouts(2000, 100);
    current->start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(u"(404)", errorLabel());
    answer(4, u"BTN_OK");
    EXPECT_EQ(-1, caller->status);
    peer.release();
}

TEST_F(UIHTTPRequestTest, AnUnparsableURLIsLoggedWithoutItsQueryAndFailsWith404)
{
    current = command("//maps.example.test/page?sid=s123456789#top");
    EXPECT_EQ(404, current->getResponseCode());
    EXPECT_NE(std::string::npos, logText().find("UIHTTPRequest::create() wrong URL //maps.example.test/page\n"));
    EXPECT_EQ(std::string::npos, logText().find("s123456789"));
    current->start();
    EXPECT_EQ(u"(404)", errorLabel());
    answer(4, u"BTN_OK");
    EXPECT_EQ(-1, caller->status);
}

TEST_F(UIHTTPRequestTest, AnUnparsableURLWithAUserPartIsLoggedWithoutIt)
{
    // URLs without a scheme cannot be parsed; their host part starts after the leading "//".
    struct Row {
        const char* url;
        const char* shown;
        const char* secret;
    };
    const Row rows[] = {
        {"//reader:pw98765@maps.example.test/page", "//maps.example.test/page", "pw98765"},
        {"//writer:pw45678@maps.example.test/page?next=http://other.example.test/", "//maps.example.test/page",
         "pw45678"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        current = command(row.url, u"");
        EXPECT_NE(std::string::npos,
                  logText().find(std::string("UIHTTPRequest::create() wrong URL ") + row.shown + "\n"));
        EXPECT_EQ(std::string::npos, logText().find(row.secret));
        current->start();
        EXPECT_EQ(-1, caller->status);
        caller->release();
        caller = nullptr;
    }
}

} // namespace
