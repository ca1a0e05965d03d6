// The settings dialog: language, map region, country, scale unit and routing option chosen from the skin's lists,
// and the session identifier kept in a file of its own; the choice goes to its command as a SettingsValues record.
#pragma once

#include "mbase/Vector.h"
#include "peloxmc/MCDialog.h"

class ComboBox;
class PeloxMobileClient;

constexpr int OID_SETTINGSDLG = 1227;

class SettingsDlg : public MCDialog {
public:
    // The file the session identifier is kept in, and its field.
    static constexpr const MCHAR* SID_FILE = u"peloxmc_sid";
    static constexpr const MCHAR* SID_FIELD = u"INP_SID";

    // Kept by the panel for the next opening.
    SettingsDlg();
    ~SettingsDlg() override;
    bool instanceof(int classId) const override;
    // The map widget's skin, then the OK button, the five combo boxes with their id and item lists, and the session
    // identifier field.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Enter confirms, Escape cancels; "BTN_CANCEL" cancels, the OK button confirms while enabled.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Keeps the focus where it is while it lies inside the dialog.
    bool requestFocus() override;
    // Each time the dialog is on top: resetInput.
    void onShow() override { resetInput(); }

    // On every opening: the first fills the combo boxes with what is offered and selects the stored values; later
    // ones keep what the user left.
    virtual void resetInput();
    // Hides the dialog and reports: code 4 with the chosen values (the session identifier stored first), or 5.
    virtual void close(bool ok);

    // The partner of a value in the paired lists (searched from the end), or null.
    const String* languageItemOf(const String& code) const { return partner(languageCodes, languageItems, code); }
    const String* languageCodeOf(const String& item) const { return partner(languageItems, languageCodes, item); }
    const String* mapItemOf(const String& id) const { return partner(mapIds, mapItems, id); }
    const String* mapIdOf(const String& item) const { return partner(mapItems, mapIds, item); }
    const String* countryItemOf(const String& id) const { return partner(countryIds, countryItems, id); }
    const String* countryIdOf(const String& item) const { return partner(countryItems, countryIds, item); }

    ComboBox* languageBox = nullptr;
    ComboBox* mapBox = nullptr;
    ComboBox* countryBox = nullptr;
    ComboBox* scaleBox = nullptr;
    ComboBox* routingBox = nullptr;
    // Strings, owned.
    Vector languageCodes{4};
    Vector languageItems{4};
    Vector countryIds{4};
    Vector countryItems{4};
    Vector mapIds{4};
    Vector mapItems{4};
    Vector scaleUnits{4};
    Vector scaleItems{4};
    Vector routingIds{4};
    Vector routingItems{4};
    MWTComponent* okButton = nullptr;

private:
    static const String* partner(const Vector& from, const Vector& to, const String& value);
    // Appends the "|"-separated, trimmed tokens of the skin property key, except "0" and, for item texts, "NOIMG".
    void readList(const MCHAR* key, Vector& into, bool itemTexts);
    // The application the dialog runs in, or null.
    PeloxMobileClient* client();

    // Whether resetInput filled the boxes.
    bool filled = false;
};
