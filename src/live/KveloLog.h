#pragma once
// The data logger: live start and stop, the sample channels, the live-values broadcast, data log
// files and the log charts' share.
//
// Threads: everything here runs on the UI thread, except what the frame reader (TLogThread)
// does through AppendSample, HasData and MarkerPressed. The channels are guarded by one lock:
// the reader appends a whole sample under it, and every read or copy the UI thread makes holds
// it, so a sample is seen whole or not at all.

#include "live/LogCharts.h"
#include "live/SampleChannel.h"
#include "common/Kvelobroadcaster.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QObject;
class QWidget;
class TRXTX;
class TabGrid;
class Table;
struct TLogThreadState;
namespace platform {
class Chart;
class Timer;
}  // namespace platform

// Shared text constants of the log chart.
inline const QString AllSeriesMark = QStringLiteral("*****");
inline const QString SeriesTitleO2 = QStringLiteral("O2");
inline const QString SeriesTitleCorr = QStringLiteral("Corr");
inline const QString SeriesTitleIAT = QStringLiteral("IAT");
inline const QString SeriesTitleECT = QStringLiteral("ECT");
inline const QString SeriesTitleO2SM = QStringLiteral("O2SM");
inline const QString SeriesTitleLogCorr = QStringLiteral("LogCorr");

class TKveloLog : public TBusListener {
public:
    // Registers itself with the bus (the third listener). Starts no timer and no reader.
    TKveloLog(QObject* Owner, TKveloBroadcaster* Broadcaster, TRXTX* Rxtx, TabGrid* O2Grid);
    // Asks a reader that still runs to stop and waits for it (a bounded wait), so that no reader
    // outlives the logger.
    ~TKveloLog() override;
    TKveloLog(const TKveloLog&) = delete;
    TKveloLog& operator=(const TKveloLog&) = delete;

    // BusLiveStart starts live data, BusLiveStop stops it; every other message is ignored.
    void Dispatch(BusMessage* Message) override;

    // ---- live data --------------------------------------------------------------------------
    // Stops a previous reader (waiting a bounded time for it), empties the channels, sends
    // CmdStop, discards pending input, sends CmdStartLive, starts a reader and the live timer. A
    // failed drain or send raises to the sender of BusLiveStart.
    void StartLog(const LiveStartMessage& Message);
    // Stops the live timer and the reader, sends CmdStop, smooths O2 and draws the log charts.
    // A failed send raises to the sender of BusLiveStop, once the charts are drawn. The smoothing was done as the samples
    // came, so the stop costs the same whatever the length of the recording.
    void StopLog();
    // Live data runs: from a live start until its stop and the end of its reader. Unlike the
    // transport's PortIdle, which the reader gives back between frames, this holds for the whole
    // run. UI thread.
    bool LiveRunning() const;
    // Every 100 ms while live data runs: the latest sample as BusLiveValues, once a sample exists
    // and while no reconnection is pending.
    void LiveTimerTick();
    void ClearChannels();
    // O2SM[e] for start <= e < end: the mean of O2[e - 20] .. O2[e + 19]; nothing when start < 20.
    void SmoothO2(int32_t Start, int32_t End);

    // ---- the channels -----------------------------------------------------------------------
    // Runs Fn with the channels under the lock (UI thread: reads and copies).
    template <typename Fn>
    decltype(auto) ReadChannels(Fn&& Reader) const
    {
        std::lock_guard lock(ChannelsMutex_);
        return Reader(static_cast<const TLogChannels&>(Channels_));
    }
    // The reader's append: one whole sample under the lock. It also smooths O2 as far as the
    // samples allow (each sample completes the window of the one 20 before it), beside the
    // channels, for the stop to take.
    void AppendSample(const TLogSample& Sample);
    std::size_t SampleCount() const;

    // ---- log charts ---------------------------------------------------------------------------
    // Creates the live timer (100 ms, disabled, ticking LiveTimerTick), keeps the charts and the
    // settings model, sets the charts up and empties the channels.
    void InitCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox);
    // Draw every ViewStep-th sample of a window of n samples: n / 430, at least 1.
    void SetViewStep(int32_t N);
    // Refills the log series from WindowStart - Step to WindowEnd + Step; nothing while recording
    // or below 118 samples.
    void DrawWindow(int32_t Step);
    // Repeats the last drawing when there is data.
    void Redraw();
    // The "Tab" curve's value for a MAF and a TPS sample.
    int32_t TabValue(int32_t MafSample, int32_t TpsSample) const;

    // ---- data log files ---------------------------------------------------------------------
    // Writes the recorded samples; nothing without a sample. ".log" is added unless the name
    // ends with it. The old file is replaced only once the new one is complete. During live data
    // the samples recorded when the save begins are written, a block at a time, each copied
    // under the lock and written outside it, so that the reader never waits long for it.
    void SaveLog(const QString& FileName);
    // Reads a data log into the channels and draws it. A file that cannot be opened, that is
    // larger than any log the program writes, or that is not a data log, is reported before
    // anything is read and the record loaded before stays. Otherwise the record loaded before
    // goes first and the file is read a block at a time, so that opening needs little more
    // memory than the record it leaves.
    void OpenLog(const QString& FileName);

    // ---- members ------------------------------------------------------------------------------
    TKveloBroadcaster* Broadcaster;
    TRXTX* Rxtx;
    TabGrid* O2Grid;
    // The shared state of the reader started by the last live start (empty before the first).
    std::shared_ptr<TLogThreadState> Thread;
    int32_t O2SensorType = 0;
    std::atomic<bool> HasData{false};
    bool Recording = false;
    bool Stopped = true;
    std::atomic<bool> MarkerPressed{false};
    int32_t WindowStart = 0;
    int32_t WindowEnd = 0;
    int32_t ViewStep = 1;
    int32_t TpsCalMin = 0;
    int32_t TpsCalMax = 0;
    bool NativeView = true;
    QString LogFileName;  // the last log saved or opened

    // Kept for the autocorrection controls; the logger does not read them.
    int32_t ForcedIdleRpm = 1200;
    int32_t ForcedIdleTps = 2;
    int32_t Fast = 2;
    int32_t Fine = 4;
    int32_t MafPulsations = 10;
    int32_t Correction = 0;
    bool AutoCorrectionOn = false;
    int32_t AutoCorrectionType = 0;
    bool VFall = false;

    // The log charts' share.
    platform::Chart* ChartLog = nullptr;
    platform::Chart* ChartO2 = nullptr;
    Table* SettingsTable = nullptr;
    std::unique_ptr<platform::Timer> LiveTimer;

    // Program milliseconds the logger waits, at most, for a reader to end (longer than one
    // 2000 ms receive of the reader).
    static constexpr int ReaderEndWaitMs = 3000;
    // The smallest record the log charts draw.
    static constexpr int MinDrawnSamples = 118;

    // Bilingual messages of the log files.
    static const QString NotALogText;
    static const QString CutLogText;  // %1: the records read
    static const QString OpenWhileRecordingText;
    static const QString CannotDeleteText;
    static const QString NoPermissionText;
    // The refusal of a file larger than any data log (%1: the file, %2: its size in MB); the
    // window's language sets it.
    QString TooLargeText;

    // ---- log charts: drawing side ---------------------------------------------------------------
    // Styles both charts, makes the series and their toggle buttons, takes ChartLog's presses.
    void InitLogCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox);
    // The double tap on ChartLog, while the logger has data: the last press as a point for the
    // settings model, then a redraw.
    void PickChartPoint();
    // The press on ChartLog that a double tap picks; nothing while the logger has no data.
    void ChartLogMouseDown(double X, double Y);
    // Hands a picked point (MAF value, picked value, TPS value) to the settings model.
    void PassPointToTable(int32_t MafValue, int32_t PickedValue, int32_t TpsValue);
    TLogCharts Charts;
    // ---- end of log charts --------------------------------------------------------------------

private:
    // Asks the last reader to stop and waits for it, at most Ms program milliseconds; true when
    // no reader runs any more.
    bool StopReader(int Ms);

    // The chart steps that the log charts fill in.
    void FillSeries(int32_t From, int32_t To, int32_t Step);

    // Hands the smoothing done during live data over to O2SM when it covers the record; returns
    // the record's length (under the lock, so both agree). Otherwise smooths there and then.
    int32_t TakeLiveSmoothing();
    void ResetLiveSmoothing();

    mutable std::mutex ChannelsMutex_;
    TLogChannels Channels_;

    // O2 smoothed as the samples arrive, 20 samples behind the record (0 where no window fits),
    // the last 40 O2 values and their sum. Guarded by the channels' lock.
    struct {
        TSampleChannel Values;
        std::array<int32_t, 40> Window{};
        int64_t Sum = 0;
        bool Taken = false;  // handed over; nothing more until the next record
    } liveSmoothing_;
};
