#pragma once
// The firmware upload: a worker that sends CmdFirmwareUpload and then the image's blocks one by
// one, each acknowledged by the converter with 0x11, with the percent sent in the sticky toast and
// the outcome in a message box. While it runs it holds the converter link (settings reads and stores,
// applies and live commands are refused) and the window's page bar, top row and more page are
// disabled. It is refused while live data runs: the frame reader would eat the acknowledgements.
//
// The image file is text: hexadecimal numbers of one or two digits, white space skipped before
// each. Each number is one byte. Anything after the last number but white space, a DOS end-of-file
// byte (0x1A) and NUL padding refuses the file: an image cut there could leave the converter
// without working firmware. The image is a chain of
// blocks: a 16-bit length N (high byte first) and N bytes, sent as they stand.
//
// It knows nothing of the window: what it needs of it comes as hooks, each run on the UI thread.

#include "platform/Tasks.h"
#include "settings/Table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TRXTX;

class UpdateThread final : public platform::WorkerThread {
public:
    static constexpr int MaxFirmwareImage = 262144;
    static constexpr uint8_t BlockAccepted = 0x11;
    static constexpr int MaxSends = 4;

    // What the upload needs of the window. Every hook runs on the UI thread.
    struct WindowHooks {
        // Enables or disables the controls an upload locks.
        std::function<void(bool)> SetUiEnabled;
        // The sticky toast (the percent sent) and the fading one (the end).
        ::Table::TextCallback ToastOn;
        ::Table::TextCallback ToastOff;
        // Live data runs: from its start until it is stopped and its reader has ended.
        std::function<bool()> LiveDataRunning;
        // The window closes at the upload's end: a success is told by the fading toast alone (no
        // box to answer), a failure still by its box, and a lost link reconnects nothing.
        std::function<bool()> Closing;
        // The upload has ended, after the controls came back and the link was handed back.
        std::function<void()> Ended;
    };

    // Starts at once; the object frees itself when the upload ends. Link may be empty (no
    // transport yet): the upload then says "Converter is not connected".
    UpdateThread(TRXTX* Link, ::Table* Settings, const QString& FileName, WindowHooks Hooks);
    ~UpdateThread() override;

    TRXTX* Link = nullptr;
    ::Table* Table = nullptr;
    QString FileName;
    WindowHooks Hooks;

    // A decoded image file.
    struct Image {
        QByteArray Bytes;
        // More than MaxFirmwareImage bytes: reading stopped one byte past the limit.
        bool Oversized = false;
        // The offset in the file of the first character after the last number that is not white
        // space; -1 when there is none or when the file ends in only white space, 0x1A and NUL
        // bytes from there.
        qint64 StrayAt = -1;
    };
    static Image DecodeImage(QIODevice& File);
    // Why an image cannot be sent (empty, too large, text after its numbers, a block running past
    // its end), in English and Russian; empty when it can.
    static QString ImageProblem(const Image& Decoded);

    static const QString FileNotFoundText;
    static const QString CrcErrorText;
    static const QString NoResponseText;
    static const QString SuccessText;
    // An upload that broke off midway (a send or a receive failed): it must be run again.
    static QString FailedText(const QString& Reason);
    // The same with the reason in each language.
    static QString FailedText(const QString& Reason, const QString& RussianReason);
    // The reason of an upload whose link was lost under it.
    static const QString LinkLostReason;
    static const QString LinkLostReasonRu;

protected:
    void Execute() override;

private:
    void Upload();
    // The window closes at the upload's end (UI thread).
    bool Closing() const;

    std::shared_ptr<TLinkJob> Job_;
};
