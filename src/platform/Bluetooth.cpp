/*
 * Chooses the adapter backend (the tests' factory, else BlueZ) and implements a stream socket over
 * a descriptor. FdSocket's mutex guards fd_ and closed_. Close and Hangup only shut the descriptor
 * down, which wakes a Receive polling on it. The descriptor itself is closed by the destructor or
 * replaced by the next Connect.
 */
#include "platform/Bluetooth.h"

#include "platform/Time.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::bt {

QString ClassIdText(const QUuid& uuid)
{
    return QStringLiteral("%1").arg(uuid.data1, 8, 16, QLatin1Char('0')).toUpper();
}

// ---- adapter factory -------------------------------------------------------------------

std::unique_ptr<Adapter> CreateBlueZAdapter();  // BluezBackend.cpp

namespace {
testing::AdapterFactory& Factory()
{
    static testing::AdapterFactory factory;
    return factory;
}
}  // namespace

std::unique_ptr<Adapter> CreateAdapter()
{
    if (Factory()) return Factory()();
    return CreateBlueZAdapter();
}

namespace testing {
void SetAdapterFactory(AdapterFactory factory) { Factory() = std::move(factory); }
}  // namespace testing

// ---- FdSocket --------------------------------------------------------------------------

FdSocket::FdSocket(std::function<int()> connectFn) : connect_(std::move(connectFn)) {}

FdSocket::~FdSocket()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FdSocket::Connect()
{
    {
        std::lock_guard lock(mutex_);
        // An open socket connects only once; a closed one connects again.
        if (fd_ >= 0 && !closed_) return;
    }
    const int fd = connect_();  // may block; outside the lock so that Close is not held up
    std::lock_guard lock(mutex_);
    if (fd < 0) throw BluetoothError(QStringLiteral("Connection failed"));
    // The descriptor of a closed link was only shut down, so it is closed here as the new one
    // replaces it.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    closed_ = false;
}

void FdSocket::Close()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0 && !closed_) ::shutdown(fd_, SHUT_RDWR);  // wakes a receive under way
    closed_ = true;
}

void FdSocket::Hangup()
{
    std::lock_guard lock(mutex_);
    // Unlike Close, it leaves closed_ clear, so a later Receive reads the end of the stream and
    // throws as if the device had closed its end.
    if (fd_ >= 0 && !closed_) ::shutdown(fd_, SHUT_RDWR);  // also wakes a receive under way
}

bool FdSocket::IsConnected() const
{
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && !closed_;
}

int FdSocket::Fd() const
{
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || closed_) throw BluetoothError(QStringLiteral("Socket is closed"));
    return fd_;
}

void FdSocket::Send(const QByteArray& bytes)
{
    const int fd = Fd();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a dropped link return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            throw BluetoothError(QStringLiteral("Send failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        sent += n;
    }
}

QByteArray FdSocket::Receive(int timeoutMs)
{
    const int fd = Fd();
    const Stopwatch watch = Stopwatch::StartNew();
    for (;;) {
        const qint64 left = timeoutMs - watch.ElapsedMs();
        pollfd p{fd, POLLIN, 0};
        // Polls in slices of at most 200 ms so closed_ is checked between them. A 500 ms timeout
        // waits 200, 200 and 100 ms, then makes one last poll without waiting.
        const int ready = ::poll(&p, 1, left > 0 ? RealMs(static_cast<int>(std::min<qint64>(left, 200))) : 0);
        if (ready < 0 && errno != EINTR)
            throw BluetoothError(QStringLiteral("Receive failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        {
            std::lock_guard lock(mutex_);
            // Checked before the data: after Close's shutdown the poll wakes and recv would read
            // 0, which would otherwise be reported as the device closing.
            if (closed_) throw BluetoothError(QStringLiteral("Socket is closed"));
        }
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) return QByteArray(buffer, static_cast<qsizetype>(n));
            // A zero-byte read is the end of the stream: either the peer closed or Hangup shut the
            // link down.
            if (n == 0) throw BluetoothError(QStringLiteral("Connection closed by the device"));
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                throw BluetoothError(QStringLiteral("Receive failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (left <= 0) return {};
    }
}

}  // namespace platform::bt
