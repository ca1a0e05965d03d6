// Test fixture for the keypad's dialogs: the keypad panel headless with its soft keys and menu, the client
// application, the user folder, the dialogs of a derived fixture's skin opened as the panel opens them, and keys
// pressed and typed as the device delivers them.
#pragma once

#include <string>
#include <vector>

#include "mbase/System.h"
#include "mwt/Label.h"
#include "mwt/TextField.h"
#include "peloxmc/KeyTestPanel.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/UICommand.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace keydialog {

// System keys as the device delivers them.
constexpr int VK_LEFT_SOFT = 164;
constexpr int VK_RIGHT_SOFT = 165;
constexpr int VK_UP = 0x26;
constexpr int VK_DOWN = 0x28;

// The soft keys (each with the label that shows its text), the menu and the soft keys' texts.
const char* const PANEL_SKIN =
    "C_LEFT_MB=mwt,MWTComponent,softkey,0,2,3\nR_LEFT_MB=0,18,90,18\n"
    "C_RIGHT_MB=mwt,MWTComponent,softkey,2,2,3\nR_RIGHT_MB=90,18,90,18\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,20,80,40\nMENU_ARGS=ITEM,ITEM,ITEM,none,16,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=none,none,Item\nITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\nMAIN=Zoom,!ZOOM\n"
    "MB_MENU=Menu\nMB_INFO=Info\nMB_OK=Ok\nMB_CANCEL=Cancel\n";

// Lines of a dialog's skin: white with black text, the combo boxes' pop-up list and field.
const char* const WIDGETS =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELL,none,16\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\nCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,180,18\nFIELD_ARGS=none,none,x\n"
    "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n";

// The settings dialog's parts: the five combo boxes and the session field, one below the other.
const char* const SETTINGS_BOXES =
    "C_CBX_LANG=mwt,ComboBox,#none,0,0,1\nR_CBX_LANG=10,4,180,18\nCBX_LANG_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_MAP=mwt,ComboBox,#none,0,0,1\nR_CBX_MAP=10,24,180,18\nCBX_MAP_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_CTRY=mwt,ComboBox,#none,0,0,1\nR_CBX_CTRY=10,44,180,18\nCBX_CTRY_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_SCALE=mwt,ComboBox,#none,0,0,1\nR_CBX_SCALE=10,64,180,18\nCBX_SCALE_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_RTOPTION=mwt,ComboBox,#none,0,0,1\nR_CBX_RTOPTION=10,84,180,18\n"
    "CBX_RTOPTION_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_INP_SID=mwt,TextField,#none,0,0,1\nR_INP_SID=10,104,180,18\n"
    "PRESHOW=CBX_LANG,CBX_MAP,CBX_CTRY,CBX_SCALE,CBX_RTOPTION,INP_SID\n";

// A dialog's command: the codes it was handed and, when asked, the texts that came with them.
class DialogCommand : public UICommand {
public:
    explicit DialogCommand(bool withTexts = false) : UICommand(nullptr), withTexts(withTexts) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        codes.push_back(code);
        if (withTexts)
            texts.push_back(value ? reinterpret_cast<const MCHAR*>(value) : u"(none)");
        return 1;
    }
    bool withTexts;
    std::vector<int> codes;
    std::vector<std::u16string> texts;
};

} // namespace keydialog

class KeyDialogFixture : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(std::string(keydialog::PANEL_SKIN) + dialogSkin());
        root.write("app/skins/test/softkey.prop", "IMAGE=none\nF_FONT=DejaVu Sans,0,11\nC_LBL=mwt,Label,#none,0,0,1\n"
                                                  "R_LBL=2,1,80,16\nPRESHOW=LBL\n");
        writeDialogSkins();
        clientApp = new PeloxMobileClient;
        openAppWith(clientApp);
        openPanel();
        show();
    }
    void TearDown() override
    {
        for (MWTComponent* dlg : opened)
            if (MCDialog* d = dynamic_cast<MCDialog*>(dlg))
                d->ui = nullptr;
        pump();
        closePanel();
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new keytest::TestKeyPanel; }
    // The panel skin's lines that declare the dialogs.
    virtual std::string dialogSkin() = 0;
    // Writes the dialogs' own skin files.
    virtual void writeDialogSkins() = 0;

    keytest::TestKeyPanel* key() { return static_cast<keytest::TestKeyPanel*>(mapPanel); }
    // The dialog of skin id opened for owner as the keypad panel opens it (cached dialogs come back).
    template <typename T>
    T* open(const char16_t* id, UICommand* owner)
    {
        panel->lock();
        MWTComponent* dlg = key()->createDlg(owner, String(id));
        panel->unlock();
        show();
        opened.push_back(dlg);
        return dynamic_cast<T*>(dlg);
    }
    void pressKey(int vk)
    {
        plat::injectKey(vk, true);
        plat::injectKey(vk, false);
        pump();
    }
    // Types lower-case letters and digits into the focused field.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            pressKey(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    }
    bool leftKeyEnabled() { return !key()->getLeftSoftKey()->isDisabled(); }
    // The text a soft key shows, or "(hidden)".
    static std::u16string softKeyText(MWTComponent* button)
    {
        if (!button->isVisible())
            return u"(hidden)";
        Label* label = dynamic_cast<Label*>(button->findChild(String(u"LBL")));
        return label && label->lineCount() > 0 ? std::u16string(label->lineAt(0).c_str()) : u"";
    }
    std::u16string leftText() { return softKeyText(key()->getLeftSoftKey()); }
    std::u16string rightText() { return softKeyText(key()->getRightSoftKey()); }

    PeloxMobileClient* clientApp = nullptr;
    // Every dialog opened: their commands are forgotten before the panel goes.
    std::vector<MWTComponent*> opened;
};
