// The keypad inputs that ask for one text: the text field filled with the number pad, the keypad panel's two soft
// keys as OK and Cancel and, for some, the earlier entries kept in a history file that the up and down keys bring
// back into the field. The outcome goes to the dialog's command: code 4 for OK, 5 for Cancel.
#pragma once

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/MCDialog.h"

class Exception;
class TextField;

class MKeyHistoryInputPanel : public MCDialog {
public:
    // The indicator's state bits: a newer entry (or the typed text) lies ahead, an older entry lies behind.
    static constexpr int NEWER_AHEAD = 2;
    static constexpr int OLDER_BEHIND = 4;

    // Cacheable: the keypad panel keeps it, and its history, for the next opening.
    MKeyHistoryInputPanel();
    ~MKeyHistoryInputPanel() override;

    // Each time the input is on top: activate.
    void onShow() override { activate(); }
    // The soft keys' texts from "T_LEFTBTN" and "T_RIGHTBTN", the history reloaded, the field emptied with the OK
    // key updated, the history position at the typed text, the focus in the field and the indicator updated.
    virtual void activate();
    // Puts text into the text field.
    virtual void setText(const String& text);
    // The left soft key is disabled while the tested field holds fewer than 2 characters; then a repaint.
    virtual void updateOkKey();
    // Hides the input and reports its outcome to the command.
    virtual void close(bool ok) = 0;
    // Down steps to older entries, up to newer ones and back to the typed text; nothing with an empty history.
    virtual void historyStep(bool down);
    // The indicator's two state bits from the history position.
    virtual void updateHistoryIndicator();
    // Writes the history file; err receives a failure.
    virtual void saveHistory(Exception*& err);
    // Reads the history file into the history; on failure err receives it and the history stays as it was.
    virtual void loadHistory(Exception*& err);
    // Left soft key: close (true) while it is enabled; right soft key: close (false); up and down step through the
    // history where the input steps; both soft keys are taken either way.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    int getHistoryPosition() const { return position; }
    // Strings, oldest first, owned.
    const Vector& getHistory() const { return history; }
    TextField* getTextField() const { return textField; }

protected:
    // The history file's name in the user folder.
    virtual const MCHAR* historyName() const = 0;
    // Whether up and down step through the history.
    virtual bool stepsHistory() const { return true; }
    // The field the OK key's rule tests.
    virtual TextField* testedField() const { return textField; }
    // The text field "INP_CITY" (the input its listener), the indicator "SHISTORYI" and the keypad panel's soft keys.
    void findInputChildren();
    // Appends the field's text to the history and writes the file, logging a failure.
    void rememberText();
    void logError(const String& text, const Exception* error) const;

    TextField* textField = nullptr;
    MWTComponent* indicator = nullptr;
    MWTComponent* leftKey = nullptr;
    MWTComponent* rightKey = nullptr;
    Vector history{4};
    // An index into the history, or its size for the text being typed.
    int position = 0;
    // What the user typed before stepping into the history.
    String savedText;
};
