/*
 * Checks how a phone number is taken out of a marker's text and dialled after a question.
 * accepts() parses the text and leaves the number and its parts in the handler, where the getters
 * and run() find them. run() opens a box on the fixture's face, and handleEvent() closes it with
 * the user's answer. The face records boxes and calls, which the tests read back.
 */
#include "peloxmc/MarkerTextActionHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "CommandPanelFixture.h"

namespace {

class MarkerTextActionHandlerTest : public CommandPanelFixture {};

TEST_F(MarkerTextActionHandlerTest, TakesTheNumberAfterThePlus)
{
    struct Row {
        const char16_t* text;
        bool accepted;
        const char16_t* number;
        const char16_t* group;
        const char16_t* rest;
    };
    // The first group ends at the first non-digit after the plus, and later digits are joined into
    // the rest: "+49-(0)30 1234" gives 49 and 0301234. "+4" has no rest and is refused, yet its
    // parts remain readable.
    const Row rows[] = {
        {u"+1 2 3", true, u"+123", u"1", u"23"},
        {u"Tel +41 44 123 45 67", true, u"+41441234567", u"41", u"441234567"},
        {u"Tel 044 123", false, u"", u"", u""},
        {u"+4", false, u"+4", u"4", u""},
        {u"Fax: +49-(0)30 1234", true, u"+490301234", u"49", u"0301234"},
    };
    // One handler serves all rows, so each accepts() must replace the previous result: the third
    // row expects empty strings after a full number.
    MarkerTextActionHandler action(face);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        EXPECT_EQ(row.accepted, action.accepts(String(row.text)));
        EXPECT_EQ(std::u16string(row.number), action.getNumber().c_str());
        EXPECT_EQ(std::u16string(row.group), action.getFirstGroup().c_str());
        EXPECT_EQ(std::u16string(row.rest), action.getRest().c_str());
    }
    EXPECT_TRUE(action.instanceof(MarkerTextActionHandler::OID_MARKERACTION));
}

// Run asks first; yes dials the number, any other answer only closes the box. Clones keep the number.
TEST_F(MarkerTextActionHandlerTest, AsksBeforeDialling)
{
    MarkerTextActionHandler prototype(face);
    ASSERT_TRUE(prototype.accepts(String(u"Tel +41 44 123 45 67")));
    // The clone never sees the text itself; its number comes from the prototype.
    std::unique_ptr<MarkerTextActionHandler> action(prototype.clone());
    for (const char16_t* button : {u"BTN_NO", u"BTN_YES"}) {
        action->run();
        ASSERT_EQ(1u, face->open.size());
        EXPECT_EQ(u"MYPELOX_ASKUSER:Call: +41441234567", face->boxes().back());
        EXPECT_EQ(1, action->handleEvent(std::u16string(button) == u"BTN_YES" ? 4 : 5,
                                         reinterpret_cast<MWORD>(button), face->open.front()));
        EXPECT_TRUE(face->open.empty());
    }
    // Two rounds leave one call, so the BTN_NO round dialled nothing.
    EXPECT_EQ((std::vector<std::u16string>{u"+41441234567"}), face->calls);
}

} // namespace
