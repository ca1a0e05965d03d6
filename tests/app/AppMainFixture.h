// Test fixture base for the entry routine: the client started below a temporary device root on the default data
// set, with an emulated 480 x 640 screen, process starts recorded instead of made, and the log at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppMain.h"
#include "mbase/ByteArrayOutputStream.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"
#include "support/DefaultDataSet.h"
#include "support/TempDir.h"

class AppMainFixture : public ::testing::Test {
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
    void dataSet(const std::string& options = "")
    {
        ASSERT_TRUE(copyDefaultDataSet(root.file("Program Files/Ostrel"), options)) << options;
    }
    void start(const char16_t* commandLine)
    {
        String folder(u"\\Program Files\\Ostrel\\");
        main = AppMain::startUp(String(commandLine), &folder);
    }
    // The default skin with a splash (and, when asked, a terms dialog) as plain widgets, and the user's settings
    // written anew.
    void startUpDialogs(const std::string& config, bool terms = true)
    {
        for (const char* variant : {"default", "default.high"}) {
            const std::string skin = std::string("Program Files/Ostrel/skins/") + variant + "/mappanel.all.prop";
            std::string added = "C_SPLASH=mwt,MWTComponent,#none,0,0,3\nR_SPLASH=0,0,100,100\n";
            if (terms)
                added += "C_TERMS_DLG=mwt,MWTComponent,#none,0,0,3\nR_TERMS_DLG=0,0,100,100\n";
            root.write(skin, root.read(skin) + added);
        }
        root.write("Program Files/Ostrel/usrZov/config.txt", config);
    }
    // The program starts recorded, but for the intro program's, which every complete start-up makes.
    static std::vector<plat::ProcessStart> startsButTheIntro()
    {
        std::vector<plat::ProcessStart> others;
        for (const plat::ProcessStart& s : plat::recordedProcessStarts())
            if (s.program != AppMain::INTRO_PROGRAM)
                others.push_back(s);
        return others;
    }
    std::string log() const
    {
        return std::string(reinterpret_cast<const char*>(main->logSink->getBuffer()),
                           static_cast<size_t>(main->logSink->size()));
    }

    TempDir root;
    AppMain* main = nullptr;
};
