// The client version check before authentication: asks the map service whether this version may be used and lets
// the connection go on or stops it with a text for the user.
#pragma once

#include "mbase/String.h"
#include "pelox/ServiceRequestHandler.h"

class MGenericDescriptor;
class MWTComponent;
class PeloxClient;
class UpdateCheckAnswer;

// Statuses of the connection request: the handler's status after an answer (1) or an unusable answer; -11 when the
// session dropped the check; -666 for the check before a newer one, after cancel.
//
// lock guards the fields; the connection request is completed and the client called outside it, since both reach
// listeners that take the widget tree's lock.
class UCComponent : public ServiceRequestHandler {
public:
    // skin: the component whose skin has the "UPDATECHECK_" texts (the main panel; not owned, may be null).
    UCComponent(SessionHolder* sessionHolder, MWTComponent* skin);
    ~UCComponent() override;

    bool instanceof(int classId) const override;
    void onCancelled(ListenerSupport* source, Session* session) override;
    void onError() override;
    void onDone() override;
    void answer(MGeneric* response) override;

    // Keeps client and request (one reference) as the connection request and sends the check.
    void check(PeloxClient* client, Request* request);
    // The check of versionInfo (major, minor, bugfix, build) and the application id.
    void send(const int* versionInfo, const String& applicationId);
    // State 12 with userText, message kept, the connection request completed with the handler's status.
    void refuse(const String& userText, const String& newMessage);
    String getMessage();
    // The message while the last answer offered an update (a newer optional version or a mandatory one); empty
    // before any answer, after a most-recent answer and after a failed check.
    String getUpdateInfo();

private:
    String skinText(const char16_t* key);
    // Takes the connection request out (under lock).
    Request* takeConnectRequest();

    UpdateCheckAnswer* answerReader = nullptr;
    String message;
    bool updateOffered = false;
    Mutex componentLock;
    PeloxClient* client = nullptr;
    Request* connectRequest = nullptr;
    Request* previousRequest = nullptr;
    MGenericDescriptor* requestDescriptor;
    MWTComponent* skin;
};
