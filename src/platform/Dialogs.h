#pragma once
// Modal message boxes and confirmations.
//
// The product shows Qt message boxes over the main window; tests install a fake that records
// the texts and gives scripted answers without blocking.

#include <QString>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with an OK button; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool Confirm(const QString& text) = 0;

    // The dialogs in use.
    static Dialogs& Get();
};

// Shows a message box from any thread (a worker hands it to the UI thread and waits).
void ShowMessage(const QString& text);
bool Confirm(const QString& text);

// The window that message boxes are centred on.
void SetDialogParent(QWidget* parent);

namespace testing {
// Installs dialogs for the tests; nullptr restores the real ones.
void SetDialogs(Dialogs* dialogs);
}  // namespace testing

}  // namespace platform
