#pragma once
// Whole files in and out, for tests that check what the program wrote or give it what to read.

#include <QByteArray>
#include <QString>

namespace testsupport {

// The file's bytes, or nothing when it cannot be read (missing, a folder, ...).
QByteArray FileBytes(const QString& path);
// Makes the file hold exactly these bytes; fails the running test when it cannot.
void WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace testsupport
