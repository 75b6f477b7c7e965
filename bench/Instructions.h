#pragma once
// Instruction counts of a scenario run under valgrind's callgrind: figures that do not depend on
// the machine's load or on what a wakeup costs on it.
//
// The runner starts the scenario's process under callgrind with counting off. The scenario turns
// counting on for what it measures (StartCounting, StopCounting in BenchKit.h) and prints one
// COUNTED line for each measurement:
//
//   COUNTED|label|seconds|ticks|frames|UI wakeups|reader wakeups|UI allocations
//
// (seconds 0: work done back to back, counted per tick). Callgrind writes the UI thread's count
// of each measurement to a file of its own and every other thread's count when the process ends.

#include "BenchKit.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

// The command that runs `program` with `arguments` under callgrind, its files in `dir`.
QStringList CallgrindCommand(const QString& dir, const QString& program, const QStringList& arguments);

// The figures of the COUNTED lines of one process whose callgrind files are in `dir`.
std::vector<Figure> CountedFigures(const QString& dir, const QStringList& counted);

}  // namespace bench
