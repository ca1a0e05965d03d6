// A named source of input streams: a folder, an archive or a web server.
#pragma once

#include "mbase/Object.h"

class String;
class Exception;
class InputStream;

class InputStreamDictionary : public Object {
public:
    InputStreamDictionary() = default;
    ~InputStreamDictionary() override = default;

    // A new stream at the start of the named resource, owned by the caller; null with err set when it cannot be opened.
    virtual InputStream* open(const String& name, Exception*& err) = 0;

    InputStreamDictionary(const InputStreamDictionary&) = delete;
    InputStreamDictionary& operator=(const InputStreamDictionary&) = delete;
};
