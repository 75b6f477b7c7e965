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

// While it lives (on the UI thread), boxes open over the given window for as long as it is shown:
// a second window, such as one that stays on top, raises its own boxes above itself.
class DialogOwner {
public:
    explicit DialogOwner(QWidget* window);
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;
};

// The window the next box opens over: the innermost shown owner, else the main window.
QWidget* DialogParent();

namespace testing {
// Installs dialogs for the tests; nullptr restores the real ones.
void SetDialogs(Dialogs* dialogs);
}  // namespace testing

}  // namespace platform
