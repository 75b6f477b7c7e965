#include "live/KveloLog.h"

#include "settings/Table.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/LogThread.h"
#include "live/Oxygensensor.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "platform/Timer.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace {
constexpr int LiveIntervalMs = 100;
}  // namespace

TKveloLog::TKveloLog(QObject*, TKveloBroadcaster* Broadcaster_, TRXTX* Rxtx_, TabGrid* O2Grid_)
    : Broadcaster(Broadcaster_), Rxtx(Rxtx_), O2Grid(O2Grid_)
{
    Broadcaster->AddListener(this);
}

TKveloLog::~TKveloLog()
{
    if (LiveTimer) LiveTimer->SetEnabled(false);
    if (Thread) Thread->LoggerGone = true;
    if (!StopReader(ReaderEndWaitMs)) qWarning("The live data reader did not end in time");
}

bool TKveloLog::StopReader(int Ms)
{
    if (!Thread) return true;
    Thread->StopRequested = true;
    const platform::Stopwatch watch = platform::Stopwatch::StartNew();
    while (!Thread->Ended.load()) {
        if (watch.ElapsedMs() >= Ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TKveloLog::Dispatch(BusMessage* Message)
{
    switch (Message->Msg) {
    case BusLiveStart: StartLog(*static_cast<LiveStartMessage*>(Message)); break;
    case BusLiveStop: StopLog(); break;
    default: break;
    }
}

// ---- live data ------------------------------------------------------------------------------

void TKveloLog::StartLog(const LiveStartMessage& Message)
{
    // Two readers would share one stream: the one of an earlier start ends first. Should it not
    // end in time, the new one still waits for it before it reads.
    StopReader(ReaderEndWaitMs);

    O2SensorType = Message.O2SensorType;
    ClearChannels();
    HasData = false;
    Recording = true;
    try {
        // A converter that still streams (its last stop went astray) would keep the drain going
        // for ever: it is stopped first.
        Rxtx->Write(CmdStop);
        Rxtx->Drain();
        Rxtx->Write(CmdStartLive);
    } catch (...) {
        Recording = false;  // nothing was started
        throw;
    }
    const std::shared_ptr<TLogThreadState> previous = Thread;
    Thread = std::make_shared<TLogThreadState>();
    new TLogThread(this, Message.O2SensorType, Thread, previous);
    if (LiveTimer) LiveTimer->SetEnabled(true);
    Stopped = false;
}

void TKveloLog::StopLog()
{
    if (LiveTimer) LiveTimer->SetEnabled(false);
    if (Thread) Thread->StopRequested = true;  // harmless for a reader that has ended
    Stopped = true;
    // The recording is over, whether the converter heard the stop or not (a link lost under
    // it): what was recorded is drawn all the same, then the failure goes to the sender.
    std::exception_ptr failed;
    try {
        Rxtx->Write(CmdStop);
    } catch (...) {
        failed = std::current_exception();
    }
    Recording = false;
    if (HasData) {
        // O2SM over samples 30 .. n - 21, as SmoothO2(30, n - 20) gives it: smoothed while recording.
        const int32_t n = TakeLiveSmoothing();
        WindowStart = 0;
        WindowEnd = n - 20;
        SetViewStep(n - 20);
        DrawWindow(ViewStep);
    }
    if (failed) std::rethrow_exception(failed);
}

bool TKveloLog::LiveRunning() const { return !Stopped || (Thread && !Thread->Ended.load()); }

void TKveloLog::LiveTimerTick()
{
    if (!Rxtx || (Rxtx->BtMethod && Rxtx->BtMethod->ResumeStreamRequest.load())) return;  // a reconnection is pending
    LiveValuesMessage message;
    const bool ready = ReadChannels([&message](const TLogChannels& c) {
        if (c[RawChannel::Word7].Empty() || c[LogChannel::O2].Empty()) return false;
        message.O2Value = c[LogChannel::O2].Last();
        for (int i = 0; i < RawChannelCount; ++i) message.Raw[i] = c.RawChannels[static_cast<std::size_t>(i)].Last();
        return true;
    });
    if (!ready) return;
    O2Gauge(message.O2Value, 0, message.O2GaugeValue, message.O2Colour, message.O2Text);
    Broadcaster->Broadcast(&message);
}

void TKveloLog::ClearChannels()
{
    std::lock_guard lock(ChannelsMutex_);
    Channels_.Clear();
    ResetLiveSmoothing();
}

void TKveloLog::ResetLiveSmoothing()
{
    liveSmoothing_.Values.Clear();
    liveSmoothing_.Window.fill(0);
    liveSmoothing_.Sum = 0;
    liveSmoothing_.Taken = false;
}

void TKveloLog::AppendSample(const TLogSample& Sample)
{
    std::lock_guard lock(ChannelsMutex_);
    const std::size_t k = Channels_.Samples();  // the new sample's index
    Channels_.Append(Sample);

    // With this sample, O2SM[k - 20] is settled: the mean of its window O2[k - 40] .. O2[k - 1]
    // (a signed 32-bit sum, divided in floating point and truncated) from index 30 on, else 0.
    // The smoothed values run 20 samples behind the record.
    auto& s = liveSmoothing_;
    if (s.Taken) return;
    if (s.Values.Size() != (k >= 20 ? k - 20 : 0)) {
        s.Taken = true;  // a record not built sample by sample: the stop smooths it itself
        return;
    }
    if (k >= 20) s.Values.Append(k >= 50 ? static_cast<int32_t>(std::trunc(static_cast<int32_t>(s.Sum) / 40.0)) : 0);
    const int32_t o2 = Sample.Log[static_cast<std::size_t>(LogChannel::O2)];
    int32_t& slot = s.Window[k % s.Window.size()];
    s.Sum += static_cast<int64_t>(o2) - (k >= s.Window.size() ? slot : 0);
    slot = o2;
}

int32_t TKveloLog::TakeLiveSmoothing()
{
    {
        std::lock_guard lock(ChannelsMutex_);
        const std::size_t n = Channels_.Samples();
        auto& s = liveSmoothing_;
        TSampleChannel& smooth = Channels_[LogChannel::O2SM];
        // Live data leave O2SM at 0 throughout (no storage at all); the values smoothed beside it,
        // with the last 20 samples' zeros, take its place.
        if (!s.Taken && s.Values.Size() == (n >= 20 ? n - 20 : 0) && smooth.Size() == n &&
            smooth.BytesPerValue() == 0) {
            while (s.Values.Size() < n) s.Values.Append(0);
            std::swap(smooth, s.Values);
            s.Values.Clear();
            s.Taken = true;
            return static_cast<int32_t>(n);
        }
    }
    const auto n = static_cast<int32_t>(SampleCount());
    SmoothO2(30, n - 20);
    return n;
}

std::size_t TKveloLog::SampleCount() const
{
    std::lock_guard lock(ChannelsMutex_);
    return Channels_.Samples();
}

void TKveloLog::SmoothO2(int32_t Start, int32_t End)
{
    if (Start < 20) return;
    std::lock_guard lock(ChannelsMutex_);
    const TSampleChannel& o2 = Channels_[LogChannel::O2];
    TSampleChannel& smooth = Channels_[LogChannel::O2SM];
    // Every index read lies inside the channels; a shorter channel ends the pass.
    const int64_t last = std::min<int64_t>({static_cast<int64_t>(End), static_cast<int64_t>(o2.Size()) - 19,
                                            static_cast<int64_t>(smooth.Size())});
    if (last <= Start) return;
    // The values the windows read, O2[Start - 20] .. O2[last + 18], and a running sum over them.
    const auto from = static_cast<std::size_t>(Start - 20);
    std::vector<int32_t> v(static_cast<std::size_t>(last + 19) - from);
    o2.CopyTo(from, v.size(), v.data());
    int64_t sum = 0;
    for (std::size_t i = 0; i < 40; ++i) sum += v[i];
    for (int64_t e = Start; e < last; ++e) {
        smooth.Set(static_cast<std::size_t>(e), static_cast<int32_t>(std::trunc(static_cast<int32_t>(sum) / 40.0)));
        const auto at = static_cast<std::size_t>(e) - from;  // index of O2[e] in v
        if (e + 1 < last) sum += static_cast<int64_t>(v[at + 20]) - v[at - 20];
    }
}

// ---- log charts -----------------------------------------------------------------------------

void TKveloLog::InitCharts(platform::Chart* ChartLog_, platform::Chart* ChartO2_, Table* Settings, QWidget* ButtonBox)
{
    LiveTimer = std::make_unique<platform::Timer>(LiveIntervalMs);
    LiveTimer->OnTimer = [this] { platform::GuardedCall([this] { LiveTimerTick(); }); };
    ChartLog = ChartLog_;
    ChartO2 = ChartO2_;
    SettingsTable = Settings;
    InitLogCharts(ChartLog, ChartO2, Settings, ButtonBox);
    ClearChannels();
    Recording = false;
    HasData = false;
}

void TKveloLog::SetViewStep(int32_t N) { ViewStep = std::max(1, N / 430); }

void TKveloLog::DrawWindow(int32_t Step)
{
    if (Recording) return;  // nothing is drawn while live data runs
    const int32_t n = static_cast<int32_t>(SampleCount());
    if (n < MinDrawnSamples) return;
    int32_t from = WindowStart - Step;
    if (from <= 0) from = 0;
    int32_t to = WindowEnd + Step;
    if (to > n - 20) to = n - 20;
    NativeView = true;
    FillSeries(from, to, Step);
    HasData = true;
}

void TKveloLog::Redraw()
{
    if (HasData) DrawWindow(ViewStep);
}

// The airflow table gives the "Tab" curve no value yet: it is 0 for every sample.
int32_t TKveloLog::TabValue(int32_t MafSample, int32_t TpsSample) const
{
    return SettingsTable ? SettingsTable->TabValueAt(MafSample, TpsSample) : 0;
}

// The drawn samples go to the log charts as rows, copied under the channels' lock; the charts
// draw after it is released.
void TKveloLog::FillSeries(int32_t From, int32_t To, int32_t Step)
{
    std::vector<TLogChartSample> rows;
    const int32_t n = ReadChannels([&](const TLogChannels& c) {
        const auto samples = static_cast<int32_t>(c.Samples());
        for (int32_t i = From; i < To && i < samples; i += Step) {
            const auto at = static_cast<std::size_t>(i);
            const auto value = [at](const TSampleChannel& channel) { return at < channel.Size() ? channel[at] : 0; };
            TLogChartSample r;
            r.Index = i;
            r.TpsAngle = value(c[RawChannel::TpsAngle]);
            r.Tps = value(c[LogChannel::TPS]);
            r.Marker = value(c[LogChannel::Marker]);
            r.Enrichment = value(c[LogChannel::Enrichment]);
            r.Maf = value(c[LogChannel::MAF]);
            r.Rpm = value(c[LogChannel::RPM]);
            r.O2 = value(c[LogChannel::O2]);
            r.Corr = value(c[LogChannel::Corr]);
            r.Iat = value(c[LogChannel::IAT]);
            r.Ect = value(c[LogChannel::ECT]);
            r.O2sm = value(c[LogChannel::O2SM]);
            r.LogCorr = value(c[LogChannel::LogCorr]);
            rows.push_back(r);
        }
        return samples;
    });
    Charts.Fill(rows, n);
}
