// The network context of slot 4 and the proxy setting.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "mnet/MNET.h"
#include "mnet/NetContext.h"

namespace {

// Checks that MNET::init and MNET::deinit fill and empty the network slot of GlobalContext, and
// that setProxy stores its values in the context found there. The fixture starts a new context for
// each test, so a proxy set in one does not reach the other.
class NetContextTest : public NetTest {};

}  // namespace

TEST_F(NetContextTest, initFillsSlotFourAndDeinitEmptiesIt) {
    NetContext* context = MNET::getNetContext();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, GlobalContext::getSlot(GlobalContext::SLOT_NET));
    EXPECT_EQ(nullptr, context->defaultAddress);
    EXPECT_EQ(0, context->proxyHost.length());
    EXPECT_EQ(0, context->proxyPort);
    MNET::deinit();
    EXPECT_EQ(nullptr, GlobalContext::getSlot(GlobalContext::SLOT_NET));
    // The fixture calls deinit again after the test, so the context is put back first.
    MNET::init();
}

TEST_F(NetContextTest, proxySetting) {
    MNET::setProxy(String("proxy.local"), 8080);
    EXPECT_TRUE(MNET::getNetContext()->proxyHost.equals(u"proxy.local"));
    EXPECT_EQ(8080, MNET::getNetContext()->proxyPort);

    // Preset values show what getSystemProxy writes: the port goes from 99 to 0 and the host is
    // left alone.
    String host("unchanged");
    int port = 99;
    MNET::getSystemProxy(host, port);
    EXPECT_EQ(0, port);
    EXPECT_TRUE(host.equals(u"unchanged"));
    MNET::releaseConnection();
}
