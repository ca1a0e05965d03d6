// A widget that hosts a native toolkit control (the edit control) in the widget tree and keeps its place,
// visibility, enabled state, colours, font and keyboard focus in step with the widget.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/String.h"
#include "mwt/MWTComponent.h"

class Component;

class AWTPeer : public MWTComponent {
public:
    AWTPeer() = default;
    ~AWTPeer() override;
    // Also a widget: the tree makes only widgets from skin declarations.
    bool instanceof(int classId) const override;

    // Creates the control named by the first argument ("TextField": a native text field) and hands it, hidden, to
    // the root panel.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Places the control inside the margins of the widget's place in the root panel.
    void setBounds(int x, int y, int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void setDisabled(bool disabled) override;
    // The control's text (empty without a control).
    virtual String getText();
    virtual void setText(const String& text);

    String type;
    // Owned.
    Component* control = nullptr;
    Rectangle insets;
};
