// The pen UI's message box: lays itself out from the skin entry of the message it shows (icon, text, extra labels,
// buttons, modality, default button) and tells its command which button was pressed.
#pragma once

#include <vector>

#include "mawt/Rectangle.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class Label;
class UICommand;

constexpr int OID_MPENMSGBOX = 1221;

class MPenMsgBox : public MWTComponent {
public:
    // Configure event: the entry's key as argument, an optional message text as the event record's argument.
    static constexpr int EVENT_CONFIGURE = 900;

    MPenMsgBox();
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Draws the icon at the margins over the box's own drawing.
    void update(Graphics& g, bool force) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The blink step: blinking children show for 1000 ms and hide for 300 ms. Then the children's own steps, so that
    // a button closed with the box while pressed ends its press.
    void animate(SkinRP* caller) override;
    // Nothing to do when the box becomes the active dialog.
    virtual void activate();

    // A token of a message's skin entry: blanks and tabs trimmed, every backslash-u with four hexadecimal digits made
    // its character.
    static String entryToken(const String& raw);
    // The six tokens of a message's skin entry (icon, text, further children, buttons, modality, default child): those
    // the entry lacks, or all six without an entry, are empty.
    static std::vector<String> entryTokens(const String* entry);
    // The icon rectangle a box's skin names by key; empty for "none" or a key it lacks.
    static Rectangle iconOf(MWTComponent* box, const String& key);
    // Hides each child of box that base does not hold and shows those it holds (the children the skin showed
    // from the start, which a blink may have left hidden).
    static void showOnlyBaseChildren(MWTComponent* box, const Vector& base);
    // The code for the command: 5 for the buttons that decline or leave, else 4.
    static int codeOf(const String& buttonName);
    // One blink step of children (all shown or all hidden together): they show for 1000 ms and hide for 300 ms, as
    // clock, restarted at each switch, tells.
    static void blinkStep(Vector& children, Stopwatch& clock);

    // The command the pressed buttons report to (not owned), set by whoever opens the box.
    UICommand* ui = nullptr;

    Label* message = nullptr;
    // x: left margin, y: top and bottom margin, width: gap between buttons, height: gap between rows.
    Rectangle margins;
    Rectangle icon;
    Vector baseChildren;
    String configKey;
    Vector buttons;
    Vector blinkChildren;
    bool modal = false;
    MWTComponent* defaultButton = nullptr;
    Stopwatch blinkClock;

private:
    // The button the box hands its focus to: the default one, else the first; null without buttons.
    MWTComponent* focusButton() const;
    // The button Escape answers with: the first that declines or leaves (code 5), else the only one; null when
    // there is neither.
    MWTComponent* leavingButton() const;
    // The blink step of animate, on the box's own root panel's tick while it shows.
    void blink(SkinRP* caller);
    // Steps of the configure event; false when the skin has no entry for key.
    bool configure(const String& key, const String* text, bool showNow);
};
