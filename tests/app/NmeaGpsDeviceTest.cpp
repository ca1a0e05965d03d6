// The NMEA device base over a device whose text the test sets: fix quality from GGA and RMC records, the previous
// quality kept for text that is no sentence, one parse per new text, the position of the current sentence.
#include "app/NmeaGpsDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A device whose latest text is whatever the test gives it.
class TextDevice : public NmeaGpsDevice {
public:
    TextDevice() : NmeaGpsDevice(nullptr, nullptr) {}
    ~TextDevice() override = default;

    // Stores the text and clears the base's parsed flag, so that the next query reads it through
    // getSentenceText. Without the reset the device would go on answering from the text before.
    void arrive(const char* sentence)
    {
        latest = sentence;
        parsed = false;
    }
    // Counts the reads of the text; a query answered from an already parsed sentence must leave it
    // unchanged.
    int textReads = 0;

    // The device deletes itself, so it must come from new and be disposed of just once, which
    // DevicePtr does below.
    void dispose() override { delete this; }
    bool canAutoConnect(int) override { return false; }
    void autoConnect() override {}
    bool hasDevice() override { return false; }
    bool loadDeviceCfg(const MCHAR*, MCHAR*, int) override { return false; }
    void storeDeviceCfg(const MCHAR*, const MCHAR*) override {}
    MCHAR** queryDevices(int) override { return nullptr; }
    bool selectDevice(const MCHAR*) override { return false; }
    void open(unsigned int) override {}
    void close() override {}
    bool requestPosition() override { return false; }
    void getSentenceText(String& out) override
    {
        ++textReads;
        out = latest;
    }

private:
    String latest;
};

struct DeviceDeleter {
    void operator()(TextDevice* d) const { d->dispose(); }
};
using DevicePtr = std::unique_ptr<TextDevice, DeviceDeleter>;

// Only the fix quality and the satellite count vary, the sixth and seventh fields after the
// identifier: gga(1, 5) has "E,1,5,0.9". The checksum stays 47 whatever they are, since the parser
// does not compare it.
std::string gga(int quality, int satellites)
{
    return "$GPGGA,123519,4807.038,N,01131.000,E," + std::to_string(quality) + "," + std::to_string(satellites) +
           ",0.9,545.4,M,46.9,M,,*47";
}

struct QualityRow {
    const char* name;
    int quality;
    int satellites;
    int fixQuality;
};

class DeviceFixQualityTest : public ::testing::TestWithParam<QualityRow> {};

TEST_P(DeviceFixQualityTest, GgaRecordGivesTheDeviceQuality)
{
    DevicePtr device(new TextDevice);
    const std::string sentence = gga(GetParam().quality, GetParam().satellites);
    device->arrive(sentence.c_str());
    EXPECT_EQ(device->getFixQuality(), GetParam().fixQuality);
}

// The device's value is not simply the record's getStatus: quality 1 with nine satellites gives 3
// here, while the parser's table expects 2. Nor does it rise with the satellites: at quality 1,
// five, six and nine give 3, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceFixQualityTest,
                         ::testing::Values(QualityRow{"GpsFiveSatellites", 1, 5, 3},
                                           QualityRow{"GpsSixSatellites", 1, 6, 2},
                                           QualityRow{"GpsNineSatellites", 1, 9, 3},
                                           QualityRow{"DifferentialSixSatellites", 2, 6, 4},
                                           QualityRow{"DifferentialEightSatellites", 2, 8, 3},
                                           QualityRow{"NoFixManySatellites", 0, 9, 1}),
                         [](const ::testing::TestParamInfo<QualityRow>& info) { return std::string(info.param.name); });

TEST(NmeaGpsDeviceTest, StartsIdleWithoutQualityOrSentence)
{
    DevicePtr device(new TextDevice);
    EXPECT_EQ(device->getConnectionState(), GpsDevice::IDLE);
    // 0 stands for no sentence judged yet; a record without a fix gives 1.
    EXPECT_EQ(device->getFixQuality(), 0);
    EXPECT_EQ(device->getSentence(), nullptr);
    EXPECT_TRUE(device->instanceof(256));
}

TEST(NmeaGpsDeviceTest, TextThatIsNoSentenceKeepsThePreviousQuality)
{
    DevicePtr device(new TextDevice);
    device->arrive("$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32");
    ASSERT_EQ(device->getFixQuality(), 2);
    device->arrive("$GPGSV,3,1,11,03,03,111,00*74");
    EXPECT_EQ(device->getFixQuality(), 2);
    // The first record again without its star and checksum, which is enough for the parser to
    // refuse it.
    device->arrive("$GPRMC,114601.000,A,5032.1280,N,00703.3710,E,27.65,224.09,140705,,");
    EXPECT_EQ(device->getFixQuality(), 2);
    // The quality outlives its sentence: the refused text leaves no current sentence, yet the 2
    // stays.
    EXPECT_EQ(device->getSentence(), nullptr);
}

TEST(NmeaGpsDeviceTest, ParsesOncePerNewText)
{
    DevicePtr device(new TextDevice);
    device->arrive("$GPRMC,114601.000,V,5032.1280,N,00703.3710,E,27.65,224.09,140705,,*32");
    EXPECT_EQ(device->getFixQuality(), 1);
    EXPECT_EQ(device->getFixQuality(), 1);
    NmeaSentence* s = device->getSentence();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getType(), NmeaSentence::RMC);
    EXPECT_EQ(device->textReads, 1);
}

TEST(NmeaGpsDeviceTest, PositionComesFromTheCurrentSentenceAndStaysWithoutOne)
{
    DevicePtr device(new TextDevice);
    // Start values that are neither zero nor the later position, so that any write without a
    // sentence would show.
    double longitude = -1.0;
    double latitude = -2.0;
    device->getPosition(longitude, latitude);
    EXPECT_EQ(longitude, -1.0);
    EXPECT_EQ(latitude, -2.0);
    // Latitude 50 + 30/60 = 50.5, turned negative by S; longitude 7 + 15/60 = 7.25, turned
    // negative by W.
    device->arrive("$GPRMC,114601.000,A,5030.0000,S,00715.0000,W,0,0,140705,,*32");
    ASSERT_NE(device->getSentence(), nullptr);
    device->getPosition(longitude, latitude);
    EXPECT_NEAR(longitude, -7.25, 1e-9);
    EXPECT_NEAR(latitude, -50.5, 1e-9);
}

TEST(NmeaGpsDeviceTest, SettingsTableStartsEmptyAndKeepsWhatIsSet)
{
    DevicePtr device(new TextDevice);
    String fallback(u"none");
    EXPECT_EQ(device->getProperty(String(u"baud")), nullptr);
    // Compared by address: the caller's own fallback comes back, not a copy, so it must outlive
    // the use of the result.
    EXPECT_EQ(device->getProperty(String(u"baud"), &fallback), &fallback);
    device->setProperty(String(u"baud"), String(u"4800"));
    ASSERT_NE(device->getProperty(String(u"baud")), nullptr);
    EXPECT_TRUE(device->getProperty(String(u"baud"))->equals(u"4800"));
}

TEST(NmeaGpsDeviceTest, FreeDeviceListFreesAndClears)
{
    DevicePtr device(new TextDevice);
    // The array and each string come from new[] because freeDeviceList frees them all; the null
    // entry marks the end, since no count is passed.
    MCHAR** list = new MCHAR*[3];
    list[0] = new MCHAR[4]{u'a', u'b', u'c', 0};
    list[1] = new MCHAR[2]{u'd', 0};
    list[2] = nullptr;
    device->freeDeviceList(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(device->getPort(), nullptr);
}

}  // namespace
