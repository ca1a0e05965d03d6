// The info bubble's web link that asks first: "Open URL: " and the address, opened in the browser on yes.
#pragma once

#include "peloxmc/AskUserAction.h"

class OpenUrlAction : public AskUserAction {
public:
    // The owning panel opens the box.
    explicit OpenUrlAction(CommandPanel* panel) : AskUserAction(panel, u"Open URL: ") {}

    // A text holding "www." or ".com"; the whole text is the address.
    bool accepts(const String& text) override;
    OpenUrlAction* clone() override;
    // Opens the address through CEPlatform::openUrl, which opens http and https addresses only.
    void perform() override;

    const String& getAddress() const { return subject; }
};
