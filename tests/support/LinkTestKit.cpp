/*
 * Helpers for threaded link tests. They pump Qt events until a condition holds or a deadline
 * passes, scope the platform time scale, and record bus messages with their thread and
 * steady-clock time. They also drive a raw socket end with blocking writes and polled reads.
 */
#include "support/LinkTestKit.h"

#include "platform/Time.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& done, int realMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Checks once more at the deadline, so a condition met during the last pump still counts.
        if (timer.elapsed() >= realMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void PumpFor(int realMs)
{
    QElapsedTimer timer;
    timer.start();
    // The extra second makes the elapsed test, not the deadline, end the loop.
    PumpUntil([&] { return timer.elapsed() >= realMs; }, realMs + 1000);
}

ScopedTimeScale::ScopedTimeScale(double scale) : previous_(platform::TimeScale())
{
    platform::testing::SetTimeScale(scale);
}
ScopedTimeScale::~ScopedTimeScale() { platform::testing::SetTimeScale(previous_); }

void BusRecorder::Dispatch(BusMessage* Message)
{
    Entry entry{Message->Msg, {}, platform::ui::IsUiThread(), std::chrono::steady_clock::now()};
    if (Message->Msg == BusConnectionLog) entry.Text = static_cast<ConnectionLogMessage*>(Message)->Text;
    Entries.push_back(entry);
}

int BusRecorder::Count(int32_t msg) const
{
    int n = 0;
    for (const Entry& e : Entries) n += e.Msg == msg ? 1 : 0;
    return n;
}

QString BusRecorder::LastLog() const
{
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
        if (it->Msg == BusConnectionLog) return it->Text;
    return {};
}

int BusRecorder::FirstLogWith(const QString& text) const
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Msg == BusConnectionLog && Entries[i].Text.contains(text)) return static_cast<int>(i);
    return -1;
}

double BusRecorder::ProgramMsBetween(int first, int second) const
{
    const auto d = Entries[static_cast<size_t>(second)].At - Entries[static_cast<size_t>(first)].At;
    // Real elapsed time divided by the time scale: at scale 0.2, entries 40 real ms apart give 200
    // program ms.
    return std::chrono::duration<double, std::milli>(d).count() / platform::TimeScale();
}

RawPeer::~RawPeer() { Close(); }

std::function<void(int)> RawPeer::Acceptor()
{
    return [this](int fd) {
        // Closes any earlier connection before taking ownership of the new descriptor.
        Close();
        fd_ = fd;
    };
}

void RawPeer::Write(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. The loop resends after partial
        // sends and gives up on error.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

QByteArray RawPeer::ReadAvailable(int realMs)
{
    QByteArray all;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // Ends only after realMs with nothing arriving, so the total wait grows with each chunk
        // received.
        if (::poll(&p, 1, realMs) <= 0) return all;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return all;
        all.append(buffer, n);
    }
}

bool RawPeer::SeesEnd(int realMs)
{
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, realMs) <= 0) return false;
    char byte;
    // Peeking leaves pending bytes unread. Only a zero-byte read, the orderly close, returns true;
    // data waiting gives false.
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

void RawPeer::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace testsupport
