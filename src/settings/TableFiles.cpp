// Settings files: the 15 settings words, one byte each, in a file of their own.
#include "settings/Table.h"

#include "platform/Dialogs.h"
#include "platform/FileSave.h"

#include <QFile>
#include <QFileInfo>

// SaveToFile shows this text for the CannotReplace result of the whole-file save, and the next one
// for CannotCreate.
const QString Table::CantDeleteText = QStringLiteral("Can't delete file before saving");
const QString Table::NoPermissionText =
    QStringLiteral("Error: You don't have permissions to write files in this directory.");

namespace {

// The suffix test is case-sensitive, so "map.TAB" is saved as "map.TAB.tab".
const QString kTabExtension = QStringLiteral(".tab");
// Up to 600 bytes are read, but only the first 15 become words. The count read also decides,
// against 257, whether the short-load hook runs.
constexpr qint64 kReadLimit = 600;

}  // namespace

// The Kind argument is ignored. Only the low byte of each word is written, so word -1 (0xFFFF) is
// stored as 0xFF and word 300 (0x012C) as 0x2C. Loading reads bytes unsigned and gives 255 and 44
// back.
void Table::SaveToFile(const QString& FileName, int32_t)
{
    QString name = FileName;
    if (!name.endsWith(kTabExtension, Qt::CaseSensitive)) name += kTabExtension;

    PrepareOutput(1);  // airflow table hook
    QByteArray bytes(SettingsCount, '\0');
    for (int i = 0; i < SettingsCount; ++i)
        bytes[i] = static_cast<char>(static_cast<uint16_t>(Settings[static_cast<size_t>(i)]) & 0xFF);

    using Status = platform::FileSaveResult::Status;
    // A Saved result shows nothing. Each failure status shows its own message box, and the words
    // stay as they are.
    const platform::FileSaveResult saved = platform::SaveFileWhole(name, bytes);
    switch (saved.Result) {
    case Status::Saved: break;
    case Status::CannotReplace: platform::ShowMessage(CantDeleteText); break;
    case Status::CannotCreate: platform::ShowMessage(NoPermissionText); break;
    case Status::WriteFailed: platform::ShowMessage(platform::WriteFailedText(name, saved.Error)); break;
    }
}

// The Kind argument is ignored. A path that exists but is not a plain file, such as a directory,
// is turned away before the open is tried.
void Table::LoadFromFile(const QString& FileName, int32_t)
{
    if (platform::ExistsAsNoPlainFile(FileName)) {
        platform::ShowMessage(platform::NotAFileText(FileName));
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(platform::CannotOpenText(FileName, file.errorString()));
        return;
    }
    QByteArray buffer(kReadLimit, '\0');
    // n is -1 on a read error, which returns before any word changes. A short file fills only the
    // words it reaches: from a 10-byte file, words 0..9 come from the bytes and words 10..14
    // become 0.
    const qint64 n = file.read(buffer.data(), kReadLimit);
    if (n < 0) {
        platform::ShowMessage(platform::CannotOpenText(FileName, file.errorString()));
        return;
    }
    for (int i = 0; i < SettingsCount; ++i)
        Settings[static_cast<size_t>(i)] = static_cast<int16_t>(i < n ? static_cast<uint8_t>(buffer[i]) : 0);
    // ---- airflow table: the hooks, the table chart and an undo history of the loaded state ----
    if (n < 257) OnLoadShort(1);
    // The undo history restarts from the loaded state: one snapshot, with UndoPosition ending at
    // 1.
    OnLoaded(1);
    RedrawTableChart();
    UndoPosition = 0;
    UndoHistory.clear();
    PushUndoSnapshot();
    // ---- end of airflow table ----
}
