/*
 * Builds the valgrind command line for a scenario process and turns the callgrind files it leaves
 * into figures. The command puts every output file, under one base name, into a scratch folder.
 * CountedFigures then reads two kinds of files there. The UI thread's per-measurement dumps are
 * matched in order to the COUNTED lines the scenario printed. The other threads' final files are
 * sorted into reader, emulator and other by the function names they contain. Totals divided by
 * seconds or ticks become Figures without goals.
 */
#include "Instructions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>

namespace bench {

namespace {

// Callgrind's file names start from this base: dump k of the first thread is counts.k-01, and the
// final files are counts-<thread>.
const QString kBase = QStringLiteral("counts");

// The instructions a callgrind file holds.
double Total(const QByteArray& text)
{
    // MultilineOption lets ^ match at any line start, so the totals line is found wherever it
    // sits; a file without one counts 0.
    static const QRegularExpression totals(QStringLiteral("^totals:\\s*(\\d+)"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = totals.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a thread other than the UI thread is, by the code it ran.
enum class Kind { Reader, Emulator, Other };
Kind KindOf(const QByteArray& text)
{
    // The reader test comes first, so a file naming both reader and emulator code counts as the
    // reader.
    if (text.contains("TLogThread::") || text.contains("FloorReader")) return Kind::Reader;
    if (text.contains("ConverterEmulator::") || text.contains("FloorWriter")) return Kind::Emulator;
    return Kind::Other;
}

// For example, 2,345,678 gives "2.35 M", 1,500 gives "1.5 k" and 999 gives "999".
QString Count(double n)
{
    if (n >= 1e6) return QString::number(n / 1e6, 'f', 2) + QStringLiteral(" M");
    if (n >= 1e3) return QString::number(n / 1e3, 'f', 1) + QStringLiteral(" k");
    return QString::number(n, 'f', 0);
}

}  // namespace

QStringList CallgrindCommand(const QString& dir, const QString& program, const QStringList& arguments)
{
    // Counting starts off and each thread gets files of its own. Valgrind's options come before
    // the program and its arguments.
    return QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                       QStringLiteral("--separate-threads=yes"),
                       QStringLiteral("--callgrind-out-file=") + QDir(dir).filePath(kBase), program} +
           arguments;
}

std::vector<Figure> CountedFigures(const QString& dir, const QStringList& counted)
{
    // The other threads' counts, written when the process ended: they cover every measurement
    // of the process, so they are told only where it made one.
    std::map<Kind, double> others;
    // Dump files such as counts.1-01 do not match counts-*, so only the final files are read here.
    const QStringList finals = QDir(dir).entryList({kBase + QStringLiteral("-*")}, QDir::Files, QDir::Name);
    for (const QString& name : finals) {
        if (name.endsWith(QStringLiteral("-01"))) continue;  // the UI thread's are in its dumps
        const QByteArray text = Read(QDir(dir).filePath(name));
        // Totals add up by kind, and a kind never seen reads 0 from the map.
        others[KindOf(text)] += Total(text);
    }

    std::vector<Figure> figures;
    // The k-th COUNTED line goes with dump k + 1. Each measurement must therefore print its line
    // and call StopCounting exactly once, in the same order.
    for (int k = 0; k < counted.size(); ++k) {
        const QStringList f = counted[k].split(QLatin1Char('|'));
        // Lines with fewer than eight fields are skipped.
        if (f.size() < 8) continue;
        const QString label = f[1];
        const double seconds = f[2].toDouble(), ticks = f[3].toDouble(), frames = f[4].toDouble();
        const double uiWakes = f[5].toDouble(), readerWakes = f[6].toDouble(), allocations = f[7].toDouble();
        const QByteArray dump = Read(QDir(dir).filePath(QStringLiteral("%1.%2-01").arg(kBase).arg(k + 1)));
        // A measurement without its dump ends the run.
        if (dump.isEmpty()) Fail(QStringLiteral("no instruction count for ") + label);
        const double ui = Total(dump);

        if (seconds <= 0) {
            // Work done back to back on the UI thread: per tick.
            figures.push_back({QStringLiteral("instr_") + label, ticks > 0 ? ui / ticks : ui, "instr/tick",
                               Goal::None, 0,
                               QStringLiteral("UI thread instructions of one tick, %1 ticks back to back; %2 "
                                              "allocations a tick")
                                   .arg(ticks)
                                   .arg(ticks > 0 ? allocations / ticks : allocations, 0, 'f', 1)});
            continue;
        }
        // Empty without ticks. For example, 3e7 instructions over 200 ticks read "150.0 k a tick
        // (200 ticks)".
        const QString perTick = ticks > 0 ? QStringLiteral("%1 a tick (%2 ticks), %3 allocations a tick, ")
                                                .arg(Count(ui / ticks))
                                                .arg(ticks)
                                                .arg(allocations / ticks, 0, 'f', 1)
                                          : QString();
        // For example, 2e8 UI instructions over 20 s give 1e7 instr/s.
        figures.push_back({QStringLiteral("instr_") + label + QStringLiteral("_ui"), ui / seconds, "instr/s",
                           Goal::None, 0,
                           QStringLiteral("UI thread instructions a second over %1 s: %2woken %3 times a second")
                               .arg(seconds, 0, 'f', 1)
                               .arg(perTick)
                               .arg(uiWakes / seconds, 0, 'f', 1)});
        // The final files cover the whole process, so the reader and other figures are given only
        // when one measurement was made.
        if (counted.size() != 1) continue;
        if (others[Kind::Reader] > 0)
            figures.push_back(
                {QStringLiteral("instr_") + label + QStringLiteral("_reader"), others[Kind::Reader] / seconds,
                 "instr/s", Goal::None, 0,
                 QStringLiteral("frame reader instructions a second: %1 a frame (%2 frames), woken %3 times a second")
                     .arg(Count(frames > 0 ? others[Kind::Reader] / frames : others[Kind::Reader]))
                     .arg(frames)
                     .arg(readerWakes / seconds, 0, 'f', 1)});
        // Emulator counts are gathered but left out of the figures.
        if (others[Kind::Other] > 0)
            figures.push_back({QStringLiteral("instr_") + label + QStringLiteral("_other"),
                               others[Kind::Other] / seconds, "instr/s", Goal::None, 0,
                               QStringLiteral("the program's other threads, instructions a second")});
    }
    return figures;
}

}  // namespace bench
