// test-labels: threads
// The account import against a scripted HTTP peer on loopback: the software id and the question, the request's
// address with its texts encoded, the answer turned into bookmarks in place of those imported before, and the ways
// it ends without an import (declined, offline, HTTP error, cancelled, bad or cut answers) leaving the store as it
// was.
#include "peloxmc/UIMyPelox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mbase/Exception.h"
#include "mnet/HttpURLConnection.h"
#include "mutil/Request.h"
#include "peloxmc/AccountAnswer.h"
#include "peloxmc/AccountPanel.h"
#include "peloxmc/AccountQuery.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/UIHTTPRequest.h"
#include "support/HttpPeer.h"
#include "support/PythonBytes.h"
#include "support/Text16.h"
#include "support/Within.h"
#include "CommandPanelFixture.h"

namespace {

// The main panel as the import sees it: boxes recorded, the request sent to the peer as the panel sends it.
class AccountFace : public commandtest::RecordingPanel, public AccountPanel {
public:
    using RecordingPanel::RecordingPanel;
    String getInstallationId() override { return installation; }
    String getDeviceSerial() override { return serial; }
    bool isOnline() override { return online; }
    bool hasConnectedClient() override { return clientConnected; }
    ConnectionCommand* getConnectionCommand() override { return nullptr; }
    // Does the panel's part: notes the id, builds the address and starts the exchange, which
    // completes the import's request. The exchange shows its own wait and error boxes on this same
    // face, which is why press() has to find out whose box is open.
    void sendAccountRequest(const String& deviceId, Request* request) override
    {
        sentIds.push_back(chars16(deviceId));
        AccountQuery query;
        query.appId = u"MOBILE_CLIENT";
        query.userId = deviceId;
        query.language = u"de-de";
        String url;
        UIMyPelox::buildUrl(url, String(hostAndPath.c_str()), query);
        http = new UIHTTPRequest(this, request, String(u"MYPELOX_WAITING"));
        // Taken before start(), because the key is what later tells whether http may still be
        // used.
        httpKey = http->getKey();
        // Without a connection there is no method to set, but start() still runs, so the exchange
        // can report the failure itself and complete the request.
        if (HttpURLConnection* connection = http->create(url))
            connection->setRequestMethod(String(u"GET"));
        http->start();
    }
    String getSkinText(const String& key) override
    {
        auto found = texts.find(chars16(key));
        // An unknown key gives an empty text instead of failing the test.
        return found == texts.end() ? String() : text16(found->second);
    }
    BookmarkManager* getBookmarks() override { return &store; }
    void saveBookmarks() override { ++saves; }
    void showBookmarkList() override { ++listsShown; }

    String installation;
    String serial;
    // Online with a client is the normal case, so the import goes straight from the question to
    // the request. Tests of the other ways switch one of these off.
    bool online = true;
    bool clientConnected = true;
    std::string hostAndPath;
    std::vector<std::u16string> sentIds;
    // The line feed that starts the question's text is part of it and separates it from the
    // software id in the expected boxes.
    std::map<std::u16string, std::u16string> texts{{u"MYPELOX_ASKUSER_TEXT", u"\nImport?"},
                                                   {u"MYPELOX_NO_ADDRESSES_AVAILABLE", u"No addresses"},
                                                   {u"MYPELOX_AUTHENTICATION_FAILED", u"Not known"}};
    BookmarkManager store;
    int saves = 0;
    int listsShown = 0;
    // Raised by ScriptedImport, not by the face itself.
    int connects = 0;
    // The exchange's command, valid while its key is live.
    UIHTTPRequest* http = nullptr;
    MUWORD httpKey = 0;
};

// The connection is brought up as the test says: the request learns outcome at once.
class ScriptedImport : public UIMyPelox {
public:
    ScriptedImport(AccountFace* face, int outcome) : UIMyPelox(face, face), face(face), outcome(outcome) {}

protected:
    void connect(Request* request) override
    {
        // The request is completed before connect() returns, so the import has to cope with an
        // outcome that is there at once. Outcome 1 lets the import go on, 0 ends it.
        ++face->connects;
        request->setProcessed(outcome, nullptr);
    }

private:
    AccountFace* face;
    int outcome;
};

// text as the body of a Python string literal: every unit escaped.
std::string pythonText(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        // Room for a backslash, the u, four hex digits and the closing zero: seven characters, as
        // a unit is at most ffff.
        char unit[8];
        std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

// Two header lines, an empty line, the descriptor naming the columns, then one line per address.
// Aunt has neither ZIP nor street, to test the shortened address text.
const std::string ADDRESSES = "V1.0\nStatus=0\n\n\"NAME\",\"ZIP\",\"CITY\",\"STREET\",\"X\",\"Y\"\n"
                              "\"Home\",\"12345\",\"Town\",\"Main St 4\",\"600.5\",\"3000\"\n"
                              "\"Aunt\",\"\",\"Village\",\"\",\"1\",\"2\"\n";

// Each test starts with one bookmark of the user's own and one from an earlier import. An import
// has to replace the second and leave the first; any other ending has to leave both.
class UIMyPeloxTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
        face = new AccountFace(panel);
        face->installation = u"m123456789";
        addBookmark(u"Mine", MMCBookmarks::KIND_DEVICE);
        addBookmark(u"Old import", MMCBookmarks::KIND_ACCOUNT);
        // Counted once the application is open, so that commands of its own do not pass for leaks.
        liveBefore = UIRequestCommand::liveCount();
    }
    void TearDown() override
    {
        // Lets ended commands be deleted before they are counted. A test that leaves its last box
        // unanswered fails on the next line.
        pump();
        EXPECT_EQ(liveBefore, UIRequestCommand::liveCount());
        // After the count, as commands still alive would hold on to the face.
        delete face;
        SkinAppRuntimeTest::TearDown();
    }
    void addBookmark(const char16_t* name, int32_t kind)
    {
        MMCBookmarks* b = new MMCBookmarks(String(name), 5.0, 6.0, 0.0, 0.0, 0.0, 0.0);
        // The kind decides whether an import may replace the bookmark, so it is set before the
        // store gets it.
        b->kind = kind;
        face->store.insertSorted(b);
    }
    // The store as "kind:name" with line feeds as "|".
    std::vector<std::string> bookmarks()
    {
        std::vector<std::string> out;
        for (int i = 0; i < face->store.size(); ++i) {
            std::string name;
            for (char16_t c : chars16(face->store.elementAt(i)->name))
                name += c == u'\n' ? '|' : static_cast<char>(c);
            out.push_back(std::to_string(face->store.elementAt(i)->kind) + ":" + name);
        }
        return out;
    }
    ScriptedImport* start(int connectOutcome = 1)
    {
        current = new ScriptedImport(face, connectOutcome);
        // The key is read before start(): the import may be gone after any pump, and then current
        // and the returned pointer must not be used.
        key = current->getKey();
        current->start(true);
        pump();
        return current;
    }
    // The user answers the box open last.
    void press(const char16_t* button)
    {
        ASSERT_FALSE(face->open.empty());
        MWTComponent* box = face->open.back();
        // The wait box and its error box are the exchange's.
        UICommand* owner = UIRequestCommand::isLiveKey(face->httpKey) &&
                                   face->openBoxes().back().rfind(u"MYPELOX_WAITING", 0) == 0
                               ? static_cast<UICommand*>(face->http)
                               : static_cast<UICommand*>(current);
        // Code 4 goes with every button, so the button's name alone makes the difference between
        // yes, no and cancel.
        owner->handleEvent(4, reinterpret_cast<MWORD>(button), box);
        pump();
    }
    // Runs the UI thread until a box other than the wait box is open, or the import is gone.
    bool settle()
    {
        // The wait box does not count as an outcome, since it stays open for the whole exchange.
        // Call this only after the question is answered, or its box would end the wait at once.
        return within5s([&] {
            pump();
            std::vector<std::u16string> open = face->openBoxes();
            return !UIRequestCommand::isLiveKey(key) || (!open.empty() && open.back() != u"MYPELOX_WAITING");
        });
    }
    // The closing slash belongs to the path; buildUrl() puts the query right behind it.
    void useServer(HttpPeer& peer) { face->hostAndPath = "127.0.0.1:" + std::to_string(peer.port()) + "/"; }
    // The import asked, answered yes, and run until its outcome shows.
    void importFrom(HttpPeer& peer)
    {
        useServer(peer);
        start();
        press(u"BTN_YES");
        ASSERT_TRUE(settle());
    }

    AccountFace* face = nullptr;
    ScriptedImport* current = nullptr;
    MUWORD key = 0;
    int liveBefore = 0;
};

TEST_F(UIMyPeloxTest, SoftwareIdIsTheInstallationIdElseTheSerialNumber)
{
    struct Row {
        const char* name;
        const char16_t* installation;
        const char16_t* serial;
        std::u16string box;
    };
    // The installation id wins when both are there, and the serial number is used only when it is
    // empty.
    const Row rows[] = {
        {"installation id", u"m123456789", u"SER1", u"MYPELOX_ASKUSER:Software-ID:  m123456789\nImport?"},
        {"serial number", u"", u"SER1", u"MYPELOX_ASKUSER:Software-ID:  SER1\nImport?"},
        {"none", u"", u"", u"MYPELOX_DETERMINE_IMEI_FAILED"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        face->installation = row.installation;
        face->serial = row.serial;
        // A new import for each row, as the previous one has ended with its answer.
        start();
        EXPECT_EQ(std::vector<std::u16string>{row.box}, face->openBoxes());
        // Declining ends the import without a word and without a request.
        press(u"BTN_NO");
        EXPECT_TRUE(face->openBoxes().empty());
        EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
    }
    // The face serves all rows, so this covers the three of them.
    EXPECT_TRUE(face->sentIds.empty());
    EXPECT_EQ((std::vector<std::string>{"0:Mine", "1:Old import"}), bookmarks());
}

TEST_F(UIMyPeloxTest, NoSoftwareIdIsAskedForAgainWithOk)
{
    face->installation = u"";
    start();
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_DETERMINE_IMEI_FAILED"}, face->openBoxes());
    // OK looks for the id again. With nothing changed the same box comes back, and there is no
    // limit the test would run into.
    press(u"BTN_OK");
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_DETERMINE_IMEI_FAILED"}, face->openBoxes());
    // Now the next OK finds an id, and the import goes on to the question as if it had been there
    // from the start.
    face->serial = u"SER2";
    press(u"BTN_OK");
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_ASKUSER:Software-ID:  SER2\nImport?"}, face->openBoxes());
    press(u"BTN_CANCEL");
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
}

TEST_F(UIMyPeloxTest, ImportReplacesTheImportedBookmarksAndShowsTheList)
{
    HttpPeer peer(200, ADDRESSES);
    importFrom(peer);
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_SUCCESS"}, face->openBoxes());
    // The result can be read because the success box keeps the import alive; after the answer
    // below, current is gone.
    EXPECT_EQ(0, current->getResult());
    // In the order of the names, not of the answer, which had Home first. Home becomes its name, a
    // line feed and "12345 Town, Main St 4"; Aunt, without ZIP and street, keeps only "Village",
    // with no stray blank or comma. The old import is gone and Mine is still there.
    EXPECT_EQ((std::vector<std::string>{"1:Aunt|Village", "1:Home|12345 Town, Main St 4", "0:Mine"}), bookmarks());
    // One save for the whole import, not one for each address.
    EXPECT_EQ(1, face->saves);
    // The user's addresses stay out of the log.
    EXPECT_EQ(std::string::npos, logText().find("Main St 4"));
    MMCBookmarks* home = face->store.elementAt(1);
    EXPECT_EQ(600.5, home->x);
    EXPECT_EQ(3000.0, home->y);
    // One GET for the account of the software id.
    ASSERT_EQ(1u, peer.requests().size());
    EXPECT_EQ(std::vector<std::u16string>{u"m123456789"}, face->sentIds);
    // The auth value is the Base64 form of "m123456789||": twelve bytes give sixteen characters,
    // so there is no padding to encode.
    EXPECT_EQ("/?appid=MOBILE_CLIENT&auth=bTEyMzQ1Njc4OXx8&action=getMyPeloxAdr&l=de-de",
              HttpPeer::target(peer.requests()[0]));
    EXPECT_EQ(0u, peer.requests()[0].rfind("GET ", 0));
    press(u"BTN_OK");
    EXPECT_EQ(1, face->listsShown);
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
}

TEST_F(UIMyPeloxTest, FailedImportsTellWhyAndKeepTheStore)
{
    struct Row {
        const char* name;
        std::string response;
        std::u16string box;
    };
    // A status other than 0, or none, shows the text for a refused login. The substr(15) skips
    // "V1.0", "Status=0" and the empty line, 5 + 9 + 1 characters with their line feeds, and so
    // keeps the descriptor and the addresses. Answers whose header never ends show the bare box;
    // the one with carriage returns has no two line feeds in a row and fares the same. The last
    // row starts with a good answer, so only its length can make it fail.
    const Row rows[] = {
        {"server error", HttpPeer::response(200, "V1.0\nStatus=3\n\nunknown id"), u"MYPELOX_FAILED:Not known"},
        {"no status", HttpPeer::response(200, "V1.0\n\n" + ADDRESSES.substr(15)), u"MYPELOX_FAILED:Not known"},
        {"header not ended", HttpPeer::response(200, "V1.0\nStatus=0\n"), u"MYPELOX_FAILED"},
        {"empty answer", HttpPeer::response(200, ""), u"MYPELOX_FAILED"},
        {"carriage returns", HttpPeer::response(200, "V1.0\r\nStatus=0\r\n\r\n\"NAME\"\r\n\"A\"\r\n"),
         u"MYPELOX_FAILED"},
        {"no descriptor", HttpPeer::response(200, "V1.0\nStatus=0\n\n"), u"MYPELOX_FAILED:No addresses"},
        {"too long", HttpPeer::response(200, ADDRESSES + std::string(UIMyPelox::MAX_ANSWER_BYTES, 'x')),
         u"MYPELOX_FAILED"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpPeer peer([&](const std::string&) { return row.response; });
        importFrom(peer);
        EXPECT_EQ(std::vector<std::u16string>{row.box}, face->openBoxes());
        // Read before the box is answered, while the import still exists.
        EXPECT_EQ(UIMyPelox::RESULT_FAILED, current->getResult());
        press(u"BTN_OK");
        EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
        EXPECT_EQ(0, face->listsShown);
        EXPECT_EQ(0, face->saves);
        // The same two bookmarks after every row: the old import may be dropped only once the new
        // addresses are known to be good.
        EXPECT_EQ((std::vector<std::string>{"0:Mine", "1:Old import"}), bookmarks());
    }
}

// A failed exchange, an error status or an answer cut short (the exchange reads it whole), ends after its own box.
TEST_F(UIMyPeloxTest, HttpErrorEndsAfterItsOwnBox)
{
    struct Row {
        const char* name;
        std::string response;
    };
    // Promises 100 bytes more than it sends. The status is 200 and the addresses are all there,
    // yet the exchange must count it as failed, since the body ended early.
    const std::string cut = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(ADDRESSES.size() + 100) +
                            "\r\n\r\n" + ADDRESSES;
    const Row rows[] = {{"server error", HttpPeer::response(500, "")}, {"cut short", cut}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpPeer peer([&](const std::string&) { return row.response; });
        importFrom(peer);
        EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_WAITING_ERROR"}, face->openBoxes());
        // This goes to the exchange, which owns the error box. The import learns of the failure
        // through its request and ends afterwards, so the loop below has to pump.
        press(u"BTN_OK");
        ASSERT_TRUE(within5s([&] {
            pump();
            return !UIRequestCommand::isLiveKey(key);
        }));
        // The import adds no box of its own, as the user has already been told.
        EXPECT_TRUE(face->openBoxes().empty());
        EXPECT_EQ((std::vector<std::string>{"0:Mine", "1:Old import"}), bookmarks());
    }
}

TEST_F(UIMyPeloxTest, CancelledWhileWaitingEndsWithoutAWord)
{
    HttpPeer peer(200, ADDRESSES);
    peer.stall(true);
    useServer(peer);
    start();
    press(u"BTN_YES");
    // No pump is needed here: the request goes out on another thread, and the stalled server holds
    // its answer back.
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_WAITING"}, face->openBoxes());
    // The wait box is the exchange's, so the cancel goes there and reaches the import as the
    // outcome of its request.
    press(u"BTN_CANCEL");
    ASSERT_TRUE(within5s([&] {
        pump();
        return !UIRequestCommand::isLiveKey(key);
    }));
    // Only now is the held answer let go, after the import has ended without it.
    peer.release();
    EXPECT_TRUE(face->openBoxes().empty());
    EXPECT_EQ((std::vector<std::string>{"0:Mine", "1:Old import"}), bookmarks());
}

TEST_F(UIMyPeloxTest, OfflineConnectsFirst)
{
    HttpPeer peer(200, ADDRESSES);
    useServer(peer);
    face->online = false;
    // The connection stays offline: the import ends without a word.
    start(0);
    press(u"BTN_YES");
    // Connecting comes after the question: the user is asked before any line is opened.
    EXPECT_EQ(1, face->connects);
    pump();
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
    EXPECT_TRUE(face->openBoxes().empty());
    EXPECT_TRUE(face->sentIds.empty());
    // Connected: the request follows.
    start(1);
    press(u"BTN_YES");
    // The count runs on from the first import. online is still false, so it is the outcome of
    // connect() that lets the request go out.
    EXPECT_EQ(2, face->connects);
    ASSERT_TRUE(settle());
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_SUCCESS"}, face->openBoxes());
    // Ends the import, so that TearDown finds no live command.
    press(u"BTN_OK");
}

TEST_F(UIMyPeloxTest, WithoutAConnectedClientTheImportFails)
{
    face->clientConnected = false;
    start();
    // The missing client is noticed only after the yes, and before anything is sent; the import
    // reports it with the bare failure box.
    press(u"BTN_YES");
    EXPECT_EQ(std::vector<std::u16string>{u"MYPELOX_FAILED"}, face->openBoxes());
    EXPECT_TRUE(face->sentIds.empty());
    press(u"BTN_OK");
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
}

TEST_F(UIMyPeloxTest, RequestTextsAreEncodedIntoTheAddress)
{
    struct Row {
        const char* name;
        std::u16string userId;
        std::u16string language;
    };
    // The separators would split the query or start a fragment if they went in raw. The empty user
    // still gives a login text, "||", whose Base64 form fHw= ends in a sign that has to become
    // %3D.
    const Row rows[] = {
        {"plain", u"m123456789", u"de-de"},
        {"separators", u"a&b=c?d#e f+g/h%", u"en-en&x=1"},
        {"beyond ASCII", u"\u00e4\u20ac|x", u"\u00fc"},
        {"empty", u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountQuery query;
        query.appId = u"MOBILE CLIENT&x";
        query.userId = text16(row.userId);
        query.language = text16(row.language);
        String url;
        // Only builds the text: no panel is needed and the host is never contacted.
        UIMyPelox::buildUrl(url, String(u"accounts.example:8080/"), query);
        // The reference: Base64 of the login text's UTF-8 form, every value percent-encoded as RFC 3986 keeps
        // only the unreserved characters.
        const std::string expected = PythonBytes::run(
            "import base64, urllib.parse as u\n"
            "q = lambda s: u.quote(s, safe=\"-._~\")\n"
            "user = \"" + pythonText(row.userId) + "\"\n"
            "auth = base64.b64encode((user + \"||\").encode()).decode()\n"
            "print(\"http://accounts.example:8080/?appid=\" + q(\"MOBILE CLIENT&x\") + \"&auth=\" + q(auth) + "
            "\"&action=getMyPeloxAdr&l=\" + q(\"" + pythonText(row.language) + "\"), end=\"\")");
        // Empty output means Python gave no answer; stopping here keeps that apart from a wrong
        // address.
        ASSERT_FALSE(expected.empty());
        std::string got;
        // An encoded address is plain ASCII, so the narrowing loses nothing; a character left
        // unencoded would show up as a difference.
        for (char16_t c : chars16(url))
            got += static_cast<char>(c);
        EXPECT_EQ(expected, got);
    }
}

} // namespace
