/*
 * Runs the program's main window under test. SetUp lowers the time scale, installs a fake clock
 * and moves into a scratch directory; CreateWindow builds and shows the form and the file form;
 * the teardown paths destroy both windows and then undo SetUp's changes. Taps and drags are
 * synthetic mouse events sent straight to whatever widget lies under a point, and DragUp pumps
 * events until the scroll area has followed and its scroller has stopped. Screen and BlendError
 * let tests compare the pixels on screen with an expected blend of two colours.
 */
#include "support/WindowFixture.h"

#include "support/LinkTestKit.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "platform/Ui.h"
#include "shell/File.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace testsupport {

void WindowFixture::SetUp()
{
    platform::ui::testing::Reset();
    // Pauses run at a hundredth of their time; TearDown sets the scale back to 1.0 so later tests
    // run at full time.
    platform::testing::SetTimeScale(0.01);
    Clock = std::make_unique<FakeClock>();
    PreviousDir = QDir::currentPath();
    // PreviousDir is saved before this check, so TearDown can restore it even when the scratch
    // directory is invalid and SetUp stops here.
    ASSERT_TRUE(Dir.isValid());
    QDir::setCurrent(Dir.path());
}

void WindowFixture::CreateWindow()
{
    Form = new TTabbedForm();
    TabbedForm = Form;
    // The form is the dialog parent before its creation handler runs.
    platform::SetDialogParent(Form);
    Form->FormCreate(Form);
    File_frm = new TFile_frm();
    Form->show();
    ProcessEvents();
}

void WindowFixture::ConnectToConverter()
{
    ASSERT_NE(Form->BtMethod->GetPairedDevices(), nullptr);
    ASSERT_TRUE(Form->BtMethod->TryConnectServices(0));
    // TryConnectServices(0) makes only the handshake; the link flags and the settings model's link
    // are then set by hand.
    Form->BtMethod->Connected = true;
    Form->Rxtx->ConverterConnected = true;
    Form->SettingsTable->SetRxtx(Form->Rxtx);
}

void WindowFixture::CloseWindow()
{
    Form->close();
    ProcessEvents();
}

void WindowFixture::DestroyWindows()
{
    // Both pointers are nulled, so a TearDown after DestroyWindows or RecreateWindow deletes
    // nothing a second time.
    delete Form;
    Form = nullptr;
    TabbedForm = nullptr;
    delete File_frm;
    File_frm = nullptr;
}

void WindowFixture::RecreateWindow()
{
    DestroyWindows();
    // UI state and recorded dialogs are cleared between the two windows, so the new one starts as
    // a first run would.
    platform::ui::testing::Reset();
    Dialogs.Clear();
    CreateWindow();
}

void Finger::Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) const
{
    // The hit test uses frame coordinates. The event goes to the hit child, or to the frame when
    // no child is there, and its position is mapped through the global point into that widget's
    // own coordinates.
    const QPoint global = frame->mapToGlobal(at);
    QWidget* hit = frame->childAt(at);
    QWidget* target = hit ? hit : frame;
    QMouseEvent e(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

::testing::AssertionResult Finger::DragUp(const Drag& drag) const
{
    // A viewport's parent is its scroll area, so a frame that is not a viewport fails here before
    // any event is sent.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(frame->parentWidget());
    if (!area) return ::testing::AssertionFailure() << "the finger's frame is no scroll area's viewport";
    const QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    QStringList failed;
    Press(drag.Start);
    // Failures are collected rather than returned at once, so the finger is still lifted and the
    // flick still drained after an earlier step fails.
    if (drag.HoldUntil && !PumpUntil(drag.HoldUntil, 5000)) failed << "the held press was not taken";
    // Example: Start (100, 400) with 5 steps of 20 px moves through y 380, 360, 340, 320 and 300,
    // and the finger lifts at (100, 300).
    const QPoint end = drag.Start - QPoint(0, drag.Steps * drag.StepPx);
    for (int step = 1; step <= drag.Steps; ++step) Move(drag.Start - QPoint(0, step * drag.StepPx));
    if (!PumpUntil([&] { return bar->value() > before; }, 5000)) failed << "the area did not follow the finger";
    if (drag.WhileDown) drag.WhileDown();
    Lift(end);
    QScroller* scroller = QScroller::scroller(frame);
    // The scroller keeps moving after the lift; waiting for Inactive keeps that motion out of the
    // caller's next checks.
    if (!PumpUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000)) failed << "the flick did not end";
    if (failed.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failed.join("; ").toStdString();
}

bool SendTap(QWidget* target)
{
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    // The hit test is done at window level, so a widget covering the target's middle receives the
    // tap instead.
    QWidget* hit = window->childAt(at);
    if (!hit) return false;
    const QPointF local = hit->mapFrom(window, at);
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &release);
    return true;
}

void WindowFixture::Tap(QWidget* target)
{
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(SendTap(target)) << "nothing to tap at the middle of " << target->objectName().toStdString();
    ProcessEvents();
}

void WindowFixture::TearDownWithLink()
{
    if (Form) {
        // The tasks are cancelled first, then WaitTasks(0) is polled until it reports them ended,
        // for up to 10 s.
        Form->BtMethod->CancelTasks();
        EXPECT_TRUE(PumpUntil([this] { return Form->BtMethod->WaitTasks(0); }, 10000))
            << "the link's tasks did not end";
    }
    // The windows are destroyed before the wait for worker threads, and the receive store is
    // cleared only after every reader has stopped.
    WindowFixture::TearDown();
    EXPECT_TRUE(platform::WorkerThread::WaitAll(3000)) << "no reader outlives the window";
    TBTMethod::ClearReceiveStore();
}

QImage WindowFixture::Screen() const
{
    // Pending events run first, so outstanding paints reach the screen before the grab.
    ProcessEvents();
    return Form->windowHandle()->screen()->grabWindow(Form->winId()).toImage();
}

double BlendError(QColor seen, QColor top, double opacity, QColor below)
{
    // Each channel's error is its distance from opacity * top + (1 - opacity) * below. Example:
    // red 255 over 0 at opacity 0.5 expects 127.5, so a seen red of 128 gives 0.5.
    const auto off = [opacity](int s, int t, int b) { return std::abs(s - (opacity * t + (1 - opacity) * b)); };
    return std::max({off(seen.red(), top.red(), below.red()), off(seen.green(), top.green(), below.green()),
                     off(seen.blue(), top.blue(), below.blue())});
}

void WindowFixture::TearDown()
{
    // The windows are destroyed while the fake clock and the scratch directory still exist.
    DestroyWindows();
    Clock.reset();
    QDir::setCurrent(PreviousDir);
    platform::testing::SetTimeScale(1.0);
    platform::ui::testing::Reset();
}

}  // namespace testsupport
