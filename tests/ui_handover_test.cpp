/*
 * Checks how steps are handed from worker threads to the UI thread. Synchronize runs a step on the
 * UI thread, waits for it and rethrows its exception in the caller. Queue posts steps that run
 * later, in the order they were posted. Steps are served either by the Qt event loop or directly
 * through ServePending, and Abandon releases a worker left waiting on a UI thread that will not
 * serve it. Two further tests cover Task status rules and the early end of SleepUnless.
 */
#include "platform/Errors.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct UiHandover : ::testing::Test {
    // Records the messages that reach the display; the queued-exception test reads them.
    testsupport::FakeDialogs dialogs;
    // The hand-over state is reset on both sides of each test, so an abandoned state cannot leak
    // into the next test.
    void SetUp() override { platform::ui::testing::Reset(); }
    void TearDown() override { platform::ui::testing::Reset(); }

    // Serves the UI thread until done is set (or a generous deadline passes).
    static void PumpUntil(const std::atomic<bool>& done)
    {
        // The ten-second deadline keeps a hand-over that never completes from hanging the run; the
        // expectations then fail instead.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < end) {
            // Each round processes events for at most 5 ms, so the loop sees done soon after the
            // worker sets it.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST_F(UiHandover, SynchronizeFromAWorkerRunsOnTheUiThreadAndCarriesExceptionsBack)
{
    // Taken on the test's own thread, which serves as the UI thread, before the worker starts.
    QThread* ui = QThread::currentThread();
    std::atomic<bool> done{false};
    QThread* ranOn = nullptr;
    std::string caught;
    std::thread worker([&] {
        // The worker blocks here until PumpUntil processes events on the test thread, and the step
        // records which thread it ran on.
        platform::ui::Synchronize([&] { ranOn = QThread::currentThread(); });
        try {
            // The runtime_error thrown on the UI thread must come out of Synchronize on the
            // worker, so the catch below receives "boom".
            platform::ui::Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    PumpUntil(done);
    // done is set only after both calls have returned, so this join never waits on a pending
    // hand-over.
    worker.join();
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(caught, "boom");
}

TEST_F(UiHandover, SynchronizeOnTheUiThreadRunsAtOnceAndQueueAlwaysRunsLaterInOrder)
{
    std::vector<int> order;
    platform::ui::Queue([&] { order.push_back(1); });
    // Called on the UI thread, Synchronize runs at once, ahead of step 1 queued before it, so
    // order holds only 0 until events are processed.
    platform::ui::Synchronize([&] { order.push_back(0); });
    platform::ui::Queue([&] { order.push_back(2); });
    EXPECT_EQ(order, (std::vector<int>{0}));
    // Processing events runs the two queued steps in posting order, giving 0, 1, 2.
    testsupport::ProcessEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(UiHandover, QueuedStepsFromAWorkerKeepTheirOrder)
{
    std::vector<int> order;
    std::thread worker([&] {
        // Each step captures its own i, so the 50 posts from one thread must read 0 to 49 after
        // processing.
        for (int i = 0; i < 50; ++i) platform::ui::Queue([&order, i] { order.push_back(i); });
    });
    worker.join();
    testsupport::ProcessEvents();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(UiHandover, AUiThreadWaitLoopServesWorkersWithoutTheEventLoop)
{
    // A close that waits for a worker may run inside a nested event loop; serving the hand-over
    // directly keeps the worker going whatever that loop delivers.
    std::atomic<bool> done{false};
    std::vector<int> order;
    std::thread worker([&] {
        platform::ui::Queue([&] { order.push_back(1); });
        platform::ui::Synchronize([&] { order.push_back(2); });
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < end) {
        // ServePending runs pending hand-over steps without processEvents, here queued step 1 and
        // then synchronized step 2.
        platform::ui::ServePending();
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    testsupport::ProcessEvents();  // the Qt events that asked for service find nothing left
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(UiHandover, AbandonReleasesAWorkerWaitingForABusyUiThread)
{
    // The UI thread never serves the hand-over (as when it waits for the worker at close).
    std::atomic<bool> abandoned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        try {
            platform::ui::Synchronize([&] { ran = true; });
        } catch (const platform::UiAbandoned&) {
            abandoned = true;
        }
    });
    // The pause lets the worker enter Synchronize and wait; the test never pumps events or calls
    // ServePending.
    std::this_thread::sleep_for(20ms);
    // Abandon makes the waiting Synchronize throw UiAbandoned on the worker, which lets the join
    // return.
    platform::ui::Abandon();
    worker.join();
    EXPECT_TRUE(abandoned);
    testsupport::ProcessEvents();
    EXPECT_FALSE(ran);  // the step handed over before the close never runs
    bool direct = false;
    platform::ui::Synchronize([&] { direct = true; });  // on the UI thread it still runs at once
    EXPECT_TRUE(direct);
}

TEST_F(UiHandover, ExceptionsOfQueuedStepsReachTheDisplayNotTheLoop)
{
    // The queued step's exception is shown through the dialogs as its message rather than escaping
    // processEvents.
    platform::ui::Queue([] { throw std::runtime_error("queued failure"); });
    testsupport::ProcessEvents();
    EXPECT_EQ(dialogs.Messages(), QStringList{"queued failure"});
}

TEST(Tasks, StatusFollowsTheLifeOfTheBodyAndCancelRules)
{
    platform::testing::SetTimeScale(1.0);
    std::atomic<bool> release{false};
    // The body spins until release is set, which holds the task in Running while its status is
    // checked.
    auto task = platform::Task::Create([&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(task->Status(), platform::TaskStatus::Created);
    task->Start();
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The status is polled because it turns Running only once the body has begun, within five
    // seconds.
    while (task->Status() != platform::TaskStatus::Running && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(task->Status(), platform::TaskStatus::Running);
    task->Cancel();  // a running body is only marked
    EXPECT_EQ(task->Status(), platform::TaskStatus::Canceled);
    release = true;
    ASSERT_TRUE(task->Wait(5000));
    EXPECT_EQ(task->Status(), platform::TaskStatus::Canceled);  // still 5 after the body returned

    auto failing = platform::Task::Create([] { throw std::runtime_error("x"); });
    failing->Start();
    ASSERT_TRUE(failing->Wait(5000));
    // A body that throws ends with the status Exception.
    EXPECT_EQ(failing->Status(), platform::TaskStatus::Exception);
    failing->Cancel();  // a finished task is unchanged
    EXPECT_EQ(failing->Status(), platform::TaskStatus::Exception);

    std::atomic<bool> ran{false};
    auto cancelledEarly = platform::Task::Create([&] { ran = true; });
    // Cancelled before Start, the body is skipped: Wait still returns true, ran stays false and
    // the status is Canceled.
    cancelledEarly->Cancel();
    cancelledEarly->Start();
    ASSERT_TRUE(cancelledEarly->Wait(5000));
    EXPECT_FALSE(ran);
    EXPECT_EQ(cancelledEarly->Status(), platform::TaskStatus::Canceled);
}

TEST(Time, SleepUnlessEndsEarlyOnStop)
{
    platform::testing::SetTimeScale(1.0);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop = true;
    });
    const auto watch = platform::Stopwatch::StartNew();
    // The stopper sets stop after 20 ms, so SleepUnless returns false well under 5000 of the 10000
    // ms asked for.
    EXPECT_FALSE(platform::SleepUnless(10000, stop));
    EXPECT_LT(watch.ElapsedMs(), 5000);
    stopper.join();
}

}  // namespace
