// The map rendering client's face towards the map service client.
#include "pelox/GenericDataSender.h"

#include <set>

#include "mbase/Mutex.h"
#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "protocol/MGeneric.h"

namespace {

// The faces alive and their links, under one re-entrant lock: a face calls its client on a render or trigger
// thread while the UI thread replaces and deletes clients, so a client may go only while no call runs.
Mutex& linkLock()
{
    static Mutex lock;
    return lock;
}

std::set<GenericDataSender*>& liveFaces()
{
    static std::set<GenericDataSender*> faces;
    return faces;
}

} // namespace

GenericDataSender::LinkHold::LinkHold() { linkLock().lock(); }

GenericDataSender::LinkHold::~LinkHold() { linkLock().unlock(); }

GenericDataSender::GenericDataSender()
{
    LinkHold hold;
    liveFaces().insert(this);
}

GenericDataSender::~GenericDataSender()
{
    LinkHold hold;
    liveFaces().erase(this);
}

void GenericDataSender::setClient(PeloxClient* newClient)
{
    LinkHold hold;
    client = newClient;
}

PeloxClient* GenericDataSender::getClient() const
{
    LinkHold hold;
    return client;
}

bool GenericDataSender::clientConnected() const
{
    return useClient([](PeloxClient* linked) { return linked && linked->isConnected(); });
}

void GenericDataSender::releaseClient(PeloxClient* gone)
{
    LinkHold hold;
    for (GenericDataSender* face : liveFaces())
        if (face->client == gone)
            face->client = nullptr;
}

bool GenericDataSender::sendGenericDataToService(const String& service, const String& method,
                                                 const String& requestName, MGeneric* record, Request* request,
                                                 bool cacheDescriptor) {
    bool linked = false;
    const bool sent = useClient([&](PeloxClient* to) {
        linked = to != nullptr;
        return linked && to->sendGenericDataToService(service, method, requestName, record, request, cacheDescriptor);
    });
    if (linked)
        return sent;
    delete record;
    if (request)
        request->setProcessed(PeloxClient::STATUS_NOT_SENT, nullptr);
    return false;
}

void GenericDataSender::skipNextViewAdjust() {}
