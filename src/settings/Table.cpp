/*
 * Holds the converter's settings words and runs the exchanges with the converter through Rxtx and
 * the shared Job state. Reading runs on the calling thread; writing starts a
 * TWriteTabToConverterThread. While Job->OnLink is set by LinkJobTaken, SendApply and SendCommand
 * hold their commands in Held_, and LinkJobEnded writes the held ones in order once the link is
 * free. Also covers defaults, presets, the backup copy and the conversion of words to and from the
 * converter's block, high byte first.
 */
#include "settings/Table.h"

#include "platform/Ui.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/WriteTabToConverterThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

const QString Table::NotConnectedText = QStringLiteral("Converter is not connected");
const QString Table::DataloggerBusyText =
    QStringLiteral("Waiting  for a dataloger's stop.\nPlease try again.\n\n") +
    QStringLiteral("Ждем остановки даталогера\n Пожалуйста попробуйте еще раз");
const QString Table::UpdateFirmwareText = QStringLiteral("Обновите прошивку!/Please update firmware!");

Table::Table(QObject*) {}

Table::~Table() = default;

// ---- the words -------------------------------------------------------------------------------

void Table::SetDefaults()
{
    // Writes by index, so Settings must already hold SettingsCount words.
    Settings[0] = 30;
    Settings[1] = 992;
    Settings[3] = 144;
    Settings[4] = 20;
    Settings[5] = 224;
    Settings[6] = 225;
    Settings[7] = 800;
    Settings[8] = 938;
    Settings[9] = 992;
    Settings[11] = 0;
    Settings[12] = Settings[10];  // 0 at start-up, before word 10 gets its value below
    Settings[13] = 900;
    Settings[14] = 0;
    Settings[2] = 938;
    Settings[10] = 938;
}

void Table::LoadPresetA()
{
    static const int16_t preset[SettingsCount] = {51, 934, 867, 150, 1, 2, 230, 880, 992, 992, 867, 0, 934, 900, 0};
    // assign replaces every word with the preset, whatever Settings held before.
    Settings.assign(std::begin(preset), std::end(preset));
}

void Table::LoadPresetB()
{
    // Preset B is preset A with words 3 and 11 changed.
    LoadPresetA();
    Settings[3] = 0;
    Settings[11] = 103;
}

void Table::BackupSettings() { SettingsBackup = Settings; }

void Table::RestoreSettings() { Settings = SettingsBackup; }

QByteArray Table::SettingsBlock(const Words& Source)
{
    QByteArray block(2 * SettingsCount, '\0');
    for (int i = 0; i < SettingsCount; ++i) {
        // 992 becomes the bytes 0x03 0xE0, and -1 becomes 0xFF 0xFF.
        const auto word = static_cast<uint16_t>(Source.at(static_cast<size_t>(i)));
        block[2 * i] = static_cast<char>(word >> 8);
        block[2 * i + 1] = static_cast<char>(word & 0xFF);
    }
    return block;
}

Table::Words Table::WordsFromBlock(const uint8_t* Block)
{
    Words words(SettingsCount, 0);
    for (int i = 0; i < SettingsCount; ++i)
        words[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<uint16_t>(Block[2 * i] << 8 | Block[2 * i + 1]));
    return words;
}

// ---- converter exchanges ------------------------------------------------------------------

QString Table::BusyText(int Kind)
{
    if (Kind == TLinkJob::FirmwareUpload)
        return QStringLiteral("The firmware is being uploaded to the converter.\nPlease wait until it ends.\n\n"
                              "Идет загрузка прошивки в конвертер.\nПожалуйста, дождитесь ее окончания.");
    return QStringLiteral("The settings are being stored in the converter.\nPlease wait until it ends.\n\n"
                          "Идет запись настроек в конвертер.\nПожалуйста, дождитесь ее окончания.");
}

bool Table::LinkFreeForCommand()
{
    if (!Rxtx || !Rxtx->ConverterConnected) {
        platform::ShowMessage(NotConnectedText);
        return false;
    }
    // The job is read once, so the message names the job that was running at the check.
    if (const int job = Job->Running.load(); job != TLinkJob::None) {
        platform::ShowMessage(BusyText(job));
        return false;
    }
    return true;
}

bool Table::ReadFromConverter()
{
    if (!Rxtx || !Rxtx->ConverterConnected) {
        platform::ShowMessage(NotConnectedText);
        return false;
    }
    // A running datalogger is reported before a running link job.
    if (!Rxtx->PortIdle) {
        platform::ShowMessage(DataloggerBusyText);
        return false;
    }
    if (!LinkFreeForCommand()) return false;

    bool read = false;
    try {
        if (OnProgress) OnProgress(QStringLiteral("Считываю/Reading..."));
        // Stale bytes are dropped first so the reply starts at word 0.
        Rxtx->Drain();
        Rxtx->Write(CmdReadSettings);
        uint8_t reply[2 * SettingsCount] = {};
        // A short reply throws, and Settings is only replaced after a full reply, so a failed read
        // leaves the words as they were.
        if (Rxtx->Read(reply, 2 * SettingsCount) < 2 * SettingsCount)
            throw std::runtime_error(UpdateFirmwareText.toStdString());
        Settings = WordsFromBlock(reply);
        read = true;
    } catch (...) {
        Rxtx->ReportPortError(std::current_exception());
    }
    // A failed read leaves its message box as the last word: the sticky toast fades out empty.
    if (OnMessage) OnMessage(read ? QStringLiteral("OK") : QString());
    return read;
}

bool Table::WriteToConverter()
{
    if (!LinkFreeForCommand()) return false;
    Job->OnLink = false;
    // The job is marked before the thread is created; if creation throws, it is cleared again.
    Job->Running = TLinkJob::SettingsStore;
    try {
        new TWriteTabToConverterThread(Rxtx, this, OnProgress, OnMessage);  // frees itself
        return true;
    } catch (...) {
        Job->Running = TLinkJob::None;
        platform::ShowMessage(platform::ExceptionMessage(std::current_exception()));
        return false;
    }
}

void Table::SendApply(const QByteArray& Block)
{
    const QByteArray command = CommandWithPayload(CmdApplySettings, Block);
    // True means the command was held or refused with a message, so nothing is written now.
    if (HoldOrRefuse(command, /*Apply=*/true)) return;
    if (!Rxtx) throw std::runtime_error(NotConnectedText.toStdString());
    Rxtx->Write(command);
}

void Table::SendCommand(std::string_view Word, const QByteArray& Payload)
{
    const QByteArray command = CommandWithPayload(Word, Payload);
    if (HoldOrRefuse(command, /*Apply=*/false)) return;
    Rxtx->Write(command);
}

QByteArray Table::AngleCommand(double Degrees)
{
    // 12.5° gives 125 tenths (0x7D) and -2.0° gives -20, whose low byte is 0xEC; only that byte is
    // sent, so 30.0° (300) sends 44.
    const long tenths = std::lrint(Degrees * 10.0);
    const auto angle = static_cast<char>(static_cast<int16_t>(tenths) & 0xFF);
    const char payload[2] = {angle, '\xFF'};
    return CommandWithPayload(CmdApplySettings, QByteArrayView(payload, 2));
}

bool Table::HoldOrRefuse(const QByteArray& Command, bool Apply)
{
    // During a firmware upload every command is refused, and true keeps the caller from writing
    // it.
    if (Job->Running.load() == TLinkJob::FirmwareUpload) {
        platform::ShowMessage(BusyText(TLinkJob::FirmwareUpload));
        return true;
    }
    // A store that has not taken the link yet waits for the UI thread: the command goes before it.
    if (!Job->OnLink) return false;
    // Only the latest apply is kept, since each sends all the words; live commands all stay, in
    // order.
    if (Apply) std::erase_if(Held_, [](const HeldCommand& c) { return c.Apply; });
    Held_.push_back({Command, Apply});
    return true;
}

void Table::LinkJobTaken() { Job->OnLink = true; }

void Table::LinkJobEnded()
{
    Job->OnLink = false;
    Job->Running = TLinkJob::None;
    std::vector<HeldCommand> held;
    // Held_ is emptied before writing, so commands held after this point start a fresh list.
    held.swap(Held_);
    // A link that went meanwhile takes nothing, as when the commands were made without one.
    if (held.empty() || !Rxtx || !Rxtx->ConverterConnected) return;
    const bool live = std::any_of(held.begin(), held.end(), [](const HeldCommand& c) { return !c.Apply; });
    try {
        // Commands are written in the order they were held; the first failure skips the rest.
        for (const HeldCommand& c : held) Rxtx->Write(c.Bytes);
    } catch (...) {
        // An apply is never reported (the words stay as they are on screen), short of a lost
        // link; a live command is.
        if (live) Rxtx->ReportPortError(std::current_exception());
        else Rxtx->ReportQuietFailure(std::current_exception());
    }
}

void Table::WaitForLinkJob()
{
    // Serving the UI hand-over and the events here lets the store's worker finish its UI-thread
    // steps while this loop waits for it.
    while (LinkJobRunning()) {
        platform::ui::ServePending();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
