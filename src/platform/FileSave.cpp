#include "platform/FileSave.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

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
    // Unbuffered: each piece goes to the system at once, so a write it refuses fails where it
    // happens, with its reason. Qt's own buffer would keep the last part until the commit, and
    // the commit (Qt 6.4) reports success even when writing that part fails, putting a cut or
    // empty file in the old one's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The temporary file goes in the target's folder: a folder that takes no new file cannot
        // have its old one replaced either.
        return {exists ? Status::CannotReplace : Status::CannotCreate, file.errorString()};
    }
    const auto writeAll = [&file](const QByteArray& piece) {
        // A disk that is nearly full takes part of a piece without a word; the write of the rest
        // then fails with the system's reason.
        for (qint64 done = 0; done < piece.size();) {
            const qint64 n = file.write(piece.constData() + done, piece.size() - done);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    };
    const auto failed = [&file](const QString& reason) {
        file.cancelWriting();
        return FileSaveResult{Status::WriteFailed, reason};
    };
    if (!Write(writeAll)) return failed(file.errorString());
    // Unbuffered, nothing is left for the commit to write; but the commit does not check that the
    // bytes reached the disk (a full disk may refuse them only then): that is checked here,
    // before the old file goes.
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) return failed(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit()) return {Status::WriteFailed, file.errorString()};
    return {};
}

bool ExistsAsNoPlainFile(const QString& FileName)
{
    const QFileInfo info(FileName);
    return info.exists() && !info.isFile();
}

QString NotAFileText(const QString& FileName)
{
    return QStringLiteral("Can't open %1: it is not a file but a folder, a device or a pipe.\n\n"
                          "Не удаётся открыть %1: это не файл, а папка, устройство или канал.")
        .arg(FileName);
}

QString CannotOpenText(const QString& FileName, const QString& Reason)
{
    return QStringLiteral("Can't open file %1\n%2\n\n"
                          "Не удаётся открыть файл %1\n%2")
        .arg(FileName, Reason);
}

QString WriteFailedText(const QString& FileName, const QString& Reason)
{
    return QStringLiteral("Could not write %1: %2.\n"
                          "Nothing was saved; the file that had this name before, if any, is unchanged.\n\n"
                          "Не удалось записать %1: %2.\n"
                          "Ничего не сохранено; прежний файл с этим именем, если он был, не изменён.")
        .arg(FileName, Reason);
}

}  // namespace platform
