#include "platform/Application.h"

#include "platform/Errors.h"
#include "platform/MediaPlayer.h"
#include "platform/Ui.h"

namespace platform {

namespace {
// Process-wide choices that must be made before Qt starts any thread of its own.
int& BeforeQt(int& argc)
{
    SelectMediaBackend();
    return argc;
}
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(BeforeQt(argc), argv)
{
    ui::Init();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

}  // namespace platform
