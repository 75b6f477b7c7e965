#pragma once
// The application-wide exception display and the guard around handlers.

#include <QString>
#include <exception>
#include <functional>

namespace platform {

// Shows an exception's message in a message box (on the UI thread; from another thread the
// display is queued to it). An exception without a message object shows an empty message.
void ShowException(const QString& message);
void ShowException(std::exception_ptr error);

// Runs fn and shows whatever it throws with ShowException. Never throws.
void GuardedCall(const std::function<void()>& fn) noexcept;

// The message of an exception object (empty for one that is not a std::exception).
QString ExceptionMessage(std::exception_ptr error);

}  // namespace platform
