// The map widget that shows the tracking service's yes/no questions and answers them.
#include "peloxmc/MMCRemoteYesNoDialog.h"

#include "mbase/Vector.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ServerMessageText.h"
#include "peloxmc/TrackReply.h"
#include "peloxmc/UIStringCallback.h"
#include "protocol/MGeneric.h"

namespace {

constexpr int EVENT_SERVER_MESSAGE = 13;

} // namespace

MMCRemoteYesNoDialog::~MMCRemoteYesNoDialog() { delete callback; }

MMCPanel* MMCRemoteYesNoDialog::panel() const
{
    for (MWTComponent* p = parent; p; p = p->parent)
        if (MMCPanel* found = dynamic_cast<MMCPanel*>(p))
            return found;
    return nullptr;
}

int MMCRemoteYesNoDialog::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                         Event* event)
{
    const MGeneric* record = dynamic_cast<MGeneric*>(arg);
    if (id == EVENT_SERVER_MESSAGE && record) {
        messageId = ServerMessageText::field(record, u"IDENTIFIER");
        senderId = ServerMessageText::field(record, u"SENDERSID");
        label = ServerMessageText::field(record, u"LABEL");
        // Without a main panel above the widget no box opens, but the fields above still hold the
        // message and the base class still gets the event.
        if (MMCPanel* owner = panel())
            ask(owner);
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MMCRemoteYesNoDialog::ask(MMCPanel* owner)
{
    // The text is built anew for each question. Lines "A" and "B" become "A\nB", with no break
    // before the first or after the last; when there are no lines the box opens with an empty
    // text.
    question.clear();
    Vector* lines = ServerMessageText::lines(ServerMessageText::shown(ServerMessageText::withoutBreaks(label)));
    for (int i = 0; lines && i < lines->size(); ++i) {
        if (i > 0)
            question.append(u'\n');
        question.append(static_cast<String*>(lines->elementAt(i)));
    }
    if (lines)
        lines->removeAllElements(true);
    delete lines;
    // One callback serves all boxes of this widget; receiveText tells them apart by the box
    // pointer.
    if (!callback)
        callback = new UIStringCallback(owner, this);
    MWTComponent* box = owner->showMsgBox(callback, String(MESSAGE_BOX), &question);
    if (!box)
        return;
    // A box at the place of one closed before is a new one.
    for (auto it = open.begin(); it != open.end(); ++it)
        if (it->box == box) {
            // At most one entry exists per box, so the search can stop here; it also must, because
            // erase invalidates the iterator.
            open.erase(it);
            break;
        }
    // The ids are stored with the box because messageId and senderId change with the next
    // question, while this box may still be open.
    open.push_back(OpenQuestion{box, messageId, senderId});
}

void MMCRemoteYesNoDialog::receiveText(const String& button, MWTComponent* box)
{
    auto it = open.begin();
    while (it != open.end() && it->box != box)
        ++it;
    if (it == open.end())
        return;
    // Copied first, because erase ends the entry's life. Removing it before the answer is sent
    // means a second press from the same box finds no entry and sends nothing.
    const OpenQuestion answered = *it;
    open.erase(it);
    MMCPanel* owner = panel();
    TrackReply(owner ? owner->getClient() : nullptr, String(u"yesnodialog"))
        .send(answered.id, answered.sender, String(button.equals(u"BTN_YES") ? u"YES" : u"NO"));
    if (owner)
        owner->closeDlg(box, true);
}
