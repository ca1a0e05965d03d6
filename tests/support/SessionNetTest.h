// Test fixture for sessions: the network runtime of NetTest plus the messaging context their requests run in.
#pragma once

#include "mnet/NetTestSupport.h"
#include "mutil/UtilContext.h"

class SessionNetTest : public NetTest {
protected:
    void startPackages() override {
        NetTest::startPackages();
        UtilContext::create();
    }
    void stopPackages() override {
        UtilContext::destroy();
        NetTest::stopPackages();
    }
};
