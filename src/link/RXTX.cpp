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

// The socket is still open on this side: a failure on it means the link went away under us (a
// socket the program closed itself, or none at all, is a fault of its own).
bool OpenOnThisSide(const TBTMethod* Link)
{
    const auto socket = Link ? Link->CurrentSocket() : nullptr;
    return socket && socket->IsConnected();
}

// Runs one exchange; a Bluetooth failure on a link that went away comes out as LinkLostError
// with LostText, which says what the loss means for the exchange.
template <typename Fn>
auto Exchange(const TBTMethod* Link, const QString& LostText, Fn&& Step) -> decltype(Step())
{
    try {
        return Step();
    } catch (const platform::bt::BluetoothError&) {
        if (!OpenOnThisSide(Link)) throw;
        throw LinkLostError(LostText);
    }
}
}  // namespace

const QString TRXTX::NoResponseText = QStringLiteral(
    "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
    "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n");
const QString TRXTX::LinkLostText = QStringLiteral(
    "The link to the converter is lost: the command did not reach it.\n\n"
    "Связь с конвертером потеряна: команда до него не дошла.");
const QString TRXTX::LinkLostReadingText =
    QStringLiteral("The link to the converter is lost: no answer came from it.\n\n"
                   "Связь с конвертером потеряна: ответ от него не пришёл.");
const QString TRXTX::LinkLostMidwayText =
    QStringLiteral("The link to the converter was lost: the command may not have reached it.\n\n"
                   "Связь с конвертером потеряна: команда могла до него не дойти.");
const QString TRXTX::VerificationErrorText = QStringLiteral("Verification error.\n\nОшибка верификации.\n\n\n");

LinkLostError::LinkLostError(const QString& Text) : platform::bt::BluetoothError(Text) {}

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
    Exchange(BtMethod, LinkLostText, [&] { BtMethod->SendBuffer(Buffer, Count); });
    return Count;
}

int32_t TRXTX::Write(QByteArrayView Bytes) { return Write(Bytes.data(), static_cast<int32_t>(Bytes.size())); }

int32_t TRXTX::Read(void* Buffer, int32_t Count)
{
    return Exchange(BtMethod, LinkLostReadingText, [&] { return BtMethod->ReadBuffer(Buffer, Count, ReadTimeoutMs); });
}

int32_t TRXTX::Read(void* Buffer, int32_t Count, const std::function<bool()>& GiveUp)
{
    // Short receives that keep the unconsumed bytes in the store: the read as a whole ends when
    // Count bytes are there, or once ReadTimeoutMs pass without a new byte, as Read does.
    return Exchange(BtMethod, LinkLostReadingText, [&] {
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
    });
}

int32_t TRXTX::ReadEcho(void* Buffer, int32_t Count)
{
    return Exchange(BtMethod, LinkLostReadingText, [&] { return BtMethod->ReceiveOnce(Buffer, Count, EchoTimeoutMs); });
}

void TRXTX::Drain()
{
    // A drain clears the way for a command: a link lost here took nothing of it.
    Exchange(BtMethod, LinkLostText, [&] {
        uint8_t scratch = 0;
        while (BtMethod->ReadBuffer(&scratch, 1, DrainTimeoutMs) > 0) {
        }
    });
}

bool TRXTX::IsLinkLost(std::exception_ptr Error)
{
    try {
        if (Error) std::rethrow_exception(Error);
    } catch (const LinkLostError&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool TRXTX::MarkLinkLost()
{
    // Both flags go, whichever was set: the loss is news when either was.
    const bool wasAddressable = ConverterConnected.exchange(false);
    const bool wasConnected = BtMethod && BtMethod->Connected.exchange(false);
    if (BtMethod && BtMethod->StreamActive.load()) BtMethod->ResumeStreamRequest = true;
    return wasAddressable || wasConnected;
}

void TRXTX::ReportLinkLost(const QString& Text)
{
    const bool news = MarkLinkLost();
    try {
        platform::ui::Synchronize([&] {
            // The box first: the reconnection's countdown comes up once the user has read why the
            // command failed.
            platform::ShowMessage(Text);
            if (!news || !Broadcaster) return;
            BusMessage lost{BusConnectionLost};
            Broadcaster->Broadcast(&lost);
        });
    } catch (const platform::UiAbandoned&) {
        // closing: nobody is left to see it, and nothing reconnects
    }
}

void TRXTX::ReportQuietFailure(std::exception_ptr Error)
{
    if (!IsLinkLost(Error)) return;
    // A loss told already (or a link taken down on purpose) is not told again.
    if (ConverterConnected.load() || (BtMethod && BtMethod->Connected.load()))
        ReportLinkLost(platform::ExceptionMessage(Error));
}

void TRXTX::ReportPortError(std::exception_ptr Error)
{
    if (IsLinkLost(Error)) {
        ReportLinkLost(platform::ExceptionMessage(Error));
        return;
    }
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
