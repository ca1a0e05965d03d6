// The main panel's route points taken from the map: the marked map point (or the middle of the view) as start,
// destination or via point of the route plan, the current position as start, and the route cleared.
#pragma once

class MMCPanel;
class NamedPosition;

class RoutePointsFromMap {
public:
    // Codes of setRoutePointFromMap.
    static constexpr int START = 10;
    static constexpr int DESTINATION = 11;
    static constexpr int VIA = 12;
    static constexpr int TAKE_ME_THERE = 13;

    // Sets the route point of code from the info bubble's place, else the middle of the canvas's view (10 start, 11
    // destination, 12 a further via point) and marks it on the map; 13 takes currentPosition (degrees; null: the panel has no position source,
    // nothing changes) as the start. Nothing without an open map. Answers whether a point was set.
    static bool setRoutePointFromMap(MMCPanel* panel, int code, const NamedPosition* currentPosition = nullptr);
    static bool setRouteStartFromMap(MMCPanel* panel) { return setRoutePointFromMap(panel, START); }
    static bool setRouteDestFromMap(MMCPanel* panel) { return setRoutePointFromMap(panel, DESTINATION); }
    static bool addRouteViaFromMap(MMCPanel* panel) { return setRoutePointFromMap(panel, VIA); }
    static bool routeTakeMeThere(MMCPanel* panel, const NamedPosition* currentPosition)
    {
        return setRoutePointFromMap(panel, TAKE_ME_THERE, currentPosition);
    }
    // Takes the route flags off the map and empties the route plan: its via points (deleted), destination, start
    // and both addresses.
    static void clearRoute(MMCPanel* panel);
};
