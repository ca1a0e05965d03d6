// Test fixture for the keypad's result lists: the keypad panel with its result strip (tabs for the bookmarks, the
// found places and the route) or without one, the lists as the skin declares them, a search answer of named places,
// and a command and a panel that record what the lists report and ask for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mwt/Menu.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/KeyDialogFixture.h"
#include "peloxmc/MKeyResultPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/UIBookmark.h"

namespace keyresults {

constexpr int VK_LEFT = 37;
constexpr int VK_RIGHT = 39;
constexpr int VK_DELETE = 46;
constexpr int VK_BACKSPACE = 8;
constexpr int VK_RETURN = 13;

// The places of a search answer: each place's text is its name, its distance "<i> km"; place i lies at longitude
// 10 + i, latitude 50 + i.
class FoundPlaces : public ResultList {
public:
    explicit FoundPlaces(std::vector<std::u16string> names) : names(std::move(names)) {}
    int count() const override { return static_cast<int>(names.size()); }
    double longitude(int i) const override { return 10.0 + i; }
    double latitude(int i) const override { return 50.0 + i; }
    String text1(int i) const override { return String(names[static_cast<size_t>(i)].c_str()); }
    String text2(int) const override { return String(); }
    String text3(int) const override { return String(); }
    String text4(int) const override { return String(); }
    MMCLocation* describe(int i, String& text, String* distanceText, bool) override
    {
        text.append(names[static_cast<size_t>(i)].c_str());
        if (distanceText)
            distanceText->append(i).append(u" km");
        return nullptr;
    }
    void makeUnusable() { incrementCounter(); }

private:
    std::vector<std::u16string> names;
};

// A list's command: the codes and values it was handed; as the bookmark list's command also the bookmarks it was
// asked to show.
class ListCommand : public UIBookmark {
public:
    explicit ListCommand(MMCPanel* panel) : UIBookmark(panel, nullptr) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        reports.emplace_back(code, static_cast<int>(value));
        return 1;
    }
    void showBookmark(int row) override { shown.push_back(row); }
    std::vector<std::pair<int, int>> reports;
    std::vector<int> shown;
};

// The keypad panel recording what the application's panel supplies: the result shown, the bookmarks changed, the
// route computed and what the strip's tabs open.
class ListPanel : public keytest::TestKeyPanel {
public:
    void resultShown() override { opened.push_back("result shown"); }
    void bookmarksChanged() override { opened.push_back("bookmarks changed"); }
    void computeRoute() override { opened.push_back("route computed"); }
    void showMyLocations(bool) override { opened.push_back("bookmarks"); }
    void showRouteDescription() override { opened.push_back("route"); }
    std::vector<std::string> opened;
};

// The strip over the bottom (its tab row 12 high); the keypad panel's menu's item and key hint templates, its menus
// (deleting a bookmark has the key hint "7", using it as the start "8") and texts.
inline const char* const STRIP_LINES =
    "C_RESULTPANEL=com.tarnwell.peloxmc,MKeyResultPanel,keyresults,0,2,2\nR_RESULTPANEL=0,58,200,40\n"
    "PRELOAD=STATUS_MB,RESULTPANEL\nC_STATUS_MB=mwt,MWTComponent,#none,0,0,1\nR_STATUS_MB=0,0,1,1\n";
inline const char* const MENU_LINES =
    "MENU_MENU_ARGS=ITEM,ITEM,ITEM,none,16,6,4\n"
    "C_ACCELERATOR=mwt,MenuAccelerator,#none,2,1,1\nR_ACCELERATOR=4,0,-1,-1\n"
    "BOOKMARKS=Delete,!BOOKMARKS0,*7|Start,!BOOKMARKS1,*8|Destination,!BOOKMARKS2|Route,!BOOKMARKS3|Send,!BOOKMARKS4|"
    "Share,!BOOKMARKS5|Near,!BOOKMARKS6|Other,!BOOKMARKS9\n"
    "RTPOINTSMENU=Previous,!RTPOINTSMENU0|Next,!RTPOINTSMENU1|Show,!RTPOINTSMENU2\nMB_CLOSE=Close\n";
inline const char* const STRIP_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "T_NAMELIST=BMLIST,GC2RESULT,RTRESULT\nT_BUTTONLIST=TAB_BM,TAB_GC,TAB_RT\n"
    "C_TAB_BM=mwt,Button,#none,0,0,1\nR_TAB_BM=0,0,60,12\n"
    "C_TAB_GC=mwt,Button,#none,0,0,1\nR_TAB_GC=60,0,60,12\n"
    "C_TAB_RT=mwt,Button,#none,0,0,1\nR_TAB_RT=120,0,60,12\n";
// A list's skin: the location table of rows 12 high (three lines of 4), 28 high.
inline const char* const LIST_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,MKeyLocationTable,#none,0,0,1\nR_LIST_RESULTS=0,0,200,28\n"
    "LIST_RESULTS_ARGS=LBODY,none,none,none,none,none,none\nLIST_RESULTS_ROWHEIGHT=4\n"
    "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
    "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\nLR_REFCELL_ARGS=none,none,row\n"
    "LR_REFCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\nLR_REFCELL_SEL_ARGS=none,none,row\n"
    "LR_REFCELL_SEL_LIPOS=0,0,0,0,0,0,2,2,0,0\nPRESHOW=LIST_RESULTS\n";

} // namespace keyresults

class KeyResultListFixture : public KeyDialogFixture {
protected:
    void TearDown() override
    {
        KeyDialogFixture::TearDown();
        delete command;
    }
    MapletPanel* makePanel() override { return new keyresults::ListPanel; }
    keyresults::ListPanel* lists() { return static_cast<keyresults::ListPanel*>(mapPanel); }
    // With the strip, the lists live in it; without, over the map.
    virtual bool withStrip() { return true; }
    // The panel skin's lines that declare the lists.
    virtual std::string listLines() = 0;
    std::string dialogSkin() override
    {
        return std::string(keyresults::MENU_LINES) + (withStrip() ? keyresults::STRIP_LINES : "") + listLines();
    }
    void writeDialogSkins() override
    {
        root.write("app/skins/test/keyresults.prop", keyresults::STRIP_SKIN);
        writeListSkins();
    }
    virtual void writeListSkins() = 0;
    MKeyResultPanel* strip() { return dynamic_cast<MKeyResultPanel*>(key()->getResultPanel()); }
    // The list of skin id opened by the keypad panel for the recording command, handed content.
    template <typename T>
    T* openList(const char16_t* id, Object* content)
    {
        if (!command)
            command = new keyresults::ListCommand(key());
        panel->lock();
        MWTComponent* dlg = key()->openResultDlg(command, String(id));
        DialogFaces::setContent(dlg, content);
        panel->unlock();
        show();
        opened.push_back(dlg);
        return dynamic_cast<T*>(dlg);
    }
    // The rows' texts of a location table, each with its distance after two blanks when it has one.
    static std::vector<std::u16string> rowTexts(MLocationTable* table)
    {
        std::vector<std::u16string> texts;
        for (int i = 0; i < table->getRowCount(); ++i) {
            std::u16string text(table->textAt(i).c_str());
            if (table->distanceAt(i).length() > 0)
                text += u"  " + std::u16string(table->distanceAt(i).c_str());
            texts.push_back(text);
        }
        return texts;
    }
    Menu* menu() { return static_cast<Menu*>(key()->getMenu()); }
    // Opens the keypad panel's menu and taps its item of that name.
    void chooseFromMenu(const char16_t* name)
    {
        panel->lock();
        key()->showMenu(true);
        panel->unlock();
        show();
        MWTComponent* item = menu()->findItem(String(name));
        ASSERT_NE(nullptr, item);
        int x = 3, y = 3;
        for (const MWTComponent* c = item; c && c->parent; c = c->parent) {
            x += c->bounds.x;
            y += c->bounds.y;
        }
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, r.left + x, r.top + y);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, r.left + x, r.top + y);
        pump();
    }

    keyresults::ListCommand* command = nullptr;
};
