#pragma once
// The message bus: hands a sender's record to every registered listener, in registration order,
// on the UI thread, and returns when all have handled it.

#include <QString>
#include <cstdint>
#include <vector>

// Message ids.
enum : int32_t {
    BusLiveStart = 3,
    BusLiveStop = 4,
    BusLiveValues = 6,
    BusAutoCorrStep = 7,
    BusMafSmoothResult = 8,
    BusConnected = 9,
    BusFileChosen = 10,
    BusConnectionLost = 11,
    BusConnectionLog = 12,
};

// The head of every record.
struct BusMessage {
    int32_t Msg = 0;
};

struct FileChosenMessage : BusMessage {
    FileChosenMessage() { Msg = BusFileChosen; }
    bool Save = false;
    QString Ext;       // "tab", "log" or "enc", without a dot
    QString FileName;  // the full path, extension included
};

struct ConnectionLogMessage : BusMessage {
    ConnectionLogMessage() { Msg = BusConnectionLog; }
    QString Text;  // the whole log of the current connection attempt
};

struct AutoCorrStepMessage : BusMessage {
    AutoCorrStepMessage() { Msg = BusAutoCorrStep; }
    int32_t MafWindowBeg = 0;
    int32_t MafWindowEnd = 0;
    int32_t CorrDelta = 0;
    bool ApplyToTable = false;
    uint32_t StepColour = 0;
    bool ZeroCorrection = false;
};

struct MafSmoothResultMessage : BusMessage {
    MafSmoothResultMessage() { Msg = BusMafSmoothResult; }
    int32_t SmoothFactor = 0;  // 255: none found
};

struct LiveStartMessage : BusMessage {
    LiveStartMessage() { Msg = BusLiveStart; }
    int32_t O2SensorType = 0;  // the O2 sensor choice 0..3
};

struct LiveValuesMessage : BusMessage {
    LiveValuesMessage() { Msg = BusLiveValues; }
    int32_t O2Value = 0;  // the latest O2 value
    QString O2Text;
    uint32_t O2Colour = 0;
    int32_t O2GaugeValue = 0;
    // The latest live frame words: Word0, TpsAngle, O2Input, Out1, Out2, AtOut, Word6, Word7.
    int32_t Raw[8] = {};
};

// Anything that takes bus messages.
class TBusListener {
public:
    virtual ~TBusListener() = default;
    // Reads Msg first and ignores every id it does not handle. The record lives only for the call.
    virtual void Dispatch(BusMessage* Message) = 0;
};

class TKveloBroadcaster {
public:
    explicit TKveloBroadcaster(void* Creator = nullptr);
    ~TKveloBroadcaster();

    void AddListener(TBusListener* Listener);
    // UI thread only. A broadcast made while another is being delivered (a message box in a
    // handler runs a nested event loop; workers broadcast through the UI hand-over) is delivered
    // to every listener inside its own call, so each record reaches each listener exactly once
    // and is never used after its own call returns. An exception of a listener passes to the
    // sender; the later listeners do not get that record.
    void Broadcast(BusMessage* Message);

    const std::vector<TBusListener*>& Listeners() const { return Listeners_; }
    BusMessage* CurrentMessage() const { return CurrentMessage_; }
    const std::vector<BusMessage*>& PendingMessages() const { return PendingMessages_; }

private:
    void DeliverToListener(TBusListener* Listener);

    std::vector<TBusListener*> Listeners_;
    BusMessage* CurrentMessage_ = nullptr;
    std::vector<BusMessage*> PendingMessages_;
};
