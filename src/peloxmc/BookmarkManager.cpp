// The bookmark store and its file.
#include "peloxmc/BookmarkManager.h"

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "peloxmc/MMCBookmarks.h"
#include "mbase/WholeFile.h"

namespace {

// Holds the bookmarks in a vector and moves them to and from a file, where load reads through
// readList and save writes through writeList, both relying on the same flag byte before each
// record. The two also share keptFiles: load enters the path of a damaged file it could not
// rename, and save refuses that path. Only insertSorted places a record by name; readList appends,
// so the order after a load is that of the file, behind whatever the store held before.
constexpr int LOG_ERROR = 4;

// Code-unit order; a prefix sorts first.
int compareNames(const String& a, const String& b)
{
    int n = a.length() < b.length() ? a.length() : b.length();
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    // The shared units are all equal here, so the lengths decide: "Ann" against "Anna" gives -1
    // and sorts first.
    return a.length() - b.length();
}

bool sameName(const String& a, const String& b)
{
    return a.length() == b.length() && compareNames(a, b) == 0;
}

} // namespace

BookmarkManager::BookmarkManager() : records(0), keptFiles(0) {}

BookmarkManager::~BookmarkManager()
{
    removeAll();
    keptFiles.removeAllElements(true);
}

void BookmarkManager::removeAll() { records.removeAllElements(true); }

int BookmarkManager::size() { return records.size(); }

MMCBookmarks* BookmarkManager::elementAt(int i) { return static_cast<MMCBookmarks*>(records.elementAt(i)); }

void BookmarkManager::insertSorted(MMCBookmarks* b)
{
    int at = 0;
    // With the names A, B, C a new B stops at index 2, behind the B already there. The search
    // relies on the records being in order, since it ends at the first greater name.
    while (at < records.size() && compareNames(elementAt(at)->name, b->name) <= 0)
        ++at;
    records.insertElementAt(b, at);
}

MMCBookmarks* BookmarkManager::findByName(const String& name)
{
    for (int i = 0; i < records.size(); ++i)
        if (sameName(elementAt(i)->name, name))
            return elementAt(i);
    return nullptr;
}

void BookmarkManager::removeAt(int i) { records.removeElementAt(i, true); }

void BookmarkManager::removeByName(const String& name)
{
    for (int i = 0; i < records.size(); ++i) {
        if (sameName(elementAt(i)->name, name)) {
            removeAt(i);
            return;
        }
    }
}

void BookmarkManager::removeAllByName(const String& name)
{
    // Runs downwards, because a removal moves the later records to lower indexes and an upward
    // loop would skip the one behind it.
    for (int i = records.size() - 1; i >= 0; --i)
        if (sameName(elementAt(i)->name, name))
            removeAt(i);
}

String BookmarkManager::pathOf(const String& fileName, bool inUserDir)
{
    if (!inUserDir)
        return fileName;
    String path;
    System::getUserDirectory(path);
    return path + fileName;
}

void BookmarkManager::load(const String& fileName, bool inUserDir, Exception*& err)
{
    const String path = pathOf(fileName, inUserDir);
    Exception* error = nullptr;
    FileInputStream in(path, error);
    if (!error)
        readList(&in, error);
    // The stream is closed on success and on failure alike, and before the rename below, which an
    // open file could block. An error from closing is dropped, so it cannot hide the reading
    // error.
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    if (!error)
        return;
    // The caller owns the exception from here on. The log line below still reads its message, so
    // it must not be deleted in this method.
    err = error;
    // A file that is there but was not read whole holds records the store lacks: the next save must not replace
    // it. It goes aside as ".bad" (an older one there is replaced); one that cannot go aside is kept from saves.
    if (!File(path).exists())
        return;
    const File aside(path + u".bad");
    aside.deleteFile();
    const bool moved = File(path).renameTo(aside);
    Log::getLog()->log(path + u" was not read whole (" + error->getMessage() + u"): " +
                           (moved ? u"kept aside as .bad" : u"kept as it is, no save replaces it"),
                       LOG_ERROR);
    if (!moved)
        keptFiles.addElement(new String(path));
}

void BookmarkManager::readList(InputStream* in, Exception*& err)
{
    for (;;) {
        Exception* error = nullptr;
        int flag = in->read(error);
        if (error) {
            err = error;
            return;
        }
        if (flag != 1)
            return;
        MMCBookmarks* record = new MMCBookmarks;
        record->read(in, error);
        // Until its read has succeeded the record belongs to this method alone, so a failure
        // deletes it here and the list never holds a half-read one.
        if (error) {
            delete record;
            err = error;
            return;
        }
        records.addElement(record);
    }
}

void BookmarkManager::save(const String& fileName, bool inUserDir, Exception*& err)
{
    const String path = pathOf(fileName, inUserDir);
    for (int i = 0; i < keptFiles.size(); ++i) {
        // The full path is compared as load stored it, and before WholeFile::write is called, so a
        // kept file is not touched at all.
        if (static_cast<String*>(keptFiles.elementAt(i))->equals(&path)) {
            err = new IOException(path + u" could not be read and is kept as it is");
            return;
        }
    }
    WholeFile::write(
        path, [this](OutputStream* out, Exception*& error) { writeList(out, error); }, err);
}

void BookmarkManager::writeList(OutputStream* out, Exception*& err)
{
    // The test of err ends the loop at the first failed write; an err already set on entry writes
    // no record.
    for (int i = 0; i < records.size() && !err; ++i) {
        out->write(1, err);
        if (!err)
            elementAt(i)->write(out, err);
    }
    // The end byte is tried even after a failure, with an error variable of its own: the first
    // error is the one reported, and a second one is deleted instead of leaking.
    Exception* ending = nullptr;
    out->write(0, ending);
    if (!err)
        err = ending;
    else
        delete ending;
}
