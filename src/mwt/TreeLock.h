// Holds a root skin panel's widget-tree lock (re-entrant) for a scope; a null panel holds nothing.
#pragma once

#include "mwt/SkinRP.h"

class TreeLock {
public:
    explicit TreeLock(SkinRP* rp) : rp(rp)
    {
        if (rp)
            rp->lock();
    }
    ~TreeLock()
    {
        if (rp)
            rp->unlock();
    }
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;

private:
    SkinRP* rp;
};
