#include "common/Kvelobroadcaster.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records "name:id" for every message it sees; may run a reaction inside its Dispatch.
struct Recorder : TBusListener {
    Recorder(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
    void Dispatch(BusMessage* m) override
    {
        log.push_back(name + ":" + std::to_string(m->Msg));
        if (react) react(m);
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void(BusMessage*)> react;
};

struct BusTest : ::testing::Test {
    std::vector<std::string> log;
    TKveloBroadcaster bus;
    Recorder window{"window", log}, transport{"transport", log}, logger{"logger", log};
    void SetUp() override
    {
        bus.AddListener(&window);
        bus.AddListener(&transport);
        bus.AddListener(&logger);
    }
};

TEST_F(BusTest, DeliversToEveryListenerInRegistrationOrderOnce)
{
    BusMessage m{BusLiveStop};
    bus.Broadcast(&m);
    EXPECT_EQ(log, (std::vector<std::string>{"window:4", "transport:4", "logger:4"}));
    EXPECT_TRUE(bus.PendingMessages().empty());
}

TEST_F(BusTest, NestedBroadcastIsDeliveredWholeInsideItsOwnCall)
{
    // The window's handler opens a "message box" during which a worker's broadcast runs.
    bool nestedReturned = false;
    window.react = [&](BusMessage* m) {
        if (m->Msg != BusLiveStart) return;
        auto* nested = new ConnectionLogMessage();
        nested->Text = "log";
        bus.Broadcast(nested);
        // Every listener has had the nested record before its Broadcast returns...
        EXPECT_EQ(log, (std::vector<std::string>{"window:3", "window:12", "transport:12", "logger:12"}));
        delete nested;  // ...so the sender may destroy it at once.
        nestedReturned = true;
    };
    LiveStartMessage start;
    bus.Broadcast(&start);
    ASSERT_TRUE(nestedReturned);
    // The interrupted record goes on to the listeners that had not had it, and only to them.
    EXPECT_EQ(log, (std::vector<std::string>{"window:3", "window:12", "transport:12", "logger:12",
                                             "transport:3", "logger:3"}));
    EXPECT_TRUE(bus.PendingMessages().empty());
}

TEST_F(BusTest, ListenerExceptionReachesTheSenderAndStopsThatRecordOnly)
{
    transport.react = [](BusMessage* m) {
        if (m->Msg == BusLiveStart) throw std::runtime_error("send failed");
    };
    LiveStartMessage start;
    EXPECT_THROW(bus.Broadcast(&start), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"window:3", "transport:3"}));
    EXPECT_TRUE(bus.PendingMessages().empty());

    log.clear();
    BusMessage stop{BusLiveStop};
    bus.Broadcast(&stop);
    EXPECT_EQ(log, (std::vector<std::string>{"window:4", "transport:4", "logger:4"}));
}

TEST(Bus, WithoutListenersNothingIsDeliveredNowOrLater)
{
    std::vector<std::string> log;
    TKveloBroadcaster bus;
    BusMessage early{BusConnected};
    bus.Broadcast(&early);
    EXPECT_TRUE(bus.PendingMessages().empty());

    Recorder r{"r", log};
    bus.AddListener(&r);
    BusMessage later{BusConnectionLost};
    bus.Broadcast(&later);
    EXPECT_EQ(log, (std::vector<std::string>{"r:11"}));
}

}  // namespace
