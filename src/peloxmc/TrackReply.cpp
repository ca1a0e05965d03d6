// One answer of the user to a message of the tracking service.
#include "peloxmc/TrackReply.h"

#include "mbase/Log.h"
#include "mbase/Vector.h"
#include "pelox/PeloxClient.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Turns the user's reply into a request record and hands it to the map-service client. The
// constructor settles command and key once from the kind; send then makes a descriptor, has
// request fill a record over it, and passes the record on.
constexpr int LOG_ERROR = 4;

// The order gives the field numbers: Command is 0 and RequestProperties 1, as request uses them.
// The count given in requestDescriptor must follow a change here.
const ServiceRequestHandler::FieldEntry REQUEST_FIELDS[] = {
    {u"Command", D::STRING, nullptr, nullptr},
    {u"RequestProperties", D::MGENERIC_ARR, u"KeyValuePair", nullptr},
};

} // namespace

TrackReply::TrackReply(PeloxClient* replyClient, const String& kind) : client(replyClient)
{
    // One test picks both strings, so a command is never paired with the other kind's key.
    const bool message = kind.equals(u"messagedialog");
    command = message ? u"sendmessage" : u"replyyesnodialog";
    key = message ? u"TEXT" : u"REPLY";
}

MGenericDescriptor* TrackReply::requestDescriptor()
{
    return ServiceRequestHandler::buildDescriptor(REQUEST_FIELDS, 2);
}

MGeneric* TrackReply::request(MGenericDescriptor* descriptor, const String& id, const String& sender,
                              const String& value) const
{
    MGeneric* record = new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    record->setSTRING(0, command);
    // Names and values alternate, so six strings make the 3 pairs counted below.
    const MCHAR* const pairs[] = {u"IDENTIFIER",   id.c_str(),  u"RECEIVERSID",
                                  sender.c_str(), key.c_str(), value.c_str()};
    record->setARR(1, ServiceRequestHandler::makePairs(descriptor->getSubDescriptor(1), pairs, 3));
    return record;
}

void TrackReply::send(const String& id, const String& sender, const String& value)
{
    Log::getLog()->log(String(u"##DEBUG## WSTrack: id=") + id + u", sender=" + sender + u", reply=" + value,
                       LOG_ERROR);
    // Tested before anything is allocated, so leaving here has nothing to free.
    if (!client) {
        Log::getLog()->log(String(u"TrackReply: no map-service client, the reply is dropped"), LOG_ERROR);
        return;
    }
    MGenericDescriptor* descriptor = requestDescriptor();
    MGeneric* record = request(descriptor, id, sender, value);
    // The client takes the record over and moves it onto a descriptor of its own (or deletes it unsent).
    client->sendGenericDataToService(String(u"WSClientTrackingService"), String(u"track"),
                                     String(u"WSClientTrackRequest"), record, nullptr, true);
    // Must come after the call, because the record refers to this descriptor until the client has
    // moved it.
    delete descriptor;
}
