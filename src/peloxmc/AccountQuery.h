// The texts of one request for the addresses kept in the user's account on the map service's web site.
#pragma once

#include <cstdint>

#include "mbase/String.h"

struct AccountQuery {
    // The application's id at the account server.
    String appId;
    // The account's user: the phone's software id.
    String userId;
    String owner;
    String password;
    // The language of the answer, as "de-de".
    String language;
    // Not sent.
    String extra;
    int32_t flag = -1;
};
