#include "shell/MainApplication.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "shell/File.h"
#include "shell/TabbedForm.h"

#include <QScreen>

namespace {

void CentreOnScreen(QWidget* window)
{
    if (QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

int Run(int argc, char** argv)
{
    platform::Application app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("TPS Configurator"));
    QApplication::setQuitOnLastWindowClosed(true);

    // The main window: created first, so it is the application's main window. The creation
    // handler runs once the object exists, so TabbedForm already points at it.
    auto* form = new TTabbedForm();
    TabbedForm = form;
    platform::SetDialogParent(form);
    platform::GuardedCall([form] { form->FormCreate(form); });

    File_frm = new TFile_frm();
    File_frm->hide();

    CentreOnScreen(form);
    form->show();
    const int code = QApplication::exec();
    (void)code;

    delete File_frm;
    File_frm = nullptr;
    delete form;
    TabbedForm = nullptr;
    return 0;
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (...) {
        platform::ShowException(std::current_exception());
    }
    return 0;
}
