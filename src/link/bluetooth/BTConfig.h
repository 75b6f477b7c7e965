#pragma once
// The converter link object: owns the Bluetooth component, the RFCOMM socket to the converter,
// the link flags and the connection log, and runs the connection tasks.

#include <QString>
#include <atomic>
#include <cstdint>

class QObject;
class TKveloBroadcaster;

// Parameters and result of the handshake's version query.
struct TBtTestDeviceIDAndConnectionStruct {
    uint8_t ExpectedDeviceId[2] = {0, 0};  // low byte first
    uint8_t RxBuf[257] = {};
    int32_t NeedToRead = 0;
    int32_t ReadCount = 0;
};

class TBTMethod {
public:
    TBTMethod(QObject* Owner, TKveloBroadcaster* Broadcaster);
    virtual ~TBTMethod();

    // Starts the connect and watchdog tasks unless a connect task is running; returns at once.
    void ConnectToBtThroughTask();
    // Asks both tasks to stop; returns at once.
    void CancelTasks();
    // Closes and releases the socket to the converter; false when there was none.
    bool CloseSocket();

    TKveloBroadcaster* Broadcaster;
    QString LogText;
    QString DeviceAddress = QStringLiteral("UNKNOWN_ADDRESS");
    int32_t ConnectAttempt = 1;
    std::atomic<bool> ResumeStreamRequest{false};
    std::atomic<bool> StreamActive{false};
    TBtTestDeviceIDAndConnectionStruct DeviceProfile;
    std::atomic<bool> Connected{false};
};
