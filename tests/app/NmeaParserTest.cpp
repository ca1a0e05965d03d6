// The NMEA parser over tables of sentences: GGA and RMC with their position, time, speed and status, sentences the
// parser refuses, missing and surplus fields, odd coordinate fields, and the kind of a sentence in raw data.
#include "app/NmeaParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the length from the string, not from a terminating zero, and passes on raw bytes, even the
// garbage row's invalid UTF-8.
String text(const std::string& s)
{
    String out;
    out.fromUTF8(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    return out;
}

const char* const RMC_SAMPLE = "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32";

TEST(NmeaParserTest, RmcGivesPositionSpeedCourseTimeAndStatus)
{
    // No test deletes the sentence parse returns, and each one reads it while its parser still
    // lives; keep that order in new tests.
    NmeaParser parser;
    NmeaSentence* s = parser.parse(text(RMC_SAMPLE));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getType(), NmeaSentence::RMC);
    auto* rmc = static_cast<RmcSentence*>(s);
    EXPECT_TRUE(rmc->talker.equals(u"GP"));
    // The two digits before the point belong to the minutes: 5032.1280 is 50 + 32.1280/60, and
    // 00703.3710 is 7 + 3.3710/60.
    EXPECT_NEAR(rmc->latitude, 50.535466667, 1e-9);
    EXPECT_NEAR(rmc->longitude, 7.056183333, 1e-9);
    EXPECT_EQ(rmc->latitudeHemisphere, u'N');
    EXPECT_EQ(rmc->longitudeHemisphere, u'E');
    // 27.65 times 1.85: the speed field is in knots and comes out in km/h with that rounded
    // factor.
    EXPECT_NEAR(rmc->speed, 51.1525, 1e-9);
    EXPECT_NEAR(rmc->course, 224.09, 1e-9);
    EXPECT_EQ(rmc->isVoid, 0);
    EXPECT_EQ(rmc->getStatus(), 2);
    // The date field 140705 is day, month, year: 14 July 2005. The two-digit year lands in the
    // 2000s, and months count from 1.
    EXPECT_EQ(rmc->time->getYear(), 2005);
    EXPECT_EQ(rmc->time->getMonth(), 7);
    EXPECT_EQ(rmc->time->getDate(), 14);
    EXPECT_EQ(rmc->time->getHours(), 11);
    EXPECT_EQ(rmc->time->getMinutes(), 46);
    EXPECT_EQ(rmc->time->getSeconds(), 1);
}

TEST(NmeaParserTest, VoidRmcHasStatusOne)
{
    NmeaParser parser;
    auto* rmc = static_cast<RmcSentence*>(
        parser.parse(text("$GPRMC,114601.000,V,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32")));
    // Casting a null pointer gives null, so a refused sentence is still caught here.
    ASSERT_NE(rmc, nullptr);
    EXPECT_EQ(rmc->isVoid, 1);
    EXPECT_EQ(rmc->getStatus(), 1);
}

TEST(NmeaParserTest, SouthAndWestAreNegativeAndVariationIsRead)
{
    NmeaParser parser;
    auto* rmc = static_cast<RmcSentence*>(
        parser.parse(text("$GPRMC,000000,A,3351.0000,S,15112.0000,W,0,0,010100,11.5,E*00")));
    ASSERT_NE(rmc, nullptr);
    EXPECT_NEAR(rmc->latitude, -33.85, 1e-9);
    EXPECT_NEAR(rmc->longitude, -151.2, 1e-9);
    EXPECT_EQ(rmc->latitudeHemisphere, u'S');
    EXPECT_EQ(rmc->longitudeHemisphere, u'W');
    EXPECT_NEAR(rmc->magneticVariation, 11.5, 1e-9);
}

struct GgaRow {
    const char* name;
    const char* sentence;
    int fixQualityField;
    int satellites;
    int status;
};

class GgaStatusTest : public ::testing::TestWithParam<GgaRow> {};

TEST_P(GgaStatusTest, StatusFollowsFixQualityAndSatellites)
{
    NmeaParser parser;
    NmeaSentence* s = parser.parse(text(GetParam().sentence));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getType(), NmeaSentence::GGA);
    auto* gga = static_cast<GgaSentence*>(s);
    EXPECT_EQ(gga->fixQualityField, GetParam().fixQualityField);
    EXPECT_EQ(gga->satellites, GetParam().satellites);
    EXPECT_EQ(gga->getStatus(), GetParam().status);
}

// At quality 1, five satellites give 3 but eight and nine give 2; at quality 2, three give 3 and
// six give 4; quality 0 gives 1. The no-fix row also leaves dilution and heights empty, and the
// last row shows that the identifier's case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Rows, GgaStatusTest,
    ::testing::Values(
        GgaRow{"GpsFewSatellites", "$GPGGA,123519,4807.038,N,01131.000,E,1,05,0.9,545.4,M,46.9,M,,*47", 1, 5, 3},
        GgaRow{"GpsManySatellites", "$GPGGA,123519,4807.038,N,01131.000,E,1,09,0.9,545.4,M,46.9,M,,*47", 1, 9, 2},
        GgaRow{"DifferentialSix", "$GPGGA,123519,4807.038,N,01131.000,E,2,06,0.9,545.4,M,46.9,M,,*47", 2, 6, 4},
        GgaRow{"DifferentialFew", "$GPGGA,123519,4807.038,N,01131.000,E,2,03,0.9,545.4,M,46.9,M,,*47", 2, 3, 3},
        GgaRow{"NoFix", "$GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,*47", 0, 0, 1},
        GgaRow{"LowerCaseIdentifier", "$gpgga,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*FF", 1, 8, 2}),
    [](const ::testing::TestParamInfo<GgaRow>& info) { return std::string(info.param.name); });

TEST(NmeaParserTest, GgaGivesTimeOfDayPositionAndDilution)
{
    NmeaParser parser;
    auto* gga = static_cast<GgaSentence*>(
        parser.parse(text("$GPGGA,123519,4807.038,N,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*47")));
    ASSERT_NE(gga, nullptr);
    EXPECT_NEAR(gga->latitude, 48.1173, 1e-9);
    EXPECT_NEAR(gga->longitude, -11.516666667, 1e-9);
    EXPECT_NEAR(gga->horizontalDilution, 0.9, 1e-9);
    // A GGA record carries a time but no date, so the year stays 1970.
    EXPECT_EQ(gga->time->getYear(), 1970);
    EXPECT_EQ(gga->time->getHours(), 12);
    EXPECT_EQ(gga->time->getMinutes(), 35);
    EXPECT_EQ(gga->time->getSeconds(), 19);
}

struct RefusedRow {
    const char* name;
    const char* sentence;
};

class RefusedSentenceTest : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedSentenceTest, ParsesToNothing)
{
    NmeaParser parser;
    EXPECT_EQ(parser.parse(text(GetParam().sentence)), nullptr);
}

// The first row is the RMC sample without its star and checksum, ShortIdentifier stops one letter
// early, and Garbage has stars and commas but no known identifier.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedSentenceTest,
    ::testing::Values(RefusedRow{"NoStar", "$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,"},
                      RefusedRow{"OtherType", "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74"},
                      RefusedRow{"NoDollar", "GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32"},
                      RefusedRow{"Empty", ""},
                      RefusedRow{"OnlyDollar", "$"},
                      RefusedRow{"ShortIdentifier", "$GPRM"},
                      RefusedRow{"Garbage", "$\x01\x02\xff junk ***,,,"}),
    [](const ::testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

TEST(NmeaParserTest, ChecksumIsNeverCompared)
{
    NmeaParser parser;
    // First two characters that are no hex digits, then none at all: what follows the star is
    // ignored, though the star itself is required, as the NoStar row shows.
    EXPECT_NE(parser.parse(text("$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*ZZ")), nullptr);
    EXPECT_NE(parser.parse(text("$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*")), nullptr);
}

struct CoordinateRow {
    const char* name;
    const char* field;
    double degrees;
};

class CoordinateFieldTest : public ::testing::TestWithParam<CoordinateRow> {};

TEST_P(CoordinateFieldTest, ReadsDegreesAndMinutes)
{
    NmeaParser parser;
    const std::string sentence =
        std::string("$GPGGA,000000,") + GetParam().field + ",N,00000.000,E,1,08,1.0,0,M,0,M,,*00";
    NmeaSentence* s = parser.parse(text(sentence));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->latitude, GetParam().degrees, 1e-9);
}

// The point anchors the split: up to two digits before it and the fraction are minutes, and
// whatever stands further left is degrees. So 12015.000 is 120 + 15/60 = 120.25, with no limit at
// 90, and .600 is 0.6/60 = 0.01. Without a point, 4830 gives 0.
INSTANTIATE_TEST_SUITE_P(Rows, CoordinateFieldTest,
                         ::testing::Values(CoordinateRow{"DegreesAndMinutes", "4830.000", 48.5},
                                           CoordinateRow{"ThreeDigitDegrees", "12015.000", 120.25},
                                           CoordinateRow{"NoDecimalPoint", "4830", 0.0},
                                           CoordinateRow{"Empty", "", 0.0},
                                           CoordinateRow{"OnlyMinutes", "30.000", 0.5},
                                           CoordinateRow{"PointFirst", ".600", 0.01},
                                           CoordinateRow{"OneMinuteDigit", "6.000", 0.1}),
                         [](const ::testing::TestParamInfo<CoordinateRow>& info) { return std::string(info.param.name); });

TEST(NmeaParserTest, MoreThanTwentyOneFieldsKeepsTheFirstTwentyOne)
{
    std::string sentence = "$GPGGA";
    // Each field holds its own index, so a kept field shows where it came from. Thirty are sent, 0
    // to 29; index 20 is the last one kept.
    for (int i = 0; i < 30; ++i)
        sentence += "," + std::to_string(i);
    sentence += "*00";
    NmeaParser parser;
    NmeaSentence* s = parser.parse(text(sentence));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->fields[0].equals(u"0"));
    EXPECT_TRUE(s->fields[NmeaSentence::MAX_FIELDS - 1].equals(u"20"));
}

TEST(NmeaParserTest, LastFieldEndsAtTheFirstStar)
{
    NmeaParser parser;
    // Ten fields stand before the star, so index 9 is the last; the 8 and 9 behind the star must
    // not become fields, comma or not.
    NmeaSentence* s = parser.parse(text("$GPRMC,1,A,2,N,3,E,4,5,6,7*8,9"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->fields[9].equals(u"7"));
    EXPECT_EQ(s->fields[10].length(), 0);
}

// A sentence cut short must not report the position of the sentence before it as its own.
TEST(NmeaParserTest, ShortSentenceKeepsNoFieldOfTheSentenceBefore)
{
    // One parser for both sentences, since a leftover could only show in the second parse.
    NmeaParser parser;
    ASSERT_NE(parser.parse(text("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47")), nullptr);
    NmeaSentence* s = parser.parse(text("$GPGGA,123520*47"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->latitude, 0.0);
    EXPECT_EQ(s->longitude, 0.0);
    EXPECT_EQ(s->fields[1].length(), 0);
    EXPECT_EQ(s->getStatus(), 1);
}

TEST(NmeaParserTest, OverlongInputIsParsedWithoutHarm)
{
    // A first field of 100000 digits, then far more commas than the 21 fields kept; the long field
    // must come through whole.
    std::string sentence = "$GPRMC," + std::string(100000, '9') + ",A," + std::string(50000, ',') + "*00";
    NmeaParser parser;
    NmeaSentence* s = parser.parse(text(sentence));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fields[0].length(), 100000);
}

struct KindRow {
    const char* name;
    const char* data;
    // How many bytes or characters may be looked at, which can be fewer than data holds; the rows
    // keep it within the text.
    int most;
    int kind;
};

class SentenceKindTest : public ::testing::TestWithParam<KindRow> {};

TEST_P(SentenceKindTest, BytesAndCharactersAgree)
{
    const KindRow& row = GetParam();
    const int length = static_cast<int>(std::strlen(row.data));
    EXPECT_EQ(NmeaParser::sentenceKind(reinterpret_cast<const uint8_t*>(row.data), row.most), row.kind);
    const String chars = text(row.data);
    EXPECT_EQ(NmeaParser::sentenceKind(chars.c_str(), row.most < length ? row.most : length), row.kind);
}

// The first dollar decides: in FirstDollarCounts the GSV identifier settles the kind although an
// RMC one follows. Bytes before the dollar are skipped, as in the Rmc row, and the six characters
// from the dollar on must lie within the limit: 5 misses, 6 matches.
INSTANTIATE_TEST_SUITE_P(Rows, SentenceKindTest,
                         ::testing::Values(KindRow{"Gga", "$GPGGA,1*00", 11, NmeaParser::KIND_GGA},
                                           KindRow{"Rmc", "xx$GPRMC,1*00", 13, NmeaParser::KIND_RMC},
                                           KindRow{"Gsv", "$GPGSV,1*00", 11, NmeaParser::OTHER},
                                           KindRow{"FirstDollarCounts", "$GPGSV$GPRMC", 12, NmeaParser::OTHER},
                                           KindRow{"CutByLength", "$GPRMC", 5, NmeaParser::OTHER},
                                           KindRow{"ExactLength", "$GPRMC", 6, NmeaParser::KIND_RMC},
                                           KindRow{"NoDollar", "GPRMC,1", 7, NmeaParser::OTHER}),
                         [](const ::testing::TestParamInfo<KindRow>& info) { return std::string(info.param.name); });

TEST(NmeaParserTest, ZeroEndsTheKindSearch)
{
    // An array, so that a zero can stand in the middle. sizeof gives all 8 bytes, so the RMC
    // identifier lies within the limit and only the zero before it can keep it from being found.
    const uint8_t data[] = {'x', 0, '$', 'G', 'P', 'R', 'M', 'C'};
    EXPECT_EQ(NmeaParser::sentenceKind(data, sizeof data), NmeaParser::OTHER);
}

}  // namespace
