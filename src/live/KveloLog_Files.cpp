// The logger's data log files: saving the record and opening one.
#include "live/DataLogFile.h"
#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/FileSave.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

const QString TKveloLog::NotALogText = QStringLiteral(
    "The file is not a data log.\n\n"
    "Файл не является журналом данных.");
const QString TKveloLog::CutLogText = QStringLiteral(
    "The file ends in the middle of a record. Whole records loaded: %1.\n\n"
    "Файл обрывается посреди записи. Загружено целых записей: %1.");
const QString TKveloLog::OpenWhileRecordingText = QStringLiteral(
    "Please stop live data before opening a log.\n\n"
    "Остановите приём данных перед открытием журнала.");
const QString TKveloLog::CannotDeleteText = QStringLiteral("Can't delete file before saving");
const QString TKveloLog::NoPermissionText =
    QStringLiteral("Error: You don't have permissions to write files in this directory.");

namespace {
// Samples a save copies under the lock at a time (well under a millisecond's work), and bytes an
// open reads at a time.
constexpr std::size_t SaveBlockSamples = 4096;
constexpr qint64 OpenBlockBytes = 1 << 20;
}  // namespace

void TKveloLog::SaveLog(const QString& FileName)
{
    // The whole samples recorded when the save begins. The reader only appends, so they stay
    // as they are while the save goes on.
    std::size_t records = 0;
    const bool empty = ReadChannels([&](const TLogChannels& c) {
        records = datalog::RecordCount(c);
        return c[LogChannel::Converter].Empty();
    });
    if (empty) return;

    QString name = FileName;
    if (!name.endsWith(QStringLiteral(".log"), Qt::CaseSensitive)) name += QStringLiteral(".log");

    // The old file goes only when the new one is complete.
    using Status = platform::FileSaveResult::Status;
    const platform::FileSaveResult saved =
        platform::SaveFileInPieces(name, [&](const std::function<bool(const QByteArray&)>& write) {
            if (!write(datalog::EncodeHeader(TpsCalMin, TpsCalMax))) return false;
            QByteArray block;
            for (std::size_t from = 0; from < records; from += SaveBlockSamples) {
                block.clear();
                const std::size_t to = std::min(records, from + SaveBlockSamples);
                ReadChannels([&](const TLogChannels& c) { datalog::EncodeRecords(c, from, to, block); });
                if (!write(block)) return false;
            }
            return true;
        });
    switch (saved.Result) {
    case Status::Saved: break;
    case Status::CannotReplace: platform::ShowMessage(CannotDeleteText); return;
    case Status::CannotCreate: platform::ShowMessage(NoPermissionText); return;
    case Status::WriteFailed: platform::ShowMessage(platform::WriteFailedText(name, saved.Error)); return;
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
    // A device has no size to bound the read (/dev/zero never ends).
    if (platform::ExistsAsNoPlainFile(FileName)) {
        platform::ShowMessage(platform::NotAFileText(FileName));
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(platform::CannotOpenText(FileName, file.errorString()));
        return;
    }
    // Nothing of a file larger than any log the program writes is read.
    if (file.size() > datalog::MaxFileBytes) {
        const QString size = QString::number(static_cast<double>(file.size()) / 1e6, 'f', 0);
        platform::ShowMessage(TooLargeText.isEmpty() ? platform::CannotOpenText(FileName, size + QStringLiteral(" MB"))
                                                     : TooLargeText.arg(FileName, size));
        return;
    }
    const auto readError = [&] { return file.error() != QFileDevice::NoError; };
    uint8_t header[datalog::OldHeaderSize] = {};
    const qint64 got = file.read(reinterpret_cast<char*>(header), datalog::HeaderSize);
    if (readError()) {
        platform::ShowMessage(platform::CannotOpenText(FileName, file.errorString()));
        return;
    }
    // A file that is not a log leaves the record loaded before.
    if (got < datalog::HeaderSize) {
        platform::ShowMessage(NotALogText);
        return;
    }
    const datalog::Layout layout = datalog::ReadLayout(header);
    bool cut = false;
    if (layout.HeaderBytes > datalog::HeaderSize) {
        const qint64 rest = layout.HeaderBytes - datalog::HeaderSize;
        cut = file.read(reinterpret_cast<char*>(header) + datalog::HeaderSize, rest) < rest;
    }

    // The record loaded before goes now, so that it and the new one are never held together;
    // the file then comes a block at a time (a block holds whole records only).
    HasData = false;
    ClearChannels();
    TLogChannels channels;
    std::size_t records = 0;
    const qint64 recordBytes = layout.RecordBytes;
    const qint64 blockBytes = OpenBlockBytes / recordBytes * recordBytes;
    QByteArray block;
    QString failure;
    while (!cut) {
        block = file.read(blockBytes);
        if (readError()) {
            failure = platform::CannotOpenText(FileName, file.errorString());
            break;
        }
        const auto whole = static_cast<std::size_t>(block.size() / recordBytes);
        datalog::DecodeRecords(reinterpret_cast<const uint8_t*>(block.constData()), whole, layout.RecordBytes,
                               channels);
        records += whole;
        if (block.size() < blockBytes) {
            cut = block.size() % recordBytes != 0;
            break;
        }
    }
    block = QByteArray();
    file.close();
    {
        std::lock_guard lock(ChannelsMutex_);
        Channels_ = std::move(channels);
    }
    // What was read before a failure stays in the channels, undrawn.
    if (!failure.isEmpty()) {
        platform::ShowMessage(failure);
        return;
    }
    TpsCalMin = layout.TpsCalMin;
    TpsCalMax = layout.TpsCalMax;
    LogFileName = FileName;

    const auto n = static_cast<int32_t>(records);
    WindowStart = 0;
    WindowEnd = n - 20;
    SetViewStep(n - 20);
    DrawWindow(ViewStep);
    if (cut) platform::ShowMessage(CutLogText.arg(n));
}
