#pragma once
// The converter link object: owns the Bluetooth adapter, the RFCOMM socket to the converter,
// the link flags and the connection log, moves bytes with timeouts through the program's one
// receive store, checks a device with the handshake and runs the two connection tasks (the
// connection loop and its watchdog).
//
// Threads: the UI thread constructs and destroys it, starts and cancels the tasks and reads the
// flags; the connection loop runs on a pool task and hands every log post and BusConnected to
// the UI thread; the transport primitives run on whichever thread calls them.

#include "platform/Bluetooth.h"
#include "platform/Tasks.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;
class TKveloBroadcaster;

// Parameters and result of the handshake's version query.
struct TBtTestDeviceIDAndConnectionStruct {
    uint8_t ExpectedDeviceId[2] = {0, 0};  // low byte first; not consulted by the handshake
    uint8_t RxBuf[257] = {};               // the bytes of the last version reply
    int32_t NeedToRead = 1;                // the reply length the version query waits for
    int32_t ReadCount = 0;                 // the bytes the last version query received
};

class TBTMethod {
public:
    TBTMethod(QObject* Owner, TKveloBroadcaster* Broadcaster);
    // Stops both task bodies (a bounded wait; closing the socket wakes a blocked receive).
    virtual ~TBTMethod();
    TBTMethod(const TBTMethod&) = delete;
    TBTMethod& operator=(const TBTMethod&) = delete;

    // ---- paired devices and socket primitives -----------------------------------------------

    // Queries the paired devices (starts a 2 s discovery in the background first). Null when
    // the adapter is absent or off, when the stack gives no list, or when the query fails (its
    // message is then shown in a message box on the UI thread); PairedDevices then keeps the
    // list of an earlier query.
    const std::vector<platform::bt::DevicePtr>* GetPairedDevices();

    // Sends count bytes unchanged; BluetoothError when there is no open socket or the send fails.
    void SendBuffer(const void* Buffer, int32_t Count);
    // The same for bytes that carry their length (a command word of Commands.h).
    void SendBuffer(QByteArrayView Bytes);
    // Reads exactly count bytes through the receive store. The timeout applies to each single
    // receive. Returns count (consumed) or fewer (copied, nothing consumed: they come again).
    int32_t ReadBuffer(void* Buffer, int32_t Count, int32_t Timeout);
    // One receive past the receive store: copies at most count bytes and returns how many the
    // receive brought (0 when none); the surplus is dropped.
    int32_t ReceiveOnce(void* Buffer, int32_t Count, int32_t Timeout);

    // A new, unconnected client socket to the device's service; the socket it replaces is
    // closed and released first. When the stack refuses, the error passes and no socket is held.
    std::shared_ptr<platform::bt::Socket> CreateSocket(const platform::bt::DevicePtr& Device,
                                                       QUuid ServiceUuid, bool Secure);
    // The socket held now (may be empty).
    std::shared_ptr<platform::bt::Socket> CurrentSocket() const;
    bool HasSocket() const { return CurrentSocket() != nullptr; }
    // Closes the socket held now and keeps it; harmless when there is none or it is closed.
    void CloseSocket();
    // Closes the socket and drops it, so that no socket is held any more.
    void ReleaseSocket();

    // ---- handshake and connection tasks -----------------------------------------------------

    // The handshake with the device at this index of PairedDevices: true when a serial-port
    // service answered the version query; the socket then stays open.
    bool TryConnectServices(int32_t DeviceIndex);
    // Starts the connection loop and a new watchdog unless a connection loop runs or is about
    // to run; returns at once. UI thread.
    void ConnectToBtThroughTask();
    // Starts a connection loop task unless one runs or is about to run.
    void CreateTaskConnectAndStart();
    // Asks both tasks to stop and to cancel; returns at once. A connection attempt under way is
    // cut short (its socket is closed); an established link is left alone.
    void CancelTasks();
    // Waits up to ms program milliseconds for every task body to end; true when they have.
    bool WaitTasks(int ms);

    platform::TaskPtr CurrentConnectTask() const;
    platform::TaskPtr CurrentWatchdogTask() const;

    // ---- members --------------------------------------------------------------------------

    std::optional<std::vector<platform::bt::DevicePtr>> PairedDevices;  // the last list obtained
    std::shared_ptr<platform::bt::Adapter> Bluetooth;
    std::vector<platform::bt::Service> Services;  // of the device being tried
    QString LogText;                               // the log of the current attempt (UI thread)
    QString DeviceAddress = QStringLiteral("UNKNOWN_ADDRESS");
    TKveloBroadcaster* Broadcaster = nullptr;
    int32_t ConnectAttempt = 1;
    QString DisplayText;
    QString TargetAddress;
    std::atomic<bool> ResumeStreamRequest{false};
    std::atomic<bool> StreamActive{false};
    TBtTestDeviceIDAndConnectionStruct DeviceProfile;
    std::atomic<bool> Connected{false};

    // ---- the program's one receive store ---------------------------------------------------
    // Every byte ReadBuffer receives, in arrival order; consumed bytes are dropped, so between
    // calls RxReadPos is 0 and RxWritePos is the size of RxStream.
    static QByteArray RxStream;
    static int64_t RxReadPos;
    static int64_t RxWritePos;
    // The received bytes not consumed yet.
    static QByteArray UnconsumedBytes();
    // Empties the store (a fresh start, as in a new program run).
    static void ClearReceiveStore();

    // The log pieces that are not built from values.
    static const QString PowerHint;
    static const QString NoSilencePiece;

private:
    void AutoConnectLoop();
    void ConnectionWatchdog(uint64_t Generation);
    void StartConnectTaskLocked();
    bool ConnectLoopAliveLocked() const;
    std::shared_ptr<platform::bt::Socket> LinkSocket() const;
    bool Handshake(int32_t DeviceIndex);

    // platform::RunOnUiThread with the tasks' stop request: a step not begun is given up with
    // WorkerStopped once CancelTasks has asked the tasks to stop.
    void RunOnUi(const std::function<void()>& Fn);
    // Raises WorkerStopped on a stop request; Pause also on one that comes while it waits.
    void CheckStop() const;
    void Pause(int Ms);

    // The log: pieces gathered by the task, moved into LogText by the post on the UI thread.
    void AppendLog(const QString& Piece) { PendingLog_ += Piece; }
    void PostLogToBroadcaster();
    void CopyDisplayToLog();
    void AppendNoPairedNotice();
    void MarkConnected(const QString& Address);
    void BroadcastLogOnUi();
    void StartDiscovery(int Ms);

    QString PendingLog_;

    mutable std::mutex SocketMutex_;
    std::shared_ptr<platform::bt::Socket> Socket_;

    mutable std::mutex TaskMutex_;
    platform::TaskPtr ConnectTask;
    platform::TaskPtr WatchdogTask;
    std::vector<platform::TaskPtr> Bodies_;  // every task started whose body may still run
    std::atomic<uint64_t> WatchdogGeneration_{0};
    std::atomic<bool> Stop_{false};
    std::shared_ptr<std::atomic<bool>> Discovering_ = std::make_shared<std::atomic<bool>>(false);
};
