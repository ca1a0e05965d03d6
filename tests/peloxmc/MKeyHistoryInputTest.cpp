// test-labels: threads
// The keypad's text inputs headless in the keypad panel, typed into and confirmed by keys as the device delivers
// them: the soft keys as OK and Cancel with the two-character rule, the history brought back by up and down with its
// indicator, the history files written on OK and read on every opening, the address records with the country, the
// structured forms that neither step nor write, and the send dialogs that hand the typed text on either key.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mbase/Vector.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/TextField.h"
#include "peloxmc/HistoryFile.h"
#include "peloxmc/MKeyGC2InputPanel.h"
#include "peloxmc/MKeyGC2QInputPanel.h"
#include "peloxmc/MKeyHistoryInputPanel.h"
#include "peloxmc/MKeySendDlg.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/UICommand.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// What a command was handed: the codes, the address records (owned) and the texts.
class Recorder : public UICommand {
public:
    // The flag must suit the dialog under test: false for the address inputs, which hand over a
    // SearchParams, true for the send dialogs, which hand over characters. With the wrong one,
    // handleEvent would read the value as the other type and might delete text as if it were a
    // record.
    explicit Recorder(bool texts) : UICommand(nullptr), texts(texts) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        // Each call adds one code and one entry to either typed or records, so the same index in
        // both lists belongs to the same event. Text is copied at once; a record is taken over and
        // deleted with the recorder. A null value still adds an entry, "(none)" or a null record,
        // which keeps the indexes in step.
        codes.push_back(code);
        if (texts)
            typed.push_back(value ? reinterpret_cast<const MCHAR*>(value) : u"(none)");
        else
            records.emplace_back(reinterpret_cast<SearchParams*>(value));
        return 1;
    }
    bool texts;
    std::vector<int> codes;
    std::vector<std::unique_ptr<SearchParams>> records;
    std::vector<std::u16string> typed;
};

// The five inputs over the map with their fields, indicator, country box and soft-key texts.
const char* const DIALOG_SKIN =
    "C_GC2INPUT=com.tarnwell.peloxmc,MKeyGC2InputPanel,keyinput,0,0,3\nR_GC2INPUT=0,20,200,110\n"
    "C_GC2QINPUT=com.tarnwell.peloxmc,MKeyGC2QInputPanel,keyqinput,0,0,3\nR_GC2QINPUT=0,20,200,110\n"
    "C_GC2QINPUT2=com.tarnwell.peloxmc,MKeyGC2QInputPanel2,keyqinput,0,0,3\nR_GC2QINPUT2=0,20,200,110\n"
    "C_SEND_DLG=com.tarnwell.peloxmc,MKeySendDlg,keysend,0,0,3\nR_SEND_DLG=0,20,200,60\n"
    "C_SEND_EMAIL_DLG=com.tarnwell.peloxmc,MKeySendEmailDlg,keysend,0,0,3\nR_SEND_EMAIL_DLG=0,20,200,60\n";
// This part goes into all three skins. The send dialogs thus take their text in INP_CITY too, and
// every input shows "Search" and "Back" on the soft keys.
const char* const INPUT =
    "C_INP_CITY=mwt,TextField,#none,0,0,1\nR_INP_CITY=10,4,180,18\n"
    "C_SHISTORYI=mwt,MWTComponent,#none,0,0,1\nR_SHISTORYI=190,4,8,18\n"
    "T_LEFTBTN=Search\nT_RIGHTBTN=Back\n";
// Ids and names pair up by position: "ke" is the fourth id and Kenya the fourth name. The second
// pair, "0" and "NOIMG", is a placeholder that gets no row, so four pairs give three rows. The
// blanks around some entries are deliberate input: " ke" has to come out as "ke".
const char* const COUNTRIES = "T_CTRY_IDS=za| 0 |ng| ke\nT_CTRY_ITEMS=South Africa|NOIMG| Nigeria |Kenya\n"
                              "C_CBX_CTRY=mwt,ComboBox,#none,0,0,1\nR_CBX_CTRY=10,48,180,18\n"
                              "CBX_CTRY_ARGS=FIELD,FIELD,none,POP,0,-4\n";

class MKeyHistoryInputTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override { return DIALOG_SKIN; }
    void writeDialogSkins() override
    {
        // The three skins differ in their fields: keyinput has the country box, keyqinput adds the
        // district, and keysend has neither. Both structured forms share keyqinput, so a
        // difference between their results comes from their classes.
        const std::string input = std::string(keydialog::WIDGETS) + INPUT;
        root.write("app/skins/test/keyinput.prop", input + COUNTRIES + "PRESHOW=INP_CITY,SHISTORYI,CBX_CTRY\n");
        root.write("app/skins/test/keyqinput.prop",
                   input + COUNTRIES +
                       "C_INP_DISTRICT=mwt,TextField,#none,0,0,1\nR_INP_DISTRICT=10,26,180,18\n"
                       "PRESHOW=INP_CITY,INP_DISTRICT,SHISTORYI,CBX_CTRY\n");
        root.write("app/skins/test/keysend.prop", input + "PRESHOW=INP_CITY,SHISTORYI\n");
    }
    std::u16string fieldText(MKeyHistoryInputPanel* input) { return input->getTextField()->getText().c_str(); }
    int indicatorBits(MKeyHistoryInputPanel* input)
    {
        // The two direction bits share the component's flags with others, so they are masked out
        // before comparing. Zero means there is nothing to step to either way; -1 means the
        // indicator itself is missing.
        MWTComponent* indicator = input->findChild(String(u"SHISTORYI"));
        return indicator ? indicator->flags & (MKeyHistoryInputPanel::NEWER_AHEAD | MKeyHistoryInputPanel::OLDER_BEHIND)
                         : -1;
    }
    std::vector<std::u16string> history(MKeyHistoryInputPanel* input)
    {
        // The entries keep the list's own order, oldest first, which is also their order in the
        // file.
        std::vector<std::u16string> out;
        for (int i = 0; i < input->getHistory().size(); ++i)
            out.push_back(static_cast<const String*>(input->getHistory().elementAt(i))->c_str());
        return out;
    }
    // A history file as the device writes it: the count, then each entry's length and UTF-16 characters, all
    // little-endian.
    static std::string historyBytes(uint32_t count, const std::vector<std::u16string>& entries)
    {
        // The count is a parameter of its own because it can exceed the number of entries written.
        // For a count of 1 and "main" the result is 16 bytes: 4 for the count, 4 for the length
        // and 8 for the characters, with "m" as 6D 00.
        std::string bytes;
        auto put32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>(v >> (8 * i));
        };
        put32(count);
        for (const std::u16string& e : entries) {
            put32(static_cast<uint32_t>(e.size()));
            for (char16_t c : e) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
        }
        return bytes;
    }
};

TEST_F(MKeyHistoryInputTest, FirstOpeningWithoutAFileHasNoHistoryToStepThrough)
{
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(u"Search", leftText());
    EXPECT_EQ(u"Back", rightText());
    EXPECT_TRUE(input->getHistory().isEmpty());
    // The position equals the size of the history while the typed text is shown. With an empty
    // history that is 0, which is both ends at once, so neither key has anywhere to go.
    EXPECT_EQ(0, input->getHistoryPosition());
    EXPECT_EQ(0, indicatorBits(input));
    EXPECT_FALSE(leftKeyEnabled()) << "an empty field cannot be confirmed";
    type("ab");
    pressKey(VK_DOWN);
    pressKey(VK_UP);
    EXPECT_EQ(u"ab", fieldText(input)) << "up and down change nothing without a history";
    EXPECT_EQ(0, indicatorBits(input));
    EXPECT_TRUE(recorder.codes.empty());
}

TEST_F(MKeyHistoryInputTest, OneCharacterKeepsOkOffAndTheLeftSoftKeyIsTakenWithoutClosing)
{
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    ASSERT_NE(nullptr, input);
    type("m");
    EXPECT_FALSE(leftKeyEnabled());
    // The press must neither report nor close, and the field must keep its "m": the next character
    // then makes two, which is enough to turn OK on.
    pressKey(VK_LEFT_SOFT);
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_TRUE(input->isVisible());
    EXPECT_EQ(input, key()->getTopDlg());
    type("a");
    EXPECT_TRUE(leftKeyEnabled()) << "two characters can be confirmed";
}

TEST_F(MKeyHistoryInputTest, OkHandsOnTheTextWithTheChosenCountryAndWritesTheHistory)
{
    // Nothing is selected in the box during this test, so the "ke" in both country fields of the
    // record comes from this setting. It is stored before the input opens.
    clientApp->config.setCountry(String(u"ke"));
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    ASSERT_NE(nullptr, input);
    ASSERT_NE(nullptr, input->getCountryBox());
    EXPECT_EQ(3, input->getCountryBox()->popup->getRowCount()) << "the placeholders are left out";
    type("main");
    pressKey(VK_LEFT_SOFT);

    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.records[0]);
    EXPECT_EQ(u"main", std::u16string(recorder.records[0]->searchText.c_str()));
    EXPECT_EQ(u"ke", std::u16string(recorder.records[0]->country.c_str()));
    EXPECT_EQ(u"ke", std::u16string(recorder.records[0]->preferredCountry.c_str()));
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(historyBytes(1, {u"main"}), root.read("user/searchHistory"));
}

TEST_F(MKeyHistoryInputTest, UpAndDownBringBackEarlierEntriesAndTheTypedText)
{
    root.write("user/searchHistory", historyBytes(2, {u"oak", u"elm"}));
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    ASSERT_NE(nullptr, input);
    // With two entries the positions run from 0 to 2: 0 is "oak", 1 is "elm" and 2 is the typed
    // text, which is no entry of the list. Opening starts at 2, so at first there are just older
    // entries to go to.
    ASSERT_EQ((std::vector<std::u16string>{u"oak", u"elm"}), history(input));
    EXPECT_EQ(2, input->getHistoryPosition());
    EXPECT_EQ(MKeyHistoryInputPanel::OLDER_BEHIND, indicatorBits(input));
    type("pi");

    struct Step {
        int key;
        const char16_t* shown;
        int position;
        int bits;
    };
    const int both = MKeyHistoryInputPanel::NEWER_AHEAD | MKeyHistoryInputPanel::OLDER_BEHIND;
    // Down lowers the position and up raises it, and a further press at either end changes
    // nothing. Below 2 something newer lies ahead, above 0 something older lies behind, so
    // position 1 sets both bits. "pi" has to survive the way down and back, although the field
    // shows other texts meanwhile.
    const Step steps[] = {
        {VK_DOWN, u"elm", 1, both},
        {VK_DOWN, u"oak", 0, MKeyHistoryInputPanel::NEWER_AHEAD},
        {VK_DOWN, u"oak", 0, MKeyHistoryInputPanel::NEWER_AHEAD},
        {VK_UP, u"elm", 1, both},
        {VK_UP, u"pi", 2, MKeyHistoryInputPanel::OLDER_BEHIND},
        {VK_UP, u"pi", 2, MKeyHistoryInputPanel::OLDER_BEHIND},
    };
    for (const Step& s : steps) {
        pressKey(s.key);
        EXPECT_EQ(std::u16string(s.shown), fieldText(input)) << "after a step to " << s.position;
        EXPECT_EQ(s.position, input->getHistoryPosition());
        EXPECT_EQ(s.bits, indicatorBits(input));
    }
}

TEST_F(MKeyHistoryInputTest, EachOpeningRereadsTheFileAndKeepsTheListWhenItIsGone)
{
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    ASSERT_NE(nullptr, input);
    type("main");
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ(input, open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder)) << "the input is kept for the next opening";
    type("main");
    pressKey(VK_LEFT_SOFT);
    // The same text twice is written once, the count still covers both.
    EXPECT_EQ(historyBytes(2, {u"main"}), root.read("user/searchHistory"));

    // The file is replaced between two openings. The list must then be exactly "cedar", so reading
    // replaces the entries in memory and does not add to them.
    root.write("user/searchHistory", historyBytes(1, {u"cedar"}));
    open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    EXPECT_EQ(std::vector<std::u16string>{u"cedar"}, history(input)) << "the file wins over the list in memory";
    pressKey(VK_RIGHT_SOFT);

    // With the file gone, the list in memory is the sole place "cedar" can come from. The field
    // still opens empty, because a kept input does not bring back its earlier text.
    std::remove(root.file("user/searchHistory").c_str());
    open<MKeyGC2InputPanel>(u"GC2INPUT", &recorder);
    EXPECT_EQ(std::vector<std::u16string>{u"cedar"}, history(input)) << "a missing file keeps the list";
    EXPECT_EQ(u"", fieldText(input));
}

// Street, district and country are the values expected in the record. The street is what was typed
// into INP_CITY, the first field of the form.
struct FormRow {
    const char* name;
    const char16_t* id;
    const char16_t* street;
    const char16_t* district;
    const char16_t* country;
};

class MKeyStructuredInputTest : public MKeyHistoryInputTest, public ::testing::WithParamInterface<FormRow> {};

// The stored country is Nigeria and Kenya is chosen in the box: the first form sends the choice (and stores it),
// the second the stored country. Neither steps through the history nor writes it.
TEST_P(MKeyStructuredInputTest, OkSendsStreetDistrictAndCountryWithoutTouchingTheHistory)
{
    const FormRow& row = GetParam();
    const std::string file = historyBytes(1, {u"oak"});
    // The stored entry gives the down key something it could show. Without it, "main" would stay
    // in the field even if the form did step, and that check would prove nothing.
    root.write("user/searchHistory", file);
    clientApp->config.setCountry(String(u"ng"));
    Recorder recorder(false);
    MKeyGC2InputPanel* input = open<MKeyGC2InputPanel>(row.id, &recorder);
    ASSERT_NE(nullptr, dynamic_cast<MKeyGC2QInputPanel*>(input));
    EXPECT_EQ(std::vector<std::u16string>{u"oak"}, history(input)) << "the history is read";
    const String kenya(u"Kenya");
    panel->lock();
    // The row is looked up by its text, as the dropped placeholder makes the rows differ from the
    // positions in the skin.
    input->getCountryBox()->select(input->getCountryBox()->popup->indexOf(&kenya), true);
    panel->unlock();
    type("main");
    pressKey(VK_DOWN);
    EXPECT_EQ(u"main", fieldText(input)) << "the structured forms do not step";
    input->getDistrictField()->requestFocus();
    // The focus request has to be worked off before the checks, since the state of OK and the
    // target of the typed keys depend on the focused field. The first field already holds four
    // characters here, so OK being off shows that its length does not count.
    pump();
    EXPECT_FALSE(leftKeyEnabled()) << "the district decides the OK key";
    type("soho");
    EXPECT_TRUE(leftKeyEnabled());
    pressKey(VK_LEFT_SOFT);

    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.records[0]);
    const SearchParams& p = *recorder.records[0];
    EXPECT_EQ(std::u16string(row.street), p.street.c_str());
    EXPECT_EQ(std::u16string(row.district), p.district.c_str());
    EXPECT_EQ(std::u16string(row.country), p.country.c_str());
    EXPECT_EQ(u"", std::u16string(p.searchText.c_str()));
    EXPECT_EQ(file, root.read("user/searchHistory"));
}

// Both rows get the same input and stored country and differ just in the dialog opened: the first
// must give "ke", chosen in the box, the second "ng", from the configuration.
INSTANTIATE_TEST_SUITE_P(Forms, MKeyStructuredInputTest,
                         ::testing::Values(FormRow{"ChosenCountry", u"GC2QINPUT", u"main", u"soho", u"ke"},
                                           FormRow{"ConfiguredCountry", u"GC2QINPUT2", u"main", u"soho", u"ng"}),
                         [](const ::testing::TestParamInfo<FormRow>& info) { return info.param.name; });

// The file is the dialog's own history below user/. Each dialog has a different one, so SMS and
// e-mail texts do not mix.
struct SendRow {
    const char* name;
    const char16_t* id;
    const char* file;
};

class MKeySendDialogTest : public MKeyHistoryInputTest, public ::testing::WithParamInterface<SendRow> {};

// Cancel still hands the typed text on, with code 5, and writes nothing; OK hands it with 4 and keeps it in the
// dialog's own history, which the next opening steps back to.
TEST_P(MKeySendDialogTest, BothKeysHandOnTheTextAndOkKeepsIt)
{
    const SendRow& row = GetParam();
    Recorder recorder(true);
    MKeySendDlg* dlg = open<MKeySendDlg>(row.id, &recorder);
    ASSERT_NE(nullptr, dlg);
    type("0821");
    pressKey(VK_RIGHT_SOFT);
    ASSERT_EQ(std::vector<int>{5}, recorder.codes);
    EXPECT_EQ(u"0821", recorder.typed[0]);
    EXPECT_EQ("", root.read(std::string("user/") + row.file));

    open<MKeySendDlg>(row.id, &recorder);
    type("0825");
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ((std::vector<int>{5, 4}), recorder.codes);
    EXPECT_EQ(u"0825", recorder.typed[1]);
    // The count is 1 and "0825" the one entry: the cancelled "0821" was handed to the command but
    // never entered the history.
    EXPECT_EQ(historyBytes(1, {u"0825"}), root.read(std::string("user/") + row.file));

    open<MKeySendDlg>(row.id, &recorder);
    pressKey(VK_DOWN);
    // The pointer from the first opening is still used here, which works because the panel keeps
    // the dialog and opens the same one again. One step down goes from position 1, the empty
    // field, to 0, the entry kept by OK.
    EXPECT_EQ(u"0825", fieldText(dlg));
    EXPECT_EQ("", root.read("user/searchHistory")) << "the address history is not the dialog's";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MKeySendDialogTest,
                         ::testing::Values(SendRow{"Sms", u"SEND_DLG", "smsHistory"},
                                           SendRow{"Email", u"SEND_EMAIL_DLG", "emailHistory"}),
                         [](const ::testing::TestParamInfo<SendRow>& info) { return info.param.name; });

} // namespace
