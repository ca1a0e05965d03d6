// The input panel of a search for points of interest around a city the user types: the city is looked up first,
// one found city is the centre at once, several are offered in "LCSELECT", none empties the field.
#pragma once

#include "peloxmc/PSInputPanel.h"

class AWTPeer;
class MMCPanel;
class SearchParams;
class UIEventForwarder;

class PSInputPanelCity : public PSInputPanel {
public:
    // The city lookup's outcome, sent by the lookup with the panel as source: locations found (a result list, or
    // the chosen location record once the user chose among several), nothing found.
    static constexpr int EVENT_FOUND = 7;
    static constexpr int EVENT_NOT_FOUND = 8;
    // The radius around a city, in metres.
    static constexpr int CITY_RADIUS = 5000;
    // States: before the city is resolved, while the user chooses among several.
    static constexpr int CITY_OPEN = 0;
    static constexpr int CITY_CHOOSING = 1;

    // Deletes parameters still pending and the receiver of the location choice.
    ~PSInputPanelCity() override;
    // The base's set-up, then the city field "INP_CITY".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A key released in the city field enables the search button while the field holds text; the lookup's
    // outcome; the rest as the base.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Cancel reports 5. The first confirmation looks the city up and keeps the panel open; the next hands the
    // pending parameters over with 4.
    void close(bool ok) override;
    // Starts the lookup of search (taken over) through the address search; its outcome comes back as EVENT_FOUND
    // or EVENT_NOT_FOUND.
    virtual void lookUpCity(SearchParams* search);

    AWTPeer* cityField = nullptr;
    // The front-end's search button, or null.
    MWTComponent* searchButton = nullptr;
    // The parameters being prepared (owned), or null.
    ProximityParams* pending = nullptr;
    // The open "LCSELECT", or null.
    MWTComponent* choiceDlg = nullptr;
    int cityState = CITY_OPEN;
    // The location choice's receiver (owned through its key), or null.
    UIEventForwarder* forwarder = nullptr;
    MUWORD forwarderKey = 0;

private:
    // The receiver of "LCSELECT", made on the first choice and kept for the next ones.
    UIEventForwarder* choiceReceiver(MMCPanel* owner);
    void dropChoiceReceiver();
    void cityFound(int id, Object* arg);
    // Forgets the service context's current location list.
    void clearLocations();
};
