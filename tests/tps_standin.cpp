// A stand-in Bluetooth world for driving the real program by hand: the stand-in bluetoothd of the
// tests on a D-Bus daemon of one's choice, with one paired converter ("TPS-Converter",
// 00:18:E4:35:03:3C) whose end of every connection is served by the converter emulator.
//
// Use (the program talks to BlueZ over the system bus, so that is where it is pointed):
//   dbus-daemon --session --fork --print-address=1      # prints ADDRESS
//   build/test/tests/tps_standin ADDRESS &               # until SIGINT or SIGTERM
//   DBUS_SYSTEM_BUS_ADDRESS=ADDRESS ./tps-configurator   # from a scratch copy of run/
// The address may also come in TPS_TEST_BUS_ADDRESS. It prints "ready" once org.bluez is on the
// bus, then one line for each connection the converter gets. Not run by ctest.
#include "support/ConverterEmulator.h"
#include "support/FakeBluez.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("TPS_TEST_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fprintf(stderr, "usage: tps_standin BUS-ADDRESS (or TPS_TEST_BUS_ADDRESS)\n");
        return 2;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    auto converter = std::make_shared<testsupport::ConverterEmulator>();
    testsupport::FakeBluez bluez(address);
    if (!bluez.Ok()) {
        std::fprintf(stderr, "org.bluez could not be put on %s\n", qPrintable(address));
        return 1;
    }
    testsupport::FakeDevice device;
    device.path = QStringLiteral("/org/bluez/hci0/dev_00_18_E4_35_03_3C");
    device.address = QStringLiteral("00:18:E4:35:03:3C");
    device.name = QStringLiteral("TPS-Converter");
    device.uuids = {QStringLiteral("00001101-0000-1000-8000-00805f9b34fb")};  // the serial port service
    device.peer = [converter](int fd) {
        const int connection = converter->Attach(fd);
        std::printf("connection %d\n", connection);
        std::fflush(stdout);
    };
    bluez.SetDevices({device});
    std::printf("ready\n");
    std::fflush(stdout);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (stopRequested) QCoreApplication::quit();
    });
    poll.start(100);
    return QCoreApplication::exec();
}
