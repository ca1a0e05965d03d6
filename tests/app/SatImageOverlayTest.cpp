// test-labels: threads
// The main panel's satellite overlay: the panel makes it from its skin as its child "SATIMAGEEXTENSION", and without an
// image server's address in the skin the overlay says so.
#include <gtest/gtest.h>

#include <string>

#include "MainPanelFixture.h"
#include "peloxmc/SatImageExtension.h"

namespace {

class SatImageOverlayTest : public MainPanelFixture {
protected:
    // The panel with the overlay over the served map; its address lines are added to the skin.
    void startOverlay(const std::string& addressLines)
    {
        startWith("C_SATIMAGEEXTENSION=com.tarnwell.peloxmc,SatImageExtension,#none,0,0,1\n"
              "R_SATIMAGEEXTENSION=0,0,1,1\nPRELOAD=SATIMAGEEXTENSION\n" +
              addressLines);
        ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
        ASSERT_NE(nullptr, main()->getSatImageExtension());
    }
};

} // namespace

// Without "SATIMAGE" in the skin the overlay logs so when its skin is set up.
TEST_F(SatImageOverlayTest, WithoutAnAddressTheOverlaySaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay(""));
    EXPECT_EQ(1, logged("SatImageComponent initialized BUT no URL entry was set"));
    EXPECT_EQ(0, main()->getSatImageExtension()->getUrlBase().length());
}
