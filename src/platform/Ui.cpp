#include "platform/Ui.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform::ui {

namespace {

std::atomic<QObject*> g_dispatcher{nullptr};
std::atomic<bool> g_abandoned{false};
std::mutex g_waitMutex;
std::condition_variable g_waitCv;

struct SyncState {
    bool done = false;
    std::exception_ptr error;
};

// One FIFO for every step handed to the UI thread, queued or synchronous, so that steps run in
// the order they were handed over. A Qt event asks the UI thread to serve it; a UI-thread wait
// loop may serve it directly (ServePending), so a worker waiting in Synchronize is never stuck
// behind a nested event loop that does not deliver posted events.
struct Step {
    std::function<void()> fn;
    std::shared_ptr<SyncState> sync;  // empty for a queued step
};
std::mutex g_queueMutex;
std::deque<Step> g_queue;

QObject* Dispatcher()
{
    QObject* d = g_dispatcher.load();
    if (!d) throw std::logic_error("The UI hand-over is not initialised");
    return d;
}

void Post(Step step)
{
    QObject* dispatcher = Dispatcher();
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.push_back(std::move(step));
    }
    QMetaObject::invokeMethod(dispatcher, [] { ServePending(); }, Qt::QueuedConnection);
}

void Run(Step& step)
{
    if (!step.sync) {
        if (!g_abandoned.load()) GuardedCall(step.fn);
        return;
    }
    std::exception_ptr error;
    if (!g_abandoned.load()) {
        try {
            step.fn();
        } catch (...) {
            error = std::current_exception();
        }
    }
    {
        std::lock_guard lock(g_waitMutex);
        step.sync->done = true;
        step.sync->error = error;
    }
    g_waitCv.notify_all();
}

}  // namespace

void Init()
{
    if (g_dispatcher.load()) return;
    auto* d = new QObject();  // lives as long as the process, on the UI thread
    d->setObjectName("UiDispatcher");
    g_dispatcher.store(d);
}

bool IsUiThread()
{
    QObject* d = g_dispatcher.load();
    return d && QThread::currentThread() == d->thread();
}

// Runs the oldest step; false when there is none.
bool ServeNext()
{
    Step step;
    {
        std::lock_guard lock(g_queueMutex);
        if (g_queue.empty()) return false;
        step = std::move(g_queue.front());
        g_queue.pop_front();
    }
    Run(step);
    return true;
}

void ServePending()
{
    if (!IsUiThread()) return;
    while (ServeNext()) {
    }
}

void Queue(std::function<void()> fn)
{
    if (g_abandoned.load()) return;
    Post(Step{std::move(fn), nullptr});
}

void Synchronize(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    if (g_abandoned.load()) throw UiAbandoned();

    auto state = std::make_shared<SyncState>();
    Post(Step{fn, state});

    std::unique_lock lock(g_waitMutex);
    g_waitCv.wait(lock, [&] { return state->done || g_abandoned.load(); });
    if (!state->done) throw UiAbandoned();
    if (state->error) std::rethrow_exception(state->error);
}

bool SynchronizeUnless(const std::function<void()>& fn, const std::function<bool()>& giveUp)
{
    if (IsUiThread()) {
        fn();
        return true;
    }
    if (g_abandoned.load()) throw UiAbandoned();

    // A step given up before it has begun never runs, so it never touches what the worker owns.
    struct Handover {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Started = false;
        bool Finished = false;
        bool Dropped = false;
        std::exception_ptr Error;
    };
    const auto step = std::make_shared<Handover>();
    Queue([step, fn]() {
        {
            std::lock_guard lock(step->Mutex);
            if (step->Dropped) return;
            step->Started = true;
        }
        std::exception_ptr error;
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(step->Mutex);
            step->Finished = true;
            step->Error = error;
        }
        step->Done.notify_all();
    });

    std::unique_lock lock(step->Mutex);
    while (!step->Finished) {
        if (!step->Started) {
            if (g_abandoned.load()) {
                step->Dropped = true;
                throw UiAbandoned();
            }
            if (giveUp()) {
                step->Dropped = true;
                return false;
            }
        }
        step->Done.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (step->Error) std::rethrow_exception(step->Error);
    return true;
}

void Abandon()
{
    {
        std::lock_guard lock(g_waitMutex);
        g_abandoned.store(true);
    }
    g_waitCv.notify_all();
    std::lock_guard lock(g_queueMutex);
    g_queue.clear();
}

bool IsAbandoned() { return g_abandoned.load(); }

namespace testing {
bool ServeOne() { return IsUiThread() && ServeNext(); }

void Reset()
{
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.clear();
    }
    std::lock_guard lock(g_waitMutex);
    g_abandoned.store(false);
}
}  // namespace testing

}  // namespace platform::ui
