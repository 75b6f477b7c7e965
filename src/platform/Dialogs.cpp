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
std::vector<QPointer<QDialog>> g_up;     // the boxes up, the newest last; UI thread only
Dialogs* g_installed = nullptr;

// What a box that moved to another window returns from its first showing: it is shown again
// there, and the answer given there counts.
constexpr int kMoved = 2;

// A box up while a window manager minimises a window kept above, or brings it back in front,
// would otherwise leave the program blocked with nothing in sight to answer. A window minimised
// with a box over it (which the window manager minimises with it) is restored at once, with the
// box in front of it; a window that comes back in front while a box lies over another window
// (the main window, which it covers) takes the box: the box opens again over it.
void KeepBoxesInSight(QWidget* window)
{
    std::erase_if(g_up, [](const QPointer<QDialog>& box) { return box.isNull(); });
    if (!window || !window->isVisible() || g_up.empty()) return;
    const auto over = [window](const QPointer<QDialog>& box) { return box->parentWidget() == window; };
    if (window->isMinimized()) {
        if (std::none_of(g_up.begin(), g_up.end(), over)) return;  // the boxes lie elsewhere, in sight
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // Boxes move only to the window the next box would open over.
    const bool takes = DialogParent() == window;
    QDialog* front = nullptr;
    for (const QPointer<QDialog>& box : g_up) {
        if (!over(box)) {
            if (takes) box->done(kMoved);
            continue;
        }
        if (box->isMinimized()) box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
        box->raise();
        front = box;
    }
    if (front) front->activateWindow();
}

// Watches a window kept above for what a window manager does to it while a box is up.
class BoxesInSight final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && !g_up.empty()) {
            // Once the change is through, and what the window manager did with the box as well.
            QMetaObject::invokeMethod(
                this, [window = QPointer<QWidget>(static_cast<QWidget*>(watched))] { KeepBoxesInSight(window); },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Counts a box as up while it lives.
struct BoxUp {
    QDialog* box;
    explicit BoxUp(QDialog* box) : box(box) { g_up.emplace_back(box); }
    ~BoxUp()
    {
        std::erase_if(g_up, [this](const QPointer<QDialog>& up) { return up.isNull() || up == box; });
    }
    BoxUp(const BoxUp&) = delete;
    BoxUp& operator=(const BoxUp&) = delete;
};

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
        for (;;) {
            QWidget* parent = DialogParent();
            MessageBox box(Title(), text, buttons, parent);
            box.SetWidthLimit(WidthLimit(parent));
            KeepAboveParent(box);
            const BoxUp up(&box);
            if (const int answer = box.exec(); answer != kMoved) return answer;
        }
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
    window->installEventFilter(new BoxesInSight(window));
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
