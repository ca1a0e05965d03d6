// Free-text geocoding through the map service.
#include "peloxmc/GCS2Component.h"

#include "mbase/Vector.h"
#include "pelox/PeloxClient.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/SearchParams.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Turns an address query into a map service call and the answer into a result list. searchFree
// opens the call for the caller's request, fills a record laid out by this table and sends it;
// answer later closes that request with a list or with nothing. The table's order is a contract:
// searchFree sets the fields by index 0 to 3, and the constructor passes the count 4.
const ServiceRequestHandler::FieldEntry REQUEST_FIELDS[] = {
    {u"MaxNoOfAlternatives", D::INT, nullptr, nullptr},
    {u"ResponseStyle", D::STRING, nullptr, nullptr},
    {u"SearchText", D::STRING, nullptr, nullptr},
    {u"Properties", D::MGENERIC_ARR, u"KeyValuePair", nullptr},
};

} // namespace

GCS2Component::GCS2Component(SessionHolder* sessionHolder)
    : CallerRequestHandler(sessionHolder), requestDescriptor(buildDescriptor(REQUEST_FIELDS, 4)) {}

GCS2Component::~GCS2Component() {
    // No answer may reach the component while it goes.
    cancel();
    delete requestDescriptor;
}

bool GCS2Component::instanceof(int classId) const {
    return classId == OID_GCS2COMPONENT || ServiceRequestHandler::instanceof(classId);
}

void GCS2Component::search(PeloxClient* searchClient, const SearchParams& query, Request* request,
                           bool secondForm) {
    setClient(searchClient);
    searchFree(query, request, secondForm);
}

void GCS2Component::searchFree(const SearchParams& query, Request* request, bool secondForm) {
    // Without a client to send to there is nothing to build, so this comes before the record is
    // allocated.
    PeloxClient* target = startCall(request);
    if (!target)
        return;
    // The descriptor is shared by the records of all searches and is deleted only in the
    // destructor.
    MGeneric* record = new MGeneric(requestDescriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    record->setINT(0, query.maxResults);
    record->setSTRING(1, query.responseStyle);
    record->setSTRING(2, query.qualified ? query.searchText : query.freeSearchText());
    const String& districtValue = secondForm ? query.place : query.district;
    const String& cityValue = secondForm ? query.district : query.place;
    // Key and value alternate, and the order matters: the simple form sends only the first three
    // pairs (reslang, ctry, prefcountry), a qualified query all seven. The swap of district and
    // city therefore shows only in qualified queries.
    const MCHAR* pairs[] = {u"reslang",  query.resultLanguage.c_str(),   u"ctry",   query.country.c_str(),
                            u"prefcountry", query.preferredCountry.c_str(), u"district", districtValue.c_str(),
                            u"city",     cityValue.c_str(),              u"sta",    query.sta.c_str(),
                            u"street",   query.street.c_str()};
    record->setARR(3, makePairs(requestDescriptor->getSubDescriptor(3), pairs, query.qualified ? 7 : 3));
    sendCall(target, u"PeloxMapSearch", u"searchFree", u"MapSearchFreeRequest", record);
}

void GCS2Component::answer(MGeneric* response) {
    MGeneric* envelope = takeAnswer();
    // A response without fields is no result: never the list of a search before.
    if (response->getFieldCount() == 0) {
        // The response lies inside the envelope, so it must not be touched after this.
        delete envelope;
        endCaller(getStatus(), nullptr);
        return;
    }
    // The list takes over the envelope and with it the response it reads.
    endCaller(getStatus(), new GeocodeResultList(envelope, response));
}
