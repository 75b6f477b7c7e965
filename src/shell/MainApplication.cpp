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

int Run()
{
    QApplication::setQuitOnLastWindowClosed(true);

    // The main window: created first, so it is the application's main window. The creation
    // handler runs once the object exists, so TabbedForm already points at it.
    auto* form = new TTabbedForm();
    TabbedForm = form;
    platform::SetDialogParent(form);
    // Whatever else is still open (the file browser, a message box and its nested event loop),
    // the program ends with the main window's close: every event loop is told to return.
    form->OnClosed = [] { QCoreApplication::exit(0); };
    platform::GuardedCall([form] { form->FormCreate(form); });

    File_frm = new TFile_frm();
    File_frm->hide();

    CentreOnScreen(form);
    form->show();
    QApplication::exec();

    delete File_frm;
    File_frm = nullptr;
    delete form;
    TabbedForm = nullptr;
    platform::SetDialogParent(nullptr);
    return 0;
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    try {
        if (QCoreApplication::instance()) return Run();
        platform::Application app(argc, argv);
        return Run();
    } catch (...) {
        platform::ShowException(std::current_exception());
    }
    return 0;
}
