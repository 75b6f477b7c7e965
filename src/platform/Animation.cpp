/*
 * Drives a UI-thread animation with frames scheduled on the UI clock. Begin records the start time
 * and plays the first frame after Delay. Each Frame computes the eased value from the elapsed time
 * and schedules the next frame until the animation is done. Stop and Begin both raise generation_,
 * so a frame callback scheduled before them does nothing.
 */
#include "platform/Animation.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr int kFrameMs = 16;
}

Animation::~Animation() { Stop(); }

void Animation::SetEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) Begin();
    else Stop();
}

void Animation::Restart()
{
    Stop();
    enabled_ = true;
    Begin();
}

void Animation::Stop()
{
    ++generation_;
    if (pending_) UiClock().Cancel(pending_);
    pending_ = 0;
    running_ = false;
}

void Animation::Begin()
{
    ++generation_;
    if (pending_) UiClock().Cancel(pending_);
    pending_ = 0;
    running_ = true;
    startedAt_ = UiClock().NowMs();
    const int delayMs = static_cast<int>(std::lround(Delay * 1000.0));
    if (delayMs > 0) ScheduleFrame(delayMs);
    else Frame();
}

void Animation::ScheduleFrame(int ms)
{
    const quint64 gen = generation_;
    pending_ = UiClock().CallAfter(ms, [this, gen]() {
        if (gen != generation_) return;
        pending_ = 0;
        Frame();
    });
}

double Animation::Ease(double t) const
{
    switch (Curve) {
    case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Easing::OutCubic: return 1 - std::pow(1 - t, 3);
    case Easing::Linear: break;
    }
    return t;
}

void Animation::Frame()
{
    if (!running_) return;
    const double delayMs = Delay * 1000.0;
    const double durationMs = std::max(0.0, Duration * 1000.0);
    const double cycleMs = durationMs * (AutoReverse ? 2.0 : 1.0);
    double elapsed = static_cast<double>(UiClock().NowMs() - startedAt_) - delayMs;
    elapsed = std::max(0.0, elapsed);

    const bool done = !Loop && elapsed >= cycleMs;
    // Example: Duration 0.2 with AutoReverse gives a 400 ms cycle; at 300 ms, 300 > 200, so t = 2
    // - 1.5 = 0.5 on the way back.
    double inCycle = done ? cycleMs : (cycleMs > 0 ? std::fmod(elapsed, cycleMs) : 0.0);
    double t;
    // A zero duration jumps to the end value, or with auto-reverse back to the start value.
    if (durationMs <= 0) t = AutoReverse ? 0.0 : 1.0;
    else if (inCycle <= durationMs) t = inCycle / durationMs;
    else t = 2.0 - inCycle / durationMs;  // the way back of an auto-reverse
    t = std::clamp(t, 0.0, 1.0);
    const double eased = Ease(t);
    value_ = StartValue + (StopValue - StartValue) * eased;

    const quint64 gen = generation_;
    if (OnProcess) OnProcess(value_, eased);
    if (gen != generation_) return;  // the frame handler stopped or restarted it

    if (done) {
        // Cleared before OnFinish runs, so the handler can disarm or restart the animation.
        running_ = false;
        if (OnFinish) OnFinish(*this);
        return;
    }
    ScheduleFrame(kFrameMs);
}

}  // namespace platform
