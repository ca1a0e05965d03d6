// The bookmark store and its file.
#include "peloxmc/BookmarkManager.h"

#include "mbase/Exception.h"
#include "mbase/FileInputStream.h"
#include "mbase/InputStream.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "peloxmc/MMCBookmarks.h"
#include "mbase/WholeFile.h"

namespace {

// Code-unit order; a prefix sorts first.
int compareNames(const String& a, const String& b)
{
    int n = a.length() < b.length() ? a.length() : b.length();
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.length() - b.length();
}

bool sameName(const String& a, const String& b)
{
    return a.length() == b.length() && compareNames(a, b) == 0;
}

} // namespace

BookmarkManager::BookmarkManager() : records(0) {}

BookmarkManager::~BookmarkManager() { removeAll(); }

void BookmarkManager::removeAll() { records.removeAllElements(true); }

int BookmarkManager::size() { return records.size(); }

MMCBookmarks* BookmarkManager::elementAt(int i) { return static_cast<MMCBookmarks*>(records.elementAt(i)); }

void BookmarkManager::insertSorted(MMCBookmarks* b)
{
    int at = 0;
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
    Exception* error = nullptr;
    FileInputStream in(pathOf(fileName, inUserDir), error);
    if (!error)
        readList(&in, error);
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    if (error)
        err = error;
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
    WholeFile::write(
        pathOf(fileName, inUserDir), [this](OutputStream* out, Exception*& error) { writeList(out, error); }, err);
}

void BookmarkManager::writeList(OutputStream* out, Exception*& err)
{
    for (int i = 0; i < records.size() && !err; ++i) {
        out->write(1, err);
        if (!err)
            elementAt(i)->write(out, err);
    }
    Exception* ending = nullptr;
    out->write(0, ending);
    if (!err)
        err = ending;
    else
        delete ending;
}
