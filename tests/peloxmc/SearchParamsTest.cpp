// The search parameter records: their defaults, the free-text search text built without touching the record, and
// the proximity record's ownership of its id lists.
#include <gtest/gtest.h>

#include "mbase/Integer.h"
#include "mbase/Vector.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/SearchParams.h"
#include "support/ByteStrings.h"

namespace {

TEST(SearchParams, DefaultsBeforeAnyInput) {
    SearchParams params;
    EXPECT_EQ(narrow(params.responseStyle), "full");
    EXPECT_EQ(params.maxResults, 20);
    EXPECT_EQ(params.level, 15);
    EXPECT_EQ(params.flags, 0);
    EXPECT_FALSE(params.qualified);
    for (const String* text : {&params.text1, &params.text2, &params.place, &params.text4, &params.text5,
                               &params.text6, &params.searchText, &params.resultLanguage, &params.preferredCountry,
                               &params.country, &params.street, &params.sta, &params.district})
        EXPECT_EQ(text->length(), 0);
}

// The records answer only the root class id.
TEST(SearchParams, NoClassIdOfTheirOwn) {
    SearchParams search;
    ProximityParams proximity;
    Object plain;
    for (int id : {OID_STRING, OID_VECTOR, 1217}) {
        EXPECT_EQ(search.instanceof(id), plain.instanceof(id));
        EXPECT_EQ(proximity.instanceof(id), plain.instanceof(id));
    }
}

struct FreeTextCase {
    const char* name;
    const char* searchText;
    const char* district;
    const char* street;
    const char* sta;
    const char* sent;
};

const FreeTextCase freeTextCases[] = {
    {"nothing_to_add", "Main Street 5", "", "", "", "Main Street 5"},
    {"district_street_sta_in_order", "Main", "Soho", "High Street", "NY", "Main Soho High Street NY"},
    {"empty_parts_skipped", "Main", "", "High Street", "", "Main High Street"},
    {"empty_search_text", "", "Soho", "", "", " Soho"},
};

class FreeSearchText : public testing::TestWithParam<FreeTextCase> {};

// Searching again with the same record sends the same text: building it leaves the record unchanged.
TEST_P(FreeSearchText, BuiltInACopy) {
    const FreeTextCase& c = GetParam();
    SearchParams params;
    params.searchText = c.searchText;
    params.district = c.district;
    params.street = c.street;
    params.sta = c.sta;
    EXPECT_EQ(narrow(params.freeSearchText()), c.sent);
    EXPECT_EQ(narrow(params.freeSearchText()), c.sent);
    EXPECT_EQ(narrow(params.searchText), c.searchText);
}

INSTANTIATE_TEST_SUITE_P(Table, FreeSearchText, testing::ValuesIn(freeTextCases),
                         [](const testing::TestParamInfo<FreeTextCase>& info) { return std::string(info.param.name); });

TEST(ProximityParams, Defaults) {
    ProximityParams params;
    EXPECT_EQ(params.layerIds, nullptr);
    EXPECT_EQ(params.customerLayerIds, nullptr);
    EXPECT_EQ(params.longitude, 0.0);
    EXPECT_EQ(params.latitude, 0.0);
    EXPECT_EQ(params.maxResults, 20);
    EXPECT_EQ(params.mode, 0);
    EXPECT_EQ(params.radius, 100);
    EXPECT_EQ(params.count, 0);
    EXPECT_EQ(params.country.length(), 0);
    EXPECT_EQ(params.label.length(), 0);
}

Vector* idList(std::initializer_list<int> ids) {
    Vector* list = new Vector(4);
    for (int id : ids) list->addElement(new Integer(id));
    return list;
}

// The lists and their elements go with the record or with a replacement (the leak check of the test run sees any
// that stay behind).
TEST(ProximityParams, OwnsItsIdLists) {
    auto* params = new ProximityParams;
    params->setLayerIds(idList({12, 15, 3}));
    params->setCustomerLayerIds(idList({7}));
    Vector* kept = params->layerIds;
    params->setLayerIds(kept);
    ASSERT_EQ(params->layerIds, kept);
    EXPECT_EQ(static_cast<Integer*>(kept->elementAt(2))->intValue(), 3);
    params->setLayerIds(idList({9}));
    EXPECT_EQ(params->layerIds->size(), 1);
    params->setCustomerLayerIds(nullptr);
    EXPECT_EQ(params->customerLayerIds, nullptr);
    delete params;
}

}  // namespace
