// The GPS receiver selection dialog.
#include "peloxmc/WinGPSSelection.h"

#include "mawt/Event.h"
#include "mwt/List.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/GpsDeviceChooser.h"
#include "peloxmc/UICommand.h"

namespace {

// Lets the user pick a receiver by name and passes the choice to the command in ui. fill loads the
// names and shows the dialog; buttons and keys end in close, which hides it and, for a confirmed
// row, calls the command's selectAndOpen. Only the buttons also report a code to the command,
// after close has returned.
bool named(MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

} // namespace

WinGPSSelection::WinGPSSelection()
{
    // The keys reach the dialog while no row has the focus.
    flags |= FOCUSABLE;
    cacheable = true;
}

void WinGPSSelection::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    list = dynamic_cast<List*>(findChild(String(u"LIST_DEVICES")));
}

MPenPanel* WinGPSSelection::penPanel() { return MPenPanel::holding(this); }

void WinGPSSelection::showSlider()
{
    MPenPanel* pen = penPanel();
    if (MWTComponent* slider = pen ? pen->findCreatedChild(String(u"SLIDER"), false) : nullptr)
        slider->setVisible(true);
}

void WinGPSSelection::fillList(List* list, MCHAR** names)
{
    if (!list)
        return;
    list->removeAll();
    for (int i = 0; names && names[i]; ++i)
        list->addItem(String(names[i]), nullptr);
    // Clears the selection, so chosenName answers an empty text until the user picks a row.
    list->select(-1, 0, false);
}

String WinGPSSelection::chosenName(List* list)
{
    const int row = list ? list->selected : -1;
    // The row is checked against the current count, so a selection outside the list reads as no
    // choice.
    return list && row >= 0 && row < list->getRowCount() ? list->itemAt(row) : String();
}

void WinGPSSelection::fill(MCHAR** names)
{
    fillList(list, names);
    setVisible(true);
    showSlider();
}

void WinGPSSelection::close(bool confirmed)
{
    showSlider();
    // Read before the dialog closes, while the list still has its selection.
    const String chosen = chosenName(list);
    if (MPenPanel* pen = penPanel())
        pen->closeDlg(this, true);
    else
        setVisible(false);
    if (!confirmed || chosen.length() == 0)
        return;
    // Closing the dialog may have ended the command, so it is checked before use. ui is read after
    // closeDlg, which means the dialog itself must outlive its closing.
    if (!ui || !UICommand::isLive(ui))
        return;
    if (GpsDeviceChooser* chooser = dynamic_cast<GpsDeviceChooser*>(ui))
        chooser->selectAndOpen(chosen.c_str());
}

int WinGPSSelection::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::MOUSE_UP && flag && (named(source, u"BTN_SEARCH") || named(source, u"BTN_CANCEL"))) {
        const bool confirmed = named(source, u"BTN_SEARCH");
        // close may run selectAndOpen and so end the command; the pointer is copied first and
        // checked again before the report. Without a chosen row, BTN_SEARCH skips selectAndOpen
        // but still reports CODE_TAKEN.
        UICommand* command = ui;
        close(confirmed);
        if (command && UICommand::isLive(command))
            command->handleEvent(confirmed ? CODE_TAKEN : CODE_CANCELLED, 0, this);
        return 1;
    }
    // Enter on the list comes as the list's confirmation of its row, the key it came by with it.
    if (id == List::SELECTED_EVENT && list && source == list && flag && y == KEY_ENTER) {
        close(true);
        return 1;
    }
    if (id == Event::KEY_PRESSED && event && (event->key == KEY_ENTER || event->key == KEY_ESCAPE)) {
        // Enter confirms the selected row, Escape drops it.
        close(event->key == KEY_ENTER);
        return 1;
    }
    return MPenDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
}
