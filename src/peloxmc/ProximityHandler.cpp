// One proximity search through the map service.
#include "peloxmc/ProximityHandler.h"

#include "mbase/Integer.h"
#include "mbase/Vector.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ProximityResultList.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// The position in this table is the field number that findByPoints uses, from 0 for the result
// limit to 4 for the points. A change of order must be made there too, and a change of length in
// the count given to buildDescriptor.
const ServiceRequestHandler::FieldEntry REQUEST_FIELDS[] = {
    {u"MaxNoOfGeocodeAlternatives", D::INT, nullptr, nullptr},
    {u"CustomerLayerIDs", D::STRING_ARR, nullptr, nullptr},
    {u"PeloxLayerIDs", D::STRING_ARR, nullptr, nullptr},
    {u"Radius", D::INT, nullptr, nullptr},
    {u"Points", D::MGENERIC_ARR, u"LatLongCoordinate", nullptr},
};

// Each id as its decimal text; a missing list as one empty text.
void putIds(MGeneric* record, int field, const Vector* ids) {
    // A null list and an empty one are sent differently: null gives one empty text, an empty list
    // gives an array without elements.
    if (!ids) {
        record->setARRSTRING(String(), field, 0);
        return;
    }
    record->setARR(field, new Vector(ids->size() > 0 ? ids->size() : 1));
    for (int e = 0; e < ids->size(); ++e) {
        const Integer* id = static_cast<const Integer*>(ids->elementAt(e));
        // A null element still takes its place as an empty text, so the later ids keep their
        // positions.
        record->setARRSTRING(id ? Integer::toString(id->intValue()) : String(), field, e);
    }
}

} // namespace

ProximityHandler::ProximityHandler(SessionHolder* sessionHolder)
    : CallerRequestHandler(sessionHolder), requestDescriptor(buildDescriptor(REQUEST_FIELDS, 5)) {}

ProximityHandler::~ProximityHandler() {
    // No answer may reach the handler while it goes.
    cancel();
    // The request records share this descriptor, so it goes only after the cancel.
    delete requestDescriptor;
}

void ProximityHandler::findByPoints(const ProximityParams& query, Request* request) {
    // Without a client no record is built.
    PeloxClient* target = startCall(request);
    if (!target)
        return;
    // The record only borrows the descriptor, which stays with the handler and serves each further
    // search.
    MGeneric* record = new MGeneric(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    record->setINT(0, query.maxResults);
    putIds(record, 1, query.customerLayerIds);
    putIds(record, 2, query.layerIds);
    record->setINT(3, query.radius);
    // The centre is the single element 0 of "Points", built with the descriptor of that field and
    // with the longitude first.
    record->setARRMGENERIC(makeLatLongCoordinate(requestDescriptor->getSubDescriptor(4), query.longitude,
                                                 query.latitude),
                           4, 0);
    sendCall(target, u"PeloxLocationService", u"findByPoints", u"FindByPointsRequest", record);
}

void ProximityHandler::answer(MGeneric* response) {
    // The list takes over the answer that holds the response, because it goes on reading the
    // response's records after this call returns.
    endCaller(getStatus(), new ProximityResultList(takeAnswer(), response));
}
