// The intro program: a stored non-zero choice ends it at once, before any window; otherwise (no value, 0, a hive
// that cannot be read) the intro screen is shown until the dialog ends.
#include "intro/IntroApp.h"

#include "intro/IntroScreenFixture.h"
#include "platform/ui/ShellScreen.h"

namespace {

class IntroAppTest : public IntroScreenFixture {
protected:
    // The program's run; a quit message waits in the queue, so that a dialog it shows ends at once.
    bool run()
    {
        plat::postQuitMessage(0);
        IntroApp app(u"VantlyDlg");
        return app.initInstance();
    }
};

TEST_F(IntroAppTest, AStoredChoiceEndsTheProgramBeforeAnyWindow)
{
    for (int value : {1, 2, -1}) {
        plat::resetWindowSystem();
        plat::clearRecordedProcessExits();
        storeDontShow(value);
        EXPECT_FALSE(run()) << value;
        EXPECT_EQ(std::vector<int>{0}, plat::recordedProcessExits()) << value;
        EXPECT_TRUE(plat::isTaskBarShown()) << value;
        EXPECT_EQ(0, plat::findWindow(u"Dialog", nullptr)) << value;
        EXPECT_TRUE(plat::shellExtraControlsReady()) << value;
    }
}

TEST_F(IntroAppTest, WithoutAStoredChoiceTheIntroIsShown)
{
    struct Row {
        const char* name;
        std::string hive;
        bool folder;
    };
    const Row rows[] = {
        {"no hive", "", false},
        {"zero", "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t0\n", false},
        {"another program's value", "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\Other\\SETTINGS\tDontShow\t4\t1\n",
         false},
        {"a hive that cannot be read", "", true},
    };
    for (const Row& row : rows) {
        plat::resetWindowSystem();
        std::remove(root.file("registry.txt").c_str());
        if (row.folder)
            root.write("registry.txt/inside", "");
        else if (!row.hive.empty())
            root.write("registry.txt", row.hive);
        EXPECT_FALSE(run()) << row.name;
        EXPECT_TRUE(plat::recordedProcessExits().empty()) << row.name;
        EXPECT_FALSE(plat::isTaskBarShown()) << row.name;  // the dialog went full screen
        EXPECT_EQ(0, plat::findWindow(u"Dialog", nullptr)) << row.name;  // and is gone again
        std::remove(root.file("registry.txt/inside").c_str());
        std::remove(root.file("registry.txt").c_str());
    }
}

} // namespace
