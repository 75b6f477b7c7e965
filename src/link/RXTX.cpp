#include "link/RXTX.h"

#include "link/bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace {
constexpr int32_t ReadTimeoutMs = 2000;
constexpr int32_t EchoTimeoutMs = 1000;
constexpr int32_t DrainTimeoutMs = 500;
constexpr int32_t GiveUpLookMs = 50;
}  // namespace

const QString TRXTX::NoResponseText = QStringLiteral(
    "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
    "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n");
const QString TRXTX::VerificationErrorText = QStringLiteral("Verification error.\n\nОшибка верификации.\n\n\n");

TRXTX::TRXTX(QObject*, TKveloBroadcaster* Broadcaster_, TBTMethod* BtMethod_) : Broadcaster(Broadcaster_), BtMethod(BtMethod_)
{
    if (Broadcaster) Broadcaster->AddListener(this);
    ConverterConnected = false;
    PortIdle = true;
}

TRXTX::~TRXTX() = default;

void TRXTX::Dispatch(BusMessage*) {}

int32_t TRXTX::Write(const void* Buffer, int32_t Count)
{
    BtMethod->SendBuffer(Buffer, Count);
    return Count;
}

int32_t TRXTX::Write(QByteArrayView Bytes) { return Write(Bytes.data(), static_cast<int32_t>(Bytes.size())); }

int32_t TRXTX::Read(void* Buffer, int32_t Count) { return BtMethod->ReadBuffer(Buffer, Count, ReadTimeoutMs); }

int32_t TRXTX::Read(void* Buffer, int32_t Count, const std::function<bool()>& GiveUp)
{
    // Short receives that keep the unconsumed bytes in the store: the read as a whole ends when
    // Count bytes are there, or once ReadTimeoutMs pass without a new byte, as Read does.
    platform::Stopwatch quiet;
    int32_t have = 0;
    for (;;) {
        const int32_t n = BtMethod->ReadBuffer(Buffer, Count, GiveUpLookMs);
        if (n == Count) return n;
        if (n > have) {
            have = n;
            quiet.Start();
        }
        if (GiveUp() || quiet.ElapsedMs() >= ReadTimeoutMs) return n;
    }
}

int32_t TRXTX::ReadEcho(void* Buffer, int32_t Count) { return BtMethod->ReceiveOnce(Buffer, Count, EchoTimeoutMs); }

void TRXTX::Drain()
{
    uint8_t scratch = 0;
    while (BtMethod->ReadBuffer(&scratch, 1, DrainTimeoutMs) > 0) {
    }
}

void TRXTX::ReportPortError(std::exception_ptr Error)
{
    try {
        platform::ui::Synchronize([&] { platform::ShowException(Error); });
    } catch (const platform::UiAbandoned&) {
        // closing: nobody is left to see it
    }
}

void TRXTX::ReportTransferError(const QString& Kind, int32_t Received, int32_t Expected)
{
    if (Kind.startsWith(QLatin1Char('E'))) {
        if (BtMethod) BtMethod->Connected = false;
        platform::ShowMessage(NoResponseText + QString::number(Received) + QStringLiteral(" of/из ") +
                              QString::number(Expected) + QStringLiteral(" Recieved/Получено"));
    }
    if (Kind.startsWith(QLatin1Char('V'))) platform::ShowMessage(VerificationErrorText);
}
