#pragma once
// A main window made as the program makes it, offscreen, with a fake clock, fake dialogs and a
// fake media player, in a scratch current directory; the time scale lowered for the pauses.

#include "shell/TabbedForm.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeMedia.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

// A finger's tap on the middle of a component: pressed and released on whatever its window shows
// there (a picture that takes no input lets the tap through to what lies below). False when
// nothing there takes it.
bool SendTap(QWidget* target);

// A finger on a scrolled area: pressed, moved and lifted at points of the area's frame (which
// stays where it is while its content scrolls in it), on whatever lies there.
struct Finger {
    QWidget* frame;
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) const;
    void Press(QPoint at) const { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Move(QPoint at) const { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void Lift(QPoint at) const { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    // A drag up across the frame, the viewport of a scroll area: the finger goes down at Start,
    // holds still until HoldUntil is true (when given), moves up Steps times by StepPx, waits until
    // the area's scroll bar has followed it, runs WhileDown (when given) and lifts; the flick that
    // the area's scroller makes of the drag has ended when this returns.
    struct Drag {
        QPoint Start;
        int Steps = 0;
        int StepPx = 0;
        std::function<bool()> HoldUntil = nullptr;
        std::function<void()> WhileDown = nullptr;
    };
    ::testing::AssertionResult DragUp(const Drag& drag) const;
};

// How far (the largest channel difference) a colour seen on the screen lies from `top` drawn at
// `opacity` over `below`.
double BlendError(QColor seen, QColor top, double opacity, QColor below);

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window and runs its creation handler, then shows it (the show handler runs).
    void CreateWindow();
    // Closes the window as the window manager would.
    void CloseWindow();
    // Destroys the window (as the program's end does) and makes a new one, as a next run would.
    void RecreateWindow();
    // The handshake with the first paired converter, then the link flags and the settings model's
    // link as a successful connection sets them (without the read that BusConnected starts).
    void ConnectToConverter();
    // Destroys both windows as the program's end does.
    void DestroyWindows();
    // The teardown of a test that used the link: the link's connection tasks cancelled and ended,
    // the window gone, no reader left running, and nothing of the link's received bytes kept for
    // the next test.
    void TearDownWithLink();

    // SendTap, then the events it leads to.
    void Tap(QWidget* target);

    // What the window shows now: its picture as the screen holds it, not a fresh rendering of
    // its components (so a part that was left unpainted shows as it is).
    QImage Screen() const;

    template <typename T>
    T* Find(const char* name) const
    {
        return Form->findChild<T*>(QString::fromLatin1(name));
    }

    FakeMedia Media;
    FakeDialogs Dialogs;
    std::unique_ptr<FakeClock> Clock;
    QTemporaryDir Dir;
    QString PreviousDir;
    TTabbedForm* Form = nullptr;
};

}  // namespace testsupport
