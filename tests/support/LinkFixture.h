#pragma once
// The common ground of the link tests: recorded message boxes, a scripted Bluetooth world, a
// lowered time scale, the bus with a recording listener, and an empty receive store.

#include "link/bluetooth/BTConfig.h"
#include "common/Kvelobroadcaster.h"
#include "support/FakeDialogs.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"

#include <gtest/gtest.h>
#include <memory>

class LinkTest : public ::testing::Test {
protected:
    LinkTest()
    {
        TBTMethod::ClearReceiveStore();
        bus.AddListener(&recorder);
    }
    ~LinkTest() override { TBTMethod::ClearReceiveStore(); }

    // The link object as the main window makes it.
    std::unique_ptr<TBTMethod> MakeLink()
    {
        auto link = std::make_unique<TBTMethod>(nullptr, &bus);
        TBtTestDeviceIDAndConnectionStruct profile;
        profile.ExpectedDeviceId[0] = 3;
        profile.NeedToRead = 1;
        link->DeviceProfile = profile;
        return link;
    }

    testsupport::FakeDialogs dialogs;
    testsupport::SimulatedBluetooth world;
    testsupport::ScopedTimeScale scale{0.2};
    TKveloBroadcaster bus;
    testsupport::BusRecorder recorder;
};
