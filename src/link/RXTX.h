#pragma once
// The byte transport that every converter exchange goes through: timed sends and reads over the
// link object's socket and receive store, the link flags the other subsystems look at, and the
// two reporters of failed transfers.

#include "common/Kvelobroadcaster.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

class QObject;
class TBTMethod;

class TRXTX : public TBusListener {
public:
    // Registers itself with the bus (the second listener, after the main window).
    TRXTX(QObject* Owner, TKveloBroadcaster* Broadcaster, TBTMethod* BtMethod);
    ~TRXTX() override;

    // Ignores every message.
    void Dispatch(BusMessage* Message) override;

    // Sends the bytes unchanged and returns Count; a failed send raises BluetoothError.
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
    void ReportPortError(std::exception_ptr Error);
    // A kind beginning with "E" clears the link's Connected and shows the no-response message
    // with the counts; one beginning with "V" shows the verification message; any other nothing.
    void ReportTransferError(const QString& Kind, int32_t Received, int32_t Expected);

    static const QString NoResponseText;
    static const QString VerificationErrorText;

    TKveloBroadcaster* Broadcaster;
    TBTMethod* BtMethod;
    std::atomic<bool> PortIdle{true};             // true = free
    std::atomic<bool> ConverterConnected{false};  // the converter can be addressed
};
