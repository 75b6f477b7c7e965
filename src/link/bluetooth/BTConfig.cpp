/*
 * Finds and keeps a Bluetooth link to the converter and carries its bytes. A connection task runs
 * AutoConnectLoop: it reads the paired devices, tries the device at the stored address and then
 * every paired device, and on each service whose UUID begins 00001101 opens a socket, quiets the
 * converter with stop words and reads its version reply. Success sets Connected and broadcasts
 * BusConnected. A watchdog task starts a new connection task whenever the old one has ended
 * without a link, until Stop_ is set or a newer watchdog generation replaces it. Received bytes
 * collect in one shared receive store guarded by g_rxMutex, and the log is handed to the UI
 * thread.
 */
#include "link/bluetooth/BTConfig.h"

#include "common/Kvelobroadcaster.h"
#include "link/Commands.h"
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "platform/Ui.h"

#include <QDebug>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <thread>

using platform::bt::BluetoothError;
using platform::bt::DevicePtr;
using SocketPtr = std::shared_ptr<platform::bt::Socket>;

namespace {

// Pauses and timeouts, in program milliseconds.
constexpr int DiscoveryMs = 2000;
constexpr int DrainReadMs = 500;
constexpr int VersionReadMs = 1000;
constexpr int NoSilenceGiveUpMs = 5000;  // a service that never stops sending is given up
constexpr int FailurePauseMs = 5000;     // after a failed service query or connection
constexpr int NoPairedPauseMs = 5000;
constexpr int AttemptPauseMs = 2000;
// This is how often the watchdog looks at the connection task's status.
constexpr int WatchdogPollMs = 25;
// This bounds the destructor's wait for every task body; past it, only a warning is logged.
constexpr int DestructorWaitMs = 3000;

// The connection log's pieces.
QString AttemptLine(int32_t attempt)
{
    // The number is shown unsigned, so a counter that has wrapped past INT32_MAX prints as a large
    // positive number.
    return QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: ") +
           QString::number(static_cast<uint32_t>(attempt));
}
const QString NoPairedNotice =
    QStringLiteral("\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
const QString TargetLinePrefix = QStringLiteral("\nПокдлючаюсь к:\nTrying to connect to: \n");
const QString FoundPrefix = QStringLiteral("\n DEVICE FOUND: ");
const QString StoredPassSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
const QString AutosearchNotice = QStringLiteral(
    "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
const QString AutosearchSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
const QString AttemptFailed = QStringLiteral("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");
const QString ServicesFailedPrefix = QStringLiteral("\n\n  GetServices_exception: \n");
const QString ConnectionFailedPrefix = QStringLiteral("\n ConnectionToAddress_exception:\n ");

QString Hex(quint64 value, int digits)
{
    // Gives zero-padded upper-case hex of the given width: Hex(0x1101, 8) gives "00001101".
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// "\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n"
QString UuidText(const QUuid& uuid)
{
    // The groups have 8, 4, 4, 4 and 12 digits and are separated by spaces, not dashes. The fourth
    // group is data4[0] and data4[1] together.
    QString text = QStringLiteral("\nUUID: '") + Hex(uuid.data1, 8) + QLatin1Char(' ') + Hex(uuid.data2, 4) +
                   QLatin1Char(' ') + Hex(uuid.data3, 4) + QLatin1Char(' ') + Hex(uuid.data4[0], 2) +
                   Hex(uuid.data4[1], 2) + QLatin1Char(' ');
    for (int i = 2; i < 8; ++i) text += Hex(uuid.data4[i], 2);
    return text + QStringLiteral("'\n");
}

QString Message(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Guards the receive store's bytes and positions (one step at a time; the callers' rules keep
// whole exchanges apart).
std::mutex g_rxMutex;

}  // namespace

const QString TBTMethod::PowerHint = QStringLiteral(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please check power supply "
    "of the device or  try to restart Bluetooth adater");
const QString TBTMethod::NoSilencePiece = QStringLiteral(
    "\n\n NoSilence_timeout: the device keeps sending, service skipped\n Устройство не замолкает, служба "
    "пропущена");

// The store is static, so every TBTMethod shares one buffer. Bytes left by one link are seen by
// the next unless ClearReceiveStore runs.
QByteArray TBTMethod::RxStream;
// RxReadPos marks the first unconsumed byte. A take that consumes drops those bytes at once and
// resets it to 0, so it stays 0 between calls. RxWritePos only mirrors the store's size.
int64_t TBTMethod::RxReadPos = 0;
int64_t TBTMethod::RxWritePos = 0;

// ---- construction and destruction -----------------------------------------------------------

TBTMethod::TBTMethod(QObject*, TKveloBroadcaster* Broadcaster_) : Bluetooth(platform::bt::CreateAdapter())
{
    // Every member is set before the adapter is switched on, so a failure leaves a usable object.
    LogText.clear();
    // Until a connection sets it, this is the address that the stored-address pass of
    // AutoConnectLoop looks for.
    DeviceAddress = QStringLiteral("UNKNOWN_ADDRESS");
    Connected = false;
    Broadcaster = Broadcaster_;
    // AutoConnectLoop shows this number and then increments it, so the first attempt is shown as
    // 1.
    ConnectAttempt = 1;
    ResumeStreamRequest = false;
    StreamActive = false;
    try {
        // A machine without an adapter (or without a Bluetooth service) is not an error here:
        // the connection page says that no paired device is found.
        if (Bluetooth->Present() && !Bluetooth->Enabled()) Bluetooth->Enable();
    } catch (const std::exception& e) {
        // The failure is shown in a box and construction goes on with the adapter as it is.
        platform::ShowMessage(Message(e));
    }
}

TBTMethod::~TBTMethod()
{
    // Stop_ is set first, so the loops see it at their next check and no watchdog starts a new
    // connection task.
    CancelTasks();
    CloseSocket();  // wakes a receive under way
    // The wait covers every body in Bodies_, both connection and watchdog tasks.
    if (!WaitTasks(DestructorWaitMs)) qWarning("A Bluetooth connection task did not end in time");
}

// ---- paired devices ------------------------------------------------------------------------

const std::vector<DevicePtr>* TBTMethod::GetPairedDevices()
{
    try {
        // When there is no adapter, or it is switched off, this returns nullptr and leaves
        // PairedDevices as it was.
        if (!Bluetooth || !Bluetooth->Present() || !Bluetooth->Enabled()) return nullptr;
        StartDiscovery(DiscoveryMs);
        // Our sockets take their timeout with every receive: there is no class-wide setting.
        std::optional<std::vector<DevicePtr>> list = Bluetooth->PairedDevices();
        // A missing list also keeps the earlier PairedDevices; AutoConnectLoop looks at
        // PairedDevices, not at the return value.
        if (!list) return nullptr;
        PairedDevices = std::move(list);
        return &*PairedDevices;
    } catch (const platform::UiAbandoned&) {
        // UiAbandoned passes on so that the worker ends. Other failures are shown and read as no
        // list.
        throw;
    } catch (const std::exception& e) {
        const QString text = Message(e);
        // The box goes through RunOnUi because this runs on the connection task, not on the UI
        // thread.
        RunOnUi([text] { platform::Dialogs::Get().ShowMessage(text); });
        return nullptr;
    }
}

void TBTMethod::StartDiscovery(int Ms)
{
    if (Discovering_->exchange(true)) return;  // one discovery at a time
    // The discovery blocks for its whole time; the query does not wait for it. The thread holds
    // the adapter, so it may outlive this object.
    std::thread([adapter = Bluetooth, running = Discovering_, Ms]() {
        platform::SetCurrentThreadName(QStringLiteral("BtDiscovery"));
        try {
            adapter->Discover(Ms);
        } catch (...) {
        }
        // The flag is cleared even after a failed Discover, whose errors are swallowed above;
        // without this, no discovery could ever start again.
        running->store(false);
    }).detach();
}

// ---- socket ------------------------------------------------------------------------------------

SocketPtr TBTMethod::CreateSocket(const DevicePtr& Device, QUuid ServiceUuid, bool Secure)
{
    // The old socket is taken out under the lock but closed outside it, so a slow Close does not
    // hold SocketMutex_ against CurrentSocket callers.
    SocketPtr previous;
    {
        std::lock_guard lock(SocketMutex_);
        previous = std::move(Socket_);
        Socket_.reset();
    }
    if (previous) previous->Close();  // closing twice is harmless
    // Until the assignment below, Socket_ is empty, so a concurrent LinkSocket raises "no socket"
    // rather than using the old one. If CreateClientSocket throws, it stays empty.
    SocketPtr socket(Bluetooth->CreateClientSocket(Device, ServiceUuid, Secure));
    std::lock_guard lock(SocketMutex_);
    Socket_ = socket;
    return socket;
}

SocketPtr TBTMethod::CurrentSocket() const
{
    std::lock_guard lock(SocketMutex_);
    return Socket_;
}

// This keeps the pointer, so a later send fails with "Socket is closed". ReleaseSocket also drops
// it, and the failure then becomes "no socket".
void TBTMethod::CloseSocket()
{
    if (SocketPtr socket = CurrentSocket()) socket->Close();
}

void TBTMethod::ReleaseSocket()
{
    SocketPtr socket;
    {
        std::lock_guard lock(SocketMutex_);
        socket = std::move(Socket_);
        Socket_.reset();
    }
    if (socket) socket->Close();
}

SocketPtr TBTMethod::LinkSocket() const
{
    SocketPtr socket = CurrentSocket();
    // The two messages tell a link never made apart from one that was closed on this side.
    if (!socket) throw BluetoothError(QStringLiteral("Not connected: there is no Bluetooth socket"));
    if (!socket->IsConnected()) throw BluetoothError(QStringLiteral("Socket is closed"));
    return socket;
}

// ---- socket primitives and the receive store -------------------------------------------------

void TBTMethod::SendBuffer(const void* Buffer, int32_t Count)
{
    const SocketPtr socket = LinkSocket();
    // std::max keeps a negative Count from reaching QByteArray, which would read a negative size
    // as "up to the first 0 byte".
    socket->Send(QByteArray(static_cast<const char*>(Buffer), std::max(Count, 0)));
}

void TBTMethod::SendBuffer(QByteArrayView Bytes) { SendBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size())); }

int32_t TBTMethod::ReadBuffer(void* Buffer, int32_t Count, int32_t Timeout)
{
    // A zero or negative Count reads nothing and needs no socket.
    if (Count <= 0) return 0;
    // Copies up to Count unconsumed bytes; consumes them (and drops them from the store) only
    // when all Count were there.
    const auto take = [&]() -> int32_t {
        std::lock_guard lock(g_rxMutex);
        const int64_t available = RxStream.size() - RxReadPos;
        const int32_t k = static_cast<int32_t>(std::min<int64_t>(Count, available));
        if (k > 0) std::memcpy(Buffer, RxStream.constData() + RxReadPos, static_cast<size_t>(k));
        // Example: with 5 bytes stored and Count 8, k is 5 and the bytes are copied but stay in
        // the store. With Count 3, they are copied, the first 3 are removed and the other 2 move
        // to the front.
        if (k == Count) {
            RxReadPos += Count;
            RxStream.remove(0, static_cast<qsizetype>(RxReadPos));
            RxReadPos = 0;
        }
        RxWritePos = RxStream.size();
        return k;
    };
    const auto enough = [&] {
        std::lock_guard lock(g_rxMutex);
        return RxStream.size() - RxReadPos >= Count;
    };

    if (take() == Count) return Count;  // served from the store, no receive

    // Only a shortfall needs the socket. A missing or closed one raises here even when some bytes
    // are already stored.
    const SocketPtr socket = LinkSocket();
    platform::Stopwatch watch;
    while (!enough()) {
        // The stopwatch restarts before each receive, so Timeout bounds one quiet receive, not the
        // whole read. With Timeout 500 and bytes every 300 ms, the loop runs until Count bytes are
        // in.
        watch.Start();
        const QByteArray received = socket->Receive(Timeout);
        {
            std::lock_guard lock(g_rxMutex);
            RxStream.append(received);
            RxWritePos = RxStream.size();
        }
        // The timeout is per receive: a receive that brought data sooner keeps the read going.
        if (watch.ElapsedMs() >= Timeout) break;
    }
    // The last take reports what arrived; a shortfall stays in the store for the next read.
    return take();
}

int32_t TBTMethod::ReceiveOnce(void* Buffer, int32_t Count, int32_t Timeout)
{
    const SocketPtr socket = LinkSocket();
    // The receive store is bypassed: bytes in it are neither returned nor touched, and what this
    // receive brings is never added to it.
    const QByteArray received = socket->Receive(Timeout);
    if (received.isEmpty()) return 0;
    const qsizetype copied = std::min<qsizetype>(std::max(Count, 0), received.size());
    if (copied > 0) std::memcpy(Buffer, received.constData(), static_cast<size_t>(copied));
    // The received size is returned, not the copied one. With 5 bytes and Count 2, this copies 2,
    // returns 5 and drops the other 3.
    return static_cast<int32_t>(received.size());
}

QByteArray TBTMethod::UnconsumedBytes()
{
    std::lock_guard lock(g_rxMutex);
    // This returns a copy, so reading it consumes nothing.
    return RxStream.mid(static_cast<qsizetype>(RxReadPos));
}

void TBTMethod::ClearReceiveStore()
{
    std::lock_guard lock(g_rxMutex);
    RxStream.clear();
    RxReadPos = 0;
    RxWritePos = 0;
}

// ---- hand-over to the UI thread ----------------------------------------------------------------

void TBTMethod::CheckStop() const
{
    // WorkerStopped unwinds the task; AutoConnectLoop catches it and ends.
    if (Stop_.load()) throw platform::WorkerStopped{};
}

void TBTMethod::Pause(int Ms)
{
    // A false return from SleepUnless, after Stop_ has cut the sleep short, ends the task the same
    // way CheckStop does.
    if (!platform::SleepUnless(Ms, Stop_)) throw platform::WorkerStopped{};
}

void TBTMethod::RunOnUi(const std::function<void()>& Fn)
{
    platform::RunOnUiThread(Fn, [this] { return Stop_.load(); });
}

void TBTMethod::BroadcastLogOnUi()
{
    // This runs on the UI thread, because its callers hand it over. The record lives on this stack
    // only for the Broadcast call, as the bus requires.
    if (!Broadcaster) return;
    ConnectionLogMessage message;
    message.Text = LogText;
    Broadcaster->Broadcast(&message);
}

void TBTMethod::PostLogToBroadcaster()
{
    // Whatever has gathered in PendingLog_ moves into LogText on the UI thread and is then
    // cleared, so each piece is broadcast once.
    RunOnUi([this] {
        LogText += PendingLog_;
        PendingLog_.clear();
        BroadcastLogOnUi();
    });
}

void TBTMethod::CopyDisplayToLog()
{
    RunOnUi([this] {
        // The log is replaced, not extended: each attempt starts a fresh log from DisplayText, and
        // any piece not yet posted is dropped.
        LogText = DisplayText;
        PendingLog_.clear();
        BroadcastLogOnUi();
    });
}

void TBTMethod::AppendNoPairedNotice()
{
    RunOnUi([this] {
        LogText += PendingLog_ + NoPairedNotice;
        PendingLog_.clear();
        BroadcastLogOnUi();
    });
}

void TBTMethod::MarkConnected(const QString& Address)
{
    // Connected is set at once on the worker, before the hand-over, so AutoConnectLoop's checks
    // end the loop even while the broadcast waits.
    Connected = true;
    RunOnUi([this, Address] {
        // This becomes the stored address that the next connection pass tries first.
        DeviceAddress = Address;
        if (!Broadcaster) return;
        BusMessage message;
        message.Msg = BusConnected;
        Broadcaster->Broadcast(&message);
    });
}

// ---- handshake -----------------------------------------------------------------------------

bool TBTMethod::TryConnectServices(int32_t DeviceIndex)
{
    // Only the two stop exceptions are handled here; Handshake reports ordinary failures as false.
    try {
        return Handshake(DeviceIndex);
    } catch (const platform::WorkerStopped&) {
        CloseSocket();  // closing: no half-open link is left behind
        throw;
    } catch (const platform::UiAbandoned&) {
        CloseSocket();
        throw;
    }
}

bool TBTMethod::Handshake(int32_t DeviceIndex)
{
    // Services is cleared first so that a failed lookup leaves no list from an earlier device.
    Services.clear();
    DevicePtr device;
    try {
        // A bad index or a missing list is thrown as out_of_range, so it takes the same logged
        // path as a failed service query.
        if (!PairedDevices || DeviceIndex < 0 || DeviceIndex >= static_cast<int32_t>(PairedDevices->size()))
            throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(DeviceIndex).toStdString());
        device = (*PairedDevices)[static_cast<size_t>(DeviceIndex)];
        Services = device->Services();
    } catch (const std::exception& e) {
        AppendLog(ServicesFailedPrefix + Message(e) + PowerHint);
        PostLogToBroadcaster();
        // The pause spaces out the retries, and a stop during it raises WorkerStopped out of
        // Handshake.
        Pause(FailurePauseMs);
        return false;
    }
    // A device with no services fails without a log line or a pause.
    if (Services.empty()) return false;

    AppendLog(QStringLiteral("\n") + device->Name());
    PostLogToBroadcaster();

    for (size_t j = 0; j < Services.size(); ++j) {
        const platform::bt::Service service = Services[j];
        AppendLog(QStringLiteral("\n") + service.Name + UuidText(service.Uuid));
        PostLogToBroadcaster();
        // Only services whose UUID has 00001101 as its first group are tried; the others are just
        // logged.
        if (Hex(service.Uuid.data1, 8) != QLatin1String("00001101")) continue;

        QString failure;
        try {
            CreateSocket(device, service.Uuid, false)->Connect();
            SendBuffer(CmdStop);

            // Silence the converter: every byte still arriving is answered by another stop word,
            // until the line has been quiet for 500 ms. A device that never pauses is given up.
            const platform::Stopwatch busy = platform::Stopwatch::StartNew();
            bool noisy = false;
            uint8_t scratch = 0;
            while (ReadBuffer(&scratch, 1, DrainReadMs) > 0) {
                CheckStop();
                // busy counts from the first stop word, so a device that keeps sending for 5000 ms
                // in all is dropped even if each byte comes quickly.
                if (busy.ElapsedMs() >= NoSilenceGiveUpMs) {
                    noisy = true;
                    break;
                }
                SendBuffer(CmdStop);
            }
            if (noisy) {
                CloseSocket();
                ClearReceiveStore();  // its chatter is of no use to anybody
                AppendLog(NoSilencePiece);
                PostLogToBroadcaster();
                // A noisy service is skipped, but the device's later services are still tried.
                continue;
            }

            SendBuffer(CmdGetVersion);
            // need is clamped to 0..sizeof reply, so the read never writes past the reply buffer.
            uint8_t reply[sizeof DeviceProfile.RxBuf] = {};
            const int32_t need = std::clamp<int32_t>(DeviceProfile.NeedToRead, 0, sizeof reply);
            // On a short read, the bytes stay in the receive store and are not consumed.
            const int32_t count = ReadBuffer(reply, need, VersionReadMs);
            DeviceProfile.ReadCount = count;
            AppendLog(QStringLiteral("\nBNTR: ") + QString::number(DeviceProfile.NeedToRead) + QStringLiteral("\nBR: ") +
                      QString::number(count));
            AppendLog(count == DeviceProfile.NeedToRead ? QStringLiteral("\nOK!") : QStringLiteral("\nОШИБКА/FALSE!"));
            for (int32_t k = 0; k < count; ++k) {
                DeviceProfile.RxBuf[k] = reply[k];
                AppendLog(QStringLiteral("\nReaded[") + QString::number(k) + QStringLiteral("]=") +
                          QString::number(static_cast<unsigned>(reply[k])));
            }
            PostLogToBroadcaster();
            // After a short reply the socket is closed and the next service is tried. The bytes
            // read so far stay in DeviceProfile.RxBuf.
            if (DeviceProfile.ReadCount != DeviceProfile.NeedToRead) {
                CloseSocket();
                continue;
            }

            // Byte 0 is the firmware version: 23 is shown as 2.3.
            const unsigned version = DeviceProfile.RxBuf[0];
            AppendLog(QStringLiteral("\nПрошивка/Firmvare V:") + QString::number(version / 10) + QLatin1Char('.') +
                      QString::number(version % 10));
            PostLogToBroadcaster();
            // A stream that was running when the link was lost restarts on the new link. The
            // request is cleared either way, so a stale one is never acted on later.
            if (ResumeStreamRequest.load() && StreamActive.load()) SendBuffer(CmdStartLive);
            ResumeStreamRequest = false;
            return true;
        } catch (const platform::UiAbandoned&) {
            // UiAbandoned passes on so that TryConnectServices can close the socket; other errors
            // are logged below.
            throw;
        } catch (const std::exception& e) {
            failure = Message(e);
        }
        // A connection failure ends the whole device: false is returned without trying its later
        // services, unlike the noisy and short-reply cases.
        AppendLog(ConnectionFailedPrefix + failure + PowerHint);
        PostLogToBroadcaster();
        Pause(FailurePauseMs);
        CloseSocket();
        return false;
    }
    // This is reached when no service of the device gave a link.
    CloseSocket();
    return false;
}

// ---- connection loop and watchdog --------------------------------------------------------------

void TBTMethod::AutoConnectLoop()
{
    try {
        // An earlier link is closed first, and a failure while closing it is ignored, since a new
        // link is sought anyway.
        if (Connected.load() && HasSocket()) {
            try {
                CloseSocket();
            } catch (...) {
            }
        }
        // Clearing Connected makes the loop run at least once; MarkConnected sets it again and
        // ends the loop.
        Connected = false;
        while (!Connected.load()) {
            CheckStop();
            // Each attempt's log begins anew from this line, because CopyDisplayToLog replaces
            // LogText.
            DisplayText = AttemptLine(ConnectAttempt);
            CopyDisplayToLog();
            ++ConnectAttempt;

            // The result is ignored: PairedDevices, which keeps the earlier list when this call
            // fails, is what counts.
            GetPairedDevices();
            if (!PairedDevices || PairedDevices->empty()) {
                AppendNoPairedNotice();
                // Without devices, the task ends after the pause instead of looping.
                Pause(NoPairedPauseMs);
                return;  // the watchdog starts the next task
            }

            // TargetAddress stays fixed for the whole attempt, so a DeviceAddress set meanwhile
            // waits for the next attempt.
            TargetAddress = DeviceAddress;
            DisplayText += TargetLinePrefix + TargetAddress;
            CopyDisplayToLog();

            // The stored address first.
            for (size_t i = 0; i < PairedDevices->size(); ++i) {
                const DevicePtr device = (*PairedDevices)[i];
                // Every device with the stored address is tried in turn until one connects.
                if (device->Address() != TargetAddress) continue;
                AppendLog(FoundPrefix + device->Name() + QLatin1Char(' ') + device->Address());
                PostLogToBroadcaster();
                if (TryConnectServices(static_cast<int32_t>(i))) {
                    AppendLog(StoredPassSuccess);
                    PostLogToBroadcaster();
                    MarkConnected(device->Address());
                    break;
                }
            }
            // Autosearch tries every device again, including the one at the stored address.
            if (Connected.load()) break;

            // Then every paired device in list order.
            AppendLog(AutosearchNotice);
            PostLogToBroadcaster();
            for (size_t j = 0; j < PairedDevices->size(); ++j) {
                if (TryConnectServices(static_cast<int32_t>(j))) {
                    AppendLog(AutosearchSuccess);
                    PostLogToBroadcaster();
                    MarkConnected((*PairedDevices)[j]->Address());
                    break;
                }
            }
            if (Connected.load()) break;

            AppendLog(AttemptFailed);
            PostLogToBroadcaster();
            // After the pause, a new attempt starts with the next number.
            Pause(AttemptPauseMs);
        }
    } catch (const platform::WorkerStopped&) {
        // closing
    } catch (const std::exception&) {
        // ends the task quietly; the watchdog starts the next one
    }
}

void TBTMethod::ConnectionWatchdog(uint64_t Generation)
{
    // An older watchdog retires as soon as a newer one has been started.
    const auto mine = [&] {
        return !Stop_.load() && !platform::ui::IsAbandoned() && WatchdogGeneration_.load() == Generation;
    };
    while (mine()) {
        {
            std::lock_guard lock(TaskMutex_);
            // This is checked again under TaskMutex_, so a cancel that took the lock in between is
            // seen before any restart.
            if (!mine()) return;
            if (ConnectTask) {
                const platform::TaskStatus status = ConnectTask->Status();
                // Only an ended task is replaced; a running one is left alone. If a task has ended
                // with Connected set, the watchdog itself ends, and nothing restarts the loop
                // until ConnectToBtThroughTask runs again.
                if (status == platform::TaskStatus::Completed || status == platform::TaskStatus::Exception) {
                    if (Connected.load()) return;
                    ConnectTask->Cancel();  // it has ended: no effect
                    // The restart happens under the same lock as the status read, so
                    // CreateTaskConnectAndStart cannot start a second task alongside it.
                    StartConnectTaskLocked();
                }
            }
        }
        // Stop_ cuts the 25 ms sleep short, and that also ends the watchdog.
        if (!platform::SleepUnless(WatchdogPollMs, Stop_)) return;
    }
}

// ---- task control ------------------------------------------------------------------------------

bool TBTMethod::ConnectLoopAliveLocked() const
{
    // Started and not finished: waiting for a thread, running, or cancelled but still running.
    return ConnectTask && !ConnectTask->Wait(0);
}

void TBTMethod::StartConnectTaskLocked()
{
    // Ended bodies are dropped first, so Bodies_ holds only tasks that may still run, plus the new
    // one.
    std::erase_if(Bodies_, [](const platform::TaskPtr& task) { return task->Wait(0); });
    // ConnectTask is overwritten; a task it pointed to that is still running stays tracked in
    // Bodies_.
    ConnectTask = platform::Task::Create([this] { AutoConnectLoop(); }, QStringLiteral("BtConnect"));
    Bodies_.push_back(ConnectTask);
    ConnectTask->Start();
}

void TBTMethod::CreateTaskConnectAndStart()
{
    std::lock_guard lock(TaskMutex_);
    // Unlike ConnectToBtThroughTask, this never clears Stop_ and starts no watchdog.
    if (Stop_.load() || ConnectLoopAliveLocked()) return;
    StartConnectTaskLocked();
}

void TBTMethod::ConnectToBtThroughTask()
{
    std::lock_guard lock(TaskMutex_);
    // While a connection task is alive, the call does nothing and starts no new watchdog either.
    if (ConnectLoopAliveLocked()) return;
    if (Stop_.load()) {
        // After a cancel, a new start is allowed once every body has ended.
        const bool anyAlive =
            std::any_of(Bodies_.begin(), Bodies_.end(), [](const platform::TaskPtr& task) { return !task->Wait(0); });
        if (anyAlive) return;
        // Stop_ is cleared only once all bodies have ended, so no task from before the cancel runs
        // beside the new ones.
        Stop_ = false;
    }
    StartConnectTaskLocked();
    // The new generation makes any older watchdog end at its next check.
    const uint64_t generation = ++WatchdogGeneration_;
    WatchdogTask = platform::Task::Create([this, generation] { ConnectionWatchdog(generation); },
                                          QStringLiteral("BtWatchdog"));
    Bodies_.push_back(WatchdogTask);
    WatchdogTask->Start();
}

void TBTMethod::CancelTasks()
{
    bool attemptUnderWay = false;
    {
        std::lock_guard lock(TaskMutex_);
        // This is set under TaskMutex_: a task that the watchdog has just started is already in
        // Bodies_ and is cancelled below too.
        Stop_ = true;
        if (WatchdogTask) WatchdogTask->Cancel();
        if (ConnectTask) ConnectTask->Cancel();
        for (const platform::TaskPtr& task : Bodies_) task->Cancel();
        // The socket is closed only while an attempt is under way; an established link stays open
        // here.
        attemptUnderWay = ConnectLoopAliveLocked() && !Connected.load();
    }
    // A receive of the handshake would otherwise hold the loop for up to its timeout.
    if (attemptUnderWay) CloseSocket();
}

bool TBTMethod::WaitTasks(int ms)
{
    const platform::Stopwatch watch = platform::Stopwatch::StartNew();
    for (;;) {
        platform::TaskPtr alive;
        {
            std::lock_guard lock(TaskMutex_);
            for (const platform::TaskPtr& task : Bodies_)
                if (!task->Wait(0)) {
                    alive = task;
                    break;
                }
        }
        if (!alive) return true;
        // Example: with ms 3000 and 2980 gone, 20 is left and the next wait is 20 ms; once 3000
        // have passed, this returns false.
        const qint64 left = ms - watch.ElapsedMs();
        if (left <= 0) return false;
        // In short steps: a watchdog may still replace the connection task meanwhile.
        alive->Wait(static_cast<int>(std::min<qint64>(left, 50)));
    }
}

platform::TaskPtr TBTMethod::CurrentConnectTask() const
{
    std::lock_guard lock(TaskMutex_);
    // A copy of the shared pointer is returned under the lock, so the task stays valid if the
    // watchdog replaces ConnectTask.
    return ConnectTask;
}

platform::TaskPtr TBTMethod::CurrentWatchdogTask() const
{
    std::lock_guard lock(TaskMutex_);
    return WatchdogTask;
}
