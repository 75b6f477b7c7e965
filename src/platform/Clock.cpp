#include "platform/Clock.h"

#include "platform/Errors.h"
#include "platform/Time.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <unordered_map>

namespace platform {

namespace {

class RealClock final : public Clock {
public:
    RealClock() { elapsed_.start(); }

    qint64 NowMs() const override
    {
        return static_cast<qint64>(std::llround(elapsed_.nsecsElapsed() / 1e6 / TimeScale()));
    }

    quint64 CallAfter(int ms, std::function<void()> fn) override
    {
        const quint64 id = ++next_;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)]() {
            timers_.erase(id);
            timer->deleteLater();
            GuardedCall(fn);
        });
        timers_.emplace(id, timer);
        timer->start(RealMs(ms));
        return id;
    }

    void Cancel(quint64 id) override
    {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

private:
    QElapsedTimer elapsed_;
    quint64 next_ = 0;
    std::unordered_map<quint64, QTimer*> timers_;
};

Clock* g_installed = nullptr;

}  // namespace

Clock& UiClock()
{
    if (g_installed) return *g_installed;
    static RealClock real;
    return real;
}

namespace testing {
void SetClock(Clock* clock) { g_installed = clock; }
}  // namespace testing

}  // namespace platform
