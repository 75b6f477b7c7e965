#pragma once
// The frame reader: a worker thread that turns the converter's live stream into samples.
//
// It reads the converter's 19-byte live frames through the transport and finds them in the
// stream with their CRC-8 (live/FrameFinder.h): after corruption it slides over the stream one
// byte at a time, and a window found so is taken only once the frames after it check as well. It
// appends one sample per frame taken to the logger's channels and detects the loss of the link:
// it then marks the link for reconnection, tells the main window (BusConnectionLost), marks the
// gap with six filler samples and waits until the link is back or live data is stopped.
//
// Sliding over what it holds, the reader meets the next frame boundary within one frame after a
// corrupted byte, so the good frames that follow a bad one are kept; a window that only happens
// to pass its CRC is not.
//
// Threads: the body runs on its own thread ("LogThread") and frees itself when it ends. Bus
// messages and message boxes are handed to the UI thread, and the reader waits for them; a step
// that has not begun is given up when the reader is asked to stop or the program closes, so the
// UI thread can always wait for a reader that was asked to stop. The one exception is the news
// of a lost link, which is given up only when the logger goes away or the program closes: the
// reader clears the link flags first (from then on no start or stop gets through), so no stop
// and no start can be waiting for it, short of one that was under way in that very moment (the
// logger's bounded wait then ends it). At most one reader reads: a new one first waits for the
// one before it.

#include "common/Kvelobroadcaster.h"
#include "live/FrameFinder.h"
#include "live/LiveFrame.h"
#include "live/SampleChannel.h"
#include "platform/Tasks.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TKveloLog;

// What the logger and one reader share; it outlives both.
struct TLogThreadState {
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> Ended{false};
    // The logger is going away: nothing may be handed to the UI thread on its behalf any more.
    std::atomic<bool> LoggerGone{false};
};

class TLogThread final : public platform::WorkerThread {
public:
    // Starts the reader at once. Previous is the state of the reader before it (may be empty);
    // this one reads nothing until that one has ended.
    TLogThread(TKveloLog* Owner, int32_t O2SensorType, std::shared_ptr<TLogThreadState> State,
               std::shared_ptr<TLogThreadState> Previous = nullptr);

    TKveloLog* Owner;
    int32_t O2SensorType;

    // The bytes of the stream passed over since the last frame taken; one count for the whole
    // program (a count that stands at the limit makes the next cycle a link loss, also after the
    // next live start). Some 4,000 bytes, four seconds of stream, without a frame taken are a
    // lost link.
    static std::atomic<int32_t> CrcErrorCount;
    static constexpr int32_t CrcErrorLimit = 4000;
    static constexpr int FillerSamples = 6;
    static constexpr int32_t FillerMarker = 50;
    // The Marker value of a good frame while the user holds the marker.
    static constexpr int32_t HeldMarker = 100;

    // The sample of a good frame, and the filler of a link loss.
    static TLogSample FrameSample(const uint8_t* Frame, bool MarkerHeld);
    static TLogSample FillerSample();

protected:
    void Execute() override;

private:
    // One cycle: one read of what the frame finder needs (a whole frame, or the one byte that
    // slides the window on; nothing when it holds enough), then a link-loss episode or one step
    // of the finder with a sample for each frame it takes.
    void ReadFrame();
    void LinkLost();
    // The hand-over of the pending bus message and of the pending error text. A reader asked to
    // stop posts nothing more: its message would reach a newer start.
    void PostPending();
    // The hand-over of BusConnectionLost. A loss the reader has found is always told, also when a
    // stop comes meanwhile: the link flags are cleared already, and only the window's
    // reconnection sets them again.
    void PostLoss();
    void ShowPendingError();
    // Ends the reader after a failure: the message, then BusLiveStop.
    void Fail(const QString& Message);

    // Asked to stop, by the logger or by Terminate: a step handed to the UI thread that has not
    // begun is then given up (UiStep raises WorkerStopped).
    bool StopAsked() const override;
    // Asked to stop, or the program closes.
    bool StopSeen() const;
    // Waits until the transport is free, and takes it; false when a stop came first. While a test
    // holds the reader off the port (live::testing::HoldReaderOffThePort) it only waits.
    bool TakePort();
    void FreePort();
    // TRXTX::Read of Count bytes to To. A link that dropped under the read (the peer went away)
    // reads as nothing, like a silent one; a socket the program closed itself raises.
    int32_t ReadBytes(uint8_t* To, int32_t Count);
    // Waits a few milliseconds.
    static void Nap();

    std::shared_ptr<TLogThreadState> State_;
    std::shared_ptr<TLogThreadState> Previous_;
    bool Failed_ = false;
    LiveFrameFinder Finder_;

    // One of each for the whole program: at most one reader reads at a time.
    static BusMessage ConnectionLostRecord;
    static BusMessage LiveStopRecord;
    static BusMessage* PendingMessage;
    static QString PendingErrorText;
};

namespace live::testing {
// While held, the frame reader takes the transport's port no more: it ends its current read,
// frees the port and then waits, however long the port stays free, until the hold ends. The
// reader takes the port back a few microseconds after each read, so a test that wants the port
// between two reads (to hold the reader off the link) would otherwise find it free only by luck.
// Only the tests call this.
void HoldReaderOffThePort(bool hold);
}  // namespace live::testing
