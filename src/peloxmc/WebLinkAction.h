// The info bubble's line that opens a web address in the device's browser.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"

class WebLinkAction : public Object, public MarkerAction {
public:
    static constexpr int OID_WEBLINKACTION = 100101;

    WebLinkAction() = default;
    explicit WebLinkAction(const String& address) : address(address) {}
    bool instanceof(int classId) const override;
    // A text holding "www." or ".com"; the whole text is the address.
    bool accepts(const String& text) override;
    // Opens the address in the browser (CEPlatform::openUrl, which opens web addresses only).
    void run() override;
    WebLinkAction* clone() override { return new WebLinkAction(address); }

    const String& getAddress() const { return address; }

private:
    String address;
};
