// Adds a place as a new bookmark.
#include "peloxmc/UIBookmarkAdd.h"

#include <cstdint>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mwt/SkinRP.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/MPenBookMarkPositionDlg.h"
#include "peloxmc/SearchPanel.h"

namespace {

constexpr int LOG_ERROR = 4;

MWTComponent* nameField(MWTComponent* dialog)
{
    return dialog ? dialog->findChild(String(u"INP_NAME")) : nullptr;
}

// The command of another new bookmark whose name the panel's name dialog still asks for (the command is there and
// has not ended), else null.
UIBookmarkAdd* askingForAnother(MMCPanel* panel, const UIBookmarkAdd* self)
{
    MCDialog* dialog = dynamic_cast<MCDialog*>(panel->findChild(String(u"BMPOSITION")));
    if (!dialog || !dialog->ui || dialog->ui == self || !UICommand::isLive(dialog->ui))
        return nullptr;
    UIBookmarkAdd* other = dynamic_cast<UIBookmarkAdd*>(dialog->ui);
    return other && other->nameDlg == dialog ? other : nullptr;
}

} // namespace

UIBookmarkAdd::UIBookmarkAdd(MMCPanel* panel, SearchPanel* search) : UICommand(panel), mmc(panel), search(search)
{
    int mapX = 0, mapY = 0;
    if (!search || !search->getMarkerPosition(mapX, mapY)) {
        MapTransform* view = mmc->getMapView();
        if (view) {
            mapX = view->centerX;
            mapY = view->centerY;
        }
        delete view;
    }
    prepare(mapX, mapY);
}

UIBookmarkAdd::UIBookmarkAdd(MMCPanel* panel, SearchPanel* search, int mapX, int mapY)
    : UICommand(panel), mmc(panel), search(search)
{
    prepare(mapX, mapY);
}

UIBookmarkAdd* UIBookmarkAdd::asking(UIBookmarkAdd* command)
{
    if (command->nameDlg)
        return command;
    delete command;
    return nullptr;
}

String UIBookmarkAdd::nameOf(MWTComponent* dialog)
{
    return MPenBookMarkPositionDlg::textOf(nameField(dialog));
}

void UIBookmarkAdd::setName(MWTComponent* dialog, const String& name)
{
    // The name dialog's own setting also turns its OK button on for a name.
    if (MPenBookMarkPositionDlg* named = dynamic_cast<MPenBookMarkPositionDlg*>(dialog)) {
        named->setName(name);
        return;
    }
    MPenBookMarkPositionDlg::setTextOf(nameField(dialog), name);
}

void UIBookmarkAdd::prepare(int mapX, int mapY)
{
    Maplet* maplet = mmc->maplet;
    maplet->lock.lock();
    const bool painted = maplet->painter != nullptr;
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    duplicateBox = nullptr;
    // Without the map's painter (no map shown yet) there is no place to keep: nothing is asked.
    if (!painted) {
        Log::getLog()->log(String(u"UIBookmarkAdd: no map painter, no bookmark added"), LOG_ERROR);
        return;
    }
    SkinRP* root = mmc->getRootPanel();
    // A second tap that came before the first one's question was up asks nothing: the name dialog is one, and
    // taking it over would leave the first command without an answer and the dialog opened twice. The question
    // in front (the name, or whether to keep a taken name) takes back the focus that tap moved.
    if (root)
        root->lock();
    UIBookmarkAdd* asking = askingForAnother(mmc, this);
    if (asking)
        (asking->duplicateBox ? asking->duplicateBox : asking->nameDlg)->requestFocus();
    if (root)
        root->unlock();
    if (asking)
        return;
    MapTransform* view = mmc->getMapView();
    if (map && view) {
        // The visible extent around the place, so that the bookmark shows it again.
        const int w = view->visibleRect.width;
        const int h = view->visibleRect.height;
        x = map->xToWorld(mapX);
        y = map->yToWorld(mapY);
        // A place from a bookmark file or a service answer may lie at the ends of the int range: the corners
        // stop there.
        left = map->xToWorld(Math::clampToInt(static_cast<int64_t>(mapX) - w / 2));
        top = map->yToWorld(Math::clampToInt(static_cast<int64_t>(mapY) - h / 2));
        right = map->xToWorld(Math::clampToInt(static_cast<int64_t>(mapX) + w / 2));
        bottom = map->yToWorld(Math::clampToInt(static_cast<int64_t>(mapY) + h / 2));
    }
    delete view;
    const String name = search ? search->getDefaultName(mapX, mapY) : String();
    if (root)
        root->lock();
    nameDlg = mmc->createDlg(this, String(u"BMPOSITION"));
    setName(nameDlg, name);
    if (root)
        root->unlock();
}

int UIBookmarkAdd::handleEvent(int code, MWORD, MWTComponent*)
{
    if (duplicateBox) {
        panel->closeDlg(duplicateBox, true);
        duplicateBox = nullptr;
        // Declined: the name dialog stays for another name.
        return code == EVENT_POSITIVE ? store() : 0;
    }
    if (code != EVENT_POSITIVE)
        return finish();
    BookmarkManager* bookmarks = search ? search->getBookmarks() : nullptr;
    if (bookmarks && bookmarks->findByName(nameOf(nameDlg))) {
        duplicateBox = panel->showMsgBox(this, String(u"BMDUPLICATED"), nullptr);
        return 0;
    }
    return store();
}

int UIBookmarkAdd::store()
{
    BookmarkManager* bookmarks = search ? search->getBookmarks() : nullptr;
    if (bookmarks) {
        bookmarks->insertSorted(new MMCBookmarks(nameOf(nameDlg), x, y, left, top, right, bottom));
        search->saveBookmarks();
        MWTComponent* results = mmc->findChild(String(u"RESULTPANEL"));
        if (results && results->isVisible())
            mmc->showMyLocations(true);
    }
    return finish();
}

int UIBookmarkAdd::finish()
{
    if (nameDlg)
        panel->closeDlg(nameDlg, true);
    delete this;
    return 1;
}
