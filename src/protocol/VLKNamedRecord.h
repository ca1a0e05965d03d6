// The record of a generic service call: its name, request id and parameter record beside its own values.
#pragma once

#include "mbase/String.h"
#include "protocol/MGeneric.h"

class DataIO;
class Exception;

// Answers MGeneric's class id.
class VLKNamedRecord : public MGeneric {
public:
    // For a request: the call's name over descriptor (deleted with the record when ownsDescriptor).
    VLKNamedRecord(const String& name, MGenericDescriptor* descriptor, bool ownsDescriptor);
    // For reading an answer: no descriptor, empty name.
    VLKNamedRecord();
    ~VLKNamedRecord() override;

    // The request part of frame 10042: name, request id, the parameters and this record, each with its
    // descriptor (an empty one for missing parameters).
    void writeCall(DataIO* stream, Exception*& err);
    // The answer part of frame 10043: name, request id, the "last" word, parameters and this record.
    void readAnswer(DataIO* stream, Exception*& err);

    String name;
    // A request's "NB" parameter; in an answer, whether the service was found (its "NB" parameter is non-zero).
    bool flag = false;
    int requestId = -1;
    bool last = false;
    MGeneric* params = nullptr;
};
