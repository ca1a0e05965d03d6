// Test fixture for the map rendering component on the map panel: the component made by its factory from the
// panel's skin, stepped by hand, its resources (symbol strips, hot spots, logos) written below the program folder.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCFactory.h"
#include "protocol/VLKNamedRecord.h"
#include "support/DeclarationRecord.h"
#include "support/MapletPanelFixture.h"
#include "support/PainterFixture.h"

class MRCPanelFixture : public MapletPanelFixture {
protected:
    using R = DeclarationRecord;

    void TearDown() override
    {
        closePanel();
        delete factory;
        factory = nullptr;
        MapletPanelFixture::TearDown();
    }
    // The panel with the component; skinLines are added to the panel's skin first.
    void openMrcPanel(const std::string& skinLines = "")
    {
        extendSkin("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n" + skinLines);
        openApp();
        factory = new MRCFactory(app);
        openPanel();
        ASSERT_NE(nullptr, mrc());
        stepOnlyByHand(mrc());
    }
    MRC* mrc() { return dynamic_cast<MRC*>(mapPanel->findChild(String(u"MRC"))); }

    // An "MLC" envelope around commands (name, record).
    static MGeneric* envelope(const std::vector<std::pair<std::u16string, R>>& commands)
    {
        R r;
        r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC");
        for (const auto& c : commands)
            r.rec(c.first.c_str(), c.second);
        VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
        r.fill(record);
        return record;
    }
    // Runs an envelope as the client thread does: under the widget-tree lock.
    void run(MGeneric* record)
    {
        mapPanel->skinRP->lock();
        mrc()->handleSkinEvent(13, mapPanel, 0, 0, false, record, nullptr);
        mapPanel->skinRP->unlock();
    }
    void run(const std::u16string& name, const R& command) { run(envelope({{name, command}})); }

    // Symbol strip number (set) with cells cells under the component's stem, in the resource folder.
    void writeStrip(int number, int cells = 10, const std::string& stem = "res/symPelox_")
    {
        const std::string path = root.path() + "/strip.gif";
        ASSERT_TRUE(paintertest::writeSymbolStrip(path, number, cells));
        root.write("app/" + stem + std::to_string(number) + ".gif", readFile(path));
    }
    // The hot-spot resource of strip number: "HS" with the pairs given.
    void writeHotSpots(int number, const std::string& pairs, const std::string& stem = "res/symHsPelox_")
    {
        root.write("app/" + stem + std::to_string(number) + ".prop", "HS=" + pairs + "\n");
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    MRCFactory* factory = nullptr;
};
