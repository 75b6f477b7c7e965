#include "support/FakeBluez.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace testsupport {

namespace {
using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

// The one adapter object: GetManagedObjects lists it, and adapter calls are matched against this
// exact path, while a device's Adapter property is derived from the device's own path instead.
const QString AdapterPath = QStringLiteral("/org/bluez/hci0");
}  // namespace

// ---- PrivateBus ------------------------------------------------------------------------------

PrivateBus::PrivateBus() : address_(qEnvironmentVariable("TPS_TEST_BUS_ADDRESS"))
{
    // qEnvironmentVariable gives the same result whether the variable is unset or set but empty,
    // so either case records the error.
    if (address_.isEmpty())
        error_ = QStringLiteral("TPS_TEST_BUS_ADDRESS is not set: run the test through tests/support/private-bus.sh");
}

// ---- FakeBluez -------------------------------------------------------------------------------

class FakeBluez::Handler final : public QDBusVirtualObject {
public:
    // Forwards every message under the root path to the owner's Handle; the owner pointer is not
    // owned, and ~FakeBluez deletes the handler only after its thread has stopped.
    explicit Handler(FakeBluez* owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return {}; }
    // Handle returns true on every path, so every message counts as handled here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override { return owner_->Handle(message); }

private:
    FakeBluez* owner_;
};

FakeBluez::FakeBluez(const QString& busAddress)
{
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("fake-bluez-%1").arg(counter.fetch_add(1));
    // Both map types must be known to QtDBus before GetManagedObjects replies marshal them or
    // RegisterProfile options are cast from them.
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();

    // Registered before it moves to its thread, so that what the registration hangs on it moves
    // along; nothing calls before the name is owned.
    handler_ = new Handler(this);
    // A named connection of its own, which Handle, Connect and the destructor look up again by
    // this name.
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, connectionName_);
    const bool exported = connection.isConnected() &&
                          connection.registerVirtualObject(QStringLiteral("/"), handler_, QDBusConnection::SubPath);
    handler_->moveToThread(&thread_);
    thread_.start();
    // ok_ is true only if the connection came up, the root object was registered and the org.bluez
    // name was granted; the thread runs either way, so the destructor always stops it.
    ok_ = exported && connection.registerService(QStringLiteral("org.bluez"));
}

FakeBluez::~FakeBluez()
{
    {
        QDBusConnection connection(connectionName_);
        connection.unregisterObject(QStringLiteral("/"));
        // Gone from the bus before the next test of the process looks for it there.
        if (ok_) connection.unregisterService(QStringLiteral("org.bluez"));
    }
    // The workers are swapped out under the lock and joined without it, because a worker in
    // Connect takes the same mutex.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    // Each worker may block up to 5 s in its NewConnection call and uses the named connection, so
    // the bus is disconnected only after all have finished.
    for (auto& worker : workers) worker.join();
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
    // Deleted only after its thread has finished, so no message is being handled while it goes.
    delete handler_;
    // A device end that TakeDeviceEnd never handed out is closed here; one that was handed out is
    // the taker's to close.
    if (deviceEnd_ >= 0) ::close(deviceEnd_);
}

void FakeBluez::SetPowered(bool powered)
{
    std::lock_guard lock(mutex_);
    powered_ = powered;
}

void FakeBluez::SetEnableFails(bool fails)
{
    std::lock_guard lock(mutex_);
    enableFails_ = fails;
}

void FakeBluez::SetDevices(std::vector<FakeDevice> devices)
{
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

void FakeBluez::SetUuids(const QString& devicePath, const QStringList& uuids)
{
    std::lock_guard lock(mutex_);
    for (auto& device : devices_)
        if (device.path == devicePath) device.uuids = uuids;
}

std::vector<RegisteredProfile> FakeBluez::Profiles()
{
    std::lock_guard lock(mutex_);
    return profiles_;
}

QStringList FakeBluez::Calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeBluez::WaitForCall(const QString& call, int ms)
{
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so a call recorded earlier returns true at once;
    // false after ms milliseconds without it.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return calls_.contains(call); });
}

int FakeBluez::TakeDeviceEnd()
{
    std::lock_guard lock(mutex_);
    // Hands over the stored end and leaves -1, so a second call returns -1 and the destructor no
    // longer closes it.
    return std::exchange(deviceEnd_, -1);
}

// Runs on the stand-in's thread; never blocks, so that the bus keeps serving.
bool FakeBluez::Handle(const QDBusMessage& message)
{
    QDBusConnection connection(connectionName_);
    const QString interface = message.interface();
    const QString member = message.member();
    const QString path = message.path();
    const QVariantList args = message.arguments();
    // Both helpers send and then return true, so each branch ends with return reply(...) or return
    // fail(...).
    auto reply = [&](const QVariantList& values = {}) {
        connection.send(message.createReply(values));
        return true;
    };
    auto fail = [&](const QString& name, const QString& text) {
        connection.send(message.createErrorReply(name, text));
        return true;
    };

    // The lock is held for the rest of the method. Every call is recorded as interface.member
    // before any dispatch, unknown and refused ones included, and waiters are woken.
    std::unique_lock lock(mutex_);
    calls_ << interface + QLatin1Char('.') + member;
    changed_.notify_all();

    // Matched by path and member only: the object-manager query is answered whatever interface it
    // names.
    if (path == QLatin1String("/") && member == QLatin1String("GetManagedObjects")) {
        ManagedObjects objects;
        objects[QDBusObjectPath(AdapterPath)][QStringLiteral("org.bluez.Adapter1")] = {
            {QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")},
            {QStringLiteral("Powered"), powered_},
        };
        for (const FakeDevice& device : devices_) {
            // Adapter is the device path with its last element cut off: /org/bluez/hci0/dev_X
            // gives /org/bluez/hci0.
            QVariantMap properties{
                {QStringLiteral("Address"), device.address},
                {QStringLiteral("Name"), device.name},
                {QStringLiteral("Paired"), device.paired},
                {QStringLiteral("UUIDs"), device.uuids},
                {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath(device.path.section(QLatin1Char('/'), 0, -2)))},
            };
            // An empty alias leaves the Alias property out altogether.
            if (!device.alias.isEmpty()) properties[QStringLiteral("Alias")] = device.alias;
            objects[QDBusObjectPath(device.path)][QStringLiteral("org.bluez.Device1")] = properties;
        }
        return reply({QVariant::fromValue(objects)});
    }
    if (path == QLatin1String("/org/bluez") && interface == QLatin1String("org.bluez.ProfileManager1")) {
        if (member == QLatin1String("RegisterProfile") && args.size() == 3) {
            // The arguments are profile path, UUID and options; the sender's unique name is kept
            // as owner, so that Connect and CallConnectedProfile call back the process that
            // registered.
            profiles_.push_back({message.service(), args[0].value<QDBusObjectPath>().path(), args[1].toString(),
                                 qdbus_cast<QVariantMap>(args[2].value<QDBusArgument>())});
            return reply();
        }
        if (member == QLatin1String("UnregisterProfile") && args.size() == 1) {
            const QString profile = args[0].value<QDBusObjectPath>().path();
            // Entries are marked inactive rather than removed, so Profiles() still lists them;
            // only the sender's own entries with that path change, and an unknown path is still
            // answered with success.
            for (auto& p : profiles_)
                if (p.path == profile && p.owner == message.service()) p.active = false;
            return reply();
        }
    }
    if (path == AdapterPath) {
        if (member == QLatin1String("StartDiscovery") || member == QLatin1String("StopDiscovery")) return reply();
        // Only Set of Powered is handled, and the interface argument args[0] is not checked.
        if (member == QLatin1String("Set") && args.size() == 3 && args[1].toString() == QLatin1String("Powered")) {
            if (enableFails_) return fail(QStringLiteral("org.bluez.Error.Blocked"), QStringLiteral("Blocked through rfkill"));
            // The value arrives wrapped in a D-Bus variant and is unwrapped before the conversion.
            powered_ = args[2].value<QDBusVariant>().variant().toBool();
            return reply();
        }
    }
    // A path not in devices_, or an unhandled member on a known device, falls through to the
    // UnknownObject error below.
    for (const FakeDevice& device : devices_) {
        if (device.path != path) continue;
        if (member == QLatin1String("Get") && args.size() == 2 && args[1].toString() == QLatin1String("UUIDs"))
            return reply({QVariant::fromValue(QDBusVariant(device.uuids))});
        if (member == QLatin1String("ConnectProfile")) {
            if (!device.refusal.isEmpty()) return fail(QStringLiteral("org.bluez.Error.Failed"), device.refusal);
            // A held call gets no reply at all; CallConnectedProfile uses it to find the profile
            // the device waits for.
            if (device.hold) {
                held_.push_back(message);
                return true;
            }
            // Without handOver, ConnectProfile succeeds at once and no link is made.
            if (!device.handOver) return reply();
            // NewConnection is a call to the backend: make it from a thread of its own.
            workers_.emplace_back([this, message, device] { Connect(message, device); });
            return true;
        }
    }
    return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("No such object: ") + path);
}

void FakeBluez::Connect(const QDBusMessage& message, const FakeDevice& device)
{
    QDBusConnection connection(connectionName_);
    // The ConnectProfile argument is the UUID of the profile to connect.
    const QString uuid = message.arguments().value(0).toString();
    RegisteredProfile profile;
    {
        std::lock_guard lock(mutex_);
        // The first active profile of the same sender with that UUID is used; if there is none,
        // the call fails with NotAvailable.
        const auto found = std::find_if(profiles_.begin(), profiles_.end(), [&](const RegisteredProfile& p) {
            return p.active && p.owner == message.service() && p.uuid == uuid;
        });
        if (found == profiles_.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.NotAvailable"), QStringLiteral("No profile")));
            return;
        }
        profile = *found;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.Failed"), QStringLiteral("socketpair")));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(profile.owner, profile.path, QStringLiteral("org.bluez.Profile1"),
                                                       QStringLiteral("NewConnection"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(device.path)),
                       QVariant::fromValue(QDBusUnixFileDescriptor(ends[0])), QVariantMap{}});
    ::close(ends[0]);  // the message holds its own copy
    // The device end is ready before the profile hears of the link: the product may use the link
    // as soon as NewConnection reaches it, before this call returns.
    if (device.peer) {
        // The peer callback takes the device end and keeps it, even when NewConnection later
        // fails.
        device.peer(ends[1]);
    } else {
        std::lock_guard lock(mutex_);
        // Only one device end is kept: an earlier one not yet taken is closed and replaced.
        if (deviceEnd_ >= 0) ::close(deviceEnd_);
        deviceEnd_ = ends[1];
    }
    {
        // Recorded before the call, so that a RequestDisconnection or Release issued while
        // NewConnection is still in progress finds the link.
        std::lock_guard lock(mutex_);
        connectedProfiles_[device.path] = profile;
    }
    // Blocks this worker for up to 5 s without the lock, so Handle keeps serving the calls the
    // program makes meanwhile.
    const QDBusMessage answer = connection.call(call, QDBus::Block, 5000);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        {
            std::lock_guard lock(mutex_);
            connectedProfiles_.erase(device.path);
            // The stored end is cleared only if it is still this one; the error text of the failed
            // NewConnection becomes the ConnectProfile error.
            if (!device.peer && deviceEnd_ == ends[1]) deviceEnd_ = -1;
        }
        if (!device.peer) ::close(ends[1]);
        connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.Failed"), answer.errorMessage()));
        return;
    }
    connection.send(message.createReply());
}

bool FakeBluez::RequestDisconnection(const QString& devicePath)
{
    // Asks the profile holding the device's link to disconnect it; false when no profile is found
    // or the call does not succeed.
    return CallConnectedProfile(devicePath, QStringLiteral("RequestDisconnection"),
                                {QVariant::fromValue(QDBusObjectPath(devicePath))}, false);
}

bool FakeBluez::Release(const QString& devicePath)
{
    // Calls Release on the profile and withdraws it, so a later ConnectProfile finds no profile
    // until it registers again.
    return CallConnectedProfile(devicePath, QStringLiteral("Release"), {}, true);
}

bool FakeBluez::CallConnectedProfile(const QString& devicePath, const QString& method, const QVariantList& arguments,
                                     bool withdraw)
{
    RegisteredProfile profile;
    {
        std::lock_guard lock(mutex_);
        // A link made through Connect takes precedence over held calls.
        const auto found = connectedProfiles_.find(devicePath);
        if (found != connectedProfiles_.end()) {
            profile = found->second;
        } else {
            // No link yet: the profile that a held ConnectProfile of the device waits for.
            const auto held = std::find_if(held_.rbegin(), held_.rend(),
                                           [&](const QDBusMessage& m) { return m.path() == devicePath; });
            if (held == held_.rend()) return false;
            const QString uuid = held->arguments().value(0).toString();
            // The newest held call for the device and the newest matching active profile are used,
            // both searched from the back.
            const auto waiting = std::find_if(profiles_.rbegin(), profiles_.rend(), [&](const RegisteredProfile& p) {
                return p.active && p.owner == held->service() && p.uuid == uuid;
            });
            if (waiting == profiles_.rend()) return false;
            profile = *waiting;
        }
        // Release withdraws every entry of that owner and path, whatever its UUID, before the call
        // is made.
        if (withdraw)
            for (auto& p : profiles_)
                if (p.path == profile.path && p.owner == profile.owner) p.active = false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(profile.owner, profile.path, QStringLiteral("org.bluez.Profile1"), method);
    call.setArguments(arguments);
    // True only for a method reply within 5 s; an error reply or a timeout gives false.
    return QDBusConnection(connectionName_).call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace testsupport
