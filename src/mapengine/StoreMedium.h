// The storage the map store's files live on: the device's disk, or a stand-in that tests put in its place.
#pragma once

class String;
class StoreMediumFile;

class StoreMedium {
public:
    virtual ~StoreMedium() = default;

    // Opens the file at a device path in RandomAccessFile's modes (1 read, 2 write, 3 both; 2 and 3 create a
    // missing file and set created). Null when it cannot be opened.
    virtual StoreMediumFile* open(const String& path, int mode, bool& created) = 0;
    // Deletes the file; true also when nothing was there.
    virtual bool remove(const String& path) = 0;
    // Makes the creations and deletions of entries in the folder that holds path durable.
    virtual bool syncFolder(const String& path) = 0;

    // The storage that store files opened from now on use: the disk unless a test set another.
    static StoreMedium* getCurrent();
    // Null goes back to the disk. The caller keeps ownership and keeps the medium alive while files use it.
    static void setCurrent(StoreMedium* medium);
};
