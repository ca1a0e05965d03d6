// An object the thread reaper may hold until it reports that it may be deleted.
#pragma once

class Reapable {
public:
    virtual ~Reapable() = default;
    // True once the object (its worker thread above all) has finished and may be deleted.
    virtual bool isFinished() = 0;
};
