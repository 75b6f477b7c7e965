/*
 * Error reports all end in ShowException(QString). GuardedCall catches anything thrown, the
 * exception_ptr overload drops UiAbandoned and turns the rest into text, and the string overload
 * shows a box, queues one, or logs.
 */
#include "platform/Errors.h"

#include "platform/Dialogs.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QDebug>

namespace platform {

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

void ShowException(const QString& message)
{
    // Without an application object no box can be shown, so the message only goes to the log.
    if (!QCoreApplication::instance()) {
        qWarning().noquote() << message;
        return;
    }
    if (ui::IsUiThread()) {
        try {
            Dialogs::Get().ShowMessage(message);
        } catch (...) {
            qWarning().noquote() << "Unshown error:" << message;
        }
        return;
    }
    try {
        // The message is captured by value because this thread does not wait for the box.
        ui::Queue([message]() { Dialogs::Get().ShowMessage(message); });
    } catch (...) {
        qWarning().noquote() << "Unshown error:" << message;
    }
}

void ShowException(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const UiAbandoned&) {
        return;  // closing: nobody is left to see it
    } catch (...) {
        // current_exception here is the exception just caught, so its message is taken from the
        // live object.
        ShowException(ExceptionMessage(std::current_exception()));
    }
}

void GuardedCall(const std::function<void()>& fn) noexcept
{
    try {
        fn();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

}  // namespace platform
