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
#include <thread>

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
    try {
        Rxtx->Write(CmdStop);
    } catch (...) {
        Recording = false;  // the recording is over, whether the converter heard it or not
        throw;
    }
    Recording = false;
    if (!HasData) return;

    const int32_t n = static_cast<int32_t>(SampleCount());
    WindowStart = 0;
    WindowEnd = n - 20;
    SmoothO2(30, n - 20);
    SetViewStep(n - 20);
    DrawWindow(ViewStep);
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
}

void TKveloLog::AppendSample(const TLogSample& Sample)
{
    std::lock_guard lock(ChannelsMutex_);
    Channels_.Append(Sample);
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
    for (int64_t e = Start; e < last; ++e) {
        int32_t sum = 0;
        for (int64_t k = e - 20; k <= e + 19; ++k) sum += o2[static_cast<std::size_t>(k)];
        smooth.Set(static_cast<std::size_t>(e), static_cast<int32_t>(std::trunc(sum / 40.0)));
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
