// The groups of points of interest and the choice of those the map hides.
#include "peloxmc/PoiGroupList.h"

#include <vector>

#include "mbase/String.h"
#include "mbase/StringTokenizer.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmrc/PeloxMLC.h"

namespace {

// Sends one layer switch for the ids, none for an empty list.
void control(PeloxMLC* commands, int control, const std::vector<const MCHAR*>& ids)
{
    if (!ids.empty())
        commands->controlLayers(control, ids.data(), static_cast<int>(ids.size()), false, 0);
}

} // namespace

PoiGroup* PoiGroupList::groupAt(int i) const { return static_cast<PoiGroup*>(elementAt(i)); }

void PoiGroupList::parse(const String& definition)
{
    int start = 0;
    // The bound includes the length itself, so the last part is read although no "|" ends it. For
    // "A,x,1-2,7|B" (length 11) the parts are 0 to 9 and 10 to 11; start then becomes 12 and the
    // loop ends.
    while (start <= definition.length()) {
        int end = definition.indexOf(u'|', start);
        if (end < 0)
            end = definition.length();
        String part = definition.substring(start, end);
        start = end + 1;
        part.trim();
        if (part.length() == 0)
            continue;
        PoiGroup* group = new PoiGroup;
        // The list owns the group from here on, and the fields are filled in afterwards through
        // the same pointer.
        addElement(group);
        StringTokenizer fields(part, u",");
        group->name = fields.nextToken(true);
        group->second = fields.nextToken(true);
        group->symbolText = fields.nextToken(true);
        // Whatever follows the third field is a layer id. The tokens are new strings, which the
        // group deletes in its destructor.
        while (fields.hasMoreTokens())
            group->layerIds.addElement(fields.nextNewToken(true));
        StringTokenizer symbols(group->symbolText, u"-");
        while (symbols.hasMoreTokens())
            group->symbolIds.addElement(symbols.nextNewToken(true));
    }
}

void PoiGroupList::loadSelection(ClientConfig& config)
{
    const String* hidden = config.getHideLayers();
    for (int i = 0; i < size(); ++i) {
        PoiGroup* group = groupAt(i);
        group->shown = true;
        if (!hidden)
            continue;
        // The setting is split afresh for each group, and the search stops at the first equal
        // name. Groups that share a name are therefore hidden together, and a name in the setting
        // that no group has is passed over.
        StringTokenizer names(*hidden, u",");
        while (names.hasMoreTokens() && group->shown)
            if (names.nextToken().equals(&group->name))
                group->shown = false;
    }
}

void PoiGroupList::applySelection(ClientConfig& config, PeloxMLC* commands)
{
    String hidden;
    // These hold bare pointers into the groups' own strings, so the groups must stay unchanged
    // until both switches are sent.
    std::vector<const MCHAR*> shownIds, hiddenIds;
    for (int i = 0; i < size(); ++i) {
        PoiGroup* group = groupAt(i);
        if (!group->shown)
            hidden.append(u',').append(group->name);
        std::vector<const MCHAR*>& ids = group->shown ? shownIds : hiddenIds;
        for (int k = 0; k < group->layerIds.size(); ++k)
            ids.push_back(static_cast<String*>(group->layerIds.elementAt(k))->c_str());
    }
    if (commands) {
        // The enable goes out last, so a layer listed by both a hidden and a shown group is asked
        // to be on.
        control(commands, PeloxMLC::DISABLE, hiddenIds);
        control(commands, PeloxMLC::ENABLE, shownIds);
    }
    // The choice is stored even without a map command API, so that loadSelection can restore it
    // later.
    config.setHideLayers(hidden);
}
