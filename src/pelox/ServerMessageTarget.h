// The face of a component that takes the messages the map service addresses to it by name: the client hands such a
// message over, as skin event 13 with the record, only to a component with this face (a non-zero answer of its
// handleSkinEvent takes the record over).
#pragma once

class ServerMessageTarget {
public:
    virtual ~ServerMessageTarget() = default;
};
