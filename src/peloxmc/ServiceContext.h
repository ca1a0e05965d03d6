// The main panel's service parts: the current search answer, the route parameters and the current route answer,
// and two further parts, each owned and replaced through its setter.
#pragma once

#include "mbase/Object.h"

class ResultList;

class ServiceContext : public Object {
public:
    ServiceContext() = default;
    // Deletes the five parts.
    ~ServiceContext() override;

    Object* getFirst() { return first; }
    void setFirst(Object* part);
    Object* getThird() { return third; }
    void setThird(Object* part);
    // The route parameters.
    Object* getRouteParams() { return routeParams; }
    void setRouteParams(Object* part);
    // The current route answer.
    Object* getRouteAnswer() { return routeAnswer; }
    void setRouteAnswer(Object* part);
    // The current search answer, or null.
    ResultList* getResultList() { return resultList; }
    // A list that holds nothing is refused (deleted, the old one kept) and answers false; null deletes the old one.
    bool setResultList(ResultList* list);

    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

private:
    Object* first = nullptr;
    ResultList* resultList = nullptr;
    Object* third = nullptr;
    Object* routeParams = nullptr;
    Object* routeAnswer = nullptr;
};
