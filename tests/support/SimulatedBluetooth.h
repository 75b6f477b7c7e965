#pragma once
// A scripted Bluetooth world for the tests: an adapter (present, powered, can be switched on or
// not) with paired devices, each with an address, a name and a list of services (or a service
// query that fails). A device's sockets are descriptor sockets over a socket pair whose far end
// goes to its ConverterEmulator (or to the test itself), or that refuse to connect.
//
// Creating a SimulatedBluetooth makes it the adapter every CreateAdapter() returns; destroying
// it restores the platform's. The adapters it hands out share its state and may outlive it.

#include "platform/Bluetooth.h"
#include "support/ConverterEmulator.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

struct SimDevice {
    QString Address;
    QString Name;
    std::vector<platform::bt::Service> Services;
    QString ServiceQueryError;  // not empty: the service query fails with this message
    bool RefuseConnect = false;
    // The far end of every connection: the emulator, or else the test's own function (which
    // takes ownership of the descriptor). With neither, a connection is refused.
    std::shared_ptr<testsupport::ConverterEmulator> Converter;
    std::function<void(int fd)> Peer;
    // Services with a far end of their own (a device with two serial ports), by service UUID.
    std::vector<std::pair<QUuid, std::shared_ptr<testsupport::ConverterEmulator>>> ServiceConverters;
};

struct SocketRequest {
    QString Address;
    QUuid Service;
    bool Secure;
};

// A service of the Bluetooth base UUID family with the given 16-bit class.
platform::bt::Service ServiceOfClass(const QString& name, quint32 classId);
platform::bt::Service SerialPortService(const QString& name = QStringLiteral("Serial Port"));

class SimulatedBluetooth {
public:
    SimulatedBluetooth();
    ~SimulatedBluetooth();
    SimulatedBluetooth(const SimulatedBluetooth&) = delete;
    SimulatedBluetooth& operator=(const SimulatedBluetooth&) = delete;

    // Adds a paired device (configure it before the program looks at it).
    std::shared_ptr<SimDevice> AddDevice(const QString& address, const QString& name,
                                         std::vector<platform::bt::Service> services);
    // A paired converter: one serial-port service, answered by a new emulator.
    std::shared_ptr<testsupport::ConverterEmulator> AddConverter(const QString& address, const QString& name);
    void RemoveAllDevices();

    void SetPresent(bool present);
    void SetPowered(bool powered);
    void SetEnableFails(bool fails);     // switching the adapter on fails
    void SetListMissing(bool missing);   // the stack gives no paired-device list
    void SetListError(const QString& message);  // the paired-device query fails

    bool Powered() const;
    int EnableCalls() const;
    int DiscoverCalls() const;
    std::vector<SocketRequest> SocketRequests() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace testsupport
