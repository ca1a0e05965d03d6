// One command of a MsgPipe: command number, priority and two argument words.
#pragma once

#include "mbase/Object.h"
#include "platform/PlatformTypes.h"

class MsgPipeCommand : public Object {
public:
    MsgPipeCommand() = default;
    MsgPipeCommand(int cmd, int priority, MWORD arg1, MWORD arg2)
        : cmd(cmd), priority(priority), arg1(arg1), arg2(arg2) {}

    bool instanceof(int id) const override;

    // Command, priority and arg1 equal (arg2 is not compared).
    bool same(const MsgPipeCommand& other) const;
    // Command, priority and arg1 all differ.
    bool allDifferent(const MsgPipeCommand& other) const;
    bool operator<(const MsgPipeCommand& other) const { return priority < other.priority; }
    bool operator<=(const MsgPipeCommand& other) const { return priority <= other.priority; }

    int cmd = 0;
    // Larger leaves first; URGENT leaves before everything queued.
    int priority = 0;
    MWORD arg1 = 0;
    MWORD arg2 = 0;

    static constexpr int URGENT = 0x7FFFFFFF;
};
