#pragma once
// Background work: pool tasks with a status and a cancel request, self-freeing worker threads
// with a debug name, and the one way a worker hands a step to the UI thread.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The status of a task. When several apply, the first of Exception, Canceled, Completed,
// WaitingForChildren, Running, WaitingToRun, Created is reported.
enum class TaskStatus : int {
    Created = 0,
    WaitingToRun = 1,
    Running = 2,
    Completed = 3,
    WaitingForChildren = 4,
    Canceled = 5,
    Exception = 6,
};

class Task : public std::enable_shared_from_this<Task> {
public:
    static std::shared_ptr<Task> Create(std::function<void()> body, QString debugName = {});

    // Hands the body to a thread and returns at once.
    void Start();
    // A task whose body has not begun never runs it; a running body is only marked (the body
    // decides itself whether it looks at the request); a finished task is unchanged.
    void Cancel();
    TaskStatus Status() const;
    bool CancelRequested() const { return cancel_.load(); }
    // Waits up to ms program milliseconds for the body to end (or never to run); true when it has.
    bool Wait(int ms);
    std::exception_ptr Error() const;

private:
    Task(std::function<void()> body, QString name);
    void Run();

    std::function<void()> body_;
    QString name_;
    mutable std::mutex mutex_;
    std::condition_variable finishedCv_;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
    std::exception_ptr error_;
    std::atomic<bool> cancel_{false};
    bool cancelledBeforeFinish_ = false;
};

using TaskPtr = std::shared_ptr<Task>;

// Raised in a worker's body once it has seen that it was asked to stop; the body's top ends
// quietly on it. Not a std::exception, so a handler that reports failures does not take it for one.
struct WorkerStopped {};

// A worker hands a step to the UI thread: Step runs there while the worker waits, and an exception
// it throws comes back to the worker. A worker asked to stop (StopAsked() true, looked at before
// the hand-over and while the step waits for its turn) gives up a step that has not begun: the
// step never runs and WorkerStopped is raised, so a close that waits for the worker never hangs.
// A step that has begun is waited for. While the program closes, a step not begun is given up
// with UiAbandoned. On the UI thread the step runs at once.
void RunOnUiThread(const std::function<void()>& Step, const std::function<bool()>& StopAsked);

// A thread object that frees itself when Execute returns. Derive, implement Execute, Start.
class WorkerThread {
public:
    explicit WorkerThread(QString debugName);
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs Execute on a new thread; the object deletes itself when it ends. Call once.
    void Start();
    // Asks Execute to end; Execute looks at Terminated().
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    const QString& DebugName() const { return name_; }

    // Asks every running worker to end.
    static void TerminateAll();
    // Waits up to ms program milliseconds until no worker runs; true when none is left.
    static bool WaitAll(int ms);
    static int RunningCount();

protected:
    // The work. An exception that leaves it is shown and ends the thread; WorkerStopped ends it
    // quietly.
    virtual void Execute() = 0;
    // The stop request that the worker's steps look at: Terminate(), and whatever a worker adds.
    virtual bool StopAsked() const { return Terminated(); }
    // Raises WorkerStopped once a stop is asked.
    void CheckStop() const;
    // RunOnUiThread with this worker's stop request.
    void UiStep(const std::function<void()>& Step) const;

private:
    QString name_;
    std::atomic<bool> terminated_{false};
};

// Names the calling thread for debuggers (the first 15 bytes count).
void SetCurrentThreadName(const QString& name);

}  // namespace platform
