// The face through which the map rendering client reaches the map service client: records it receives and the
// service calls it forwards.
#pragma once

#include "mbase/String.h"

class MGeneric;
class PeloxClient;
class Request;

class GenericDataSender {
public:
    GenericDataSender();
    virtual ~GenericDataSender();
    // A record handed to the component; true when it took it over.
    virtual bool receiveRecord(MGeneric* record) = 0;
    // Forwards every argument to the client; without one the record is deleted, request completed with -11 and
    // false answered.
    virtual bool sendGenericDataToService(const String& service, const String& method, const String& requestName,
                                          MGeneric* record, Request* request, bool cacheDescriptor);
    virtual void skipNextViewAdjust();

    // Links the face to a client; null unlinks it.
    void setClient(PeloxClient* newClient);
    // The linked client, or null. Only for the thread that may delete the client; others call through useClient.
    PeloxClient* getClient() const;
    // Unlinks every face from a client that is about to be deleted, once no call runs through a face any more.
    static void releaseClient(PeloxClient* gone);

    GenericDataSender(const GenericDataSender&) = delete;
    GenericDataSender& operator=(const GenericDataSender&) = delete;

protected:
    // True when a client is linked and connected.
    bool clientConnected() const;
    // Runs use with the linked client (possibly null) and answers what it answers; the client is not deleted before
    // use returns. use may call through the face again, but must not wait for another thread that does.
    template <class Use>
    auto useClient(Use use) const
    {
        LinkHold hold;
        return use(client);
    }

private:
    // Holds the one lock of every face's link while it lives.
    class LinkHold {
    public:
        LinkHold();
        ~LinkHold();
        LinkHold(const LinkHold&) = delete;
        LinkHold& operator=(const LinkHold&) = delete;
    };

    PeloxClient* client = nullptr;
};
