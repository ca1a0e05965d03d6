// The application's timer tasks.
#include "app/TimerTaskClient.h"

#include <mutex>
#include <unordered_map>

#include "app/TimerTask.h"
#include "mawt/Toolkit.h"
#include "mbase/Log.h"

namespace {

constexpr int TICK_MS = 500;
constexpr int LOG_ERROR = 4;

// The clients that a task handed to the UI thread may still reach, by a key that is never reused.
struct LiveClients {
    std::mutex lock;
    std::unordered_map<MUWORD, TimerTaskClient*> clients;
    MUWORD nextKey = 1;
};

LiveClients& live()
{
    // Never destroyed: call-backs may still be queued when the process ends.
    static LiveClients* table = new LiveClients;
    return *table;
}

// One due task on its way to the UI thread.
struct DueTask {
    MUWORD client;
    TimerTask* task;
};

} // namespace

TimerTaskClient::TimerTaskClient() : key([] {
    LiveClients& l = live();
    std::lock_guard<std::mutex> held(l.lock);
    return l.nextKey++;
}()), tasks(10)
{
    LiveClients& l = live();
    std::lock_guard<std::mutex> held(l.lock);
    l.clients.emplace(key, this);
}

TimerTaskClient::~TimerTaskClient()
{
    {
        LiveClients& l = live();
        std::lock_guard<std::mutex> held(l.lock);
        l.clients.erase(key);
    }
    // A call-back that found this client before it left the table runs its task under runLock.
    runLock.lock();
    runLock.unlock();
    tasks.removeAllElements(false);
}

int TimerTaskClient::getInterval() { return TICK_MS; }

void TimerTaskClient::onTrigger()
{
    listLock.lock();
    for (int i = 0; i < tasks.size(); ++i) {
        TimerTask* task = static_cast<TimerTask*>(tasks.elementAt(i));
        if (!task->isEnabled()) {
            // The task that moves into its place is looked at on the next tick.
            tasks.removeElementAt(i, false);
            continue;
        }
        // A task still waiting for the UI thread is not handed over twice.
        if (!task->tick() || !task->markQueued())
            continue;
        DueTask* due = new DueTask{key, task};
        Toolkit* toolkit = Toolkit::getDefaultToolkit();
        if (toolkit && toolkit->invokeLater(nullptr, &TimerTaskClient::runTask, reinterpret_cast<MWORD>(due)))
            continue;
        // Not handed over: the task stays due and goes at a later tick.
        delete due;
        task->clearQueued();
        Log::getLog()->log(String(u"TimerTaskClient: task not posted: ") + task->getName(), LOG_ERROR);
    }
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
    runLock.lock();
    listLock.lock();
    const int at = tasks.lastIndexOf(task);
    if (at >= 0)
        tasks.removeElementAt(at, false);
    listLock.unlock();
    runLock.unlock();
    return at >= 0;
}

bool TimerTaskClient::listed(const TimerTask* task) const { return tasks.lastIndexOf(task) >= 0; }

void TimerTaskClient::runTask(MWORD block)
{
    DueTask* due = reinterpret_cast<DueTask*>(block);
    const MUWORD clientKey = due->client;
    TimerTask* task = due->task;
    delete due;
    TimerTaskClient* client;
    {
        LiveClients& l = live();
        std::lock_guard<std::mutex> held(l.lock);
        auto it = l.clients.find(clientKey);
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
