#include "platform/Bluetooth.h"

namespace platform::bt {

namespace {
// No Bluetooth stack reachable.
class AbsentAdapter final : public Adapter {
public:
    bool Present() override { return false; }
    bool Enabled() override { return false; }
    void Enable() override { throw BluetoothError(QStringLiteral("No Bluetooth adapter")); }
    void Discover(int) override {}
    std::optional<std::vector<DevicePtr>> PairedDevices() override { return std::nullopt; }
    std::unique_ptr<Socket> CreateClientSocket(const DevicePtr&, const QUuid&, bool) override
    {
        throw BluetoothError(QStringLiteral("No Bluetooth adapter"));
    }
};
}  // namespace

std::unique_ptr<Adapter> CreateBlueZAdapter() { return std::make_unique<AbsentAdapter>(); }

}  // namespace platform::bt
