// How a worker hands a step to the UI thread: a step not begun is given up on a stop request, a
// step that has begun is waited for, and a worker that stops this way ends without a message.
#include "platform/Tasks.h"
#include "platform/Ui.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/LinkTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

struct WorkerStep : ::testing::Test {
    testsupport::FakeDialogs dialogs;
    void SetUp() override { platform::ui::testing::Reset(); }
    void TearDown() override { platform::ui::testing::Reset(); }
};

// A worker whose one step waits for a UI thread that does not serve it until the test says so.
class OneStepWorker final : public platform::WorkerThread {
public:
    std::atomic<bool>& Stop;
    std::atomic<int>& Looks;  // how often the stop request was looked at
    std::atomic<bool>& StepRan;
    std::atomic<bool>& WentOn;

    OneStepWorker(std::atomic<bool>& stop, std::atomic<int>& looks, std::atomic<bool>& stepRan,
                  std::atomic<bool>& wentOn)
        : WorkerThread(QStringLiteral("OneStep")), Stop(stop), Looks(looks), StepRan(stepRan), WentOn(wentOn)
    {}

protected:
    bool StopAsked() const override
    {
        ++Looks;
        return Stop.load();
    }
    void Execute() override
    {
        UiStep([this] { StepRan = true; });
        WentOn = true;
    }
};

TEST_F(WorkerStep, AStepNotBegunIsGivenUpOnAStopAndTheWorkerEndsQuietly)
{
    std::atomic<bool> stop{false}, stepRan{false}, wentOn{false};
    std::atomic<int> looks{0};
    (new OneStepWorker(stop, looks, stepRan, wentOn))->Start();

    // The UI thread serves nothing until the step has waited for its turn (the stop request is
    // looked at before the hand-over and again while the step waits).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (looks.load() < 3 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_GE(looks.load(), 3);
    stop = true;
    ASSERT_TRUE(platform::WorkerThread::WaitAll(20000));

    testsupport::ProcessEvents();
    EXPECT_FALSE(stepRan) << "a step given up never runs, also not later";
    EXPECT_FALSE(wentOn);
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('|').toStdString();

    // Already asked to stop: nothing is handed over, also on the UI thread.
    bool ran = false;
    EXPECT_THROW(platform::RunOnUiThread([&] { ran = true; }, [] { return true; }), platform::WorkerStopped);
    testsupport::ProcessEvents();
    EXPECT_FALSE(ran);
}

TEST_F(WorkerStep, AStepThatHasBegunIsWaitedForAndCarriesItsExceptionBack)
{
    std::atomic<bool> stop{false}, done{false};
    bool finished = false, givenUp = false;
    std::string caught;
    std::thread worker([&] {
        try {
            // The stop comes while the step runs: the worker still waits for its end.
            platform::RunOnUiThread(
                [&] {
                    stop = true;
                    finished = true;
                },
                [&] { return stop.load(); });
        } catch (const platform::WorkerStopped&) {
            givenUp = true;
        }
        try {
            platform::RunOnUiThread([] { throw std::runtime_error("boom"); }, [] { return false; });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    const bool ended = testsupport::PumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(givenUp);
    EXPECT_EQ(caught, "boom");
}

}  // namespace
