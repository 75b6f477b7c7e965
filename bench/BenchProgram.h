#pragma once
// The program as the benchmark drives it: the main window and its whole object graph, offscreen,
// made as the program's entry makes it, in a scratch folder, with a paired converter answered by
// the converter emulator of the tests (its threads are named "emulator", so that their CPU time
// can be left out). Message boxes and the media player are the tests' fakes; timers run on the
// real clock unless a fake one is asked for.

#include "shell/TabbedForm.h"
#include "support/ConverterEmulator.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeMedia.h"
#include "support/SimulatedBluetooth.h"

#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <memory>

namespace bench {

class Program {
public:
    explicit Program(bool fakeClock = false);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Two taps on the Bluetooth button; returns once the link is up and the dashboard shows.
    void Connect();
    // The dashboard's start/stop button; a start returns once samples arrive.
    void StartLive();
    void StopLive();
    bool Running() const;
    void ShowPage(QWidget* page);
    // A finger's tap on the middle of a component.
    void Tap(QWidget* target);
    // Appends n samples to the record through the frame reader's own steps (CRC check, decode,
    // append), with the frames the emulator sends.
    void Record(std::size_t n);
    QString Path(const QString& name) const;

    TTabbedForm* Form = nullptr;
    std::shared_ptr<testsupport::ConverterEmulator> Converter;
    std::unique_ptr<testsupport::FakeClock> Clock;

private:
    testsupport::FakeMedia media_;
    testsupport::FakeDialogs dialogs_;
    std::unique_ptr<testsupport::SimulatedBluetooth> world_;
    QTemporaryDir dir_;
    QString previousDir_;
    uint32_t recorded_ = 0;
};

// The emulator's live frame number n.
std::array<uint8_t, 19> EmulatorFrame(uint32_t n);
// Writes a data log (format version 1) of `records` samples whose values move as a drive would.
void WriteLog(const QString& path, std::size_t records, uint32_t seed);

}  // namespace bench
