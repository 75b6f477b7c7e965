/*
 * Manual test clock: CallAfter queues callbacks in a map ordered by (due time, id), Cancel drops
 * one, and Advance runs the due ones in time order, pumping Qt events around each. Construction
 * installs it as the platform clock and destruction removes it.
 */
#include "support/FakeClock.h"

#include "platform/Errors.h"

#include <QCoreApplication>

namespace testsupport {

FakeClock::FakeClock() { platform::testing::SetClock(this); }

FakeClock::~FakeClock() { platform::testing::SetClock(nullptr); }

quint64 FakeClock::CallAfter(int ms, std::function<void()> fn)
{
    const quint64 id = ++next_;
    // Negative delays clamp to now, and the rising id keeps calls due at the same time in the
    // order they were queued.
    due_.emplace(std::make_pair(now_ + std::max(0, ms), id), std::move(fn));
    return id;
}

void FakeClock::Cancel(quint64 id)
{
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->first.second == id) {
            due_.erase(it);
            return;
        }
    }
}

void FakeClock::Advance(int ms)
{
    ProcessEvents();
    const qint64 target = now_ + ms;
    while (!due_.empty() && due_.begin()->first.first <= target) {
        auto it = due_.begin();
        // NowMs reads each call's own due time while that call runs.
        now_ = it->first.first;
        auto fn = std::move(it->second);
        due_.erase(it);
        platform::GuardedCall(fn);
        ProcessEvents();
    }
    now_ = target;
    ProcessEvents();
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace testsupport
