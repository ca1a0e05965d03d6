// The GPS status line over the map.
#include "peloxmc/MGpsState.h"

#include "mwt/Label.h"

namespace {

// Feeds one label: setQuality and clearText choose a text, and setText writes it together with the
// colour. Before initSkin has found the label, or in a skin without it, only the widget itself is
// repainted.
const MCHAR* const ACQUIRING = u"Acquiring satellites...";
const MCHAR* const TRACKING = u"Tracking...";
constexpr int WHITE = 255;

} // namespace

bool MGpsState::instanceof(int classId) const { return classId == CLASS_ID || MapletComponent::instanceof(classId); }

void MGpsState::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    label = dynamic_cast<Label*>(findChild(String(u"LBL_TEXT")));
    menu = parentWidget ? parentWidget->findCreatedChild(String(u"MENU"), false) : nullptr;
    setVisible(false);
    setText(ACQUIRING);
}

void MGpsState::setQuality(int quality)
{
    setText(quality == 0 || quality == 1 ? ACQUIRING : TRACKING);
    repaint();
}

void MGpsState::update(NmeaSentence*) { repaint(); }

void MGpsState::clearText()
{
    setText(u"");
    repaint();
}

void MGpsState::setText(const MCHAR* text)
{
    textColour = Color(WHITE, WHITE, WHITE, 0);
    if (!label)
        return;
    const String value(text);
    label->setText(&value, nullptr);
    // The label gets a pointer to the member, not a copy, so the colour has to live as long as the
    // label uses it.
    label->foreground = &textColour;
    label->repaint();
}
