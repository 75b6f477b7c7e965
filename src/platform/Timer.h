#pragma once
// A periodic timer of the UI thread on the UI clock.
//
// Enabling a timer that is already enabled changes nothing (it is not restarted); changing the
// interval of an enabled timer restarts its period.

#include <QtGlobal>
#include <functional>

namespace platform {

class Timer {
public:
    explicit Timer(int intervalMs = 1000);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void SetInterval(int ms);
    int Interval() const { return interval_; }

    std::function<void()> OnTimer;

private:
    void Schedule();
    void Unschedule();

    int interval_;
    bool enabled_ = false;
    quint64 pending_ = 0;
    quint64 generation_ = 0;
};

}  // namespace platform
