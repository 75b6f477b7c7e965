#pragma once
// The byte transport that every converter exchange goes through: timed sends and reads over the
// link object's socket and receive store, the link flags the other subsystems look at, and the
// two reporters of failed transfers.

#include "common/Kvelobroadcaster.h"
#include "platform/Bluetooth.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

class QObject;
class TBTMethod;

// The link went away under an exchange: the converter's end closed it, or the stack reports it
// down, while the program still held it open. The transport raises this in place of the
// socket's own error; its message is the user's, in both languages: TRXTX::LinkLostText for a
// send or a drain, TRXTX::LinkLostReadingText for a read.
struct LinkLostError : platform::bt::BluetoothError {
    explicit LinkLostError(const QString& Text);
};

class TRXTX : public TBusListener {
public:
    // Registers itself with the bus (the second listener, after the main window).
    TRXTX(QObject* Owner, TKveloBroadcaster* Broadcaster, TBTMethod* BtMethod);
    ~TRXTX() override;

    // Ignores every message.
    void Dispatch(BusMessage* Message) override;

    // Every exchange below raises LinkLostError when the link went away under it, and the
    // socket's BluetoothError for any other failure (no socket, one the program closed itself).

    // Sends the bytes unchanged and returns Count; a failed send raises.
    int32_t Write(const void* Buffer, int32_t Count);
    // The same for bytes that carry their length: a command word (Commands.h), a command with
    // its payload, a slice of an image.
    int32_t Write(QByteArrayView Bytes);
    // Returns Count when Count bytes have arrived, or fewer once a single receive has waited
    // 2000 ms without data; a short read consumes nothing (the same bytes come again).
    int32_t Read(void* Buffer, int32_t Count);
    // The same read, which also ends (with what has come, consuming nothing short) as soon as
    // GiveUp says so; GiveUp is asked at least every 50 ms.
    int32_t Read(void* Buffer, int32_t Count, const std::function<bool()>& GiveUp);
    // Exactly one receive of up to 1000 ms past the receive store: copies at most Count bytes
    // and returns how many that receive brought (0 when none; the surplus is lost).
    int32_t ReadEcho(void* Buffer, int32_t Count);
    // Discards pending input until a 500 ms wait brings nothing.
    void Drain();

    // Shows a caught exception in a message box (UI thread; from a worker it waits for the box).
    // A LinkLostError is a lost link: ReportLinkLost with its message.
    void ReportPortError(std::exception_ptr Error);
    // For the senders that drop a failed send without a word (applies, the angle offset, the
    // correction keys): a lost link is still reported, once, while the link is flagged up;
    // anything else stays unsaid.
    void ReportQuietFailure(std::exception_ptr Error);
    static bool IsLinkLost(std::exception_ptr Error);

    // A link that an exchange found lost is taken as the frame reader takes one: the converter
    // cannot be addressed from here on (ConverterConnected and the link's Connected cleared at
    // once, on the calling thread; a stream that runs is to be resumed after the reconnection).
    // True when the link was still flagged up, i.e. this is the first word of the loss.
    bool MarkLinkLost();
    // MarkLinkLost, then Text in a message box and, when the loss is news, BusConnectionLost:
    // the main window reconnects and shows its countdown. On the UI thread; a worker waits.
    void ReportLinkLost(const QString& Text);
    // A kind beginning with "E" clears the link's Connected and shows the no-response message
    // with the counts; one beginning with "V" shows the verification message; any other nothing.
    void ReportTransferError(const QString& Kind, int32_t Received, int32_t Expected);

    static const QString NoResponseText;
    // A command that could not go out because the link is gone (English, then Russian).
    static const QString LinkLostText;
    // The link went while a read waited for the converter: what was sent before may have arrived.
    static const QString LinkLostReadingText;
    // The link went after some of a command had gone out: it may or may not have reached the
    // converter (English, then Russian).
    static const QString LinkLostMidwayText;
    static const QString VerificationErrorText;

    TKveloBroadcaster* Broadcaster;
    TBTMethod* BtMethod;
    std::atomic<bool> PortIdle{true};             // true = free
    std::atomic<bool> ConverterConnected{false};  // the converter can be addressed
};
