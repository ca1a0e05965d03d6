// What the settings command asks of the main panel for a restart: the last view kept and the restart flag set
// before the application closes.
#pragma once

class RestartPanel {
public:
    virtual ~RestartPanel() = default;
    // Saves the current view as the last view.
    virtual void saveLastView() = 0;
    // The program starts again when the application has closed.
    virtual void setRestartRequested(bool flag) = 0;
};
