#pragma once
// The firmware upload: a worker that sends "fiud" and then the image's blocks one by one, each
// acknowledged by the converter with 0x11, with the percent sent in the sticky toast and the
// outcome in a message box. While it runs it holds the converter link (settings reads and stores
// are refused, applies held) and the window's page bar, top row and more page are disabled.
//
// The image file is text: hexadecimal numbers of one or two digits, white space skipped before
// each, read until the first thing that is not one. Each number is one byte. The image is a
// chain of blocks: a 16-bit length N (high byte first) and N bytes, sent as they stand.

#include "platform/Tasks.h"
#include "settings/Table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TBTMethod;
class TRXTX;
class TTabbedForm;

class UpdateThread final : public platform::WorkerThread {
public:
    static constexpr int MaxFirmwareImage = 262144;
    static constexpr uint8_t BlockAccepted = 0x11;
    static constexpr int MaxSends = 4;

    // Starts at once; the object frees itself when the upload ends.
    UpdateThread(TTabbedForm* Form, const QString& FileName);
    ~UpdateThread() override;

    TTabbedForm* Form = nullptr;
    QString FileName;

    // The bytes of an image file. Stops after MaxFirmwareImage + 1 bytes (Oversized is then set).
    static QByteArray DecodeImage(QIODevice& File, bool* Oversized = nullptr);
    // Why an image cannot be sent (empty, too large, a block running past its end), in English
    // and Russian; empty when it can.
    static QString ImageProblem(const QByteArray& Image, bool Oversized);

    static const QString FileNotFoundText;
    static const QString CrcErrorText;
    static const QString NoResponseText;
    static const QString SuccessText;

protected:
    void Execute() override;

private:
    void Upload();
    // A step on the UI thread; the worker waits for it (message boxes included).
    void UiStep(const std::function<void()>& Step);
    void CheckStop() const;

    std::shared_ptr<TLinkJob> Job_;
    ::Table* Table_ = nullptr;
    TRXTX* Rxtx_ = nullptr;
    TBTMethod* BtMethod_ = nullptr;
};
