// test-labels: threads
// The keypad front-end derives its proximity-search panels from the three bases: panels derived here, made under
// the search skin ids, fill their layer box through the base, answer the same keys and hand the same parameters to
// the search command, with their own opening, closing and city lookup in place of the pen ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/AWTPeer.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/PSInputPanelBM.h"
#include "peloxmc/PSInputPanelCity.h"
#include "peloxmc/UIProximitySearch.h"
#include "SearchPanelFixture.h"

namespace {

// What the keypad panels did of their own.
struct KeypadLog {
    std::vector<std::string> steps;
};
// Shared by the panels and the tests, because the factory makes the panels and the tests read only
// this record. SetUp empties it, so each test sees its own steps alone.
KeypadLog keypadLog;

class KeyPSInputPanel : public PSInputPanel {
public:
    // Records the step first, then lets the base do the real work, so the panel still behaves as
    // the base does.
    void resetInput() override
    {
        keypadLog.steps.push_back("reset");
        PSInputPanel::resetInput();
    }
    void close(bool ok) override
    {
        keypadLog.steps.push_back(ok ? "close ok" : "close cancel");
        PSInputPanel::close(ok);
    }
};

class KeyPSInputPanelBM : public PSInputPanelBM {
public:
    void resetInput() override
    {
        keypadLog.steps.push_back("reset bookmarks");
        PSInputPanelBM::resetInput();
    }
};

// The keypad's city lookup finds one city at once.
class KeyPSInputPanelCity : public PSInputPanelCity {
public:
    // Takes over the search parameters: the text is copied into the log before they are deleted.
    void lookUpCity(SearchParams* search) override
    {
        // Narrows the text one character at a time, which keeps plain ASCII such as "key" intact.
        keypadLog.steps.push_back("lookup " + std::string(search->searchText.c_str(),
                                                          search->searchText.c_str() + search->searchText.length()));
        delete search;
        searchtest::PlaceList* found = new searchtest::PlaceList({{600.0, 1800.0, u"Keytown"}});
        // Reports the result to the panel itself, within this call. The list is deleted on the
        // next line, so it is valid only while the event is handled.
        handleSkinEvent(EVENT_FOUND, this, 0, 0, true, found, nullptr);
        delete found;
    }
};

// Three rows but two distinct names, as both 40 and 39 are "Fuel"; the layer box is expected to
// hold two entries.
const char* const DICTIONARY = "\"40\",\"Fuel\"\n\"39\",\"Fuel\"\n\"71\",\"Food\"\n";

class KeypadSearchPanelsTest : public SearchPanelFixture {
protected:
    void SetUp() override
    {
        SearchPanelFixture::SetUp();
        keypadLog.steps.clear();
        factory.first = [](const String& name) -> Object* {
            // The whole ending is compared, so a name ending in "PSInputPanelBM" does not match
            // here and the order of the three checks does not matter.
            if (name.endsWith(u".MPenPSInputPanel"))
                return new KeyPSInputPanel;
            if (name.endsWith(u".MPenPSInputPanelBM"))
                return new KeyPSInputPanelBM;
            if (name.endsWith(u".MPenPSInputPanelCity"))
                return new KeyPSInputPanelCity;
            return nullptr;
        };
        start(DICTIONARY);
        // Each search is answered with an empty result, since the tests look at the request that
        // was sent and not at places found.
        service.onCall("PeloxLocationService", "findByPoints", [](const mapservice::GenericCall&) {
            return servicecalltest::reply(answerrecords::proximityResponse({}));
        });
    }
    UIProximitySearch* command()
    {
        return dynamic_cast<UIProximitySearch*>(pen()->getCommand(MMCPanel::COMMAND_PROXIMITY));
    }
};

TEST_F(KeypadSearchPanelsTest, TheDerivedNeighbourhoodPanelSearchesThroughTheBase)
{
    command()->startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    show();
    // The cast is part of the check: it gives null if the dialog under this skin id is not the
    // keypad's own class.
    KeyPSInputPanel* input = dynamic_cast<KeyPSInputPanel*>(dialogOf(u"PSINPUT"));
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(2u, items(input->layerBox).size());
    press(PSInputPanel::KEY_SOFT_ENTER);
    EXPECT_EQ((std::vector<std::string>{"reset", "close ok"}), keypadLog.steps);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ("35", request->fields.at(0).text);
}

TEST_F(KeypadSearchPanelsTest, TheDerivedBookmarkPanelListsTheStore)
{
    pen()->store->insertSorted(new MMCBookmarks(String(u"Home"), 600, 1800, 0, 0, 0, 0));
    command()->startSearch(PSInputPanel::KIND_BOOKMARK);
    show();
    KeyPSInputPanelBM* input = dynamic_cast<KeyPSInputPanelBM*>(dialogOf(u"PSINPUT_BM"));
    ASSERT_NE(nullptr, input);
    EXPECT_EQ((std::vector<std::string>{"Home"}), items(input->bookmarkBox));
    press(PSInputPanel::KEY_SOFT_ESCAPE);
    // Escape adds no step because this class overrides only resetInput; the command's state shows
    // that the search ended.
    EXPECT_EQ((std::vector<std::string>{"reset bookmarks"}), keypadLog.steps);
    EXPECT_EQ(UIProximitySearch::DONE, command()->getState());
}

TEST_F(KeypadSearchPanelsTest, TheDerivedCityPanelLooksUpItsOwnWay)
{
    command()->startSearch(PSInputPanel::KIND_CITY);
    show();
    KeyPSInputPanelCity* city = dynamic_cast<KeyPSInputPanelCity*>(dialogOf(u"PSINPUT_CITY"));
    ASSERT_NE(nullptr, city);
    ASSERT_NE(nullptr, city->cityField);
    EXPECT_EQ(nullptr, city->searchButton) << "the keypad panel has no search button";
    plat::GdiRect r;
    plat::getWindowRect(city->cityField->control->getWindowHandle(), r);
    // Taps three pixels inside the field's top left corner, so that the typed keys go to it; the
    // pump handles the tap before typing starts.
    plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 3, r.top + 3);
    plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 3, r.top + 3);
    pump();
    type("key");
    press(PSInputPanel::KEY_SOFT_ENTER);
    // Enter leads to the lookup, whose found event leads on to the search request. No reset or
    // close is logged, as this class overrides neither.
    EXPECT_EQ((std::vector<std::string>{"lookup key"}), keypadLog.steps);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    // The point sent must be Keytown's, 600 and 1800, to within 1. A missing field makes at()
    // throw, which fails the test.
    const vorlinkpeer::Value& point = request->fields.at(4).elements.at(0).fields.at(0);
    EXPECT_NEAR(600.0, std::stod(point.fields.at(0).text), 1.0);
    EXPECT_NEAR(1800.0, std::stod(point.fields.at(1).text), 1.0);
}

} // namespace
