// The client version check before authentication.
#include "pelox/UCComponent.h"

#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mwt/MWTComponent.h"
#include "pelox/PeloxClassIds.h"
#include "pelox/PeloxClient.h"
#include "pelox/UpdateCheckAnswer.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

// Runs the version check that stands between connecting and authenticating. check stores the
// client and the connection request and sends the version record; the outcome then arrives through
// answer, onError or onCancelled. An acceptable version passes the request on to the client for
// authentication, while the other outcomes complete it with a failure status. The current and the
// previous request each hold a reference that moves from field to field, and taking a request out
// under the lock decides who finishes it.
constexpr int LOG_ERROR = 4;

// The order is a contract with send, which fills the record by position: 0 to 3 are the version
// numbers and 4 is the application id. A new entry also changes the count given to
// buildDescriptor.
const ServiceRequestHandler::FieldEntry REQUEST_FIELDS[] = {
    {u"Major", MGenericDescriptor::INT, nullptr, nullptr},
    {u"Minor", MGenericDescriptor::INT, nullptr, nullptr},
    {u"Bugfix", MGenericDescriptor::INT, nullptr, nullptr},
    {u"Build", MGenericDescriptor::INT, nullptr, nullptr},
    {u"AppID", MGenericDescriptor::STRING, nullptr, nullptr},
};

} // namespace

UCComponent::UCComponent(SessionHolder* sessionHolder, MWTComponent* skin)
    : ServiceRequestHandler(sessionHolder), message(u"No update information available"),
      requestDescriptor(buildDescriptor(REQUEST_FIELDS, 5)), skin(skin) {}

UCComponent::~UCComponent() {
    // No answer may reach the component while it goes.
    cancel();
    // The reader goes only after cancel, since an answer arriving in between would replace it.
    delete answerReader;
    // A connection still waiting for the check ends with it.
    for (Request* r : {connectRequest, previousRequest}) {
        if (!r)
            continue;
        // Completing comes before releasing, so that whoever waits on the request sees a final
        // status. The release then gives back the reference taken in check.
        if (!r->isProcessed())
            r->setProcessed(STATUS_CANCELLED, nullptr);
        r->release();
    }
    delete requestDescriptor;
}

bool UCComponent::instanceof(int classId) const { return classId == OID_UCCOMPONENT; }

// Returns a copy, or an empty text when there is no skin or the skin lacks the key, so callers
// need no null test.
String UCComponent::skinText(const char16_t* key) {
    const String* text = skin ? skin->getSkinString(String(key)) : nullptr;
    return text ? *text : String();
}

String UCComponent::getMessage() {
    componentLock.lock();
    String text = message;
    componentLock.unlock();
    return text;
}

String UCComponent::getUpdateInfo() {
    componentLock.lock();
    String text = updateOffered ? message : String();
    componentLock.unlock();
    return text;
}

// Clearing the field while taking the request means that only one of several competing outcomes
// gets it; a later one finds null.
Request* UCComponent::takeConnectRequest() {
    componentLock.lock();
    Request* r = connectRequest;
    connectRequest = nullptr;
    componentLock.unlock();
    return r;
}

// References move along without being counted again: current becomes previous, and previous is
// dropped. After checks A, B and C, with none finished in between, C is current, B is previous and
// A is completed as cancelled. A null client is stored but nothing is sent.
void UCComponent::check(PeloxClient* newClient, Request* request) {
    if (request)
        request->addRef();
    componentLock.lock();
    client = newClient;
    Request* dropped = previousRequest;
    previousRequest = connectRequest;
    connectRequest = request;
    componentLock.unlock();
    // Only the check just before is kept for cancel.
    finish(dropped, STATUS_CANCELLED, nullptr);
    if (newClient)
        send(newClient->version, newClient->getAppId());
}

// versionInfo must hold at least four numbers. The client is copied under the lock and called
// after it is released; without a client nothing is sent.
void UCComponent::send(const int* versionInfo, const String& applicationId) {
    componentLock.lock();
    PeloxClient* target = client;
    componentLock.unlock();
    if (!target)
        return;
    MGeneric* record = new MGeneric(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    for (int i = 0; i < 4; ++i)
        record->setINT(i, versionInfo[i]);
    record->setSTRING(4, applicationId);
    Request* call = newRequest();
    target->sendGenericDataToService(String(u"PeloxAuthenticationService"), String(u"checkPeloxMobileClientVersion"),
                                     String(u"CheckPeloxMobileClientVersionRequest"), record, call, true);
}

// The new message is stored before the client is told, so a listener that calls getMessage during
// the refusal already reads the new text.
void UCComponent::refuse(const String& userText, const String& newMessage) {
    componentLock.lock();
    PeloxClient* target = client;
    message = newMessage;
    componentLock.unlock();
    if (target)
        target->refuse(userText);
    // A refusal is no success for the caller, whatever the answer's own status.
    finish(takeConnectRequest(), STATUS_FAILED, nullptr);
}

void UCComponent::answer(MGeneric* response) {
    MGeneric* envelope = takeAnswer();
    componentLock.lock();
    delete answerReader;
    // The new reader takes over from the last one, and its results are copied to locals here so
    // that the rest can run without the lock.
    answerReader = new UpdateCheckAnswer(envelope, response);
    const bool described = answerReader->hasDescriptor();
    const int errorCode = answerReader->getErrorCode();
    const bool available = answerReader->isUpdateAvailable();
    const bool optional = answerReader->isOptional();
    const String updateMessage = answerReader->getUpdateMessage();
    // A mandatory update counts as offered too, although the connection is refused for it further
    // down.
    updateOffered = described && errorCode == 0 && available;
    PeloxClient* target = client;
    componentLock.unlock();
    if (!described) {
        Log::getLog()->log(String("UCComponent::answer->descriptor = null"), LOG_ERROR);
        if (target)
            target->changeState(PeloxClient::STATE_UPDATE_CHECK_FAILED);
        finish(takeConnectRequest(), STATUS_FAILED, nullptr);
        return;
    }
    if (errorCode != 0) {
        refuse(skinText(u"UPDATECHECK_ERR_ERROR"), skinText(u"UPDATECHECK_INFO_ERROR"));
        return;
    }
    // Only a mandatory update stops the connection; an optional one goes on with the service's own
    // text added on a second line.
    if (available && !optional) {
        const String outOfDate = skinText(u"UPDATECHECK_INFO_OUTOFDATE");
        refuse(outOfDate, outOfDate);
        return;
    }
    String text = available ? skinText(u"UPDATECHECK_INFO_NEWVERSION") : skinText(u"UPDATECHECK_INFO_MOSTRECENT");
    if (available) {
        text.append(u"\n");
        text.append(updateMessage);
    }
    componentLock.lock();
    message = text;
    componentLock.unlock();
    // From here the request belongs to the client that authenticates with it. With no client its
    // reference is released below.
    Request* request = takeConnectRequest();
    // This is the session's dispatch thread, which must not take the protocol lock: the client sends the
    // authentication on its own thread.
    if (target)
        target->authenticateLater(request);
    else if (request)
        request->release();
}

void UCComponent::onError() {
    componentLock.lock();
    // The flag is cleared before refuse stores the error text, otherwise getUpdateInfo would
    // return that text as an update offer.
    updateOffered = false;
    componentLock.unlock();
    refuse(skinText(u"UPDATECHECK_ERR_ERROR"), skinText(u"UPDATECHECK_INFO_ERROR"));
}

// The message and the update flag stay as they were. Only the current request is completed here;
// the previous one is left to onDone.
void UCComponent::onCancelled(ListenerSupport*, Session*) {
    componentLock.lock();
    PeloxClient* target = client;
    componentLock.unlock();
    if (target)
        target->changeState(PeloxClient::STATE_UPDATE_CHECK_FAILED);
    finish(takeConnectRequest(), STATUS_DROPPED, nullptr);
}

// Once a check is done, the one before it no longer has to be kept, so its request is taken out
// under the lock and completed as cancelled.
void UCComponent::onDone() {
    componentLock.lock();
    Request* previous = previousRequest;
    previousRequest = nullptr;
    componentLock.unlock();
    finish(previous, STATUS_CANCELLED, nullptr);
}
