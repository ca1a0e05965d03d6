// The text of the scrolling text dialogs.
#include "peloxmc/ScrollTextContent.h"

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "peloxmc/TextBreaker.h"

namespace scrolltext {

// Breaks a free text into short lines and shows them in a scroll pane's label. A dialog's skin can
// supply the line length, with a fallback for a missing or useless value; the text is then split,
// joined again with line feeds and set.
int lineSize(MWTComponent* dialog, int fallback)
{
    const int n = dialog->getSkinInt(String(u"MAXLINESIZE"));
    return n == MWTComponent::NO_INT || n < 1 ? fallback : n;
}

void show(MWTComponent* scrollPane, const String& text, int maxLineSize)
{
    ScrollPane* pane = dynamic_cast<ScrollPane*>(scrollPane);
    Label* content = pane ? dynamic_cast<Label*>(pane->content) : nullptr;
    if (!content)
        return;
    TextBreaker breaker(maxLineSize, nullptr);
    String joined;
    const String lineFeed(u"\n");
    if (Vector* lines = breaker.splitLines(&text, &lineFeed)) {
        for (int i = 0; i < lines->size(); ++i) {
            if (i > 0)
                joined.append(u"\n");
            joined.append(*static_cast<String*>(lines->elementAt(i)));
        }
        // The strings are separate allocations, so they go before the vector that lists them.
        for (int i = 0; i < lines->size(); ++i)
            delete static_cast<String*>(lines->elementAt(i));
        delete lines;
    }
    // Also reached when splitLines gives null: the label is then emptied.
    content->setText(&joined, nullptr);
    pane->layout(-1, -1);
}

} // namespace scrolltext
