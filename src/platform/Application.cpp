#include "platform/Application.h"

#include "platform/Errors.h"
#include "platform/Ui.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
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
