// A commit workload for store tests: random records written and removed in both record files, with a model of
// what each file must hold after every commit.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mapengine/RecordFile.h"
#include "mapengine/StoreFileSet.h"
#include "mbase/Exception.h"

struct StoreModel {
    // Per file: record offset -> bytes.
    std::map<int, std::string> records[2];
    // Root slot 1 of the data file counts the commits.
    int commits = 0;
};

// Record bytes: a mix of compressible and random ones, 0 to about 6000 bytes.
inline std::string workloadBytes(std::mt19937& random, int tag) {
    size_t n = random() % 4 == 0 ? random() % 6000 : random() % 400;
    std::string s(n, '\0');
    bool noisy = random() % 2 == 0;
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(noisy ? random() : 'a' + (tag + i / 7) % 26);
    return s;
}

// Journals one commit's worth of changes and updates the model; false with err set when a file operation failed.
inline bool journalChanges(StoreFileSet& files, StoreModel& model, std::mt19937& random, Exception*& err) {
    RecordFile* file[2] = {files.getDataFile(), files.getNodeFile()};
    for (int k = 0; k < 2; ++k) {
        std::map<int, std::string>& records = model.records[k];
        int removals = records.empty() ? 0 : static_cast<int>(random() % 4);
        for (int i = 0; i < removals && !records.empty(); ++i) {
            auto it = records.begin();
            std::advance(it, random() % records.size());
            file[k]->remove(it->first, err);
            if (err)
                return false;
            records.erase(it);
        }
        int writes = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < writes; ++i) {
            std::string bytes = workloadBytes(random, model.commits + i);
            int offset = file[k]->writeRecord(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), err);
            if (err)
                return false;
            records[offset] = bytes;
        }
    }
    ++model.commits;
    file[0]->setRoot(1, model.commits);
    file[1]->setRoot(0, model.commits * 3);
    return true;
}

// All four steps of a commit; false with err set at the first failure.
inline bool commitFiles(StoreFileSet& files, Exception*& err) {
    if (!files.prepareCommit(err))
        return false;
    return files.writeLog(err) && files.applyCommit(err) && files.clearLog(err);
}

// Compares the open files with the model: every record, and the counter in the root slots.
inline std::string differences(StoreFileSet& files, const StoreModel& model) {
    RecordFile* file[2] = {files.getDataFile(), files.getNodeFile()};
    if (file[0]->getRoot(1) != model.commits || file[1]->getRoot(0) != model.commits * 3)
        return "root slots of commit " + std::to_string(file[0]->getRoot(1));
    for (int k = 0; k < 2; ++k) {
        for (const auto& entry : model.records[k]) {
            Exception* err = nullptr;
            int length = 0;
            const unsigned char* bytes = file[k]->readRecord(entry.first, &length, err);
            if (err) {
                std::string m = "record " + std::to_string(entry.first) + " failed";
                delete err;
                return m;
            }
            if (std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) != entry.second)
                return "record " + std::to_string(entry.first) + " differs";
        }
    }
    return "";
}
