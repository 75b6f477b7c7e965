/*
 * Converts program milliseconds into real time through one shared scale factor, so every pause and
 * stopwatch speeds up together. RealMs multiplies by the scale and rounds up, Sleep and
 * SleepUnless block for that many real milliseconds, and Stopwatch divides real elapsed time by
 * the scale. Only the testing setter writes the scale.
 */
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace platform {

namespace {
std::atomic<double> g_scale{1.0};
}

double TimeScale() { return g_scale.load(std::memory_order_relaxed); }

int RealMs(int ms)
{
    if (ms <= 0) return 0;
    // At scale 0.01, 150 program ms give ceil(1.5) = 2 real ms; a positive pause never rounds down
    // to zero.
    const double real = std::ceil(ms * TimeScale());
    return std::max(1, static_cast<int>(real));
}

void Sleep(int ms)
{
    if (ms <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(RealMs(ms)));
}

bool SleepUnless(int ms, const std::atomic<bool>& stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(RealMs(ms));
    constexpr auto slice = std::chrono::milliseconds(5);
    while (!stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        // Sleeps in slices of at most 5 ms so a set stop is seen within about one slice; the last
        // slice is cut to the time left.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(slice, end - now));
    }
    return false;
}

Stopwatch Stopwatch::StartNew()
{
    Stopwatch s;
    s.Start();
    return s;
}

void Stopwatch::Start() { start_ = std::chrono::steady_clock::now(); }
void Stopwatch::Reset() { start_ = std::chrono::steady_clock::now(); }

qint64 Stopwatch::ElapsedMs() const
{
    const auto real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_);
    // At scale 0.01, 20 real ms report 2000 program ms, truncated toward zero.
    return static_cast<qint64>(real.count() / TimeScale());
}

namespace testing {
// A zero, negative or NaN scale falls back to 1.0.
void SetTimeScale(double scale) { g_scale.store(scale > 0 ? scale : 1.0); }
}  // namespace testing

}  // namespace platform
