// Splits a text at a separator character into its fields.
#include "mbase/SplitText.h"

std::vector<String> splitText(const String& text, MCHAR separator)
{
    std::vector<String> out;
    int start = 0;
    for (int i = text.indexOf(separator); i >= 0; i = text.indexOf(separator, start)) {
        out.push_back(text.substring(start, i));
        start = i + 1;
    }
    out.push_back(text.substring(start));
    return out;
}
