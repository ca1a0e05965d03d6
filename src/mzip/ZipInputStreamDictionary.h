// Named input streams from the entries of a zip archive, opened anew for every request.
#pragma once

#include "mbase/File.h"
#include "mbase/InputStreamDictionary.h"
#include "mbase/String.h"

class ZipInputStreamDictionary : public InputStreamDictionary {
public:
    explicit ZipInputStreamDictionary(const String& zipPath);
    explicit ZipInputStreamDictionary(const File& zipFile);
    ~ZipInputStreamDictionary() override;

    // The password of encrypted entries; empty means none.
    void setPassword(const String& password);
    InputStream* open(const String& name, Exception*& err) override;

private:
    File zip;
    String password;
};
