// Settings files: the 15 settings words, one byte each, in a file of their own.
#include "settings/Table.h"

#include "platform/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString Table::CantDeleteText = QStringLiteral("Can't delete file before saving");
const QString Table::NoPermissionText =
    QStringLiteral("Error: You don't have permissions to write files in this directory.");

namespace {

const QString kTabExtension = QStringLiteral(".tab");
constexpr qint64 kReadLimit = 600;

}  // namespace

void Table::SaveToFile(const QString& FileName, int32_t)
{
    QString name = FileName;
    if (!name.endsWith(kTabExtension, Qt::CaseSensitive)) name += kTabExtension;

    // The bytes go to a temporary file beside the target that replaces it only once complete.
    const bool existed = QFileInfo::exists(name);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        // An old file that cannot be replaced stays as it is.
        platform::ShowMessage(existed ? CantDeleteText : NoPermissionText);
        return;
    }
    QByteArray bytes(SettingsCount, '\0');
    for (int i = 0; i < SettingsCount; ++i)
        bytes[i] = static_cast<char>(static_cast<uint16_t>(Settings[static_cast<size_t>(i)]) & 0xFF);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        platform::ShowMessage(error.isEmpty() ? NoPermissionText : error);
    }
}

void Table::LoadFromFile(const QString& FileName, int32_t)
{
    QFile file(FileName);
    // Only a plain file: a folder cannot be read and a pipe or device might never end a read.
    const QFileInfo info(FileName);
    const bool plain = !info.exists() || info.isFile();
    if (!plain || !file.open(QIODevice::ReadOnly)) {
        const QString reason = plain ? file.errorString() : QStringLiteral("It is not a file.");
        platform::ShowMessage(QStringLiteral("Cannot open file \"") + FileName + QStringLiteral("\". ") + reason);
        return;
    }
    QByteArray buffer(kReadLimit, '\0');
    const qint64 n = file.read(buffer.data(), kReadLimit);
    if (n < 0) {
        platform::ShowMessage(QStringLiteral("Cannot read file \"") + FileName + QStringLiteral("\". ") +
                              file.errorString());
        return;
    }
    for (int i = 0; i < SettingsCount; ++i)
        Settings[static_cast<size_t>(i)] = static_cast<int16_t>(i < n ? static_cast<uint8_t>(buffer[i]) : 0);
}
