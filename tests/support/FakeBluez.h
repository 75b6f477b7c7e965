#pragma once
// A private D-Bus daemon and a stand-in bluetoothd on it, for the BlueZ backend tests.

#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// The D-Bus daemon of the test process: one that allows everything, started beside the process
// by tests/support/private-bus.sh (ctest runs the BlueZ tests through it), which hands its
// address over in TPS_TEST_BUS_ADDRESS.
class PrivateBus {
public:
    PrivateBus();
    // Empty when there is none; Error() then says why.
    const QString& Address() const { return address_; }
    const QString& Error() const { return error_; }

private:
    QString address_;
    QString error_;
};

struct FakeDevice {
    QString path;           // under /org/bluez/hci0 unless the test puts it elsewhere
    QString address;
    QString name;           // given as Name
    QString alias;          // given as Alias when not empty
    QStringList uuids;
    bool paired = true;
    // ConnectProfile: the error message it answers with (refused when not empty); or, when
    // handOver is false, success without a connection; or, when hold is set, no answer at all.
    QString refusal;
    bool handOver = true;
    bool hold = false;
    // The device's end of each connection goes here when set (it takes ownership); otherwise
    // the stand-in keeps the latest for TakeDeviceEnd.
    std::function<void(int fd)> peer;
};

struct RegisteredProfile {
    QString owner;
    QString path;
    QString uuid;
    QVariantMap options;
    bool active = true;  // false once unregistered
};

// org.bluez on the private bus: an object manager at / with the adapter /org/bluez/hci0 and the
// devices, ProfileManager1 at /org/bluez, Adapter1 (Powered, discovery), Device1 (UUIDs,
// ConnectProfile). ConnectProfile hands one end of a socket pair to the registered profile's
// NewConnection and keeps the other end as the device's side.
class FakeBluez {
public:
    explicit FakeBluez(const QString& busAddress);
    ~FakeBluez();
    bool Ok() const { return ok_; }

    // Everything below may be called while the backend runs.
    void SetPowered(bool powered);
    void SetEnableFails(bool fails);
    void SetDevices(std::vector<FakeDevice> devices);
    void SetUuids(const QString& devicePath, const QStringList& uuids);

    // Every profile registered so far, also those unregistered since.
    std::vector<RegisteredProfile> Profiles();
    // Every method called, "Interface.Member" (e.g. "org.bluez.Adapter1.StartDiscovery").
    QStringList Calls();
    // Waits up to ms real milliseconds for a method call; true when it came.
    bool WaitForCall(const QString& call, int ms);
    // The device's end of the latest connection (the test owns it), or -1 when there is none.
    int TakeDeviceEnd();
    // What bluetoothd says to the profile that holds the device's latest connection (or, before
    // there is one, to the profile a held ConnectProfile of the device waits for) when the link
    // goes (RequestDisconnection) or when it withdraws the profile (Release, which also marks the
    // profile unregistered). The device's end stays as it is. True when answered.
    bool RequestDisconnection(const QString& devicePath);
    bool Release(const QString& devicePath);

private:
    class Handler;
    bool Handle(const QDBusMessage& message);
    void Connect(const QDBusMessage& message, const FakeDevice& device);
    // Calls `method` on the profile that holds the device's latest connection, or that a held
    // ConnectProfile waits for; `withdraw` marks the profile unregistered first.
    bool CallConnectedProfile(const QString& devicePath, const QString& method, const QVariantList& arguments,
                              bool withdraw);

    QString connectionName_;
    bool ok_ = false;
    QThread thread_;
    Handler* handler_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool powered_ = true;
    bool enableFails_ = false;
    std::vector<FakeDevice> devices_;
    std::vector<RegisteredProfile> profiles_;
    QStringList calls_;
    int deviceEnd_ = -1;
    std::map<QString, RegisteredProfile> connectedProfiles_;  // by device path
    std::vector<std::thread> workers_;
    std::vector<QDBusMessage> held_;
};

}  // namespace testsupport
