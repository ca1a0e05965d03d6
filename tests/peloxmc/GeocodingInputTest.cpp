// test-labels: threads
// The address inputs headless, typed into by injected keys and taps: the record each form makes, the field that
// drives the search button, the country box from the skin's paired lists and the configuration, and the country
// stored on cancel (only one the user chose: a stored country stays otherwise).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peloxmc/SearchParams.h"
#include "GeoPanelFixture.h"

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

// The receiver of an input: the codes and the records it was handed (owned).
class InputRecorder : public UICommand {
public:
    InputRecorder() : UICommand(nullptr) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        codes.push_back(code);
        records.emplace_back(reinterpret_cast<SearchParams*>(value));
        return 1;
    }
    std::vector<int> codes;
    std::vector<std::unique_ptr<SearchParams>> records;
};

std::u16string text(const String* s) { return s ? std::u16string(s->c_str()) : u"(none)"; }

class GeocodingInputTest : public GeoPanelFixture {
protected:
    void TearDown() override
    {
        if (input)
            input->ui = nullptr;
        GeoPanelFixture::TearDown();
    }
    // The input of skin id opened for the recorder, as the pen panel opens it, with country stored (null: none).
    void openInput(const char16_t* id, const char16_t* country = nullptr)
    {
        openSearchPanel();
        if (country)
            clientApp->config.setCountry(String(country));
        panel->lock();
        input = dynamic_cast<MPenGC2InputPanel*>(geo()->createDlg(&recorder, String(id)));
        if (input)
            input->resetInput();
        panel->unlock();
        show();
        ASSERT_NE(nullptr, input);
    }
    // Taps field and types into it.
    void typeInto(const char16_t* field, const char* text)
    {
        tap(child(input, field));
        type(text);
    }
    std::u16string storedCountry() { return text(clientApp->config.getCountry()); }
    std::u16string selectedCountry()
    {
        ComboBox* box = input->countryBox;
        if (!box || box->selected < 0)
            return u"(none)";
        return box->popup->itemAt(box->selected).c_str();
    }

    InputRecorder recorder;
    MPenGC2InputPanel* input = nullptr;
};

TEST_F(GeocodingInputTest, TheCountryListsArePairedWithoutPlaceholdersAndFillTheBoxOnce)
{
    openInput(u"GC2INPUT", u"ke");
    ASSERT_EQ(3, input->countryIds.size());
    ASSERT_EQ(3, input->countryItems.size());
    EXPECT_EQ(u"Kenya", text(input->countryItemOf(String(u"ke"))));
    EXPECT_EQ(u"ng", text(input->countryIdOf(String(u"Nigeria"))));
    EXPECT_EQ(u"Kenya", selectedCountry());
    panel->lock();
    input->resetInput();
    panel->unlock();
    EXPECT_EQ(3, input->countryBox->popup->getRowCount()) << "a second opening adds nothing";
}

struct FormRow {
    const char* name;
    const char16_t* id;
    bool structured;
    const char16_t* searchText;
    const char16_t* street;
    const char16_t* district;
};

class GeocodingFormTest : public GeocodingInputTest, public ::testing::WithParamInterface<FormRow> {};

TEST_P(GeocodingFormTest, TheConfirmedInputBecomesTheRecordOfItsForm)
{
    const FormRow& row = GetParam();
    openInput(row.id, u"ng");
    typeInto(u"INP_CITY", "main");
    if (row.structured) {
        typeInto(u"INP_DISTRICT", "soho");
        if (MPenGC2QInputPanel* q = dynamic_cast<MPenGC2QInputPanel*>(input)) {
            typeInto(u"INP_PROVINCE", "gauteng");
            ASSERT_EQ(u"gauteng", std::u16string(q->provinceField->getText().c_str()));
        }
    }
    tap(input->searchButton);

    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.records[0]);
    const SearchParams& p = *recorder.records[0];
    EXPECT_EQ(std::u16string(row.searchText), p.searchText.c_str());
    EXPECT_EQ(std::u16string(row.street), p.street.c_str());
    EXPECT_EQ(std::u16string(row.district), p.district.c_str());
    EXPECT_EQ(u"ng", std::u16string(p.country.c_str()));
    EXPECT_EQ(u"ng", std::u16string(p.preferredCountry.c_str()));
    for (const String* field : {&p.searchText, &p.street, &p.district, &p.sta})
        EXPECT_EQ(-1, field->indexOf(String(u"gauteng"), 0)) << "the province is never sent";
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(u"ng", storedCountry());
}

INSTANTIATE_TEST_SUITE_P(Forms, GeocodingFormTest,
                         ::testing::Values(FormRow{"FreeText", u"GC2INPUT", false, u"main", u"", u""},
                                           FormRow{"Structured", u"GC2QINPUT", true, u"", u"main", u"soho"},
                                           FormRow{"SecondStructured", u"GC2QINPUT2", true, u"", u"main", u"soho"}),
                         [](const ::testing::TestParamInfo<FormRow>& info) { return info.param.name; });

TEST_F(GeocodingInputTest, OnAStructuredFormTheDistrictFieldDrivesTheButton)
{
    openInput(u"GC2QINPUT");
    typeInto(u"INP_CITY", "main");
    EXPECT_TRUE(input->searchButton->isDisabled()) << "the city field's text does not count";
    typeInto(u"INP_DISTRICT", "s");
    EXPECT_TRUE(input->searchButton->isDisabled());
    type("o");
    EXPECT_FALSE(input->searchButton->isDisabled());
}

TEST_F(GeocodingInputTest, AnEmptyCityFieldConfirmsWithoutARecord)
{
    openInput(u"GC2QINPUT2");
    typeInto(u"INP_DISTRICT", "soho");
    pressKey(KEY_ENTER);
    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    EXPECT_EQ(nullptr, recorder.records[0]);
}

// A stored country the skin does not list selects nothing; it is the user's all the same: it stays stored and is
// the one searched in.
TEST_F(GeocodingInputTest, AStoredCountryThatIsNotListedSelectsNothingAndStays)
{
    openInput(u"GC2INPUT", u"fr");
    EXPECT_EQ(u"(none)", selectedCountry());
    typeInto(u"INP_CITY", "main");
    pressKey(KEY_ENTER);
    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.records[0]);
    EXPECT_EQ(u"fr", std::u16string(recorder.records[0]->country.c_str()));
    EXPECT_EQ(u"fr", storedCountry());
}

TEST_F(GeocodingInputTest, CancellingStillStoresTheChosenCountry)
{
    openInput(u"GC2INPUT", u"ke");
    panel->lock();
    input->countryBox->select(input->countryBox->popup->indexOf(input->countryItemOf(String(u"ng"))), true);
    panel->unlock();
    typeInto(u"INP_CITY", "main");
    pressKey(KEY_ESCAPE);
    ASSERT_EQ(std::vector<int>{5}, recorder.codes);
    EXPECT_EQ(nullptr, recorder.records[0]);
    EXPECT_EQ(u"ng", storedCountry());
}

// Without country lists nothing is chosen: a Cancel leaves the stored country, and without one stored a search goes
// to the default country, which is not stored.
TEST_F(GeocodingInputTest, WithoutCountryListsTheStoredCountryStays)
{
    root.write("app/skins/test/gc2input.prop", geotest::inputSkin("", "", false));
    openInput(u"GC2INPUT", u"ke");
    EXPECT_EQ(0, input->countryIds.size());
    typeInto(u"INP_CITY", "main");
    tap(child(input, u"BTN_CANCEL"));
    ASSERT_EQ(std::vector<int>{5}, recorder.codes);
    EXPECT_EQ(u"ke", storedCountry());
}

TEST_F(GeocodingInputTest, WithoutCountryListsOrAStoredOneTheDefaultCountryIsSent)
{
    root.write("app/skins/test/gc2input.prop", geotest::inputSkin("", "", false));
    openInput(u"GC2INPUT");
    typeInto(u"INP_CITY", "main");
    pressKey(KEY_ENTER);
    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.records[0]);
    EXPECT_EQ(u"za", std::u16string(recorder.records[0]->country.c_str()));
    EXPECT_EQ(u"(none)", storedCountry());
}

} // namespace
