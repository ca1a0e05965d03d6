// The main panel's service parts.
#include "peloxmc/ServiceContext.h"

#include "peloxmc/ResultList.h"

namespace {

// Keeps owned parts in raw pointer slots. The setters share one helper that deletes the former
// part and stores the new one; setting the part already held changes nothing, since the slot would
// otherwise point to a deleted object.
template <class T> void replace(T*& slot, T* part)
{
    if (slot == part)
        return;
    delete slot;
    slot = part;
}

} // namespace

ServiceContext::~ServiceContext()
{
    delete first;
    delete resultList;
    delete third;
    delete routeParams;
    delete routeAnswer;
}

void ServiceContext::setFirst(Object* part) { replace(first, part); }
void ServiceContext::setThird(Object* part) { replace(third, part); }
void ServiceContext::setRouteParams(Object* part) { replace(routeParams, part); }
void ServiceContext::setRouteAnswer(Object* part) { replace(routeAnswer, part); }

bool ServiceContext::setResultList(ResultList* list)
{
    // The list already held passes even when empty: deleting it here would leave resultList
    // dangling.
    if (list && list != resultList && list->count() < 1) {
        delete list;
        return false;
    }
    replace(resultList, list);
    return true;
}
