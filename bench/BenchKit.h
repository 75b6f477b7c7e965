#pragma once
// What the benchmark's scenarios share: clocks (wall, this thread's CPU, the process's CPU and
// that of threads picked by name), the heap in use and its peak, the resident set, waiting on the
// event loop, and the printing of a figure against its goal.

#include <QString>
#include <cstdint>
#include <functional>

namespace bench {

// ---- clocks ---------------------------------------------------------------------------------
double WallMs();        // steady clock
double ThreadCpuMs();   // the calling thread's CPU time
double ProcessCpuMs();  // the whole process's CPU time (ended threads included)
// CPU time of the threads whose name (as /proc shows it) is `name`.
double ThreadsCpuMs(const char* name);
// Every thread's name and CPU time, one "name ms" line each (threads alike by name summed).
QString ThreadsCpuTable();
// Names the calling thread (at most 15 characters).
void NameThisThread(const char* name);

// ---- memory -----------------------------------------------------------------------------------
// Bytes the program holds on the heap now, and the most it held since the last ResetHeapPeak.
// Counted by the benchmark's own malloc wrappers; HeapCounted() is false where they are not in
// use (then both read 0).
bool HeapCounted();
int64_t HeapInUse();
int64_t HeapPeak();
void ResetHeapPeak();
// The resident set now and at its highest (kB, from /proc/self/status).
int64_t RssKb();
int64_t PeakRssKb();

// ---- the event loop ---------------------------------------------------------------------------
// Runs the UI thread's events until done() holds or realMs have passed; false on the deadline.
bool PumpUntil(const std::function<bool()>& done, int realMs = 20000);
void PumpFor(int realMs);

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

// Prints the figure, its goal and their ratio on one line (parsed back by the runner).
void Report(const Figure& f);
// Stops the scenario with a message: it could not be measured.
[[noreturn]] void Fail(const QString& why);

}  // namespace bench
