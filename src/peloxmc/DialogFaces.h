// What the map panels ask of the dialogs they stack, whichever kind of dialog it is: the client's dialogs, the message
// box and the settings dialog.
#pragma once

class MWTComponent;
class Object;
class UICommand;

class DialogFaces {
public:
    // The command the dialog reports to; null for a dialog of another kind or one without a command.
    static UICommand* owner(MWTComponent* dlg);
    // Makes owner the command the dialog reports to; a dialog of another kind is left alone.
    static void setOwner(MWTComponent* dlg, UICommand* owner);
    // Whether the panel keeps the dialog for the next time it is asked for.
    static bool isCacheable(MWTComponent* dlg);
    // The dialog becomes the active one: it sets the soft keys and the focus it needs.
    static void activate(MWTComponent* dlg);
    // Hands a client dialog (null does nothing) the content it shows; a null content changes nothing.
    static void setContent(MWTComponent* dlg, Object* content);
};
