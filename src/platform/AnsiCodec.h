#pragma once
// The single-byte code page of the program's files (Windows-1251: Latin and Cyrillic). A
// character it cannot hold becomes '?'.

#include <QByteArray>
#include <QString>

namespace platform {

QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

}  // namespace platform
