// Test helper: the GPS command as the receiver choice dialogs see it, recording what it was asked to open and the
// codes it was given.
#pragma once

#include <string>
#include <vector>

#include "peloxmc/GpsDeviceChooser.h"
#include "peloxmc/UICommand.h"

class RecordingGps : public UICommand, public GpsDeviceChooser {
public:
    explicit RecordingGps(CommandPanel* panel = nullptr) : UICommand(panel) {}
    bool selectAndOpen(const MCHAR* name) override
    {
        opened.push_back(name);
        return true;
    }
    int handleEvent(int code, MWORD, MWTComponent*) override
    {
        codes.push_back(code);
        return 1;
    }
    std::vector<std::u16string> opened;
    std::vector<int> codes;
};
