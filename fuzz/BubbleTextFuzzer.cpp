// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: arbitrary map-object texts (UTF-16 units, little-endian) through the info bubble's line builder: cut
// at line feeds and "<br/>", given the first action that takes each line (the call, web, asking web, phone and
// screen links), freed of earlier equal lines, then wrapped. The bubble holds at most its most lines, none longer
// than the cap, no two equal before wrapping, no plain line longer than the line length after it; the link lines
// are counted and the selection is on one of them or none, and moves over exactly them. Every link is then run
// with process starts only recorded: a browser only ever gets one plain http or https address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mbase/String.h"
#include "peloxmc/MarkerLine.h"
#include "peloxmc/MarkerTextActionHandler.h"
#include "peloxmc/MultilineMapMarker.h"
#include "peloxmc/OpenUrlAction.h"
#include "peloxmc/PhoneLinkAction.h"
#include "peloxmc/UiLinkAction.h"
#include "peloxmc/WebLinkAction.h"
#include "platform/os/Process.h"

namespace {

MarkerLine* lineAt(const MultilineMapMarker& marker, int i)
{
    return static_cast<MarkerLine*>(marker.getLines().elementAt(i));
}

void checkLines(const MultilineMapMarker& marker, bool wrapped)
{
    const int n = marker.getLines().size();
    if (n > MultilineMapMarker::MAX_LINES)
        std::abort();
    int links = 0;
    for (int i = 0; i < n; ++i) {
        const MarkerLine* line = lineAt(marker, i);
        if (line->text.length() > MultilineMapMarker::MAX_LINE_CHARS)
            std::abort();
        if (wrapped && !line->action && line->text.length() > marker.getMaxLineLength())
            std::abort();
        for (int j = i + 1; !wrapped && j < n; ++j)
            if (lineAt(marker, j)->text.equals(&line->text))
                std::abort();
        links += line->action != nullptr;
    }
    if (links != marker.getActionLineCount())
        std::abort();
    const int selected = marker.getSelected();
    if (selected < -1 || selected >= n || (selected >= 0 && !lineAt(marker, selected)->action))
        std::abort();
}

// Forwards from none: every link once in order, then none again.
void checkSelection(MultilineMapMarker& marker)
{
    const int n = marker.getLines().size();
    while (marker.getSelected() >= 0)
        marker.selectNext(false);
    for (int i = 0; i < n; ++i) {
        if (!lineAt(marker, i)->action)
            continue;
        marker.selectNext(false);
        if (marker.getSelected() != i)
            std::abort();
    }
    marker.selectNext(false);
    if (marker.getSelected() != -1)
        std::abort();
}

bool plainWebAddress(const std::u16string& address)
{
    const bool web = address.rfind(u"http://", 0) == 0 || address.rfind(u"https://", 0) == 0;
    for (char16_t c : address)
        if (c <= u' ' || c == 0x7F)
            return false;
    return web;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MCHAR> units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<MCHAR>(data[i] | data[i + 1] << 8));
    String text(units.data(), static_cast<int>(units.size()));

    MultilineMapMarker marker;
    marker.addActionPrototype(new MarkerTextActionHandler(nullptr));
    marker.addActionPrototype(new OpenUrlAction(nullptr));
    marker.addActionPrototype(new PhoneLinkAction(nullptr));
    marker.addActionPrototype(new WebLinkAction);
    marker.addActionPrototype(new UiLinkAction);
    marker.setContent(0, 0, text);
    checkLines(marker, false);
    marker.wrapLines();
    checkLines(marker, true);
    checkSelection(marker);

    plat::setProcessStartsRecordedOnly(true);
    plat::clearRecordedProcessStarts();
    for (int i = 0; i < marker.getLines().size(); ++i)
        if (MarkerAction* action = lineAt(marker, i)->action) {
            std::unique_ptr<MarkerAction> copy(action->clone());
            copy->run();
        }
    for (const plat::ProcessStart& start : plat::recordedProcessStarts())
        if (!plainWebAddress(start.commandLine))
            std::abort();
    plat::clearRecordedProcessStarts();
    return 0;
}
