#pragma once
// The UI thread's clock: the time base of timers and animations.
//
// The product uses a clock over Qt's timers (scaled by the time scale). Tests install a clock
// they advance by hand, so that toast fades, button animations and watch timers run
// deterministically.

#include <QtGlobal>
#include <functional>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Program milliseconds since some fixed start.
    virtual qint64 NowMs() const = 0;
    // Runs fn on the UI thread once `ms` program milliseconds have passed. Returns an id for Cancel.
    virtual quint64 CallAfter(int ms, std::function<void()> fn) = 0;
    // Cancels a call that has not run yet; an unknown or finished id is ignored.
    virtual void Cancel(quint64 id) = 0;
};

// The clock in use (UI thread only).
Clock& UiClock();

namespace testing {
// Installs a clock for the tests; nullptr restores the real one.
void SetClock(Clock* clock);
}  // namespace testing

}  // namespace platform
