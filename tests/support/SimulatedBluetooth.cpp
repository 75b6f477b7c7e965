/*
 * Simulates the platform Bluetooth layer for tests. SimulatedBluetooth holds one mutex-guarded
 * State and installs a factory whose adapters all share it, so setters also reach adapters already
 * made. Adapters list the added SimDevices through DeviceHandle wrappers, count Enable and
 * Discover calls, and record every socket request. A client socket connects by making a Unix
 * socket pair. One end goes to the device's converter emulator or its Peer function, and the other
 * goes to the caller.
 */
#include "support/SimulatedBluetooth.h"

#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

using platform::bt::BluetoothError;

// Shared by the SimulatedBluetooth and each Adapter; in this file its fields are touched only
// under Mutex.
struct SimulatedBluetooth::State {
    mutable std::mutex Mutex;
    bool Present = true;
    bool Powered = true;
    bool EnableFails = false;
    bool ListMissing = false;
    QString ListError;
    std::vector<std::shared_ptr<SimDevice>> Devices;
    int EnableCalls = 0;
    int DiscoverCalls = 0;
    std::vector<SocketRequest> Sockets;
};

namespace {

class DeviceHandle final : public platform::bt::Device {
public:
    explicit DeviceHandle(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}
    QString Address() const override { return device_->Address; }
    QString Name() const override { return device_->Name; }
    std::vector<platform::bt::Service> Services() override
    {
        // A non-empty ServiceQueryError makes the service query fail with that text instead of
        // listing Services.
        if (!device_->ServiceQueryError.isEmpty()) throw BluetoothError(device_->ServiceQueryError);
        return device_->Services;
    }
    const std::shared_ptr<SimDevice>& Sim() const { return device_; }

private:
    std::shared_ptr<SimDevice> device_;
};

class Adapter final : public platform::bt::Adapter {
public:
    explicit Adapter(std::shared_ptr<SimulatedBluetooth::State> state) : state_(std::move(state)) {}

    bool Present() override
    {
        std::lock_guard lock(state_->Mutex);
        return state_->Present;
    }
    bool Enabled() override
    {
        std::lock_guard lock(state_->Mutex);
        // An absent adapter reads as disabled even when Powered is set.
        return state_->Present && state_->Powered;
    }
    void Enable() override
    {
        std::lock_guard lock(state_->Mutex);
        // Counted before the checks, so failed attempts count too.
        ++state_->EnableCalls;
        if (!state_->Present) throw BluetoothError(QStringLiteral("No Bluetooth adapter"));
        if (state_->EnableFails) throw BluetoothError(QStringLiteral("The Bluetooth adapter cannot be switched on"));
        state_->Powered = true;
    }
    void Discover(int) override
    {
        std::lock_guard lock(state_->Mutex);
        ++state_->DiscoverCalls;
    }
    std::optional<std::vector<platform::bt::DevicePtr>> PairedDevices() override
    {
        std::lock_guard lock(state_->Mutex);
        // ListError wins over every other state. After it, an absent or unpowered adapter, or
        // ListMissing, yields no list rather than an empty one.
        if (!state_->ListError.isEmpty()) throw BluetoothError(state_->ListError);
        if (!state_->Present || !state_->Powered || state_->ListMissing) return std::nullopt;
        std::vector<platform::bt::DevicePtr> list;
        // Each call makes fresh handles, but they share the same SimDevice objects, so later
        // changes to a device show through.
        for (const auto& d : state_->Devices) list.push_back(std::make_shared<DeviceHandle>(d));
        return list;
    }
    std::unique_ptr<platform::bt::Socket> CreateClientSocket(const platform::bt::DevicePtr& device,
                                                             const QUuid& service, bool secure) override
    {
        // Only handles made by this simulation are accepted.
        auto handle = std::dynamic_pointer_cast<DeviceHandle>(device);
        if (!handle) throw BluetoothError(QStringLiteral("Unknown device"));
        {
            std::lock_guard lock(state_->Mutex);
            if (!state_->Present || !state_->Powered) throw BluetoothError(QStringLiteral("The Bluetooth adapter is off"));
            // Recorded before any connect attempt, so refused connections still appear in
            // SocketRequests().
            state_->Sockets.push_back({handle->Address(), service, secure});
        }
        std::shared_ptr<SimDevice> sim = handle->Sim();
        std::shared_ptr<testsupport::ConverterEmulator> converter = sim->Converter;
        // A converter registered for the requested service replaces the device's default one; with
        // several matches, the last wins.
        for (const auto& [uuid, c] : sim->ServiceConverters)
            if (uuid == service) converter = c;
        return std::make_unique<testsupport::LinkSocket>(converter, [sim, converter](int& connection) -> int {
            // Refusal is decided when the lambda runs, not when the socket is created. It happens
            // on RefuseConnect, on a converter that does not accept, or on a device with neither
            // converter nor Peer.
            const bool refused = sim->RefuseConnect || (converter && !converter->AcceptsConnections()) ||
                                 (!converter && !sim->Peer);
            if (refused) throw BluetoothError(QStringLiteral("Connection refused"));
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
                throw BluetoothError(QStringLiteral("socketpair failed"));
            // fds[1] goes to the converter, whose Attach result is written to connection, or else
            // to Peer. fds[0] is returned as the caller's end.
            if (converter)
                connection = converter->Attach(fds[1]);
            else
                sim->Peer(fds[1]);
            return fds[0];
        });
    }

private:
    std::shared_ptr<SimulatedBluetooth::State> state_;
};

}  // namespace

platform::bt::Service ServiceOfClass(const QString& name, quint32 classId)
{
    // The class id fills the first 32 bits of an otherwise fixed UUID, so equal class ids give
    // equal service UUIDs, as with 0x1101 below.
    return {name, QUuid(classId, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB)};
}

platform::bt::Service SerialPortService(const QString& name) { return ServiceOfClass(name, 0x1101); }

SimulatedBluetooth::SimulatedBluetooth() : state_(std::make_shared<State>())
{
    // The factory captures the State pointer, so adapters keep it alive and see this object's
    // later setter calls.
    platform::bt::testing::SetAdapterFactory([state = state_]() { return std::make_unique<Adapter>(state); });
}

// An empty factory uninstalls the simulation.
SimulatedBluetooth::~SimulatedBluetooth() { platform::bt::testing::SetAdapterFactory({}); }

std::shared_ptr<SimDevice> SimulatedBluetooth::AddDevice(const QString& address, const QString& name,
                                                         std::vector<platform::bt::Service> services)
{
    auto device = std::make_shared<SimDevice>();
    device->Address = address;
    device->Name = name;
    device->Services = std::move(services);
    // Fields are filled before locking because the device is not shared until it is pushed.
    std::lock_guard lock(state_->Mutex);
    state_->Devices.push_back(device);
    return device;
}

std::shared_ptr<testsupport::ConverterEmulator> SimulatedBluetooth::AddConverter(const QString& address, const QString& name)
{
    auto device = AddDevice(address, name, {SerialPortService()});
    // The device offers the serial port service and connects through this converter.
    device->Converter = std::make_shared<testsupport::ConverterEmulator>();
    return device->Converter;
}

void SimulatedBluetooth::RemoveAllDevices()
{
    std::lock_guard lock(state_->Mutex);
    // Handles and sockets made earlier keep their SimDevice alive through shared pointers.
    state_->Devices.clear();
}

void SimulatedBluetooth::SetPresent(bool present)
{
    std::lock_guard lock(state_->Mutex);
    state_->Present = present;
}

void SimulatedBluetooth::SetPowered(bool powered)
{
    std::lock_guard lock(state_->Mutex);
    state_->Powered = powered;
}

void SimulatedBluetooth::SetEnableFails(bool fails)
{
    std::lock_guard lock(state_->Mutex);
    state_->EnableFails = fails;
}

void SimulatedBluetooth::SetListMissing(bool missing)
{
    std::lock_guard lock(state_->Mutex);
    state_->ListMissing = missing;
}

void SimulatedBluetooth::SetListError(const QString& message)
{
    std::lock_guard lock(state_->Mutex);
    state_->ListError = message;
}

bool SimulatedBluetooth::Powered() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->Powered;
}

int SimulatedBluetooth::EnableCalls() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->EnableCalls;
}

int SimulatedBluetooth::DiscoverCalls() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->DiscoverCalls;
}

std::vector<SocketRequest> SimulatedBluetooth::SocketRequests() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->Sockets;
}

}  // namespace testsupport
