// test-labels: threads
// The proximity-search input panels headless on the pen panel, connected to the scripted map service: the layer box
// from the fixed layer ids and the layer-name dictionary, whole ids joined, the radius in metres from the canvas
// and the view, the keys that confirm and cancel, the city panel looking its city up at the service with one, two
// (the location choice) and no cities, the bookmark panel, and the parameters as the service reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mbase/Integer.h"
#include "mbase/Vector.h"
#include "mwt/AWTPeer.h"
#include "mwt/Label.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MPenLocSelectPanel.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/PSInputPanelCity.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmc/UIRequestCommand.h"
#include "support/ScreenWindow.h"
#include "SearchPanelFixture.h"

namespace {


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
    // The service finds one city for every address search.
    void answerOneCity()
    {
        answerrecords::Place durban;
        durban.longitude = 1650.0;
        durban.latitude = -2040.0;
        durban.properties = {{u"name", u"Durban"}};
        const answerrecords::Node answer = answerrecords::geocodingResponse({durban});
        service.onCall("PeloxMapSearch", "searchFree", [answer](const mapservice::GenericCall&) {
            return servicecalltest::reply(answer);
        });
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
    if (PSInputPanelCity* city = dynamic_cast<PSInputPanelCity*>(input)) {
        answerOneCity();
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
    // A city is looked up at the service first; its answer reaches the panel under the tree lock.
    EXPECT_TRUE(within5s([&] {
        pump();
        panel->lock();
        const bool told = !owner.codes.empty();
        panel->unlock();
        return told;
    }));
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

// The city panel looking its city up through the address search against the service: what the service finds,
// the location choice, and what is handed over.
struct City {
    int x;
    int y;
    const char16_t* name;
};

class CityPanelTest : public ProximityPanelsTest {
protected:
    // World position (arc minutes) of a raster point, as the service describes its map.
    double longitudeOf(int x) { return service.originX + x * service.scaleX; }
    double latitudeOf(int y) { return service.originY + (service.rasterHeight - y) * service.scaleY; }
    // The client's map point of a raster point of the service's map.
    Point mapPointOf(const City& c)
    {
        VLKPMap* map = mapPanel->maplet->map;
        return Point(map->worldToX(longitudeOf(c.x)), map->worldToY(latitudeOf(c.y)));
    }
    // The service answers every address search with cities (none: an empty answer).
    void citiesAre(const std::vector<City>& cities)
    {
        std::vector<answerrecords::Place> places;
        for (const City& c : cities) {
            answerrecords::Place p;
            p.longitude = longitudeOf(c.x);
            p.latitude = latitudeOf(c.y);
            p.properties = {{u"name", c.name}, {u"city", u"Springs"}};
            places.push_back(p);
        }
        const answerrecords::Node answer = answerrecords::geocodingResponse(places);
        service.onCall("PeloxMapSearch", "searchFree", [answer](const mapservice::GenericCall&) {
            return servicecalltest::reply(answer);
        });
    }
    MPenPSInputPanelCity* openCity(ReportedParams& owner)
    {
        MPenPSInputPanelCity* city = dynamic_cast<MPenPSInputPanelCity*>(open(PSInputPanel::KIND_CITY, &owner));
        EXPECT_NE(nullptr, city);
        return city;
    }
    // The city panel open for owner, two cities of one name looked up, and the location choice shown over them.
    void chooseBetweenSpringfields(ReportedParams& owner, MPenPSInputPanelCity*& city)
    {
        start(DICTIONARY);
        citiesAre(twoSpringfields);
        city = openCity(owner);
        ASSERT_NO_FATAL_FAILURE(lookUp(city, "springfield"));
        ASSERT_TRUE(pumpUntil([&] { return choiceShown(); }));
    }
    void typeCity(PSInputPanelCity* city, const std::string& name)
    {
        plat::GdiRect r;
        plat::getWindowRect(city->cityField->control->getWindowHandle(), r);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + 3, r.top + 3);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + 3, r.top + 3);
        pump();
        type(name);
    }
    // Waits (pumping) until cond holds; it is read under the tree lock, which the lookup's steps hold.
    template <class F>
    bool pumpUntil(F cond)
    {
        return within5s([&] {
            pump();
            panel->lock();
            const bool met = cond();
            panel->unlock();
            return met;
        });
    }
    // The shown button name of the message box on top, or null (no box, another box).
    MWTComponent* boxButton(const char16_t* name)
    {
        MWTComponent* top = pen()->getTopDlg();
        if (!top || !top->instanceof(OID_MPENMSGBOX) || !top->isVisible())
            return nullptr;
        MWTComponent* button = top->findCreatedChild(String(name), false);
        return button && button->isVisible() ? button : nullptr;
    }
    // Waits for the box on top to show the button name, then taps it.
    void tapBoxButton(const char16_t* name)
    {
        ASSERT_TRUE(pumpUntil([&] { return boxButton(name) != nullptr; }));
        tap(boxButton(name));
    }
    MPenLocSelectPanel* choice() { return dynamic_cast<MPenLocSelectPanel*>(dialogOf(u"LCSELECT")); }
    bool choiceShown() { return choice() && choice()->isVisible() && choice()->table->isArmed(); }
    // The city typed and confirmed: the lookup goes to the service.
    void lookUp(PSInputPanelCity* city, const std::string& name, size_t searches = 1)
    {
        typeCity(city, name);
        press(plat::KEY_RETURN);
        const mapservice::GenericCall call = waitCall("searchFree", searches);
        ASSERT_NE(nullptr, call.request());
        EXPECT_EQ(name, call.request()->fields.at(2).text) << "the city's name is the search text";
    }
    const std::vector<City> twoSpringfields{{1000, 1200, u"Springfield"}, {3000, 2500, u"Springfield"}};
};

TEST_F(CityPanelTest, TypingEnablesTheSearchButtonFromTheFirstCharacter)
{
    start(DICTIONARY);
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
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
    const City durban{1500, 2000, u"Durban"};
    citiesAre({durban});
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
    const int commands = UIRequestCommand::liveCount();
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "durban"));
    ASSERT_TRUE(pumpUntil([&] { return !owner.codes.empty(); }));
    EXPECT_TRUE(pumpUntil([&] { return UIRequestCommand::liveCount() == commands; })) << "the lookup has ended";
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(longitudeOf(durban.x) / 60.0, owner.params[0]->longitude) << "degrees";
    EXPECT_DOUBLE_EQ(latitudeOf(durban.y) / 60.0, owner.params[0]->latitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
    EXPECT_EQ(nullptr, city->pending);
    EXPECT_EQ(nullptr, pen()->getServiceContext()->getResultList()) << "the city's list is forgotten";
    EXPECT_EQ(nullptr, choice()) << "one city needs no choice";
}

TEST_F(CityPanelTest, NoCityTellsTheUserAndEmptiesTheFieldOfTheOpenPanel)
{
    start(DICTIONARY);
    citiesAre({});
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
    const int commands = UIRequestCommand::liveCount();
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "nowhere"));
    // The empty answer is asked once more in the second form, then the user is told.
    waitCall("searchFree", 2);
    ASSERT_TRUE(pumpUntil([&] { return boxButton(u"BTN_OK") != nullptr; })) << "the notice";
    EXPECT_EQ(u"nowhere", std::u16string(city->cityField->getText().c_str())) << "until the notice is closed";
    ASSERT_NO_FATAL_FAILURE(tapBoxButton(u"BTN_OK"));
    ASSERT_TRUE(pumpUntil([&] { return city->cityField->getText().length() == 0; }));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(city->isVisible());
    EXPECT_EQ(city, pen()->getTopDlg());
    EXPECT_TRUE(city->searchButton->isDisabled());
    EXPECT_TRUE(pumpUntil([&] { return UIRequestCommand::liveCount() == commands; })) << "the lookup has ended";

    // Cancelling now forgets the pending parameters.
    press(plat::KEY_ESCAPE);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE}), owner.codes);
    EXPECT_EQ(nullptr, city->pending);
}

// After a city that was not found, the next city typed is looked up in its turn and becomes the centre.
TEST_F(CityPanelTest, TheCityTypedAfterOneNotFoundIsLookedUpItself)
{
    start(DICTIONARY);
    citiesAre({});
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "nowhere"));
    waitCall("searchFree", 2);
    ASSERT_NO_FATAL_FAILURE(tapBoxButton(u"BTN_OK"));
    ASSERT_TRUE(pumpUntil([&] { return city->cityField->getText().length() == 0; }));

    const City durban{1500, 2000, u"Durban"};
    citiesAre({durban});
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "durban", 3));
    ASSERT_TRUE(pumpUntil([&] { return !owner.codes.empty(); }));
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(longitudeOf(durban.x) / 60.0, owner.params[0]->longitude);
    EXPECT_DOUBLE_EQ(latitudeOf(durban.y) / 60.0, owner.params[0]->latitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
}

// The user gives up waiting for the lookup: the panel stays open without a city, and the city typed next is looked
// up in its turn.
TEST_F(CityPanelTest, ALookupCancelledWhileWaitingLeavesThePanelForTheNextCity)
{
    start(DICTIONARY);
    service.onCall("PeloxMapSearch", "searchFree",
                   [](const mapservice::GenericCall&) { return mapservice::Reply{mapservice::Reply::SILENT}; });
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
    const int commands = UIRequestCommand::liveCount();
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "durban"));
    ASSERT_NO_FATAL_FAILURE(tapBoxButton(u"BTN_CANCEL"));
    EXPECT_TRUE(pumpUntil([&] { return UIRequestCommand::liveCount() == commands; })) << "the lookup has ended";
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(city, pen()->getTopDlg());
    EXPECT_EQ(nullptr, city->pending);
    EXPECT_EQ(0, city->cityField->getText().length());

    const City durban{1500, 2000, u"Durban"};
    citiesAre({durban});
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "durban", 2));
    ASSERT_TRUE(pumpUntil([&] { return !owner.codes.empty(); }));
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(longitudeOf(durban.x) / 60.0, owner.params[0]->longitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
}

// Two cities of one name: the location choice lists both; a tap on a row centres the map on that city, and the
// choice's button hands it over. The choice on the screen over the map.
TEST_F(CityPanelTest, TwoCitiesAreOfferedAndTheTappedOneIsTheCentre)
{
    ReportedParams owner;
    MPenPSInputPanelCity* city = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseBetweenSpringfields(owner, city));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(PSInputPanelCity::CITY_CHOOSING, city->cityState);
    MPenLocSelectPanel* select = choice();
    EXPECT_EQ(select, pen()->getTopDlg());
    EXPECT_EQ(select, city->choiceDlg);
    MLocationTable* table = select->table;
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->getRowCount());
    EXPECT_EQ(0, table->getSelected());
    EXPECT_EQ("Springfield, Springs", narrow(table->textAt(0)));
    // The first row is selected on opening: the map shows the first city.
    EXPECT_TRUE(within5s([&] {
        pump();
        return centre() == mapPointOf(twoSpringfields[0]);
    }));

    // A tap on the second row (rows 21 high from the panel's top at 10, 10).
    const int rowX = 10 + 120, firstRowY = 10 + searchtest::TABLE_ROW / 2,
              secondRowY = 10 + searchtest::TABLE_ROW + searchtest::TABLE_ROW / 2;
    stylus(plat::InputEvent::STYLUS_DOWN, rowX, secondRowY);
    stylus(plat::InputEvent::STYLUS_UP, rowX, secondRowY);
    EXPECT_EQ(1, table->getSelected());
    EXPECT_TRUE(within5s([&] {
        pump();
        return centre() == mapPointOf(twoSpringfields[1]);
    })) << "the map centred on the tapped city";
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(MPenLocSelectPanel::CENTRE_SCALE, static_cast<int>(std::lround(view->getZoomPercent())));
    delete view;
    show();
    // Right of the rows' texts: the selected row yellow, the other white.
    EXPECT_EQ(searchtest::CHOICE_SELECTED, colourAt(rowX + 40, secondRowY)) << "the selected row";
    EXPECT_EQ(searchtest::CHOICE_WHITE, colourAt(rowX + 40, firstRowY)) << "the other row";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_LCSELECT_PNG", root.file("lcselect.png")));
    screenwindow::resetHeadless();

    // "Take" (its button at 4, 88 in the panel) hands the tapped city over.
    stylus(plat::InputEvent::STYLUS_DOWN, 10 + 30, 10 + 96);
    stylus(plat::InputEvent::STYLUS_UP, 10 + 30, 10 + 96);
    ASSERT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE}), owner.codes);
    EXPECT_DOUBLE_EQ(longitudeOf(twoSpringfields[1].x) / 60.0, owner.params[0]->longitude);
    EXPECT_DOUBLE_EQ(latitudeOf(twoSpringfields[1].y) / 60.0, owner.params[0]->latitude);
    EXPECT_EQ(PSInputPanelCity::CITY_RADIUS, owner.params[0]->radius);
    EXPECT_EQ(PSInputPanelCity::CITY_OPEN, city->cityState);
    EXPECT_EQ(nullptr, city->choiceDlg);
    EXPECT_FALSE(select->isVisible());
    EXPECT_EQ(nullptr, city->pending);
}

// A skin without the location choice: two cities of one name leave no command behind that nothing would end, and
// the panel stays open for another city as when none was found, with no centre to hand over.
TEST_F(CityPanelTest, TwoCitiesWithoutTheChoiceLeaveNoCommandAndThePanelOpen)
{
    leftOutDialog = "LCSELECT";
    start(DICTIONARY);
    citiesAre(twoSpringfields);
    ReportedParams owner;
    MPenPSInputPanelCity* city = openCity(owner);
    const int commands = UIRequestCommand::liveCount();
    ASSERT_NO_FATAL_FAILURE(lookUp(city, "springfield"));
    EXPECT_TRUE(pumpUntil([&] { return UIRequestCommand::liveCount() == commands; })) << "no command left";
    EXPECT_EQ(nullptr, city->choiceDlg);
    EXPECT_EQ(PSInputPanelCity::CITY_OPEN, city->cityState);
    EXPECT_EQ(nullptr, city->pending);
    EXPECT_TRUE(owner.codes.empty());
}

// The places gone while the choice is open (a new search replaced them): taking one has nothing to hand over and
// cancels the city search.
TEST_F(CityPanelTest, AChoiceWithoutItsPlacesCancels)
{
    ReportedParams owner;
    MPenPSInputPanelCity* city = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseBetweenSpringfields(owner, city));
    locked([&] { pen()->getServiceContext()->setResultList(nullptr); });
    press(PSInputPanel::KEY_SOFT_ENTER);
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_NEGATIVE}), owner.codes);
    EXPECT_EQ(nullptr, city->pending);
}

// The keys of the location choice: Enter and 164 take the selected city, Escape and 165 cancel the city search.
struct ChoiceKeyRow {
    const char* name;
    int key;
    int code;
};

class LocationChoiceKeysTest : public CityPanelTest, public ::testing::WithParamInterface<ChoiceKeyRow> {};

TEST_P(LocationChoiceKeysTest, TakeOrCancel)
{
    ReportedParams owner;
    MPenPSInputPanelCity* city = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseBetweenSpringfields(owner, city));
    // The choice itself holds the focus: in its table Enter activates a row (below).
    locked([&] { choice()->requestFocus(); });
    press(GetParam().key);
    ASSERT_EQ((std::vector<int>{GetParam().code}), owner.codes);
    if (GetParam().code == UICommand::EVENT_POSITIVE) {
        EXPECT_DOUBLE_EQ(longitudeOf(twoSpringfields[0].x) / 60.0, owner.params[0]->longitude) << "the first row";
    }
    EXPECT_EQ(nullptr, city->choiceDlg);
    EXPECT_FALSE(choice()->isVisible());
    EXPECT_EQ(PSInputPanelCity::CITY_OPEN, city->cityState);
    EXPECT_EQ(nullptr, city->pending);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LocationChoiceKeysTest,
    ::testing::Values(ChoiceKeyRow{"enter", plat::KEY_RETURN, UICommand::EVENT_POSITIVE},
                      ChoiceKeyRow{"soft_enter", PSInputPanel::KEY_SOFT_ENTER, UICommand::EVENT_POSITIVE},
                      ChoiceKeyRow{"escape", plat::KEY_ESCAPE, UICommand::EVENT_NEGATIVE},
                      ChoiceKeyRow{"soft_escape", PSInputPanel::KEY_SOFT_ESCAPE, UICommand::EVENT_NEGATIVE}),
    [](const ::testing::TestParamInfo<ChoiceKeyRow>& info) { return info.param.name; });

// In the choice's table, which has the focus when it opens, Enter activates the selected city: the map centres on
// it and the choice stays open for the take.
TEST_F(CityPanelTest, EnterInTheChoicesTableCentresOnTheSelectedCity)
{
    ReportedParams owner;
    MPenPSInputPanelCity* city = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseBetweenSpringfields(owner, city));
    press(plat::KEY_DOWN);
    press(plat::KEY_RETURN);
    EXPECT_EQ(1, choice()->table->getSelected());
    EXPECT_TRUE(within5s([&] {
        pump();
        return centre() == mapPointOf(twoSpringfields[1]);
    }));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(choice()->isVisible());
}

TEST_F(ProximityPanelsTest, ThePanelOnTheScreenOverTheMap)
{
    start(DICTIONARY);
    // The canvas's drawn map on the screen before it is read.
    ASSERT_TRUE(settleCanvas());
    show();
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
