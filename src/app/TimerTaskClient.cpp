// The application's timer tasks.
#include "app/TimerTaskClient.h"

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "app/TimerTask.h"
#include "mawt/Toolkit.h"
#include "mbase/Log.h"

namespace {

constexpr int TICK_MS = 500;
constexpr int LOG_ERROR = 4;

// One due task on its way to the UI thread.
struct DueTask {
    MUWORD client;
    TimerTask* task;
};

// The clients that a task handed to the UI thread may still reach, by a key that is never reused, and the tasks
// on their way, by numbers that are never reused: one that the toolkit never delivers goes with its client.
struct LiveClients {
    std::mutex lock;
    std::unordered_map<MUWORD, TimerTaskClient*> clients;
    MUWORD nextKey = 1;
    std::unordered_map<MUWORD, DueTask> due;
    MUWORD nextDue = 1;
};

LiveClients& live()
{
    // Never destroyed: call-backs may still be queued when the process ends.
    static LiveClients* table = new LiveClients;
    return *table;
}

MUWORD enterLive(TimerTaskClient* client)
{
    LiveClients& l = live();
    std::lock_guard<std::mutex> held(l.lock);
    const MUWORD key = l.nextKey++;
    l.clients.emplace(key, client);
    return key;
}

} // namespace

TimerTaskClient::TimerTaskClient() : key(enterLive(this)), tasks(10) {}

TimerTaskClient::~TimerTaskClient()
{
    {
        LiveClients& l = live();
        std::lock_guard<std::mutex> held(l.lock);
        l.clients.erase(key);
        for (auto it = l.due.begin(); it != l.due.end();)
            it = it->second.client == key ? l.due.erase(it) : std::next(it);
    }
    // A call-back that found this client before it left the table runs its task under runLock.
    runLock.lock();
    runLock.unlock();
    tasks.removeAllElements(false);
}

int TimerTaskClient::getInterval() { return TICK_MS; }

void TimerTaskClient::onTrigger()
{
    std::vector<TimerTask*> due;
    listLock.lock();
    for (int i = 0; i < tasks.size(); ++i) {
        TimerTask* task = static_cast<TimerTask*>(tasks.elementAt(i));
        if (!task->isEnabled()) {
            // The task that moves into its place is looked at on the next tick.
            tasks.removeElementAt(i, false);
            continue;
        }
        // A task still waiting for the UI thread is not handed over twice.
        if (task->tick() && task->markQueued())
            due.push_back(task);
    }
    listLock.unlock();
    // Handed over without the list's lock: the call-back takes the table's lock before it.
    for (TimerTask* task : due)
        handOver(task);
}

void TimerTaskClient::handOver(TimerTask* task)
{
    LiveClients& l = live();
    MUWORD number;
    {
        std::lock_guard<std::mutex> held(l.lock);
        number = l.nextDue++;
        l.due.emplace(number, DueTask{key, task});
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && toolkit->invokeLater(nullptr, &TimerTaskClient::runTask, static_cast<MWORD>(number)))
        return;
    {
        std::lock_guard<std::mutex> held(l.lock);
        l.due.erase(number);
    }
    Log::getLog()->log(String(u"TimerTaskClient: a due task was not posted"), LOG_ERROR);
    // Not handed over: a task still listed stays due and goes at a later tick.
    listLock.lock();
    if (listed(task))
        task->clearQueued();
    listLock.unlock();
}

void TimerTaskClient::addTask(TimerTask* task)
{
    listLock.lock();
    task->reset();
    tasks.addElement(task);
    listLock.unlock();
}

bool TimerTaskClient::removeTask(TimerTask* task)
{
    {
        // Its hand-overs still on the way go, so that the task added again is not run by one of them before its
        // new countdown. A call-back that took its hand-over already holds runLock, which is awaited below.
        LiveClients& l = live();
        std::lock_guard<std::mutex> held(l.lock);
        for (auto it = l.due.begin(); it != l.due.end();)
            it = it->second.client == key && it->second.task == task ? l.due.erase(it) : std::next(it);
    }
    runLock.lock();
    listLock.lock();
    const int at = tasks.lastIndexOf(task);
    if (at >= 0) {
        tasks.removeElementAt(at, false);
        // Nothing of it is on the way any more: added again, it is handed over once it falls due.
        task->clearQueued();
    }
    listLock.unlock();
    runLock.unlock();
    return at >= 0;
}

bool TimerTaskClient::listed(const TimerTask* task) const { return tasks.lastIndexOf(task) >= 0; }

void TimerTaskClient::runTask(MWORD number)
{
    TimerTaskClient* client;
    TimerTask* task;
    {
        LiveClients& l = live();
        std::lock_guard<std::mutex> held(l.lock);
        auto due = l.due.find(static_cast<MUWORD>(number));
        if (due == l.due.end())
            return;
        task = due->second.task;
        auto it = l.clients.find(due->second.client);
        l.due.erase(due);
        if (it == l.clients.end())
            return;
        client = it->second;
        // Taken before the table's lock goes: the client's destructor waits for it.
        client->runLock.lock();
    }
    client->listLock.lock();
    const bool present = client->listed(task);
    client->listLock.unlock();
    // A task taken out meanwhile may be gone: it is not touched.
    if (present)
        task->run();
    client->listLock.lock();
    if (present && client->listed(task)) {
        if (task->isOneShot())
            client->tasks.removeElementAt(client->tasks.lastIndexOf(task), false);
        else
            task->reset();
        task->clearQueued();
    }
    client->listLock.unlock();
    client->runLock.unlock();
}
