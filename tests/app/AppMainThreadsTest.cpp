// test-labels: threads
// The whole client started and ended again on the default data set: the root panel's thread and the application's
// trigger run while the start-up dialogs come and go on the UI thread, and the end stops them before the widgets
// and modules go.
#include <gtest/gtest.h>

#include <string>

#include "app/AppMain.h"
#include "app/PeloxMCPanel.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mwt/MWTComponent.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"
#include "support/DefaultDataSet.h"
#include "support/TempDir.h"

namespace {

class AppMainThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::setDeviceRoot(root.path());
        plat::resetWindowSystem();
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        plat::setProcessStartsRecordedOnly(true);
        plat::clearRecordedProcessStarts();
    }
    void TearDown() override
    {
        if (main)
            main->shutDown();
        plat::resetWindowSystem();
        plat::setProcessStartsRecordedOnly(false);
        plat::clearRecordedProcessStarts();
        plat::setDeviceRoot("");
    }
    std::string log() const
    {
        return std::string(reinterpret_cast<const char*>(main->logSink->getBuffer()),
                           static_cast<size_t>(main->logSink->size()));
    }

    TempDir root;
    AppMain* main = nullptr;
};

TEST_F(AppMainThreadsTest, StartedAndEndedAgainWhileItsThreadsRun)
{
    ASSERT_TRUE(copyDefaultDataSet(root.file("Program Files/Ostrel")));
    for (const char* variant : {"default", "default.high"}) {
        const std::string skin = std::string("Program Files/Ostrel/skins/") + variant + "/mappanel.all.prop";
        root.write(skin, root.read(skin) + "C_SPLASH=mwt,MWTComponent,#none,0,0,3\nR_SPLASH=0,0,100,100\n");
    }
    root.write("Program Files/Ostrel/usrZov/config.txt", "term=yes\n");
    constexpr int ROUNDS = 3;
    const String folder(u"\\Program Files\\Ostrel\\");
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE(round);
        main = AppMain::startUp(String(u"UNZIPPEDRES=1 DPI=96"), &folder);
        ASSERT_TRUE(main->started) << log();
        ASSERT_NE(main->mainPanel, nullptr);
        // The splash closes on its event and the question whether to connect follows.
        plat::pumpUntilIdle();
        EXPECT_EQ(main->mainPanel->findChild(String(u"SPLASH")), nullptr) << log();
        EXPECT_NE(main->mainPanel->getTopDlg(), nullptr) << log();
        main->mainPanel->closeApplication();
        EXPECT_EQ(main->run(), 0);
        main->shutDown();
        main = nullptr;
    }
    EXPECT_TRUE(plat::recordedProcessStarts().empty());
}

}  // namespace
