// Key/value text table behind every settings file: loads key=value text and stores it back escaped.
#pragma once

#include "mbase/Object.h"

class String;
class Exception;
class InputStream;
class OutputStream;
class ChunkAllocator;
class ChunkHashtable;
class HashtableEnumeration;

class Properties : public Object {
public:
    // defaults (may be null) answers keys this table lacks; it is deleted with this table.
    explicit Properties(Properties* defaults = nullptr);
    ~Properties() override;

    bool instanceof(int classId) const override;

    // Reads entries byte by byte (each byte one character) and adds them; stops at a stream error.
    virtual void load(InputStream* in, Exception*& err);
    // Writes the table with escapes, so that load gives back exactly the same table.
    virtual void store(OutputStream* out, const String* header, Exception*& err);
    virtual String* getProperty(const String& key, String* defaultValue);
    // The value (owned by the table), else the defaults' answer, else null.
    virtual String* getProperty(const String& key);
    virtual void keys(HashtableEnumeration& e);
    virtual void elements(HashtableEnumeration& e);
    virtual void* setProperty(const String& key, const String& value);

    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

protected:
    ChunkAllocator* pool;
    ChunkHashtable* table;
    Properties* defaults;
};
