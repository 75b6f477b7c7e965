/*
 * Whole-file reads and writes for tests. A read that cannot open the file gives an empty array; a
 * failed write fails the running test.
 */
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QFile>

namespace testsupport {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

}  // namespace testsupport
