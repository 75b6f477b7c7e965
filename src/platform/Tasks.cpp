/*
 * Runs pool tasks and worker threads on detached std::threads. A Task is kept alive by the
 * shared_ptr its thread captures, and it records its state under one mutex that Status, Wait and
 * Error read. A WorkerThread enters a process-wide registry on Start; when Execute ends, it leaves
 * the registry and deletes itself under the registry's lock, so TerminateAll, WaitAll and
 * RunningCount only ever see live workers. RunOnUiThread hands a step to the UI thread and turns a
 * stop request into WorkerStopped.
 */
#include "platform/Tasks.h"

#include "platform/Errors.h"
#include "platform/Time.h"
#include "platform/Ui.h"

#include <pthread.h>
#include <set>
#include <thread>

namespace platform {

void SetCurrentThreadName(const QString& name)
{
    // pthread_setname_np refuses a name longer than 15 bytes plus the terminating null, so the
    // UTF-8 is cut to that length.
    const QByteArray bytes = name.toUtf8().left(15);
    pthread_setname_np(pthread_self(), bytes.constData());
}

// ---- Task ------------------------------------------------------------------------------

Task::Task(std::function<void()> body, QString name) : body_(std::move(body)), name_(std::move(name)) {}

std::shared_ptr<Task> Task::Create(std::function<void()> body, QString debugName)
{
    return std::shared_ptr<Task>(new Task(std::move(body), std::move(debugName)));
}

void Task::Start()
{
    {
        std::lock_guard lock(mutex_);
        // A second Start returns here, so the body runs on at most one thread.
        if (started_) return;
        started_ = true;
    }
    // The thread holds its own shared_ptr, so the task outlives every caller's pointer until Run
    // returns.
    std::thread([self = shared_from_this()]() { self->Run(); }).detach();
}

void Task::Run()
{
    if (!name_.isEmpty()) SetCurrentThreadName(name_);
    {
        std::lock_guard lock(mutex_);
        // A Cancel that came before the body began ends the task without running it; Status then
        // reports Canceled.
        if (cancel_.load()) {
            finished_ = true;
            finishedCv_.notify_all();
            return;
        }
        running_ = true;
    }
    std::exception_ptr error;
    try {
        body_();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        finished_ = true;
        error_ = error;
        body_ = nullptr;  // release what the body holds
    }
    finishedCv_.notify_all();
}

void Task::Cancel()
{
    std::lock_guard lock(mutex_);
    // A task that has already finished keeps its Completed or Exception status.
    if (finished_) return;
    cancel_.store(true);
    cancelledBeforeFinish_ = true;
}

TaskStatus Task::Status() const
{
    std::lock_guard lock(mutex_);
    if (error_) return TaskStatus::Exception;
    if (cancelledBeforeFinish_) return TaskStatus::Canceled;
    if (finished_) return TaskStatus::Completed;
    if (running_) return TaskStatus::Running;
    if (started_) return TaskStatus::WaitingToRun;
    return TaskStatus::Created;
}

bool Task::Wait(int ms)
{
    std::unique_lock lock(mutex_);
    // A task never started counts as done, so Wait returns true at once.
    if (!started_) return true;
    // The predicate guards against spurious wake-ups; the result is false when the time runs out
    // first.
    return finishedCv_.wait_for(lock, std::chrono::milliseconds(RealMs(ms)), [this] { return finished_; });
}

std::exception_ptr Task::Error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

// ---- hand-over of a worker's step -------------------------------------------------------

void RunOnUiThread(const std::function<void()>& Step, const std::function<bool()>& StopAsked)
{
    if (StopAsked()) throw WorkerStopped{};
    if (!ui::SynchronizeUnless(Step, StopAsked)) throw WorkerStopped{};
}

// ---- WorkerThread ----------------------------------------------------------------------

namespace {
// The running workers. Never destroyed: a worker that ends while the program exits still takes
// the lock and notifies after WaitAll has let the main thread go on into static destruction.
struct WorkerRegistry {
    std::mutex Mutex;
    std::condition_variable Cv;
    std::set<WorkerThread*> Workers;
};
WorkerRegistry& Registry()
{
    static WorkerRegistry* registry = new WorkerRegistry;
    return *registry;
}
}  // namespace

WorkerThread::WorkerThread(QString debugName) : name_(std::move(debugName)) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Start()
{
    WorkerRegistry& r = Registry();
    {
        std::lock_guard lock(r.Mutex);
        r.Workers.insert(this);
    }
    // The worker must have been made with new, because the thread deletes it once Execute returns.
    std::thread([this, &r]() {
        SetCurrentThreadName(name_);
        try {
            Execute();
        } catch (const WorkerStopped&) {
        } catch (...) {
            ShowException(std::current_exception());
        }
        // Leave the registry, free the object and tell the waiters in one step, so that
        // TerminateAll never reaches a worker that is being destroyed.
        std::lock_guard lock(r.Mutex);
        r.Workers.erase(this);
        delete this;
        r.Cv.notify_all();
    }).detach();
}

void WorkerThread::CheckStop() const
{
    if (StopAsked()) throw WorkerStopped{};
}

void WorkerThread::UiStep(const std::function<void()>& Step) const
{
    RunOnUiThread(Step, [this] { return StopAsked(); });
}

void WorkerThread::TerminateAll()
{
    WorkerRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    // Terminate only sets an atomic flag, so calling it with the lock held cannot block.
    for (WorkerThread* w : r.Workers) w->Terminate();
}

bool WorkerThread::WaitAll(int ms)
{
    WorkerRegistry& r = Registry();
    std::unique_lock lock(r.Mutex);
    // The notify after each worker's erase wakes this wait; the result is false if workers remain
    // when the time runs out.
    return r.Cv.wait_for(lock, std::chrono::milliseconds(RealMs(ms)), [&r] { return r.Workers.empty(); });
}

int WorkerThread::RunningCount()
{
    WorkerRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    return static_cast<int>(r.Workers.size());
}

}  // namespace platform
