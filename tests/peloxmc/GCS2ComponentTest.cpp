// test-labels: threads
// Free-text geocoding against the scripted map service: the request of each form field by field, the answer as a
// result list, and every way the caller's request ends.
#include <string>
#include <vector>

#include "peloxmc/GCS2Component.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/SearchParams.h"
#include "pelox/ServiceCallFixture.h"

namespace {

namespace ar = answerrecords;
using namespace servicecalltest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs a GCS2Component against a scripted service and checks both ends of a search: the call that
// goes out and the way the caller's Request finishes. A test first brings up the panel, then
// builds the component on the panel's session holder and hands it a Request. The script set
// through answerWith decides whether that request is answered, dropped or left open. Apart from
// the empty sta, query gives each text part a different value, so a part that lands in the wrong
// field shows up in the comparison.
SearchParams query(bool qualified)
{
    SearchParams q;
    q.searchText = u"Main Street";
    q.qualified = qualified;
    q.maxResults = 7;
    q.responseStyle = u"full";
    q.resultLanguage = u"de";
    q.preferredCountry = u"at";
    q.country = u"ch";
    q.street = u"Bahnhofstrasse";
    q.sta = u"";
    q.place = u"Zurich";
    q.district = u"Soho";
    return q;
}

// The two places differ in position and in the properties they carry, so a test that reads index 0
// and index 1 notices if items are mixed up.
ar::Node twoPlaces()
{
    ar::Place a;
    a.longitude = 8.5;
    a.latitude = 47.25;
    a.properties = {{u"name", u"Opera"}, {u"street", u"Falkenstrasse"}, {u"zip", u"8008"}, {u"city", u"Zurich"}};
    a.attributes = {{u"Type", u"3"}, {u"poithemeid", u"12"}, {u"SYMBOL_ID", u"405"}, {u"LAYER_ID", u"9"}};
    ar::Place b;
    b.longitude = 7.0;
    b.latitude = 46.0;
    b.properties = {{u"city", u"Bern"}};
    return ar::geocodingResponse({a, b});
}

class GCS2ComponentTest : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        // The component goes before the base teardown because it was built on the fixture's
        // session holder. A test that deletes it earlier must set the pointer to null, which makes
        // this delete do nothing.
        delete component;
        component = nullptr;
        ServiceCallFixture::TearDown();
    }
    // Dereferences mapPanel, so connectClient or openClientPanel has to run first.
    void makeComponent() { component = new GCS2Component(mapPanel->sessionHolder); }
    // The service answers every search with script.
    void answerWith(mapservice::CallScript script) { service.onCall("PeloxMapSearch", "searchFree", script); }

    GCS2Component* component = nullptr;
};

// One form of the request: qualified goes into the SearchParams, secondForm is passed to search,
// and the other two members are the expected search text and the expected properties in order.
struct FormRow {
    const char* name;
    bool qualified;
    bool secondForm;
    std::string searchText;
    Pairs properties;
};

class GCS2FormTest : public GCS2ComponentTest, public ::testing::WithParamInterface<FormRow> {};

TEST_P(GCS2FormTest, SendsTheRequestOfItsForm)
{
    const FormRow& row = GetParam();
    connectClient();
    answerWith([](const mapservice::GenericCall&) { return reply(twoPlaces()); });
    makeComponent();
    const SearchParams q = query(row.qualified);
    Request* r = callerRequest();
    component->search(client, q, r, row.secondForm);
    ASSERT_TRUE(r->waitProcessed(5000));

    const mapservice::GenericCall call = waitCall("searchFree");
    EXPECT_EQ("PeloxMapSearch", call.service);
    // The search request is the seventh field of the call; at() throws if the call has fewer
    // fields.
    ASSERT_EQ("MapSearchFreeRequest", call.fields.at(6).name);
    const vorlinkpeer::Value& request = *call.request();
    // Stops the test on a wrong count, since the loop below indexes the fields by the layout's
    // positions. Name and type are compared by index, so a changed field order fails too.
    ASSERT_EQ(4u, request.fields.size());
    const std::vector<std::pair<std::string, int>> layout{
        {"MaxNoOfAlternatives", 4}, {"ResponseStyle", 6}, {"SearchText", 6}, {"Properties", 128}};
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(layout[i].first, request.fields[i].name) << i;
        EXPECT_EQ(layout[i].second, request.fields[i].type) << i;
    }
    // The number is compared in its text form: maxResults 7 reads back as "7".
    EXPECT_EQ("7", request.fields[0].text);
    EXPECT_EQ("full", request.fields[1].text);
    EXPECT_EQ(row.searchText, request.fields[2].text);
    EXPECT_EQ(row.properties, pairs(request.fields[3]));
    // Searching again sends the same text: the query is unchanged.
    EXPECT_EQ(u"Main Street", std::u16string(q.searchText.c_str()));
}

// In the simple form district and street are appended to the text ("Main Street" + "Soho" +
// "Bahnhofstrasse"), while the place Zurich is not sent at all. The structured form leaves the
// text alone and sends the parts as properties, including sta although it is empty. With
// secondForm set, Soho goes out as city and Zurich as district.
INSTANTIATE_TEST_SUITE_P(
    Forms, GCS2FormTest,
    ::testing::Values(
        FormRow{"Simple", false, false, "Main Street Soho Bahnhofstrasse",
                {{"reslang", "de"}, {"ctry", "ch"}, {"prefcountry", "at"}}},
        FormRow{"Structured", true, false, "Main Street",
                {{"reslang", "de"}, {"ctry", "ch"}, {"prefcountry", "at"}, {"district", "Soho"}, {"city", "Zurich"},
                 {"sta", ""}, {"street", "Bahnhofstrasse"}}},
        FormRow{"SecondStructuredSwapsDistrictAndCity", true, true, "Main Street",
                {{"reslang", "de"}, {"ctry", "ch"}, {"prefcountry", "at"}, {"district", "Zurich"},
                 {"city", "Soho"}, {"sta", ""}, {"street", "Bahnhofstrasse"}}}),
    [](const ::testing::TestParamInfo<FormRow>& info) { return info.param.name; });

// Street is left unset here, so the text must end after the district with no trailing space. The
// same SearchParams is searched twice: if the component appended to the caller's object, the
// second call would carry "Main Street Soho Soho".
TEST_F(GCS2ComponentTest, TheSimpleFormAppendsOnlyPartsThatAreThere)
{
    connectClient();
    answerWith([](const mapservice::GenericCall&) { return reply(twoPlaces()); });
    makeComponent();
    SearchParams q;
    q.searchText = u"Main Street";
    q.district = u"Soho";
    Request* first = callerRequest();
    component->search(client, q, first, false);
    ASSERT_TRUE(first->waitProcessed(5000));
    Request* again = callerRequest();
    component->search(client, q, again, false);
    ASSERT_TRUE(again->waitProcessed(5000));
    EXPECT_EQ("Main Street Soho", waitCall("searchFree", 1).request()->fields[2].text);
    EXPECT_EQ("Main Street Soho", waitCall("searchFree", 2).request()->fields[2].text);
}

TEST_F(GCS2ComponentTest, TheAnswerBecomesTheCallersList)
{
    connectClient();
    answerWith([](const mapservice::GenericCall&) { return reply(twoPlaces()); });
    makeComponent();
    Request* r = callerRequest();
    component->search(client, query(false), r, false);
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, r->status);
    ASSERT_NE(nullptr, r->result);
    // The type is checked before the cast below, because static_cast would not notice a result of
    // another class.
    ASSERT_TRUE(r->result->instanceof(OID_GEOCODERESULTLIST));
    ASSERT_TRUE(r->result->instanceof(OID_RESULTLIST));
    GeocodeResultList* list = static_cast<GeocodeResultList*>(r->result);
    // Takes the list out of the request, so that the test alone owns it and deletes it at the end.
    r->result = nullptr;
    ASSERT_EQ(2, list->count());
    EXPECT_DOUBLE_EQ(8.5, list->longitude(0));
    EXPECT_DOUBLE_EQ(46.0, list->latitude(1));
    String text;
    EXPECT_EQ(nullptr, list->describe(0, text, nullptr, true));
    // The two spaces before the zip belong to the expected text when an item has both name and
    // street.
    EXPECT_EQ(u"Opera, Falkenstrasse,  8008 Zurich", std::u16string(text.c_str()));
    delete list;
}

TEST_F(GCS2ComponentTest, AnAnswerWithoutFieldsIsNoResultNotTheListBefore)
{
    connectClient();
    int answered = 0;
    // The counter makes the first call return two places and the later one a record with no
    // fields. Both searches use one component, so a list kept from the first would show up in the
    // second request.
    answerWith([&answered](const mapservice::GenericCall&) {
        return reply(answered++ == 0 ? twoPlaces() : ar::record(u"response", {}));
    });
    makeComponent();
    Request* first = callerRequest();
    component->search(client, query(false), first, false);
    ASSERT_TRUE(first->waitProcessed(5000));
    ASSERT_NE(nullptr, first->result);
    Request* second = callerRequest();
    component->search(client, query(false), second, false);
    ASSERT_TRUE(second->waitProcessed(5000));
    // An empty answer still counts as answered, so a caller has to test result for null and not
    // rely on the status.
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, second->status);
    EXPECT_EQ(nullptr, second->result);
    // The first list stays the first caller's alone.
    EXPECT_EQ(2, static_cast<ResultList*>(first->result)->count());
}

// One way a request can end: the kind of reply, the serviceFound flag put into it, and the status
// the caller must see.
struct EndRow {
    const char* name;
    mapservice::Reply::Kind kind;
    bool serviceFound;
    int status;
};

class GCS2EndTest : public GCS2ComponentTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(GCS2EndTest, TheCallersRequestEndsWithoutResult)
{
    const EndRow& row = GetParam();
    connectClient();
    answerWith([&row](const mapservice::GenericCall&) {
        // The reply carries two good places in every row, so a null result comes from the way the
        // call ended and not from an empty answer.
        mapservice::Reply r = reply(twoPlaces(), row.kind);
        r.serviceFound = row.serviceFound;
        return r;
    });
    makeComponent();
    Request* r = callerRequest();
    component->search(client, query(false), r, false);
    // A silent service leaves the request open. The test waits until the call has arrived and
    // checks that the request is still unprocessed, which shows that cancel() is what ends it.
    if (row.kind == mapservice::Reply::SILENT) {
        ASSERT_TRUE(service.waitCalls(1, 5000));
        waitCall("searchFree");
        EXPECT_FALSE(r->isProcessed());
        component->cancel();
    }
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(row.status, r->status);
    EXPECT_EQ(nullptr, r->result);
}

// The first row is a normal reply with serviceFound false, which ends as failed; the other two
// keep the flag true and differ in the reply kind.
INSTANTIATE_TEST_SUITE_P(
    Ends, GCS2EndTest,
    ::testing::Values(EndRow{"UnusableAnswer", mapservice::Reply::ANSWER, false, ServiceRequestHandler::STATUS_FAILED},
                      EndRow{"SessionDrop", mapservice::Reply::DROP, true, ServiceRequestHandler::STATUS_DROPPED},
                      EndRow{"Cancel", mapservice::Reply::SILENT, true, ServiceRequestHandler::STATUS_CANCELLED}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return info.param.name; });

TEST_F(GCS2ComponentTest, WithoutClientOrConnectionTheRequestEndsNotSent)
{
    openClientPanel();
    makeClient();
    makeComponent();
    Request* noClient = callerRequest();
    // Calls searchFree directly, before any search has handed this component a client.
    component->searchFree(query(false), noClient, false);
    // Checked without waiting: the request must already be finished when the call returns. The
    // same holds below for a client that was made but not connected.
    ASSERT_TRUE(noClient->isProcessed());
    EXPECT_EQ(-11, noClient->status);
    Request* notConnected = callerRequest();
    component->search(client, query(false), notConnected, false);
    ASSERT_TRUE(notConnected->isProcessed());
    EXPECT_EQ(-11, notConnected->status);
}

TEST_F(GCS2ComponentTest, ANewSearchEndsTheOneLeftOpen)
{
    connectClient();
    // With a service that stays silent, no answer can finish either request, so the statuses below
    // come from the component.
    answerWith([](const mapservice::GenericCall&) { return reply(twoPlaces(), mapservice::Reply::SILENT); });
    makeComponent();
    Request* first = callerRequest();
    component->search(client, query(false), first, false);
    Request* second = callerRequest();
    component->search(client, query(false), second, false);
    // Both calls are out before anything goes: the client's wrapper descriptors must outlive the session's queue.
    waitCall("searchFree", 2);
    ASSERT_TRUE(first->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, first->status);
    EXPECT_FALSE(second->isProcessed());
    // Deleting the component must finish the open request before the destructor returns, as the
    // check below does not wait. The pointer is then cleared so that TearDown does not delete it
    // again.
    delete component;
    component = nullptr;
    ASSERT_TRUE(second->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, second->status);
}

} // namespace
