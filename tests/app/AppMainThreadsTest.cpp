// test-labels: threads
// The whole client started and ended again on the default data set: the root panel's thread and the application's
// trigger run while the start-up dialogs come and go on the UI thread, and the end stops them before the widgets
// and modules go.
#include <gtest/gtest.h>

#include <string>

#include "AppMainFixture.h"
#include "app/AppMain.h"
#include "app/PeloxMCPanel.h"
#include "mwt/MWTComponent.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"

namespace {

using AppMainThreadsTest = AppMainFixture;

TEST_F(AppMainThreadsTest, StartedAndEndedAgainWhileItsThreadsRun)
{
    dataSet();
    startUpDialogs("term=yes\n", false);
    constexpr int ROUNDS = 3;
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE(round);
        start(u"UNZIPPEDRES=1 DPI=96");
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
    EXPECT_TRUE(startsButTheIntro().empty());
}

}  // namespace
