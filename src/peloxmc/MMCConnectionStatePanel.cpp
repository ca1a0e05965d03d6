// The panel that shows the data transferred with the map service while data flows.
#include "peloxmc/MMCConnectionStatePanel.h"

#include "maplet/SessionHolder.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/Label.h"
#include "platform/os/Clock.h"

namespace {

// Polls the session's traffic counters on a trigger tick and turns changes into visibility: a
// change renews the time stamp that keeps the panel up, and a tick that finds the stamp too old
// hides it. initSkin finds the label before it registers the tick, and setActive switches the
// showing off and on.
int64_t now() { return static_cast<int64_t>(plat::tickMillis()); }

} // namespace

MMCConnectionStatePanel::~MMCConnectionStatePanel()
{
    leaveTrigger();
}

bool MMCConnectionStatePanel::instanceof(int classId) const
{
    return MCDialog::instanceof(classId) || UITriggerClient::instanceof(classId);
}

void MMCConnectionStatePanel::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MCDialog::initSkin(parentWidget, skinName);
    label = dynamic_cast<Label*>(findChild(String(u"LBL_TRAFFIC")));
    setVisible(false);
    // Whole by now: the trigger may call it from here on.
    Trigger* trigger = application ? application->getTrigger() : nullptr;
    if (trigger && !theTrigger)
        trigger->registerClient(this, true);
}

void MMCConnectionStatePanel::update()
{
    if (counter.count(sessionHolder ? sessionHolder->getSession() : nullptr)) {
        changed = now();
        if (label) {
            const String text = counter.getText();
            label->setText(&text, nullptr);
        }
        // While switched off, the label still follows the figure, so it is current when the panel
        // shows again.
        if (active) {
            setVisible(true);
            repaint();
        }
    }
    // The test is strict: with ticks 500 ms apart, a change at 0 leaves the panel up at 1500 and
    // hides it at 2000.
    if (now() - changed > SHOWN_FOR && isVisible()) {
        setVisible(false);
        repaint();
    }
}

void MMCConnectionStatePanel::setActive(bool flag)
{
    active = flag;
    if (!flag) {
        setVisible(false);
        repaint();
        return;
    }
    // Without a fresh stamp the next tick could hide the panel at once.
    changed = now();
    setVisible(true);
    repaint();
}
