// Stand-in bodies of the transport operations until the link object's socket primitives are in:
// without a socket every send and receive fails as on a closed link.
#include "link/RXTX.h"

#include "link/bluetooth/BTConfig.h"
#include "platform/Bluetooth.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Ui.h"

// ReportTransferError appends the received and expected counts to this text.
const QString TRXTX::NoResponseText = QStringLiteral(
    "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
    "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n");
const QString TRXTX::VerificationErrorText = QStringLiteral("Verification error.\n\nОшибка верификации.\n\n\n");

namespace {
// Raises the socket's own error type, so callers that catch platform::bt::BluetoothError treat
// every exchange below as failed; [[noreturn]] lets the bodies return nothing.
[[noreturn]] void NoSocket() { throw platform::bt::BluetoothError(QStringLiteral("The link is not open")); }
}  // namespace

int32_t TRXTX::Write(const void*, int32_t) { NoSocket(); }
int32_t TRXTX::Read(void*, int32_t) { NoSocket(); }
int32_t TRXTX::ReadEcho(void*, int32_t) { NoSocket(); }
void TRXTX::Drain() { NoSocket(); }

void TRXTX::ReportPortError(std::exception_ptr Error)
{
    // Shows every exception in a box on the UI thread, a lost link included: no link flag is
    // cleared and nothing is broadcast. A UI that has been abandoned swallows the error.
    try {
        platform::ui::Synchronize([&] { platform::ShowException(Error); });
    } catch (const platform::UiAbandoned&) {
    }
}

void TRXTX::ReportTransferError(const QString& Kind, int32_t Received, int32_t Expected)
{
    // Only the first letter of Kind counts. Any kind starting with "E" clears Connected and shows
    // the counts, e.g. "3 of/из 19".
    if (Kind.startsWith(QLatin1Char('E'))) {
        if (BtMethod) BtMethod->Connected = false;
        platform::ShowMessage(NoResponseText + QString::number(Received) + QStringLiteral(" of/из ") +
                              QString::number(Expected) + QStringLiteral(" Recieved/Получено"));
    }
    if (Kind.startsWith(QLatin1Char('V'))) platform::ShowMessage(VerificationErrorText);
}
