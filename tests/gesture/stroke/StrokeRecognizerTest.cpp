// The stroke-recognition library: the code of a point sequence, and the gesture code of joined codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gesture/stroke/StrokeRecognizer.h"

namespace {

// The gesture code of one point sequence, as the gesture library asks for it; -2 when nothing was recognised.
int codeOf(const std::vector<int32_t>& points)
{
    char16_t codes[StrokeRecognizer::kCodeCapacity] = {};
    if (!StrokeRecognizer::recognize(points.data(), (int)points.size() / 2, codes))
        return -2;
    return StrokeRecognizer::takeAction(codes);
}

// Points around a circle of radius 40, in 24 steps, clockwise on the screen or not.
std::vector<int32_t> circle(bool clockwise)
{
    std::vector<int32_t> points;
    for (int i = 0; i <= 24; ++i) {
        const double t = (clockwise ? 1 : -1) * i * M_PI / 12;
        points.push_back((int32_t)std::lround(100 + 40 * std::cos(t)));
        points.push_back((int32_t)std::lround(100 + 40 * std::sin(t)));
    }
    return points;
}

TEST(StrokeRecognizerTest, EachKindOfStrokeHasItsCode)
{
    struct Row {
        const char* name;
        std::vector<int32_t> points;
        int expected;
    };
    const Row rows[] = {
        {"up", {50, 90, 51, 60, 50, 20}, StrokeRecognizer::UP},
        {"down", {50, 20, 49, 60, 50, 90}, StrokeRecognizer::DOWN},
        {"left", {90, 50, 60, 52, 20, 50}, StrokeRecognizer::LEFT},
        {"right", {20, 50, 60, 48, 90, 50}, StrokeRecognizer::RIGHT},
        {"down and right", {20, 20, 50, 50, 80, 80}, StrokeRecognizer::DOWN_RIGHT},
        {"up and left", {80, 80, 50, 50, 20, 20}, StrokeRecognizer::UP_LEFT},
        {"up and right", {20, 80, 50, 50, 80, 20}, StrokeRecognizer::UP_RIGHT},
        {"down and left", {80, 20, 50, 50, 20, 80}, StrokeRecognizer::DOWN_LEFT},
        {"a V drawn left to right", {20, 20, 50, 80, 80, 20}, StrokeRecognizer::BEND_CLOCKWISE},
        {"a V drawn right to left", {80, 20, 50, 80, 20, 20}, StrokeRecognizer::BEND_ANTICLOCKWISE},
        {"a clockwise loop", circle(true), StrokeRecognizer::LOOP_CLOCKWISE},
        {"an anticlockwise loop", circle(false), StrokeRecognizer::LOOP_ANTICLOCKWISE},
        {"one point", {30, 30}, StrokeRecognizer::TAP},
        {"a wiggle of 2 pixels", {30, 30, 32, 31, 31, 32}, StrokeRecognizer::TAP},
        // There and back along one line encloses nothing.
        {"there and back", {20, 50, 90, 50, 20, 50}, StrokeRecognizer::NO_ACTION},
        {"no points", {}, -2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, codeOf(row.points)) << row.name;
}

TEST(StrokeRecognizerTest, JoinedCodesActOnlyWhenTheyAgree)
{
    struct Row {
        const char* name;
        std::u16string codes;
        int expected;
    };
    // One character per stroke: 'A' + the stroke's code.
    const Row rows[] = {
        {"one right", u"D", StrokeRecognizer::RIGHT},
        {"two rights", u"DD", StrokeRecognizer::RIGHT},
        {"right and down", u"DB", StrokeRecognizer::NO_ACTION},
        {"taps", u"MMM", StrokeRecognizer::TAP},
        {"empty", u"", StrokeRecognizer::NO_ACTION},
        {"unknown", u"?", StrokeRecognizer::NO_ACTION},
        {"past the codes", u"Z", StrokeRecognizer::NO_ACTION},
        {"259 rights", std::u16string(259, u'D'), StrokeRecognizer::RIGHT},
        {"260 rights", std::u16string(260, u'D'), StrokeRecognizer::NO_ACTION},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, StrokeRecognizer::takeAction(row.codes.c_str())) << row.name;
    EXPECT_EQ(StrokeRecognizer::NO_ACTION, StrokeRecognizer::takeAction(nullptr));
}

}  // namespace
