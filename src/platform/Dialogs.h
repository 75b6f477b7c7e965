#pragma once
// Modal message boxes and confirmations.
//
// The product shows Qt message boxes over the window the user is working in; tests install a
// fake that records the texts and gives scripted answers without blocking.

#include <QString>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with an OK button; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    // A modal question with OK and Cancel; true for OK.
    virtual bool Confirm(const QString& text) = 0;

    // The dialogs in use.
    static Dialogs& Get();
};

// Shows a message box from any thread (a worker hands it to the UI thread and waits).
void ShowMessage(const QString& text);
bool Confirm(const QString& text);

// The window that message boxes open over when no other window has claimed them (the main
// window).
void SetDialogParent(QWidget* parent);

// A second window that stays on top of the main window (on the UI thread, for as long as the
// window lives): while it is shown and not minimised, every box opens over it, whoever raises the
// box, since a box over the main window would lie beneath it. Whatever a window manager does to
// the window while a box is up, the box stays in sight and answers a tap: a window minimised with
// a box over it (which a window manager minimises with it) comes back at once with the box in
// front, and a window that comes back while a box lies over another window takes the box (it
// opens again over the window, and the answer given there counts).
void KeepDialogsAbove(QWidget* window);

// The window the next box opens over: the window last kept above that is shown and not
// minimised, else the main window.
QWidget* DialogParent();

namespace testing {
// Installs dialogs for the tests; nullptr restores the real ones.
void SetDialogs(Dialogs* dialogs);
}  // namespace testing

}  // namespace platform
