// Start and end of the runtime, the folders and flags of the system information, time and platform queries.
#include "mbase/System.h"

#include <mutex>

#include "mbase/Assert.h"
#include "mbase/GlobalContext.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mbase/SystemContext.h"
#include "mbase/SystemInfo.h"
#include "platform/os/Clock.h"
#include "platform/os/Module.h"
#include "platform/os/SystemStatus.h"
#include "platform/text/Utf8.h"

namespace {

// Distance from 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;
// In UTF-16 units; folderOf cuts a longer path to this length before it searches for the last
// separator.
constexpr int kMaxModulePath = 255;

void storeDirectory(String& field, const String& directory) {
    field = directory;
    if (field.length() > 0 && !field.endsWith(u'\\') && !field.endsWith(u'/')) field.append(u'\\');
}

// The program's folder from its full path: up to and including the last separator; a file in the
// root folder, or a path without any separator, gives an empty folder.
String folderOf(const std::u16string& path) {
    String folder(path.c_str(), static_cast<int>(path.size() < kMaxModulePath ? path.size() : kMaxModulePath));
    int end = folder.length();
    while (end > 0 && folder.charAt(end - 1) != u'\\' && folder.charAt(end - 1) != u'/') --end;
    // Here end is 0 without a separator and 1 for "\app.exe"; "C:\app.exe" stops at 3 and gives
    // "C:\".
    if (end <= 1) return String();
    folder.setLength(end);
    return folder;
}

// Takes the system clock and the tick counter as the new time base; the caller holds the time base lock.
void takeTimeBase(SystemInfo& info) {
    // 10000 units of 100 ns make one millisecond, so a file time 50000 units past the offset gives
    // 5.
    info.baseMillis = (plat::fileTimeNow() - kFileTimeEpochOffset) / 10000;
    info.baseTick = static_cast<int64_t>(plat::tickCount());
}

}  // namespace

void System::init() {
    GlobalContext* global = new GlobalContext;
    GlobalContext::setInstance(global);
    SystemContext* context = new SystemContext;
    GlobalContext::setSlot(GlobalContext::SLOT_SYSTEM, context);
    context->systemInfo = new SystemInfo;
    context->platformHandle = new unsigned char(0);
    // Finds the system information through the slot, so the context must be in the slot and own
    // its SystemInfo by now; otherwise the call would return without taking a base.
    setTimeBase();
    context->systemInfo->appDirectory = folderOf(plat::modulePath());
    installFatalReport();
}

void System::deinit() {
    GlobalContext* global = GlobalContext::getInstance();
    SystemContext* context = getSystemContext();
    if (!global) return;
    if (context) {
        context->freeTables();
        Log::deleteLog();
        delete context->platformHandle;
        context->platformHandle = nullptr;
        delete context->systemInfo;
        // From here on getSystemInfo answers null, so destructors run by clearRegistry get empty
        // folders, clear flags and the plain wall clock instead of freed memory.
        context->systemInfo = nullptr;
    }
    // Runs while the system context is still in its slot, since code called from here can still
    // reach it through getSystemContext.
    global->clearRegistry();
    if (context) {
        // A destructor in the registry may have logged once more.
        Log::deleteLog();
    }
    delete context;
    GlobalContext::setSlot(GlobalContext::SLOT_SYSTEM, nullptr);
    delete global;
    GlobalContext::setInstance(nullptr);
}

void System::setTimeBase() {
    SystemInfo* info = getSystemInfo();
    if (!info) return;
    std::lock_guard<std::mutex> held(info->timeBaseLock);
    takeTimeBase(*info);
}

int64_t System::currentTimeMillis() {
    SystemInfo* info = getSystemInfo();
    // Before init and after deinit there is no time base, so the wall clock answers directly.
    if (!info) return plat::wallClockMillis();
    // Held across the possible renewal below, which is why that calls takeTimeBase and not
    // setTimeBase: a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> held(info->timeBaseLock);
    const uint32_t tick = plat::tickCount();
    // The tick counter wrapped: read the system clock again.
    if (tick < info->baseTick) takeTimeBase(*info);
    // With base 1000000 ms at tick 5000, tick 5250 gives 1000250. Right after a renewal baseTick
    // can be slightly later than tick; the signed 64-bit difference then steps back to the moment
    // tick was read.
    return info->baseMillis - info->baseTick + static_cast<int64_t>(tick);
}

void System::getAppDirectory(String& out) {
    SystemInfo* info = getSystemInfo();
    out = info ? info->appDirectory : String();
}

void System::setAppDirectory(const String& directory) {
    SystemInfo* info = getSystemInfo();
    if (!info) return;
    storeDirectory(info->appDirectory, directory);
    installFatalReport();
}

void System::setUserDirectory(const String& directory) {
    SystemInfo* info = getSystemInfo();
    if (!info) return;
    storeDirectory(info->userDirectory, directory);
    installFatalReport();
}

void System::getUserDirectory(String& out) {
    SystemInfo* info = getSystemInfo();
    if (!info) {
        out.clear();
        return;
    }
    // The fallback is stored, not just returned: after this call a later setAppDirectory no longer
    // changes the user folder.
    if (info->userDirectory.length() == 0) info->userDirectory = info->appDirectory;
    out = info->userDirectory;
}

SystemInfo* System::getSystemInfo() {
    SystemContext* context = getSystemContext();
    return context ? context->systemInfo : nullptr;
}

SystemContext* System::getSystemContext() {
    // The cast is unchecked, so this slot must hold nothing but a SystemContext; an empty slot
    // passes through as null.
    return static_cast<SystemContext*>(GlobalContext::getSlot(GlobalContext::SLOT_SYSTEM));
}

bool System::isFlagSet(int n) {
    SystemInfo* info = getSystemInfo();
    // The range test also protects the shift, which is undefined for a negative count or one of 32
    // and more.
    if (!info || n < 0 || n >= 32) return false;
    return (info->flags >> n) & 1u;
}

void System::setFlag(int n, bool value) {
    SystemInfo* info = getSystemInfo();
    if (!info || n < 0 || n >= 32) return;
    if (value) {
        // The unsigned 1 keeps the shift valid for bit 31 as well.
        info->flags |= 1u << n;
    } else {
        info->flags &= ~(1u << n);
    }
}

bool System::toggleFlag(int n) {
    SystemInfo* info = getSystemInfo();
    if (!info || n < 0 || n >= 32) return false;
    info->flags ^= 1u << n;
    // Answers the state after the change: true when the bit was clear before.
    return isFlagSet(n);
}

uint32_t System::getFlags() {
    SystemInfo* info = getSystemInfo();
    return info ? info->flags : 0;
}

void System::getOSInfo(String& name, String& vendor, String& version) {
    plat::OsVersion os;
    if (!plat::getOsVersion(os)) {
        name = "Win32";
        vendor = "Microsoft";
        version = "unknown";
        return;
    }
    // The appends below add to what the string holds, so the caller's old text must go first;
    // major 5 and minor 1 give "5.1".
    version.clear();
    version.append(os.major).append(u'.').append(os.minor);
    // The names of kinds 0 to 3 end in a blank that parts them from the extra text appended below;
    // the default name has none.
    switch (os.platformKind) {
        case 0: name = "Win3.11 "; break;
        case 1: name = os.minor != 0 ? "Win98 " : "Win95 "; break;
        case 2: name = "WinNT "; break;
        case 3: name = "WinCE "; break;
        default: name = "Win32"; break;
    }
    // The converted text is a temporary that lives only until the end of this statement.
    name.append(plat::fromUtf8(os.extraText.c_str()).c_str());
    vendor = "Microsoft";
}

int64_t System::freeMemory() { return static_cast<int64_t>(plat::availablePhysicalMemory()); }

// Does nothing: a call frees no memory, and objects still need their owners to delete them.
void System::gc() {}

void System::getPlaceholderText(String& out) { out = "_none"; }
