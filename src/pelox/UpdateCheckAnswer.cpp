// The map service's answer to the client version check.
#include "pelox/UpdateCheckAnswer.h"

#include "pelox/PeerRecord.h"
#include "protocol/MGeneric.h"

// Looks its fields up in response on each call and caches nothing. Since response lives inside
// answer, the destructor's delete ends the life of both, and a pointer obtained from response must
// not be used after it.
UpdateCheckAnswer::UpdateCheckAnswer(MGeneric* answer, const MGeneric* response) : answer(answer), response(response) {}

UpdateCheckAnswer::~UpdateCheckAnswer() { delete answer; }

bool UpdateCheckAnswer::hasDescriptor() const { return response && response->getDescriptor(); }

int UpdateCheckAnswer::getErrorCode() const { return PeerRecord::intNamed(response, u"ErrorCode", NO_ERROR_CODE); }

// Any nonzero number counts as true, so -1 reads the same as 1.
bool UpdateCheckAnswer::isUpdateAvailable() const { return PeerRecord::intNamed(response, u"UpdateAvailable", 1) != 0; }

bool UpdateCheckAnswer::isOptional() const { return PeerRecord::intNamed(response, u"Optional", 0) != 0; }

String UpdateCheckAnswer::getUpdateMessage() const {
    String text;
    PeerRecord::stringNamed(response, u"UpdateMessage", text);
    return text;
}
