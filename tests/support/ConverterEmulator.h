#pragma once
// A converter on the far end of a stream socket, for the tests: it speaks the converter's whole
// protocol byte for byte, records every byte it receives with a time stamp, and injects faults.
//
// Commands are told apart by timing, as on the real device: the program sends each 8-byte
// command in one write, so a word that follows "fius" within a few milliseconds belongs to it.
// The payload of "fiub" (30, 1 or 2 bytes by context) ends at the first pause, after 30 bytes, or
// where the next command word begins after its first or second byte. A "fius" stops the live
// stream as soon as it arrives, whatever word follows it.
//
// The real device answers within a byte's time and sees each command the moment it arrives;
// a thread on a loaded machine may be held up for longer than the program's lowered timeouts.
// So a program-side socket made by LinkSocket reports each write as it enters the link: the
// converter dates the bytes by that moment and answers them at once, on the writer's thread; and
// while the program waits for input, what is due by then (a frame, a progress byte, a late
// reply) goes out from the waiting thread too. Bytes from elsewhere (a test's own socket, the
// BlueZ stand-in) are dated and answered when the converter's own thread reads them.
//
// A test that sets a reply late against one of the program's waits (LateEchoMs, ProgressPauseMs)
// needs the lateness measured by that wait's own clock, not from the moment the converter queued
// the reply: a program held up in between would see a reply meant to come after its wait come
// inside it. Through a LinkSocket such a reply goes out once a receive begun after it was held
// has waited that long, or right after that receive gives up sooner. Likewise a store cut
// short (the program stopped after a wrong or missing echo) ends when the program reads twice
// without sending a data byte in between (its drain before the next command), not after a time
// that a program held up between two data bytes would exceed. Bytes from elsewhere are timed by
// the converter's clock: late replies from when they were queued, a cut store after 3 s.
//
//   "fius"                      stop the live stream; no reply
//   "fiusfiuv"                  reply: version byte, Ref state byte
//   "fiusfiur"                  reply: 30 bytes, the 15 stored settings words high byte first
//   "fiusfiuw" + 30 bytes       store: "OK", each byte echoed as it comes, then progress bytes
//   "fiub" + 30 / 1 / 2 bytes   apply; no reply
//   "fiusfiug", "fiusfiuz"      calibrate closed / open; no reply
//   "fiusfiuk"                  switch the Ref input and restart (the link drops)
//   "fiuk"                      reset: the converter restarts; no reply
//   "fiusfiul"                  live stream: 19-byte frames, 50 a second, CRC-8 in byte 18
//   "fiuc" + 2, "fiug" + 2, "fiut" + 15   live table commands; no reply
//   "fiud" + blocks             firmware: 16-bit length (high byte first) + that many bytes,
//                               each block answered 0x11 (accepted) or 0xEE (refused) followed
//                               by the loader's prompt '>'; the session ends after 3 s of quiet
//
// It is as strict as the converter about the pauses the program owes it, so that a pause or a
// drain left out fails a test as it would fail a car:
// - After "fiud" the converter starts its loader: bytes that come within 750 ms are lost (the
//   program pauses 300 ms and then drains, 800 ms at the least). After each block's answer the
//   loader's prompt waits on the line for the drain before the next block; a block that comes
//   before the previous one was answered is refused.
// - "fiusfiuw" is answered "OK" before the data bytes, for the drain after it to clear.
// - "fiuk" restarts the converter: bytes that come within 650 ms are lost (the program pauses
//   200 ms and then drains, 700 ms at the least).
// - A stop word takes 500 ms to reach the converter's processor: when the link goes sooner, the
//   stop is lost and the converter is left streaming (LeftStreaming).
// The windows are measured between the dates of the bytes, so through a LinkSocket a pause is
// never seen shorter than the program made it; bytes from elsewhere are dated when read, and a
// held-up converter thread can make a pause look shorter there.
//
// Its own timing (frame period, reply delays, progress spacing) is in program milliseconds, so
// it follows the time scale the tests set. Everything here may be used from any thread.

#include "platform/Bluetooth.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// The live frame's CRC-8: polynomial 0x07, initial value 0xF3, not reflected, no final XOR.
uint8_t Crc8(const uint8_t* data, size_t size);
// A 19-byte live frame: eight little-endian words, two spare bytes, the CRC of bytes 0..17.
QByteArray LiveFrame(const std::array<uint16_t, 8>& words, uint16_t spare = 0);

class ConverterEmulator {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int SettingsCount = 15;
    using Words = std::array<int16_t, SettingsCount>;

    struct Faults {
        bool Silent = false;          // deaf: hears everything, sends nothing at all
        int ReplyDelayMs = 0;         // late: every answer goes out this much later
        QByteArray ExtraBytes;        // sent right after every reply to "fiusfiuv" and "fiusfiur"
        bool NeverSilent = false;     // streams garbage from the start, whatever it hears
        bool RefuseConnect = false;   // the link cannot be opened
        QByteArray DropOnCommand;     // drops the link when this command arrives
        int DropAfterFrames = -1;     // drops the link after this many live frames
        int CorruptFrameEvery = 0;    // every n-th live frame carries a wrong CRC
        int CutFrameEvery = 0;        // every n-th live frame stops after 10 bytes
        int WrongEchoAt = -1;         // store: the echo of this data byte (0..29) is wrong
        int MissingEchoAt = -1;       // store: this data byte gets no echo
        int StoreProgressBytes = 15;  // store: progress bytes after the 30th data byte
        int RefuseBlocks = 0;         // firmware: the first n blocks are answered 0xEE
        int RefuseEachBlock = 0;      // firmware: every block is refused n times, then accepted
        int LateEchoAt = -1;          // store: the echo of this data byte (0..29) comes late,
        int LateEchoMs = 0;           //   by this much of the program's wait for it
        int ProgressPauseMs = 0;      // store: the first progress byte comes this much later
                                      //   into the program's wait for it (and 30 ms more)
        int SettingsReplyBytes = -1;  // the reply to "fiusfiur" stops after n bytes (-1: all 30)
        bool StreamOnConnect = false; // already streaming live frames when the link opens
    };

    // A byte on the link: received (from the program) or sent (to it), with the time it went
    // onto the link and the connection it belongs to.
    struct Byte {
        uint8_t Value;
        Clock::time_point At;
        int Connection;
    };

    // A command as it was understood; the payload holds what followed the command word
    // (a firmware block is recorded as "block" with its length bytes and data).
    struct Command {
        QByteArray Word;
        QByteArray Payload;
        int Connection;
    };

    ConverterEmulator();
    ~ConverterEmulator();  // ends every connection
    ConverterEmulator(const ConverterEmulator&) = delete;
    ConverterEmulator& operator=(const ConverterEmulator&) = delete;

    // ---- the link side (used by the simulated adapter) ----
    bool AcceptsConnections() const;
    // Serves a new connection on its own thread; takes ownership of the descriptor. Returns the
    // connection's number (0 for the first). With StreamOnConnect the first frame is on the
    // link before it returns: the converter was streaming already.
    int Attach(int fd);
    // The program's end of a connection writes `count` bytes now: the converter dates them by
    // this moment, not by its own reading of them.
    void NoteSend(int connection, qsizetype count);
    // The program's end has written: the converter takes what came and answers what it can at
    // once, on the writer's thread, as a device that nothing holds up would. What is due later
    // (frames, progress bytes, late replies) goes out from the connection's own thread.
    void Answer(int connection);
    // The program's end begins a receive: returns its number on the connection (0 when the
    // connection is gone). Late replies and a cut store go by these receives (see above).
    uint64_t NoteReceive(int connection);
    // Answer, from within receive `receive`, which has waited `waitedMs` program milliseconds so
    // far: a reply held for a wait that long goes out now.
    void Answer(int connection, uint64_t receive, qint64 waitedMs);
    // Receive `receive` ended with nothing: the replies held for a longer wait go out now.
    void NoteWaitEnded(int connection, uint64_t receive);
    // The program's end of a connection is closing now: the converter dates the link's end by
    // this moment (a later call changes nothing).
    void NoteClose(int connection);
    // Everything the converter does runs on its own threads (named "emulator"), none on the
    // program's: for a measurement of the program's own CPU time. The program's writes are then
    // dated and answered when the converter's thread reads them.
    void SetOwnThreadsOnly(bool only) { ownThreadsOnly_ = only; }
    bool OwnThreadsOnly() const { return ownThreadsOnly_.load(); }

    // ---- the device ----
    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    void SetVersion(uint8_t version);
    void SetRefState(uint8_t state);
    uint8_t RefState() const;
    void SetSettings(const Words& words);
    Words Settings() const;  // the stored words
    // The words of the frames: frame number -> Word0, TpsAngle, O2Input, AtOut, Out1, Out2,
    // Word6, Word7.
    void SetFrameWords(std::function<std::array<uint16_t, 8>(uint32_t)> fn);
    // Closes every open connection (a lost link): when it returns, the program's end sees the
    // link closed.
    void DropLink();
    // Sends these bytes now on every open connection, unasked (noise on the line).
    void Inject(const QByteArray& bytes);
    // Holds the live frames back, or lets them go again: the stream stays on, but while held no
    // frame goes out. Once it returns, FramesSent() counts every frame that will have gone out.
    void HoldFrames(bool held);

    // ---- what it saw ----
    QByteArray Received(int connection = -1) const;  // every byte, or one connection's
    std::vector<Byte> ReceivedBytes() const;
    // The raw stream from a mark on: ReceivedCount() is a mark (the bytes received so far, of
    // every connection), ReceivedSince its bytes after it, exactly as they came.
    size_t ReceivedCount() const;
    QByteArray ReceivedSince(size_t mark) const;
    // What the converter sent, byte by byte, with the time of each write.
    std::vector<Byte> SentBytes() const;
    // Program milliseconds in which the converter sent nothing right before the given
    // occurrence of the pattern arrived (since its connection opened when it sent nothing
    // before): the quiet that a drain before a command waits for. -1 when it is not there.
    double SilenceBeforeMs(const QByteArray& pattern, int occurrence = 0) const;
    int CountOf(const QByteArray& pattern, int connection = -1) const;
    // Program milliseconds without a received byte right before the first byte of the given
    // occurrence of the pattern (in the bytes of all connections); -1 when it is not there.
    double QuietBeforeMs(const QByteArray& pattern, int occurrence = 0) const;
    // The longest such gap between any two bytes before the first occurrence of the pattern.
    double LongestQuietBeforeMs(const QByteArray& pattern) const;
    std::vector<Command> Commands() const;
    QList<QByteArray> CommandWords() const;
    // Program milliseconds from the last byte received on the connection to the moment its link
    // went; -1 while it is open or when it received nothing.
    double QuietBeforeCloseMs(int connection) const;
    // Bytes that arrived while the converter could not take them (starting its loader,
    // restarting); they are in Received() but were never answered.
    int LostBytes() const;
    // The converter still streams live frames although its last link has gone: the link went
    // while it streamed, or too soon after the stop word for the stop to reach it.
    bool LeftStreaming() const;
    int Connections() const;      // opened so far
    int OpenConnections() const;  // open now
    bool Streaming() const;       // some connection streams live frames now
    int FramesSent() const;

private:
    struct Session;
    // The program's receive under way, for the replies held for its wait.
    struct Waiting {
        uint64_t Receive;
        qint64 WaitedMs;
        bool Ended;
    };
    std::shared_ptr<Session> FindSession(int connection) const;
    void Answer(int connection, const Waiting* wait);
    void Serve(const std::shared_ptr<Session>& session);
    // Reads what came, then answers it with the faults in force once it is there; returns them.
    Faults Round(Session& s, const Waiting* wait = nullptr);
    void Parse(Session& s, Clock::time_point now, const Faults& f);
    bool ParseCommand(Session& s, Clock::time_point now, const Faults& f);
    bool ParseStore(Session& s, Clock::time_point now, const Faults& f);
    bool ParseFirmware(Session& s, Clock::time_point now, const Faults& f);
    void HandleLong(Session& s, char second, Clock::time_point now, const Faults& f);
    void Emit(Session& s, Clock::time_point now, const Faults& f);
    void Queue(Session& s, const QByteArray& bytes, Clock::time_point at, const Faults& f);
    // A reply late by waitMs of the program's wait for it; the bytes follow `then` after that.
    void Hold(Session& s, const QByteArray& bytes, int waitMs, Clock::duration then, Clock::time_point now,
              const Faults& f);
    void Release(Session& s, const Waiting& wait, Clock::time_point now, const Faults& f);
    void Write(Session& s, const QByteArray& bytes);
    bool ReadPending(Session& s);
    size_t Record(const QByteArray& word, const QByteArray& payload, int connection);
    QByteArray SettingsBlock() const;

    mutable std::mutex mutex_;
    Faults faults_;
    uint8_t version_ = 37;
    uint8_t refState_ = 0;
    Words settings_{};
    std::function<std::array<uint16_t, 8>(uint32_t)> frameWords_;
    std::vector<Byte> bytes_;
    std::vector<Byte> sent_;
    std::map<int, Clock::time_point> opened_;                 // connection -> when it opened
    std::map<int, int> fds_;                                  // open connections' descriptors
    std::map<int, std::shared_ptr<Session>> sessions_;        // open connections
    std::map<int, std::deque<std::pair<qsizetype, Clock::time_point>>> writes_;  // noted, not yet read
    std::vector<Command> commands_;
    int framesSent_ = 0;
    int lostBytes_ = 0;
    bool leftStreaming_ = false;
    std::map<int, Clock::time_point> closed_;                 // connection -> when its link went
    bool framesHeld_ = false;

    std::atomic<bool> stop_{false};
    std::atomic<bool> ownThreadsOnly_{false};
    std::atomic<uint64_t> dropGeneration_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> open_{0};
    std::atomic<int> streaming_{0};
    std::vector<std::thread> threads_;  // guarded by mutex_
};

// The program's end of a link to an emulator: a socket over a socket pair whose far end `open`
// hands to `converter` (it returns the program's descriptor and sets the connection's number),
// reporting each write to the converter as it enters the link. Without a converter (a test's own
// peer answers) it is a plain descriptor socket.
class LinkSocket final : public platform::bt::FdSocket {
public:
    LinkSocket(std::shared_ptr<ConverterEmulator> converter, std::function<int(int& connection)> open);
    ~LinkSocket() override;
    void Close() override;
    void Send(const QByteArray& bytes) override;
    QByteArray Receive(int timeoutMs) override;

private:
    std::shared_ptr<ConverterEmulator> converter_;
    std::atomic<int> connection_{-1};
    std::mutex sendMutex_;
};

}  // namespace testsupport
