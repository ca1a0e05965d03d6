// The info bubble's line that opens a web address in the device's browser.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"

class WebLinkAction : public Object, public MarkerAction {
public:
    static constexpr int OID_WEBLINKACTION = 100101;
    // The browser program the address is handed to.
    static constexpr const char16_t* BROWSER = u"iexplore.exe";

    WebLinkAction() = default;
    explicit WebLinkAction(const String& address) : address(address) {}
    bool instanceof(int classId) const override;
    // A text holding "www." or ".com"; the whole text is the address.
    bool accepts(const String& text) override;
    // Starts the browser with the address. An address with blanks, control characters or a leading "-" comes from
    // map data that is no plain address: it is logged and not opened, so it cannot pass options to the browser.
    void run() override;
    WebLinkAction* clone() override { return new WebLinkAction(address); }

    const String& getAddress() const { return address; }

private:
    String address;
};
