// The parameters of one address search, from the input panel that the user confirmed to the geocoding request.
#include "peloxmc/SearchParams.h"

#include <initializer_list>

SearchParams::SearchParams() : responseStyle(u"full") {}

String SearchParams::freeSearchText() const {
    String text(searchText);
    for (const String* part : {&district, &street, &sta}) {
        if (part->length() == 0) continue;
        text.append(u' ');
        text.append(*part);
    }
    return text;
}
