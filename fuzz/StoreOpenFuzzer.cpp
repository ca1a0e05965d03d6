// Fuzz target: a map store's three files (data, nodes, commit log) from arbitrary bytes, opened, read and committed.
// fuzz-libs: mapengine
// Input: two big-endian 16-bit lengths (data file, node file), the data file, the node file, then the log.
#include <cstddef>
#include <cstdint>

#include "StoreFilesInput.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreFileSet.h"
#include "mbase/Exception.h"

namespace {

void readAll(RecordFile* file) {
    for (int slot = 0; slot < 4; ++slot) {
        Exception* err = nullptr;
        int length = 0;
        if (file->getRoot(slot))
            file->readRecord(file->getRoot(slot), &length, err);
        delete err;
    }
    Exception* err = nullptr;
    file->walk(err);
    delete err;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CrashMedium medium;
    if (!putStoreFiles(data, size, medium))
        return 0;
    StoreMedium::setCurrent(&medium);
    StoreFileSet::setCommitWait(0);
    Exception* err = nullptr;
    StoreFileSet files;
    if (files.open(String("m"), false, err)) {
        readAll(files.getDataFile());
        readAll(files.getNodeFile());
        // Change the opened state: free a root record, add one, commit, and open again.
        RecordFile* file = files.getDataFile();
        if (file->getRoot(0))
            file->remove(file->getRoot(0), err);
        static const unsigned char record[] = "fuzz record";
        if (!err)
            file->setRoot(0, file->writeRecord(record, sizeof(record), err));
        if (!err && files.prepareCommit(err) && files.writeLog(err) && files.applyCommit(err) && files.clearLog(err) &&
            files.open(String("m"), false, err))
            readAll(files.getDataFile());
    }
    delete err;
    files.close();
    StoreMedium::setCurrent(nullptr);
    return 0;
}
