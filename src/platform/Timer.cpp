/*
 * Builds a periodic timer from one-shot callbacks on the UI clock: each firing schedules the next
 * period before calling OnTimer. A generation counter, bumped by every Schedule and Unschedule,
 * lets a callback that was already queued see it is stale and return.
 */
#include "platform/Timer.h"

#include "platform/Clock.h"

namespace platform {

Timer::Timer(int intervalMs) : interval_(intervalMs) {}

Timer::~Timer() { Unschedule(); }

void Timer::SetEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) Schedule();
    else Unschedule();
}

void Timer::SetInterval(int ms)
{
    interval_ = ms;
    if (enabled_) {
        Unschedule();
        Schedule();
    }
}

void Timer::Schedule()
{
    // A non-positive interval leaves an enabled timer that never fires.
    if (interval_ <= 0) return;
    const quint64 gen = ++generation_;
    pending_ = UiClock().CallAfter(interval_, [this, gen]() {
        if (gen != generation_ || !enabled_) return;
        pending_ = 0;
        Schedule();  // the next period starts before the handler, as a system timer's does
        if (OnTimer) OnTimer();
    });
}

void Timer::Unschedule()
{
    ++generation_;
    if (pending_) UiClock().Cancel(pending_);
    pending_ = 0;
}

}  // namespace platform
