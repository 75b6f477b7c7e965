// tps_bench: the program's speed and memory figures, each printed with its goal and their ratio.
//
//   tps_bench                 the scenarios with goals (and the machine's floors), each in a fresh
//                             process of its own
//   tps_bench NAME...         the named scenarios (tps_bench --help lists them)
//   tps_bench --shots DIR     screenshots of every page in fixed states, into DIR
//   tps_bench --compare A B   the screenshots of two folders, pixel for pixel
//
// Build it in Release (see the README). It runs offscreen; the CPU figures leave the converter
// emulator's threads out.
#include "BenchKit.h"
#include "BenchProgram.h"
#include "Instructions.h"

#include "common/Kvelobroadcaster.h"
#include "live/FrameFinder.h"
#include "live/KveloLog.h"
#include "live/LiveFrame.h"
#include "live/LogThread.h"
#include "live/Oxygensensor.h"
#include "platform/Application.h"
#include "platform/Chart.h"
#include "shell/File.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QChartView>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace {

using namespace bench;

constexpr std::size_t kTenHours = 10 * 3600 * 50;  // samples at 50 frames a second

// Runs the real event loop (not a polling one) for a while, as the program idles in it.
void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- 1. CPU with live data on the dashboard, on the log page, and connected and idle -----------

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the live-values ticks that reach the window.
struct TickCounter final : TBusListener {
    int Ticks = 0;
    void Dispatch(BusMessage* m) override
    {
        if (m->Msg == BusLiveValues) ++Ticks;
    }
};

// Where the program's CPU time stands at one moment: the threads by their part, the UI thread's
// sleeps (each one a wakeup) and allocations, the ticks and the frames so far.
struct CpuPoint {
    double Wall = 0, Program = 0, Ui = 0, Reader = 0;
    int64_t UiSleeps = 0, ReaderSleeps = 0, UiAllocations = 0;
    int Ticks = 0;
    std::size_t Frames = 0;
};

struct CpuProbe {
    Program& P;
    TickCounter& Counter;
    std::vector<long> Emulator = ThreadIds("emulator");
    std::vector<long> Reader = ThreadIds("LogThread");
    std::vector<long> Ui = {ThisThreadId()};

    // The clocks are read next to the interval's edge, the /proc files (which cost the UI thread
    // some work) outside it.
    CpuPoint Take(bool atEnd) const
    {
        CpuPoint c;
        const auto clocks = [&] {
            c.Wall = WallMs();
            c.Ui = ThreadCpuMs();
            c.Program = ProcessCpuMs() - ThreadsCpuMs(Emulator);
            c.Reader = ThreadsCpuMs(Reader);
            c.UiAllocations = ThreadAllocations();
            c.Ticks = Counter.Ticks;
        };
        if (atEnd) clocks();
        c.UiSleeps = ThreadSleeps(Ui);
        c.ReaderSleeps = ThreadSleeps(Reader);
        c.Frames = P.Form->Logger->SampleCount();
        if (!atEnd) clocks();
        return c;
    }
};

// The program's CPU share over several intervals of the real event loop (not a polling one, as
// the program idles in it); the median interval is the figure (on a shared machine a few
// intervals take the others' load). Under callgrind, one longer interval is counted instead and
// handed to the runner as a COUNTED line.
void CpuFigure(Program& p, const char* name, double goal, const QString& note)
{
    static TickCounter counter;
    p.Form->Broadcaster->AddListener(&counter);
    RunEventLoop(3000);  // settle
    const CpuProbe probe{p, counter};

    if (UnderCallgrind()) {
        StartCounting();
        RunEventLoop(2000);  // the code is translated again with counting on
        StartCounting();
        const CpuPoint a = probe.Take(false);
        RunEventLoop(20000);
        const CpuPoint b = probe.Take(true);
        StopCounting();
        std::printf("COUNTED|%s|%.3f|%d|%zu|%lld|%lld|%lld\n", name, (b.Wall - a.Wall) / 1000.0, b.Ticks - a.Ticks,
                    b.Frames - a.Frames, static_cast<long long>(b.UiSleeps - a.UiSleeps),
                    static_cast<long long>(b.ReaderSleeps - a.ReaderSleeps),
                    static_cast<long long>(b.UiAllocations - a.UiAllocations));
        return;
    }

    const int intervals = 6;
    const int intervalMs = 10000;
    std::vector<double> shares, ui, reader, rest, uiTick, uiWakes, readerWakes, allocations;
    for (int i = 0; i < intervals; ++i) {
        const CpuPoint a = probe.Take(false);
        RunEventLoop(intervalMs);
        const CpuPoint b = probe.Take(true);
        const double wall = b.Wall - a.Wall;
        const auto share = [wall](double ms) { return 100.0 * ms / wall; };
        shares.push_back(share(b.Program - a.Program));
        ui.push_back(share(b.Ui - a.Ui));
        reader.push_back(share(b.Reader - a.Reader));
        rest.push_back(share((b.Program - a.Program) - (b.Ui - a.Ui) - (b.Reader - a.Reader)));
        uiWakes.push_back((b.UiSleeps - a.UiSleeps) * 1000.0 / wall);
        readerWakes.push_back((b.ReaderSleeps - a.ReaderSleeps) * 1000.0 / wall);
        const int ticks = b.Ticks - a.Ticks;
        if (ticks > 0) {
            uiTick.push_back((b.Ui - a.Ui) / ticks);
            allocations.push_back(static_cast<double>(b.UiAllocations - a.UiAllocations) / ticks);
        }
    }
    std::printf("threads: %s\n", qPrintable(ThreadsCpuTable()));
    const auto [lo, hi] = std::minmax_element(shares.begin(), shares.end());
    const QString perTick = uiTick.empty() ? QString()
                                           : QStringLiteral(", %1 ms and %2 allocations a tick")
                                                 .arg(Median(uiTick), 0, 'f', 3)
                                                 .arg(Median(allocations), 0, 'f', 1);
    Report({name, Median(shares), "% of a core", Goal::AtMost, goal,
            QStringLiteral("%1; median of %2 intervals of %3 s (%4 .. %5); the UI thread %6 % (woken %7 times a "
                           "second%8), the frame reader %9 % (woken %10 times a second), other threads %11 %")
                .arg(note)
                .arg(intervals)
                .arg(intervalMs / 1000)
                .arg(*lo, 0, 'f', 3)
                .arg(*hi, 0, 'f', 3)
                .arg(Median(ui), 0, 'f', 3)
                .arg(Median(uiWakes), 0, 'f', 1)
                .arg(perTick)
                .arg(Median(reader), 0, 'f', 3)
                .arg(Median(readerWakes), 0, 'f', 1)
                .arg(Median(rest), 0, 'f', 3)});
    Report({QString::fromLatin1(name) + QStringLiteral("_ui"), Median(ui), "% of a core", Goal::None, 0,
            QStringLiteral("the UI thread alone, median of the same intervals")});
    if (!probe.Reader.empty())
        Report({QString::fromLatin1(name) + QStringLiteral("_reader"), Median(reader), "% of a core", Goal::None, 0,
                QStringLiteral("the frame reader alone, median of the same intervals")});
}

void CpuDashboard()
{
    Program p;
    p.Connect();
    p.StartLive();
    CpuFigure(p, "cpu_live_dashboard", 1.0, QStringLiteral("live data at 50 frames/s, dashboard shown"));
}

void CpuLogPage()
{
    Program p;
    p.Connect();
    p.StartLive();
    p.ShowPage(p.Form->TabItem3);
    CpuFigure(p, "cpu_live_log_page", 0.3, QStringLiteral("live data at 50 frames/s, log page shown"));
}

void CpuIdle()
{
    Program p;
    p.Connect();
    CpuFigure(p, "cpu_connected_idle", 0.1, QStringLiteral("connected, no live data, dashboard shown"));
}

// Which widgets paint, and how often, during live data (a census, no goal).
void PaintCensus(bool logPage)
{
    Program p;
    p.Connect();
    p.StartLive();
    if (logPage) p.ShowPage(p.Form->TabItem3);
    RunEventLoop(2000);
    struct Census : QObject {
        std::map<QString, int> paints;
        std::map<QString, qint64> area;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Paint) return false;
            QString name = o->objectName();
            if (name.isEmpty() && o->parent()) name = o->parent()->objectName() + QStringLiteral("/");
            name += QStringLiteral(" (") + QString::fromLatin1(o->metaObject()->className()) + QStringLiteral(")");
            ++paints[name];
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area[name] += qint64(r.width()) * r.height();
            return false;
        }
    } census;
    qApp->installEventFilter(&census);
    const int seconds = 5;
    RunEventLoop(seconds * 1000);
    qApp->removeEventFilter(&census);
    for (const auto& [name, n] : census.paints)
        std::printf("%7.2f paints/tick %9.0f px/tick  %s\n", n / (seconds * 10.0), census.area[name] / (seconds * 10.0),
                    qPrintable(name));
}

// The UI thread's cost of one live-values tick, painting included (no goal: a breakdown).
void LiveValues(Program& p, int angle, int out1, int out2, int at, int o2);
void TickCost()
{
    Program p(true);
    // Each step back to back (after 20 to warm up), with what it leaves to paint painted; under
    // callgrind its instructions are counted instead.
    const auto measure = [&](const char* label, const char* what, const std::function<void(int)>& step) {
        const auto run = [&](int i) {
            step(i);
            for (int k = 0; k < 2; ++k) QCoreApplication::processEvents();
        };
        for (int i = 0; i < 20; ++i) run(i);
        for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
        const int ticks = UnderCallgrind() ? 100 : 400;
        if (UnderCallgrind()) StartCounting();
        const double c0 = ThreadCpuMs();
        const int64_t a0 = ThreadAllocations();
        for (int i = 0; i < ticks; ++i) run(i);
        const double ms = (ThreadCpuMs() - c0) / ticks;
        const int64_t allocations = ThreadAllocations() - a0;
        if (UnderCallgrind()) {
            StopCounting();
            std::printf("COUNTED|%s|0|%d|0|0|0|%lld\n", label, ticks, static_cast<long long>(allocations));
        } else {
            std::printf("%-44s %7.3f ms CPU, %5.1f allocations a tick\n", what, ms,
                        static_cast<double>(allocations) / ticks);
        }
        return ms;
    };
    const auto moving = [](int i) { return 100 + (i % 50) * 5; };
    const auto still = [](int) { return 455; };
    const auto ticking = [&](const std::function<int(int)>& angle) {
        return [&p, angle](int i) { LiveValues(p, angle(i), 300, 700, 128, 120); };
    };
    measure("tick_numbox", "dashboard, the angle's number box alone",
            [&](int i) { p.Form->TPSAngle_numbox->setValue(moving(i) / 10.0); });
    measure("tick_angle_line", "dashboard, the angle line alone", [&](int i) {
        platform::Chart* c = p.Form->TracksChart;
        c->BeginUpdate();
        c->ClearSeries(4);
        c->AddPoint(4, moving(i) / 10.0, 0);
        c->AddPoint(4, moving(i) / 10.0, 5.5);
        c->EndUpdate();
    });
    measure("tick_output_text", "dashboard, an output's text alone",
            [&](int i) { p.Form->Out1_lbl->setText(QString::number(i % 50)); });
    const double dashMoving = measure("tick_dashboard_moving", "dashboard, angle moving", ticking(moving));
    const double dashStill = measure("tick_dashboard_still", "dashboard, nothing changes", ticking(still));
    p.ShowPage(p.Form->TabItem3);
    const double logMoving = measure("tick_log_page", "log page, angle moving", ticking(moving));
    if (UnderCallgrind()) return;
    Report({"tick_dashboard_moving", dashMoving, "ms CPU", Goal::None, 0,
            QStringLiteral("one live-values tick with the angle moving, painting included, 400 ticks back to back "
                           "(the work itself, without waking up)")});
    Report({"tick_dashboard_still", dashStill, "ms CPU", Goal::None, 0,
            QStringLiteral("the same with values that stand still")});
    Report({"tick_log_page", logMoving, "ms CPU", Goal::None, 0, QStringLiteral("the same with the log page shown")});
}

// What waking up costs on this machine, whatever the program does when awake: a thread woken by
// 19 bytes on a socket 50 times a second (as the frame reader is), and the UI thread woken by a
// timer 10 times a second (as by the live-values tick). No goal: the floor under the CPU figures.
// The two threads' bodies are functions of their own, so that callgrind's counts tell them apart.
[[gnu::noinline]] void FloorWriter(int fd, const std::atomic<bool>& done)
{
    NameThisThread("emulator");
    const uint8_t frame[19] = {};
    while (!done.load()) {
        (void)::send(fd, frame, sizeof frame, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

[[gnu::noinline]] void FloorReader(int fd, const std::atomic<bool>& done, std::atomic<int>& reads)
{
    NameThisThread("floor-reader");
    uint8_t buffer[4096];
    while (!done.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++reads;
    }
}

void WakeupFloor()
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) Fail(QStringLiteral("no socket pair"));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread writer(FloorWriter, fds[0], std::cref(done));
    std::thread reader(FloorReader, fds[1], std::cref(done), std::ref(reads));
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(100);
    RunEventLoop(1000);  // settle
    const std::vector<long> ui{ThisThreadId()}, readers = ThreadIds("floor-reader");
    const auto finish = [&] {
        done = true;
        reader.join();
        writer.join();
        ::close(fds[0]);
        ::close(fds[1]);
    };

    if (UnderCallgrind()) {
        const int t0 = ticks, r0 = reads.load();
        const int64_t u0 = ThreadSleeps(ui), s0 = ThreadSleeps(readers), a0 = ThreadAllocations();
        const double w0 = WallMs();
        StartCounting();
        RunEventLoop(10000);
        StopCounting();
        const double seconds = (WallMs() - w0) / 1000.0;
        const int64_t allocations = ThreadAllocations() - a0;
        // Read while the reader runs: an ended thread has no counts left to read.
        const int64_t uiSleeps = ThreadSleeps(ui) - u0, readerSleeps = ThreadSleeps(readers) - s0;
        finish();
        std::printf("COUNTED|floor|%.3f|%d|%d|%lld|%lld|%lld\n", seconds, ticks - t0, reads.load() - r0,
                    static_cast<long long>(uiSleeps), static_cast<long long>(readerSleeps),
                    static_cast<long long>(allocations));
        return;
    }

    std::vector<double> uiShares, readerShares;
    for (int i = 0; i < 6; ++i) {
        const double c0 = ThreadCpuMs(), r0 = ThreadsCpuMs(readers), w0 = WallMs();
        RunEventLoop(10000);
        const double wall = WallMs() - w0;
        uiShares.push_back(100.0 * (ThreadCpuMs() - c0) / wall);
        readerShares.push_back(100.0 * (ThreadsCpuMs(readers) - r0) / wall);
    }
    finish();
    Report({"floor_reader_wakeups", Median(readerShares), "% of a core", Goal::None, 0,
            QStringLiteral("a thread that only receives 19 bytes 50 times a second (median of 6 intervals of 10 s)")});
    Report({"floor_ui_ticks", Median(uiShares), "% of a core", Goal::None, 0,
            QStringLiteral("the UI thread's event loop woken by an empty 100 ms timer (median of 6 intervals of "
                           "10 s, %1 ticks)")
                .arg(ticks)});
}

// ---- 2. The stop after a 10-hour recording -----------------------------------------------------

// Records ten hours (the frames the reader would have decoded) while live data runs.
void RecordTenHours(Program& p)
{
    for (std::size_t done = 0; done < kTenHours; done += 100000) {
        p.Record(std::min<std::size_t>(100000, kTenHours - done));
        QCoreApplication::processEvents();
    }
    PumpFor(500);
}

// The longest single step of the UI thread over a while (an event loop pass).
double LongestStepMs(int ms)
{
    double longest = 0;
    const double end = WallMs() + ms;
    while (WallMs() < end) {
        const double t = WallMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, WallMs() - t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return longest;
}

void StopStall()
{
    // Three recordings of ten hours, each stopped; the figure is the median stop (the worst is
    // in the note: a shared machine now and then takes the CPU away for a while).
    Program p;
    p.Connect();
    std::vector<double> stalls;
    QStringList runs;
    for (int run = 0; run < 3; ++run) {
        p.StartLive();
        RecordTenHours(p);
        const std::size_t n = p.Form->Logger->SampleCount();
        const double t0 = WallMs(), cpu0 = ThreadCpuMs();
        p.Form->StartStop_rectClick(p.Form->StartStop_rect);
        const double stop = WallMs() - t0, stopCpu = ThreadCpuMs() - cpu0;
        const double after = LongestStepMs(1000);
        stalls.push_back(std::max(stop, after));
        runs << QStringLiteral("%1 samples: the stop %2 ms (%3 ms CPU), then the longest event %4 ms")
                    .arg(n)
                    .arg(stop, 0, 'f', 1)
                    .arg(stopCpu, 0, 'f', 1)
                    .arg(after, 0, 'f', 1);
        const auto reader = p.Form->Logger->Thread;
        PumpUntil([&] { return !reader || reader->Ended.load(); }, 10000);
    }
    Report({"stop_stall_10h", Median(stalls), "ms", Goal::AtMost, 50,
            QStringLiteral("UI thread at the stop of a 10-hour recording, median of 3; ") +
                runs.join(QStringLiteral("; "))});
}

// ---- 3. Saving during live data -----------------------------------------------------------------

void SaveDuringLive()
{
    Program p;
    p.Connect();
    p.StartLive();
    RecordTenHours(p);

    // Three saves; during each, a probe takes the channels' lock as the reader does, every
    // millisecond, and keeps its longest wait. The figure is the median save's longest wait (the
    // worst is in the note: on a shared machine a thread is now and then put aside for a while,
    // with or without a lock).
    TKveloLog* logger = p.Form->Logger;
    std::vector<double> longest;
    QStringList runs;
    qint64 size = 0;
    for (int run = 0; run < 3; ++run) {
        std::atomic<bool> done{false};
        std::atomic<int> probes{0};
        double worst = 0;
        std::thread probe([&] {
            while (!done.load()) {
                const double t = WallMs();
                (void)logger->SampleCount();
                worst = std::max(worst, WallMs() - t);
                ++probes;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (probes.load() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double t0 = WallMs();
        logger->SaveLog(p.Path(QStringLiteral("during-live")));
        const double save = WallMs() - t0;
        done = true;
        probe.join();
        size = QFileInfo(p.Path(QStringLiteral("during-live.log"))).size();
        if (size < static_cast<qint64>(15 * kTenHours)) Fail(QStringLiteral("the save wrote %1 bytes").arg(size));
        longest.push_back(worst);
        runs << QStringLiteral("%1 ms in a save of %2 ms").arg(worst, 0, 'f', 2).arg(save, 0, 'f', 0);
    }
    Report({"save_live_lock_wait", Median(longest), "ms", Goal::AtMost, 20,
            QStringLiteral("longest wait for the channels' lock while a 10-hour record (%1 MB) is saved, median of 3: ")
                    .arg(size / 1e6, 0, 'f', 1) +
                runs.join(QStringLiteral("; "))});
}

// ---- 4. Memory: opening logs, and what a recording holds per sample -----------------------------

void OpenMemory()
{
    if (!HeapCounted()) Fail(QStringLiteral("the heap is not counted in this build"));
    Program p(true);
    const QString a = p.Path(QStringLiteral("a.log")), b = p.Path(QStringLiteral("b.log"));
    WriteLog(a, kTenHours, 1);
    WriteLog(b, kTenHours, 2);
    TKveloLog* logger = p.Form->Logger;
    logger->ClearChannels();
    PumpFor(100);
    const int64_t base = HeapInUse();
    const int64_t rssBefore = RssKb();

    ResetHeapPeak();
    logger->OpenLog(a);
    const int64_t firstPeak = HeapPeak();
    PumpFor(100);
    const int64_t first = HeapInUse() - base;

    ResetHeapPeak();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // the peak resident set starts again
    clear.close();
    logger->OpenLog(b);
    const int64_t peak = HeapPeak();
    PumpFor(100);
    const int64_t record = HeapInUse() - base;
    if (logger->SampleCount() != kTenHours) Fail(QStringLiteral("the log did not open"));

    Report({"open_peak_replacing", static_cast<double>(peak - base) / static_cast<double>(record), "x record",
            Goal::AtMost, 1.3,
            QStringLiteral(
                "peak heap while a 10-hour log replaces another: %1 MB over a record of %2 MB (%3 bytes/sample)")
                .arg((peak - base) / 1e6, 0, 'f', 1)
                .arg(record / 1e6, 0, 'f', 1)
                .arg(static_cast<double>(record) / kTenHours, 0, 'f', 1)});
    Report({"open_peak_first", static_cast<double>(firstPeak - base) / static_cast<double>(first), "x record",
            Goal::AtMost, 1.3, QStringLiteral("the same for the first log opened")});
    Report({"open_process_rss", static_cast<double>(PeakRssKb()) / 1024.0, "MB", Goal::None, 0,
            QStringLiteral("the process's peak resident set while the second log opens (%1 MB before the first "
                           "log, %2 MB after the second)")
                .arg(rssBefore / 1024.0, 0, 'f', 1)
                .arg(RssKb() / 1024.0, 0, 'f', 1)});
}

// The reader's per-frame work (the frame finder's CRC checks, decode, append) on a logger of its
// own; the heap it keeps per sample over ten hours.
void Recording()
{
    TKveloBroadcaster bus(nullptr);
    TKveloLog logger(nullptr, &bus, nullptr, nullptr);
    std::vector<std::array<uint8_t, 19>> frames;
    for (uint32_t i = 0; i < 65536; ++i) frames.push_back(EmulatorFrame(i));
    // Five recordings of ten hours; the rate is the median one's (the heap is the last one's).
    std::vector<double> rates;
    int64_t held = 0;
    for (int pass = 0; pass < 5; ++pass) {
        logger.ClearChannels();
        const int64_t base = HeapInUse();
        const double cpu0 = ThreadCpuMs();
        LiveFrameFinder finder;
        std::size_t taken = 0;
        for (std::size_t k = 0; k < kTenHours; ++k) {
            // The transport reads each frame to where the finder wants it.
            std::memcpy(finder.Space(), frames[k & 0xFFFF].data(), LiveFrameSize);
            const int n = finder.Step();
            for (int i = 0; i < n; ++i) logger.AppendSample(TLogThread::FrameSample(finder.Taken(i), false));
            taken += static_cast<std::size_t>(n);
        }
        if (const uint8_t* last = finder.End()) {
            logger.AppendSample(TLogThread::FrameSample(last, false));
            ++taken;
        }
        if (taken != kTenHours) Fail(QStringLiteral("a frame was not found"));
        rates.push_back(kTenHours / ((ThreadCpuMs() - cpu0) / 1000.0));
        held = HeapInUse() - base;
    }
    const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
    Report({"decode_append_rate", Median(rates), "frames/s", Goal::AtLeast, 5e6,
            QStringLiteral("finding, decode and append of %1 frames, median of 5 (%2 .. %3 million a second)")
                .arg(kTenHours)
                .arg(*lo / 1e6, 0, 'f', 2)
                .arg(*hi / 1e6, 0, 'f', 2)});
    if (HeapCounted())
        Report({"recording_bytes_per_sample", static_cast<double>(held) / kTenHours, "bytes", Goal::AtMost, 18,
                QStringLiteral("heap held by a 10-hour recording of the emulator's frames")});
}

// ---- 5. Panning the log charts ------------------------------------------------------------------

struct PanResult {
    double cpuMs;
    double wallMs;
    int paints;
    double moveMs;  // of the CPU time: the view's change, before the paint
};

// Every series of ChartLog switched on through its button (pressed), and the "*****" button
// pressed: point markers on every series.
void AllSeriesWithMarkers(Program& p)
{
    for (QPushButton* b : p.Form->Logger->Charts.SeriesButtons) {
        b->setChecked(true);
        p.Form->Logger->Charts.SeriesToggleClick(b);
    }
}

// Drags ChartLog with the scroll button, `steps` moves of 6 pixels, each drawn before the next:
// half of them to the left, then back, so that the view ends where it began.
PanResult Pan(Program& p, int steps)
{
    QWidget* viewport = p.Form->ChartLog->view()->viewport();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                ++*n;
                if (qEnvironmentVariableIsSet("TPS_BENCH_PAINTS")) {
                    const QRect r = static_cast<QPaintEvent*>(e)->region().boundingRect();
                    std::printf("paint %d,%d %dx%d (%d rects)\n", r.x(), r.y(), r.width(), r.height(),
                                static_cast<QPaintEvent*>(e)->region().rectCount());
                }
            }
            return false;
        }
    } counter;
    counter.n = &paints;
    viewport->installEventFilter(&counter);
    const auto button =
        p.Form->ChartLog->ScrollButton() == platform::Chart::MouseButton::Right ? Qt::RightButton : Qt::LeftButton;
    QPointF at(viewport->width() * 0.7, viewport->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::processEvents();
    std::vector<double> cpu, wall, moved;
    for (int i = 0; i < steps; ++i) {
        at.rx() += i < steps / 2 ? -6 : 6;
        const double w0 = WallMs(), c0 = ThreadCpuMs();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        moved.push_back(ThreadCpuMs() - c0);
        for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
        cpu.push_back(ThreadCpuMs() - c0);
        wall.push_back(WallMs() - w0);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&counter);
    // The median step: the machine's other work lengthens a few steps a lot.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(cpu), median(wall), paints, median(moved)};
}

void PanLog()
{
    Program p(true);
    const QString a = p.Path(QStringLiteral("a.log"));
    WriteLog(a, kTenHours, 1);
    p.Form->Logger->OpenLog(a);
    p.ShowPage(p.Form->TabItem3);
    PumpFor(200);
    Pan(p, 10);  // the first drags lay the charts out
    const PanResult plain = Pan(p, 40);

    AllSeriesWithMarkers(p);
    PumpFor(200);
    const PanResult all = Pan(p, 40);
    Report({"pan_all_series_markers", all.cpuMs, "ms/step", Goal::AtMost, 30,
            QStringLiteral("UI thread CPU of the median pan step, 13 series with point markers (wall %1 ms, "
                           "%2 paints; the view's change %3 ms, the rest painting)")
                .arg(all.wallMs, 0, 'f', 1)
                .arg(all.paints)
                .arg(all.moveMs, 0, 'f', 1)});
    Report(
        {"pan_default_view", plain.cpuMs, "ms/step", Goal::None, 0,
         QStringLiteral("the same with the default series, no markers (wall %1 ms, %2 paints; the view's change %3 ms)")
             .arg(plain.wallMs, 0, 'f', 1)
             .arg(plain.paints)
             .arg(plain.moveMs, 0, 'f', 1)});
}

// ---- 6. Start-up to the first paint ---------------------------------------------------------------

double g_mainStartMs = 0;

void Startup()
{
    testsupport::FakeMedia media;
    testsupport::FakeDialogs dialogs;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    bool painted = false;
    double paintedAt = 0;
    struct Watch : QObject {
        bool* painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) *painted = true;
            return false;
        }
    } watch;
    watch.painted = &painted;

    auto* form = new TTabbedForm();
    TabbedForm = form;
    form->installEventFilter(&watch);
    form->FormCreate(form);
    File_frm = new TFile_frm();
    File_frm->hide();
    form->show();
    while (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    paintedAt = WallMs();
    Report({"startup_first_paint", paintedAt - g_mainStartMs, "ms", Goal::AtMost, 1150,
            QStringLiteral("from the program's start to the window's first paint (a 1000 ms wait included)")});
    delete form;
    TabbedForm = nullptr;
    delete File_frm;
    File_frm = nullptr;
}

// ---- screenshots ----------------------------------------------------------------------------------

// The pixels in which two pictures of one size differ, and the rectangle around them.
QString Difference(const QImage& x, const QImage& y, int* count = nullptr)
{
    if (x.size() != y.size()) return QStringLiteral("different size");
    int pixels = 0;
    QRect box;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) {
                ++pixels;
                box |= QRect(col, row, 1, 1);
            }
    if (count) *count = pixels;
    if (pixels == 0) return QStringLiteral("same");
    return QStringLiteral("%1 pixels differ in (%2,%3) %4x%5")
        .arg(pixels)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

void Shot(Program& p, const QString& dir, const QString& name)
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // What the window shows (its backing store, after every partial repaint so far) and a fresh
    // rendering of the whole window: the two must not differ.
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(p.Form->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage fresh = p.Form->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shown.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    fresh.save(QDir(dir).filePath(name + QStringLiteral(".fresh.png")));
    if (shown != fresh)
        std::printf("note: %s: the window differs from a fresh rendering: %s\n", qPrintable(name),
                    qPrintable(Difference(shown, fresh)));
}

void LiveValues(Program& p, int angle, int out1, int out2, int at, int o2)
{
    LiveValuesMessage m;
    m.O2Value = o2;
    O2Gauge(o2, 0, m.O2GaugeValue, m.O2Colour, m.O2Text);
    const int32_t raw[8] = {1, angle, o2 << 2, out1, out2, at, 6, 7};
    for (int i = 0; i < 8; ++i) m.Raw[i] = raw[i];
    p.Form->Broadcaster->Broadcast(&m);
}

int Shots(const QString& dir)
{
    QDir().mkpath(dir);
    Program p(true);
    Shot(p, dir, "01-dashboard");
    LiveValues(p, 455, 300, 700, 128, 120);
    Shot(p, dir, "02-dashboard-live");
    LiveValues(p, 120, 512, 0, 40, 200);
    Shot(p, dir, "03-dashboard-live-moved");
    LiveValues(p, 120, 512, 0, 40, 200);
    Shot(p, dir, "04-dashboard-live-same");
    LiveValues(p, 880, 1023, 1023, 255, 10);
    Shot(p, dir, "05-dashboard-live-full");
    p.ShowPage(p.Form->TabItem1);
    Shot(p, dir, "06-connection");
    p.ShowPage(p.Form->TabItem2);
    Shot(p, dir, "07-table");
    p.ShowPage(p.Form->TabItem5);
    Shot(p, dir, "08-more");
    p.ShowPage(p.Form->TabItem3);
    Shot(p, dir, "09-log-empty");
    const QString log = p.Path(QStringLiteral("shots.log"));
    WriteLog(log, 30000, 3);
    p.Form->Logger->OpenLog(log);
    Shot(p, dir, "10-log-loaded");
    AllSeriesWithMarkers(p);
    Shot(p, dir, "11-log-all-series-markers");
    p.Form->ChartLog->ScrollByPixels(-40, 0);
    Shot(p, dir, "12-log-panned");
    p.ShowPage(p.Form->TabItem4);
    LiveValues(p, 300, 100, 200, 20, 60);
    Shot(p, dir, "13-dashboard-after-pages");
    return 0;
}

int Compare(const QString& a, const QString& b)
{
    int differ = 0;
    const QStringList names = QDir(a).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QImage x(QDir(a).filePath(name)), y(QDir(b).filePath(name));
        if (y.isNull()) {
            std::printf("%s: missing in %s\n", qPrintable(name), qPrintable(b));
            ++differ;
            continue;
        }
        int pixels = -1;
        std::printf("%s: %s\n", qPrintable(name), qPrintable(Difference(x, y, &pixels)));
        differ += pixels != 0 ? 1 : 0;
    }
    std::printf("%d of %lld screenshots differ\n", differ, static_cast<long long>(names.size()));
    return differ == 0 ? 0 : 1;
}

// ---- the runner --------------------------------------------------------------------------------------

struct Scenario {
    const char* name;
    void (*run)();
    const char* what;
    int runs;        // processes to run it in; the median of their figures counts
    bool byDefault;  // run when no scenario is named
    bool counts;     // it counts instructions under callgrind (tps_bench --instructions)
};

const Scenario kScenarios[] = {
    {"startup", Startup, "start-up to the first paint", 5, true, false},
    {"recording", Recording, "decode-and-append rate, heap per recorded sample", 1, true, false},
    {"floor", WakeupFloor, "what bare wakeups cost on this machine (no goal)", 1, true, true},
    {"tick_cost", TickCost, "the UI thread's cost of one live-values tick (no goal)", 3, true, true},
    {"cpu_dashboard", CpuDashboard, "CPU, live data with the dashboard shown", 1, true, true},
    {"cpu_log_page", CpuLogPage, "CPU, live data with the log page shown", 1, true, true},
    {"cpu_idle", CpuIdle, "CPU, connected and idle", 1, true, true},
    {"stop", StopStall, "UI stall at the stop of a 10-hour recording", 1, true, false},
    {"save", SaveDuringLive, "reader's wait for the lock while saving during live data", 1, true, false},
    {"open", OpenMemory, "peak memory while opening 10-hour logs", 1, true, false},
    {"pan", PanLog, "log chart pan step, all series with markers", 1, true, false},
    {"paint_census", [] { PaintCensus(false); }, "which widgets paint during live data (no goal)", 1, false, false},
    {"paint_census_log", [] { PaintCensus(true); }, "the same with the log page shown (no goal)", 1, false, false},
};

// Runs each named scenario in processes of its own and prints their figures; with `counting`,
// once each under callgrind, for its instruction counts.
int RunChildren(const QStringList& names, bool counting)
{
    std::vector<QString> lines;
    int failures = 0;
    for (const QString& name : names) {
        int runs = 1;
        for (const Scenario& s : kScenarios)
            if (name == QLatin1String(s.name)) runs = counting ? 1 : s.runs;
        // FIGURE lines of every run, by figure name.
        std::map<QString, std::vector<QStringList>> figures;
        std::vector<QString> order;
        for (int run = 0; run < runs; ++run) {
            std::printf("-- %s%s\n", qPrintable(name),
                        runs > 1 ? qPrintable(QStringLiteral(" (run %1 of %2)").arg(run + 1).arg(runs)) : "");
            std::fflush(stdout);
            QProcess child;
            QTemporaryDir counts;
            const QStringList arguments{QStringLiteral("--run"), name};
            if (counting) {
                // Valgrind's own messages go to a file: only the scenario's output is of interest.
                child.setProcessChannelMode(QProcess::SeparateChannels);
                child.setStandardErrorFile(counts.filePath(QStringLiteral("valgrind.txt")));
                child.start(QStringLiteral("valgrind"),
                            CallgrindCommand(counts.path(), QCoreApplication::applicationFilePath(), arguments));
            } else {
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QCoreApplication::applicationFilePath(), arguments);
            }
            if (!child.waitForStarted(-1)) {
                lines.push_back(QStringLiteral("FAILED|%1 did not start (is valgrind installed?)").arg(name));
                ++failures;
                continue;
            }
            child.waitForFinished(-1);
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            QStringList counted;
            for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
                std::printf("   %s\n", qPrintable(line));
                if (line.startsWith(QStringLiteral("FAILED|"))) lines.push_back(line);
                if (line.startsWith(QStringLiteral("COUNTED|"))) counted << line;
                if (!line.startsWith(QStringLiteral("FIGURE|"))) continue;
                const QStringList f = line.split('|');
                if (!figures.count(f[1])) order.push_back(f[1]);
                figures[f[1]].push_back(f);
            }
            if (child.exitCode() != 0) ++failures;
            if (counting) {
                for (const Figure& f : CountedFigures(counts.path(), counted)) {
                    const QString line = FigureLine(f);
                    std::printf("   %s\n", qPrintable(line));
                    if (!figures.count(f.Name)) order.push_back(f.Name);
                    figures[f.Name].push_back(line.split('|'));
                }
            }
        }
        for (const QString& figure : order) {
            std::vector<QStringList>& all = figures[figure];
            std::sort(all.begin(), all.end(),
                      [](const QStringList& a, const QStringList& b) { return a[2].toDouble() < b[2].toDouble(); });
            QStringList median = all[all.size() / 2];
            if (all.size() > 1) {
                QStringList values;
                for (const QStringList& f : all) values << f[2];
                median[7] =
                    QStringLiteral("median of %1 runs (%2); ").arg(all.size()).arg(values.join(QStringLiteral(", "))) +
                    median[7];
            }
            lines.push_back(median.join(QLatin1Char('|')));
        }
    }
    std::printf("\n%-34s %12s %-12s %10s %8s  %s\n", "figure", "value", "unit", "goal", "ratio", "");
    for (const QString& line : lines) {
        const QStringList f = line.split('|');
        if (f[0] == QStringLiteral("FAILED")) {
            std::printf("FAILED: %s\n", qPrintable(f.value(1)));
            continue;
        }
        std::printf("%-34s %12s %-12s %10s %8s  %s\n", qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3]),
                    qPrintable(f[4]), qPrintable(f[5]), qPrintable(f[6]));
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    g_mainStartMs = WallMs();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.value(0) == QStringLiteral("--run")) {
        for (const Scenario& s : kScenarios) {
            if (args.value(1) != QLatin1String(s.name)) continue;
            s.run();
            return 0;
        }
        Fail(QStringLiteral("no scenario ") + args.value(1));
    }
    if (args.value(0) == QStringLiteral("--shots")) return Shots(args.value(1));
    if (args.value(0) == QStringLiteral("--compare")) return Compare(args.value(1), args.value(2));
    if (args.value(0) == QStringLiteral("--help") || args.value(0) == QStringLiteral("-h")) {
        std::printf("tps_bench [NAME...] | --instructions [NAME...] | --shots DIR | --compare DIR1 DIR2\n");
        for (const Scenario& s : kScenarios)
            std::printf("  %-16s %s%s%s\n", s.name, s.what, s.byDefault ? "" : " (only when named)",
                        s.counts ? " [counts instructions]" : "");
        return 0;
    }
    const bool counting = args.value(0) == QStringLiteral("--instructions");
    QStringList names = counting ? args.mid(1) : args;
    if (names.isEmpty())
        for (const Scenario& s : kScenarios)
            if (counting ? s.counts : s.byDefault) names << QString::fromLatin1(s.name);
    return RunChildren(names, counting);
}
