#pragma once
// A timed animation of the UI thread: delay, duration, easing, auto-reverse, loop, an enabled
// flag, a Tag and a finish event.
//
// Two ways to start it:
//  - StartArmed(): sets the enabled flag and plays only when the flag was clear. The finish
//    handler disarms it (SetEnabled(false)) so the next tap plays it again; a tap while it runs
//    is lost.
//  - Restart(): plays from its beginning whatever its state.
// Setting the enabled flag when it is clear starts the animation; setting it when it is set does
// nothing; clearing it stops a running animation where it stands, without the finish event.
//
// The animated value goes from StartValue to StopValue; OnProcess receives it on every frame,
// with the eased progress 0..1 for animations that interpolate something other than a number
// (colours, opacity of a picture).

#include <QtGlobal>
#include <functional>

namespace platform {

class Animation {
public:
    enum class Easing { Linear, InOutQuad, OutCubic };

    Animation() = default;
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Seconds, as the window design gives them.
    double Delay = 0.0;
    double Duration = 0.2;
    double StartValue = 0.0;
    double StopValue = 1.0;
    bool AutoReverse = false;
    bool Loop = false;
    Easing Curve = Easing::Linear;
    int Tag = 0;

    std::function<void(double value, double progress)> OnProcess;
    std::function<void(Animation&)> OnFinish;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    bool Running() const { return running_; }

    void StartArmed() { SetEnabled(true); }
    void Restart();
    // Stops where it stands; no finish event.
    void Stop();
    // The value at the last frame.
    double CurrentValue() const { return value_; }

private:
    void Begin();
    void Frame();
    void ScheduleFrame(int ms);
    double Ease(double t) const;

    bool enabled_ = false;
    bool running_ = false;
    double value_ = 0.0;
    qint64 startedAt_ = 0;
    quint64 pending_ = 0;
    quint64 generation_ = 0;
};

}  // namespace platform
