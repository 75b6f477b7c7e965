#pragma once
// The Linux Bluetooth backend: BlueZ reached over D-Bus (the system bus in the product).

#include "platform/Bluetooth.h"

#include <QString>
#include <functional>
#include <memory>

namespace platform::bt {

// An adapter backed by bluetoothd. Never fails to construct; without a bus, without bluetoothd
// or without an adapter it reports no adapter.
std::unique_ptr<Adapter> CreateBlueZAdapter();

namespace testing {
// Points adapters created from now on at the bus with this D-Bus address (a private bus with a
// stand-in org.bluez); an empty address restores the system bus. Only the tests call this.
void SetBusAddress(const QString& address);
// Runs on the connecting thread whenever a connect has taken the link's descriptor from
// bluetoothd, before the socket starts to use it (so that a test can let bluetoothd speak in
// between); empty: nothing runs. Only the tests call this.
void SetDescriptorTakenHook(std::function<void()> hook);
}  // namespace testing

}  // namespace platform::bt
