// The input panel of a search for points of interest around a centre.
#include "peloxmc/PSInputPanel.h"

#include <algorithm>
#include <climits>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Vector.h"
#include "mwt/ComboBox.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "peloxmc/DictionaryProperties.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/UICommand.h"

namespace {

// Turns a layer name picked in a combo box, together with the map view's centre and size, into
// search parameters for the command behind the dialog. initSkin fills a table from layer name to
// "|"-joined ids, resetInput lists the names in the box, and a confirming button or key leads
// through close and report to buildParams, which looks the picked name up again. The text shown in
// the box is thus also the lookup key. initSkin has to run before resetInput, which needs the box
// and the service names it provides.
constexpr int LOG_ERROR = 4;

int itemCount(ComboBox* box) { return box && box->popup ? box->popup->items.size() : 0; }

// Calls f (start, end) for each "|"-separated token of text, until f answers true; answers whether one did.
template <typename F>
bool eachToken(const String& text, F f)
{
    // The loop runs while start <= length, so an empty text or a trailing "|" still yields an
    // empty token: "9|" gives (0, 1), then (2, 2).
    int start = 0;
    while (start <= text.length()) {
        int end = text.indexOf(u'|', start);
        if (end < 0)
            end = text.length();
        if (f(start, end))
            return true;
        start = end + 1;
    }
    return false;
}

// Refuses signs, blanks and the empty token, so splitIds drops the gap in "9||12".
bool isDecimal(const String& token)
{
    // Nine digits at most: every such number fits an int.
    if (token.length() < 1 || token.length() > 9)
        return false;
    for (int i = 0; i < token.length(); ++i)
        if (token[i] < u'0' || token[i] > u'9')
            return false;
    return true;
}

} // namespace

// Each number is both the dictionary key of a layer's name and the id searched for.
const int PSInputPanel::LAYER_IDS[LAYER_COUNT] = {71, 12, 9,  15,  16, 28, 41, 42, 43, 44, 45, 18,
                                                  10, 227, 64, 19, 32, 33, 34, 36, 37, 38, 39, 40};

PSInputPanel::PSInputPanel()
{
    flags |= FOCUSABLE;
    cacheable = true;
}

PSInputPanel::~PSInputPanel()
{
    // The keys of layerNames are the id strings that serviceLayers owns as its values, so they are
    // not deleted here; only the name copies are.
    layerNames.clear(false, true);
    customerLayers.clear(true, true);
    serviceLayers.clear(true, true);
    delete dictionary;
}

MMCPanel* PSInputPanel::mainPanel() { return dynamic_cast<MMCPanel*>(panel); }

SearchPanel* PSInputPanel::searchPanel() { return dynamic_cast<SearchPanel*>(panel); }

const String* PSInputPanel::configuredCountry()
{
    PeloxMobileClient* app = dynamic_cast<PeloxMobileClient*>(application);
    return app ? app->config.getCountry() : nullptr;
}

void PSInputPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    // Loaded once: a repeated initSkin keeps the dictionary it has. EN is the fallback when the
    // first load finds none.
    if (PeloxMobileClient* app = dynamic_cast<PeloxMobileClient*>(application); app && !dictionary) {
        const String base(LAYER_DICTIONARY);
        dictionary = app->loadDictionary(base, nullptr);
        if (!dictionary) {
            const String english(u"EN");
            dictionary = app->loadDictionary(base, &english);
        }
    }
    // The panel hears the box's keys and choices.
    layerBox = dynamic_cast<ComboBox*>(findCreatedChild(String(u"CBX_LAYER"), true));
    if (layerBox)
        layerBox->listener = this;
    headLabel = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_HEAD"), true));
    infoLabel = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_INFO"), true));
    SearchPanel* owner = searchPanel();
    if (!owner || !owner->getDMapManager()) {
        Log::getLog()->log(String(u"No DMAP Manager defined => No layer will be visible in ****PSInputPanel"),
                           LOG_ERROR);
        return;
    }
    if (!dictionary)
        return;
    // An id without a dictionary text gives a null name, which addLayer skips. Ids sharing a name
    // are joined in this backward order: 12 and 9 become "9|12". A second run adds nothing, as
    // listed ids are refused.
    for (int i = LAYER_COUNT - 1; i >= 0; --i) {
        const String id = Integer::toString(LAYER_IDS[i]);
        addLayer(dictionary->getProperty(id), id, serviceLayers, &layerNames);
    }
}

bool PSInputPanel::hasId(const String& ids, const String& id)
{
    return eachToken(ids, [&](int start, int end) {
        return end - start == id.length() && ids.substring(start, end).equals(&id);
    });
}

// Null stays null, while a text without a usable number gives an empty vector. "12| 9|x" gives 12
// and 9.
Vector* PSInputPanel::splitIds(const String* ids)
{
    if (!ids)
        return nullptr;
    Vector* out = new Vector(4);
    eachToken(*ids, [&](int start, int end) {
        String token = ids->substring(start, end);
        token.trim();
        if (isDecimal(token))
            out->addElement(new Integer(Integer::parseInt(token)));
        // False keeps eachToken going to the last token.
        return false;
    });
    return out;
}

void PSInputPanel::addLayerById(const String& defaultName, int id, Hashtable& table)
{
    const String key = Integer::toString(id);
    addLayer(getLayerName(defaultName, key), key, table);
}

void PSInputPanel::addLayer(const String* name, const String& id, Hashtable& table)
{
    addLayer(name, id, table, nullptr);
}

void PSInputPanel::addLayer(const String* name, const String& id, Hashtable& table, Hashtable* reverse)
{
    // An empty id names no layer; a name entered without one would stand under an empty text in reverse.
    if (!name || id.length() < 1)
        return;
    String* ids = static_cast<String*>(table.get(name));
    if (!ids) {
        ids = new String;
        table.put(new String(*name), ids, true, true);
        // Written only when the name is new, so a name shared by several ids is entered in reverse
        // once.
        if (reverse)
            reverse->put(ids, new String(*name), false, true);
    }
    // Whole ids only: 9 is not in "39".
    if (hasId(*ids, id))
        return;
    if (ids->length() > 0)
        *ids += u"|";
    *ids += id;
}

// The default name counts only when no dictionary was loaded. A loaded one that lacks the key
// answers null, and addLayerById then adds no layer.
const String* PSInputPanel::getLayerName(const String& defaultName, const String& key)
{
    return dictionary ? dictionary->getProperty(key) : &defaultName;
}

// Null when nothing valid is selected, which makes both id lookups answer null too. The result
// points at the box's own item, so it must not be deleted.
const String* PSInputPanel::selectedLayer()
{
    if (!layerBox || !layerBox->popup || layerBox->selected < 0 || layerBox->selected >= itemCount(layerBox))
        return nullptr;
    return &layerBox->popup->itemAt(layerBox->selected);
}

// A name may stand in both tables; buildParams asks both, and the one without it contributes null.
const String* PSInputPanel::getCustomerLayerIds()
{
    const String* name = selectedLayer();
    return name ? static_cast<const String*>(customerLayers.get(name)) : nullptr;
}

const String* PSInputPanel::getLayerIds()
{
    const String* name = selectedLayer();
    return name ? static_cast<const String*>(serviceLayers.get(name)) : nullptr;
}

void PSInputPanel::resetInput()
{
    // Filled only while empty, so showing the panel again neither doubles the names nor resets the
    // user's choice.
    if (layerBox && itemCount(layerBox) == 0) {
        HashtableEnumeration names;
        customerLayers.keys(names);
        while (names.hasMoreElements())
            layerBox->addItem(*static_cast<String*>(names.nextElement()), nullptr);
        HashtableEnumeration services;
        layerNames.elements(services);
        while (services.hasMoreElements()) {
            const String* name = static_cast<String*>(services.nextElement());
            // A name already listed from the customer table is not repeated: its single entry
            // finds the ids of both tables.
            if (!customerLayers.containsKey(name))
                layerBox->addItem(*name, nullptr);
        }
        if (itemCount(layerBox) > 0)
            layerBox->select(0, false);
    }
    if (layerBox)
        layerBox->requestFocus();
    repaint();
}

// A text missing from the skin leaves its label as it was.
void PSInputPanel::setHeadTexts(bool alternative)
{
    if (!headLabel)
        return;
    if (const String* head = getSkinString(keyPrefix + (alternative ? u"T_HEADNAME_ALT" : u"T_HEADNAME_STD")))
        headLabel->setText(head, nullptr);
    const String* info = getSkinString(keyPrefix + (alternative ? u"T_INFOTEXT_ALT" : u"T_INFOTEXT_STD"));
    if (info && infoLabel)
        infoLabel->setText(info, nullptr);
    repaint();
}

// Fills the object passed in, or a new one when given null, and returns it. Without a map view its
// radius and position keep the values they had.
ProximityParams* PSInputPanel::buildParams(ProximityParams* params)
{
    ProximityParams* out = params ? params : new ProximityParams;
    out->mode = 0;
    const String* maxResults = getSkinString(keyPrefix + u"MAX_RESULTS");
    out->maxResults = maxResults ? Integer::parseInt(*maxResults) : DEFAULT_MAX_RESULTS;
    out->setLayerIds(splitIds(getLayerIds()));
    out->setCustomerLayerIds(splitIds(getCustomerLayerIds()));
    MapTransform* view = getMapView();
    if (view) {
        // Metres: the canvas's smaller side in pixels times the view's metres per pixel.
        const int side = std::min(maplet->canvas->width, maplet->canvas->height);
        // A 240 by 320 canvas at 5 metres per pixel gives 240 * 5 = 1200. The limits are applied
        // before the cast because converting a double outside the int range is undefined.
        const double metres = side * view->metresPerPixel;
        out->radius = metres >= INT_MAX ? INT_MAX : static_cast<int32_t>(std::max(0.0, metres));
    }
    const String* country = application ? application->getParameter(String(u"country"), nullptr) : nullptr;
    // Only a first value when called from report, which replaces it with the configured country if
    // there is one.
    out->country = country ? *country : String(u"za");
    if (view && view->map) {
        out->longitude = view->map->xToWorld(view->centerX) / 60.0;
        out->latitude = view->map->yToWorld(view->centerY) / 60.0;
    }
    // The view belongs to this method and is released only after the centre has been read from it.
    delete view;
    return out;
}

// Hiding comes first, because after report the panel may no longer exist.
void PSInputPanel::close(bool ok)
{
    setVisible(false);
    report(ok, u"PSInputPanel");
}

void PSInputPanel::report(bool ok, const MCHAR* panel)
{
    if (!ui) {
        Log::getLog()->log(String(panel) + u": no command to report to", LOG_ERROR);
        return;
    }
    if (!ok) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // The parameters travel as a raw pointer in the event's word; the panel neither keeps nor
    // deletes them.
    ProximityParams* params = buildParams(nullptr);
    if (const String* country = configuredCountry())
        params->country = *country;
    // The command may close the panel: this call is the panel's last touch of itself.
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(params), this);
}

// Each branch that calls close returns at once without touching a member, since the panel may be
// gone by then. Everything else, other keys included, goes on to the dialog.
int PSInputPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::MOUSE_UP && flag && source && source->instanceof(OID_LIBUTTON) && source->name) {
        if (source->name->equals(u"BTN_SEARCH")) {
            close(true);
            return 1;
        }
        if (source->name->equals(u"BTN_CANCEL")) {
            close(false);
            return 1;
        }
    }
    if (id == Event::KEY_PRESSED && event) {
        if (event->key == KEY_ENTER || event->key == KEY_SOFT_ENTER) {
            close(true);
            return 1;
        }
        if (event->key == KEY_ESCAPE || event->key == KEY_SOFT_ESCAPE) {
            close(false);
            return 1;
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}

bool PSInputPanel::requestFocus()
{
    // Focus already inside the panel stays where it is, so the box focused by resetInput does not
    // lose it.
    if (skinRP && skinRP->focusOwner && isAncestorOf(skinRP->focusOwner))
        return true;
    return MCDialog::requestFocus();
}
