// BlueZ over D-Bus.
//
// Threads: the backend is called from worker threads (the connection task) and now and then from
// the UI thread. Every D-Bus call is a blocking call with a short timeout made on the caller's
// thread through one private connection per adapter; Qt's D-Bus thread does the socket I/O, so
// no caller needs an event loop and a blocked UI thread holds nothing up. The only objects we
// export, the org.bluez.Profile1 objects that receive the RFCOMM descriptor, live on a thread of
// the adapter's own that runs nothing but an event loop; they hand the descriptor to the waiting
// connect through a mutex and a condition variable.
//
// Connect: register a client profile for the service UUID at a fresh object path, ask the device
// to connect that profile (an asynchronous call, so that the wait can watch for a close of the
// socket and for the program's shutdown), take the descriptor from NewConnection. The data path
// is FdSocket on that descriptor. The profile stays registered for as long as the link is open:
// bluetoothd forgets a connection whose profile is unregistered (and closes its own copy of the
// socket), and only a registered profile hears from it that the link goes (RequestDisconnection,
// Release), which drops our link as the device's going away would. The profile is unregistered
// once the program closes the socket, or when the socket goes; bluetoothd hears of it before any
// later call of ours, and the adapter's end waits for the last of these answers at program exit.

#include "platform/BluezBackend.h"

#include "platform/Time.h"
#include "platform/Ui.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform::bt {

namespace {

const QString BluezService = QStringLiteral("org.bluez");
const QString AdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString DeviceInterface = QStringLiteral("org.bluez.Device1");
const QString ProfileManagerInterface = QStringLiteral("org.bluez.ProfileManager1");
const QString ProfileInterface = QStringLiteral("org.bluez.Profile1");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// D-Bus timeouts, in real milliseconds: they bound how long bluetoothd may take to answer.
constexpr int QueryTimeoutMs = 3000;     // object list, properties
constexpr int CallTimeoutMs = 10000;     // powering on, registering a profile
constexpr int CleanupTimeoutMs = 2000;   // unregistering a profile, stopping discovery
// Program milliseconds a connect may take, and how long the descriptor may lag behind a
// successful ConnectProfile.
constexpr int ConnectTimeoutMs = 20000;
constexpr int HandoverGraceMs = 5000;
// How often a waiting connect looks at Close and at the program's shutdown (real time).
constexpr auto WaitSlice = std::chrono::milliseconds(20);

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

std::mutex g_testingMutex;
QString g_busAddress;  // empty: the system bus
std::function<void()> g_descriptorTaken;  // empty: none

QString BusAddress()
{
    std::lock_guard lock(g_testingMutex);
    return g_busAddress;
}

void DescriptorTaken()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(g_testingMutex);
        hook = g_descriptorTaken;
    }
    if (hook) hook();
}

// A readable message for a D-Bus error reply.
QString ErrorText(const QString& name, const QString& message)
{
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("The Bluetooth service (bluetoothd) is not running");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("The Bluetooth service did not answer");
    if (!message.isEmpty()) return message;
    return name.isEmpty() ? QStringLiteral("Unknown Bluetooth error") : name;
}

QString ServiceName(const QUuid& uuid)
{
    // Bluetooth base UUID 0000xxxx-0000-1000-8000-00805F9B34FB: name a few common classes.
    static const QUuid base{QStringLiteral("{00000000-0000-1000-8000-00805F9B34FB}")};
    if (uuid.data2 != base.data2 || uuid.data3 != base.data3 ||
        std::memcmp(uuid.data4, base.data4, sizeof uuid.data4) != 0 || uuid.data1 > 0xFFFF)
        return {};
    switch (uuid.data1) {
    case 0x1101: return QStringLiteral("Serial Port");
    case 0x1103: return QStringLiteral("Dialup Networking");
    case 0x1105: return QStringLiteral("OBEX Object Push");
    case 0x1106: return QStringLiteral("OBEX File Transfer");
    case 0x1108: return QStringLiteral("Headset");
    case 0x110A: return QStringLiteral("Audio Source");
    case 0x110B: return QStringLiteral("Audio Sink");
    case 0x110E: return QStringLiteral("A/V Remote Control");
    case 0x111E: return QStringLiteral("Handsfree");
    case 0x1124: return QStringLiteral("Human Interface Device");
    case 0x1200: return QStringLiteral("PnP Information");
    default: return {};
    }
}

std::vector<Service> ServicesFromUuids(const QStringList& uuids)
{
    std::vector<Service> services;
    for (const QString& text : uuids) {
        const QUuid uuid = QUuid::fromString(text);
        if (uuid.isNull()) continue;
        services.push_back(Service{ServiceName(uuid), uuid});
    }
    return services;
}

QStringList ToStringList(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>());
    return value.toStringList();
}

// What bluetoothd's object manager listed.
struct BluezObjects {
    ManagedObjects objects;
    QString adapterPath;  // the first adapter; empty when there is none
    bool powered = false;
};

// The D-Bus side of one adapter object: the private bus connection, the thread of the exported
// profile objects and the calls to org.bluez. Shared with the devices and sockets it made.
class Bus {
public:
    Bus()
        : name_(QStringLiteral("tps-bluez-%1").arg(counter_.fetch_add(1))),
          address_(BusAddress())
    {
        thread_.setObjectName(QStringLiteral("BlueZ profiles"));
        thread_.start();
    }

    ~Bus()
    {
        // The profiles unregistered on the way out reach bluetoothd before the connection goes.
        std::vector<QDBusPendingCall> pending;
        {
            std::lock_guard lock(mutex_);
            pending.swap(pendingUnregistrations_);
        }
        for (QDBusPendingCall& call : pending) call.waitForFinished();  // each within its own timeout
        {
            std::lock_guard lock(mutex_);
            if (connection_) {
                connection_.reset();
                QDBusConnection::disconnectFromBus(name_);
            }
        }
        thread_.quit();
        thread_.wait();
    }

    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // The connection, made on first use and again after a failure; BluetoothError without a bus.
    QDBusConnection Connection()
    {
        std::lock_guard lock(mutex_);
        if (connection_ && connection_->isConnected()) return *connection_;
        if (connection_) {
            connection_.reset();
            QDBusConnection::disconnectFromBus(name_);
        }
        QDBusConnection connection = address_.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name_)
            : QDBusConnection::connectToBus(address_, name_);
        if (!connection.isConnected()) {
            const QString reason = connection.lastError().message();
            QDBusConnection::disconnectFromBus(name_);
            throw BluetoothError(reason.isEmpty() ? QStringLiteral("The system bus is not available")
                                                  : QStringLiteral("The system bus is not available: %1").arg(reason));
        }
        connection_ = connection;
        return connection;
    }

    QThread* ProfileThread() { return &thread_; }

    // Unregisters a client profile: waiting for bluetoothd's answer, or not (the call then goes
    // out at once, ahead of any later call on the connection). Failures are of no consequence:
    // bluetoothd also drops the profiles of a program that leaves the bus.
    void UnregisterProfile(const QString& path, bool wait)
    {
        const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(path))};
        try {
            if (wait) {
                Call(QStringLiteral("/org/bluez"), ProfileManagerInterface, QStringLiteral("UnregisterProfile"), arguments,
                     CleanupTimeoutMs);
                return;
            }
            QDBusMessage message = QDBusMessage::createMethodCall(BluezService, QStringLiteral("/org/bluez"),
                                                                  ProfileManagerInterface, QStringLiteral("UnregisterProfile"));
            message.setArguments(arguments);
            QDBusPendingCall call = Connection().asyncCall(message, CleanupTimeoutMs);
            std::lock_guard lock(mutex_);
            std::erase_if(pendingUnregistrations_, [](const QDBusPendingCall& c) { return c.isFinished(); });
            pendingUnregistrations_.push_back(std::move(call));
        } catch (...) {
        }
    }

    // Calls a method of org.bluez and waits for the answer; BluetoothError on an error reply.
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments, int timeoutMs)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(BluezService, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = Connection().call(message, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw BluetoothError(ErrorText(reply.errorName(), reply.errorMessage()));
        return reply;
    }

    // The object list of bluetoothd; BluetoothError when it cannot be had.
    BluezObjects Objects()
    {
        const QDBusMessage reply = Call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                        QStringLiteral("GetManagedObjects"), {}, QueryTimeoutMs);
        if (reply.arguments().isEmpty() || reply.arguments().first().metaType() != QMetaType::fromType<QDBusArgument>())
            throw BluetoothError(QStringLiteral("The Bluetooth service gave an unreadable object list"));
        BluezObjects result;
        result.objects = qdbus_cast<ManagedObjects>(reply.arguments().first().value<QDBusArgument>());
        for (auto it = result.objects.cbegin(); it != result.objects.cend(); ++it) {
            const auto adapter = it.value().constFind(AdapterInterface);
            if (adapter == it.value().cend()) continue;
            result.adapterPath = it.key().path();
            result.powered = adapter->value(QStringLiteral("Powered")).toBool();
            break;
        }
        return result;
    }

    // The object list, or nothing when the bus, the service or the list is not there.
    std::optional<BluezObjects> TryObjects()
    {
        try {
            return Objects();
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    static inline std::atomic<int> counter_{0};
    const QString name_;
    const QString address_;
    std::mutex mutex_;
    std::optional<QDBusConnection> connection_;
    std::vector<QDBusPendingCall> pendingUnregistrations_;
    QThread thread_;
};

// ---- connecting ---------------------------------------------------------------------------

// What a profile object shares with the connect that waits for its descriptor and, once the
// link is open, with the socket that carries it.
struct Handover {
    std::mutex mutex;
    std::condition_variable arrived;
    QString devicePath;
    int fd = -1;
    bool waiting = true;  // false once the connect has given up or taken the descriptor
    bool released = false;      // bluetoothd withdrew the profile (Release)
    bool disconnected = false;  // bluetoothd asked for the link to go (RequestDisconnection)
    FdSocket* link = nullptr;   // the socket of the open link, while it exists
};

// Closes the link the way the device's going away closes it: a receive finds the end of the
// stream and a send fails, while the socket still counts as open (the program did not close it).
void DropLink(Handover& handover)
{
    handover.disconnected = true;
    if (handover.link) handover.link->Hangup();
}

// Counts the profile objects made. Each is made on a connecting thread and reaches the profile
// thread through Qt D-Bus's own locks, which the thread checker cannot see into; the profile
// thread reads this count before it touches an object, so that the hand-over is one it sees.
std::atomic<int> g_profilesMade{0};

// An org.bluez.Profile1 object; lives on the Bus's profile thread.
class ProfileObject final : public QDBusVirtualObject {
public:
    explicit ProfileObject(std::shared_ptr<Handover> handover) : handover_(std::move(handover)) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.bluez.Profile1\">"
            "<method name=\"Release\"/>"
            "<method name=\"NewConnection\"><arg type=\"o\" direction=\"in\"/><arg type=\"h\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/></method>"
            "<method name=\"RequestDisconnection\"><arg type=\"o\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != ProfileInterface) return false;
        (void)g_profilesMade.load(std::memory_order_acquire);
        const QString member = message.member();
        if (member == QLatin1String("NewConnection")) {
            const QString error = TakeConnection(message);
            connection.send(error.isEmpty() ? message.createReply()
                                            : message.createErrorReply(QStringLiteral("org.bluez.Error.Rejected"), error));
            return true;
        }
        if (member == QLatin1String("Release")) {
            // The profile is gone, and with it the link it brought.
            {
                std::lock_guard lock(handover_->mutex);
                handover_->released = true;
                DropLink(*handover_);
            }
            handover_->arrived.notify_all();
        } else if (member == QLatin1String("RequestDisconnection")) {
            std::lock_guard lock(handover_->mutex);
            DropLink(*handover_);
        } else {
            return false;
        }
        if (message.isReplyRequired()) connection.send(message.createReply());
        return true;
    }

private:
    // Keeps a copy of the descriptor for the connect; an error text when it is not wanted.
    QString TakeConnection(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 2) return QStringLiteral("Bad arguments");
        const QString device = args.at(0).value<QDBusObjectPath>().path();
        const QDBusUnixFileDescriptor descriptor = args.at(1).value<QDBusUnixFileDescriptor>();
        if (!descriptor.isValid()) return QStringLiteral("No descriptor");
        {
            std::lock_guard lock(handover_->mutex);
            if (!handover_->waiting || handover_->fd >= 0) return QStringLiteral("No connection is awaited");
            if (device != handover_->devicePath) return QStringLiteral("Unexpected device");
            // The descriptor object closes its own copy.
            handover_->fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
            if (handover_->fd < 0) return QStringLiteral("Cannot take the descriptor");
        }
        handover_->arrived.notify_all();
        return {};
    }

    std::shared_ptr<Handover> handover_;
};

// The path of a new profile object, made once the object is: the count goes up after it.
QString NextProfilePath()
{
    return QStringLiteral("/org/tpsconfigurator/profile%1").arg(g_profilesMade.fetch_add(1, std::memory_order_acq_rel));
}

// A client profile offered on the bus and registered with bluetoothd. bluetoothd keeps its
// record of a connection only while the connection's profile is registered, so the profile of
// an open link stays registered until the link is closed.
class ProfileRegistration {
public:
    ProfileRegistration(std::shared_ptr<Bus> bus, QDBusConnection connection, QString path, ProfileObject* profile,
                        std::shared_ptr<Handover> handover)
        : bus_(std::move(bus)), connection_(std::move(connection)), path_(std::move(path)), profile_(profile),
          handover_(std::move(handover))
    {
    }
    ~ProfileRegistration() { Withdraw(false); }
    ProfileRegistration(const ProfileRegistration&) = delete;
    ProfileRegistration& operator=(const ProfileRegistration&) = delete;

    const std::shared_ptr<Handover>& Shared() const { return handover_; }
    void SetRegistered() { registered_ = true; }

    // Unregisters the profile (unless bluetoothd withdrew it itself) and takes the object off the
    // bus; a descriptor that nobody took is closed. Waits for bluetoothd's answer or not; a
    // second call does nothing.
    void Withdraw(bool wait)
    {
        if (withdrawn_.exchange(true)) return;
        bool released = false;
        {
            std::lock_guard lock(handover_->mutex);
            handover_->waiting = false;
            if (handover_->fd >= 0) ::close(handover_->fd);
            handover_->fd = -1;
            handover_->link = nullptr;
            released = handover_->released;
        }
        if (registered_ && !released) bus_->UnregisterProfile(path_, wait);
        connection_.unregisterObject(path_);
        profile_->deleteLater();
    }

private:
    std::shared_ptr<Bus> bus_;
    QDBusConnection connection_;
    QString path_;
    ProfileObject* profile_;
    std::shared_ptr<Handover> handover_;
    bool registered_ = false;
    std::atomic<bool> withdrawn_{false};
};

struct OpenedLink {
    int fd = -1;
    std::unique_ptr<ProfileRegistration> profile;  // registered for as long as the link is open
};

// Opens an RFCOMM link to the device's service through a client profile and returns the
// blocking descriptor with the profile's registration. Gives up when cancel is set or the
// program closes; a failed attempt leaves no profile registered.
OpenedLink OpenRfcomm(const std::shared_ptr<Bus>& bus, const QString& devicePath, const QString& label,
                      const QUuid& uuid, bool secure, const std::atomic<bool>& cancel)
{
    QDBusConnection connection = bus->Connection();
    const QString uuidText = uuid.toString(QUuid::WithoutBraces).toLower();

    auto handover = std::make_shared<Handover>();
    handover->devicePath = devicePath;
    auto* profile = new ProfileObject(handover);
    profile->moveToThread(bus->ProfileThread());
    const QString profilePath = NextProfilePath();
    if (!connection.registerVirtualObject(profilePath, profile)) {
        profile->deleteLater();
        throw BluetoothError(QStringLiteral("Cannot offer the Bluetooth profile on the bus"));
    }
    // Whatever way a failed attempt ends, the profile goes at once.
    auto registration = std::make_unique<ProfileRegistration>(bus, connection, profilePath, profile, handover);
    struct FailedAttempt {
        std::unique_ptr<ProfileRegistration>& registration;
        ~FailedAttempt()
        {
            if (registration) registration->Withdraw(true);
        }
    } failed{registration};

    QVariantMap options;
    options.insert(QStringLiteral("Name"), QStringLiteral("TPS configurator"));
    options.insert(QStringLiteral("Role"), QStringLiteral("client"));
    options.insert(QStringLiteral("RequireAuthentication"), secure);
    options.insert(QStringLiteral("RequireAuthorization"), secure);
    options.insert(QStringLiteral("AutoConnect"), false);
    try {
        bus->Call(QStringLiteral("/org/bluez"), ProfileManagerInterface, QStringLiteral("RegisterProfile"),
                  {QVariant::fromValue(QDBusObjectPath(profilePath)), uuidText, options}, CallTimeoutMs);
    } catch (const BluetoothError& e) {
        throw BluetoothError(QStringLiteral("Connection to %1 failed: the Bluetooth service refused the profile (%2)")
                                 .arg(label, QString::fromUtf8(e.what())));
    }
    registration->SetRegistered();

    QDBusMessage request = QDBusMessage::createMethodCall(BluezService, devicePath, DeviceInterface,
                                                          QStringLiteral("ConnectProfile"));
    request.setArguments({uuidText});
    const QDBusPendingCall pending = connection.asyncCall(request, RealMs(ConnectTimeoutMs) + 1000);

    const Stopwatch watch = Stopwatch::StartNew();
    qint64 deadline = ConnectTimeoutMs;
    bool answered = false;
    std::unique_lock lock(handover->mutex);
    for (;;) {
        if (handover->fd >= 0) {
            const int fd = handover->fd;
            handover->fd = -1;
            handover->waiting = false;
            lock.unlock();
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            OpenedLink opened;
            opened.fd = fd;
            opened.profile = std::move(registration);
            return opened;
        }
        if (cancel.load() || ui::IsAbandoned()) throw BluetoothError(QStringLiteral("Connection cancelled"));
        if (handover->released)
            throw BluetoothError(QStringLiteral("Connection to %1 failed: the Bluetooth service withdrew the profile").arg(label));
        if (!answered && pending.isFinished()) {
            const QDBusMessage reply = pending.reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
                if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
                    throw BluetoothError(QStringLiteral("Connection to %1 timed out").arg(label));
                throw BluetoothError(QStringLiteral("Connection to %1 failed: %2")
                                         .arg(label, ErrorText(reply.errorName(), reply.errorMessage())));
            }
            // Connected; the descriptor is on its way.
            answered = true;
            deadline = std::min<qint64>(deadline, watch.ElapsedMs() + HandoverGraceMs);
        }
        if (watch.ElapsedMs() >= deadline) {
            if (answered)
                throw BluetoothError(QStringLiteral("Connection to %1 failed: the Bluetooth service handed over no connection").arg(label));
            throw BluetoothError(QStringLiteral("Connection to %1 timed out").arg(label));
        }
        handover->arrived.wait_for(lock, WaitSlice);
    }
}

// A descriptor socket on a link that a client profile brought. Its Close also abandons a
// connect under way; the profile stays registered until the link is closed (by the program, or
// when the socket goes), and bluetoothd's RequestDisconnection or Release drops the link as the
// device's going away would.
class BluezSocket final : public FdSocket {
public:
    BluezSocket(std::shared_ptr<Bus> bus, QString devicePath, QString label, QUuid service, bool secure)
        : FdSocket([this] { return Open(); }), bus_(std::move(bus)), devicePath_(std::move(devicePath)),
          label_(std::move(label)), service_(service), secure_(secure)
    {
    }

    ~BluezSocket() override { Close(); }

    void Connect() override
    {
        cancel_.store(false);
        FdSocket::Connect();
        if (cancel_.load()) {  // closed while the descriptor was being handed over
            Close();
            throw BluetoothError(QStringLiteral("Connection cancelled"));
        }
        std::lock_guard lock(profileMutex_);
        if (!profile_) return;
        // From here on bluetoothd's word on the link reaches it; a word that came while the
        // descriptor was on its way takes effect now.
        Handover& handover = *profile_->Shared();
        std::lock_guard handoverLock(handover.mutex);
        handover.link = this;
        if (handover.disconnected) Hangup();
    }

    void Close() override
    {
        cancel_.store(true);
        FdSocket::Close();
        std::unique_ptr<ProfileRegistration> profile;
        {
            std::lock_guard lock(profileMutex_);
            profile = std::move(profile_);
        }
        if (profile) profile->Withdraw(false);  // the link is closed: the profile may go
    }

private:
    int Open()
    {
        OpenedLink opened = OpenRfcomm(bus_, devicePath_, label_, service_, secure_, cancel_);
        DescriptorTaken();
        std::unique_ptr<ProfileRegistration> previous;
        {
            std::lock_guard lock(profileMutex_);
            previous = std::exchange(profile_, std::move(opened.profile));
        }
        if (previous) previous->Withdraw(false);
        return opened.fd;
    }

    const std::shared_ptr<Bus> bus_;
    const QString devicePath_;
    const QString label_;
    const QUuid service_;
    const bool secure_;
    std::atomic<bool> cancel_{false};
    std::mutex profileMutex_;
    std::unique_ptr<ProfileRegistration> profile_;
};

// ---- devices and the adapter ---------------------------------------------------------------

QString AddressOf(const QString& path, const QVariantMap& properties)
{
    QString address = properties.value(QStringLiteral("Address")).toString();
    if (address.isEmpty()) {  // .../dev_00_11_22_33_44_55
        address = path.section(QLatin1Char('/'), -1);
        if (address.startsWith(QLatin1String("dev_"))) address = address.mid(4).replace(QLatin1Char('_'), QLatin1Char(':'));
    }
    return address.toUpper();
}

class BluezDevice final : public Device {
public:
    BluezDevice(std::shared_ptr<Bus> bus, QString path, QString address, QString name)
        : bus_(std::move(bus)), path_(std::move(path)), address_(std::move(address)), name_(std::move(name))
    {
    }

    QString Address() const override { return address_; }
    QString Name() const override { return name_; }
    const QString& Path() const { return path_; }

    std::vector<Service> Services() override
    {
        const QDBusMessage reply = bus_->Call(path_, PropertiesInterface, QStringLiteral("Get"),
                                              {DeviceInterface, QStringLiteral("UUIDs")}, QueryTimeoutMs);
        if (reply.arguments().isEmpty()) throw BluetoothError(QStringLiteral("The Bluetooth service gave no service list"));
        return ServicesFromUuids(ToStringList(reply.arguments().first().value<QDBusVariant>().variant()));
    }

private:
    std::shared_ptr<Bus> bus_;
    QString path_;
    QString address_;
    QString name_;
};

class BluezAdapter final : public Adapter {
public:
    BluezAdapter() : bus_(std::make_shared<Bus>()) {}

    bool Present() override
    {
        const auto objects = bus_->TryObjects();
        return objects && !objects->adapterPath.isEmpty();
    }

    bool Enabled() override
    {
        const auto objects = bus_->TryObjects();
        return objects && objects->powered;
    }

    void Enable() override
    {
        const BluezObjects objects = bus_->Objects();
        if (objects.adapterPath.isEmpty()) throw BluetoothError(QStringLiteral("No Bluetooth adapter"));
        if (objects.powered) return;
        try {
            bus_->Call(objects.adapterPath, PropertiesInterface, QStringLiteral("Set"),
                       {AdapterInterface, QStringLiteral("Powered"), QVariant::fromValue(QDBusVariant(true))},
                       CallTimeoutMs);
        } catch (const BluetoothError& e) {
            throw BluetoothError(QStringLiteral("Cannot switch Bluetooth on: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    void Discover(int ms) override
    {
        const auto objects = bus_->TryObjects();
        if (!objects || objects->adapterPath.isEmpty() || !objects->powered) return;  // nothing to look with
        try {
            bus_->Call(objects->adapterPath, AdapterInterface, QStringLiteral("StartDiscovery"), {}, QueryTimeoutMs);
        } catch (const BluetoothError&) {
            // Already discovering, or not possible now: the wait is harmless either way.
        }
        const Stopwatch watch = Stopwatch::StartNew();
        while (!ui::IsAbandoned()) {
            const qint64 left = ms - watch.ElapsedMs();
            if (left <= 0) break;
            Sleep(static_cast<int>(std::min<qint64>(left, 50)));
        }
        try {
            bus_->Call(objects->adapterPath, AdapterInterface, QStringLiteral("StopDiscovery"), {}, CleanupTimeoutMs);
        } catch (const BluetoothError&) {
        }
    }

    std::optional<std::vector<DevicePtr>> PairedDevices() override
    {
        const auto objects = bus_->TryObjects();
        if (!objects || objects->adapterPath.isEmpty() || !objects->powered) return std::nullopt;
        std::vector<DevicePtr> devices;
        const QString prefix = objects->adapterPath + QLatin1Char('/');
        for (auto it = objects->objects.cbegin(); it != objects->objects.cend(); ++it) {
            const auto device = it.value().constFind(DeviceInterface);
            if (device == it.value().cend()) continue;
            const QString path = it.key().path();
            const QString adapter = device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path();
            if (adapter.isEmpty() ? !path.startsWith(prefix) : adapter != objects->adapterPath) continue;
            if (!device->value(QStringLiteral("Paired")).toBool()) continue;
            QString name = device->value(QStringLiteral("Alias")).toString();
            if (name.isEmpty()) name = device->value(QStringLiteral("Name")).toString();
            devices.push_back(std::make_shared<BluezDevice>(bus_, path, AddressOf(path, *device), name));
        }
        return devices;
    }

    std::unique_ptr<Socket> CreateClientSocket(const DevicePtr& device, const QUuid& service, bool secure) override
    {
        if (!device) throw BluetoothError(QStringLiteral("No device to connect to"));
        const auto* ours = dynamic_cast<const BluezDevice*>(device.get());
        const QString path = ours ? ours->Path() : FindDevicePath(device->Address());
        const QString label = device->Name().isEmpty() ? device->Address()
                                                       : QStringLiteral("%1 (%2)").arg(device->Name(), device->Address());
        return std::make_unique<BluezSocket>(bus_, path, label, service, secure);
    }

private:
    // The object path of a device given by address (one that another backend listed).
    QString FindDevicePath(const QString& address)
    {
        const BluezObjects objects = bus_->Objects();
        for (auto it = objects.objects.cbegin(); it != objects.objects.cend(); ++it) {
            const auto device = it.value().constFind(DeviceInterface);
            if (device != it.value().cend() && AddressOf(it.key().path(), *device) == address.toUpper())
                return it.key().path();
        }
        throw BluetoothError(QStringLiteral("Bluetooth device %1 is not known").arg(address));
    }

    std::shared_ptr<Bus> bus_;
};

}  // namespace

std::unique_ptr<Adapter> CreateBlueZAdapter() { return std::make_unique<BluezAdapter>(); }

namespace testing {
void SetBusAddress(const QString& address)
{
    std::lock_guard lock(g_testingMutex);
    g_busAddress = address;
}

void SetDescriptorTakenHook(std::function<void()> hook)
{
    std::lock_guard lock(g_testingMutex);
    g_descriptorTaken = std::move(hook);
}
}  // namespace testing

}  // namespace platform::bt
