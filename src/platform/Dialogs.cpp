#include "platform/Dialogs.h"

#include "platform/Ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <vector>

namespace platform {

namespace {

QPointer<QWidget> g_parent;
std::vector<QPointer<QWidget>> g_owners;  // UI thread only
Dialogs* g_installed = nullptr;

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, DialogParent());
        KeepAboveParent(box);
        box.exec();
    }

    bool Confirm(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
        KeepAboveParent(box);
        return box.exec() == QMessageBox::Ok;
    }

private:
    // The main window's title names the program in every box.
    static QString Title()
    {
        return g_parent ? g_parent->windowTitle() : QCoreApplication::applicationName();
    }

    // A box over a window that stays on top would otherwise open beneath it.
    static void KeepAboveParent(QMessageBox& box)
    {
        const QWidget* parent = box.parentWidget();
        if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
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

DialogOwner::DialogOwner(QWidget* window) { g_owners.emplace_back(window); }

DialogOwner::~DialogOwner() { g_owners.pop_back(); }

QWidget* DialogParent()
{
    for (auto it = g_owners.rbegin(); it != g_owners.rend(); ++it)
        if (*it && (*it)->isVisible()) return it->data();
    return g_parent.data();
}

namespace testing {
void SetDialogs(Dialogs* dialogs) { g_installed = dialogs; }
}  // namespace testing

}  // namespace platform
