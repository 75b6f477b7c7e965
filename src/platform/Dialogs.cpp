#include "platform/Dialogs.h"

#include "platform/Ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

QPointer<QWidget> g_parent;
Dialogs* g_installed = nullptr;

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, g_parent.data());
        box.exec();
    }

    bool Confirm(const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                        QMessageBox::Yes | QMessageBox::No, g_parent.data());
        return box.exec() == QMessageBox::Yes;
    }
};

}  // namespace

Dialogs& Dialogs::Get()
{
    if (g_installed) return *g_installed;
    static QtDialogs real;
    return real;
}

void ShowMessage(const QString& text)
{
    ui::Synchronize([&] { Dialogs::Get().ShowMessage(text); });
}

bool Confirm(const QString& text)
{
    bool yes = false;
    ui::Synchronize([&] { yes = Dialogs::Get().Confirm(text); });
    return yes;
}

void SetDialogParent(QWidget* parent) { g_parent = parent; }

namespace testing {
void SetDialogs(Dialogs* dialogs) { g_installed = dialogs; }
}  // namespace testing

}  // namespace platform
