// test-labels: threads
// The tracking service's messages on the pen panel against the scripted map service: a yes/no question pushed to
// the component of its name opens the question box, and the pressed button goes back as the "track" call; a text
// message opens the message dialog on the UI thread, where the user replies or calls the number shown. Service texts
// are outside input: they are bounded, a number that cannot be dialled is not offered, and a reply always goes to
// the message the user saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mawt/Toolkit.h"
#include "mwt/Label.h"
#include "mwt/TextField.h"
#include "peloxmc/GeoPanelFixture.h"
#include "peloxmc/MMCRemoteSendMessage.h"
#include "peloxmc/MMCRemoteYesNoDialog.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/ServerMessageText.h"

namespace {

namespace ar = answerrecords;

// The two components the service addresses, the message dialog, and the message box with the question.
const char* const TRACKING_SKIN =
    "C_REMOTE_YESNO=com.tarnwell.peloxmc,MMCRemoteYesNoDialog,#none,0,0,1\nR_REMOTE_YESNO=0,0,1,1\n"
    "C_REMOTE_MESSAGE=com.tarnwell.peloxmc,MMCRemoteSendMessage,#none,0,0,1\nR_REMOTE_MESSAGE=0,0,1,1\n"
    "C_SENDMESSAGEDLG=com.tarnwell.peloxmc,MMCSendMessageDlg,sendmsg,0,0,3\nR_SENDMESSAGEDLG=0,0,200,150\n"
    "PRELOAD=COPYRIGHT,PUSHTARGET,MRC,REMOTE_YESNO,REMOTE_MESSAGE\n";

const char* const MESSAGE_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_LBL_TEXT=mwt,Label,#none,0,0,1\nR_LBL_TEXT=4,4,-1,-1\n"
    "C_LBL_PHONE=mwt,Label,#none,0,0,1\nR_LBL_PHONE=4,80,-1,-1\n"
    "C_INP_REPLY=mwt,TextField,#none,0,0,1\nR_INP_REPLY=4,104,150,18\n"
    "C_BTN_REPLY=mwt,Button,#none,0,0,1\nR_BTN_REPLY=4,126,60,18\n"
    "C_BTN_PHONE=mwt,Button,#none,0,0,1\nR_BTN_PHONE=100,126,60,18\n"
    "PRESHOW=LBL_TEXT,LBL_PHONE,INP_REPLY,BTN_REPLY,BTN_PHONE\n";

// A message to component with the texts given (a null value leaves the field out).
std::vector<ar::Node> message(const std::u16string& component,
                              const std::vector<std::pair<std::u16string, const char16_t*>>& texts)
{
    std::vector<ar::Node> fields{ar::byteField(u"answerCode", 13), ar::intField(u"empty", 0),
                                 ar::stringField(u"componentName", component)};
    for (const auto& t : texts)
        if (t.second)
            fields.push_back(ar::stringField(t.first, t.second));
    return fields;
}

std::vector<std::u16string> linesOf(Label* label)
{
    std::vector<std::u16string> out;
    for (int i = 0; label && i < label->lineCount(); ++i)
        out.push_back(label->lineAt(i).c_str());
    return out;
}

// The reply as the service read it: the call's command and its key/value pairs in order.
struct Reply {
    std::string service;
    std::string requestName;
    std::string command;
    std::vector<std::pair<std::string, std::string>> pairs;
};

class TrackingMessagesTest : public GeoPanelFixture {
protected:
    void SetUp() override
    {
        GeoPanelFixture::SetUp();
        root.write("app/skins/test/penmsg.prop", std::string(geotest::MSGBOX_SKIN) +
                                                     "REMOTE_YESNODIALOG=none|Question|none|BTN_YES,BTN_NO\n");
        root.write("app/skins/test/sendmsg.prop", MESSAGE_SKIN);
        openSearchPanel(TRACKING_SKIN);
    }
    bool pumpUntil(const std::function<bool()>& cond)
    {
        return within5s([&] {
            pump();
            panel->lock();
            const bool met = cond();
            panel->unlock();
            return met;
        });
    }
    MPenMsgBox* topBox() { return dynamic_cast<MPenMsgBox*>(geo()->getTopDlg()); }
    MMCSendMessageDlg* messageDialog() { return dynamic_cast<MMCSendMessageDlg*>(geo()->getTopDlg()); }
    Reply reply(size_t n = 1)
    {
        const mapservice::GenericCall call = waitCall("track", n);
        Reply r;
        r.service = call.service;
        const vorlinkpeer::Value* request = call.request();
        if (!request)
            return r;
        r.requestName = request->name;
        if (const vorlinkpeer::Value* command = request->field("Command"))
            r.command = command->text;
        if (const vorlinkpeer::Value* pairs = request->field("RequestProperties"))
            for (const vorlinkpeer::Value& pair : pairs->elements)
                if (pair.fields.size() == 2)
                    r.pairs.emplace_back(pair.fields[0].text, pair.fields[1].text);
        return r;
    }
    using Pairs = std::vector<std::pair<std::string, std::string>>;
};

// The question's label loses its "<br/>" tags and comes in lines of at most 20 characters; the button pressed goes
// back as "YES" or "NO" to the question's sender through the tracking service, and the box closes.
TEST_F(TrackingMessagesTest, AQuestionIsAskedInShortLinesAndAnsweredYesOrNo)
{
    struct Row {
        const char* name;
        int key;
        const char* reply;
    };
    // Enter answers with the box's first button; "BTN_NO" is tapped.
    const Row rows[] = {{"yes", plat::KEY_RETURN, "YES"}, {"no", 0, "NO"}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string label = u"Are you<br/> on your way<br/>home already?";
        ASSERT_TRUE(service.push(message(
            u"REMOTE_YESNO", {{u"IDENTIFIER", u"q17"}, {u"SENDERSID", u"s-alice"}, {u"LABEL", label.c_str()}})));
        ASSERT_TRUE(pumpUntil([&] { return topBox() != nullptr; }));
        MPenMsgBox* box = topBox();
        ASSERT_NE(nullptr, box->message);
        const std::vector<std::u16string> lines = linesOf(box->message);
        ASSERT_FALSE(lines.empty());
        std::u16string joined;
        for (const std::u16string& line : lines) {
            EXPECT_LE(line.size(), 20u) << std::string(line.begin(), line.end());
            joined += line + u" ";
        }
        EXPECT_EQ(std::u16string::npos, joined.find(u"<br"));
        EXPECT_NE(std::u16string::npos, joined.find(u"home"));
        if (row.key)
            pressKey(row.key);
        else
            tap(box->findChild(String(u"BTN_NO")));
        const Reply r = reply(++n);
        EXPECT_EQ("WSClientTrackingService", r.service);
        EXPECT_EQ("WSClientTrackRequest", r.requestName);
        EXPECT_EQ("replyyesnodialog", r.command);
        EXPECT_EQ((Pairs{{"IDENTIFIER", "q17"}, {"RECEIVERSID", "s-alice"}, {"REPLY", row.reply}}), r.pairs);
        EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
    }
}

// A question that comes while another is open has a box of its own: each answer goes to the question its box
// showed, whatever came later.
TEST_F(TrackingMessagesTest, EachAnswerGoesToTheQuestionItsBoxShowed)
{
    ASSERT_TRUE(service.push(
        message(u"REMOTE_YESNO", {{u"IDENTIFIER", u"first"}, {u"SENDERSID", u"s1"}, {u"LABEL", u"First?"}})));
    ASSERT_TRUE(pumpUntil([&] { return topBox() != nullptr; }));
    MPenMsgBox* first = topBox();
    ASSERT_TRUE(service.push(
        message(u"REMOTE_YESNO", {{u"IDENTIFIER", u"second"}, {u"SENDERSID", u"s2"}, {u"LABEL", u"Second?"}})));
    ASSERT_TRUE(pumpUntil([&] { return topBox() != first; }));
    // The second box answers no, then the first, on top again, yes.
    tap(topBox()->findChild(String(u"BTN_NO")));
    EXPECT_EQ((Pairs{{"IDENTIFIER", "second"}, {"RECEIVERSID", "s2"}, {"REPLY", "NO"}}), reply(1).pairs);
    ASSERT_TRUE(pumpUntil([&] { return topBox() == first; }));
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ((Pairs{{"IDENTIFIER", "first"}, {"RECEIVERSID", "s1"}, {"REPLY", "YES"}}), reply(2).pairs);
    EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
}

// Without a label the placeholder is asked; a label of any length is shown bounded.
TEST_F(TrackingMessagesTest, AQuestionWithoutLabelShowsThePlaceholderAndALongOneIsBounded)
{
    ASSERT_TRUE(service.push(message(u"REMOTE_YESNO", {{u"IDENTIFIER", u"q1"}})));
    ASSERT_TRUE(pumpUntil([&] { return topBox() != nullptr; }));
    EXPECT_EQ((std::vector<std::u16string>{u"##message from", u"server##"}), linesOf(topBox()->message));
    pressKey(plat::KEY_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));

    const std::u16string huge(5000, u'w');
    ASSERT_TRUE(service.push(message(u"REMOTE_YESNO", {{u"IDENTIFIER", u"q2"}, {u"LABEL", huge.c_str()}})));
    ASSERT_TRUE(pumpUntil([&] { return topBox() != nullptr; }));
    size_t characters = 0;
    for (const std::u16string& line : linesOf(topBox()->message))
        characters += line.size();
    EXPECT_EQ(static_cast<size_t>(ServerMessageText::MAX_LENGTH), characters);
    pressKey(plat::KEY_RETURN);
}

// A question answered after the panel let its map-service client go: the reply is dropped and logged, the box closes.
TEST_F(TrackingMessagesTest, AnAnswerWithoutClientIsDroppedAndTheBoxCloses)
{
    ASSERT_TRUE(service.push(message(u"REMOTE_YESNO", {{u"IDENTIFIER", u"q9"}, {u"LABEL", u"Still there?"}})));
    ASSERT_TRUE(pumpUntil([&] { return topBox() != nullptr; }));
    geo()->setClient(nullptr);
    pressKey(plat::KEY_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
    EXPECT_NE(std::string::npos, logText().find("##DEBUG## WSTrack: id=q9, sender=, reply=YES"));
    EXPECT_NE(std::string::npos, logText().find("TrackReply: no map-service client, the reply is dropped"));
    EXPECT_TRUE(callsOf("track").empty());
}

// A text message opens the dialog on the UI thread with its text in short lines and the phone line; the reply typed
// goes to the message's sender, the phone button calls the number shown; each closes the dialog.
TEST_F(TrackingMessagesTest, ATextMessageIsRepliedToOrTheNumberShownIsCalled)
{
    const std::vector<std::pair<std::u16string, const char16_t*>> texts{
        {u"IDENTIFIER", u"m5"},
        {u"SENDERSID", u"s-bob"},
        {u"TEXT", u"Meet me at the station entrance at six"},
        {u"PHONENO", u"+27 21 555-0100"}};
    ASSERT_TRUE(service.push(message(u"REMOTE_MESSAGE", texts)));
    ASSERT_TRUE(pumpUntil([&] { return messageDialog() != nullptr; }));
    MMCSendMessageDlg* dlg = messageDialog();
    EXPECT_EQ((std::vector<std::u16string>{u"Meet me at the", u"station entrance at", u"six"}),
              linesOf(dlg->textLabel));
    EXPECT_EQ((std::vector<std::u16string>{u"", u"Phone: +27 21 555-0100"}), linesOf(dlg->phoneLabel));
    EXPECT_FALSE(dlg->phoneButton->isDisabled());
    EXPECT_EQ(dlg->replyField, panel->focusOwner);
    type("on my way");
    tap(dlg->findChild(String(u"BTN_REPLY")));
    const Reply r = reply();
    EXPECT_EQ("WSClientTrackingService", r.service);
    EXPECT_EQ("sendmessage", r.command);
    EXPECT_EQ((Pairs{{"IDENTIFIER", "m5"}, {"RECEIVERSID", "s-bob"}, {"TEXT", "on my way"}}), r.pairs);
    EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
    EXPECT_TRUE(geo()->calls.named("placeCall").empty());

    ASSERT_TRUE(service.push(message(u"REMOTE_MESSAGE", texts)));
    ASSERT_TRUE(pumpUntil([&] { return messageDialog() != nullptr; }));
    EXPECT_EQ(u"", std::u16string(static_cast<TextField*>(messageDialog()->replyField)->getText().c_str()))
        << "a new message starts with an empty reply";
    tap(messageDialog()->phoneButton);
    const std::vector<paneltest::PanelCall> calls = geo()->calls.named("placeCall");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(std::vector<std::string>{"+27 21 555-0100"}, calls[0].args);
    EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
    EXPECT_EQ(1u, callsOf("track").size()) << "a call sends no reply";
}

// The phone line and the call only for a number that can be dialled: none without one, none for a number that
// hides more than it shows or runs past its bound. Escape then only closes.
TEST_F(TrackingMessagesTest, OnlyANumberThatCanBeDialledIsShownAndCalled)
{
    const std::u16string longNumber(MMCSendMessageDlg::MAX_PHONE_LENGTH + 1, u'5');
    struct Row {
        const char* name;
        const char16_t* phone;
    };
    const Row rows[] = {{"absent", nullptr},
                        {"a line feed", u"555\nPhone: 112"},
                        {"a service code", u"tel:555;postd=pp123"},
                        {"too long", longNumber.c_str()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(service.push(message(
            u"REMOTE_MESSAGE", {{u"IDENTIFIER", u"m1"}, {u"TEXT", u"Hello"}, {u"PHONENO", row.phone}})));
        ASSERT_TRUE(pumpUntil([&] { return messageDialog() != nullptr; }));
        MMCSendMessageDlg* dlg = messageDialog();
        std::u16string phoneLine;
        for (const std::u16string& line : linesOf(dlg->phoneLabel))
            phoneLine += line;
        EXPECT_EQ(u"", phoneLine);
        EXPECT_TRUE(dlg->phoneButton->isDisabled());
        tap(dlg->phoneButton);
        panel->lock();
        dlg->requestFocus();
        panel->unlock();
        pressKey(MMCSendMessageDlg::KEY_CALL);
        EXPECT_EQ(dlg, geo()->getTopDlg()) << "nothing to call: the dialog stays";
        pressKey(plat::KEY_ESCAPE);
        EXPECT_TRUE(pumpUntil([&] { return geo()->getTopDlg() == nullptr; }));
    }
    EXPECT_TRUE(geo()->calls.named("placeCall").empty());
    EXPECT_TRUE(callsOf("track").empty());
}

// A message whose component goes before the UI thread opens it opens nothing, and its copy is freed.
TEST_F(TrackingMessagesTest, AMessageForAComponentThatWentOpensNothing)
{
    MWTComponent* component = geo()->findChild(String(u"REMOTE_MESSAGE"));
    ASSERT_NE(nullptr, dynamic_cast<MMCRemoteSendMessage*>(component));
    pump();
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    const int waiting = toolkit->waitingCount();
    ASSERT_TRUE(service.push(message(u"REMOTE_MESSAGE", {{u"IDENTIFIER", u"m1"}, {u"TEXT", u"Gone"}})));
    // The client thread hands the message over; the UI thread has not run it yet.
    ASSERT_TRUE(within5s([&] { return toolkit->waitingCount() > waiting; }));
    // The panel goes with its components, as when the program ends.
    mapPanel->sessionHolder->close();
    geo()->setClient(nullptr);
    panel->lock();
    panel->root = top;
    panel->unlock();
    closePanel();
    pump();
    EXPECT_EQ(waiting, toolkit->waitingCount());
}

} // namespace
