// The application's values a connection to the map service is made with.
#pragma once

#include "mbase/String.h"

class UCComponent;

struct ConnectSettings {
    // The map server and the session's connect texts.
    String host;
    int port = 0;
    String mid;
    String appId;
    // The application's vendor flag: the session's connect type.
    bool vendorFlag = false;
    // The client's identity towards the service.
    String sessionId;
    String deviceId;
    String language;
    // The map to open and how long the device keeps its data (seconds).
    String mapName;
    int persistence = 2592000;
    // The client's version (major, minor, bugfix, build).
    int version[4] = {0, 0, 0, 0};
    // The service agent's address and the update check (not owned; may be null) the client is made with.
    String agentUrl;
    UCComponent* updateCheck = nullptr;
};
