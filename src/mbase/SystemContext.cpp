// The system context: thread table, names of days and months, and the owner of the shared tables.
#include "mbase/SystemContext.h"

#include "mbase/Hashtable.h"
#include "mbase/Memory.h"

const char* const SystemContext::DAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const SystemContext::MONTH_NAMES[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

SystemContext::SystemContext() : threadTable(new Hashtable(50, 1.5)) {
    for (int i = 0; i < 7; ++i) dayNames[i] = DAY_NAMES[i];
    for (int i = 1; i <= 12; ++i) monthNames[i] = MONTH_NAMES[i];
}

SystemContext::~SystemContext() {
    freeTables();
    // The entries belong to their running threads.
    delete threadTable;
}

void SystemContext::freeTables() {
    mbaseFree(sineTable);
    mbaseFree(arctanTable);
    sineTable = nullptr;
    arctanTable = nullptr;
}
