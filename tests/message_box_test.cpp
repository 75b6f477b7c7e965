// The message boxes as the program shows them: no wider than the main window, wide enough for their
// whole title, with the whole of their text wrapped inside them (scrolling beside its scroll bar
// where it is taller than the screen, and following a finger there), readable, dark as the
// program's design over its windows, on the screen with their whole buttons, centred on the window
// they open over, and on the screen while the main window is not shown yet.
#include "link/RXTX.h"
#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/FileSave.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "shell/DesignKit.h"
#include "shell/File.h"
#include "shell/Language.h"
#include "support/LinkTestKit.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

namespace {

struct Seen {
    QRect frame;
    QString text;     // the text the box shows, as one string
    QString problem;  // what of the box the user cannot see; empty when nothing
    QWidget* over = nullptr;  // the window it opens over
    bool onTop = false;       // kept above windows that stay on top
};

std::string Describe(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// The largest difference in a colour channel between two colours.
int Distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour that most pixels of an area show: what the rest is drawn on.
QColor MostCommon(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    QRgb most = 0;
    int mostCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (const int count = ++counts[pixel]; count > mostCount) {
                mostCount = count;
                most = pixel;
            }
        }
    return QColor::fromRgb(most);
}

// How far the most distinct pixel of the text lies from what is drawn right behind it (the colour
// most of the text's own rectangle shows, as the box is drawn): a text in the shade of its
// background cannot be read.
int TextContrast(const QImage& image, QDialog* box, const QLabel* label)
{
    const QRect text = label->visibleRegion().boundingRect().translated(label->mapTo(box, QPoint())) & image.rect();
    const QColor background = MostCommon(image, text);
    int most = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            most = std::max(most, Distance(image.pixelColor(x, y), background));
    return most;
}

// What of the box would be cut off, hidden, unreadable, out of the program's look or out of a
// finger's reach.
QString Problem(QDialog* box)
{
    const auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"));
    const auto* buttons = box->findChild<QDialogButtonBox*>();
    if (!label || !buttons) return QStringLiteral("no text or no buttons");
    const QRect screen = box->screen()->availableGeometry();
    if (!screen.contains(box->frameGeometry()))
        return QStringLiteral("the box %1 leaves the screen %2")
            .arg(QString::fromStdString(Describe(box->frameGeometry())), QString::fromStdString(Describe(screen)));
    const QRect inside = box->rect();
    if (!buttons->isVisible() || !inside.contains(QRect(buttons->mapTo(box, QPoint()), buttons->size())))
        return QStringLiteral("the buttons lie outside the box");
    // Each button whole on the screen, and not cut by the row or the box that hold it.
    for (const QPushButton* button : buttons->findChildren<QPushButton*>()) {
        const QRect global(button->mapToGlobal(QPoint()), button->size());
        if (!button->isVisible() || !screen.contains(global) || button->visibleRegion() != QRegion(button->rect()))
            return QStringLiteral("the button %1 at %2 is not whole in sight on the screen %3 (%4 of it shows)")
                .arg(button->text(), QString::fromStdString(Describe(global)), QString::fromStdString(Describe(screen)),
                     QString::fromStdString(Describe(button->visibleRegion().boundingRect())));
    }
    // The text lies inside the box, or in a part of it that scrolls to each of its lines, beside
    // its scroll bar.
    QWidget* view = nullptr;
    const QScrollBar* bar = nullptr;
    if (const auto* scroller = box->findChild<QScrollArea*>(); scroller && scroller->isVisible()) {
        view = scroller->viewport();
        bar = scroller->verticalScrollBar();
        if (!inside.contains(QRect(view->mapTo(box, QPoint()), view->size())))
            return QStringLiteral("the text's view lies outside the box");
        if (!label->isVisible() || !scroller->isAncestorOf(label)) return QStringLiteral("the text is not in its view");
        const int right = label->mapTo(scroller, QPoint(label->width(), 0)).x();
        const int room = std::min(view->mapTo(scroller, QPoint(view->width(), 0)).x(),
                                  bar->isVisible() ? bar->mapTo(scroller, QPoint()).x() : scroller->width());
        if (right > room)
            return QStringLiteral("the text reaches %1 px across its view, which shows %2 px beside the scroll bar")
                .arg(right)
                .arg(room);
        if (label->height() > view->height() + bar->maximum() || (bar->maximum() > 0 && !bar->isVisible()))
            return QStringLiteral("%1 px of text in a view of %2 px that scrolls by %3 px (bar %4)")
                .arg(label->height())
                .arg(view->height())
                .arg(bar->maximum())
                .arg(bar->isVisible() ? "shown" : "hidden");
    } else if (!label->isVisible() || !inside.contains(QRect(label->mapTo(box, QPoint()), label->size()))) {
        return QStringLiteral("the text lies outside the box");
    }
    if (label->minimumSizeHint().width() > label->width())
        return QStringLiteral("a word %1 px wide on a line of %2 px")
            .arg(label->minimumSizeHint().width())
            .arg(label->width());
    if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("the wrapped text needs %1 px of %2 px")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height());
    const QImage image = box->grab().toImage();
    // Over a window, the program's dark box, as the design colours it.
    const QColor fill = MostCommon(image, image.rect());
    if (const QColor dark = QColor::fromRgba(shell::design::kHeader); box->parentWidget() && Distance(fill, dark) > 8)
        return QStringLiteral("the box is %1, not the design's %2").arg(fill.name(), dark.name());
    if (const int contrast = TextContrast(image, box, label); contrast <= 100)
        return QStringLiteral("the text is %1 levels from the background behind it").arg(contrast);
    // A text that scrolls follows a finger dragged up it a few pixels at a time.
    if (bar && bar->isVisible()) {
        const int top = label->mapTo(view, QPoint()).y();
        const testsupport::Finger finger{view};
        const QPoint start = view->rect().center();
        if (const auto dragged = finger.DragUp({start, 30, 3}); !dragged)
            return QStringLiteral("a finger dragged up the text: %1").arg(QString::fromStdString(dragged.message()));
        if (label->mapTo(view, QPoint()).y() >= top) return QStringLiteral("the text stayed under the finger");
    }
    return QString();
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
                         Problem(box), box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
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
    // Texts made of the boxes' 15 px lines: short lines 80 px less high than the screen, which fit
    // there by themselves but not with a box's buttons under them; and unbroken runs of letters
    // of each width about the box's, a few pixels apart (so that some are as wide as a line less
    // its scroll bar), above more lines than the screen holds.
    const QFontMetrics lines(shell::design::PixelFont(15));
    const auto shortLines = [&](int height) {
        QStringList out;
        while (int(out.size() + 1) * lines.lineSpacing() < height) out << QStringLiteral("Line %1").arg(out.size() + 1);
        return out;
    };
    QStringList runs;
    const QString letters(Form->width() * 3 / 4 / lines.horizontalAdvance(QChar(u'ж')), QChar(u'ж'));
    for (QString run = letters; lines.horizontalAdvance(run) <= Form->width(); run += QLatin1Char('i')) runs << run;
    // Those, a text far taller than the screen, and the longest texts of each kind, English and
    // Russian.
    const QStringList texts = {
        shortLines(ScreenArea().height() - 80).join(QLatin1Char('\n')),
        (runs + shortLines(ScreenArea().height())).join(QLatin1Char('\n')),
        platform::CannotOpenText(Dir.path() + "/logs/" + QString(1600, QChar(u'ж')) + ".log", "File name too long"),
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
            SCOPED_TRACE((question ? "confirmation: " : "message: ") + text.left(200).toStdString());
            const QList<Seen> seen = Raise([&] {
                if (question) platform::Confirm(text);
                else platform::ShowMessage(text);
            });
            ASSERT_EQ(seen.size(), 1);
            EXPECT_LE(seen[0].frame.width(), Form->width());
            // Centred on the window; a box too high for that is held on the screen, still
            // centred across.
            const QPoint off = seen[0].frame.center() - window.center();
            EXPECT_LE(std::abs(off.x()), 1) << Describe(seen[0].frame) << " over " << Describe(window);
            if (seen[0].frame.height() < ScreenArea().height() / 2) {
                EXPECT_LE(std::abs(off.y()), 1) << Describe(seen[0].frame) << " over " << Describe(window);
            }
            EXPECT_EQ(seen[0].text, text);
            EXPECT_EQ(seen[0].problem, QString());
        }
    }
}

TEST_F(MessageBoxes, ABoxTheFileBrowserRaisesFitsTheMainWindowAndIsCentredOnTheBrowser)
{
    // The browser is the wider window: its box still keeps to the main window's width. A folder
    // with a long name, gone by the time it is tapped, makes the browser say it cannot open it.
    CreateWindow();
    const QString name(90, QChar(u'ж'));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(name));
    Form->WorkFolder = Dir.path();
    Form->move(ScreenArea().center() - Form->rect().center());  // the browser all on the screen
    File_frm->ShowForOpen("log");
    ASSERT_GT(File_frm->frameGeometry().width(), Form->frameGeometry().width());
    ASSERT_TRUE(QDir(Dir.path()).rmdir(name));
    const auto rows = File_frm->FilesListBox->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    File_frm->FilesListBox->setCurrentItem(rows[0]);
    const QList<Seen> seen = Raise([&] { File_frm->FileItemMouseUp(File_frm->FilesListBox); });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.contains(name)) << seen[0].text.toStdString();
    EXPECT_LE(seen[0].frame.width(), Form->frameGeometry().width());
    EXPECT_LE(CentreOffset(seen[0].frame, File_frm->frameGeometry()), 1)
        << Describe(seen[0].frame) << " over " << Describe(File_frm->frameGeometry());
    EXPECT_EQ(seen[0].problem, QString());
}

TEST_F(MessageBoxes, ABoxTheProgramRaisesWhileTheBrowserIsShownOpensAboveTheBrowser)
{
    // The browser stays on top and covers the whole main window: a box of the program's own (a
    // failed write, from the UI thread or a worker) opens above the browser, whole on the screen.
    CreateWindow();
    Form->move(ScreenArea().center() - Form->rect().center());  // the browser all on the screen
    Form->WorkFolder = Dir.path();
    File_frm->ShowForOpen("log");
    const QString text = platform::WriteFailedText(LongPath(), "No space left on device");
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from a worker" : "from the UI thread");
        const QList<Seen> seen = Raise([&] {
            if (!fromWorker) return platform::ShowMessage(text);
            std::atomic<bool> done = false;
            std::thread worker([&] {
                platform::ShowMessage(text);
                done = true;
            });
            EXPECT_TRUE(testsupport::PumpUntil([&] { return done.load(); }, 20000));
            worker.join();
        });
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].text, text);
        EXPECT_EQ(seen[0].over, File_frm);
        EXPECT_TRUE(seen[0].onTop);
        EXPECT_LE(seen[0].frame.width(), Form->frameGeometry().width());
        EXPECT_LE(CentreOffset(seen[0].frame, File_frm->frameGeometry()), 1)
            << Describe(seen[0].frame) << " over " << Describe(File_frm->frameGeometry());
        EXPECT_EQ(seen[0].problem, QString());
    }
}

TEST_F(MessageBoxes, ABoxAboutAsHighAsTheScreenKeepsItsMarginBelow)
{
    // Line count by line count, from a text well inside the screen to one taller than it: the
    // box's frame ends at least the room boxes keep from the screen's edges (8 px) above the
    // bottom of the screen's free area, whether the text scrolls or not.
    constexpr int kMargin = 8;
    CreateWindow();
    const QFontMetrics lines(shell::design::PixelFont(15));
    const QRect area = ScreenArea();
    QStringList text;
    const auto addLine = [&] { text << QStringLiteral("Line %1").arg(text.size() + 1); };
    while (int(text.size() + 1) * lines.lineSpacing() < area.height() - 200) addLine();
    for (; text.size() * lines.lineSpacing() < area.height() + 50; addLine()) {
        SCOPED_TRACE(QStringLiteral("%1 lines").arg(text.size()).toStdString());
        const QList<Seen> seen = Raise([&] { platform::ShowMessage(text.join(QLatin1Char('\n'))); });
        ASSERT_EQ(seen.size(), 1);
        EXPECT_GE(area.bottom() - seen[0].frame.bottom(), kMargin)
            << Describe(seen[0].frame) << " on " << Describe(area);
        EXPECT_GE(seen[0].frame.top(), area.top());
        EXPECT_EQ(seen[0].problem, QString());
    }
}

TEST_F(MessageBoxes, AShortBoxIsWideEnoughForItsWholeTitleUnderAWindowManager)
{
    // A window manager draws the title bold, between the window's icon and three buttons
    // (minimise, maximise, close), each about as wide as the title bar is high (a line and a
    // little), with some room at either end.
    CreateWindow();
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    const int need = title.horizontalAdvance(Form->windowTitle()) + 4 * (title.height() + 8) + 2 * 16;
    for (const bool question : {false, true}) {
        const QString text = question ? QString::fromUtf8("Delete/Удалить?") : QStringLiteral("DeleteFile_Error");
        SCOPED_TRACE(text.toStdString());
        const QList<Seen> seen = Raise([&] {
            if (question) platform::Confirm(text);
            else platform::ShowMessage(text);
        });
        ASSERT_EQ(seen.size(), 1);
        EXPECT_GE(seen[0].frame.width(), need);
        EXPECT_LE(seen[0].frame.width(), Form->width());
        EXPECT_EQ(seen[0].problem, QString());
    }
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
