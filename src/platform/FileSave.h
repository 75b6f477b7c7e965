#pragma once
// Saving a whole file so that a failed save never costs the old one: the bytes go to a temporary
// file beside the target, which takes the target's place only once it is complete.
//
// The callers keep their own messages; the result tells them which step stopped the save. A save
// that could not write the file (a full disk, a file-size limit) reports the system's reason and
// leaves the old file as it was.

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

struct FileSaveResult {
    enum class Status {
        Saved,
        // The target exists and cannot be replaced: not a plain file, not writable, or its folder
        // takes no new file. The old file is unchanged.
        CannotReplace,
        // There was no file, and none can be made there (no such folder, a path below a file,
        // a folder that takes no new file).
        CannotCreate,
        // Writing or putting the new file in place failed; the old file, if any, is unchanged.
        WriteFailed,
    };
    Status Result = Status::Saved;
    QString Error;  // the system's reason, for the messages that show it
    bool Saved() const { return Result == Status::Saved; }
};

FileSaveResult SaveFileWhole(const QString& FileName, const QByteArray& Bytes);
// The same for a file written in pieces: Write hands each piece to its argument, which returns
// false when the piece could not be written; Write returns false when a piece failed.
FileSaveResult SaveFileInPieces(const QString& FileName,
                                const std::function<bool(const std::function<bool(const QByteArray&)>&)>& Write);

// Opening reads only plain files: a folder cannot be read, a pipe could block the open and a
// device may never end a read. True for a name that exists as anything else, looked at before
// anything is opened; a missing name is left to the open, which says why it fails.
bool ExistsAsNoPlainFile(const QString& FileName);
// The bilingual refusal of such a name.
QString NotAFileText(const QString& FileName);
// The bilingual message of a file that could not be opened or read, with the system's reason.
QString CannotOpenText(const QString& FileName, const QString& Reason);

// The bilingual message of a save that could not write its file (WriteFailed): the file, the
// system's reason, and that the old file is unchanged.
QString WriteFailedText(const QString& FileName, const QString& Reason);

}  // namespace platform
