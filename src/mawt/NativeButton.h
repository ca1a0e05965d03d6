// A push button backed by the system's button control; a click reaches it as an action event.
#pragma once

#include "mawt/Component.h"
#include "mbase/String.h"

class NativeButton : public Component {
public:
    explicit NativeButton(const String& label);

    bool instanceof(int id) const override;
    void createPeer() override;

    const String& getLabel() const { return label; }
    void setLabel(const String& newLabel);

    String label;
};
