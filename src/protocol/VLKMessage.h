// A message between the client and the map service: a 16-bit command id and a body the id determines.
#pragma once

#include "mbase/Object.h"

class DataIO;
class Exception;

// The session reads the command id before read and adds the closing magic after write.
class VLKMessage : public Object {
public:
    explicit VLKMessage(int id) : id(id) {}
    bool instanceof(int classId) const override;
    // Reads the body; the plain message has none.
    virtual void read(DataIO* stream, Exception*& err) {}
    // Writes the command id.
    virtual void write(DataIO* stream, Exception*& err);

    int id;
    // The writing thread deletes a written message unless this is set.
    bool keepAfterWrite = false;
    // A kept message has two users, the writing thread and its sender: set by the first to be done with it, so
    // that the second deletes it (Session::releaseKept).
    bool keptReleased = false;
};
