#pragma once
// Small helpers for tests that run workers against the UI thread: pumping the event loop while
// waiting, a scoped time scale, a bus listener that records what it gets, and a raw peer for
// byte-exact socket tests.

#include "common/Kvelobroadcaster.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <ostream>
#include <vector>

// Readable texts in test failures (shared with the window tests).
#include "support/QtPrinters.h"

namespace testsupport {

// Runs the UI thread's events until done() holds or realMs real milliseconds have passed.
bool PumpUntil(const std::function<bool()>& done, int realMs = 20000);
// Runs the UI thread's events for realMs real milliseconds.
void PumpFor(int realMs);

// Sets the time scale for a scope and restores the one before.
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale);
    ~ScopedTimeScale();
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double previous_;
};

// Records every bus message it gets (the bus delivers on the UI thread).
class BusRecorder : public TBusListener {
public:
    struct Entry {
        int32_t Msg;
        QString Text;  // of BusConnectionLog
        bool OnUiThread;
        std::chrono::steady_clock::time_point At;
    };
    void Dispatch(BusMessage* Message) override;
    int Count(int32_t msg) const;
    QString LastLog() const;
    // The first log post that contains the text, or -1.
    int FirstLogWith(const QString& text) const;
    // Program milliseconds between two entries.
    double ProgramMsBetween(int first, int second) const;
    std::vector<Entry> Entries;
};

// Keeps what each live-values message carried.
struct ValuesRecorder : TBusListener {
    void Dispatch(BusMessage* Message) override
    {
        if (Message->Msg == BusLiveValues) Values.push_back(*static_cast<LiveValuesMessage*>(Message));
    }
    std::vector<LiveValuesMessage> Values;
};

// The test's end of a socket pair that a simulated device hands over.
class RawPeer {
public:
    RawPeer() = default;
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // The function a SimDevice calls with the far end of a new connection.
    std::function<void(int)> Acceptor();
    bool Connected() const { return fd_ >= 0; }
    void Write(const QByteArray& bytes);
    // Everything that arrives within realMs real milliseconds of quiet.
    QByteArray ReadAvailable(int realMs = 50);
    // True when the other end has closed the link (within realMs real milliseconds).
    bool SeesEnd(int realMs = 1000);
    void Close();

private:
    int fd_ = -1;
};

}  // namespace testsupport
