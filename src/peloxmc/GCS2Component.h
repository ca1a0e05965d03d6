// Free-text geocoding: the user's address input as a "searchFree" call of the map service, the found places as a
// result list for the caller.
#pragma once

#include "pelox/CallerRequestHandler.h"

class MGenericDescriptor;
class SearchParams;

constexpr int OID_GCS2COMPONENT = 1207;

// The caller's request ends with a GeocodeResultList (its own from then on) and the handler's status when the
// answer's response has fields; with no result when it has none, after an unusable answer (the handler's status),
// when the session drops the call (-11), on cancel (-666) and when the call cannot be sent (-11).
class GCS2Component : public CallerRequestHandler {
public:
    explicit GCS2Component(SessionHolder* sessionHolder);
    ~GCS2Component() override;

    bool instanceof(int classId) const override;
    void answer(MGeneric* response) override;

    // Sets the client and starts searchFree.
    void search(PeloxClient* searchClient, const SearchParams& query, Request* request, bool secondForm);
    // The request for query: the simple form sends the text with district, street and state appended (the query
    // stays as it is); the structured forms send the address parts as properties, the second one with district
    // and city swapped. request (reference taken) ends as said above.
    void searchFree(const SearchParams& query, Request* request, bool secondForm);

private:
    MGenericDescriptor* requestDescriptor;
};
