#include "platform/Dialogs.h"

#include "platform/MessageBox.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

QPointer<QWidget> g_parent;
std::vector<QPointer<QWidget>> g_above;  // UI thread only
Dialogs* g_installed = nullptr;

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override { Show(text, QDialogButtonBox::Ok); }

    bool Confirm(const QString& text) override
    {
        return Show(text, QDialogButtonBox::Ok | QDialogButtonBox::Cancel) == QDialog::Accepted;
    }

private:
    static int Show(const QString& text, QDialogButtonBox::StandardButtons buttons)
    {
        QWidget* parent = DialogParent();
        MessageBox box(Title(), text, buttons, parent);
        box.SetWidthLimit(WidthLimit(parent));
        KeepAboveParent(box);
        return box.exec();
    }

    // The main window's title names the program in every box.
    static QString Title()
    {
        return g_parent ? g_parent->windowTitle() : QCoreApplication::applicationName();
    }

    // A box fits in the main window, and in the window it opens over where that one is narrower.
    static int WidthLimit(const QWidget* parent)
    {
        int limit = 0;
        for (const QWidget* window : {parent, static_cast<const QWidget*>(g_parent.data())}) {
            if (!window) continue;
            const int width = window->window()->frameGeometry().width();
            limit = limit > 0 ? std::min(limit, width) : width;
        }
        return limit;
    }

    // A box over a window that stays on top would otherwise open beneath it.
    static void KeepAboveParent(QDialog& box)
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

void KeepDialogsAbove(QWidget* window)
{
    std::erase_if(g_above, [](const QPointer<QWidget>& w) { return w.isNull(); });
    g_above.emplace_back(window);
}

QWidget* DialogParent()
{
    // A minimised window is out of sight: a box over it would be out of sight too.
    for (auto it = g_above.rbegin(); it != g_above.rend(); ++it)
        if (*it && (*it)->isVisible() && !(*it)->isMinimized()) return it->data();
    return g_parent.data();
}

namespace testing {
void SetDialogs(Dialogs* dialogs) { g_installed = dialogs; }
}  // namespace testing

}  // namespace platform
