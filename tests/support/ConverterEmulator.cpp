#include "support/ConverterEmulator.h"

#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Program milliseconds.
constexpr int FramePeriodMs = 20;       // 50 frames a second
constexpr int CommandGapMs = 100;       // bytes closer than this belong to one command
constexpr int SessionTimeoutMs = 3000;  // a cut command, store or firmware session is given up
constexpr int ProgressSpacingMs = 30;   // between the store's progress bytes
constexpr int GarbagePeriodMs = 20;
// The pauses the converter needs, which the program's pauses and drains give it.
constexpr int LoaderStartMs = 750;  // after "fiud": 300 ms pause + a drain of at least 500 ms
constexpr int RestartMs = 650;      // after "fiuk": 200 ms pause + a drain of at least 500 ms
constexpr int StopTakesMs = 500;    // a stop word on its way to the processor when the link goes
constexpr char Accepted = 0x11;
constexpr char Refused = static_cast<char>(0xEE);
constexpr char LoaderPrompt = '>';
const QByteArray StoreReady = QByteArrayLiteral("OK");

const QByteArray Garbage = QByteArrayLiteral("$GPRMC,123519,A,48*6A\r\n");

using Clock = ConverterEmulator::Clock;

Clock::duration Real(int programMs) { return std::chrono::milliseconds(platform::RealMs(programMs)); }

// The gap that ends a command: short in real time, yet well below the program's 500 ms drains.
Clock::duration CommandGap() { return std::max<Clock::duration>(Real(CommandGapMs), std::chrono::milliseconds(5)); }

double ProgramMs(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count() / platform::TimeScale();
}

std::array<uint16_t, 8> DefaultFrameWords(uint32_t n)
{
    return {static_cast<uint16_t>(n), static_cast<uint16_t>((n * 5) % 901), static_cast<uint16_t>(400 + n % 200), 128,
            300, 700, 6, 7};
}

}  // namespace

uint8_t Crc8(const uint8_t* data, size_t size)
{
    uint8_t crc = 0xF3;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    }
    return crc;
}

QByteArray LiveFrame(const std::array<uint16_t, 8>& words, uint16_t spare)
{
    QByteArray frame;
    for (uint16_t w : words) {
        frame.append(static_cast<char>(w & 0xFF));
        frame.append(static_cast<char>(w >> 8));
    }
    frame.append(static_cast<char>(spare & 0xFF));
    frame.append(static_cast<char>(spare >> 8));
    frame.append(static_cast<char>(Crc8(reinterpret_cast<const uint8_t*>(frame.constData()), 18)));
    return frame;
}

// ---- one connection ----------------------------------------------------------------------------

struct ConverterEmulator::Session {
    enum class Mode { Commands, Store, Firmware };
    struct In {
        uint8_t Value;
        Clock::time_point At;
    };
    struct Out {
        Clock::time_point At;
        QByteArray Bytes;
    };
    // A late reply timed by the program's wait for it: it goes out once a receive begun after
    // receive AfterReceive has waited WaitMs program milliseconds, or when such a receive gives
    // up sooner; the bytes after it follow Then later.
    struct Held {
        int WaitMs;
        uint64_t AfterReceive;
        Clock::duration Then;
        QByteArray Bytes;
    };

    std::mutex Lock;        // one round at a time: the connection's thread or the program's write
    bool Finished = false;  // the descriptor is closed
    int Fd = -1;
    int Index = 0;
    uint64_t DropGeneration = 0;
    bool Closed = false;
    std::deque<In> Input;
    Clock::time_point LastByte = Clock::now();
    Mode State = Mode::Commands;
    size_t StoreCommand = 0;  // index of the "fiusfiuw" record being filled
    int StoreIndex = 0;
    QByteArray Block;
    int Blocks = 0;
    bool Streaming = false;
    uint32_t FrameNo = 0;
    Clock::time_point NextFrame;
    Clock::time_point NextGarbage;
    Clock::time_point DeafUntil{};   // bytes dated before this are lost (a restart, the loader)
    Clock::time_point BlockStart{};  // the first byte of the firmware block being received
    Clock::time_point AnswerDue{};   // when the answer to the last firmware block goes out
    int RefusedInARow = 0;           // the current firmware block's refusals
    std::optional<Clock::time_point> StopAt;  // the stop word that ended the live stream
    std::vector<Out> Output;  // in time order
    std::vector<Held> HeldOutput;
    // The program's end reports its writes and waits (a LinkSocket): late replies and the end of
    // a store cut short go by its waits, not by the converter's clock.
    std::atomic<bool> Reported{false};
    std::atomic<uint64_t> Receives{0};      // receives the program's end has begun
    std::atomic<int> ReceivesSinceSend{0};  // of them since its last write

    bool IsWord(size_t at) const
    {
        return Input.size() >= at + 4 && Input[at].Value == 'f' && Input[at + 1].Value == 'i' && Input[at + 2].Value == 'u';
    }
    QByteArray Take(size_t n)
    {
        QByteArray bytes;
        for (size_t i = 0; i < n && !Input.empty(); ++i) {
            bytes.append(static_cast<char>(Input.front().Value));
            Input.pop_front();
        }
        return bytes;
    }
};

ConverterEmulator::ConverterEmulator() : frameWords_(DefaultFrameWords)
{
    for (int i = 0; i < SettingsCount; ++i) settings_[i] = static_cast<int16_t>(100 * i - 125);
}

// ---- the program's end -------------------------------------------------------------------------

LinkSocket::LinkSocket(std::shared_ptr<ConverterEmulator> converter, std::function<int(int& connection)> open)
    : FdSocket([this, open = std::move(open)] {
          int connection = -1;
          const int fd = open(connection);
          connection_ = connection;
          return fd;
      }),
      converter_(std::move(converter))
{
}

LinkSocket::~LinkSocket() { LinkSocket::Close(); }

void LinkSocket::Close()
{
    const int connection = connection_;
    if (converter_ && connection >= 0) converter_->NoteClose(connection);
    FdSocket::Close();
}

void LinkSocket::Send(const QByteArray& bytes)
{
    // One writer at a time, so that the converter gets the writes' times in the order of the bytes.
    std::lock_guard lock(sendMutex_);
    const int connection = connection_;
    const bool told = converter_ && connection >= 0 && !converter_->OwnThreadsOnly();
    if (told) converter_->NoteSend(connection, bytes.size());
    FdSocket::Send(bytes);
    if (told) converter_->Answer(connection);
}

QByteArray LinkSocket::Receive(int timeoutMs)
{
    const int connection = connection_;
    if (!converter_ || connection < 0 || converter_->OwnThreadsOnly()) return FdSocket::Receive(timeoutMs);
    // While the program waits, what the converter owes it by now (a frame, a progress byte, a
    // late reply) also goes out from here, so that its thread being held up delays nothing.
    // A reply held for this wait goes out when the wait, by its own clock, has lasted as long as
    // the reply is late, or right after the wait gives up sooner: a wait held up past its end
    // counts no further than its end. The time waited is read before the converter answers: the
    // last look, once the timeout has run out, then finds everything that was due before it on
    // the line, however long this thread was held up between the two.
    constexpr int SliceMs = 10;
    const uint64_t receive = converter_->NoteReceive(connection);
    const platform::Stopwatch watch = platform::Stopwatch::StartNew();
    for (;;) {
        const qint64 waited = watch.ElapsedMs();
        converter_->Answer(connection, receive, std::min<qint64>(waited, timeoutMs));
        const qint64 left = timeoutMs - waited;
        const QByteArray received = FdSocket::Receive(static_cast<int>(std::clamp<qint64>(left, 0, SliceMs)));
        if (!received.isEmpty()) return received;
        if (left <= 0) {
            converter_->NoteWaitEnded(connection, receive);
            return received;
        }
    }
}

ConverterEmulator::~ConverterEmulator()
{
    stop_ = true;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
}

bool ConverterEmulator::AcceptsConnections() const
{
    std::lock_guard lock(mutex_);
    return !faults_.RefuseConnect;
}

int ConverterEmulator::Attach(int fd)
{
    auto session = std::make_shared<Session>();
    Session& s = *session;
    s.Fd = fd;
    s.Index = connections_++;
    ++open_;
    const Clock::time_point start = Clock::now();
    s.LastByte = start;
    s.NextGarbage = start;
    {
        std::lock_guard lock(mutex_);
        s.DropGeneration = dropGeneration_.load();  // a drop from now on reaches it
        fds_[s.Index] = fd;
        opened_[s.Index] = start;
        sessions_[s.Index] = session;
    }
    const Faults f = GetFaults();
    if (f.StreamOnConnect) {
        // Streaming from before the link opened: the first frame is there when the program looks.
        s.Streaming = true;
        s.NextFrame = start;
        ++streaming_;
        Emit(s, start, f);
    }
    const int index = s.Index;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, session] { Serve(session); });
    return index;
}

std::shared_ptr<ConverterEmulator::Session> ConverterEmulator::FindSession(int connection) const
{
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(connection);
    return found != sessions_.end() ? found->second : nullptr;
}

void ConverterEmulator::Answer(int connection) { Answer(connection, nullptr); }

void ConverterEmulator::Answer(int connection, uint64_t receive, qint64 waitedMs)
{
    const Waiting wait{receive, waitedMs, false};
    Answer(connection, &wait);
}

void ConverterEmulator::NoteWaitEnded(int connection, uint64_t receive)
{
    const Waiting wait{receive, 0, true};
    Answer(connection, &wait);
}

void ConverterEmulator::Answer(int connection, const Waiting* wait)
{
    const std::shared_ptr<Session> session = FindSession(connection);
    if (!session) return;
    std::lock_guard lock(session->Lock);
    if (session->Finished || session->Closed) return;
    Round(*session, wait);
}

uint64_t ConverterEmulator::NoteReceive(int connection)
{
    const std::shared_ptr<Session> session = FindSession(connection);
    if (!session) return 0;
    session->Reported = true;
    ++session->ReceivesSinceSend;
    return ++session->Receives;
}

void ConverterEmulator::NoteClose(int connection)
{
    std::lock_guard lock(mutex_);
    closed_.try_emplace(connection, Clock::now());
}

void ConverterEmulator::NoteSend(int connection, qsizetype count)
{
    if (count <= 0) return;
    std::lock_guard lock(mutex_);
    if (fds_.count(connection) == 0) return;  // closed: nothing more is read from it
    writes_[connection].emplace_back(count, Clock::now());
    if (const auto found = sessions_.find(connection); found != sessions_.end()) {
        found->second->Reported = true;
        found->second->ReceivesSinceSend = 0;
    }
}

bool ConverterEmulator::ReadPending(Session& s)
{
    bool any = false;
    for (;;) {
        uint8_t buffer[4096];
        const ssize_t n = ::recv(s.Fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            const Clock::time_point now = Clock::now();
            std::lock_guard lock(mutex_);
            auto& writes = writes_[s.Index];
            for (ssize_t i = 0; i < n; ++i) {
                // Dated by the write it came with, when the program's end reported it.
                Clock::time_point at = now;
                if (!writes.empty()) {
                    at = std::min(writes.front().second, now);
                    if (--writes.front().first == 0) writes.pop_front();
                }
                bytes_.push_back({buffer[i], at, s.Index});
                s.Input.push_back({buffer[i], at});
            }
            s.LastByte = now;
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) s.Closed = true;  // the program closed its end
        return any;
    }
}

ConverterEmulator::Faults ConverterEmulator::Round(Session& s, const Waiting* wait)
{
    // What arrived while this thread was held up is answered before anything else goes out, and
    // by the faults set before it was sent: they are looked up only once the bytes are read.
    ReadPending(s);
    const Faults f = GetFaults();
    // Once the link has gone nothing more comes: what arrived last is a whole command.
    const Clock::time_point now = s.Closed ? Clock::now() + CommandGap() + std::chrono::milliseconds(1) : Clock::now();
    Parse(s, now, f);
    if (wait) Release(s, *wait, now, f);
    Emit(s, now, f);
    if (s.Closed) ::shutdown(s.Fd, SHUT_RDWR);  // the program sees the link go at once
    return f;
}

void ConverterEmulator::Serve(const std::shared_ptr<Session>& session)
{
    // Named, so that a measurement of the program's CPU time can leave the converter out.
    pthread_setname_np(pthread_self(), "emulator");
    Session& s = *session;
    for (;;) {
        timespec ts{};
        {
            std::lock_guard lock(s.Lock);
            if (stop_.load() || s.Closed || s.DropGeneration != dropGeneration_.load()) break;
            const Faults f = Round(s);
            if (s.Closed) break;

            // Sleep until the next thing to do, at most 5 ms, waking for input.
            const Clock::time_point now = Clock::now();
            Clock::time_point wake = now + std::chrono::milliseconds(5);
            if (!s.Output.empty()) wake = std::min(wake, s.Output.front().At);
            if (s.Streaming && !f.Silent) wake = std::min(wake, s.NextFrame);
            if (f.NeverSilent) wake = std::min(wake, s.NextGarbage);
            // A command that may still be completing is looked at again once its gap has passed.
            if (!s.Input.empty() && s.Input.back().At + CommandGap() > now)
                wake = std::min(wake, s.Input.back().At + CommandGap());
            const auto wait = std::max<Clock::duration>(wake - now, Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            ts = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        pollfd p{s.Fd, POLLIN, 0};  // only this thread closes the descriptor
        ::ppoll(&p, 1, &ts, nullptr);
    }
    {
        std::lock_guard lock(s.Lock);
        s.Finished = true;
        {
            std::lock_guard registry(mutex_);
            // A stop word needs a while on its way to the processor; when the link goes sooner
            // the converter never gets it and streams on.
            const Clock::time_point went = closed_.try_emplace(s.Index, Clock::now()).first->second;
            leftStreaming_ = s.Streaming || (s.StopAt && went - *s.StopAt < Real(StopTakesMs));
            fds_.erase(s.Index);
            writes_.erase(s.Index);
            sessions_.erase(s.Index);
        }
        if (s.Streaming) --streaming_;
        s.Streaming = false;
        ::shutdown(s.Fd, SHUT_RDWR);
        ::close(s.Fd);
    }
    --open_;
}

// ---- parsing -----------------------------------------------------------------------------------

size_t ConverterEmulator::Record(const QByteArray& word, const QByteArray& payload, int connection)
{
    std::lock_guard lock(mutex_);
    commands_.push_back({word, payload, connection});
    return commands_.size() - 1;
}

void ConverterEmulator::Parse(Session& s, Clock::time_point now, const Faults& f)
{
    for (;;) {
        // What comes while the converter restarts or starts its loader is lost.
        int lost = 0;
        while (!s.Input.empty() && s.Input.front().At < s.DeafUntil) {
            s.Input.pop_front();
            ++lost;
        }
        if (lost > 0) {
            std::lock_guard lock(mutex_);
            lostBytes_ += lost;
        }
        bool progressed = false;
        switch (s.State) {
        case Session::Mode::Commands: progressed = ParseCommand(s, now, f); break;
        case Session::Mode::Store: progressed = ParseStore(s, now, f); break;
        case Session::Mode::Firmware: progressed = ParseFirmware(s, now, f); break;
        }
        if (!progressed || s.Closed) return;
    }
}

bool ConverterEmulator::ParseCommand(Session& s, Clock::time_point now, const Faults& f)
{
    auto& in = s.Input;
    if (in.empty()) return false;
    const Clock::duration gap = CommandGap();
    const bool quietSince = now - in.back().At > gap;  // nothing more is coming for now

    // Noise (or the tail of a cut word) is skipped a byte at a time.
    const size_t prefix = std::min<size_t>(in.size(), 3);
    static const char fiu[] = "fiu";
    for (size_t i = 0; i < prefix; ++i)
        if (in[i].Value != static_cast<uint8_t>(fiu[i])) {
            in.pop_front();
            return true;
        }
    if (in.size() < 4) {
        if (now - in.back().At > Real(SessionTimeoutMs)) in.clear();
        return false;
    }

    const auto dropIfAsked = [&](const QByteArray& word) {
        if (!f.DropOnCommand.isEmpty() && f.DropOnCommand == word) s.Closed = true;
    };
    const char c = static_cast<char>(in[3].Value);
    const Clock::time_point at = in[0].At;
    switch (c) {
    case 's': {
        // "fius" alone, or the first half of an 8-byte command; either way the stream stops now.
        if (s.Streaming) {
            --streaming_;
            s.StopAt = at;
        }
        s.Streaming = false;
        static const char seconds[] = "vrwgzkl";  // the words that follow "fius" in one command
        const bool followsAtOnce = in.size() > 4 && in[4].At - in[3].At <= gap;
        if (followsAtOnce && in.size() < 8 && !quietSince) return false;  // the second word is on its way
        if (followsAtOnce && in.size() >= 8 && s.IsWord(4) && std::memchr(seconds, in[7].Value, sizeof seconds - 1) != nullptr) {
            const QByteArray word = s.Take(8);
            HandleLong(s, word[7], now, f);
            dropIfAsked(word);
            return true;
        }
        if (in.size() == 4 && !quietSince) return false;
        s.Take(4);
        Record("fius", {}, s.Index);
        dropIfAsked("fius");
        return true;
    }
    case 'b': {
        // The payload ends at the first pause, after 30 bytes, or where the next command word
        // begins after one or two bytes (an apply of one byte and then the table, back to back).
        constexpr size_t longest = 4 + 2 * SettingsCount;
        size_t end = 4;
        bool ended = false;
        while (end < in.size() && end < longest && in[end].At - in[end - 1].At <= gap) {
            if ((end == 5 || end == 6) && s.IsWord(end)) {
                ended = true;
                break;
            }
            ++end;
        }
        ended = ended || end == longest || end < in.size() || quietSince;
        if (!ended) return false;
        const QByteArray word = s.Take(4);
        Record(word, s.Take(end - 4), s.Index);
        dropIfAsked(word);
        return true;
    }
    case 'c':
    case 'g':
    case 't': {
        const size_t need = c == 't' ? 19 : 6;
        if (in.size() < need) {
            if (now - in.back().At > Real(SessionTimeoutMs)) {
                Record(s.Take(4), s.Take(in.size()), s.Index);  // cut short
                return true;
            }
            return false;
        }
        const QByteArray word = s.Take(4);
        Record(word, s.Take(need - 4), s.Index);
        dropIfAsked(word);
        return true;
    }
    case 'd': {
        const QByteArray word = s.Take(4);
        Record(word, {}, s.Index);
        s.State = Session::Mode::Firmware;
        s.Block.clear();
        s.Blocks = 0;
        s.RefusedInARow = 0;
        s.AnswerDue = {};
        s.DeafUntil = at + Real(LoaderStartMs);  // the loader starts
        dropIfAsked(word);
        return true;
    }
    case 'k': {  // reset: the converter restarts, its stream ends
        const QByteArray word = s.Take(4);
        Record(word, {}, s.Index);
        if (s.Streaming) --streaming_;
        s.Streaming = false;
        s.StopAt.reset();
        s.DeafUntil = at + Real(RestartMs);
        dropIfAsked(word);
        return true;
    }
    default: {  // unknown words
        const QByteArray word = s.Take(4);
        Record(word, {}, s.Index);
        dropIfAsked(word);
        return true;
    }
    }
}

void ConverterEmulator::HandleLong(Session& s, char second, Clock::time_point now, const Faults& f)
{
    // Every 8-byte command begins with the stop word.
    if (s.Streaming) --streaming_;
    s.Streaming = false;
    const QByteArray word = QByteArrayLiteral("fiusfiu") + second;
    const size_t record = Record(word, {}, s.Index);
    const Clock::time_point replyAt = now + Real(f.ReplyDelayMs);
    switch (second) {
    case 'v': {
        QByteArray reply;
        {
            std::lock_guard lock(mutex_);
            reply.append(static_cast<char>(version_));
            reply.append(static_cast<char>(refState_));
        }
        Queue(s, reply + f.ExtraBytes, replyAt, f);
        break;
    }
    case 'r': {
        QByteArray reply = SettingsBlock();
        if (f.SettingsReplyBytes >= 0) reply.truncate(f.SettingsReplyBytes);
        Queue(s, reply + f.ExtraBytes, replyAt, f);
        break;
    }
    case 'w':
        // Ready for the data bytes; the program drains this away before the first of them.
        Queue(s, StoreReady, replyAt, f);
        s.State = Session::Mode::Store;
        s.StoreCommand = record;
        s.StoreIndex = 0;
        break;
    case 'k': {
        std::lock_guard lock(mutex_);
        refState_ = refState_ ? 0 : 1;
        s.Closed = true;  // the converter restarts
        s.StopAt.reset();
        break;
    }
    case 'l':
        s.StopAt.reset();
        s.Streaming = true;
        s.NextFrame = now;
        ++streaming_;
        break;
    default: break;  // "fiusfiug", "fiusfiuz": calibration, no reply
    }
}

bool ConverterEmulator::ParseStore(Session& s, Clock::time_point now, const Faults& f)
{
    if (s.Input.empty()) {
        // A store cut short is given up. The program reads once after each data byte, for its
        // echo; a second read without a byte sent is its drain before the next command. Through
        // a program end that does not report its reads, 3 s of quiet end the store.
        const bool given = s.Reported ? s.StoreIndex > 0 && s.ReceivesSinceSend.load() >= 2
                                      : now - s.LastByte > Real(SessionTimeoutMs);
        if (given) s.State = Session::Mode::Commands;
        return false;
    }
    const uint8_t b = s.Input.front().Value;
    s.Input.pop_front();
    const int index = s.StoreIndex++;
    const QByteArray echo(1, static_cast<char>(index == f.WrongEchoAt ? b ^ 0x5A : b));
    if (index == f.LateEchoAt && f.LateEchoMs > 0) Hold(s, echo, f.ReplyDelayMs + f.LateEchoMs, {}, now, f);
    else if (index != f.MissingEchoAt) Queue(s, echo, now + Real(f.ReplyDelayMs), f);

    {
        std::lock_guard lock(mutex_);
        QByteArray& data = commands_[s.StoreCommand].Payload;
        data.append(static_cast<char>(b));
        if (s.StoreIndex < 2 * SettingsCount) return true;
        for (int i = 0; i < SettingsCount; ++i)
            settings_[i] = static_cast<int16_t>((static_cast<uint8_t>(data[2 * i]) << 8) | static_cast<uint8_t>(data[2 * i + 1]));
    }
    s.State = Session::Mode::Commands;
    // The converter writes the words into its memory, reporting progress as it goes.
    for (int i = 1; i <= f.StoreProgressBytes; ++i) {
        const QByteArray progress(1, static_cast<char>(i));
        const int at = f.ReplyDelayMs + i * ProgressSpacingMs;
        if (f.ProgressPauseMs > 0) {
            const int first = f.ReplyDelayMs + f.ProgressPauseMs + ProgressSpacingMs;
            Hold(s, progress, first, Real(at) - Real(f.ReplyDelayMs + ProgressSpacingMs), now, f);
        } else {
            Queue(s, progress, now + Real(at), f);
        }
    }
    return true;
}

bool ConverterEmulator::ParseFirmware(Session& s, Clock::time_point now, const Faults& f)
{
    if (s.Input.empty()) {
        // Never less than a second of real time: a loaded test machine may pause the program
        // between two blocks longer than a lowered time scale allows.
        if (now - s.LastByte > std::max<Clock::duration>(Real(SessionTimeoutMs), std::chrono::seconds(1))) {
            s.State = Session::Mode::Commands;  // the upload is over (or was given up)
            s.Block.clear();
        }
        return false;
    }
    if (s.Block.isEmpty()) s.BlockStart = s.Input.front().At;
    s.Block.append(static_cast<char>(s.Input.front().Value));
    s.Input.pop_front();
    if (s.Block.size() < 2) return true;
    const int length = (static_cast<uint8_t>(s.Block[0]) << 8) | static_cast<uint8_t>(s.Block[1]);
    if (s.Block.size() < length + 2) return true;
    Record("block", s.Block, s.Index);
    s.Block.clear();
    // One block at a time: a block that began before the last one was answered is refused.
    const bool refuse = s.BlockStart < s.AnswerDue || s.Blocks < f.RefuseBlocks || s.RefusedInARow < f.RefuseEachBlock;
    ++s.Blocks;
    s.RefusedInARow = refuse ? s.RefusedInARow + 1 : 0;
    // The verdict, then the loader's prompt for the next block.
    s.AnswerDue = now + Real(f.ReplyDelayMs);
    Queue(s, QByteArray(1, refuse ? Refused : Accepted) + LoaderPrompt, s.AnswerDue, f);
    return true;
}

// ---- output ----------------------------------------------------------------------------------

void ConverterEmulator::Queue(Session& s, const QByteArray& bytes, Clock::time_point at, const Faults& f)
{
    if (f.Silent || bytes.isEmpty()) return;
    auto pos = std::upper_bound(s.Output.begin(), s.Output.end(), at,
                                [](Clock::time_point t, const Session::Out& o) { return t < o.At; });
    s.Output.insert(pos, {at, bytes});
}

void ConverterEmulator::Hold(Session& s, const QByteArray& bytes, int waitMs, Clock::duration then,
                             Clock::time_point now, const Faults& f)
{
    if (!s.Reported) {
        Queue(s, bytes, now + Real(waitMs) + then, f);  // by the converter's own clock
        return;
    }
    if (f.Silent || bytes.isEmpty()) return;
    s.HeldOutput.push_back({waitMs, s.Receives.load(), then, bytes});
}

void ConverterEmulator::Release(Session& s, const Waiting& wait, Clock::time_point now, const Faults& f)
{
    // Only a wait begun after the reply was held counts: one under way then waited for something
    // else.
    for (auto it = s.HeldOutput.begin(); it != s.HeldOutput.end();) {
        if (wait.Receive > it->AfterReceive && (wait.Ended || wait.WaitedMs >= it->WaitMs)) {
            Queue(s, it->Bytes, now + it->Then, f);
            it = s.HeldOutput.erase(it);
        } else {
            ++it;
        }
    }
}

void ConverterEmulator::Write(Session& s, const QByteArray& bytes)
{
    const Clock::time_point now = Clock::now();  // before the bytes can reach the program
    const ssize_t n = ::send(s.Fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) s.Closed = true;
    if (n > 0) {
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) sent_.push_back({static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]), now, s.Index});
    }
    // A full socket buffer (a program that does not read) loses the bytes, as a radio link would.
}

void ConverterEmulator::Emit(Session& s, Clock::time_point now, const Faults& f)
{
    while (!s.Output.empty() && s.Output.front().At <= now && !s.Closed) {
        if (!f.Silent) Write(s, s.Output.front().Bytes);
        s.Output.erase(s.Output.begin());
    }
    if (s.Streaming && !f.Silent && now >= s.NextFrame && !s.Closed) {
        bool held = false;
        std::array<uint16_t, 8> words;
        int frameCount = 0;
        {
            std::lock_guard lock(mutex_);
            held = framesHeld_;
            if (!held) {
                words = frameWords_(s.FrameNo);
                frameCount = ++framesSent_;
            }
        }
        if (held) {
            s.NextFrame = now + Real(FramePeriodMs);
        } else {
            ++s.FrameNo;
            QByteArray frame = LiveFrame(words);
            if (f.CorruptFrameEvery > 0 && s.FrameNo % static_cast<uint32_t>(f.CorruptFrameEvery) == 0) frame[18] = static_cast<char>(frame[18] ^ 0xFF);
            if (f.CutFrameEvery > 0 && s.FrameNo % static_cast<uint32_t>(f.CutFrameEvery) == 0) frame.truncate(10);
            Write(s, frame);
            s.NextFrame += Real(FramePeriodMs);
            if (s.NextFrame < now) s.NextFrame = now + Real(FramePeriodMs);  // fell behind: no burst
            if (f.DropAfterFrames >= 0 && frameCount >= f.DropAfterFrames) s.Closed = true;
        }
    }
    if (f.NeverSilent && now >= s.NextGarbage && !s.Closed) {
        Write(s, Garbage);
        s.NextGarbage += Real(GarbagePeriodMs);
        if (s.NextGarbage < now) s.NextGarbage = now + Real(GarbagePeriodMs);
    }
}

QByteArray ConverterEmulator::SettingsBlock() const
{
    std::lock_guard lock(mutex_);
    QByteArray block;
    for (int16_t w : settings_) {
        block.append(static_cast<char>((static_cast<uint16_t>(w) >> 8) & 0xFF));
        block.append(static_cast<char>(static_cast<uint16_t>(w) & 0xFF));
    }
    return block;
}

// ---- configuration ---------------------------------------------------------------------------

void ConverterEmulator::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

ConverterEmulator::Faults ConverterEmulator::GetFaults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

void ConverterEmulator::SetVersion(uint8_t version)
{
    std::lock_guard lock(mutex_);
    version_ = version;
}

void ConverterEmulator::SetRefState(uint8_t state)
{
    std::lock_guard lock(mutex_);
    refState_ = state;
}

uint8_t ConverterEmulator::RefState() const
{
    std::lock_guard lock(mutex_);
    return refState_;
}

void ConverterEmulator::SetSettings(const Words& words)
{
    std::lock_guard lock(mutex_);
    settings_ = words;
}

ConverterEmulator::Words ConverterEmulator::Settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void ConverterEmulator::SetFrameWords(std::function<std::array<uint16_t, 8>(uint32_t)> fn)
{
    std::lock_guard lock(mutex_);
    frameWords_ = fn ? std::move(fn) : DefaultFrameWords;
}

void ConverterEmulator::DropLink()
{
    std::lock_guard lock(mutex_);
    ++dropGeneration_;
    // Shut now, so that the program's end sees the link gone at once; each connection's thread
    // then closes its descriptor.
    for (const auto& [index, fd] : fds_) ::shutdown(fd, SHUT_RDWR);
}

void ConverterEmulator::HoldFrames(bool held)
{
    std::lock_guard lock(mutex_);
    framesHeld_ = held;
}

void ConverterEmulator::Inject(const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (const auto& [index, fd] : fds_) {
        const ssize_t n = ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        for (ssize_t i = 0; i < n; ++i) sent_.push_back({static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]), now, index});
    }
}

// ---- queries -----------------------------------------------------------------------------------

QByteArray ConverterEmulator::Received(int connection) const
{
    std::lock_guard lock(mutex_);
    QByteArray all;
    for (const Byte& b : bytes_)
        if (connection < 0 || b.Connection == connection) all.append(static_cast<char>(b.Value));
    return all;
}

std::vector<ConverterEmulator::Byte> ConverterEmulator::ReceivedBytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t ConverterEmulator::ReceivedCount() const
{
    std::lock_guard lock(mutex_);
    return bytes_.size();
}

QByteArray ConverterEmulator::ReceivedSince(size_t mark) const
{
    std::lock_guard lock(mutex_);
    QByteArray bytes;
    for (size_t i = mark; i < bytes_.size(); ++i) bytes.append(static_cast<char>(bytes_[i].Value));
    return bytes;
}

std::vector<ConverterEmulator::Byte> ConverterEmulator::SentBytes() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

double ConverterEmulator::SilenceBeforeMs(const QByteArray& pattern, int occurrence) const
{
    std::lock_guard lock(mutex_);
    QByteArray all;
    for (const Byte& b : bytes_) all.append(static_cast<char>(b.Value));
    qsizetype at = all.indexOf(pattern);
    for (int i = 0; i < occurrence && at >= 0; ++i) at = all.indexOf(pattern, at + pattern.size());
    if (at < 0) return -1;
    const Byte& first = bytes_[static_cast<size_t>(at)];
    Clock::time_point since = opened_.at(first.Connection);
    for (const Byte& b : sent_)
        if (b.Connection == first.Connection && b.At <= first.At) since = std::max(since, b.At);
    return ProgramMs(first.At - since);
}

int ConverterEmulator::CountOf(const QByteArray& pattern, int connection) const
{
    const QByteArray all = Received(connection);
    int count = 0;
    for (qsizetype at = all.indexOf(pattern); at >= 0; at = all.indexOf(pattern, at + pattern.size())) ++count;
    return count;
}

double ConverterEmulator::QuietBeforeMs(const QByteArray& pattern, int occurrence) const
{
    const std::vector<Byte> bytes = ReceivedBytes();
    QByteArray all;
    for (const Byte& b : bytes) all.append(static_cast<char>(b.Value));
    qsizetype at = all.indexOf(pattern);
    for (int i = 0; i < occurrence && at >= 0; ++i) at = all.indexOf(pattern, at + pattern.size());
    if (at <= 0) return -1;
    return ProgramMs(bytes[static_cast<size_t>(at)].At - bytes[static_cast<size_t>(at - 1)].At);
}

double ConverterEmulator::LongestQuietBeforeMs(const QByteArray& pattern) const
{
    const std::vector<Byte> bytes = ReceivedBytes();
    QByteArray all;
    for (const Byte& b : bytes) all.append(static_cast<char>(b.Value));
    const qsizetype at = all.indexOf(pattern);
    if (at <= 0) return -1;
    Clock::duration longest{};
    for (qsizetype i = 1; i <= at; ++i)
        longest = std::max(longest, bytes[static_cast<size_t>(i)].At - bytes[static_cast<size_t>(i - 1)].At);
    return ProgramMs(longest);
}

std::vector<ConverterEmulator::Command> ConverterEmulator::Commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

QList<QByteArray> ConverterEmulator::CommandWords() const
{
    std::lock_guard lock(mutex_);
    QList<QByteArray> words;
    for (const Command& c : commands_) words.append(c.Word);
    return words;
}

double ConverterEmulator::QuietBeforeCloseMs(int connection) const
{
    std::lock_guard lock(mutex_);
    const auto went = closed_.find(connection);
    if (went == closed_.end() || fds_.count(connection) != 0) return -1;
    for (auto b = bytes_.rbegin(); b != bytes_.rend(); ++b)
        if (b->Connection == connection) return ProgramMs(went->second - b->At);
    return -1;
}

int ConverterEmulator::LostBytes() const
{
    std::lock_guard lock(mutex_);
    return lostBytes_;
}

bool ConverterEmulator::LeftStreaming() const
{
    std::lock_guard lock(mutex_);
    return leftStreaming_;
}

int ConverterEmulator::Connections() const { return connections_.load(); }
int ConverterEmulator::OpenConnections() const { return open_.load(); }
bool ConverterEmulator::Streaming() const { return streaming_.load() > 0; }

int ConverterEmulator::FramesSent() const
{
    std::lock_guard lock(mutex_);
    return framesSent_;
}

}  // namespace testsupport
