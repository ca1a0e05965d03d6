// The dictionary of user-interface texts of one language, and the translation of skin property files through it.
#pragma once

#include "mbase/Properties.h"

class String;

// The file: records of a key and a text, each in double quotes; whatever stands outside the quotes is skipped.
// Inside quotes a backslash escapes the next character ("\n" is a line feed; "\"", "\\", "\[", "\]" keep the
// character), and unescaped "[", "]" and carriage returns are dropped. Text is UTF-8.
class DictionaryProperties : public Properties {
public:
    DictionaryProperties();
    ~DictionaryProperties() override;

    // Adds the records of the stream; a record without its closing quote at the end is dropped. A read error
    // is logged and ends reading, the records before it stay.
    virtual void loadCsv(InputStream* in, Exception*& err);
    // Replaces each "[KEY]" and "[L1:KEY]" in the values of target by the dictionary's text of KEY; unknown keys
    // stay and are logged. Only values that changed are written back.
    virtual void translate(Properties* target);
};
