#include "platform/FileSave.h"

#include <QFileInfo>
#include <QSaveFile>

namespace platform {

FileSaveResult SaveFileWhole(const QString& FileName, const QByteArray& Bytes)
{
    return SaveFileInPieces(FileName,
                            [&Bytes](const std::function<bool(const QByteArray&)>& piece) { return piece(Bytes); });
}

FileSaveResult SaveFileInPieces(const QString& FileName,
                                const std::function<bool(const std::function<bool(const QByteArray&)>&)>& Write)
{
    using Status = FileSaveResult::Status;
    const QFileInfo target(FileName);
    // A link that leads nowhere still takes the name: it is replaced like a file.
    const bool exists = target.exists() || target.isSymLink();
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return {Status::CannotReplace, QStringLiteral("\"%1\" cannot be replaced.").arg(target.absoluteFilePath())};

    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // The temporary file goes in the target's folder: a folder that takes no new file cannot
        // have its old one replaced either.
        return {exists ? Status::CannotReplace : Status::CannotCreate, file.errorString()};
    }
    const bool written = Write([&file](const QByteArray& piece) { return file.write(piece) == piece.size(); });
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {Status::WriteFailed, reason};
    }
    if (!file.commit()) return {Status::WriteFailed, file.errorString()};
    return {};
}

}  // namespace platform
