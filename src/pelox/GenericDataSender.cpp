// The map rendering client's face towards the map service client.
#include "pelox/GenericDataSender.h"

#include "mutil/Request.h"
#include "pelox/PeloxClient.h"
#include "protocol/MGeneric.h"

bool GenericDataSender::sendGenericDataToService(const String& service, const String& method,
                                                 const String& requestName, MGeneric* record, Request* request,
                                                 bool cacheDescriptor) {
    if (client)
        return client->sendGenericDataToService(service, method, requestName, record, request, cacheDescriptor);
    delete record;
    if (request)
        request->setProcessed(PeloxClient::STATUS_NOT_SENT, nullptr);
    return false;
}

void GenericDataSender::skipNextViewAdjust() {}
