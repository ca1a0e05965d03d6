// A place the user chose from a list, handed to the route plan as its start, destination or a via point.
#pragma once

class MMCPanel;
class NamedPosition;
class ServiceContext;

class RoutePlanPlaces {
public:
    // Takes position over. kind MMCPanel::ROUTE_POINT_START or ROUTE_POINT_DESTINATION: the panel's route plan
    // gets it in place of the old one; any other kind: a via point of the route plan context holds, and without
    // such a plan (or context) the position is deleted.
    static void add(MMCPanel* panel, ServiceContext* context, int kind, NamedPosition* position);
};
