#pragma once
// Hand-over of work to the UI thread.
//
//  - Queue(fn): fn runs later on the UI thread, also when called on the UI thread itself; steps
//    run in the order they were queued.
//  - Synchronize(fn): fn runs on the UI thread and the caller waits for it. On the UI thread it
//    runs at once. An exception thrown by fn is carried back to the caller. After Abandon()
//    (the program is closing) a waiting or later Synchronize gives up and throws UiAbandoned,
//    so that no worker hangs on a UI thread that no longer serves it.

#include <functional>
#include <stdexcept>

namespace platform {

struct UiAbandoned : std::runtime_error {
    UiAbandoned() : std::runtime_error("The program is closing") {}
};

namespace ui {

// Binds the hand-over to the current thread, which becomes the UI thread. Called once the
// application object exists.
void Init();
bool IsUiThread();

void Queue(std::function<void()> fn);
void Synchronize(const std::function<void()>& fn);
// Like Synchronize, for workers that may be asked to stop while they wait: a step that has not
// begun on the UI thread is given up (and never runs) as soon as giveUp() returns true, and the
// call returns false. Returns true once the step has run; carries its exception back; throws
// UiAbandoned when the program is closing. Workers reach it through platform::RunOnUiThread
// (Tasks.h), which turns a step given up into WorkerStopped.
bool SynchronizeUnless(const std::function<void()>& fn, const std::function<bool()>& giveUp);

// Runs the steps handed over so far, in order. For UI-thread loops that wait for a worker (they
// may run inside a nested event loop, which does not always deliver posted events). Does nothing
// on another thread.
void ServePending();

// Closing: pending and later Synchronize calls give up with UiAbandoned; queued steps are dropped.
void Abandon();
bool IsAbandoned();

namespace testing {
// Serves the hand-over again (between tests).
void Reset();
// Runs the oldest step handed over, if there is one (UI thread): a test lets a worker go on one
// step at a time. True when a step ran.
bool ServeOne();
}  // namespace testing

}  // namespace ui
}  // namespace platform
