// The map rendering client's face towards the map service client.
#include "pelox/GenericDataSender.h"

#include <mutex>
#include <set>

#include "mbase/Mutex.h"
#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "protocol/MGeneric.h"

namespace {

// A face calls its client on a render or trigger thread while the UI thread replaces and deletes clients, so a
// client may go only while no call runs through a face: the links and those calls are under one re-entrant lock.
Mutex& linkLock()
{
    static Mutex lock;
    return lock;
}

// The faces alive, under a lock of their own that is never held while anything else is taken, since faces are made
// under the toolkit's locks.
std::mutex& registryLock()
{
    static std::mutex lock;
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
    std::lock_guard<std::mutex> held(registryLock());
    liveFaces().insert(this);
}

GenericDataSender::~GenericDataSender()
{
    std::lock_guard<std::mutex> held(registryLock());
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
    std::lock_guard<std::mutex> held(registryLock());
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
