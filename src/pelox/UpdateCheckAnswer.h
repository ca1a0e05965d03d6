// The map service's answer to the client version check, read by field name.
#pragma once

#include "mbase/String.h"

class MGeneric;

// "ErrorCode" (int, -10 when absent), "UpdateAvailable" (int flag, true when absent), "Optional" (int flag, false
// when absent), "UpdateMessage" (string, empty when absent); a field of another type counts as absent.
class UpdateCheckAnswer {
public:
    static constexpr int NO_ERROR_CODE = -10;

    // Reads response (may be null), which lives in answer; takes answer over (may be null).
    UpdateCheckAnswer(MGeneric* answer, const MGeneric* response);
    ~UpdateCheckAnswer();

    bool hasDescriptor() const;
    int getErrorCode() const;
    bool isUpdateAvailable() const;
    bool isOptional() const;
    String getUpdateMessage() const;

    UpdateCheckAnswer(const UpdateCheckAnswer&) = delete;
    UpdateCheckAnswer& operator=(const UpdateCheckAnswer&) = delete;

private:
    MGeneric* answer;
    const MGeneric* response;
};
