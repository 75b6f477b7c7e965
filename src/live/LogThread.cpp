#include "live/LogThread.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "live/Oxygensensor.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Ui.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {
std::atomic<bool> g_heldOffThePort{false};  // live::testing::HoldReaderOffThePort
}  // namespace

std::atomic<int32_t> TLogThread::CrcErrorCount{0};
BusMessage TLogThread::ConnectionLostRecord{BusConnectionLost};
BusMessage TLogThread::LiveStopRecord{BusLiveStop};
BusMessage* TLogThread::PendingMessage = nullptr;
QString TLogThread::PendingErrorText;

TLogThread::TLogThread(TKveloLog* Owner_, int32_t O2SensorType_, std::shared_ptr<TLogThreadState> State,
                       std::shared_ptr<TLogThreadState> Previous)
    : WorkerThread(QStringLiteral("LogThread")), Owner(Owner_), O2SensorType(O2SensorType_), State_(std::move(State)),
      Previous_(std::move(Previous))
{
    Start();  // the object belongs to its thread from here on
}

TLogSample TLogThread::FrameSample(const uint8_t* Frame, bool MarkerHeld)
{
    const LiveFrame f = LiveFrame::Decode(Frame);
    TLogSample s;
    s[RawChannel::Word0] = f.Word0;
    s[RawChannel::TpsAngle] = f.TpsAngle;
    s[RawChannel::O2Input] = f.O2Input;
    s[RawChannel::AtOut] = f.AtOut;
    s[RawChannel::Out1] = f.Out1;
    s[RawChannel::Out2] = f.Out2;
    s[RawChannel::Word6] = f.Word6;
    s[RawChannel::Word7] = f.Word7;
    // The log converts the reading as a narrow-band sensor's, whatever sensor is chosen.
    s[LogChannel::O2] = O2SensorValue(f.O2Input >> 2, 0);
    s[LogChannel::Converter] = Frame[0];
    s[LogChannel::Marker] = MarkerHeld ? HeldMarker : 0;
    return s;
}

TLogSample TLogThread::FillerSample()
{
    TLogSample s;
    s[LogChannel::Marker] = FillerMarker;
    return s;
}

void TLogThread::Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

bool TLogThread::StopAsked() const { return State_->StopRequested.load() || Terminated(); }

bool TLogThread::StopSeen() const { return StopAsked() || platform::ui::IsAbandoned(); }

bool TLogThread::TakePort()
{
    std::atomic<bool>& idle = Owner->Rxtx->PortIdle;
    for (;;) {
        bool free = true;
        if (!g_heldOffThePort.load() && idle.compare_exchange_strong(free, false)) return true;
        if (StopSeen()) return false;
        Nap();
    }
}

void TLogThread::FreePort() { Owner->Rxtx->PortIdle = true; }

int32_t TLogThread::ReadBytes(uint8_t* To, int32_t Count)
{
    try {
        // A stop ends the wait for the next frame at once: the converter went quiet after the stop
        // word, and a command that follows (a reset's re-read) waits for the port.
        return Owner->Rxtx->Read(To, Count, [this] { return StopSeen(); });
    } catch (const LinkLostError&) {
        return 0;  // the converter's end went away: the frame reader tells the loss itself
    }
}

void TLogThread::PostPending()
{
    UiStep([this] {
        // A reader that was asked to stop speaks no more: its message would reach a newer start.
        if (State_->StopRequested.load()) return;
        Owner->Broadcaster->Broadcast(PendingMessage);
    });
}

void TLogThread::PostLoss()
{
    platform::RunOnUiThread([this] { Owner->Broadcaster->Broadcast(PendingMessage); },
                            [this] { return State_->LoggerGone.load() || Terminated(); });
}

void TLogThread::ShowPendingError()
{
    UiStep([] { platform::Dialogs::Get().ShowMessage(PendingErrorText); });
}

void TLogThread::Fail(const QString& Message)
{
    Failed_ = true;
    FreePort();
    PendingErrorText = Message;
    ShowPendingError();
    LiveStopRecord.Msg = BusLiveStop;
    PendingMessage = &LiveStopRecord;
    PostPending();
}

void TLogThread::Execute()
{
    try {
        // The reader of an earlier start may still finish its last cycle.
        while (Previous_ && !Previous_->Ended.load() && !StopSeen()) Nap();
        Previous_.reset();

        if (TakePort()) {
            int32_t n = 0;
            bool readFailed = false;
            try {
                uint8_t unused[LiveFrameSize];
                n = ReadBytes(unused, LiveFrameSize);  // the bytes under way at the start are not used
            } catch (const platform::UiAbandoned&) {
                throw;
            } catch (...) {
                readFailed = true;
                Fail(platform::ExceptionMessage(std::current_exception()));
            }
            FreePort();
            if (!readFailed) {
                if (n == 0) {
                    // Nothing came: the converter does not stream.
                    LiveStopRecord.Msg = BusLiveStop;
                    PendingMessage = &LiveStopRecord;
                    PostPending();
                } else {
                    Owner->HasData = true;
                    while (!StopSeen() && !Failed_) ReadFrame();
                }
            }
        }
    } catch (const platform::WorkerStopped&) {
        // Asked to stop while a message waited for the UI thread: it is not told any more.
    } catch (const platform::UiAbandoned&) {
        // The program is closing: there is nobody left to tell.
    } catch (...) {
        // The failure of a failure report: shown, with no further message.
        FreePort();
        try {
            PendingErrorText = platform::ExceptionMessage(std::current_exception());
            ShowPendingError();
        } catch (...) {
        }
    }
    FreePort();
    State_->Ended = true;  // the last touch of the logger and the transport
}

void TLogThread::ReadFrame()
{
    try {
        // The finder may hold enough to go on without a read.
        const int32_t need = Finder_.Needed();
        int32_t n = 0;
        if (need > 0) {
            if (!TakePort()) return;
            try {
                n = ReadBytes(Finder_.Space(), need);
            } catch (...) {
                FreePort();
                throw;
            }
            FreePort();
            // Asked to stop while reading: the stream was stopped on purpose and is not a lost
            // link, and what came is not the record's any more.
            if (StopSeen()) return;
        }

        if (n != need || CrcErrorCount.load() >= CrcErrorLimit) {
            // The stream starts afresh after the reconnection. One that went quiet keeps the
            // frame that waited only for the next one.
            if (n != need) {
                if (const uint8_t* last = Finder_.End()) {
                    CrcErrorCount = 0;
                    Owner->AppendSample(FrameSample(last, Owner->MarkerPressed.load()));
                }
            } else {
                Finder_.Restart();
            }
            LinkLost();
            return;
        }
        const int taken = Finder_.Step();
        if (taken == 0) {
            CrcErrorCount += Finder_.Dropped();
            return;
        }
        CrcErrorCount = 0;
        for (int i = 0; i < taken; ++i) Owner->AppendSample(FrameSample(Finder_.Taken(i), Owner->MarkerPressed.load()));
    } catch (const platform::WorkerStopped&) {
        throw;
    } catch (const platform::UiAbandoned&) {
        throw;
    } catch (...) {
        Fail(platform::ExceptionMessage(std::current_exception()));
    }
}

void TLogThread::LinkLost()
{
    TBTMethod* link = Owner->Rxtx->BtMethod;
    // The converter cannot be addressed from now on, also before the window has heard of the
    // loss: a stop pressed in between is refused as one pressed after it (a stop let through
    // would go to a dead link, and the reconnection would then resume the stream).
    Owner->Rxtx->MarkLinkLost();
    ConnectionLostRecord.Msg = BusConnectionLost;
    PendingMessage = &ConnectionLostRecord;
    PostLoss();  // the main window starts the reconnection

    // Stopped meanwhile: the record is closed, there is no gap to mark and nothing to wait for.
    if (StopSeen()) return;
    for (int i = 0; i < FillerSamples; ++i) Owner->AppendSample(FillerSample());

    // The handshake clears ResumeStreamRequest once the link is up and the stream restarted.
    for (;;) {
        if (!link->StreamActive.load()) {
            CrcErrorCount = 0;
            return;
        }
        if (StopSeen()) return;
        if (!link->ResumeStreamRequest.load()) {
            CrcErrorCount = 0;
            return;
        }
        Nap();
    }
}

namespace live::testing {
void HoldReaderOffThePort(bool hold) { g_heldOffThePort = hold; }
}  // namespace live::testing
