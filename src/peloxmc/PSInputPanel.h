// The input panel of a search for points of interest around a centre: the layer chosen from the layers the
// layer-name dictionary names, the centre and radius taken from the visible map; the filled parameters go to the
// command that opened the panel. The pen and keypad front-ends derive their panels from it.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "peloxmc/MCDialog.h"

class ComboBox;
class DictionaryProperties;
class Label;
class MMCPanel;
class ProximityParams;
class SearchPanel;
class Vector;

class PSInputPanel : public MCDialog {
public:
    // The service layers offered, in the order they are walked backwards.
    static constexpr int LAYER_COUNT = 24;
    static const int LAYER_IDS[LAYER_COUNT];
    // The dictionary of the layers' display names, keyed by the layer id in decimal.
    static constexpr const MCHAR* LAYER_DICTIONARY = u"Pelox_Mobile_Layer_Name_Dictionary";
    // The number of places asked for when the skin gives none.
    static constexpr int DEFAULT_MAX_RESULTS = 20;
    // Enter and Escape, and the two soft keys that act as them.
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_ESCAPE = 27;
    static constexpr int KEY_SOFT_ENTER = 164;
    static constexpr int KEY_SOFT_ESCAPE = 165;
    // Input kinds (MMCPanel::openProximityInput): around the visible map's centre, around a city, near a bookmark,
    // in the map window.
    static constexpr int KIND_NEIGHBOURHOOD = 1;
    static constexpr int KIND_CITY = 2;
    static constexpr int KIND_BOOKMARK = 3;
    static constexpr int KIND_MAP_WINDOW = 4;

    // Focusable and kept for the next opening.
    PSInputPanel();
    // Deletes the tables' ids texts and the dictionary.
    ~PSInputPanel() override;

    // The widget's skin, the layer-name dictionary (current language, else "EN"), the layer box and the two labels;
    // then the layers named in the dictionary, unless the panel has no dynamic map manager.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // "BTN_SEARCH" and Enter (or 164) confirm; "BTN_CANCEL" and Escape (or 165) cancel.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Keeps the focus where it is while it lies inside the panel.
    bool requestFocus() override;
    // Each opening: resetInput.
    void onShow() override { resetInput(); }

    // The first opening fills the layer box (customer layers first, then the service layers) and selects the
    // first; every opening gives the box the focus.
    virtual void resetInput();
    // The head and info texts: the skin's "_ALT" texts when alternative, else the "_STD" ones.
    virtual void setHeadTexts(bool alternative);
    // Fills params (made when null; the caller's) from the selected layer and the visible map.
    virtual ProximityParams* buildParams(ProximityParams* params);
    // Hides the panel and reports to its command: 4 with new parameters, or 5.
    virtual void close(bool ok);
    virtual void addLayerById(const String& defaultName, int id, Hashtable& table);
    // Adds id to the ids text of name in table (made when missing, then also entered in reverse under its ids
    // text); nothing for a null name or an empty id, nor when the ids text holds id already as a whole
    // "|"-separated id.
    virtual void addLayer(const String* name, const String& id, Hashtable& table);
    virtual void addLayer(const String* name, const String& id, Hashtable& table, Hashtable* reverse);
    // The "|"-joined ids of the selected layer name, or null.
    virtual const String* getCustomerLayerIds();
    virtual const String* getLayerIds();
    // The dictionary's text of key; defaultName without a dictionary, null when the dictionary lacks key.
    virtual const String* getLayerName(const String& defaultName, const String& key);

    // Whether the "|"-separated ids text holds id as one of its ids.
    static bool hasId(const String& ids, const String& id);
    // The ids of a "|"-separated text as Integer elements (the caller's); tokens that are not decimal numbers are
    // left out. Null for null.
    static Vector* splitIds(const String* ids);

    ComboBox* layerBox = nullptr;
    Label* headLabel = nullptr;
    Label* infoLabel = nullptr;
    // Layer name -> "|"-joined customer layer ids (owned); the panel itself never fills it.
    Hashtable customerLayers{50, 1.5};
    // Layer name -> "|"-joined service layer ids (owned).
    Hashtable serviceLayers{50, 1.5};
    // Ids text of serviceLayers (not owned) -> layer name (owned). Its keys grow as ids join them: it is only
    // walked, never looked up.
    Hashtable layerNames{50, 1.5};
    DictionaryProperties* dictionary = nullptr;

protected:
    // The main panel the panel belongs to, or null.
    MMCPanel* mainPanel();
    SearchPanel* searchPanel();
    // The selected layer name, or null.
    const String* selectedLayer();
    // The configured country, or null.
    const String* configuredCountry();
    // Reports to the command: 4 with new parameters (the configured country, when there is one), or 5; without a
    // command it logs "<panel>: no command to report to". The call is the panel's last touch of itself.
    void report(bool ok, const MCHAR* panel);
};
