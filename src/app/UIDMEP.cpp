// The command that opens the dynamic map of the start parameter "dmep".
#include "app/UIDMEP.h"

#include "app/PeloxMCPanel.h"
#include "mbase/Log.h"
#include "mutil/Request.h"

namespace {

constexpr int LOG_ERROR = 4;

} // namespace

UIDMEP::UIDMEP(PeloxMCPanel* panel) : UIRequestCommand(panel), mapPanel(panel)
{
    // Set before the opening is asked for, because deliver acts on a completion only in state 0.
    state = 0;
    mapPanel->openDMAP(newRequest());
}

UIDMEP::~UIDMEP() { withdraw(); }

int UIDMEP::process(int kind, MWORD a, MWORD b, MWORD c, MWORD d)
{
    switch (kind) {
    case KIND_COMPLETED: {
        // On the session's thread: the outcome goes on to the UI thread.
        Request* done = reinterpret_cast<Request*>(d);
        // The request is reduced to a failure flag here, so the UI thread never touches it. A null
        // request counts as success.
        postProcess(KIND_HANDED_OVER, CODE_COMPLETED, 0, done && done->status != 0 ? 1 : 0, 0);
        return 0;
    }
    case KIND_HANDED_OVER:
        // report comes back into process as KIND_REPORT. The command may be gone afterwards, so no
        // member is used after it.
        report(static_cast<int>(a), static_cast<int>(b), c != 0);
        return 0;
    case KIND_REPORT:
        return deliver(static_cast<int>(a), static_cast<int>(b), c != 0);
    default:
        return 0;
    }
}

int UIDMEP::deliver(int code, int value, bool failed)
{
    // Stored before the checks below, so a state report is judged by the state it brings.
    if (code == CODE_STATE)
        state = value;
    if (state == 1) {
        Log::getLog()->log(String(u"not implemented"), LOG_ERROR);
        return 0;
    }
    if (state != 0)
        return 0;
    if (code == CODE_STATE) {
        mapPanel->openDMAP(newRequest());
        return 0;
    }
    if (code != CODE_COMPLETED)
        return 0;
    if (failed) {
        Log::getLog()->log(String(u"UIDMEP: open map failed"), LOG_ERROR);
        // The state stays 0, but the non-zero answer ends the command.
        return 1;
    }
    mapPanel->showDMAP();
    // The nested call stores state 1 and takes the logging branch above. Its answer of 0 is
    // dropped; the 1 below ends the command.
    deliver(CODE_STATE, 1, false);
    return 1;
}
