// One command of a MsgPipe: command number, priority and two argument words.
#include "mutil/MsgPipeCommand.h"

bool MsgPipeCommand::instanceof(int id) const { return id == OID_MSGPIPECOMMAND || Object::instanceof(id); }

bool MsgPipeCommand::same(const MsgPipeCommand& other) const {
    return cmd == other.cmd && priority == other.priority && arg1 == other.arg1;
}

bool MsgPipeCommand::allDifferent(const MsgPipeCommand& other) const {
    return cmd != other.cmd && priority != other.priority && arg1 != other.arg1;
}
