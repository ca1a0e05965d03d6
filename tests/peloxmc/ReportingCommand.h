// Test helper: a dialog's command that keeps what the dialog reported to it, code and value, in order.
#pragma once

#include <utility>
#include <vector>

#include "peloxmc/UICommand.h"

namespace dialogtest {

class ReportingCommand : public UICommand {
public:
    explicit ReportingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        reports.emplace_back(code, static_cast<int>(value));
        return 1;
    }
    std::vector<std::pair<int, int>> reports;
};

} // namespace dialogtest
