// test-labels: threads
// The proximity-search input panels headless on the pen panel, connected to the scripted map service: the layer box
// from the fixed layer ids and the layer-name dictionary, whole ids joined, the radius in metres from the canvas
// and the view, the keys that confirm and cancel, the city panel with one, two and no cities, the bookmark panel,
// and the parameters as the service reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mbase/Integer.h"
#include "mbase/Vector.h"
#include "mwt/AWTPeer.h"
#include "mwt/Label.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIProximitySearch.h"
#include "support/ScreenWindow.h"
#include "SearchPanelFixture.h"

namespace {

using searchtest::PlaceList;
using searchtest::ScriptedCityPanel;

// Layers 40, 39 and 9 share a name, as do 71 and 12; 3 is no layer of the search and 15 has no name.
const char* const DICTIONARY = "\"40\",\"Fuel\"\n\"39\",\"Fuel\"\n\"9\",\"Fuel\"\n\"71\",\"Food\"\n\"12\",\"Food\"\n"
                               "\"3\",\"Never\"\n";

// A command that keeps what its panel reports: the codes and the parameters handed over (deleted here).
class ReportedParams : public UICommand {
public:
    ReportedParams() : UICommand(nullptr) {}
    ~ReportedParams() override
    {
        for (ProximityParams* p : params)
            delete p;
    }
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        codes.push_back(code);
        if (code == EVENT_POSITIVE)
            params.push_back(reinterpret_cast<ProximityParams*>(value));
        return 1;
    }
    std::vector<int> codes;
    std::vector<ProximityParams*> params;
};

std::vector<int> ids(const Vector* list)
{
    std::vector<int> out;
    for (int i = 0; list && i < list->size(); ++i)
        out.push_back(static_cast<Integer*>(list->elementAt(i))->intValue());
    return out;
}

class ProximityPanelsTest : public SearchPanelFixture {
protected:
    // Opens the input of kind through the panel with owner as its receiver.
    PSInputPanel* open(int kind, UICommand* owner)
    {
        panel->lock();
        MWTComponent* dlg = pen()->openProximityInput(owner, kind);
        panel->unlock();
        show();
        return dynamic_cast<PSInputPanel*>(dlg);
    }
    // The search command of the panel, started with kind.
    UIProximitySearch* startSearch(int kind)
    {
        UIProximitySearch* search = dynamic_cast<UIProximitySearch*>(pen()->getCommand(MMCPanel::COMMAND_PROXIMITY));
        EXPECT_NE(nullptr, search);
        search->startSearch(kind);
        show();
        return search;
    }
    // Opens the layer box and taps the row of name.
    void chooseLayer(PSInputPanel* input, const std::string& name)
    {
        std::vector<std::string> all = items(input->layerBox);
        int row = -1;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == name)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << name;
        tap(input->layerBox);
        ASSERT_TRUE(input->layerBox->isOpen());
        ComboBox* box = input->layerBox;
        int x = box->bounds.width / 2, y = box->bounds.height + row * 20 + 10;
        for (MWTComponent* p = box; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
        ASSERT_EQ(name, narrow(box->popup->itemAt(box->selected)));
    }
    void answerWith(std::vector<answerrecords::NearPlace> places)
    {
        service.onCall("PeloxLocationService", "findByPoints",
                       [places](const mapservice::GenericCall&) {
                           return servicecalltest::reply(answerrecords::proximityResponse(places));
                       });
    }
};

TEST_F(ProximityPanelsTest, LayersOfOneNameAreOneItemWithWholeIdsJoinedFromTheEndOfTheTable)
{
    start(DICTIONARY);
    ReportedParams owner;
    PSInputPanel* input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    ASSERT_NE(nullptr, input);
    const std::vector<std::string> offered = items(input->layerBox);
    EXPECT_EQ((std::set<std::string>{"Food", "Fuel"}), std::set<std::string>(offered.begin(), offered.end()));
    EXPECT_EQ(2u, offered.size());
    EXPECT_EQ(0, input->layerBox->selected);
    const String fuel(u"Fuel");
    // 9 joins "40|39" although "39" contains the digit.
    EXPECT_EQ("40|39|9", narrow(*static_cast<String*>(input->serviceLayers.get(&fuel))));
    const String food(u"Food");
    EXPECT_EQ("12|71", narrow(*static_cast<String*>(input->serviceLayers.get(&food))));

    chooseLayer(input, "Fuel");
    tap(input->findChild(String(u"BTN_SEARCH")));
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_EQ((std::vector<int>{40, 39, 9}), ids(owner.params[0]->layerIds));
    EXPECT_EQ(nullptr, owner.params[0]->customerLayerIds) << "no customer layer is chosen";
    EXPECT_FALSE(input->isVisible());
}

TEST_F(ProximityPanelsTest, TheChosenLayersIdsReachTheService)
{
    start(DICTIONARY);
    answerWith({});
    startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    PSInputPanel* input = dynamic_cast<PSInputPanel*>(dialogOf(u"PSINPUT"));
    ASSERT_NE(nullptr, input);
    chooseLayer(input, "Fuel");
    tap(input->findChild(String(u"BTN_SEARCH")));
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ((std::vector<std::string>{"40", "39", "9"}), texts(request->fields.at(2)));
    EXPECT_EQ((std::vector<std::string>{""}), texts(request->fields.at(1))) << "no customer layers: one empty text";
}

// What the maximum number of places comes to, by the panel's skin.
struct MaxResultsRow {
    const char* name;
    const char* skinLine;
    int expected;
};

class MaxResultsTest : public ProximityPanelsTest, public ::testing::WithParamInterface<MaxResultsRow> {};

TEST_P(MaxResultsTest, TheSkinsNumberElseTwentyAndTheCentreOfTheView)
{
    start(DICTIONARY, true, GetParam().skinLine);
    answerWith({});
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    VLKPMap* map = mapPanel->maplet->map;
    const double longitude = map->xToWorld(view->centerX);
    const double latitude = map->yToWorld(view->centerY);
    delete view;

    startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    tap(dialogOf(u"PSINPUT")->findChild(String(u"BTN_SEARCH")));
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(std::to_string(GetParam().expected), request->fields.at(0).text);
    // The centre goes in minutes of arc, as the view's centre is in world units.
    const vorlinkpeer::Value& point = request->fields.at(4).elements.at(0).fields.at(0);
    EXPECT_NEAR(longitude, std::stod(point.fields.at(0).text), 1.0);
    EXPECT_NEAR(latitude, std::stod(point.fields.at(1).text), 1.0);
    ProximityParams* sent = dynamic_cast<ProximityParams*>(pen()->getServiceContext()->getThird());
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(u"za", std::u16string(sent->country.c_str())) << "no country parameter";
}

INSTANTIATE_TEST_SUITE_P(Skins, MaxResultsTest,
                         ::testing::Values(MaxResultsRow{"given", "\nMAX_RESULTS=35\n", 35},
                                           MaxResultsRow{"missing", "\n", 20}),
                         [](const ::testing::TestParamInfo<MaxResultsRow>& info) { return info.param.name; });

TEST_F(ProximityPanelsTest, TheRadiusIsTheCanvasSmallerSideInMetresAndFollowsTheView)
{
    start(DICTIONARY);
    ReportedParams owner;
    PSInputPanel* input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    ASSERT_NE(nullptr, input);
    ProximityParams* near = input->buildParams(nullptr);
    // The canvas's smaller side measured on the ground around the view's centre: the diagonal of a square of that
    // side over the square root of two (the view's metres per pixel are the mean of both directions).
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    const int side = std::min(canvas()->width, canvas()->height);
    const int mapSide = view->screenToMapLength(side);
    const double metres =
        mapPanel->maplet->map->getDistance(view->centerX - mapSide / 2, view->centerY - mapSide / 2,
                                           view->centerX + mapSide / 2, view->centerY + mapSide / 2) /
        std::sqrt(2.0);
    EXPECT_NEAR(metres, near->radius, metres * 0.05) << "metres, not map units or pixels";

    // A quarter of the visible size: a quarter of the radius.
    view->zoomBy(25);
    showView(view);
    ProximityParams* closer = nullptr;
    EXPECT_TRUE(within5s([&] {
        delete closer;
        closer = input->buildParams(nullptr);
        return closer->radius * 3 < near->radius;
    })) << closer->radius << " against " << near->radius;
    EXPECT_GT(closer->radius, near->radius / 5);
    delete near;
    delete closer;
    panel->lock();
    input->close(false);
    panel->unlock();
}

// Keys that close a panel and what its command hears. Enter in the layer box chooses the box's item, so Enter is
// pressed in the city field; the other keys reach the panel from the layer box.
struct KeyRow {
    const char* name;
    int kind;
    int key;
    int code;
};

class PanelKeysTest : public ProximityPanelsTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(PanelKeysTest, EnterEscapeAndTheSoftKeys)
{
    start(DICTIONARY);
    ReportedParams owner;
    PSInputPanel* input = open(GetParam().kind, &owner);
    ASSERT_NE(nullptr, input);
    if (ScriptedCityPanel* city = dynamic_cast<ScriptedCityPanel*>(input)) {
        city->places = {{1650.0, -2040.0, u"Durban"}};
        plat::GdiRect r;
        plat::getWindowRect(city->cityField->control->getWindowHandle(), r);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 3, r.top + 3);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 3, r.top + 3);
        pump();
        type("d");
    } else {
        ASSERT_EQ(input->layerBox, panel->focusOwner);
    }
    press(GetParam().key);
    EXPECT_EQ((std::vector<int>{GetParam().code}), owner.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PanelKeysTest,
    ::testing::Values(
        KeyRow{"enter_in_the_city_field", PSInputPanel::KIND_CITY, plat::KEY_RETURN, UICommand::EVENT_POSITIVE},
        KeyRow{"escape_in_the_city_field", PSInputPanel::KIND_CITY, plat::KEY_ESCAPE, UICommand::EVENT_NEGATIVE},
        KeyRow{"soft_enter", PSInputPanel::KIND_NEIGHBOURHOOD, PSInputPanel::KEY_SOFT_ENTER, UICommand::EVENT_POSITIVE},
        KeyRow{"soft_enter_bookmarks", PSInputPanel::KIND_BOOKMARK, PSInputPanel::KEY_SOFT_ENTER,
               UICommand::EVENT_POSITIVE},
        KeyRow{"escape", PSInputPanel::KIND_NEIGHBOURHOOD, plat::KEY_ESCAPE, UICommand::EVENT_NEGATIVE},
        KeyRow{"soft_escape", PSInputPanel::KIND_NEIGHBOURHOOD, PSInputPanel::KEY_SOFT_ESCAPE,
               UICommand::EVENT_NEGATIVE},
        KeyRow{"soft_escape_in_the_city_field", PSInputPanel::KIND_CITY, PSInputPanel::KEY_SOFT_ESCAPE,
               UICommand::EVENT_NEGATIVE}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return info.param.name; });

TEST_F(ProximityPanelsTest, TheSearchAndCancelButtonsCloseThePanel)
{
    start(DICTIONARY);
    ReportedParams owner;
    PSInputPanel* input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    tap(input->findChild(String(u"BTN_CANCEL")));
    input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    tap(input->findChild(String(u"BTN_SEARCH")));
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE, UICommand::EVENT_POSITIVE}), owner.codes);
}

TEST_F(ProximityPanelsTest, TheMapWindowKindShowsTheAlternativeTexts)
{
    start(DICTIONARY);
    ReportedParams owner;
    for (auto [kind, head, info] : {std::tuple{PSInputPanel::KIND_MAP_WINDOW, "In the window", "Whole window"},
                                    std::tuple{PSInputPanel::KIND_NEIGHBOURHOOD, "Nearby", "Around the centre"}}) {
        PSInputPanel* input = open(kind, &owner);
        ASSERT_NE(nullptr, input);
        ASSERT_NE(nullptr, input->headLabel);
        EXPECT_EQ(head, narrow(input->headLabel->lineAt(0))) << kind;
        EXPECT_EQ(info, narrow(input->infoLabel->lineAt(0))) << kind;
        press(plat::KEY_ESCAPE);
        panel->lock();
        pen()->closeDlg(input, true);
        panel->unlock();
    }
}

TEST_F(ProximityPanelsTest, WithoutTheDynamicMapManagerNoLayerIsOfferedButTheSearchStillGoes)
{
    start(DICTIONARY, false);
    answerWith({});
    startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    PSInputPanel* input = dynamic_cast<PSInputPanel*>(dialogOf(u"PSINPUT"));
    ASSERT_NE(nullptr, input);
    EXPECT_TRUE(items(input->layerBox).empty());
    EXPECT_EQ(1u, logCount("No DMAP Manager defined => No layer will be visible in ****PSInputPanel"));
    press(PSInputPanel::KEY_SOFT_ENTER);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ((std::vector<std::string>{""}), texts(request->fields.at(2)));
}

TEST_F(ProximityPanelsTest, WithoutADictionaryNoLayerIsOffered)
{
    start("");
    ReportedParams owner;
    PSInputPanel* input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(nullptr, input->dictionary);
    EXPECT_TRUE(items(input->layerBox).empty());
}

TEST_F(ProximityPanelsTest, TheBookmarkPanelListsTheBookmarksInTheStoresOrder)
{
    start(DICTIONARY);
    for (const char16_t* name : {u"beach", u"Airport", u"cafe"})
        pen()->store->insertSorted(new MMCBookmarks(String(name), 600, 3000, 0, 0, 0, 0));
    ReportedParams owner;
    PSInputPanelBM* input = dynamic_cast<PSInputPanelBM*>(open(PSInputPanel::KIND_BOOKMARK, &owner));
    ASSERT_NE(nullptr, input);
    EXPECT_EQ((std::vector<std::string>{"Airport", "beach", "cafe"}), items(input->bookmarkBox));
    EXPECT_EQ(0, input->bookmarkBox->selected);
    press(PSInputPanel::KEY_SOFT_ENTER);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_TRUE(input->isVisible()) << "its command closes it";

    // The store changed: the next opening lists it anew.
    pen()->store->removeAt(0);
    panel->lock();
    pen()->closeDlg(input, true);
    panel->unlock();
    open(PSInputPanel::KIND_BOOKMARK, &owner);
    EXPECT_EQ((std::vector<std::string>{"beach", "cafe"}), items(input->bookmarkBox));
}

// The city panel: what the lookup finds and what is handed over.
class CityPanelTest : public ProximityPanelsTest {
protected:
    ScriptedCityPanel* openCity(ReportedParams& owner, std::vector<PlaceList::Place> places)
    {
        ScriptedCityPanel* city = dynamic_cast<ScriptedCityPanel*>(open(PSInputPanel::KIND_CITY, &owner));
        EXPECT_NE(nullptr, city);
        if (city)
            city->places = std::move(places);
        return city;
    }
    void typeCity(ScriptedCityPanel* city, const std::string& name)
    {
        plat::GdiRect r;
        plat::getWindowRect(city->cityField->control->getWindowHandle(), r);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 3, r.top + 3);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 3, r.top + 3);
        pump();
        type(name);
    }
};

TEST_F(CityPanelTest, TypingEnablesTheSearchButtonFromTheFirstCharacter)
{
    start(DICTIONARY);
    ReportedParams owner;
    ScriptedCityPanel* city = openCity(owner, {});
    ASSERT_NE(nullptr, city->searchButton);
    EXPECT_TRUE(city->searchButton->isDisabled());
    typeCity(city, "z");
    EXPECT_FALSE(city->searchButton->isDisabled());
    press(plat::KEY_BACK);
    EXPECT_TRUE(city->searchButton->isDisabled());
}

TEST_F(CityPanelTest, OneCityIsTheCentreAtOnceWithItsOwnRadius)
{
    start(DICTIONARY);
    ReportedParams owner;
    ScriptedCityPanel* city = openCity(owner, {{1650.0, -2040.0, u"Durban"}});
    typeCity(city, "durban");
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::u16string>{u"durban"}), city->lookedUp);
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(27.5, owner.params[0]->longitude);
    EXPECT_DOUBLE_EQ(-34.0, owner.params[0]->latitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
    EXPECT_EQ(nullptr, city->pending);
    EXPECT_EQ(nullptr, pen()->getServiceContext()->getResultList()) << "the city's list is forgotten";
}

TEST_F(CityPanelTest, TwoCitiesAreOfferedAndTheChosenOneIsTheCentre)
{
    start(DICTIONARY);
    ReportedParams owner;
    ScriptedCityPanel* city = openCity(owner, {{1650.0, -2040.0, u"Springfield"}, {1700.0, -1900.0, u"Springfield"}});
    typeCity(city, "springfield");
    press(plat::KEY_RETURN);
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(PSInputPanelCity::CITY_CHOOSING, city->cityState);
    MWTComponent* choice = dialogOf(u"LCSELECT");
    ASSERT_NE(nullptr, choice);
    EXPECT_EQ(choice, pen()->getTopDlg());

    searchtest::LocationChoiceDlg::chosenLongitude = 28.25;
    searchtest::LocationChoiceDlg::chosenLatitude = -31.5;
    press(plat::KEY_RETURN);
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(28.25, owner.params[0]->longitude) << "the chosen place is in degrees already";
    EXPECT_DOUBLE_EQ(-31.5, owner.params[0]->latitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
    EXPECT_EQ(PSInputPanelCity::CITY_OPEN, city->cityState);
    EXPECT_EQ(nullptr, city->choiceDlg);
}

TEST_F(CityPanelTest, NoCityEmptiesTheFieldAndKeepsThePanelOpen)
{
    start(DICTIONARY);
    ReportedParams owner;
    ScriptedCityPanel* city = openCity(owner, {});
    typeCity(city, "nowhere");
    press(plat::KEY_RETURN);
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(u"", std::u16string(city->cityField->getText().c_str()));
    EXPECT_TRUE(city->isVisible());
    EXPECT_TRUE(city->searchButton->isDisabled());

    // Cancelling now forgets the pending parameters.
    press(plat::KEY_ESCAPE);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE}), owner.codes);
    EXPECT_EQ(nullptr, city->pending);
}

TEST_F(CityPanelTest, ACityChoiceCancelledCancelsTheSearch)
{
    start(DICTIONARY);
    ReportedParams owner;
    ScriptedCityPanel* city = openCity(owner, {{1650.0, -2040.0, u"A"}, {1700.0, -1900.0, u"B"}});
    typeCity(city, "x");
    press(plat::KEY_RETURN);
    ASSERT_NE(nullptr, city->choiceDlg);
    press(plat::KEY_ESCAPE);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE}), owner.codes);
    EXPECT_EQ(nullptr, city->choiceDlg);
    EXPECT_EQ(PSInputPanelCity::CITY_OPEN, city->cityState);
    EXPECT_EQ(nullptr, city->pending);
}

TEST_F(ProximityPanelsTest, ThePanelOnTheScreenOverTheMap)
{
    start(DICTIONARY);
    const uint32_t mapBackground = colourAt(190, 150);
    const auto darkIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    EXPECT_EQ(0, darkIn(10, 10, 180, 130)) << "the map before the panel opens";
    ReportedParams owner;
    PSInputPanel* input = open(PSInputPanel::KIND_NEIGHBOURHOOD, &owner);
    ASSERT_NE(nullptr, input);
    show();
    // At the panel's skin place (10, 10): the head text in the head label (4, 2, 150 x 12), the first layer's name
    // in the layer box (4, 28, 150 x 16); the map beside the panel untouched.
    EXPECT_GT(darkIn(14, 12, 164, 24), 0) << "the head text";
    EXPECT_GT(darkIn(14, 38, 164, 54), 0) << "the chosen layer's name";
    EXPECT_EQ(0, darkIn(182, 10, 196, 130)) << "right of the panel";
    EXPECT_EQ(mapBackground, colourAt(190, 150)) << "the map beside the panel";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_PSINPUT_PNG", root.file("psinput.png")));
    screenwindow::resetHeadless();
}

} // namespace
