// The face through which the map rendering client reaches the map service client: records it receives and the
// service calls it forwards.
#pragma once

#include "mbase/String.h"

class MGeneric;
class PeloxClient;
class Request;

class GenericDataSender {
public:
    GenericDataSender() = default;
    virtual ~GenericDataSender() = default;
    // A record handed to the component; true when it took it over.
    virtual bool receiveRecord(MGeneric* record) = 0;
    // Forwards every argument to the client; without one the record is deleted, request completed with -11 and
    // false answered.
    virtual bool sendGenericDataToService(const String& service, const String& method, const String& requestName,
                                          MGeneric* record, Request* request, bool cacheDescriptor);
    virtual void skipNextViewAdjust();

    void setClient(PeloxClient* newClient) { client = newClient; }
    PeloxClient* getClient() const { return client; }

    GenericDataSender(const GenericDataSender&) = delete;
    GenericDataSender& operator=(const GenericDataSender&) = delete;

private:
    PeloxClient* client = nullptr;
};
