// What the pen panel asks of the area below the map that hosts its result lists.
#pragma once

class MWTComponent;
class Object;

class ResultListHost {
public:
    virtual ~ResultListHost() = default;
    // dialog becomes the list shown in the area (arg goes with it); the area shows.
    virtual void setList(MWTComponent* dialog, Object* arg) = 0;
    // As setList, and the list stays fixed: its switch button disabled, its selection cleared.
    virtual void setListFixed(MWTComponent* dialog, Object* arg) = 0;
};
