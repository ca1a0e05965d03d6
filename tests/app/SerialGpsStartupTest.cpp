// The serial GPS provider made through the socket library's start-up: the start-up counted up and the clean-up down,
// the four failures with their log lines (any other silent), the provider made in every case, and the GPS handler
// making its serial provider this way.
#include "app/SerialGpsStartup.h"

#include <gtest/gtest.h>

#include <string>

#include "app/CommGpsProvider.h"
#include "app/GPSBthDummy.h"
#include "app/PeloxMCGpsHandler.h"
#include "peloxmc/ClientConfig.h"
#include "platform/net/SocketLibrary.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class SerialGpsStartupTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        plat::SocketLibraryScript::reset();
    }
    void TearDown() override
    {
        plat::SocketLibraryScript::reset();
        LoggedRuntimeTest::TearDown();
    }
};

TEST_F(SerialGpsStartupTest, EachStartUpCountsAndEachStopCountsDown)
{
    CommGpsProvider* first = createSerialGpsProvider(nullptr, nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, plat::socketLibraryStartCount());
    CommGpsProvider* second = createSerialGpsProvider(nullptr, nullptr);
    EXPECT_EQ(2, plat::socketLibraryStartCount());
    disposeSerialGpsProvider(second);
    EXPECT_EQ(1, plat::socketLibraryStartCount());
    startWinsock();
    EXPECT_EQ(2, plat::socketLibraryStartCount());
    stopWinsock();
    disposeSerialGpsProvider(nullptr);
    EXPECT_EQ(0, plat::socketLibraryStartCount());
    first->dispose();
    EXPECT_EQ(std::string::npos, logText().find("WSAStartup"));
}

struct FailureRow {
    int code;
    const char* line;
};

class SerialGpsStartupFailureTest : public SerialGpsStartupTest, public ::testing::WithParamInterface<FailureRow> {};

// The provider is made all the same; the start-up is not counted.
TEST_P(SerialGpsStartupFailureTest, AFailedStartUpLogsItsLineAndTheProviderIsStillMade)
{
    plat::SocketLibraryScript::failStartup(GetParam().code);
    CommGpsProvider* provider = createSerialGpsProvider(nullptr, nullptr);
    ASSERT_NE(nullptr, provider);
    EXPECT_EQ(0, plat::socketLibraryStartCount());
    const std::string log = logText();
    if (GetParam().line[0])
        EXPECT_NE(std::string::npos, log.find(GetParam().line)) << log;
    else
        EXPECT_EQ(std::string::npos, log.find("WSAStartup")) << log;
    provider->dispose();
}

INSTANTIATE_TEST_SUITE_P(Codes, SerialGpsStartupFailureTest,
                         ::testing::Values(FailureRow{10091, "WSAStartup failed: NOTREADY"},
                                           FailureRow{10092, "WSAStartup failed: VERNOTSUPPORTED"},
                                           FailureRow{10067, "WSAStartup failed: EPROCLIM"},
                                           FailureRow{10014, "WSAStartup failed: WSAFAULT"},
                                           FailureRow{10036, ""}));

// The handler's serial receiver is made through the start-up; the simulated one is not.
TEST_F(SerialGpsStartupTest, TheGpsHandlerMakesItsSerialProviderThroughTheStartUp)
{
    PeloxMCGpsHandler serial(nullptr, false);
    GpsDevice* device = serial.createGpsDevice(nullptr, nullptr);
    ASSERT_NE(nullptr, device);
    EXPECT_TRUE(device->instanceof(OID_COMMGPSPROVIDER));
    EXPECT_EQ(1, plat::socketLibraryStartCount());
    device->dispose();
    PeloxMCGpsHandler simulated(nullptr, true);
    device = simulated.createGpsDevice(nullptr, nullptr);
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(device->instanceof(OID_COMMGPSPROVIDER));
    EXPECT_EQ(1, plat::socketLibraryStartCount());
    device->dispose();
}

} // namespace
