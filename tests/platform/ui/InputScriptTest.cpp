// The input script's reader: every step as written, comments and blank lines, and the faults it names by line.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/InputScript.h"
#include "platform/ui/WindowSystem.h"

using namespace plat;

namespace {

// A point of a stroke is two numbers, so 33 copies of " 1 2" make the stroke with one point too
// many in the fault table.
std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(InputScriptTest, ReadsEveryStepWithItsLine)
{
    const std::string text = "# the map at start\r\n"
                             "tap 240 320\r\n"
                             "\n"
                             "   # indented comment\n"
                             "drag 10 20 300 400\n"
                             "rdrag  0 0\t32767 5\n"
                             "key Enter\n"
                             "key plus\n"
                             "key minus\n"
                             "key q\n"
                             "key 7\n"
                             "key F2\n"
                             "type Main Street 5 # not a comment\n"
                             "idle\n"
                             "idle 2500\n"
                             "wait 1\n"
                             "shot shots/start screen.png\n"
                             "await 5 6 00fF80 3000\n"
                             "await 7 8 0A0b0C\n"
                             "close";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, error)) << error;
    ASSERT_EQ(17u, script.steps.size());
    const auto& s = script.steps;

    EXPECT_EQ(InputStep::TAP, s[0].kind);
    EXPECT_EQ(2, s[0].line);
    EXPECT_EQ(240, s[0].x1);
    EXPECT_EQ(320, s[0].y1);

    EXPECT_EQ(InputStep::DRAG, s[1].kind);
    EXPECT_EQ(5, s[1].line);
    // The extra parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separators between the macro's arguments.
    EXPECT_EQ((std::vector<int>{10, 20, 300, 400}), (std::vector<int>{s[1].x1, s[1].y1, s[1].x2, s[1].y2}));
    EXPECT_EQ(InputStep::RIGHT_DRAG, s[2].kind);
    // The words of this step are parted by two spaces and by a tab, and 32767 is the largest
    // coordinate taken; the fault table refuses 32768.
    EXPECT_EQ((std::vector<int>{0, 0, 32767, 5}), (std::vector<int>{s[2].x1, s[2].y1, s[2].x2, s[2].y2}));

    // Named keys, the window's "+" and "-", a letter as its capital, a digit, a soft key.
    EXPECT_EQ(InputStep::KEY, s[3].kind);
    EXPECT_EQ(KEY_RETURN, s[3].key);
    EXPECT_EQ('+', s[4].key);
    // Minus gives 0xBD and not its character code 0x2D, while plus gives its own character code.
    // The two can't share one rule.
    EXPECT_EQ(0xBD, s[5].key);
    EXPECT_EQ('Q', s[6].key);
    EXPECT_EQ('7', s[7].key);
    EXPECT_EQ(InputStep::SOFT_KEY, s[8].kind);
    // What the key field holds depends on the kind: for a soft key it is the number after the F,
    // so "F2" gives 2.
    EXPECT_EQ(2, s[8].key);

    // The text is the rest of the line, "#" and all.
    EXPECT_EQ(InputStep::TYPE, s[9].kind);
    EXPECT_EQ("Main Street 5 # not a comment", s[9].text);

    EXPECT_EQ(InputStep::IDLE, s[10].kind);
    // A bare "idle" falls back to the default time. The second await below leaves out its time too
    // and gets the same default.
    EXPECT_EQ(InputScript::kDefaultIdleMs, s[10].ms);
    EXPECT_EQ(2500, s[11].ms);
    EXPECT_EQ(InputStep::WAIT, s[12].kind);
    EXPECT_EQ(1, s[12].ms);
    EXPECT_EQ(InputStep::SHOT, s[13].kind);
    // A path may hold spaces, because it is read as the rest of the line and not as one word.
    EXPECT_EQ("shots/start screen.png", s[13].text);
    EXPECT_EQ(InputStep::AWAIT, s[14].kind);
    EXPECT_EQ(5, s[14].x1);
    EXPECT_EQ(6, s[14].y1);
    // The digits may be of either case and are read from the highest down, so "00fF80" gives
    // 0x00FF80.
    EXPECT_EQ(0x00FF80u, s[14].color);
    EXPECT_EQ(3000, s[14].ms);
    EXPECT_EQ(0x0A0B0Cu, s[15].color);
    EXPECT_EQ(InputScript::kDefaultIdleMs, s[15].ms);
    EXPECT_EQ(InputStep::CLOSE, s[16].kind);
    EXPECT_EQ(20, s[16].line);
}

// A right tap is a tap of the right button: its own kind, with the point of a tap.
TEST(InputScriptTest, ARightTapIsReadLikeATap)
{
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("rtap 12 34\ntap 5 6\n", error)) << error;
    ASSERT_EQ(2u, script.steps.size());
    EXPECT_EQ(InputStep::RIGHT_TAP, script.steps[0].kind);
    EXPECT_EQ(12, script.steps[0].x1);
    EXPECT_EQ(34, script.steps[0].y1);
    // The plain tap after the right tap shows that the button isn't carried over from one step to
    // the next.
    EXPECT_EQ(InputStep::TAP, script.steps[1].kind);
}

TEST(InputScriptTest, AnEmptyScriptHasNoSteps)
{
    // Parsing succeeds here and still yields no steps, so a caller must tell a fault by the
    // returned value and not by an empty list.
    for (const char* text : {"", "\n\n", "# nothing\n  \t\n"}) {
        InputScript script;
        std::string error;
        EXPECT_TRUE(script.parse(text, error)) << text;
        EXPECT_TRUE(script.steps.empty()) << text;
    }
}

// A stroke keeps its points in order, x and y by turns, from two up to the most a stroke takes.
TEST(InputScriptTest, AStrokeKeepsItsPointsInOrder)
{
    // Point i is (i, 2 * i), so the numbers run 0 0 1 0 and so on only if the order is lost; in
    // order they begin 0 0 1 2 2 4. The line must also stay within the 1024 bytes a script line
    // may have, should the most points ever be raised.
    std::string longest = "stroke";
    for (int i = 0; i < InputScript::kMaxStrokePoints; ++i)
        longest += " " + std::to_string(i) + " " + std::to_string(2 * i);
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("stroke 80 140 160 140\nstroke 80 140 160 140 160 220 80 220 80 140\n" + longest, error))
        << error;
    ASSERT_EQ(3u, script.steps.size());
    for (const InputStep& step : script.steps)
        EXPECT_EQ(InputStep::STROKE, step.kind);
    EXPECT_EQ((std::vector<int>{80, 140, 160, 140}), script.steps[0].path);
    // The last point equals the first. A closed stroke keeps both, so repeated points must not be
    // dropped.
    EXPECT_EQ((std::vector<int>{80, 140, 160, 140, 160, 220, 80, 220, 80, 140}), script.steps[1].path);
    // The path counts coordinates and not points, hence twice the number of points.
    EXPECT_EQ(2u * InputScript::kMaxStrokePoints, script.steps[2].path.size());
    EXPECT_EQ(3, script.steps[2].line);
}

TEST(InputScriptTest, FaultsAreNamedByLineAndLeaveNoSteps)
{
    struct Case {
        const char* name;
        // A std::string and not a plain pointer, since one case holds a zero byte and others are
        // built to a length.
        std::string text;
        // Only the beginning of the message is compared, so a case may give a shortened one.
        const char* error;
    };
    // Several cases sit just past a limit. "type " and 1020 letters make 1025 bytes, one over
    // 1024, and 65537 newlines are one byte over the script's limit; that fault names no line. The
    // wait of ten digits is worth 1 and is still refused, so the number of digits counts as well
    // as the value. The zero byte's text gives its length, 17, because a string made from the
    // pointer alone would end after "tap 1". The character 195 is the first byte of a two-byte
    // letter, reported without a sign.
    const Case cases[] = {
        {"unknown step", "tap 1 2\nswipe 1 2 3 4\n", "line 2: no step is called \"swipe\""},
        {"missing coordinate", "tap 1\n", "line 1: tap takes 2 screen coordinates"},
        {"coordinate too large", "drag 1 2 3 32768\n", "line 1: drag takes 4 screen coordinates"},
        {"negative coordinate", "tap -1 2\n", "line 1: tap takes 2"},
        {"number with letters", "rdrag 1 2 3 4x\n", "line 1: rdrag takes 4"},
        {"word too many", "tap 1 2 3\n", "line 1: more than tap takes"},
        {"right tap without its point", "rtap 7\n", "line 1: rtap takes 2 screen coordinates"},
        {"close with a word", "close now\n", "line 1: more than close takes"},
        {"stroke of one point", "stroke 1 2\n", "line 1: stroke takes 2 to 32 points"},
        {"stroke with half a point", "stroke 1 2 3 4 5\n", "line 1: stroke takes 2 to 32 points"},
        {"stroke with a negative coordinate", "stroke 1 2 3 -4\n", "line 1: stroke takes 2 to 32 points"},
        {"stroke of too many points", "stroke" + repeated(" 1 2", 33) + "\n", "line 1: stroke takes 2 to 32 points"},
        {"unknown key", "key hyper\n", "line 1: no key is named \"hyper\""},
        {"key without a name", "key\n", "line 1: key takes a key name"},
        {"two keys", "key a b\n", "line 1: more than key takes"},
        {"text no key types", "type caf\xc3\xa9\n", "line 1: no key types the character 195"},
        {"tab in the text", "type a\tb\n", "line 1: no key types the character 9"},
        {"empty text", "type\n", "line 1: type takes a text"},
        {"idle of 0 ms", "idle 0\n", "line 1: idle takes milliseconds from 1 to 600000"},
        {"wait without time", "\nwait\n", "line 2: wait takes milliseconds"},
        {"wait too long", "wait 600001\n", "line 1: wait takes milliseconds"},
        {"wait with ten digits", "wait 0000000001\n", "line 1: wait takes milliseconds"},
        {"await without a colour", "await 1 2\n", "line 1: await takes a colour as six hexadecimal digits"},
        {"await with a colour not hexadecimal", "await 1 2 12345G\n", "line 1: await takes a colour"},
        {"await with a short colour", "await 1 2 12345\n", "line 1: await takes a colour"},
        {"await of 0 ms", "await 1 2 123456 0\n", "line 1: await takes milliseconds from 1 to 600000"},
        {"await without a point", "await 123456\n", "line 1: await takes 2 screen coordinates"},
        {"shot without a path", "shot\n", "line 1: shot takes a file path"},
        {"zero byte", std::string("tap 1 2\ntap 1\0 2\n", 17), "line 2: holds a zero byte"},
        {"long line", "type " + std::string(1020, 'a') + "\n", "line 1: longer than 1024 bytes"},
        {"long script", std::string(64 * 1024 + 1, '\n'), "the script is longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputScript script;
        std::string error;
        // A good script is read first, so that there is a step to lose: the empty list below then
        // proves that a failed parse clears what an earlier one left.
        ASSERT_TRUE(script.parse("tap 1 1\n", error));
        EXPECT_FALSE(script.parse(c.text, error));
        // Position 0 means the message starts with the expected words; text found later in it, or
        // not at all, gives another value.
        EXPECT_EQ(0u, error.find(c.error)) << error;
        EXPECT_TRUE(script.steps.empty());
    }
}

TEST(InputScriptTest, EveryPrintableCharacterHasAKeyAndNothingElseHasOne)
{
    for (int c = 1; c < 256; ++c) {
        int key = 0;
        bool shift = false;
        // The space, 0x20, counts as printable, and 0x7F doesn't: 95 characters in all.
        const bool printable = c >= 0x20 && c < 0x7F;
        // Where char is signed, the cast turns values from 128 up into negative ones, for example
        // 195 into -61. These must be refused too, and not be used as an index or taken for small
        // codes.
        EXPECT_EQ(printable, InputScript::keyOfCharacter((char)c, key, shift)) << c;
        if (printable) {
            EXPECT_TRUE(key > 0 && key < 256) << c;
        }
    }
}

} // namespace
