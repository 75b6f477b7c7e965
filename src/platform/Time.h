#pragma once
// Program time: pauses, stopwatches and the time scale.
//
// Every fixed pause of the program (the 1000 ms start-up wait, the 500 ms drains, the 2000 ms
// reply timeouts) is written in program milliseconds. The product runs at scale 1.0; only the
// test harness lowers the scale (platform::testing::SetTimeScale) so that the suite stays fast.

#include <QtGlobal>
#include <atomic>
#include <chrono>

namespace platform {

// Real time per program millisecond; 1.0 in the product.
double TimeScale();

// Real milliseconds that `ms` program milliseconds last (at least 1 for a positive ms).
int RealMs(int ms);

// Blocks the calling thread for `ms` program milliseconds.
void Sleep(int ms);

// Blocks for `ms` program milliseconds or until `stop` is set, whichever comes first.
// Returns false when it ended because of `stop`.
bool SleepUnless(int ms, const std::atomic<bool>& stop);

// Measures program time.
class Stopwatch {
public:
    static Stopwatch StartNew();
    void Start();
    void Reset();
    // Program milliseconds since Start.
    qint64 ElapsedMs() const;

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

namespace testing {
// Lowers (or restores) the time scale. Only the test harness calls this.
void SetTimeScale(double scale);
}  // namespace testing

}  // namespace platform
