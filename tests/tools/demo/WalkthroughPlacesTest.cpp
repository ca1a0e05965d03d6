// The walkthrough of my places over a restart: two runs of the real client on one device folder, each started by the
// run script with the demo service's dynamic map. The first plays scripts/walkthrough-places.txt (two found
// addresses kept as my places, one under the user's own name, listed with their distances, one deleted), the second
// scripts/walkthrough-places-again.txt (the bus lines again, a call from a place's bubble, my places found again).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Walkthrough.h"
#include "support/LoopbackPeer.h"

namespace {

// The dynamic map's bus lines.
constexpr uint32_t kBusLines = 0xC000C0;
// The name dialog's field: the start of a name, and where only a longer name reaches.
constexpr Area kNameStart = {20, 84, 160, 40};
constexpr Area kNameEnd = {190, 84, 80, 40};
// My places' list: the words of its first row, the row below it.
constexpr Area kSecondRowWords = {60, 436, 280, 24};
// The Grand Hotel's bubble: its telephone line (marked as the bubble's action); the question whether to call with
// its Yes button.
constexpr Area kPhoneLine = {192, 158, 280, 26};
constexpr Area kCallQuestion = {90, 290, 300, 90};
constexpr int kCallYesX = 166, kCallYesY = 343;
// The box of the tracking service's question; the message dialog's text, its line with the sender's number.
constexpr Area kTrackingQuestion = {90, 250, 300, 140};
constexpr Area kMessageText = {20, 70, 440, 60};
constexpr Area kMessagePhone = {20, 375, 440, 30};
// The demo town's telephone number of the Grand Hotel, as the call is placed.
const char* const kHotelNumber = "+12025550147";

// What the first run left before the second one replaced it.
struct FirstRun {
    bool ended = false;
    int exitCode = -1;
    std::string log;
    std::string calls;
    std::vector<pid_t> children;
};

// The demo service's answers to the control requests of the second run, by request.
struct Pushed {
    std::string question;
    std::string message;
};

Walk* walk = nullptr;
FirstRun* first = nullptr;
Pushed* pushed = nullptr;

// Asks the demo service on its control port for a message once the script saved the shot that says it waits for it.
void askWhenShown(Walk& w, const std::string& shot, const std::string& request, std::string& answer)
{
    if (!answer.empty() || !std::ifstream(w.shot(shot)))
        return;
    const int port = std::atoi(readFile(w.work.file("run/service.port.control")).c_str());
    answer = port > 0 ? LoopbackPeer::exchange(port, request + "\n", true) : "no control port";
    if (answer.empty())
        answer = "no answer";
}

class WalkthroughPlacesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        walk = new Walk;
        first = new FirstRun;
        walk->run("walkthrough-places.txt", {"dmep=demo_buses"});
        first->ended = walk->ended;
        first->exitCode = walk->ended ? walk->script->exitCode() : -1;
        first->log = walk->log();
        first->calls = readFile(walk->work.file("run/device/outbox/calls.txt"));
        first->children = walk->children;
        // The next start on the same run folder: its own processes and ports.
        walk->children.clear();
        walk->servicePort = walk->tilesPort = 0;
        pushed = new Pushed;
        walk->whilePlaying = [](Walk& w) {
            askWhenShown(w, "again-ask-question.png", "question", pushed->question);
            askWhenShown(w, "again-ask-message.png", "message", pushed->message);
        };
        walk->run("walkthrough-places-again.txt", {"dmep=demo_buses"});
    }
    static void TearDownTestSuite()
    {
        delete walk;
        walk = nullptr;
        delete first;
        first = nullptr;
        delete pushed;
        pushed = nullptr;
    }
    static void read(const std::string& name, ScreenPicture& picture)
    {
        ASSERT_TRUE(picture.read(walk->shot(name))) << name << " was not saved:\n" << first->log << walk->log();
        ASSERT_EQ(480, picture.width);
        ASSERT_EQ(640, picture.height);
    }
    static int pixels(const ScreenPicture& p, const Area& a, uint32_t colour, int tolerance = 0)
    {
        return p.count(a.x, a.y, a.w, a.h, colour, tolerance);
    }
};

TEST_F(WalkthroughPlacesTest, BothRunsPlayTheirScriptsWholeAndLeaveNoProcess)
{
    ASSERT_TRUE(first->ended) << first->log;
    ASSERT_TRUE(walk->ended) << walk->log();
    EXPECT_EQ(0, first->exitCode) << first->log;
    EXPECT_EQ(0, walk->script->exitCode()) << walk->log();
    for (const std::string& log : {first->log, walk->log()}) {
        EXPECT_NE(std::string::npos, log.find(": close\n")) << log;
        EXPECT_EQ(std::string::npos, log.find("still busy")) << log;
        EXPECT_EQ(std::string::npos, log.find("not seen within")) << log;
    }
    EXPECT_GE(first->children.size(), 3u);
    EXPECT_GE(walk->children.size(), 3u);
    for (const auto* children : {&first->children, &walk->children})
        for (pid_t child : *children)
            EXPECT_FALSE(running(child)) << child;
    checkLogNamesNothingMissing(*walk);
}

// Started with the dynamic map, both runs draw its bus lines over the map: the second one too, whose map comes from
// the store the first one left before the session opens.
TEST_F(WalkthroughPlacesTest, TheDynamicMapsBusLinesShowAtEachStart)
{
    for (const char* name : {"places-start.png", "again-start.png"}) {
        ScreenPicture start;
        ASSERT_NO_FATAL_FAILURE(read(name, start));
        EXPECT_GT(pixels(start, kMap, kBusLines, 8), 200) << name;
        // The lake, drawn as a vector or on a tile (which a run may already hold from the run before).
        const uint32_t lake = start.at(kLakeX, kLakeY);
        EXPECT_TRUE(lake == kWater || lake == kTileWater) << name << ": " << std::hex << lake;
    }
}

// The name dialog offers the found address's name; the user's own shorter name replaces it.
TEST_F(WalkthroughPlacesTest, APlaceIsKeptUnderANameOfTheUsersOwn)
{
    ScreenPicture offered, named;
    ASSERT_NO_FATAL_FAILURE(read("places-name.png", offered));
    ASSERT_NO_FATAL_FAILURE(read("places-named.png", named));
    EXPECT_EQ(kDialog, offered.at(kMiddleX, 20)) << "the dialog";
    EXPECT_GT(pixels(offered, kNameStart, kText), 100) << "the name offered";
    EXPECT_GT(pixels(offered, kNameEnd, kText), 50) << "the name offered reaches on";
    EXPECT_GT(pixels(named, kNameStart, kText), 100) << "the user's name";
    EXPECT_EQ(0, pixels(named, kNameEnd, kText)) << "the user's shorter name";
}

// My places list both kept places, each with its distance; Delete takes the chosen second one away and the first
// stays; after the restart it is there, with its distance from the new view's centre.
TEST_F(WalkthroughPlacesTest, MyPlacesAreListedWithDistancesDeletedAndFoundAgainAfterARestart)
{
    ScreenPicture list, deleted, again;
    ASSERT_NO_FATAL_FAILURE(read("places-list.png", list));
    ASSERT_NO_FATAL_FAILURE(read("places-deleted.png", deleted));
    ASSERT_NO_FATAL_FAILURE(read("again-list.png", again));
    const Area& words = kFirstTextCell;
    const Area& distance = kFirstDistanceCell;
    EXPECT_EQ(kChosenTab, list.at(kMyPlacesTabX, kTabY)) << "my places' tab";
    EXPECT_GT(pixels(list, words, kText), 100) << "the first place";
    EXPECT_GT(pixels(list, distance, kText), 40) << "its distance";
    EXPECT_GT(pixels(list, kSecondRowWords, kText), 100) << "the second place";
    EXPECT_EQ(0, pixels(deleted, kSecondRowWords, kText)) << "the second place deleted";
    EXPECT_EQ(pixels(list, words, kText), pixels(deleted, words, kText)) << "the first place stays";
    EXPECT_GT(pixels(deleted, distance, kText), 40);
    EXPECT_EQ(kChosenTab, again.at(kMyPlacesTabX, kTabY)) << "my places after the restart";
    EXPECT_EQ(pixels(list, words, kText), pixels(again, words, kText)) << "the first place found again";
    EXPECT_GT(pixels(again, distance, kText), 40);
    EXPECT_EQ(0, pixels(again, kSecondRowWords, kText)) << "the deleted one stays deleted";
}

// The Grand Hotel's bubble offers its telephone number as its action line; a tap on it asks whether to call, and
// Yes places the call: the outbox's call record has grown by a line with the number. The first run placed none.
TEST_F(WalkthroughPlacesTest, ThePhoneLineOfAPlacesBubbleAsksThenPlacesTheCall)
{
    ScreenPicture start, bubble, question, called;
    ASSERT_NO_FATAL_FAILURE(read("again-start.png", start));
    ASSERT_NO_FATAL_FAILURE(read("again-bubble.png", bubble));
    ASSERT_NO_FATAL_FAILURE(read("again-call.png", question));
    ASSERT_NO_FATAL_FAILURE(read("again-called.png", called));
    EXPECT_EQ(0, pixels(start, kPhoneLine, kChosenRow));
    EXPECT_GT(pixels(bubble, kPhoneLine, kChosenRow), kPhoneLine.w * kPhoneLine.h / 2) << "the action line";
    EXPECT_GT(pixels(bubble, kPhoneLine, kText), 200) << "the number";
    EXPECT_LT(pixels(bubble, kCallQuestion, kDialog), 1000) << "no question before the tap";
    EXPECT_GT(pixels(question, kCallQuestion, kDialog), 10000) << "the question";
    EXPECT_EQ(kButton, question.at(kCallYesX, kCallYesY)) << "its Yes";
    EXPECT_LT(pixels(called, kCallQuestion, kDialog), 1000) << "answered, the question closed";
    EXPECT_TRUE(first->calls.empty()) << first->calls;
    const std::string calls = readFile(walk->work.file("run/device/outbox/calls.txt"));
    ASSERT_EQ(1, std::count(calls.begin(), calls.end(), '\n')) << calls;
    EXPECT_NE(std::string::npos, calls.find(std::string(" ") + kHotelNumber + "\n")) << calls;
}

// The demo service pushes the tracking service's question when asked; the question shows in a box, Yes answers it,
// and the answer reaches the service as the "track" call's reply "YES" to the question and its sender.
TEST_F(WalkthroughPlacesTest, ATrackingQuestionIsAnsweredAndItsTrackReplyReachesTheService)
{
    ScreenPicture question, answered;
    ASSERT_NO_FATAL_FAILURE(read("again-question.png", question));
    ASSERT_NO_FATAL_FAILURE(read("again-answered.png", answered));
    EXPECT_EQ("pushed\n", pushed->question);
    EXPECT_GT(pixels(question, kTrackingQuestion, kDialog), 20000) << "the question's box";
    EXPECT_GT(pixels(question, kTrackingQuestion, kText), 500) << "its text";
    EXPECT_LT(pixels(answered, kTrackingQuestion, kDialog), 1000) << "answered, it closed";
    const std::string service = readFile(walk->work.file("run/service.log"));
    EXPECT_NE(std::string::npos,
              service.find("track replyyesnodialog IDENTIFIER=demo-question-1 RECEIVERSID=demo-dispatch REPLY=YES\n"))
        << service;
}

// The text message pushed next opens the message dialog with the text and the sender's number; the reply typed and
// sent reaches the service as the "track" call's "sendmessage" with the text, and the dialog closes.
TEST_F(WalkthroughPlacesTest, ATrackingTextMessageIsShownAndItsReplyReachesTheService)
{
    ScreenPicture message, replied;
    ASSERT_NO_FATAL_FAILURE(read("again-message.png", message));
    ASSERT_NO_FATAL_FAILURE(read("again-replied.png", replied));
    EXPECT_EQ("pushed\n", pushed->message);
    EXPECT_EQ(kDialog, message.at(kMiddleX, 300)) << "the dialog";
    EXPECT_GT(pixels(message, kMessageText, kText), 300) << "the text";
    EXPECT_GT(pixels(message, kMessagePhone, kText), 300) << "the sender's number";
    EXPECT_NE(kDialog, replied.at(kMiddleX, 300)) << "closed once replied";
    const std::string service = readFile(walk->work.file("run/service.log"));
    EXPECT_NE(std::string::npos,
              service.find("track sendmessage IDENTIFIER=demo-message-1 RECEIVERSID=demo-dispatch TEXT=On my way\n"))
        << service;
}

} // namespace
