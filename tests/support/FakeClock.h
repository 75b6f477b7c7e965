#pragma once
// A UI clock that stands still until the test advances it.

#include "platform/Clock.h"

#include <map>
#include <utility>

namespace testsupport {

class FakeClock : public platform::Clock {
public:
    FakeClock();  // installs itself
    ~FakeClock() override;

    qint64 NowMs() const override { return now_; }
    quint64 CallAfter(int ms, std::function<void()> fn) override;
    void Cancel(quint64 id) override;

    // Moves time forward by ms, running every call that falls due on the way, in time order
    // (the queued UI hand-over is served before and after).
    void Advance(int ms);

private:
    qint64 now_ = 0;
    quint64 next_ = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> due_;  // (time, id)
};

// Runs what the UI hand-over has queued.
void ProcessEvents();

}  // namespace testsupport
