// The map widget that receives the tracking service's text messages.
#include "peloxmc/MMCRemoteSendMessage.h"

#include <mutex>
#include <unordered_map>

#include "mawt/Toolkit.h"
#include "mbase/Log.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/ServerMessageText.h"
#include "peloxmc/UINoOpCommand.h"
#include "protocol/MGeneric.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int EVENT_SERVER_MESSAGE = 13;

} // namespace

// A copy of one message on its way to the UI thread.
struct MMCRemoteSendMessage::Message {
    // The widget is named by its serial, not by a pointer, so openPosted can find out that it has
    // gone instead of following a dangling address.
    uint64_t target;
    String id;
    String sender;
    String text;
    String phone;
};

namespace {

// The live widgets by serial, and the messages waiting for the UI thread by keys that are never reused.
struct Registry {
    std::mutex mutex;
    std::unordered_map<uint64_t, MMCRemoteSendMessage*> widgets;
    uint64_t nextSerial = 1;
    std::unordered_map<MUWORD, MMCRemoteSendMessage::Message*> waiting;
    MUWORD nextKey = 1;
};

Registry& registry()
{
    // Created on first use and never deleted, so widgets destroyed during program exit still find
    // a valid table and mutex.
    static Registry* table = new Registry;
    return *table;
}

} // namespace

MMCRemoteSendMessage::MMCRemoteSendMessage()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> held(r.mutex);
    serial = r.nextSerial++;
    r.widgets[serial] = this;
}

MMCRemoteSendMessage::~MMCRemoteSendMessage()
{
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> held(r.mutex);
        r.widgets.erase(serial);
        // Messages still waiting for this widget are freed under the same lock that openPosted
        // takes to remove one, so each copy has one owner: this loop or the call-back. The message
        // is deleted before erase drops the pointer to it, and erase returns the next entry so the
        // walk can go on.
        for (auto it = r.waiting.begin(); it != r.waiting.end();) {
            if (it->second->target != serial) {
                ++it;
                continue;
            }
            delete it->second;
            it = r.waiting.erase(it);
        }
    }
    delete noOp;
}

int MMCRemoteSendMessage::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                         Event* event)
{
    // A null arg or an object of another type gives null here, and the event then only goes to the
    // base class.
    const MGeneric* record = dynamic_cast<MGeneric*>(arg);
    if (id == EVENT_SERVER_MESSAGE && record) {
        messageId = ServerMessageText::field(record, u"IDENTIFIER");
        senderId = ServerMessageText::field(record, u"SENDERSID");
        text = ServerMessageText::field(record, u"TEXT");
        phone = ServerMessageText::field(record, u"PHONENO");
        // The copy is needed because the public fields hold just the last message: a second one
        // arriving before the UI thread runs would overwrite the first.
        post(new Message{serial, messageId, senderId, text, phone});
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MMCRemoteSendMessage::post(Message* message)
{
    Registry& r = registry();
    MUWORD key;
    {
        std::lock_guard<std::mutex> held(r.mutex);
        key = r.nextKey++;
        // The message is entered before invokeLater is called, since the UI thread may run
        // openPosted before that call returns. The lock is released first, as openPosted takes it
        // too.
        r.waiting[key] = message;
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && toolkit->invokeLater(nullptr, &MMCRemoteSendMessage::openPosted, static_cast<MWORD>(key)))
        return;
    Log::getLog()->log(String(u"MMCRemoteSendMessage: the message cannot be shown"), LOG_ERROR);
    std::lock_guard<std::mutex> held(r.mutex);
    // The lock was free in between, so the widget's destructor may already have deleted the
    // message. Looking it up by key again, rather than using the pointer, avoids a double delete.
    auto it = r.waiting.find(key);
    if (it == r.waiting.end())
        return;
    delete it->second;
    r.waiting.erase(it);
}

void MMCRemoteSendMessage::openPosted(MWORD key)
{
    Message* message = nullptr;
    MMCRemoteSendMessage* widget = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> held(r.mutex);
        auto waiting = r.waiting.find(static_cast<MUWORD>(key));
        if (waiting == r.waiting.end())
            return;
        message = waiting->second;
        // Taking the entry out of the table makes this call the owner of the message, which it
        // deletes at the end whether or not the widget was found.
        r.waiting.erase(waiting);
        auto it = r.widgets.find(message->target);
        if (it != r.widgets.end())
            widget = it->second;
    }
    // Widgets go on the UI thread, which runs this call-back: one found here stays while it runs.
    if (widget)
        widget->open(*message);
    delete message;
}

void MMCRemoteSendMessage::open(const Message& message)
{
    MMCPanel* panel = nullptr;
    for (MWTComponent* p = parent; p && !panel; p = p->parent)
        panel = dynamic_cast<MMCPanel*>(p);
    if (!panel)
        return;
    TreeLock held(panel->getRootPanel());
    // One command is made at the first message and reused for later ones; the destructor deletes
    // it.
    if (!noOp)
        noOp = new UINoOpCommand(panel);
    MMCSendMessageDlg* dialog =
        dynamic_cast<MMCSendMessageDlg*>(panel->createDlg(noOp, String(MMCSendMessageDlg::DIALOG)));
    if (dialog)
        dialog->showMessage(message.id, message.sender, message.text, message.phone);
}
