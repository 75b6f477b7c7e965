#include "platform/Ui.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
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

QObject* Dispatcher()
{
    QObject* d = g_dispatcher.load();
    if (!d) throw std::logic_error("The UI hand-over is not initialised");
    return d;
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

void Queue(std::function<void()> fn)
{
    if (g_abandoned.load()) return;
    QMetaObject::invokeMethod(Dispatcher(), [fn = std::move(fn)]() {
        if (g_abandoned.load()) return;
        GuardedCall(fn);
    }, Qt::QueuedConnection);
}

void Synchronize(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    if (g_abandoned.load()) throw UiAbandoned();

    auto state = std::make_shared<SyncState>();
    QMetaObject::invokeMethod(Dispatcher(), [state, fn]() {
        std::exception_ptr error;
        if (!g_abandoned.load()) {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(g_waitMutex);
            state->done = true;
            state->error = error;
        }
        g_waitCv.notify_all();
    }, Qt::QueuedConnection);

    std::unique_lock lock(g_waitMutex);
    g_waitCv.wait(lock, [&] { return state->done || g_abandoned.load(); });
    if (!state->done) throw UiAbandoned();
    if (state->error) std::rethrow_exception(state->error);
}

void Abandon()
{
    {
        std::lock_guard lock(g_waitMutex);
        g_abandoned.store(true);
    }
    g_waitCv.notify_all();
}

bool IsAbandoned() { return g_abandoned.load(); }

namespace testing {
void Reset()
{
    std::lock_guard lock(g_waitMutex);
    g_abandoned.store(false);
}
}  // namespace testing

}  // namespace platform::ui
