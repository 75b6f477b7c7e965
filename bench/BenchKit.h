#pragma once
// What the benchmark's scenarios share: clocks (wall, this thread's CPU, the process's CPU and
// that of threads picked by name), the heap in use and its peak, the resident set, waiting on the
// event loop, and the printing of a figure against its goal.

#include "support/LinkTestKit.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

// ---- clocks ---------------------------------------------------------------------------------
double WallMs();        // steady clock
double ThreadCpuMs();   // the calling thread's CPU time
double ProcessCpuMs();  // the whole process's CPU time (ended threads included)
// The ids of the threads whose name is `name`, and of the calling thread.
std::vector<long> ThreadIds(const char* name);
long ThisThreadId();
// The CPU time of these threads together (a thread that has ended counts 0), read from the
// kernel's per-thread clocks: cheap enough to read at the edges of a measured interval.
double ThreadsCpuMs(const std::vector<long>& tids);
// How often these threads went to sleep so far (their voluntary context switches): each sleep is
// one wakeup.
int64_t ThreadSleeps(const std::vector<long>& tids);
// Every thread's name and CPU time, one "name ms" line each (threads alike by name summed).
QString ThreadsCpuTable();
// Names the calling thread (at most 15 characters).
void NameThisThread(const char* name);

// ---- instructions -----------------------------------------------------------------------------
// Counts that do not depend on the machine's load: the benchmark runs a scenario under
// valgrind's callgrind (tps_bench --instructions), which counts every instruction each thread
// executes while counting is on. Outside callgrind these do nothing.
bool UnderCallgrind();
// Counting on from here (the counts so far are dropped).
void StartCounting();
// Writes the counts since StartCounting (one file per thread) and stops counting.
void StopCounting();

// ---- memory -----------------------------------------------------------------------------------
// Bytes the program holds on the heap now, and the most it held since the last ResetHeapPeak.
// Counted by the benchmark's own malloc wrappers; HeapCounted() is false where they are not in
// use (then both read 0).
bool HeapCounted();
int64_t HeapInUse();
int64_t HeapPeak();
void ResetHeapPeak();
// Allocations (malloc and its kin) the calling thread has made so far.
int64_t ThreadAllocations();
// The resident set now and at its highest (kB, from /proc/self/status).
int64_t RssKb();
int64_t PeakRssKb();

// ---- the event loop ---------------------------------------------------------------------------
// The tests' own: runs the UI thread's events until a condition holds, or for a while.
using testsupport::PumpFor;
using testsupport::PumpUntil;

// ---- results ----------------------------------------------------------------------------------
enum class Goal { AtMost, AtLeast, None };

struct Figure {
    QString Name;
    double Value = 0;
    QString Unit;
    Goal Kind = Goal::None;
    double Target = 0;
    QString Note;
};

// The figure, its goal and their ratio on one line (parsed back by the runner).
QString FigureLine(const Figure& f);
// Prints it.
void Report(const Figure& f);
// Stops the scenario with a message: it could not be measured.
[[noreturn]] void Fail(const QString& why);

}  // namespace bench
