// The test programs' entry: an offscreen application object for the window and hand-over tests,
// and each test started in the C locale.
#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The program shows numbers with the decimal separator of the locale (the machine's, from LANG
// and LC_*): "2,5V" under Russian, "2.5V" under English. The tests compare shown numbers with a
// point, so each test starts in the C locale whatever the machine's is; a test of the separator
// chooses its locale itself, and the next test starts in C again.
class CLocaleForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Without a session's runtime folder Qt makes one in the temporary folder that stays after
    // the run: the tests get one of their own, removed once they end. A death test's child runs
    // this again and finds the variable set, so it makes none that it could not remove.
    std::optional<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace(QDir::tempPath() + QStringLiteral("/tps-tests-runtime-XXXXXX"));
        if (runtimeDir->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    platform::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CLocaleForEachTest);
    return RUN_ALL_TESTS();
}
