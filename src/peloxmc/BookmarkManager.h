// The bookmark store: bookmarks kept in name order, read from and written to the bookmark file.
#pragma once

#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class Exception;
class InputStream;
class MMCBookmarks;
class OutputStream;
class String;

// The file: for each record the byte 1 and the record, then the byte 0. The store owns its records.
class BookmarkManager : public MWTComponent {
public:
    BookmarkManager();
    ~BookmarkManager() override;

    virtual void removeAll();
    virtual int size();
    virtual MMCBookmarks* elementAt(int i);
    // Inserts before the first record whose name is greater (code-unit order), so after equal names; takes b.
    virtual void insertSorted(MMCBookmarks* b);
    // The first record with exactly this name, or null.
    virtual MMCBookmarks* findByName(const String& name);
    virtual void removeAt(int i);
    virtual void removeByName(const String& name);
    virtual void removeAllByName(const String& name);
    // Appends the records of the file (in the user folder with inUserDir), in file order; an open error leaves
    // the store as it was. A file that is there but cannot be read whole (damaged, unreadable) keeps the records
    // read before the damage and is moved aside to its name + ".bad"; when it cannot be moved, saves to it fail.
    virtual void load(const String& fileName, bool inUserDir, Exception*& err);
    // Reads flag and record pairs: a flag other than 1 ends the list; a damaged record is dropped and ends it
    // with its error, the records before it stay.
    virtual void readList(InputStream* in, Exception*& err);
    // Rewrites the file whole (for the user only); on an error the old file stays. A file kept by load fails.
    virtual void save(const String& fileName, bool inUserDir, Exception*& err);
    virtual void writeList(OutputStream* out, Exception*& err);

private:
    static String pathOf(const String& fileName, bool inUserDir);

    Vector records;
    // Paths (Strings, owned) of files that could not be read whole nor moved aside: no save replaces them.
    Vector keptFiles;
};
