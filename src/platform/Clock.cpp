#include "platform/Clock.h"

#include "platform/Errors.h"
#include "platform/Time.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimerEvent>
#include <cmath>
#include <unordered_map>

namespace platform {

namespace {

// One object's Qt timers carry every call: arming one is a timer registration, no timer object
// to make, connect and free each time (the live tick re-arms ten times a second).
class RealClock final : public QObject, public Clock {
public:
    RealClock() { elapsed_.start(); }

    qint64 NowMs() const override
    {
        return static_cast<qint64>(std::llround(elapsed_.nsecsElapsed() / 1e6 / TimeScale()));
    }

    quint64 CallAfter(int ms, std::function<void()> fn) override
    {
        const quint64 id = ++next_;
        const int timer = startTimer(RealMs(ms), Qt::PreciseTimer);
        if (timer == 0) return id;  // no event loop on this thread: it never runs, as a QTimer's would not
        calls_.emplace(timer, Call{id, std::move(fn)});
        timers_.emplace(id, timer);
        return id;
    }

    void Cancel(quint64 id) override
    {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        killTimer(it->second);
        calls_.erase(it->second);
        timers_.erase(it);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const int timer = event->timerId();
        killTimer(timer);  // each call runs once
        const auto it = calls_.find(timer);
        if (it == calls_.end()) return;
        const std::function<void()> fn = std::move(it->second.Fn);
        timers_.erase(it->second.Id);
        calls_.erase(it);
        GuardedCall(fn);
    }

private:
    struct Call {
        quint64 Id;
        std::function<void()> Fn;
    };
    QElapsedTimer elapsed_;
    quint64 next_ = 0;
    std::unordered_map<int, Call> calls_;      // by Qt timer id
    std::unordered_map<quint64, int> timers_;  // Qt timer id by call id
};

Clock* g_installed = nullptr;

}  // namespace

Clock& UiClock()
{
    if (g_installed) return *g_installed;
    // Never destroyed: its timers must not outlive the application's event dispatcher.
    static RealClock* real = new RealClock;
    return *real;
}

namespace testing {
void SetClock(Clock* clock) { g_installed = clock; }
}  // namespace testing

}  // namespace platform
