// The socket library's counted start-up: start-ups count up, clean-ups down, and a failure a test sets is answered
// and not counted.
#include "platform/net/SocketLibrary.h"

#include <gtest/gtest.h>

namespace {

class SocketLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SocketLibraryScript::reset(); }
    void TearDown() override { plat::SocketLibraryScript::reset(); }
};

TEST_F(SocketLibraryTest, StartUpsCountUpAndCleanUpsDown)
{
    EXPECT_EQ(0, plat::socketLibraryStartup(plat::SOCKET_LIBRARY_VERSION));
    EXPECT_EQ(0, plat::socketLibraryStartup(plat::SOCKET_LIBRARY_VERSION));
    EXPECT_EQ(2, plat::socketLibraryStartCount());
    EXPECT_EQ(0, plat::socketLibraryCleanup());
    EXPECT_EQ(1, plat::socketLibraryStartCount());
    EXPECT_EQ(0, plat::socketLibraryCleanup());
    EXPECT_EQ(plat::SOCKET_E_NOTINITIALISED, plat::socketLibraryCleanup());
    EXPECT_EQ(0, plat::socketLibraryStartCount());
}

TEST_F(SocketLibraryTest, AFailedStartUpIsAnsweredAndNotCounted)
{
    plat::SocketLibraryScript::failStartup(plat::SOCKET_E_SYSNOTREADY);
    EXPECT_EQ(plat::SOCKET_E_SYSNOTREADY, plat::socketLibraryStartup(plat::SOCKET_LIBRARY_VERSION));
    EXPECT_EQ(0, plat::socketLibraryStartCount());
    plat::SocketLibraryScript::failStartup(0);
    // Version 1.1 is older than the library offers.
    EXPECT_EQ(plat::SOCKET_E_VERNOTSUPPORTED, plat::socketLibraryStartup(0x101));
    EXPECT_EQ(0, plat::socketLibraryStartup(plat::SOCKET_LIBRARY_VERSION));
    EXPECT_EQ(1, plat::socketLibraryStartCount());
}

} // namespace
