// What the pen panel asks of the area below the map that hosts its result lists.
#pragma once

class MWTComponent;

class ResultListHost {
public:
    virtual ~ResultListHost() = default;
    // dialog becomes the list shown in the area (the argument goes to the list it hides); the area shows.
    virtual void setList(MWTComponent* dialog, int argument) = 0;
    // As setList, and the list stays fixed: its switch button disabled, its selection cleared.
    virtual void setListFixed(MWTComponent* dialog, int argument) = 0;
};
