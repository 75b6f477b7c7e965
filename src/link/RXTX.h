#pragma once
// The byte transport that every converter exchange goes through.

#include "shell/Kvelobroadcaster.h"

#include <atomic>

class QObject;
class TBTMethod;

class TRXTX : public TBusListener {
public:
    // Registers itself with the bus (the second listener, after the main window).
    TRXTX(QObject* Owner, TKveloBroadcaster* Broadcaster, TBTMethod* BtMethod);
    ~TRXTX() override;

    // Ignores every message.
    void Dispatch(BusMessage* Message) override;

    TBTMethod* BtMethod;
    std::atomic<bool> PortIdle{true};             // 1 = free
    std::atomic<bool> ConverterConnected{false};  // the converter can be addressed
};
