// An optional taker of the records the map service sends without a pending request.
#pragma once

class MGeneric;
class PeloxClient;

class GenericAnswerHandler {
public:
    virtual ~GenericAnswerHandler() = default;
    // The client has authenticated.
    virtual void connected(PeloxClient* client) = 0;
    // True when the handler takes record over (the client then does nothing more with it).
    virtual bool accept(PeloxClient* client, MGeneric* record) = 0;
};
