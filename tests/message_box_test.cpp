// The message boxes as the program shows them: no wider than the main window, with the whole of
// their text wrapped inside them, centred on the window they open over, and on the screen while
// the main window is not shown yet.
#include "link/RXTX.h"
#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/FileSave.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "shell/File.h"
#include "shell/Language.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

namespace {

struct Seen {
    QRect frame;
    QString text;     // the text the box shows, as one string
    QString problem;  // what of the box the user cannot see; empty when nothing
};

// What of the box would be cut off or hidden.
QString Problem(QDialog* box)
{
    const auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"));
    const auto* buttons = box->findChild<QDialogButtonBox*>();
    if (!label || !buttons) return QStringLiteral("no text or no buttons");
    const QRect inside = box->rect();
    if (!label->isVisible() || !inside.contains(QRect(label->mapTo(box, QPoint()), label->size())))
        return QStringLiteral("the text lies outside the box");
    if (!buttons->isVisible() || !inside.contains(QRect(buttons->mapTo(box, QPoint()), buttons->size())))
        return QStringLiteral("the buttons lie outside the box");
    if (label->minimumSizeHint().width() > label->width())
        return QStringLiteral("a word %1 px wide on a line of %2 px")
            .arg(label->minimumSizeHint().width())
            .arg(label->width());
    if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("the wrapped text needs %1 px of %2 px")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height());
    return QString();
}

std::string Describe(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

int CentreOffset(const QRect& a, const QRect& b)
{
    const QPoint d = a.center() - b.center();
    return std::max(std::abs(d.x()), std::abs(d.y()));
}

struct MessageBoxes : testsupport::WindowFixture {
    // Runs `raise` with the program's real boxes: notes each box as it opens and answers it with
    // OK.
    QList<Seen> Raise(const std::function<void()>& raise)
    {
        QList<Seen> seen;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            const auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"));
            seen << Seen{box->frameGeometry(), label ? QString(label->text()).remove(QChar(0x200B)) : QString(),
                         Problem(box)};
            box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        platform::testing::SetDialogs(nullptr);
        answer.start();
        raise();
        answer.stop();
        platform::testing::SetDialogs(&Dialogs);
        return seen;
    }

    // A path longer than any box is wide, with no place where a word would break.
    QString LongPath() const { return Dir.path() + "/logs/" + QString(90, QChar(u'ж')) + ".log"; }

    static QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(MessageBoxes, EachBoxFitsTheMainWindowShowsAllItsTextAndIsCentredOnTheWindow)
{
    CreateWindow();
    const QString path = LongPath();
    // The longest texts of each kind, English and Russian.
    const QStringList texts = {
        TRXTX::LinkLostText,
        TRXTX::LinkLostReadingText,
        TRXTX::LinkLostMidwayText,
        TRXTX::NoResponseText + "29 of/из 30 Recieved/Получено",
        TKveloLog::CutLogText.arg(2147483647),
        platform::CannotOpenText(path, "No such file or directory"),
        platform::NotAFileText(path),
        LogTooLargeText(0).arg(path, "2048"),
        LogTooLargeText(1).arg(path, "2048"),
        TKveloLog::OpenWhileRecordingText,
        Table::DataloggerBusyText,
        Table::BusyText(TLinkJob::FirmwareUpload),
        UpdateThread::NoResponseText,
        UpdateThread::CrcErrorText,
        UpdateThread::FailedText(UpdateThread::LinkLostReason, UpdateThread::LinkLostReasonRu),
        platform::WriteFailedText(path, "No space left on device"),
    };
    const QRect window = Form->frameGeometry();
    for (const QString& text : texts) {
        for (const bool question : {false, true}) {
            SCOPED_TRACE((question ? "confirmation: " : "message: ") + text.toStdString());
            const QList<Seen> seen = Raise([&] {
                if (question) platform::Confirm(text);
                else platform::ShowMessage(text);
            });
            ASSERT_EQ(seen.size(), 1);
            EXPECT_LE(seen[0].frame.width(), Form->width());
            EXPECT_LE(CentreOffset(seen[0].frame, window), 1)
                << Describe(seen[0].frame) << " over " << Describe(window);
            EXPECT_EQ(seen[0].text, text);
            EXPECT_EQ(seen[0].problem, QString());
        }
    }
}

TEST_F(MessageBoxes, ABoxOverTheFileBrowserFitsTheMainWindowAndIsCentredOnTheBrowser)
{
    CreateWindow();
    File_frm->ShowForOpen("log");
    const QString text = platform::CannotOpenText(LongPath(), "No such file or directory");
    const QList<Seen> seen = Raise([&] { platform::ShowMessage(text); });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_LE(seen[0].frame.width(), Form->width());
    EXPECT_LE(CentreOffset(seen[0].frame, File_frm->frameGeometry()), 1);
    EXPECT_EQ(seen[0].problem, QString());
}

TEST_F(MessageBoxes, BoxesBeforeTheMainWindowOpensAreCentredOnTheScreen)
{
    // A state file whose converter address is a long run of letters, beside a folder in the way
    // of its copy: the longest start message there is.
    CreateWindow();
    CloseWindow();
    QByteArray bytes = testsupport::FileBytes(ConfigFileName);
    const QByteArray address(70, 'Z');
    bytes.replace(3044, int(sizeof "UNKNOWN_ADDRESS") - 1, address);
    testsupport::WriteFileBytes(ConfigFileName, bytes);
    ASSERT_TRUE(QDir().mkdir(ConfigFileName + ".bad"));

    const QList<Seen> start = Raise([&] { RecreateWindow(); });
    ASSERT_EQ(start.size(), 1);
    EXPECT_TRUE(start[0].text.contains(address)) << start[0].text.toStdString();
    EXPECT_TRUE(start[0].text.contains("сохранить его копию не удалось")) << start[0].text.toStdString();
    EXPECT_LE(start[0].frame.width(), Form->width());
    EXPECT_LE(CentreOffset(start[0].frame, ScreenArea()), 1)
        << Describe(start[0].frame) << " on " << Describe(ScreenArea());
    EXPECT_EQ(start[0].problem, QString());

    // With no window at all (an error before the main window exists): as narrow, on the screen.
    platform::SetDialogParent(nullptr);
    const QString text = platform::CannotOpenText(LongPath(), "No such file or directory");
    const QList<Seen> lone = Raise([&] { platform::ShowMessage(text); });
    ASSERT_EQ(lone.size(), 1);
    EXPECT_LE(lone[0].frame.width(), Form->width());
    EXPECT_LE(CentreOffset(lone[0].frame, ScreenArea()), 1)
        << Describe(lone[0].frame) << " on " << Describe(ScreenArea());
    EXPECT_EQ(lone[0].problem, QString());
}

}  // namespace
