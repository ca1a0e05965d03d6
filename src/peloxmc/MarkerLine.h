// One line of the map's info bubble: its text, the action picking it runs (or none), and its hit area from the last
// paint (x the text's start, y its baseline).
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"

class MarkerLine : public Rectangle {
public:
    explicit MarkerLine(const String& text) : text(text) {}
    ~MarkerLine() override { delete action; }

    String text;
    // Owned; null for a line of plain text.
    MarkerAction* action = nullptr;

    MarkerLine(const MarkerLine&) = delete;
    MarkerLine& operator=(const MarkerLine&) = delete;
};
