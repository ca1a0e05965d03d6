// The import of the addresses the user keeps in the account on the map service's web site.
#include "peloxmc/UIMyPelox.h"

#include <string>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mnet/URL.h"
#include "mnet/URLConnection.h"
#include "mutil/Request.h"
#include "peloxmc/AccountAnswer.h"
#include "peloxmc/AccountPanel.h"
#include "peloxmc/AccountQuery.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/UIPersistentConnect.h"
#include "platform/os/Clock.h"
#include "platform/text/Base64.h"

namespace {

// Drives the address import as a state machine: enter shows a state's box or posts its work, while
// event and completed choose the next state. Connecting and sending are posted as steps of their
// own, and their requests come back through completed. readAnswer then reads the body, imports it
// and leaves result and failureText for the RESULT box. Entering END returns 1, which travels back
// through process to end the command.
constexpr int LOG_ERROR = 4;
// How long the whole answer may take to arrive once its head came.
constexpr uint64_t ANSWER_WAIT_MS = 30000;
constexpr int READ_BLOCK = 4096;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// A null button matches no name, so in ASK and FIND_ID it counts as a refusal.
bool is(const MCHAR* button, const MCHAR* name) { return button && String(button).equals(name); }

// Deletes the object the request completed with, which the receiver owns.
void dropResult(Request* done)
{
    if (!done)
        return;
    delete done->result;
    done->result = nullptr;
}

// The UTF-8 bytes of text.
std::string utf8(const String& text)
{
    unsigned char* bytes = nullptr;
    const int n = text.toUTF8(bytes);
    // A negative count is taken as 0, which gives an empty string instead of a huge size.
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n > 0 ? n : 0));
    mbaseFree(bytes);
    return out;
}

// The body of the answer whole, within MAX_ANSWER_BYTES and the answer's time; false when it fails to arrive so.
bool readBody(InputStream* in, std::string& body)
{
    // Fixed before the first read, so an answer that trickles in cannot extend its time; it is
    // compared after each block.
    const uint64_t deadline = plat::tickMillis() + ANSWER_WAIT_MS;
    unsigned char block[READ_BLOCK];
    for (;;) {
        Exception* err = nullptr;
        const int n = in->read(block, READ_BLOCK, err);
        if (err) {
            logError(String(u"MYPELOX: the answer broke off: ") + err->getMessage());
            delete err;
            return false;
        }
        // A negative count is the end of the stream and the only way to succeed. A count of 0
        // appends nothing and the loop goes on until the deadline.
        if (n < 0)
            return true;
        body.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
        // Exactly 262144 bytes still pass and 262145 fail. As the check follows the append, body
        // can briefly exceed the limit, by one block at most.
        if (body.size() > static_cast<size_t>(UIMyPelox::MAX_ANSWER_BYTES)) {
            logError(String(u"MYPELOX: the answer is too long"));
            return false;
        }
        if (plat::tickMillis() > deadline) {
            logError(String(u"MYPELOX: the answer took too long"));
            return false;
        }
    }
}

} // namespace

UIMyPelox::UIMyPelox(CommandPanel* owner, AccountPanel* accountPanel) : UIRequestCommand(owner), account(accountPanel)
{
    // It deletes itself once the user has the outcome, and reports to the panel until then: the panel ends it when
    // the panel goes first.
    if (owner)
        owner->keepConnectKey(getKey());
}

UIMyPelox::~UIMyPelox() { withdraw(); }

void UIMyPelox::connect(Request* request)
{
    // The null is the first view: none is asked for here. The connect command answers request with
    // 0 even when it is ended early, so CONNECTING is not left without an outcome.
    UIPersistentConnect* connecting = new UIPersistentConnect(panel, account->getConnectionCommand(), nullptr, request);
    connecting->start();
}

void UIMyPelox::start(bool findId) { step(KIND_ENTER, findId ? FIND_ID : REQUESTING, 0, 0, 0); }

int UIMyPelox::process(int kind, MWORD a, MWORD b, MWORD, MWORD d)
{
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_EVENT:
        return event(reinterpret_cast<const MCHAR*>(b));
    case KIND_COMPLETED:
        return completed(reinterpret_cast<Request*>(d));
    case KIND_CONNECT:
        // The step was posted, so the user may have ended the wait before it runs; then no connect
        // is begun. KIND_SEND checks its state for the same reason.
        if (state == CONNECTING)
            connect(newRequest());
        return 0;
    case KIND_SEND:
        if (state == REQUESTING)
            account->sendAccountRequest(deviceId, newRequest());
        return 0;
    default:
        return 0;
    }
}

int UIMyPelox::enter(int newState)
{
    logError(String(u"state:") + newState);
    state = newState;
    // Closes the box of the state being left before the new state opens its own.
    closeDialog();
    switch (newState) {
    case FIND_ID:
        // An id found earlier is kept. Otherwise the installation id is tried first and the device
        // serial only when that is empty.
        if (deviceId.length() == 0)
            deviceId = account->getInstallationId();
        if (deviceId.length() == 0)
            deviceId = account->getDeviceSerial();
        if (deviceId.length() > 0)
            return enter(ASK);
        return showBox(u"MYPELOX_DETERMINE_IMEI_FAILED", nullptr);
    case ASK: {
        const String text =
            String(u"Software-ID:  ") + deviceId + account->getSkinText(String(u"MYPELOX_ASKUSER_TEXT"));
        return showBox(u"MYPELOX_ASKUSER", &text);
    }
    case CONNECTING:
        postProcess(KIND_CONNECT, 0, 0, 0, 0);
        return 0;
    case REQUESTING: {
        result = RESULT_RUNNING;
        // Without a connected client no request could go out: the user learns it failed instead of waiting.
        if (!account->hasConnectedClient()) {
            logError(String(u"MYPELOX: not connected"));
            // RESULT picks its box by this value, so it must be set before entering.
            result = RESULT_FAILED;
            return enter(RESULT);
        }
        postProcess(KIND_SEND, 0, 0, 0, 0);
        return 0;
    }
    case RESULT:
        // Only 0 means success; RESULT_RUNNING and RESULT_FAILED both lead to the failure box,
        // which gets a text only when the import gave a known reason.
        if (result == 0)
            return showBox(u"MYPELOX_SUCCESS", nullptr);
        return showBox(u"MYPELOX_FAILED", failureText.length() > 0 ? &failureText : nullptr);
    case END:
        return 1;
    default:
        return 0;
    }
}

int UIMyPelox::showBox(const MCHAR* key, const String* text)
{
    dialog = panel->showMsgBox(this, String(key), text);
    if (dialog)
        return 0;
    // Nobody could answer a box that is not there.
    logError(String(u"UIMyPelox: no message box ") + key);
    // END makes this return 1, so the command ends instead of waiting for an answer.
    return enter(END);
}

int UIMyPelox::event(const MCHAR* button)
{
    switch (state) {
    case FIND_ID:
        // BTN_OK looks for the id again; anything else gives up.
        return enter(is(button, u"BTN_OK") ? FIND_ID : END);
    case ASK:
        if (!is(button, u"BTN_YES"))
            return enter(END);
        // When already online the connecting step is skipped.
        return enter(account->isOnline() ? REQUESTING : CONNECTING);
    case RESULT:
        if (result == 0)
            account->showBookmarkList();
        return enter(END);
    case CONNECTING:
    case REQUESTING:
        return enter(END);
    default:
        return 0;
    }
}

int UIMyPelox::completed(Request* done)
{
    if (state == CONNECTING) {
        // Any status but 0 counts as connected here, while the address request below must end with
        // exactly 1.
        const bool connected = done && done->status != 0;
        dropResult(done);
        return enter(connected ? REQUESTING : END);
    }
    if (state != REQUESTING)
        return 0;
    // Cancelled, or failed with its own box: nothing more to tell.
    if (!done || done->status != 1) {
        dropResult(done);
        return enter(END);
    }
    return readAnswer(done);
}

int UIMyPelox::readAnswer(Request* done)
{
    // The request's result belongs to this method from here on. An object that is no URLConnection
    // is deleted and the import counts as failed.
    URLConnection* connection = dynamic_cast<URLConnection*>(done->result);
    if (!connection)
        delete done->result;
    // Cleared so that the request does not keep a pointer to an object deleted here.
    done->result = nullptr;
    // Failure is assumed up front, so the early returns below show the failure box; only a
    // successful import sets 0.
    result = RESULT_FAILED;
    if (!connection)
        return enter(RESULT);
    InputStream* in = connection->getInputStream();
    std::string body;
    const bool whole = in && readBody(in, body);
    // The stream goes before the connection it came from.
    delete in;
    delete connection;
    if (!whole)
        return enter(RESULT);
    String text;
    text.fromUTF8(reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
    // The answer holds the user's addresses: only its size goes to the log.
    logError(String(u"MYPELOX: UIMyPelox readStringFromStream(): ") + text.length() + u" characters");
    const int imported = AccountAnswer::importAddresses(account->getBookmarks(), text);
    if (imported == AccountAnswer::OK) {
        result = 0;
        // Bookmarks are saved only after a successful import. An outcome other than the three
        // tested here leaves failureText as it is.
        account->saveBookmarks();
    } else if (imported == AccountAnswer::ADDRESS_ERROR) {
        failureText = account->getSkinText(String(u"MYPELOX_NO_ADDRESSES_AVAILABLE"));
    } else if (imported == AccountAnswer::SERVER_ERROR) {
        failureText = account->getSkinText(String(u"MYPELOX_AUTHENTICATION_FAILED"));
    }
    return enter(RESULT);
}

String UIMyPelox::urlEncode(const String& text) { return MNET::URL::encodeQueryValue(text); }

String UIMyPelox::loginValue(const AccountQuery& query)
{
    const std::string bytes = utf8(query.userId + u"|" + query.owner + u"|" + query.password);
    return String(plat::base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).c_str());
}

void UIMyPelox::buildQuery(String& out, const AccountQuery& query)
{
    out.append(u"appid=").append(urlEncode(query.appId));
    // Base64 can contain "+", "/" and "=", which have meanings of their own in a query, so the
    // login is encoded a second time: "u|o|p" becomes "dXxvfHA=" and goes out as "dXxvfHA%3D".
    out.append(u"&auth=").append(urlEncode(loginValue(query)));
    out.append(u"&action=getMyPeloxAdr");
    out.append(u"&l=").append(urlEncode(query.language));
}

void UIMyPelox::buildUrl(String& out, const String& hostAndPath, const AccountQuery& query)
{
    // The assignment discards what out held before, whereas buildQuery only appends to it.
    out = String(u"http://") + hostAndPath + u"?";
    buildQuery(out, query);
}
