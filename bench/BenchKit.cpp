/*
 * Measures the running process from Linux's own sources and prints results in a line format the
 * runner parses. Wall time comes from the steady clock and CPU time from clock_gettime on thread
 * and process clocks. Per-thread figures come from walking /proc/self/task and reading each
 * thread's comm and status files, and memory figures from /proc/self/status. Callgrind control
 * compiles to nothing when its header is absent. Figures are printed as FIGURE lines, and Fail
 * ends the process after a FAILED line.
 */
#include "BenchKit.h"

#include <pthread.h>
#include <unistd.h>
#include <time.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TPS_BENCH_CALLGRIND 1
#endif

namespace bench {

namespace {
// Milliseconds from a timespec: for example, 2 s and 500,000 ns give 2000.5.
double Ms(const timespec& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6; }

double ClockMs(clockid_t clock)
{
    timespec t{};
    // A clock that cannot be read, such as that of a thread that has ended, reads 0 instead of
    // failing.
    if (clock_gettime(clock, &t) != 0) return 0;
    return Ms(t);
}

// The kernel's CPU clock of one thread of this process, by its thread id (what
// pthread_getcpuclockid builds for a pthread).
clockid_t ThreadClock(long tid) { return static_cast<clockid_t>((~static_cast<unsigned long>(tid)) << 3) | 6; }

int64_t StatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The colon keeps a field from matching a longer field name that begins with it.
    const QByteArray key = QByteArray(field) + ':';
    // After the key, the value is trimmed and cut at its first space, so "VmRSS:   51234 kB"
    // yields 51234. A missing field or an unreadable file gives 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
}  // namespace

// The steady clock's epoch is arbitrary, so only differences between two readings mean anything.
double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }

double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }

std::vector<long> ThreadIds(const char* name)
{
    std::vector<long> ids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // comm holds the name followed by a newline, hence the trim; only exact matches count.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == QByteArray(name)) ids.push_back(tid.toLong());
    }
    return ids;
}

long ThisThreadId() { return static_cast<long>(gettid()); }

double ThreadsCpuMs(const std::vector<long>& tids)
{
    double total = 0;
    // Through ClockMs, an ended thread adds 0.
    for (long tid : tids) total += ClockMs(ThreadClock(tid));
    return total;
}

int64_t ThreadSleeps(const std::vector<long>& tids)
{
    int64_t total = 0;
    for (long tid : tids) {
        QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        // A thread that has ended has no status file and is skipped.
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The count starts after the 24-character prefix "voluntary_ctxt_switches:".
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) total += line.mid(24).trimmed().toLongLong();
    }
    return total;
}

QString ThreadsCpuTable()
{
    // The map keeps names sorted, so the table is alphabetical, and threads sharing a name add up
    // under one entry.
    std::map<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        byName[QString::fromUtf8(comm.readAll().trimmed())] += ClockMs(ThreadClock(tid.toLong()));
    }
    QString out;
    // Each entry reads like "LogThread 12.3 ms; ".
    for (const auto& [name, ms] : byName) out += QStringLiteral("%1 %2 ms; ").arg(name).arg(ms, 0, 'f', 1);
    return out;
}

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

bool UnderCallgrind()
{
#ifdef TPS_BENCH_CALLGRIND
    // RUNNING_ON_VALGRIND is nonzero under any valgrind tool, not only callgrind.
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

void StartCounting()
{
#ifdef TPS_BENCH_CALLGRIND
    // Instrumentation goes on first and the counts are zeroed after, so nothing gathered before
    // this call reaches the next dump.
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
#endif
}

void StopCounting()
{
#ifdef TPS_BENCH_CALLGRIND
    // The dump is taken before instrumentation stops, so it holds exactly the work since
    // StartCounting.
    CALLGRIND_DUMP_STATS_AT("measured");
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

int64_t RssKb() { return StatusKb("VmRSS"); }

int64_t PeakRssKb() { return StatusKb("VmHWM"); }

QString FigureLine(const Figure& f)
{
    QString goal = QStringLiteral("-");
    QString ratio = QStringLiteral("-");
    QString verdict = QStringLiteral("info");
    // A target of 0 is treated like no goal, so the ratio never divides by zero. Goal, ratio and
    // verdict then stay "-", "-" and "info".
    if (f.Kind != Goal::None && f.Target != 0) {
        goal = (f.Kind == Goal::AtMost ? QStringLiteral("<= ") : QStringLiteral(">= ")) +
               QString::number(f.Target, 'g', 6);
        // The ratio is figure / goal: at most 1 meets an upper bound, at least 1 a lower one.
        const double r = f.Value / f.Target;
        ratio = QString::number(r, 'f', 3);
        // For example, Value 0.8 against AtMost 1.0 gives ratio 0.800 and "met"; against AtLeast
        // 1.0 the same value gives "NOT MET".
        const bool met = f.Kind == Goal::AtMost ? r <= 1.0 : r >= 1.0;
        verdict = met ? QStringLiteral("met") : QStringLiteral("NOT MET");
    }
    // The line has eight '|'-separated fields. The runner splits on '|' and reads the name at
    // index 1, the value at 2 and the note at 7.
    return QStringLiteral("FIGURE|%1|%2|%3|%4|%5|%6|%7")
        .arg(f.Name, QString::number(f.Value, 'g', 4), f.Unit, goal, ratio, verdict, f.Note);
}

void Report(const Figure& f)
{
    std::printf("%s\n", qPrintable(FigureLine(f)));
    // The flush keeps a figure already printed from being lost if a later Fail leaves through
    // _Exit, which skips stdio's flush.
    std::fflush(stdout);
}

void Fail(const QString& why)
{
    std::printf("FAILED|%s\n", qPrintable(why));
    std::fflush(stdout);
    // _Exit runs no destructors or atexit handlers, and the runner counts the nonzero status as a
    // failure.
    std::_Exit(2);
}

}  // namespace bench
