// TrigTables: the process-wide fixed-point sine table (4096 steps per turn, 16.16) and arctangent table
// (1024 entries, 4096ths of a turn), built once on first use and kept by the system context.
#include "mbase/TrigTables.h"

#include "mbase/Assert.h"
#include "mbase/GlobalContext.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"

#include <cmath>

namespace {

// 2*pi/4096 rounded to single precision and widened, so the table matches the fixed-point drawing code
// bit for bit (sin(1024 * step) falls just short of 1.0 and entry 1024 is 65535).
constexpr double SINE_STEP = 0.0015339808305725455;
// 1 / (2*pi) as the tables have always used it.
constexpr double INV_TWO_PI = 0.15915493866300567;

int32_t* buildSine()
{
    auto* table = static_cast<int32_t*>(mbaseMallocArray(TrigTables::SINE_STEPS, sizeof(int32_t)));
    for (int i = 0; i < TrigTables::SINE_STEPS; i++)
        table[i] = static_cast<int32_t>(std::sin(i * SINE_STEP) * 65536.0);
    return table;
}

int32_t* buildArctan()
{
    auto* table = static_cast<int32_t*>(mbaseMallocArray(TrigTables::ARCTAN_ENTRIES, sizeof(int32_t)));
    for (int i = 0; i < TrigTables::ARCTAN_ENTRIES; i++)
        table[i] = static_cast<int32_t>(std::atan2(1024.0, static_cast<double>(i)) * 4096.0 * INV_TWO_PI);
    return table;
}

} // namespace

TrigTables::TrigTables()
{
    // The tables live in the runtime; without it there is nowhere to keep them.
    GlobalContext* global = GlobalContext::getInstance();
    MASSERT(global != nullptr);
    Mutex& lock = global->globalLock;
    lock.lock();
    SystemContext* context = System::getSystemContext();
    MASSERT(context != nullptr);
    if (!context->sineTable) {
        context->sineTable = buildSine();
        context->arctanTable = buildArctan();
    }
    sine = context->sineTable;
    arctan = context->arctanTable;
    lock.unlock();
}

int TrigTables::atan2(int y, int x) const
{
    // Widened so that any int coordinates stay inside the table (the narrow product wraps from 2^21 on).
    int64_t a = y < 0 ? -static_cast<int64_t>(y) : y;
    int64_t b = x < 0 ? -static_cast<int64_t>(x) : x;
    int64_t smaller = a < b ? a : b;
    int64_t larger = a < b ? b : a;
    // The + 1 keeps the index below 1024 and makes short vectors coarse: (5, 5) gives 571, not 512.
    int64_t val = smaller * 1024 / (larger + 1);
    MASSERT(val<1024);
    int t = arctan[val];
    int v = b > a ? 1023 - t : t;
    if (y >= 0)
        return x >= 0 ? v : 2047 - v;
    return x >= 0 ? 4096 - v : v + 2049;
}
