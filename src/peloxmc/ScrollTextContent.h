// The text of the scrolling text dialogs: a free text cut into trimmed lines of at most a given length and put into
// the content label of a scroll pane.
#pragma once

class MWTComponent;
class String;

namespace scrolltext {

// The skin's "MAXLINESIZE" of dialog, or fallback when it has none (or one below 1).
int lineSize(MWTComponent* dialog, int fallback);
// Puts text, cut at the default delimiters into lines of at most maxLineSize characters joined by line feeds, into
// the content label of scrollPane (a ScrollPane; nothing happens for another widget or null) and lays the pane out
// again.
void show(MWTComponent* scrollPane, const String& text, int maxLineSize);

} // namespace scrolltext
