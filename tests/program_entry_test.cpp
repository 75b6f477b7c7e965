// The program's entry: the whole run, from the windows' creation through the event loop to the
// end, whatever is still open when the main window closes.
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "shell/File.h"
#include "shell/MainApplication.h"
#include "support/LinkTestKit.h"
#include "support/WindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

struct ProgramEntry : testsupport::WindowFixture {
    // Runs the program's entry. Once its main window is shown, `open` opens what the case leaves
    // open and `close` closes the main window. A deadline ends every event loop should the entry
    // not return by itself; the result tells whether it did. The close and the end run at the
    // program's own pace (its pauses unscaled), so that CloseToReturn is the time a user waits.
    struct Run {
        int Result = -1;
        bool Returned = false;
        Clock::duration CloseToReturn{};
    };

    // `open` calls its argument once what it opens is in place; a case whose `open` blocks (a
    // message box) calls it before it blocks.
    Run RunProgram(const std::function<void(const std::function<void()>&)>& open)
    {
        // The close runs the program at its own pace; the test's scale comes back at the end.
        const testsupport::ScopedTimeScale testScale{platform::TimeScale()};
        Run run;
        Clock::time_point closedAt{};
        bool deadlinePassed = false;
        bool ready = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            deadlinePassed = true;
            QCoreApplication::exit(1);
        });
        // The close comes from whichever event loop runs once the case is ready. It is the
        // window's own close, which a modal box does not hold back; the window manager's close
        // of a window under a modal box is dropped by Qt and so never reaches the program.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!ready) return;
            closer.stop();
            platform::testing::SetTimeScale(1.0);
            closedAt = Clock::now();
            TabbedForm->close();
        });
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            if (!TabbedForm || !TabbedForm->isVisible() || !File_frm) return;
            starter.stop();
            deadline.start(10000);
            closer.start();
            open([&] { ready = true; });
            ready = true;
        });
        starter.start();

        char name[] = "tps-configurator";
        char* argv[] = {name, nullptr};
        run.Result = ProgramMain(1, argv);
        run.Returned = !deadlinePassed;
        run.CloseToReturn = Clock::now() - closedAt;
        return run;
    }
};

TEST_F(ProgramEntry, ClosingTheMainWindowEndsTheRunWhateverIsStillOpen)
{
    const struct {
        const char* open;
        std::function<void(const std::function<void()>&)> action;
    } cases[] = {
        {"nothing", [](auto&) {}},
        {"the file browser", [](auto&) { File_frm->ShowForOpen(QStringLiteral("log")); }},
        {"the file browser with a box of its own",
         [](const auto& ready) {
             File_frm->ShowForOpen(QStringLiteral("log"));
             File_frm->FileNameEdit->setText(QStringLiteral("missing.log"));
             platform::testing::SetDialogs(nullptr);  // a real box and its event loop
             ready();
             File_frm->DeleteFile_btn->click();
         }},
        {"a message box",
         [](const auto& ready) {
             platform::testing::SetDialogs(nullptr);
             ready();
             platform::ShowMessage(QStringLiteral("Something to read"));
         }},
        {"the hot-key help",
         [this](auto&) {
             TabbedForm->About_ImageButtonClick(TabbedForm->About_ImageButton);
             Clock->Advance(1000);
             ASSERT_TRUE(shell::IsShown(TabbedForm->Hotkeys_layout));
         }},
        {"a slide-in panel",
         [this](auto&) {
             TabbedForm->TabMore_rectClick(TabbedForm->TabMore_rect);
             Clock->Advance(2000);
             ASSERT_TRUE(shell::IsShown(TabbedForm->TabMore_layt));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        QFile::remove(ConfigFileName);
        platform::testing::SetDialogs(&Dialogs);
        const Run run = RunProgram(c.action);
        platform::testing::SetDialogs(&Dialogs);
        platform::ui::testing::Reset();

        EXPECT_TRUE(run.Returned) << "the entry did not return after the close";
        EXPECT_EQ(run.Result, 0);
        EXPECT_LT(run.CloseToReturn, std::chrono::seconds(1)) << "the program ends within a second of the close";
        EXPECT_EQ(TabbedForm, nullptr);
        EXPECT_EQ(File_frm, nullptr);
        EXPECT_TRUE(QFile::exists(ConfigFileName)) << "the close wrote the program state";
    }
    // Window titles carry no program name of Qt's adding: the browser's title is "File" alone.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

}  // namespace
