// The input panel of a search for points of interest near a bookmark.
#include "peloxmc/PSInputPanelBM.h"

#include "mwt/ComboBox.h"
#include "mbase/Log.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/UICommand.h"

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
    bookmarkBox->clear(false);
    SearchPanel* owner = searchPanel();
    BookmarkManager* bookmarks = owner ? owner->getBookmarks() : nullptr;
    const int count = bookmarks ? bookmarks->size() : 0;
    for (int i = 0; i < count; ++i)
        bookmarkBox->addItem(bookmarks->elementAt(i)->name, nullptr);
    if (count > 0)
        bookmarkBox->select(0, false);
}

void PSInputPanelBM::close(bool ok)
{
    if (!ui) {
        Log::getLog()->log(String(u"PSInputPanelBM: no command to report to"), 4);
        return;
    }
    if (!ok) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    ProximityParams* params = buildParams(nullptr);
    if (const String* country = configuredCountry())
        params->country = *country;
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(params), this);
}
