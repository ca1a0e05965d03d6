// A text field backed by the system's edit control; focus raises the soft input panel while it is editable.
#pragma once

#include "mawt/Component.h"
#include "mbase/String.h"

class NativeTextField : public Component {
public:
    NativeTextField(const String& text, int columns);
    ~NativeTextField() override;

    bool instanceof(int id) const override;

    // Off the UI thread the text travels to the window in a posted message.
    virtual void setText(const String& text);
    // On the UI thread the window's text first; elsewhere the last text stored or read.
    virtual String& getText();
    virtual String getSelectedText();
    virtual int getSelectionStart();
    virtual int getSelectionEnd();
    // The start at least 0, the end at most the text's length and not below the start.
    virtual void select(int start, int end);
    virtual void selectAll();
    virtual bool isEditable();
    virtual void setEditable(bool on);

    void createPeer() override;

    int getColumns() const { return columns; }
    MCHAR getEchoChar() const { return echoChar ? *echoChar : 0; }
    bool echoCharIsSet() const { return echoChar != nullptr; }
    void setEchoChar(MCHAR ch);

    int columns;
    int selectionStart = 0;
    int selectionEnd = 0;
    String text;
    bool editable = true;
    MCHAR* echoChar = nullptr;
};
