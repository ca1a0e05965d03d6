// Test helper: the lines a scroll pane's content label shows.
#pragma once

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "mwt/ScrollPane.h"

namespace scrollpanetest {

// The content label of pane (a ScrollPane), or null.
inline Label* content(MWTComponent* pane)
{
    ScrollPane* scroll = dynamic_cast<ScrollPane*>(pane);
    return scroll ? dynamic_cast<Label*>(scroll->content) : nullptr;
}

// Its lines in order; none without a label.
inline std::vector<std::u16string> lines(MWTComponent* pane)
{
    std::vector<std::u16string> out;
    Label* label = content(pane);
    for (int i = 0; label && i < label->lineCount(); ++i)
        out.push_back(label->lineAt(i).c_str());
    return out;
}

} // namespace scrollpanetest
