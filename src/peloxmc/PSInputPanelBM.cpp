// The input panel of a search for points of interest near a bookmark.
#include "peloxmc/PSInputPanelBM.h"

#include "mwt/ComboBox.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/SearchPanel.h"

// Adds a bookmark chooser to the inherited layer search. The box is looked up when the skin is set
// up and refilled at each opening from the search panel's bookmark store; its selected index then
// picks the centre that replaces the one the base put into the parameters. Box and store share one
// order, so the index alone links them.
void PSInputPanelBM::initSkin(MWTComponent* newParent, const String* skinName)
{
    PSInputPanel::initSkin(newParent, skinName);
    bookmarkBox = dynamic_cast<ComboBox*>(findCreatedChild(String(u"CBX_BM"), true));
    if (bookmarkBox)
        bookmarkBox->listener = this;
}

void PSInputPanelBM::resetInput()
{
    PSInputPanel::resetInput();
    if (!bookmarkBox)
        return;
    // Emptied first, since the panel outlives one opening and the entries would otherwise pile up.
    bookmarkBox->clear(false);
    SearchPanel* owner = searchPanel();
    BookmarkManager* bookmarks = owner ? owner->getBookmarks() : nullptr;
    const int count = bookmarks ? bookmarks->size() : 0;
    for (int i = 0; i < count; ++i)
        bookmarkBox->addItem(bookmarks->elementAt(i)->name, nullptr);
    if (count > 0)
        bookmarkBox->select(0, false);
}

ProximityParams* PSInputPanelBM::buildParams(ProximityParams* params)
{
    ProximityParams* out = PSInputPanel::buildParams(params);
    SearchPanel* owner = searchPanel();
    BookmarkManager* bookmarks = owner ? owner->getBookmarks() : nullptr;
    // The box lists the store in its order.
    const int chosen = bookmarkBox ? bookmarkBox->selected : -1;
    // The store is asked again here, so an index past its present size leaves the base's centre in
    // place.
    if (!bookmarks || chosen < 0 || chosen >= bookmarks->size())
        return out;
    // Bookmarks keep minutes of arc; the search takes degrees.
    const MMCBookmarks* b = bookmarks->elementAt(chosen);
    // An x of 690 becomes 11.5 degrees.
    out->longitude = b->x / 60.0;
    out->latitude = b->y / 60.0;
    return out;
}

void PSInputPanelBM::close(bool ok) { report(ok, u"PSInputPanelBM"); }
