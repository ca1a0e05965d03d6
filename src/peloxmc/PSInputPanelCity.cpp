// The input panel of a search for points of interest around a city.
#include "peloxmc/PSInputPanelCity.h"

#include "mawt/Event.h"
#include "mwt/AWTPeer.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIGeomatching.h"
#include "peloxmc/UIEventForwarder.h"

// Resolves a typed city before a search runs, in two passes through close(true). The first
// prepares the parameters and starts a lookup, whose outcome returns as an event and goes to
// cityFound. That either fills in the position and calls close(true) again, which hands the
// parameters over, or opens a choice among several cities, or resets for another try. The pending
// parameters and the state tell which pass is running, so both are back at their start values
// wherever an attempt ends.
PSInputPanelCity::~PSInputPanelCity()
{
    delete pending;
    if (forwarder)
        UIRequestCommand::deleteLive(forwarderKey);
}

// The stored pointer may outlive the receiver, so it is used only while its key is still live;
// otherwise a new receiver takes its place.
UIEventForwarder* PSInputPanelCity::choiceReceiver(MMCPanel* owner)
{
    if (forwarder && UIRequestCommand::isLiveKey(forwarderKey))
        return forwarder;
    forwarder = new UIEventForwarder(owner, this);
    forwarderKey = forwarder->getKey();
    return forwarder;
}

// Goes by the key, as the pointer may be stale, and clears both so that the next choice makes a
// new receiver.
void PSInputPanelCity::dropChoiceReceiver()
{
    if (forwarder)
        UIRequestCommand::deleteLive(forwarderKey);
    forwarder = nullptr;
    forwarderKey = 0;
}

void PSInputPanelCity::initSkin(MWTComponent* newParent, const String* skinName)
{
    PSInputPanel::initSkin(newParent, skinName);
    cityField = dynamic_cast<AWTPeer*>(findCreatedChild(String(u"INP_CITY"), true));
    if (cityField)
        cityField->listener = this;
}

void PSInputPanelCity::clearLocations()
{
    if (MMCPanel* owner = mainPanel())
        owner->getServiceContext()->setResultList(nullptr);
}

void PSInputPanelCity::lookUpCity(SearchParams* search)
{
    MMCPanel* owner = mainPanel();
    if (!owner) {
        delete search;
        return;
    }
    // The address search looks the city up and tells this panel what it found.
    UIGeomatching::lookUp(owner, this, search);
}

void PSInputPanelCity::close(bool ok)
{
    if (!ok) {
        setVisible(false);
        clearLocations();
        delete pending;
        pending = nullptr;
        cityState = CITY_OPEN;
        if (ui)
            ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // Only a confirmation with nothing pending and no choice open starts a lookup. When cityFound
    // calls close(true) with the position filled in, this test fails and the hand-over below runs.
    if (!pending && cityState == CITY_OPEN) {
        pending = buildParams(nullptr);
        SearchParams* search = new SearchParams;
        if (cityField)
            search->searchText = cityField->getText();
        if (const String* country = configuredCountry()) {
            search->country = *country;
            pending->country = *country;
        }
        lookUpCity(search);
        return;
    }
    setVisible(false);
    clearLocations();
    // Cleared before the event goes out: the receiver gets the parameters, and the destructor
    // would otherwise delete them as well.
    ProximityParams* params = pending;
    pending = nullptr;
    cityState = CITY_OPEN;
    if (!ui) {
        delete params;
        return;
    }
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(params), this);
}

void PSInputPanelCity::cityFound(int id, Object* arg)
{
    MMCPanel* owner = mainPanel();
    if (choiceDlg) {
        if (owner)
            owner->closeDlg(choiceDlg, true);
        choiceDlg = nullptr;
    }
    if (id == EVENT_FOUND && cityState == CITY_CHOOSING) {
        // The chosen location's position is in degrees already.
        MMCBookmarks* chosen = dynamic_cast<MMCBookmarks*>(arg);
        if (chosen && pending) {
            pending->longitude = chosen->x;
            pending->latitude = chosen->y;
            pending->radius = CITY_RADIUS;
        }
        delete chosen;
        close(true);
        return;
    }
    if (cityState == CITY_CHOOSING) {
        // The choice cancelled, or taken without a location: the city search ends.
        close(false);
        return;
    }
    ResultList* found = dynamic_cast<ResultList*>(arg);
    if (!found && owner)
        found = owner->getServiceContext()->getResultList();
    // A not-found event counts as zero even when the service context still holds a list.
    const int count = id == EVENT_FOUND && found ? found->count() : 0;
    if (count == 1) {
        if (pending) {
            // A result list keeps minutes of arc, unlike the chosen location above: 3000 gives 50
            // degrees.
            pending->longitude = found->longitude(0) / 60.0;
            pending->latitude = found->latitude(0) / 60.0;
            pending->radius = CITY_RADIUS;
        }
        close(true);
        return;
    }
    if (count > 1 && owner) {
        // Set before the dialog is made, so that its answer takes the chosen-location path above.
        cityState = CITY_CHOOSING;
        choiceDlg = owner->createDlg(choiceReceiver(owner), String(u"LCSELECT"));
        if (choiceDlg)
            return;
        // Without the choice no city can be chosen: as when none was found, and no receiver is kept for it.
        dropChoiceReceiver();
        cityState = CITY_OPEN;
    }
    // Nothing found: the user types another city, which is looked up in its turn.
    delete pending;
    pending = nullptr;
    if (cityField)
        cityField->setText(String());
    if (searchButton)
        searchButton->setDisabled(true);
    repaint();
}

int PSInputPanelCity::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                      Event* event)
{
    // The event is not used up here: after the button is updated it still goes on to the base.
    if (id == Event::KEY_RELEASED && source && source->instanceof(OID_AWTPEER)) {
        if (searchButton)
            searchButton->setDisabled(!cityField || cityField->getText().length() < 1);
        repaint();
    }
    if ((id == EVENT_FOUND || id == EVENT_NOT_FOUND) && source == this) {
        cityFound(id, arg);
        return 1;
    }
    return PSInputPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}
