// The BlueZ backend against a stand-in bluetoothd on a private bus: from the paired list to the
// bytes on a socket pair, the client profile's life along its link's, and the whole program
// losing and finding the converter again over it, with stops pressed on the way.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "live/LogThread.h"
#include "platform/BluezBackend.h"
#include "platform/Chart.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "settings/Table.h"
#include "support/ConverterEmulator.h"
#include "support/FakeBluez.h"
#include "support/LinkTestKit.h"
#include "support/WindowFixture.h"

#include <QChartView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::bt::BluetoothError;
using platform::bt::DevicePtr;
using platform::bt::SerialPortUuid;
using testsupport::FakeBluez;
using testsupport::FakeDevice;

namespace {

const QString ConverterPath = QStringLiteral("/org/bluez/hci0/dev_00_18_E4_35_03_3C");
const QString PhonePath = QStringLiteral("/org/bluez/hci0/dev_0A_50_46_11_22_33");
const QString Spp = QStringLiteral("00001101-0000-1000-8000-00805f9b34fb");
const QString AudioSink = QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb");

FakeDevice Paired(const QString& path, const QString& address, const QString& name, const QString& alias,
                  const QStringList& uuids)
{
    FakeDevice device;
    device.path = path;
    device.address = address;
    device.name = name;
    device.alias = alias;
    device.uuids = uuids;
    return device;
}

// The converter, a phone with an alias, an unpaired speaker and a device of a second adapter.
std::vector<FakeDevice> Devices()
{
    FakeDevice unpaired = Paired(QStringLiteral("/org/bluez/hci0/dev_11_22_33_44_55_66"), QStringLiteral("11:22:33:44:55:66"),
                                 QStringLiteral("Speaker"), {}, {AudioSink});
    unpaired.paired = false;
    return {
        Paired(ConverterPath, QStringLiteral("00:18:e4:35:03:3c"), QStringLiteral("TPS-Converter"), {}, {Spp}),
        Paired(PhonePath, QStringLiteral("0A:50:46:11:22:33"), QStringLiteral("Pocketphone 7"), QStringLiteral("My phone"),
               {AudioSink, QStringLiteral("{0000111f-0000-1000-8000-00805f9b34fb}"), Spp}),
        unpaired,
        Paired(QStringLiteral("/org/bluez/hci1/dev_66_55_44_33_22_11"), QStringLiteral("66:55:44:33:22:11"),
               QStringLiteral("Elsewhere"), {}, {Spp}),
    };
}

QString Message(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Starts fn on a thread of its own, as the connection task runs it; what it throws lands in error
// once the thread is joined.
std::thread Aside(std::function<void()> fn, std::exception_ptr& error)
{
    return std::thread([fn = std::move(fn), &error] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
    });
}

// Runs fn on a thread of its own and returns what it threw.
std::exception_ptr OnWorker(const std::function<void()>& fn)
{
    std::exception_ptr error;
    Aside(fn, error).join();
    return error;
}

// Reads exactly n bytes from the device's end (or what came within 5 s).
QByteArray ReadDevice(int fd, qsizetype n)
{
    QByteArray data;
    while (data.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char buffer[256];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        data.append(buffer, got);
    }
    return data;
}

// True when the other end closes the link within 5 s.
bool SeesEnd(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class BluezBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus_.Address().isEmpty()) << "No private D-Bus daemon: " << bus_.Error().toStdString();
        platform::bt::testing::SetBusAddress(bus_.Address());
        platform::testing::SetTimeScale(0.01);
    }

    void TearDown() override
    {
        platform::bt::testing::SetDescriptorTakenHook({});
        platform::bt::testing::SetBusAddress({});
        platform::testing::SetTimeScale(1.0);
    }

    FakeBluez& StartBluez(std::vector<FakeDevice> devices = Devices())
    {
        bluez_.reset();  // one org.bluez at a time
        bluez_ = std::make_unique<FakeBluez>(bus_.Address());
        EXPECT_TRUE(bluez_->Ok()) << "the stand-in org.bluez did not come up";
        bluez_->SetDevices(std::move(devices));
        return *bluez_;
    }

    static DevicePtr Find(platform::bt::Adapter& adapter, const QString& address)
    {
        const auto devices = adapter.PairedDevices();
        if (devices)
            for (const auto& device : *devices)
                if (device->Address() == address) return device;
        ADD_FAILURE() << "no paired device " << address.toStdString();
        return nullptr;
    }

    testsupport::PrivateBus bus_;
    std::unique_ptr<FakeBluez> bluez_;
};

TEST_F(BluezBackendTest, PairedDevicesOfTheFirstAdapterWithTheirServices)
{
    FakeBluez& bluez = StartBluez();
    const auto adapter = platform::bt::CreateBlueZAdapter();
    EXPECT_TRUE(adapter->Present());
    EXPECT_TRUE(adapter->Enabled());

    const auto devices = adapter->PairedDevices();
    ASSERT_TRUE(devices.has_value());
    std::map<std::string, std::string> names;
    for (const auto& device : *devices) names[device->Address().toStdString()] = device->Name().toStdString();
    // Unpaired devices and those of another adapter are left out; the alias wins over the name.
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"00:18:E4:35:03:3C", "TPS-Converter"},
                                                         {"0A:50:46:11:22:33", "My phone"}}));

    const DevicePtr phone = Find(*adapter, QStringLiteral("0A:50:46:11:22:33"));
    ASSERT_TRUE(phone);
    const auto services = phone->Services();
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[0].Uuid, QUuid(QStringLiteral("{0000110B-0000-1000-8000-00805F9B34FB}")));
    EXPECT_EQ(services[1].Uuid, QUuid(QStringLiteral("{0000111F-0000-1000-8000-00805F9B34FB}")));
    EXPECT_EQ(services[2].Uuid, SerialPortUuid);
    EXPECT_EQ(services[2].Name, QStringLiteral("Serial Port"));
    EXPECT_EQ(platform::bt::ClassIdText(services[2].Uuid), QStringLiteral("00001101"));

    // The services are asked afresh each time; a device that has gone fails the query.
    bluez.SetUuids(PhonePath, {});
    EXPECT_TRUE(phone->Services().empty());
    bluez.SetDevices({});
    EXPECT_THROW(phone->Services(), BluetoothError);
    const auto none = adapter->PairedDevices();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST_F(BluezBackendTest, ConnectedSocketCarriesBytesBothWays)
{
    FakeBluez& bluez = StartBluez();
    const auto adapter = platform::bt::CreateBlueZAdapter();
    const DevicePtr converter = Find(*adapter, QStringLiteral("00:18:E4:35:03:3C"));
    ASSERT_TRUE(converter);
    const auto socket = adapter->CreateClientSocket(converter, SerialPortUuid, false);
    EXPECT_FALSE(socket->IsConnected());

    const auto error = OnWorker([&] { socket->Connect(); });
    ASSERT_FALSE(error) << Message(error).toStdString();
    EXPECT_TRUE(socket->IsConnected());

    // A client profile for the serial port without security, registered while the link is open.
    const auto profiles = bluez.Profiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].uuid, Spp);
    EXPECT_EQ(profiles[0].options.value(QStringLiteral("Role")).toString(), QStringLiteral("client"));
    EXPECT_EQ(profiles[0].options.value(QStringLiteral("RequireAuthentication")), QVariant(false));
    EXPECT_EQ(profiles[0].options.value(QStringLiteral("RequireAuthorization")), QVariant(false));
    // bluetoothd would otherwise connect the profile by itself whenever the converter shows up.
    EXPECT_EQ(profiles[0].options.value(QStringLiteral("AutoConnect")), QVariant(false));
    EXPECT_TRUE(profiles[0].active);

    const int device = bluez.TakeDeviceEnd();
    ASSERT_GE(device, 0);
    socket->Send(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(ReadDevice(device, 8), QByteArrayLiteral("fiusfiuv"));

    const QByteArray reply("\x00\x11\xfe", 3);
    ASSERT_EQ(::send(device, reply.constData(), reply.size(), MSG_NOSIGNAL), reply.size());
    EXPECT_EQ(socket->Receive(2000), reply);
    EXPECT_TRUE(socket->Receive(50).isEmpty());

    ::close(device);
    EXPECT_THROW(socket->Receive(2000), BluetoothError);
}

// How an open link ends: the program closes it, or the program ends (the socket and the adapter
// go). Either way the profile stays registered until then, also after the device has gone.
TEST_F(BluezBackendTest, TheProfileStaysRegisteredWhileItsLinkIsOpen)
{
    const std::pair<const char*, bool> endings[] = {{"closed by the program", true}, {"the program ends", false}};
    for (const auto& [name, closed] : endings) {
        SCOPED_TRACE(name);
        FakeBluez& bluez = StartBluez();
        auto adapter = platform::bt::CreateBlueZAdapter();
        auto socket = adapter->CreateClientSocket(Find(*adapter, QStringLiteral("00:18:E4:35:03:3C")), SerialPortUuid, false);
        const auto error = OnWorker([&] { socket->Connect(); });
        ASSERT_FALSE(error) << Message(error).toStdString();
        ::close(bluez.TakeDeviceEnd());  // the device goes away
        EXPECT_THROW(socket->Receive(2000), BluetoothError);
        EXPECT_TRUE(bluez.Profiles().at(0).active) << "the link is not closed yet";
        EXPECT_FALSE(bluez.Calls().contains(QStringLiteral("org.bluez.ProfileManager1.UnregisterProfile")));

        if (closed) {
            socket->Close();
            EXPECT_TRUE(bluez.WaitForCall(QStringLiteral("org.bluez.ProfileManager1.UnregisterProfile"), 5000));
        } else {
            socket.reset();
            adapter.reset();  // waits for bluetoothd's answers
        }
        EXPECT_FALSE(bluez.Profiles().at(0).active);
    }
}

// bluetoothd's word that the link goes drops it as the device's going away would: the reader
// finds the end of the stream on a socket that the program has not closed.
TEST_F(BluezBackendTest, RequestDisconnectionAndReleaseDropTheLinkAsTheDevicesGoingAwayWould)
{
    const char* const words[] = {"RequestDisconnection", "Release"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        FakeBluez& bluez = StartBluez();
        const auto adapter = platform::bt::CreateBlueZAdapter();
        const auto socket = adapter->CreateClientSocket(Find(*adapter, QStringLiteral("00:18:E4:35:03:3C")), SerialPortUuid, false);
        const auto error = OnWorker([&] { socket->Connect(); });
        ASSERT_FALSE(error) << Message(error).toStdString();
        const int device = bluez.TakeDeviceEnd();
        ASSERT_GE(device, 0);

        // A receive under way wakes up.
        std::exception_ptr receiveError;
        std::thread receive([&] {
            try {
                socket->Receive(60000);
            } catch (...) {
                receiveError = std::current_exception();
            }
        });
        const bool release = QByteArray(word) == "Release";
        EXPECT_TRUE(release ? bluez.Release(ConverterPath) : bluez.RequestDisconnection(ConverterPath));
        receive.join();
        EXPECT_EQ(Message(receiveError), QStringLiteral("Connection closed by the device"));
        EXPECT_TRUE(socket->IsConnected()) << "the program did not close it";
        EXPECT_THROW(socket->Send(QByteArrayLiteral("fius")), BluetoothError);
        EXPECT_TRUE(SeesEnd(device)) << "the device's end sees the link closed";
        ::close(device);

        // The profile goes once the program closes the link, unless bluetoothd withdrew it.
        EXPECT_EQ(bluez.Profiles().at(0).active, !release);
        socket->Close();
        if (!release) {
            EXPECT_TRUE(bluez.WaitForCall(QStringLiteral("org.bluez.ProfileManager1.UnregisterProfile"), 5000));
        }
        EXPECT_FALSE(bluez.Profiles().at(0).active);
    }
}

struct ConnectFailure {
    const char* name;
    std::function<void(FakeDevice&)> setUp;
    const char* message;
};

TEST_F(BluezBackendTest, ConnectFailuresAreBluetoothErrors)
{
    const ConnectFailure cases[] = {
        {"refused", [](FakeDevice& d) { d.refusal = QStringLiteral("Host is down"); }, "Host is down"},
        {"no descriptor", [](FakeDevice& d) { d.handOver = false; }, "handed over no connection"},
        {"no answer", [](FakeDevice& d) { d.hold = true; }, "timed out"},
    };
    for (const ConnectFailure& c : cases) {
        SCOPED_TRACE(c.name);
        auto devices = Devices();
        c.setUp(devices[0]);
        FakeBluez& bluez = StartBluez(devices);
        const auto adapter = platform::bt::CreateBlueZAdapter();
        const DevicePtr converter = Find(*adapter, QStringLiteral("00:18:E4:35:03:3C"));
        ASSERT_TRUE(converter);
        const auto socket = adapter->CreateClientSocket(converter, SerialPortUuid, true);

        const auto error = OnWorker([&] { socket->Connect(); });
        try {
            std::rethrow_exception(error);
        } catch (const BluetoothError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("TPS-Converter (00:18:E4:35:03:3C)"))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.message))) << e.what();
        } catch (...) {
            ADD_FAILURE() << "not a BluetoothError: " << Message(error).toStdString();
        }
        EXPECT_FALSE(socket->IsConnected());
        const auto profiles = bluez.Profiles();
        ASSERT_EQ(profiles.size(), 1u);
        EXPECT_EQ(profiles[0].options.value(QStringLiteral("RequireAuthentication")), QVariant(true));
        EXPECT_EQ(profiles[0].options.value(QStringLiteral("RequireAuthorization")), QVariant(true));
        EXPECT_FALSE(profiles[0].active) << "the profile was left registered";
    }
}

// A connect that bluetoothd accepts but that never brings the connection gives up once the
// descriptor is overdue (5 s after the answer), not at the end of the connect's own 20 s.
TEST_F(BluezBackendTest, AnAcceptedConnectThatBringsNoConnectionGivesUpWithinItsGrace)
{
    platform::testing::SetTimeScale(0.25);  // the grace lasts 1.25 s here, the connect's timeout 5 s
    auto devices = Devices();
    devices[0].handOver = false;
    FakeBluez& bluez = StartBluez(devices);
    const auto adapter = platform::bt::CreateBlueZAdapter();
    const auto socket =
        adapter->CreateClientSocket(Find(*adapter, QStringLiteral("00:18:E4:35:03:3C")), SerialPortUuid, false);

    const platform::Stopwatch watch = platform::Stopwatch::StartNew();
    const std::exception_ptr error = OnWorker([&] { socket->Connect(); });
    const qint64 took = watch.ElapsedMs();
    EXPECT_EQ(Message(error), QStringLiteral("Connection to TPS-Converter (00:18:E4:35:03:3C) failed: the Bluetooth "
                                             "service handed over no connection"));
    EXPECT_GE(took, 5000) << "the descriptor is given its time";
    EXPECT_LT(took, 12500) << "and no more";
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(bluez.Profiles().at(0).active);
}

TEST_F(BluezBackendTest, CloseAbandonsAConnectUnderWay)
{
    platform::testing::SetTimeScale(1.0);  // the full 20 s connect timeout: only Close can end it soon
    auto devices = Devices();
    devices[0].hold = true;
    FakeBluez& bluez = StartBluez(devices);
    const auto adapter = platform::bt::CreateBlueZAdapter();
    const DevicePtr converter = Find(*adapter, QStringLiteral("00:18:E4:35:03:3C"));
    ASSERT_TRUE(converter);
    const auto socket = adapter->CreateClientSocket(converter, SerialPortUuid, false);

    std::exception_ptr error;
    std::thread connect = Aside([&] { socket->Connect(); }, error);
    const bool asked = bluez.WaitForCall(QStringLiteral("org.bluez.Device1.ConnectProfile"), 10000);
    socket->Close();
    connect.join();
    ASSERT_TRUE(asked);
    EXPECT_EQ(Message(error), QStringLiteral("Connection cancelled"));
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(bluez.Profiles().at(0).active);
}

// bluetoothd's word while a connect is under way: while ConnectProfile waits, and in the moment
// the descriptor has come but the socket does not use it yet. A Release ends a waiting connect at
// once; a word that comes with the descriptor drops the new link as soon as the socket has it.
struct WordDuringConnect {
    const char* name;
    bool release;       // Release, else RequestDisconnection
    bool handedOver;    // said once the descriptor is taken, else while ConnectProfile waits
    const char* error;  // the connect's failure; empty: it connects
};

TEST_F(BluezBackendTest, BluetoothdsWordDuringAConnectIsNotLost)
{
    platform::testing::SetTimeScale(1.0);  // the full 20 s connect timeout: a lost word would hang
    const WordDuringConnect cases[] = {
        {"Release while ConnectProfile waits", true, false,
         "Connection to TPS-Converter (00:18:E4:35:03:3C) failed: the Bluetooth service withdrew the profile"},
        {"RequestDisconnection with the descriptor", false, true, ""},
        {"Release with the descriptor", true, true, ""},
    };
    for (const WordDuringConnect& c : cases) {
        SCOPED_TRACE(c.name);
        auto devices = Devices();
        devices[0].hold = !c.handedOver;
        FakeBluez& bluez = StartBluez(devices);
        const auto say = [&] {
            return c.release ? bluez.Release(ConverterPath) : bluez.RequestDisconnection(ConverterPath);
        };
        std::atomic<int> saidWithDescriptor{-1};
        platform::bt::testing::SetDescriptorTakenHook(
            c.handedOver ? std::function<void()>([&] { saidWithDescriptor = say() ? 1 : 0; }) : std::function<void()>());
        auto adapter = platform::bt::CreateBlueZAdapter();
        auto socket =
            adapter->CreateClientSocket(Find(*adapter, QStringLiteral("00:18:E4:35:03:3C")), SerialPortUuid, false);

        const platform::Stopwatch watch = platform::Stopwatch::StartNew();
        std::exception_ptr error;
        std::thread connect = Aside([&] { socket->Connect(); }, error);
        if (!c.handedOver) {
            EXPECT_TRUE(bluez.WaitForCall(QStringLiteral("org.bluez.Device1.ConnectProfile"), 10000));
            EXPECT_TRUE(say());
        }
        connect.join();
        EXPECT_LT(watch.ElapsedMs(), 10000) << "ended by the word, not by the connect's timeout";
        EXPECT_EQ(Message(error), QString::fromLatin1(c.error));
        if (c.handedOver) {
            EXPECT_EQ(saidWithDescriptor.load(), 1) << "bluetoothd's word was answered";
        }

        if (!error) {
            // The link is dropped as the device's going away would drop it.
            EXPECT_TRUE(socket->IsConnected());
            EXPECT_EQ(Message(OnWorker([&] { socket->Receive(2000); })),
                      QStringLiteral("Connection closed by the device"));
            const int device = bluez.TakeDeviceEnd();
            EXPECT_TRUE(SeesEnd(device));
            ::close(device);
            socket->Close();
            if (!c.release) {
                EXPECT_TRUE(bluez.WaitForCall(QStringLiteral("org.bluez.ProfileManager1.UnregisterProfile"), 5000));
            }
        } else {
            EXPECT_FALSE(socket->IsConnected());
        }
        socket.reset();
        adapter.reset();  // waits for bluetoothd's answers
        EXPECT_FALSE(bluez.Profiles().at(0).active);
        if (c.release) {
            EXPECT_FALSE(bluez.Calls().contains(QStringLiteral("org.bluez.ProfileManager1.UnregisterProfile")))
                << "a profile that bluetoothd withdrew is not unregistered";
        }
        platform::bt::testing::SetDescriptorTakenHook({});
    }
}

TEST_F(BluezBackendTest, AdapterOffGivesNoListUntilSwitchedOn)
{
    FakeBluez& bluez = StartBluez();
    bluez.SetPowered(false);
    const auto adapter = platform::bt::CreateBlueZAdapter();
    EXPECT_TRUE(adapter->Present());
    EXPECT_FALSE(adapter->Enabled());
    EXPECT_FALSE(adapter->PairedDevices().has_value());

    adapter->Enable();
    EXPECT_TRUE(adapter->Enabled());
    ASSERT_TRUE(adapter->PairedDevices().has_value());
    EXPECT_EQ(adapter->PairedDevices()->size(), 2u);

    adapter->Discover(2000);
    const QStringList calls = bluez.Calls();
    EXPECT_TRUE(calls.contains(QStringLiteral("org.bluez.Adapter1.StartDiscovery")));
    EXPECT_TRUE(calls.contains(QStringLiteral("org.bluez.Adapter1.StopDiscovery")));

    bluez.SetPowered(false);
    bluez.SetEnableFails(true);
    EXPECT_THROW(adapter->Enable(), BluetoothError);
    EXPECT_FALSE(adapter->Enabled());
}

TEST_F(BluezBackendTest, WithoutBluezThereIsNoAdapter)
{
    const QString addresses[] = {
        bus_.Address(),                                            // a bus without org.bluez
        QStringLiteral("unix:path=/nonexistent/tps-test-bus"),     // no bus at all
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        platform::bt::testing::SetBusAddress(address);
        const auto adapter = platform::bt::CreateBlueZAdapter();
        EXPECT_FALSE(adapter->Present());
        EXPECT_FALSE(adapter->Enabled());
        EXPECT_FALSE(adapter->PairedDevices().has_value());
        EXPECT_THROW(adapter->Enable(), BluetoothError);
        adapter->Discover(2000);
    }
}

// ---- the whole program over the backend ----------------------------------------------------

// The program's window with the BlueZ backend, the stand-in bluetoothd and the converter
// emulator behind the converter's end of each connection.
class BluezProgram : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(bus_.Address().isEmpty()) << "No private D-Bus daemon: " << bus_.Error().toStdString();
        platform::bt::testing::SetBusAddress(bus_.Address());
        platform::testing::SetTimeScale(0.2);  // room for the handshake's replies on a busy machine
        TBTMethod::ClearReceiveStore();
        TLogThread::CrcErrorCount = 0;
        bluez_ = std::make_unique<FakeBluez>(bus_.Address());
        ASSERT_TRUE(bluez_->Ok()) << "the stand-in org.bluez did not come up";
        FakeDevice device = Paired(ConverterPath, QStringLiteral("00:18:e4:35:03:3c"), QStringLiteral("TPS-Converter"), {}, {Spp});
        device.peer = [converter = converter_](int fd) { converter->Attach(fd); };
        bluez_->SetDevices({device});
        platform::bt::testing::SetDescriptorTakenHook([this] {
            std::unique_lock lock(hold_.mutex);
            if (!hold_.armed) return;
            hold_.reached = true;
            hold_.changed.wait_for(lock, std::chrono::seconds(20), [&] { return !hold_.armed; });
        });
        CreateWindow();
        Form->Broadcaster->AddListener(&recorder_);
        Clock->Advance(1000);
        Dialogs.Clear();
    }
    void TearDown() override
    {
        Release();
        TearDownWithLink();
        platform::bt::testing::SetDescriptorTakenHook({});
        bluez_.reset();
        platform::bt::testing::SetBusAddress({});
    }
    bool WaitSamples(std::size_t n) { return testsupport::PumpUntil([&] { return Form->Logger->SampleCount() >= n; }); }
    bool Running() const { return shell::IsShown(Form->Stop_img) && !shell::IsShown(Form->Start_img); }
    // A stop as the window system hands it to the window: a tap on the button, or the S key, which
    // goes to the control that has the focus.
    void PressStop(bool key)
    {
        QWindow* window = Form->windowHandle();
        if (key) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
                QCoreApplication::sendEvent(window, &event);
            }
        } else {
            const QPointF at = Form->StartStop_rect->mapTo(Form, Form->StartStop_rect->rect().center());
            const QPointF global = window->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &press);
            QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &up);
        }
    }

    // Once armed, the next connect waits in the descriptor hand-over until Release (20 s at most).
    void ArmHold()
    {
        std::lock_guard lock(hold_.mutex);
        hold_.armed = true;
    }
    bool HoldReached()
    {
        std::lock_guard lock(hold_.mutex);
        return hold_.reached;
    }
    void Release()
    {
        std::lock_guard lock(hold_.mutex);
        hold_.armed = false;
        hold_.reached = false;
        hold_.changed.notify_all();
    }

    struct {
        std::mutex mutex;
        std::condition_variable changed;
        bool armed = false;
        bool reached = false;
    } hold_;
    testsupport::PrivateBus bus_;
    std::shared_ptr<testsupport::ConverterEmulator> converter_ = std::make_shared<testsupport::ConverterEmulator>();
    std::unique_ptr<FakeBluez> bluez_;
    testsupport::BusRecorder recorder_;
};

// A stop at points of the reconnection after a lost link, given as the window system gives it:
// a tap on the button, or the S key while the dashboard's chart has the focus (a control that
// takes no keys, as after start-up). The reconnection's task is held at each point (in the
// descriptor hand-over, or by the window not serving its steps), so the press meets the state the
// real event loop meets there. Until the window hears that the link is back a stop only says that
// the converter is not connected, once, and live data goes on; after that it stops live data.
struct StopPoint {
    const char* name;
    std::function<void(int connection)> reach;  // `connection`: the converter's number of the first new link
    bool stops;
};

TEST_F(BluezProgram, AStopDuringTheReconnectionIsRefusedOnceUntilTheLinkIsBackAndThenStopsLiveData)
{
    // Runs the steps the connect task hands to the window one at a time, and nothing else of the
    // window's events, until done() holds (20 s at most).
    const auto serveUntil = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (!platform::ui::testing::ServeOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // The times the converter got the word on the links from `from` on. The converter's thread
    // answers behind the stand-in bluetoothd's descriptor by its own clock: on a busy machine it
    // can answer the handshake's version query after the program has stopped waiting, and the
    // program then finds the converter again on a further link, as it would a car's.
    const auto countFrom = [&](const QByteArray& word, int from) {
        int n = 0;
        for (int c = from; c < converter_->Connections(); ++c) n += converter_->CountOf(word, c);
        return n;
    };
    const StopPoint points[] = {
        {"the new link's descriptor has come",
         [&](int) {
             ArmHold();
             ASSERT_TRUE(bluez_->RequestDisconnection(ConverterPath));
             ASSERT_TRUE(testsupport::PumpUntil([&] { return HoldReached(); }));
         },
         false},
        {"the handshake drains the new link",
         [&](int connection) {
             ASSERT_TRUE(bluez_->RequestDisconnection(ConverterPath));
             ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder_.Count(BusConnectionLost) > 0; }));
             ASSERT_TRUE(serveUntil([&] { return countFrom("fius", connection) > 0; }));
         },
         false},
        {"the stream is resumed and the link flagged up, the window not told yet",
         [&](int) {
             ASSERT_TRUE(bluez_->RequestDisconnection(ConverterPath));
             ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder_.Count(BusConnectionLost) > 0; }));
             // The link is flagged up before BusConnected is handed over.
             ASSERT_TRUE(serveUntil([&] { return Form->BtMethod->Connected.load(); }));
             EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest) << "the stream was resumed";
             EXPECT_FALSE(Form->Rxtx->ConverterConnected);
         },
         false},
        {"the window has heard that the link is back",
         [&](int connection) {
             ASSERT_TRUE(bluez_->RequestDisconnection(ConverterPath));
             ASSERT_TRUE(testsupport::PumpUntil(
                 [&] { return countFrom("fiusfiul", connection) == 1 && Form->Rxtx->ConverterConnected.load(); }));
         },
         true},
    };
    const std::pair<const char*, bool> presses[] = {{"tap", false}, {"S key", true}};

    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Rxtx->ConverterConnected.load(); }));
    Clock->Advance(1000);
    QWidget* chart = Form->TracksChart->view();
    chart->setFocus();
    ASSERT_EQ(Form->focusWidget(), chart);
    for (const auto& [pressName, byKey] : presses) {
        for (const StopPoint& point : points) {
            SCOPED_TRACE(std::string(pressName) + ", " + point.name);
            if (!Running()) Tap(Form->StartStop_rect);
            ASSERT_TRUE(Running());
            ASSERT_TRUE(WaitSamples(Form->Logger->SampleCount() + 10));
            const int connection = converter_->Connections();
            recorder_.Entries.clear();
            Dialogs.Clear();

            point.reach(connection);
            PressStop(byKey);
            Release();

            if (point.stops) {
                EXPECT_FALSE(Running());
                EXPECT_FALSE(Form->BtMethod->StreamActive);
                EXPECT_TRUE(Dialogs.Messages().isEmpty());
                ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->Thread->Ended.load(); }));
                EXPECT_TRUE(testsupport::PumpUntil([&] {
                    return converter_->Received(converter_->Connections() - 1).endsWith("fius") &&
                           !converter_->Streaming();
                })) << "the stop went out";
            } else {
                EXPECT_EQ(Dialogs.Messages(), QStringList{Table::NotConnectedText});
                EXPECT_TRUE(Running());
                EXPECT_TRUE(Form->BtMethod->StreamActive);
                ASSERT_TRUE(testsupport::PumpUntil([&] {
                    return countFrom("fiusfiul", connection) == 1 && Form->Rxtx->ConverterConnected.load();
                })) << "resumed";
                ASSERT_TRUE(WaitSamples(Form->Logger->SampleCount() + 10)) << "live data goes on";
                EXPECT_EQ(Dialogs.Messages().size(), 1);
            }
            EXPECT_EQ(recorder_.Count(BusLiveStop), point.stops ? 1 : 0);
            EXPECT_EQ(recorder_.Count(BusLiveStart), 0) << "nothing started live data again";
        }
    }
}

TEST_F(BluezProgram, ARequestDisconnectionDuringLiveDataIsALostLinkAndTheConverterIsFoundAgain)
{
    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Rxtx->ConverterConnected.load(); }));
    Clock->Advance(1000);
    Tap(Form->StartStop_rect);
    ASSERT_TRUE(WaitSamples(20));
    ASSERT_EQ(bluez_->Profiles().size(), 1u);
    EXPECT_TRUE(bluez_->Profiles()[0].active) << "registered while its link is open";

    // bluetoothd says the link goes; the converter's end is left as it is.
    ASSERT_TRUE(bluez_->RequestDisconnection(ConverterPath));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder_.Count(BusConnectionLost) == 1; })) << "a lost link";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter_->CountOf("fiusfiul") == 2; })) << "found again and resumed";
    const std::size_t resumed = Form->Logger->SampleCount();
    ASSERT_TRUE(WaitSamples(resumed + 20)) << "into the same record";
    EXPECT_EQ(converter_->Connections(), 2);
    EXPECT_TRUE(shell::IsShown(Form->Stop_img)) << "live data stays on";
    EXPECT_TRUE(Dialogs.Messages().isEmpty());

    // The first link's profile went with its socket; the second one's stays.
    const auto profiles = bluez_->Profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_FALSE(profiles[0].active);
    EXPECT_TRUE(profiles[1].active);
    const std::vector<int32_t> markers = Form->Logger->ReadChannels([](const TLogChannels& c) {
        std::vector<int32_t> out;
        for (std::size_t i = 0; i < c.Samples(); ++i) out.push_back(c[LogChannel::Marker][i]);
        return out;
    });
    EXPECT_EQ(std::count(markers.begin(), markers.end(), TLogThread::FillerMarker), 6) << "one gap";

    Tap(Form->StartStop_rect);
    EXPECT_TRUE(shell::IsShown(Form->Start_img));
}

}  // namespace
