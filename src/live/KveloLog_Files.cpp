// The logger's data log files: saving the record and opening one.
#include "live/DataLogFile.h"
#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/FileSave.h"

#include <QFile>

const QString TKveloLog::NotALogText = QStringLiteral(
    "The file is not a data log.\n\n"
    "Файл не является журналом данных.");
const QString TKveloLog::CutLogText = QStringLiteral(
    "The file ends in the middle of a record. Whole records loaded: %1.\n\n"
    "Файл обрывается посреди записи. Загружено целых записей: %1.");
const QString TKveloLog::CannotOpenText = QStringLiteral(
    "Can't open file %1\n%2\n\n"
    "Не удаётся открыть файл %1\n%2");
const QString TKveloLog::OpenWhileRecordingText = QStringLiteral(
    "Please stop live data before opening a log.\n\n"
    "Остановите приём данных перед открытием журнала.");
const QString TKveloLog::CannotDeleteText = QStringLiteral("Can't delete file before saving");
const QString TKveloLog::NoPermissionText =
    QStringLiteral("Error: You don't have permissions to write files in this directory.");

void TKveloLog::SaveLog(const QString& FileName)
{
    // The whole samples recorded so far, taken at once.
    QByteArray bytes;
    const bool empty = ReadChannels([&](const TLogChannels& c) {
        if (c[LogChannel::Converter].Empty()) return true;
        bytes = datalog::Encode(c, datalog::RecordCount(c), TpsCalMin, TpsCalMax);
        return false;
    });
    if (empty) return;

    QString name = FileName;
    if (!name.endsWith(QStringLiteral(".log"), Qt::CaseSensitive)) name += QStringLiteral(".log");

    // The old file goes only when the new one is complete.
    using Status = platform::FileSaveResult::Status;
    const platform::FileSaveResult saved = platform::SaveFileWhole(name, bytes);
    switch (saved.Result) {
    case Status::Saved: break;
    case Status::CannotReplace: platform::ShowMessage(CannotDeleteText); return;
    case Status::CannotCreate: platform::ShowMessage(NoPermissionText); return;
    case Status::WriteFailed: platform::ShowMessage(saved.Error); return;
    }
    LogFileName = name;
}

void TKveloLog::OpenLog(const QString& FileName)
{
    // The reader fills the channels while live data runs: a file would be mixed into them.
    if (Recording) {
        platform::ShowMessage(OpenWhileRecordingText);
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(CannotOpenText.arg(FileName, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        platform::ShowMessage(CannotOpenText.arg(FileName, file.errorString()));
        return;
    }
    file.close();

    // A file that is not a log leaves the record loaded before; a cut one gives its whole
    // records and says so.
    datalog::Decoded log = datalog::Decode(bytes);
    if (log.Result == datalog::Decoded::Status::NotALog) {
        platform::ShowMessage(NotALogText);
        return;
    }
    HasData = false;
    {
        std::lock_guard lock(ChannelsMutex_);
        Channels_ = std::move(log.Channels);
    }
    TpsCalMin = log.TpsCalMin;
    TpsCalMax = log.TpsCalMax;
    LogFileName = FileName;

    const int32_t n = static_cast<int32_t>(log.Records);
    WindowStart = 0;
    WindowEnd = n - 20;
    SetViewStep(n - 20);
    DrawWindow(ViewStep);
    if (log.Result == datalog::Decoded::Status::Cut) platform::ShowMessage(CutLogText.arg(n));
}
