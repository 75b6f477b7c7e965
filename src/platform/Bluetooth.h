#pragma once
// Classic Bluetooth: the adapter, its paired devices, their services and RFCOMM client sockets.
//
// Backends: BlueZ over D-Bus (Linux) and, for the tests, a simulated adapter whose devices are
// socket pairs to a converter emulator. Everything here may be used from any thread.

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform::bt {

// A failure of the Bluetooth stack or of a link (no adapter, refused connection, closed socket).
struct BluetoothError : std::runtime_error {
    explicit BluetoothError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct Service {
    QString Name;  // may be empty where the stack gives none
    QUuid Uuid;    // 128-bit, in the GUID layout
};

// The serial-port profile's service class.
inline const QUuid SerialPortUuid{QStringLiteral("{00001101-0000-1000-8000-00805F9B34FB}")};

// The first 32 bits of a service UUID as 8 upper-case hex digits ("00001101" for the serial port).
QString ClassIdText(const QUuid& uuid);

class Device {
public:
    virtual ~Device() = default;
    // "XX:XX:XX:XX:XX:XX", upper case.
    virtual QString Address() const = 0;
    virtual QString Name() const = 0;
    // The device's services; the query may fail with BluetoothError.
    virtual std::vector<Service> Services() = 0;
};
using DevicePtr = std::shared_ptr<Device>;

class Socket {
public:
    virtual ~Socket() = default;
    // Opens the link; BluetoothError when it cannot.
    virtual void Connect() = 0;
    // Closes the link; closing twice is harmless.
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    // Sends every byte or throws BluetoothError.
    virtual void Send(const QByteArray& bytes) = 0;
    // Waits up to timeoutMs program milliseconds for data. Returns what is buffered as soon as
    // anything is; returns empty only after the whole timeout; throws BluetoothError on a closed
    // or failed socket (also when the peer has closed the link).
    virtual QByteArray Receive(int timeoutMs) = 0;
};

class Adapter {
public:
    virtual ~Adapter() = default;
    // An adapter exists.
    virtual bool Present() = 0;
    // The adapter is powered on.
    virtual bool Enabled() = 0;
    // Asks the adapter to power on; BluetoothError when it cannot.
    virtual void Enable() = 0;
    // Looks for devices for ms program milliseconds (blocking).
    virtual void Discover(int ms) = 0;
    // The paired devices; std::nullopt when there is no list at all (no adapter, adapter off,
    // stack unreachable), apart from an empty list.
    virtual std::optional<std::vector<DevicePtr>> PairedDevices() = 0;
    // An RFCOMM client socket to the device's service, not yet connected. BluetoothError when
    // the stack refuses.
    virtual std::unique_ptr<Socket> CreateClientSocket(const DevicePtr& device, const QUuid& service,
                                                       bool secure) = 0;
};

// The adapter of the platform (BlueZ on Linux), or the one the tests installed.
std::unique_ptr<Adapter> CreateAdapter();

namespace testing {
using AdapterFactory = std::function<std::unique_ptr<Adapter>()>;
// Installs the factory CreateAdapter uses; an empty one restores the platform's.
void SetAdapterFactory(AdapterFactory factory);
}  // namespace testing

// A socket over a connected stream file descriptor (an RFCOMM socket handed over by BlueZ, or
// one end of a socket pair in the tests): blocking I/O with poll() timeouts. Takes ownership of
// the descriptor.
class FdSocket : public Socket {
public:
    // connectFn opens the link and returns the descriptor; it may throw BluetoothError.
    explicit FdSocket(std::function<int()> connectFn);
    ~FdSocket() override;

    void Connect() override;
    void Close() override;
    bool IsConnected() const override;
    // The link went down under us (the stack says so): a receive finds the end of the stream and
    // a send fails, as when the device closes its end, while the socket still counts as open,
    // since the program did not close it.
    void Hangup();
    void Send(const QByteArray& bytes) override;
    QByteArray Receive(int timeoutMs) override;

private:
    int Fd() const;

    std::function<int()> connect_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool closed_ = false;
};

}  // namespace platform::bt
