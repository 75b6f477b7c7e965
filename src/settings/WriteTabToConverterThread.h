#pragma once
// The settings store: a worker that sends CmdWriteSettings and the 30 bytes of the settings block
// one at a time, each checked against the converter's echo, waits for the converter's progress
// bytes while it stores them, reads the words back and compares them. Progress goes to the sticky
// toast, the outcome to the fading toast, failures to message boxes; every step that shows
// something is run on the UI thread while the worker waits.

#include "platform/Tasks.h"
#include "settings/Table.h"

#include <QString>
#include <cstdint>
#include <memory>

class TRXTX;

class TWriteTabToConverterThread final : public platform::WorkerThread {
public:
    // Takes a copy of the words to store and starts at once; the object frees itself.
    TWriteTabToConverterThread(TRXTX* Link, ::Table* Settings, ::Table::TextCallback Progress,
                               ::Table::TextCallback Message);
    ~TWriteTabToConverterThread() override;

    TRXTX* Link = nullptr;
    int32_t ReadCount = 0;  // the last one-byte read of the read-back (1 or 0)
    uint8_t RxByte = 0;     // the byte of the last echo or progress receive that brought one
    uint8_t TxByte = 0;     // the data byte last sent
    int16_t Readback[::Table::SettingsCount] = {};
    ::Table* Table = nullptr;
    int32_t EepromSteps = 0;
    ::Table::TextCallback OnProgress;
    ::Table::TextCallback OnMessage;
    // The words being stored, taken when the store started.
    ::Table::Words Words;

protected:
    void Execute() override;

private:
    void Store();
    // The sticky toast's text, handed to the UI thread.
    void Progress(const QString& Text);

    std::shared_ptr<TLinkJob> Job_;
};
