// What a line of the map's info bubble can do when the user picks it: each kind takes from the line's text what it
// needs, runs, and copies itself for the next bubble.
#pragma once

class String;

class MarkerAction {
public:
    static constexpr int OID_MARKERACTION = 100100;

    virtual ~MarkerAction() = default;
    // True when the action fits text; it then keeps what it needs from the text.
    virtual bool accepts(const String& text) = 0;
    virtual void run() = 0;
    // A new action with the same kept texts; the caller owns it.
    virtual MarkerAction* clone() = 0;
};
