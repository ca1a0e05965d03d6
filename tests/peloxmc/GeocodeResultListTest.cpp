// The places of a geocoding answer read from a decoded answer: address texts by the parts an item has, positions,
// attributes, and absent values for indices out of range and fields of another type.
#include <string>
#include <vector>

#include "peloxmc/GeocodeResultList.h"
#include "pelox/ServiceCallFixture.h"

namespace {

namespace ar = answerrecords;
using Props = std::vector<std::pair<std::u16string, std::u16string>>;

// Checks how GeocodeResultList reads a decoded answer, with no component or service call involved.
// Each test builds an answer from records, decodes it with the fixture's decodedResponse and asks
// the list by item index. The table-driven test covers the address text, the others positions,
// properties, attributes and input that does not fit. Missing or mistyped data must give a neutral
// value such as 0.0, 0, -1 or an empty text.
struct DescribeRow {
    const char* name;
    Props properties;
    std::u16string text;
};

class GeocodeDescribeTest : public ServiceCallFixture, public ::testing::WithParamInterface<DescribeRow> {};

TEST_P(GeocodeDescribeTest, AppendsTheAddressText)
{
    ar::Place p;
    p.properties = GetParam().properties;
    GeocodeResultList list(nullptr, decodedResponse(ar::geocodingResponse({p})));
    // The text starts with ">" to show that describe appends to what the caller passes in and does
    // not replace it.
    String text(u">");
    EXPECT_EQ(nullptr, list.describe(0, text, nullptr, true));
    EXPECT_EQ(u">" + GetParam().text, std::u16string(text.c_str()));
}

// The layout depends on which parts exist. With a name all goes on one line, and a street adds a
// comma and two spaces before the zip. Without a name or street, zip and city form the first line
// and the district the second, with a trailing space; Bern alone still gets its line break. A
// street without a name takes the first line itself. The NAME row shows that keys match in any
// case, and of "city" and "City" the later value, Basel, is used.
INSTANTIATE_TEST_SUITE_P(
    Items, GeocodeDescribeTest,
    ::testing::Values(
        DescribeRow{"NameStreetZipCity",
                    {{u"name", u"Opera"}, {u"street", u"Falkenstrasse"}, {u"zip", u"8008"}, {u"city", u"Zurich"}},
                    u"Opera, Falkenstrasse,  8008 Zurich"},
        DescribeRow{"NameStreetOnly", {{u"name", u"Opera"}, {u"street", u"Falkenstrasse"}}, u"Opera, Falkenstrasse"},
        DescribeRow{"NameWithoutStreet",
                    {{u"NAME", u"Opera"}, {u"zip", u"8008"}, {u"city", u"Zurich"}, {u"district", u"Seefeld"}},
                    u"Opera, 8008 Zurich / Seefeld"},
        DescribeRow{"PlaceOnly", {{u"zip", u"8008"}, {u"city", u"Zurich"}, {u"district", u"Seefeld"}},
                    u"8008 Zurich\nSeefeld "},
        DescribeRow{"CityOnly", {{u"city", u"Bern"}, {u"cty", u"CH"}}, u"Bern\n"},
        DescribeRow{"StreetWithoutName",
                    {{u"street", u"Main Street"}, {u"city", u"Soho"}, {u"district", u"West"}},
                    u"Main Street\nSoho / West"},
        DescribeRow{"ALaterKeyWins", {{u"city", u"Bern"}, {u"City", u"Basel"}}, u"Basel\n"}),
    [](const ::testing::TestParamInfo<DescribeRow>& info) { return info.param.name; });

class GeocodeResultListTest : public ServiceCallFixture {};

TEST_F(GeocodeResultListTest, ReadsPositionsPropertiesAndAttributes)
{
    ar::Place p;
    // 510.0 lies beyond the range of degrees and must come back unchanged: the list neither clamps
    // nor wraps positions.
    p.longitude = 510.0;
    p.latitude = -30.5;
    p.properties = {{u"name", u"Opera"}};
    p.attributes = {{u"type", u"3"}, {u"PoiThemeID", u"12"}, {u"SYMBOL_ID", u"405"}, {u"LAYER_ID", u"9"}};
    ar::Place bare;
    GeocodeResultList list(nullptr, decodedResponse(ar::geocodingResponse({p, bare})));
    ASSERT_EQ(2, list.count());
    EXPECT_DOUBLE_EQ(510.0, list.longitude(0));
    EXPECT_DOUBLE_EQ(-30.5, list.latitude(0));
    EXPECT_EQ(1, list.propertyCount(0));
    EXPECT_EQ(u"name", std::u16string(list.propertyKey(0, 0).c_str()));
    EXPECT_EQ(u"Opera", std::u16string(list.propertyValue(0, 0).c_str()));
    int theme = 0, symbol = 0, layer = 0;
    // The return value is the item's type, 3; the other three numbers come back through the
    // reference arguments. The keys are found although their case is mixed.
    EXPECT_EQ(3, list.attributes(0, theme, symbol, layer));
    EXPECT_EQ(12, theme);
    EXPECT_EQ(405, symbol);
    EXPECT_EQ(9, layer);
    // The second place has no attributes: the result is -1 and theme keeps the 12 from the call
    // before, so callers must check the return value before using the other numbers.
    EXPECT_EQ(-1, list.attributes(1, theme, symbol, layer));
    EXPECT_EQ(12, theme);
    // Out of range: absent values, no text.
    for (int i : {-1, 2}) {
        // With two items, -1 and 2 are the nearest indices outside the list on either side.
        EXPECT_EQ(nullptr, list.item(i));
        EXPECT_EQ(0.0, list.longitude(i));
        EXPECT_EQ(0, list.propertyCount(i));
        String text;
        list.describe(i, text, nullptr, true);
        EXPECT_EQ(0, text.length());
    }
    // The item exists but has one property, so index 5 gives an empty key.
    EXPECT_EQ(u"", std::u16string(list.propertyKey(0, 5).c_str()));
}

TEST_F(GeocodeResultListTest, FieldsOfAnotherTypeAreAbsent)
{
    // Items whose coordinate is a text and whose properties are a string array.
    const ar::Node odd = ar::record(u"response", {ar::recordArray(
        u"Items", {ar::stringField(u"Coordinate", u""), ar::stringField(u"Name", u""),
                   ar::stringArray(u"Properties", {}), ar::intField(u"Attributes", 0)},
        {ar::record(u"", {ar::stringField(u"Coordinate", u"8.5"), ar::stringField(u"Name", u"x"),
                          ar::stringArray(u"Properties", {u"city"}), ar::intField(u"Attributes", 4)})})});
    GeocodeResultList list(nullptr, decodedResponse(odd));
    ASSERT_EQ(1, list.count());
    // The text "8.5" is not converted to a number; a coordinate of the wrong type counts as
    // missing.
    EXPECT_EQ(0.0, list.longitude(0));
    EXPECT_EQ(0, list.propertyCount(0));
    int theme = 0, symbol = 0, layer = 0;
    // The plain number 4 in Attributes is not taken for the type.
    EXPECT_EQ(-1, list.attributes(0, theme, symbol, layer));
    String text;
    list.describe(0, text, nullptr, true);
    // An item without usable parts still gets the line break, unlike an index out of range, which
    // adds nothing.
    EXPECT_EQ(u"\n", std::u16string(text.c_str()));
    // A response whose field 0 is no array has no items.
    GeocodeResultList none(nullptr, decodedResponse(ar::record(u"response", {ar::intField(u"Items", 3)})));
    EXPECT_EQ(0, none.count());
    // A null response is accepted and gives an empty list.
    GeocodeResultList empty(nullptr, nullptr);
    EXPECT_EQ(0, empty.count());
}

} // namespace
