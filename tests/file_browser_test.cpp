// The file browser window: listing, choosing a path, folders, Cancel and Delete.
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "shell/File.h"
#include "support/LinkTestKit.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using testsupport::ProcessEvents;
using testsupport::PumpUntil;

QStringList Texts(const QList<QListWidgetItem*>& items)
{
    QStringList texts;
    for (const QListWidgetItem* item : items) texts << item->text();
    return texts;
}

// Counts the presses that reach a widget: those that the finger scroller lets through.
struct PressesSeen : QObject {
    int count = 0;
    explicit PressesSeen(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) ++count;
        return false;
    }
};

// Moves a finger that is down from `from` to `to` as a real finger moves, a few pixels at a time
// (steps of 2, 3 and 4 px in turn, a shorter last one), running `afterEach` after each step.
void Crawl(const testsupport::Finger& finger, QPoint from, QPoint to, const std::function<void()>& afterEach = nullptr)
{
    static constexpr int kStepPx[] = {2, 3, 4};
    const QPointF way = to - from;
    const double length = std::hypot(way.x(), way.y());
    double done = 0;
    for (int step = 0; done < length; ++step) {
        done = std::min(length, done + kStepPx[step % 3]);
        finger.Move(from + (way * (done / length)).toPoint());
        if (afterEach) afterEach();
    }
}

struct Captured : TBusListener {
    QList<FileChosenMessage> messages;
    void Dispatch(BusMessage* m) override
    {
        if (m->Msg == BusFileChosen) messages << *static_cast<FileChosenMessage*>(m);
    }
};

struct FileBrowser : testsupport::WindowFixture {
    TKveloBroadcaster bus;
    Captured captured;
    QString root;

    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Dialogs.Clear();
        bus.AddListener(&captured);
        File_frm->Broadcaster = &bus;  // taken only while empty: the window keeps ours
        root = Dir.path();
        QDir(root).mkpath("data/logs");
        QDir(root).mkpath("data/old.logs");
        for (const char* name : {"a.log", "a.LOG", "a.log.bak", "a", "alog", "s.tab"}) Touch("data/" + QString(name));
        Form->WorkFolder = root + "/data";
    }
    void Touch(const QString& relative)
    {
        QFile f(root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList Items() const { return Texts(File_frm->FilesListBox->findItems("*", Qt::MatchWildcard)); }
    void Tap(const QString& text)
    {
        const auto found = File_frm->FilesListBox->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        File_frm->FilesListBox->setCurrentItem(found[0]);
        File_frm->FileItemMouseUp(File_frm->FilesListBox);
    }
    QString Choose(const QString& name)
    {
        File_frm->FileNameEdit->setText(name);
        File_frm->Ok_btnClick(File_frm->Ok_btn);
        return captured.messages.isEmpty() ? QString() : captured.messages.takeLast().FileName;
    }
};

TEST_F(FileBrowser, ListsOnlyFilesWithTheExactExtensionThenTheFolders)
{
    File_frm->ShowForOpen("log");
    EXPECT_EQ(Items().mid(0, 1), QStringList{"a.log"});
    QStringList folders = Items().mid(1);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"logs", "old.logs"}));
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data");
    EXPECT_EQ(File_frm->Text1->text(), "Открыть файл:");
    EXPECT_TRUE(File_frm->Back_btn->isEnabled());
}

TEST_F(FileBrowser, TheChosenPathFollowsTheNameBoxAndTheExtensionRule)
{
    File_frm->ShowForOpen("tab");
    const QString data = root + "/data/";
    struct Case {
        const char* typed;
        QString expected;
    } cases[] = {
        {"report", data + "report.tab"},        {"report.tab", data + "report.tab"},
        {"report.txt", data + "report.txt"},    {"report.TAB", data + "report.TAB.tab"},
        {"report.", data + "report..tab"},
    };
    for (const Case& c : cases) {
        File_frm->show();
        EXPECT_EQ(Choose(c.typed), c.expected) << c.typed;
    }
    EXPECT_FALSE(File_frm->isVisible()) << "OK hides the window before the message goes out";
}

TEST_F(FileBrowser, OkWithAnEmptyNameBoxDoesNothingAndTheWindowStays)
{
    File_frm->ShowForOpen("log");
    EXPECT_EQ(Choose("a.log"), root + "/data/a.log");
    for (const bool save : {false, true}) {
        File_frm->FileName = "D1";
        if (save) File_frm->ShowForSave("log");
        else File_frm->ShowForOpen("log");
        EXPECT_TRUE(File_frm->Ok_btn->isEnabled()) << save;
        File_frm->FileNameEdit->clear();
        EXPECT_FALSE(File_frm->Ok_btn->isEnabled()) << save;
        File_frm->Ok_btnClick(File_frm->Ok_btn);
        EXPECT_TRUE(captured.messages.isEmpty()) << save << ": nothing is chosen from an empty box";
        EXPECT_TRUE(File_frm->isVisible()) << save;
        File_frm->FileNameEdit->setText("b");
        EXPECT_TRUE(File_frm->Ok_btn->isEnabled()) << save;
        File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    }
}

TEST_F(FileBrowser, SaveRequestProposesTheNameWithItsExtensionAndSaysSave)
{
    File_frm->FileName = "2026_12_12";
    File_frm->ShowForSave("log");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "2026_12_12.log");
    EXPECT_EQ(File_frm->Text1->text(), "Сохранить файл:");
    File_frm->Ok_btnClick(File_frm->Ok_btn);
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_TRUE(captured.messages[0].Save);
    EXPECT_EQ(captured.messages[0].Ext, "log");
    EXPECT_EQ(captured.messages[0].FileName, root + "/data/2026_12_12.log");
}

TEST_F(FileBrowser, ASaveKeepsItsProposedNameForTheFolderItMovesInto)
{
    File_frm->FileName = "D1";
    File_frm->ShowForSave("log");
    Tap("logs");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "D1.log");
    File_frm->Back_btnClick(File_frm->Back_btn);
    Tap("old.logs");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "D1.log");
    File_frm->Ok_btnClick(File_frm->Ok_btn);
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_EQ(captured.messages[0].FileName, root + "/data/old.logs/D1.log") << "saved in the folder on screen";
}

TEST_F(FileBrowser, FoldersAreEnteredByTapAndLeftByBackUpToTheRoot)
{
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("typed");
    Tap("logs");
    EXPECT_EQ(File_frm->CurrentDir, root + "/data/logs");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "");
    File_frm->FileItemMouseUp(File_frm->FilesListBox);  // no item selected: nothing happens
    EXPECT_EQ(File_frm->CurrentDir, root + "/data/logs");
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, root + "/data");

    Form->WorkFolder = "/";
    File_frm->ShowForOpen("tab");
    EXPECT_FALSE(File_frm->Back_btn->isEnabled());
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, "/");
    int key = kHardwareBackKey;
    File_frm->FormKeyDown(key);
    EXPECT_EQ(key, 0) << "the Back key is consumed also at the root";
    EXPECT_EQ(Choose("report"), "/report.tab") << "no second separator at the root";

    // Back from a folder just below the root lists the root itself.
    ASSERT_TRUE(QFileInfo("/tmp").isDir());
    Form->WorkFolder = "/tmp";
    File_frm->ShowForOpen("log");
    ASSERT_EQ(File_frm->CurrentDir, "/tmp");
    EXPECT_TRUE(File_frm->Back_btn->isEnabled());
    File_frm->Back_btn->click();
    EXPECT_EQ(File_frm->CurrentDir, "/");
    EXPECT_EQ(File_frm->Path_txt->text(), "/");
    EXPECT_FALSE(File_frm->Back_btn->isEnabled());
    EXPECT_TRUE(Items().contains("tmp"));
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
}

TEST_F(FileBrowser, CancelSendsNothingAndTheNextShowStartsWhereItWas)
{
    File_frm->ShowForOpen("log");
    Tap("logs");
    File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    EXPECT_TRUE(captured.messages.isEmpty());
    EXPECT_EQ(File_frm->FileName, "0");
    EXPECT_EQ(Form->WorkFolder, root + "/data/logs");
    File_frm->ShowForOpen("log");
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data/logs");
}

TEST_F(FileBrowser, DeleteAsksFirstAndReportsAFailure)
{
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("a.log");
    Dialogs.ConfirmAnswer = false;
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_TRUE(QFile::exists(root + "/data/a.log"));
    Dialogs.ConfirmAnswer = true;
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_FALSE(QFile::exists(root + "/data/a.log"));
    EXPECT_FALSE(Items().contains("a.log"));
    EXPECT_EQ(File_frm->FileNameEdit->text(), "a.log") << "the name box keeps its text";
    EXPECT_TRUE(File_frm->FilesListBox->selectedItems().isEmpty());
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);  // already gone
    EXPECT_EQ(Dialogs.Messages(), (QStringList{"Delete/Удалить?", "Delete/Удалить?", "Delete/Удалить?", "DeleteFile_Error"}));

    // With an empty name box nothing is aimed at.
    Dialogs.Clear();
    File_frm->FileNameEdit->clear();
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(FileBrowser, AFolderThatCannotBeListedIsReportedAndBackLeadsOut)
{
    File_frm->ShowForOpen("log");
    ASSERT_TRUE(QDir(root + "/data/old.logs").removeRecursively());
    Tap("old.logs");
    const QString folder = root + "/data/old.logs";
    EXPECT_EQ(Dialogs.Messages(),
              QStringList{QString::fromUtf8("Cannot open folder %1\n\nНе удаётся открыть папку %1").arg(folder)});
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data/old.logs");
    EXPECT_EQ(File_frm->FilesListBox->count(), 0) << "no row of the folder before stays to be taken for its own";
    EXPECT_TRUE(File_frm->FileNameEdit->text().isEmpty());
    EXPECT_FALSE(File_frm->Ok_btn->isEnabled());
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, root + "/data");
}

TEST_F(FileBrowser, AWorkFolderThatCannotBeListedOpensTheNearestFolderAboveWithoutABox)
{
    const struct {
        QString work;
        QString shown;
    } cases[] = {
        {root + "/data/gone", root + "/data"},  {root + "/data/gone/deeper/still", root + "/data"},
        {root + "/data/a.log", root + "/data"},  // a file where the folder was
        {root + "/data/?????", root + "/data"},  // a name the state file's code page lost
        {"/no such top folder/logs", "/"},
    };
    for (const auto& c : cases) {
        Form->WorkFolder = c.work;
        File_frm->ShowForOpen("log");
        EXPECT_EQ(File_frm->Path_txt->text(), c.shown) << c.work.toStdString();
        EXPECT_EQ(File_frm->Back_btn->isEnabled(), c.shown != "/") << c.work.toStdString();
        EXPECT_FALSE(Items().isEmpty()) << c.work.toStdString();
        EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
        File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    }

    // Chosen, then deleted: the next show starts above it.
    Form->WorkFolder = root + "/data";
    File_frm->ShowForOpen("log");
    Tap("logs");
    File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    ASSERT_TRUE(QDir(root + "/data/logs").removeRecursively());
    File_frm->ShowForSave("log");
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data");
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(FileBrowser, AnOpenKeepsTheNameBoxButDropsANameOfAnotherKind)
{
    Touch("data/fw.enc");
    File_frm->ShowForOpen("log");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "FileName") << "the first open shows the design's name";
    EXPECT_TRUE(File_frm->FilesListBox->selectedItems().isEmpty());
    EXPECT_TRUE(File_frm->Ok_btn->isEnabled());
    File_frm->Ok_btnClick(File_frm->Ok_btn);
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_EQ(captured.messages.takeLast().FileName, root + "/data/FileName.log") << "tried as it is";

    File_frm->ShowForOpen("log");
    EXPECT_EQ(Choose("a.log"), root + "/data/a.log");
    File_frm->ShowForOpen("log");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "a.log");
    EXPECT_EQ(Texts(File_frm->FilesListBox->selectedItems()), QStringList{"a.log"}) << "a listed name is highlighted";

    // At an open's show, a name with the extension of another kind the browser serves goes (the
    // case counts, as in the file names); any other name stays, highlighted where it is listed.
    const struct {
        const char* name;
        const char* ext;
        const char* kept;
        bool listed;
    } cases[] = {
        {"a.log", "enc", "", false},
        {"a.log", "tab", "", false},
        {"s.tab", "log", "", false},
        {"fw.enc", "log", "", false},
        {"car.v2.tab", "log", "", false},
        {"fw.enc", "enc", "fw.enc", true},
        {"FileName", "enc", "FileName", false},
        {"report.", "tab", "report.", false},
        {"a.log.bak", "log", "a.log.bak", false},
        {"a.LOG", "log", "a.LOG", false},
        {"a.LOG", "tab", "a.LOG", false},
        {"notes.txt", "log", "notes.txt", false},
        {"run_1.5", "log", "run_1.5", false},
        {"car.v2.log", "log", "car.v2.log", false},
        {"gone.log", "log", "gone.log", false},
    };
    for (const auto& c : cases) {
        File_frm->FileNameEdit->setText(c.name);
        File_frm->ShowForOpen(c.ext);  // over the browser already shown, as the firmware button may
        const std::string what = std::string(c.name) + " for " + c.ext;
        EXPECT_EQ(File_frm->FileNameEdit->text(), QString(c.kept)) << what;
        EXPECT_EQ(File_frm->Ok_btn->isEnabled(), *c.kept != 0) << what;
        EXPECT_EQ(Texts(File_frm->FilesListBox->selectedItems()), c.listed ? QStringList{c.kept} : QStringList{})
            << what;
    }

    // An open's folder tap empties the box; Back leaves it, highlighted only where it is listed.
    Touch("data/logs/b.log");
    File_frm->ShowForOpen("log");
    Tap("a.log");
    Tap("logs");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "");
    Tap("b.log");
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->FileNameEdit->text(), "b.log");
    EXPECT_TRUE(File_frm->FilesListBox->selectedItems().isEmpty());
    EXPECT_EQ(Choose("b.log"), root + "/data/b.log") << "a name not listed is tried";
}

TEST_F(FileBrowser, TheCaptionsFollowTheLanguage)
{
    const struct {
        int code;
        const char* save;
        const char* open;
        const char* cancel;
    } cases[] = {{1, "Save File:", "Open File:", "Cancel"}, {0, "Сохранить файл:", "Открыть файл:", "Отмена"}};
    for (const auto& c : cases) {
        Form->LanguageCode = c.code;
        File_frm->ShowForSave("log");
        EXPECT_EQ(File_frm->Text1->text(), QString::fromUtf8(c.save));
        EXPECT_EQ(File_frm->Cancel_btn->text(), QString::fromUtf8(c.cancel));
        File_frm->Cancel_btnClick(File_frm->Cancel_btn);
        File_frm->ShowForOpen("tab");
        EXPECT_EQ(File_frm->Text1->text(), QString::fromUtf8(c.open));
        File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    }
}

// A folder of many logs, shown with its rows laid out.
struct LongFileList : FileBrowser {
    QListWidget* list = nullptr;
    void SetUp() override
    {
        FileBrowser::SetUp();
        QDir(root).mkpath("many/older");
        for (int i = 1; i <= 60; ++i) Touch(QString("many/run_%1.log").arg(i, 2, 10, QChar('0')));
        for (int i = 1; i <= 25; ++i) Touch(QString("many/older/old_%1.log").arg(i, 2, 10, QChar('0')));
        Form->WorkFolder = root + "/many";
        File_frm->ShowForOpen("log");
        ProcessEvents();
        list = File_frm->FilesListBox;
    }
    QPoint RowCentre(int row) const { return list->visualItemRect(list->item(row)).center(); }
    // The row drawn at the top of the list.
    int TopRow() const { return list->indexAt(QPoint(1, 1)).row(); }
    // The fill of a row as drawn, right of its text.
    QColor RowFill(int row) const
    {
        const QRect r = list->visualItemRect(list->item(row));
        return list->viewport()->grab().toImage().pixelColor(r.right() - 40, r.top() + 5);
    }
    // The highlight and the name box agree: no row highlighted, or the one the box names.
    ::testing::AssertionResult Agree() const
    {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        const QString name = File_frm->FileNameEdit->text();
        if (selected.isEmpty() || (selected.size() == 1 && selected[0]->text() == name))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "highlighted " << selected[0]->text().toStdString() << ", box \"" << name.toStdString() << "\"";
    }
};

TEST_F(LongFileList, AFingerDragScrollsTheListAndATapNamesItsRow)
{
    // A list that takes the focus makes a row current without selecting it.
    File_frm->activateWindow();
    list->setFocus();
    ProcessEvents();
    ASSERT_TRUE(list->hasFocus());
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(RowFill(0), RowFill(1)) << "the current row is not marked while the box names no listed row";
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    const testsupport::Finger finger{list->viewport()};

    // A drag up: the list follows the finger and flicks on; no row is highlighted or named.
    EXPECT_TRUE(
        finger.DragUp({.Start = RowCentre(6), .Steps = 10, .StepPx = 25, .WhileDown = [&] { EXPECT_TRUE(Agree()); }}));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(Agree());
    EXPECT_EQ(File_frm->FileNameEdit->text(), "FileName");
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // A tap highlights its row and names it; OK opens it.
    const int value = bar->value();
    const QPoint at = list->viewport()->rect().center();
    QListWidgetItem* tapped = list->itemAt(at);
    ASSERT_NE(tapped, nullptr);
    finger.Press(at);
    finger.Lift(at);
    EXPECT_EQ(File_frm->FileNameEdit->text(), tapped->text());
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{tapped});
    EXPECT_EQ(bar->value(), value) << "a tap scrolls nothing";

    // A tap on a row cut by the list's lower or upper edge chooses it where it is.
    bar->setValue(bar->value() - bar->value() % 50 + 25);
    const int cutAt = bar->value();
    for (const int y : {list->viewport()->height() - 3, 2}) {
        QListWidgetItem* cut = list->itemAt(at.x(), y);
        ASSERT_NE(cut, nullptr) << y;
        ASSERT_FALSE(list->viewport()->rect().contains(list->visualItemRect(cut))) << y << ": a row cut by the edge";
        finger.Press({at.x(), y});
        finger.Lift({at.x(), y});
        EXPECT_EQ(File_frm->FileNameEdit->text(), cut->text()) << y;
        EXPECT_EQ(bar->value(), cutAt) << y << ": a tap on a cut row scrolls nothing";
    }

    // The keys move the highlight and the name with it; a name typed over it takes the highlight away.
    const int current = list->currentRow();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &down);
    EXPECT_EQ(File_frm->FileNameEdit->text(), list->item(current + 1)->text());
    EXPECT_TRUE(Agree());
    File_frm->FileNameEdit->setText("run_0");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    File_frm->FileNameEdit->setText("run_02.log");
    EXPECT_EQ(Texts(list->selectedItems()), QStringList{"run_02.log"});
    EXPECT_TRUE(Agree());

    const QString expected = root + "/many/run_02.log";
    File_frm->Ok_btnClick(File_frm->Ok_btn);
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_EQ(captured.messages[0].FileName, expected);
}

TEST_F(LongFileList, APressThatTurnsIntoADragChoosesNoRowHoweverLongItRested)
{
    const testsupport::Finger finger{list->viewport()};
    const PressesSeen reached{list->viewport()};
    for (const bool save : {false, true}) {
        File_frm->FileName = "D1";
        if (save) File_frm->ShowForSave("log");
        else File_frm->ShowForOpen("log");
        ProcessEvents();
        const QString proposed = File_frm->FileNameEdit->text();
        ASSERT_EQ(proposed, save ? "D1.log" : "FileName");
        // Held still until the press has gone through to the row under it, then dragged.
        const int pressed = reached.count;
        EXPECT_TRUE(finger.DragUp({.Start = RowCentre(8),
                                   .Steps = 10,
                                   .StepPx = 25,
                                   .HoldUntil = [&] { return reached.count > pressed; },
                                   .WhileDown = [&] { EXPECT_TRUE(list->selectedItems().isEmpty()) << save; }}))
            << save;
        EXPECT_TRUE(list->selectedItems().isEmpty()) << save;
        EXPECT_EQ(File_frm->FileNameEdit->text(), proposed) << save << ": the name stays";

        // Held still and lifted where it went down: the row is chosen.
        const QPoint at = list->viewport()->rect().center();
        QListWidgetItem* row = list->itemAt(at);
        ASSERT_NE(row, nullptr);
        finger.Press(at);
        ASSERT_TRUE(PumpUntil([&] { return reached.count > pressed + 1; }, 5000));
        EXPECT_TRUE(list->selectedItems().isEmpty()) << save << ": the press alone chooses nothing";
        finger.Lift(at);
        EXPECT_EQ(File_frm->FileNameEdit->text(), row->text()) << save;
        EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{row}) << save;
    }
}

// The double-tap time while it lives.
struct DoubleTapTime {
    const int interval = QApplication::doubleClickInterval();
    explicit DoubleTapTime(int ms) { QApplication::setDoubleClickInterval(ms); }
    ~DoubleTapTime() { QApplication::setDoubleClickInterval(interval); }
};

// While it lives, taps follow each other soon enough for a double tap, however slow the machine.
struct QuickTaps : DoubleTapTime {
    QuickTaps() : DoubleTapTime(60000) {}
};

// Two taps close enough in time to be a double tap however slow the machine.
struct DoubleTap {
    const testsupport::Finger& finger;
    void At(QPoint at) const { On(at, at); }
    // The first tap at `first`, the second at `second`.
    void On(QPoint first, QPoint second) const
    {
        const QuickTaps quick;
        for (const QPoint at : {first, second}) {
            finger.Press(at);
            finger.Lift(at);
        }
    }
};

TEST_F(LongFileList, ADoubleTapOnAFileRowOpensIt)
{
    const testsupport::Finger finger{list->viewport()};
    // Two quick taps on two files are no double tap: the second names its file.
    DoubleTap{finger}.On(RowCentre(1), RowCentre(4));
    EXPECT_TRUE(captured.messages.isEmpty());
    EXPECT_EQ(File_frm->FileNameEdit->text(), "run_05.log");
    EXPECT_TRUE(File_frm->isVisible());

    DoubleTap{finger}.At(RowCentre(2));
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_EQ(captured.messages[0].FileName, root + "/many/run_03.log");
    EXPECT_FALSE(File_frm->isVisible());
}

// Two taps on one file row further apart than the double-tap time are two taps: the second names
// the file again and chooses nothing (in a save it would overwrite the file with no OK, on a
// firmware image it would start an upload). It may be the first of a double tap itself.
TEST_F(LongFileList, TwoTapsOnOneFileRowFurtherApartThanTheDoubleTapTimeChooseNothing)
{
    const testsupport::Finger finger{list->viewport()};
    // A real finger wobbles a pixel or two on its way down and up.
    const auto tap = [&](QPoint at) {
        finger.Press(at);
        Crawl(finger, at, at + QPoint(1, 2));
        finger.Lift(at + QPoint(1, 2));
    };
    // A short double-tap time, waited past after the first tap: a slow machine only makes the gap
    // between the taps longer.
    const DoubleTapTime brief(50);
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "a save" : "an open");
        File_frm->FileName = "proposed";
        if (save) File_frm->ShowForSave("log");
        else File_frm->ShowForOpen("log");
        ProcessEvents();
        const QPoint at = RowCentre(3);
        const QString name = list->item(3)->text();
        tap(at);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        ASSERT_TRUE(PumpUntil([&] { return sinceFirst.elapsed() > 2 * QApplication::doubleClickInterval(); }, 5000));
        tap(at);
        EXPECT_TRUE(File_frm->isVisible());
        EXPECT_TRUE(captured.messages.isEmpty());
        EXPECT_EQ(File_frm->FileNameEdit->text(), name);
        EXPECT_EQ(Texts(list->selectedItems()), QStringList{name});

        // A quick tap after the second makes a double tap with it.
        {
            const QuickTaps quick;
            tap(at);
        }
        ASSERT_EQ(captured.messages.size(), 1);
        EXPECT_EQ(captured.messages[0].FileName, root + "/many/" + name);
        EXPECT_EQ(captured.messages[0].Save, save);
        EXPECT_FALSE(File_frm->isVisible());
        captured.messages.clear();
    }
}

// A double tap on a folder row (as a mouse's double click on a folder) enters the folder; its
// second tap lands on a row of the new listing that the user never saw, and chooses nothing: in a
// save, the proposed name stays.
TEST_F(FileBrowser, ADoubleTapOnAFolderRowOnlyEntersIt)
{
    // The tap after the double tap follows it soon enough for a third tap of it, however slow the
    // machine: it chooses its row all the same.
    const QuickTaps quick;
    for (const char* name : {"one.log", "two.log", "three.log"}) Touch("data/logs/" + QString(name));
    File_frm->FileName = "proposed";
    File_frm->ShowForSave("log");
    ProcessEvents();
    QListWidget* list = File_frm->FilesListBox;
    const auto found = list->findItems("logs", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = list->visualItemRect(found[0]).center();
    const testsupport::Finger finger{list->viewport()};
    DoubleTap{finger}.At(at);
    EXPECT_EQ(File_frm->CurrentDir, root + "/data/logs");
    ASSERT_NE(list->itemAt(at), nullptr) << "the second tap lands on a row of the new listing";
    EXPECT_EQ(File_frm->FileNameEdit->text(), "proposed.log");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(File_frm->isVisible());
    EXPECT_TRUE(captured.messages.isEmpty());

    // A tap after that chooses its row as ever.
    finger.Press(at);
    finger.Lift(at);
    EXPECT_EQ(File_frm->FileNameEdit->text(), list->itemAt(at)->text());
}

// Only the second tap of a double tap on the folder row that was entered chooses nothing: Back
// (the button or the hardware key), a delete and a show end it, and a tap elsewhere in the new
// listing chooses its row. Every tap follows the one before soon enough for a double tap, however
// slow the machine.
TEST_F(FileBrowser, OnlyTheSecondTapOfADoubleTapOnAnEnteredFolderChoosesNothing)
{
    const QuickTaps quick;
    for (const char* name : {"one.log", "two.log", "three.log", "four.log", "five.log"})
        Touch("data/logs/" + QString(name));
    Dialogs.ConfirmAnswer = true;
    QListWidget* list = File_frm->FilesListBox;
    const testsupport::Finger finger{list->viewport()};
    enum Kind { Tap, TapThere, Back, BackKey, Delete, Show };
    struct Step {
        Kind kind;
        const char* row = nullptr;  // Tap: the row tapped; Delete: the name deleted
        int down = 0;               // TapThere: how far below the last tap, in pixels
    };
    const struct {
        const char* what;
        const char* start;  // the work folder, below the test's folder
        QList<Step> steps;
        const char* folder;  // where the browser is at the end
        const char* name;    // the name box at the end; nullptr: the row under the last tap, chosen
    } cases[] = {
        {"folder, Back, folder", "data", {{Tap, "logs"}, {Back}, {Tap, "old.logs"}}, "data/old.logs", ""},
        {"folder, Back, the same folder", "data", {{Tap, "logs"}, {Back}, {Tap, "logs"}}, "data/logs", ""},
        {"folder, Back key, folder", "data", {{Tap, "logs"}, {BackKey}, {Tap, "old.logs"}}, "data/old.logs", ""},
        {"folder, Back, file", "data", {{Tap, "logs"}, {Back}, {Tap, "a.log"}}, "data", "a.log"},
        {"file, Back, folder", "data/logs", {{Tap, "one.log"}, {Back}, {Tap, "old.logs"}}, "data/old.logs", ""},
        {"folder, double tap inside", "data", {{Tap, "logs"}, {TapThere}}, "data/logs", ""},
        {"folder, double tap inside, a third tap",
         "data",
         {{Tap, "logs"}, {TapThere}, {TapThere}},
         "data/logs",
         nullptr},
        {"folder, a tap on another row inside",
         "data",
         {{Tap, "logs"}, {TapThere, nullptr, 100}},
         "data/logs",
         nullptr},
        {"folder, delete, a tap there", "data", {{Tap, "logs"}, {Delete, "two.log"}, {TapThere}}, "data/logs", nullptr},
        {"folder, shown again, a tap there", "data", {{Tap, "logs"}, {Show}, {TapThere}}, "data/logs", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touch("data/logs/two.log");
        Form->WorkFolder = root + "/" + c.start;
        File_frm->FileNameEdit->clear();
        File_frm->ShowForOpen("log");
        ProcessEvents();
        QPoint at;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Tap: {
                const auto found = list->findItems(step.row, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << step.row;
                at = list->visualItemRect(found[0]).center();
                finger.Press(at);
                finger.Lift(at);
                break;
            }
            case TapThere:
                at += QPoint(0, step.down);
                ASSERT_NE(list->itemAt(at), nullptr) << "a row lies there";
                finger.Press(at);
                finger.Lift(at);
                break;
            case Back: File_frm->Back_btn->click(); break;
            case BackKey: {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
                QCoreApplication::sendEvent(File_frm, &key);
                break;
            }
            case Delete:
                File_frm->FileNameEdit->setText(step.row);
                File_frm->DeleteFile_btn->click();
                ASSERT_FALSE(QFile::exists(File_frm->CurrentDir + "/" + step.row));
                break;
            case Show:
                File_frm->Cancel_btn->click();
                File_frm->ShowForOpen("log");
                break;
            }
            ProcessEvents();
        }
        EXPECT_EQ(File_frm->CurrentDir, root + "/" + c.folder);
        if (c.name) {
            EXPECT_EQ(File_frm->FileNameEdit->text(), QString(c.name));
            EXPECT_TRUE(list->selectedItems().isEmpty() || Texts(list->selectedItems()) == QStringList{c.name});
        } else {
            ASSERT_NE(list->itemAt(at), nullptr);
            EXPECT_EQ(File_frm->FileNameEdit->text(), list->itemAt(at)->text());
            EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->itemAt(at)});
        }
        EXPECT_TRUE(captured.messages.isEmpty());
        File_frm->Cancel_btn->click();
    }
}

TEST_F(LongFileList, TheRowUnderTheFingerStaysUnderItWhileItDrags)
{
    const testsupport::Finger finger{list->viewport()};
    QPoint at = RowCentre(6) + QPoint(0, 7);
    QListWidgetItem* const row = list->itemAt(at);
    const auto offset = [&] { return at.y() - list->visualItemRect(row).top(); };
    const int start = offset();
    QScroller* scroller = QScroller::scroller(list->viewport());
    finger.Press(at);
    int followed = 0;
    for (int step = 1; step <= 50; ++step) {
        at -= QPoint(0, 5);
        finger.Move(at);
        if (scroller->state() != QScroller::Dragging) continue;  // not yet a drag
        ++followed;
        ASSERT_TRUE(PumpUntil([&] { return std::abs(offset() - start) <= 2; }, 3000))
            << "after " << 5 * step << " px the row is " << offset() - start << " px off the finger";
        ASSERT_EQ(list->itemAt(at), row) << "after " << 5 * step << " px";
    }
    finger.Lift(at);
    EXPECT_GT(followed, 40) << "the list followed the finger for most of the drag";
    EXPECT_TRUE(PumpUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000));
}

TEST_F(LongFileList, EachListingStartsAtItsTop)
{
    QScrollBar* bar = list->verticalScrollBar();
    QScroller* scroller = QScroller::scroller(list->viewport());
    const testsupport::Finger finger{list->viewport()};
    const auto flickUp = [&] {
        finger.Press(RowCentre(8));
        for (int step = 1; step <= 10; ++step) finger.Move(RowCentre(8) - QPoint(0, 25 * step));
        ASSERT_TRUE(PumpUntil([&] { return bar->value() > 0; }, 5000));
        finger.Lift(RowCentre(8) - QPoint(0, 250));
        ASSERT_NE(scroller->state(), QScroller::Inactive) << "the list flicks on";
    };
    const auto atTop = [&](const char* what) {
        ProcessEvents();
        EXPECT_EQ(bar->value(), 0) << what;
        EXPECT_EQ(TopRow(), 0) << what;
    };

    // Shown again while the list still flicks on: it stops and starts at the top.
    flickUp();
    File_frm->Cancel_btn->click();
    File_frm->ShowForOpen("log");
    EXPECT_EQ(scroller->state(), QScroller::Inactive);
    atTop("shown again");
    EXPECT_TRUE(PumpUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000));
    atTop("shown again, a moment later");

    // A folder entered from a list scrolled to its end, and Back from one.
    list->scrollToBottom();
    const auto older = list->findItems("older", Qt::MatchExactly);
    ASSERT_EQ(older.size(), 1);
    finger.Press(list->visualItemRect(older[0]).center());
    finger.Lift(list->visualItemRect(older[0]).center());
    ASSERT_EQ(File_frm->CurrentDir, root + "/many/older");
    atTop("a folder entered");
    list->scrollToBottom();
    ASSERT_GT(bar->value(), 0);
    File_frm->Back_btn->click();
    ASSERT_EQ(File_frm->CurrentDir, root + "/many");
    atTop("Back");
    // A save starts at the top even where its proposed name is listed far down.
    list->scrollToBottom();
    File_frm->Cancel_btn->click();
    File_frm->FileName = "run_50";
    File_frm->ShowForSave("log");
    ASSERT_EQ(Texts(list->selectedItems()), QStringList{"run_50.log"}) << "the proposed name is listed";
    atTop("a save");

    // An open brings the row that the name box names into view.
    list->scrollToTop();
    File_frm->FileNameEdit->setText("run_50.log");
    File_frm->Cancel_btn->click();
    File_frm->ShowForOpen("log");
    ProcessEvents();
    const auto named = list->findItems("run_50.log", Qt::MatchExactly);
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(named[0])));
}

TEST_F(LongFileList, AFingerTapOnAFolderRowEntersIt)
{
    const testsupport::Finger finger{list->viewport()};
    File_frm->FileNameEdit->setText("run_01.log");
    list->scrollToBottom();
    const auto found = list->findItems("older", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = list->visualItemRect(found[0]).center();
    const PressesSeen reached{list->viewport()};
    finger.Press(at);
    ASSERT_TRUE(PumpUntil([&] { return reached.count > 0; }, 5000));
    EXPECT_EQ(Texts(list->selectedItems()), QStringList{"run_01.log"}) << "the named file keeps the highlight";
    // The tap makes the folder row current, which clears the selection: the named file gets its
    // highlight back at once, for as long as the box names it.
    QStringList highlights;
    const auto watch = QObject::connect(list, &QListWidget::itemSelectionChanged, [&] {
        if (File_frm->FileNameEdit->text() == "run_01.log") highlights << Texts(list->selectedItems()).join('|');
    });
    finger.Lift(at);
    QObject::disconnect(watch);
    EXPECT_EQ(File_frm->CurrentDir, root + "/many/older");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "");
    ASSERT_FALSE(highlights.isEmpty());
    for (const QString& highlighted : highlights) EXPECT_EQ(highlighted, "run_01.log");

    // The keys that move the current row from the last file onto a folder row leave the highlight too.
    File_frm->Back_btn->click();
    File_frm->FileNameEdit->setText("run_60.log");
    File_frm->activateWindow();
    list->setFocus();
    ProcessEvents();
    ASSERT_EQ(list->currentItem()->text(), "run_60.log");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &down);
    ASSERT_EQ(list->currentItem()->text(), "older");
    EXPECT_EQ(Texts(list->selectedItems()), QStringList{"run_60.log"});
    EXPECT_EQ(File_frm->FileNameEdit->text(), "run_60.log");
}

TEST_F(LongFileList, AFingerThatDragsInSmallStepsChoosesNothingAndTheNextTapsChoose)
{
    const testsupport::Finger finger{list->viewport()};
    const PressesSeen reached{list->viewport()};
    QScrollBar* bar = list->verticalScrollBar();
    QScroller* scroller = QScroller::scroller(list->viewport());
    const QPoint centre = list->viewport()->rect().center();
    for (const bool rest : {true, false}) {
        SCOPED_TRACE(rest ? "rested first" : "moved at once");
        const QString name = File_frm->FileNameEdit->text();
        const QList<QListWidgetItem*> highlighted = list->selectedItems();
        const int before = bar->value();
        const int pressed = reached.count;
        const QPoint start = centre + QPoint(0, 150);
        finger.Press(start);
        if (rest) {
            ASSERT_TRUE(PumpUntil([&] { return reached.count > pressed; }, 5000));
        }
        Crawl(finger, start, start - QPoint(0, 300), [&] {
            ASSERT_EQ(list->selectedItems(), highlighted);
            ASSERT_EQ(File_frm->FileNameEdit->text(), name);
        });
        ASSERT_TRUE(PumpUntil([&] { return bar->value() > before; }, 5000)) << "the list follows the finger";
        finger.Lift(start - QPoint(0, 300));
        ASSERT_TRUE(PumpUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000));
        EXPECT_EQ(list->selectedItems(), highlighted);
        EXPECT_EQ(File_frm->FileNameEdit->text(), name);

        // The next taps choose their rows.
        for (const QPoint at : {centre, centre + QPoint(0, 100)}) {
            QListWidgetItem* row = list->itemAt(at);
            ASSERT_NE(row, nullptr);
            finger.Press(at);
            finger.Lift(at);
            EXPECT_EQ(File_frm->FileNameEdit->text(), row->text());
            EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{row});
        }
    }
}

// A tap chooses the row the finger went down on when the finger lifts without having moved: it
// never went further than the platform's drag distance from where it went down, however it
// wobbled meanwhile, and it was lifted within that distance too.
TEST_F(LongFileList, ATapChoosesItsRowUnlessTheFingerMovedPastTheDragDistance)
{
    const int d = QApplication::startDragDistance();
    const testsupport::Finger finger{list->viewport()};
    const PressesSeen reached{list->viewport()};
    const struct {
        const char* what;
        bool fromEdge;  // pressed a pixel above the row's lower edge, else on its middle
        QList<QPoint> path;  // where the finger moves in turn, from where it went down
        QPoint lift;  // where it lifts, from where it went down
        bool chosen;
    } cases[] = {
        {"held still", false, {}, {0, 0}, true},
        {"a 1 px wobble", false, {{1, 0}}, {1, 0}, true},
        {"a 3 px wobble to and fro", false, {{0, 1}, {1, 3}, {-2, 1}, {0, 2}}, {0, 2}, true},
        {"a 3 px wobble across the row's lower edge", true, {{0, 1}, {0, 3}}, {0, 3}, true},
        {"as far as the drag distance", false, {{0, d}}, {0, d}, true},
        {"as far as the drag distance, askew, and back", false, {{d / 2, -(d - d / 2)}, {0, 0}}, {0, 0}, true},
        {"past the drag distance, lifted there", false, {{0, d + 5}}, {0, d + 5}, false},
        {"past the drag distance and back", false, {{0, -(d + 5)}, {0, 0}}, {0, 0}, false},
        {"sideways past the drag distance and back", false, {{3 * d, 0}, {0, 0}}, {0, 0}, false},
        {"lifted past the drag distance, no move told before", false, {}, {0, d + 5}, false},
    };
    // Each case on a row of its own: two taps on one row would be a double tap.
    int row = 0;
    for (const bool rest : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rest ? ", rested first" : ", moved at once"));
            ++row;
            list->scrollToItem(list->item(row - 1), QAbstractItemView::PositionAtTop);
            const QRect rect = list->visualItemRect(list->item(row));
            const QPoint start = c.fromEdge ? QPoint(rect.center().x(), rect.bottom()) : rect.center();
            File_frm->FileNameEdit->setText("none.log");
            const int pressed = reached.count;
            finger.Press(start);
            if (rest) {
                ASSERT_TRUE(PumpUntil([&] { return reached.count > pressed; }, 5000));
            }
            QPoint at = start;
            for (const QPoint& to : c.path) {
                Crawl(finger, at, start + to);
                at = start + to;
            }
            finger.Lift(start + c.lift);
            if (c.chosen) {
                EXPECT_EQ(File_frm->FileNameEdit->text(), list->item(row)->text());
                EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(row)});
            } else {
                EXPECT_EQ(File_frm->FileNameEdit->text(), "none.log");
                EXPECT_TRUE(list->selectedItems().isEmpty());
            }
        }
    }
}

TEST_F(LongFileList, ADeleteKeepsTheListWhereItWas)
{
    // Each tap follows the one before soon enough for a double tap, however slow the machine:
    // the rows the delete replaced end the double tap, and the next tap chooses its row.
    const QuickTaps quick;
    Dialogs.ConfirmAnswer = true;
    QScrollBar* bar = list->verticalScrollBar();
    const testsupport::Finger finger{list->viewport()};
    const auto inView = [&](const char* name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        return found.size() == 1 && list->viewport()->rect().intersects(list->visualItemRect(found[0]));
    };
    const auto tapAndDelete = [&](const char* name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        const QPoint at = list->visualItemRect(found[0]).center();
        finger.Press(at);
        finger.Lift(at);
        ASSERT_EQ(File_frm->FileNameEdit->text(), name);
        File_frm->DeleteFile_btn->click();
        ProcessEvents();
        ASSERT_FALSE(QFile::exists(root + "/many/" + name));
        ASSERT_EQ(Dialogs.Messages(), QStringList{"Delete/Удалить?"});
        Dialogs.Clear();
    };

    // In the middle of the list: the list stays exactly where it was.
    list->scrollToItem(list->findItems("run_30.log", Qt::MatchExactly)[0], QAbstractItemView::PositionAtCenter);
    ProcessEvents();
    const int middle = bar->value();
    ASSERT_GT(middle, 0);
    ASSERT_NO_FATAL_FAILURE(tapAndDelete("run_30.log"));
    EXPECT_EQ(bar->value(), middle);
    EXPECT_TRUE(inView("run_29.log"));
    EXPECT_TRUE(inView("run_31.log"));

    // At its end: the list's end stays in view, one row shorter.
    list->scrollToBottom();
    ProcessEvents();
    const int end = bar->value();
    ASSERT_NO_FATAL_FAILURE(tapAndDelete("run_55.log"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->value(), end - 50);
    EXPECT_TRUE(inView("run_54.log"));
    EXPECT_TRUE(inView("run_56.log"));
    EXPECT_TRUE(inView("older"));
}

TEST_F(FileBrowser, EveryBoxTheBrowserCausesOpensOverTheBrowser)
{
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("a.log");
    Dialogs.ConfirmAnswer = false;
    File_frm->DeleteFile_btn->click();                        // the confirmation
    Dialogs.ConfirmAnswer = true;
    File_frm->FileNameEdit->setText("logs");                  // a folder: the delete fails
    File_frm->DeleteFile_btn->click();                        // confirmation, "DeleteFile_Error"
    ASSERT_TRUE(QDir(root + "/data/old.logs").removeRecursively());
    Tap("old.logs");                                          // a folder that cannot be listed
    ASSERT_EQ(Dialogs.Messages().size(), 4) << Dialogs.Messages().join("|").toStdString();
    EXPECT_EQ(Dialogs.Messages()[2], "DeleteFile_Error");
    for (QWidget* parent : Dialogs.Parents()) EXPECT_EQ(parent, File_frm);

    // Once the browser is gone, boxes open over the main window again.
    Dialogs.Clear();
    File_frm->Cancel_btn->click();
    platform::ShowMessage("after");
    EXPECT_EQ(Dialogs.Parents(), QList<QWidget*>{Form});
}

// A box that the program raises by itself while the browser is shown (a failed write, a result,
// a link error), from the UI thread or a worker, opens over the browser: over the main window it
// would lie beneath the browser, which stays on top and covers it.
TEST_F(FileBrowser, EveryBoxRaisedWhileTheBrowserIsShownOpensOverIt)
{
    const auto raise = [](const QString& text, bool fromWorker) {
        if (!fromWorker) return platform::ShowMessage(text);
        std::atomic<bool> done = false;
        std::thread worker([&] {
            platform::ShowMessage(text);
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
        worker.join();
    };
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from a worker" : "from the UI thread");
        Dialogs.Clear();
        File_frm->ShowForOpen("log");
        ProcessEvents();
        raise("shown", fromWorker);
        // Minimised (where a window manager offers that), the browser is out of sight: the box
        // opens over the main window, where the user sees it.
        File_frm->setWindowState(Qt::WindowMinimized);
        ProcessEvents();
        raise("minimised", fromWorker);
        File_frm->ShowForSave("log");
        raise("shown again", fromWorker);
        File_frm->Cancel_btn->click();
        raise("hidden", fromWorker);
        EXPECT_EQ(Dialogs.Messages(), (QStringList{"shown", "minimised", "shown again", "hidden"}));
        EXPECT_EQ(Dialogs.Parents(), (QList<QWidget*>{File_frm, Form, File_frm, Form}));
    }
}

// A window manager may offer minimise, maximise and close buttons on the browser's title bar
// although the browser asks for none. Every request shows it as it is made: restored, at its own
// size over the main window, in front and with the focus; its close button is Cancel.
TEST_F(FileBrowser, EveryRequestShowsTheBrowserRestoredInFrontWithTheFocus)
{
    const auto activeIs = [](QWidget* window) {
        return PumpUntil([&] { return QApplication::activeWindow() == window; }, 5000);
    };
    const struct {
        const char* what;
        Qt::WindowStates state;
        bool hidden;  // hidden meanwhile without a choice (the main window's close does that)
    } cases[] = {
        {"minimised", Qt::WindowMinimized, false},
        {"maximised", Qt::WindowMaximized, false},
        {"maximised, then minimised", Qt::WindowMinimized | Qt::WindowMaximized, false},
        {"left behind the main window", Qt::WindowNoState, false},
        {"minimised, then hidden", Qt::WindowMinimized, true},
    };
    // The browser, wider than the main window, all on the screen.
    Form->move(Form->screen()->availableGeometry().center() - Form->rect().center());
    for (const bool save : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (save ? ", a save" : ", an open"));
            // Asked for from the main window, where the user works.
            Form->activateWindow();
            ASSERT_TRUE(activeIs(Form));
            File_frm->ShowForOpen("log");
            ASSERT_TRUE(activeIs(File_frm));
            File_frm->setWindowState(c.state);
            Form->activateWindow();
            ASSERT_TRUE(activeIs(Form));
            if (c.hidden) File_frm->Dismiss();
            ProcessEvents();
            if (save) File_frm->ShowForSave("log");
            else File_frm->ShowForOpen("log");
            EXPECT_TRUE(activeIs(File_frm)) << "the browser has the focus";
            EXPECT_EQ(File_frm->windowState(), Qt::WindowNoState);
            EXPECT_TRUE(File_frm->isVisible());
            EXPECT_EQ(File_frm->size(), QSize(430, 689));
            EXPECT_LE((File_frm->geometry().center() - Form->geometry().center()).manhattanLength(), 1);
            EXPECT_EQ(File_frm->Text1->text(), save ? "Сохранить файл:" : "Открыть файл:");
            EXPECT_EQ(File_frm->Path_txt->text(), root + "/data");
            File_frm->Cancel_btn->click();
        }
    }

    // The window manager's close button cancels: nothing is chosen, and the next request starts in
    // the folder the browser was in.
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("a.log");
    File_frm->FileName = "D1";
    File_frm->Back_btn->click();
    File_frm->windowHandle()->close();
    ProcessEvents();
    EXPECT_FALSE(File_frm->isVisible());
    EXPECT_TRUE(captured.messages.isEmpty());
    EXPECT_EQ(File_frm->FileName, "0");
    EXPECT_EQ(Form->WorkFolder, root);
    File_frm->ShowForOpen("log");
    EXPECT_EQ(File_frm->Path_txt->text(), root);
}

TEST_F(FileBrowser, TheDeleteConfirmationIsARealBoxAboveTheBrowserWhoseOkAloneDeletes)
{
    platform::SetDialogParent(Form);
    File_frm->ShowForOpen("log");
    platform::testing::SetDialogs(nullptr);
    const auto click = [](QDialogButtonBox::StandardButton which) {
        return [which](platform::MessageBox* box) { box->Button(which)->click(); };
    };
    const auto escape = [](platform::MessageBox* box) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &key);
        }
    };
    const struct {
        const char* answer;
        std::function<void(platform::MessageBox*)> give;
        bool deletes;
    } cases[] = {
        {"Cancel", click(QDialogButtonBox::Cancel), false},
        {"Escape", escape, false},
        {"OK", click(QDialogButtonBox::Ok), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        File_frm->FileNameEdit->setText("a.log");
        struct Seen {
            QDialogButtonBox::StandardButtons buttons;
            QWidget* parent = nullptr;
            bool onTop = false;
            QString text;
        };
        QList<Seen> seen;
        bool stuck = false;
        // Answers each box as it opens; one that the answer left open is refused.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<platform::MessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (box->property("answered").toBool()) {
                stuck = true;
                box->reject();
                return;
            }
            box->setProperty("answered", true);
            seen << Seen{box->Buttons(), box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                         box->Text()};
            c.give(box);
        });
        answer.start();
        File_frm->DeleteFile_btn->click();
        answer.stop();

        EXPECT_FALSE(stuck) << "the answer closes the box";
        ASSERT_EQ(seen.size(), 1) << "one box, and no failure told after it";
        EXPECT_EQ(seen[0].text, QString::fromUtf8("Delete/Удалить?"));
        EXPECT_EQ(seen[0].buttons, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(seen[0].parent, File_frm);
        EXPECT_TRUE(seen[0].onTop) << "the browser stays on top: so does its box";
        EXPECT_EQ(QFile::exists(root + "/data/a.log"), !c.deletes);
        EXPECT_EQ(Items().contains("a.log"), !c.deletes);
    }
    platform::testing::SetDialogs(&Dialogs);
    platform::SetDialogParent(nullptr);
}

// A window manager may minimise the browser with its title bar's button and bring it back in
// front (the browser asks for no such button, yet some window managers offer one). A box up stays
// in sight all the same, in front of the browser with the focus, and a tap answers it: a box out
// of sight leaves the program blocked with nothing to tap. A window manager minimises a box over
// the browser with it; a box raised while the browser is minimised opens over the main window,
// which the browser covers when it comes back.
TEST_F(FileBrowser, ABoxUpStaysInSightWhateverTheWindowManagerDoesToTheBrowser)
{
    platform::SetDialogParent(Form);
    // Each raises a box and says whether it was answered with OK.
    const auto fromWorker = [](bool question) {
        return [question] {
            std::atomic<bool> done = false;
            bool yes = true;
            std::thread worker([&] {
                if (question) yes = platform::Confirm("store anyway?");
                else platform::ShowMessage("link lost");
                done = true;
            });
            EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
            worker.join();
            return yes;
        };
    };
    const auto deleteConfirmation = [this] {
        File_frm->FileNameEdit->setText("a.log");
        File_frm->DeleteFile_btn->click();
        return !QFile::exists(root + "/data/a.log");
    };
    enum Sequence { MinimisedWithTheBox, MinimisedThenRestoredWithTheBox };
    const struct {
        const char* what;
        Sequence sequence;
        std::function<bool()> raise;
        QWidget* over;  // the window the box opens over
    } cases[] = {
        {"the delete confirmation, then the browser minimised", MinimisedWithTheBox, deleteConfirmation, File_frm},
        {"a box from a worker, then the browser minimised", MinimisedWithTheBox, fromWorker(false), File_frm},
        {"the browser minimised, a box from a worker, then the browser restored", MinimisedThenRestoredWithTheBox,
         fromWorker(false), Form},
        {"the browser minimised, a question from a worker, then the browser restored",
         MinimisedThenRestoredWithTheBox, fromWorker(true), Form},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touch("data/a.log");
        File_frm->ShowForOpen("log");
        ProcessEvents();
        if (c.sequence == MinimisedThenRestoredWithTheBox) {
            File_frm->setWindowState(Qt::WindowMinimized);
            ProcessEvents();
        }
        QWidget* openedOver = nullptr;
        QElapsedTimer sinceTheWindowManager;
        QString seen;  // the box and the browser when the box was tapped
        bool tapped = false;
        bool answered = false;
        // Plays the window manager once the box is up, then taps OK on the box up once it is in
        // sight, or, past a deadline, closes it as it is.
        QTimer script;
        script.setInterval(5);
        QObject::connect(&script, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || tapped) return;
            if (!openedOver) {
                openedOver = box->parentWidget();
                if (c.sequence == MinimisedWithTheBox) {
                    File_frm->setWindowState(Qt::WindowMinimized);
                    box->setWindowState(Qt::WindowMinimized);
                } else {
                    File_frm->setWindowState(Qt::WindowNoState);
                    File_frm->activateWindow();
                }
                sinceTheWindowManager.start();
                return;
            }
            const auto describe = [&] {
                return QStringLiteral("browser %1, box %2 over the %3, %4, %5")
                    .arg(File_frm->isMinimized() ? "minimised" : "shown", box->isMinimized() ? "minimised" : "shown",
                         box->parentWidget() == File_frm ? "browser" : "main window",
                         box->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? "on top" : "not on top",
                         QApplication::activeWindow() == box ? "with the focus" : "without the focus");
            };
            const QString inSight = "browser shown, box shown over the browser, on top, with the focus";
            if (describe() != inSight && sinceTheWindowManager.elapsed() < 10000) return;
            seen = describe();
            tapped = true;
            testsupport::SendTap(box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
            answered = !box->isVisible();
            if (!answered) box->reject();
        });
        platform::testing::SetDialogs(nullptr);
        script.start();
        const bool ok = c.raise();
        script.stop();
        platform::testing::SetDialogs(&Dialogs);

        EXPECT_EQ(openedOver, c.over);
        EXPECT_EQ(seen, QString("browser shown, box shown over the browser, on top, with the focus"));
        EXPECT_TRUE(answered) << "a tap on OK closes the box";
        EXPECT_TRUE(ok) << "the OK tapped is the answer";
        EXPECT_TRUE(File_frm->isVisible());
        File_frm->Cancel_btn->click();
    }
    platform::SetDialogParent(nullptr);
}

TEST_F(FileBrowser, TheWindowIsCentredOverTheMainWindowWithItsStripsAndRows)
{
    File_frm->ShowForOpen("log");
    ProcessEvents();
    EXPECT_EQ(File_frm->windowTitle(), "File");
    const QPoint off = File_frm->geometry().center() - Form->geometry().center();
    EXPECT_LE(off.manhattanLength(), 1) << "the two client areas share their centre";
    EXPECT_EQ(File_frm->size(), QSize(430, 689));
    EXPECT_EQ(File_frm->FileName_rect->height(), 33);
    EXPECT_EQ(File_frm->PathRect->height(), 32);
    EXPECT_EQ(File_frm->BackButton_rect->height(), 47);
    EXPECT_EQ(File_frm->Buttons_rect->height(), 58);
    EXPECT_EQ(File_frm->Ok_btn->size(), QSize(190, 44));
    EXPECT_EQ(File_frm->Cancel_btn->size(), QSize(190, 44));
    EXPECT_EQ(File_frm->FilesListBox->visualItemRect(File_frm->FilesListBox->item(0)).height(), 50);
}

// Pixels of a list row as drawn.
struct RowPixels {
    QImage image;
    QRect rect;
    // The columns where a pixel of the row is close to the colour.
    QList<int> Columns(QColor colour, int tolerance, int from = 0) const
    {
        QList<int> xs;
        for (int x = std::max(from, rect.left()); x <= rect.right(); ++x)
            for (int y = rect.top() + 2; y < rect.bottom() - 2; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                    std::abs(c.blue() - colour.blue()) <= tolerance) {
                    xs << x;
                    break;
                }
            }
        return xs;
    }
};

RowPixels Row(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return {list->viewport()->grab().toImage(), found.isEmpty() ? QRect() : list->visualItemRect(found[0])};
}

TEST_F(FileBrowser, FolderRowsCarryTheChevronAndRowsWithoutAPictureKeepTheTextColumn)
{
    Touch("data/fw.enc");
    File_frm->ShowForOpen("enc");
    ProcessEvents();
    QListWidget* list = File_frm->FilesListBox;
    const QColor chevron(0x9A, 0x9B, 0xA0);
    const int right = list->viewport()->width() - 40;
    EXPECT_GT(Row(list, "logs").Columns(chevron, 12, right).size(), 3) << "a folder row ends in its chevron";
    EXPECT_TRUE(Row(list, "fw.enc").Columns(chevron, 12, right).isEmpty()) << "a file row has none";

    // The text of a row without a picture starts where the others' does: after the picture's room.
    const QList<int> text = Row(list, "fw.enc").Columns(QColor(0xF0, 0xF0, 0xF0), 40);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.first(), list->iconSize().width());
}

TEST_F(FileBrowser, ALongFolderNameIsElidedBeforeItsChevron)
{
    ASSERT_TRUE(QDir(root).mkpath("data/a folder whose name is far too long for one row of the list"));
    File_frm->ShowForOpen("log");
    ProcessEvents();
    QListWidget* list = File_frm->FilesListBox;
    const RowPixels row = Row(list, "a folder whose name is far too long for one row of the list");
    ASSERT_TRUE(row.rect.isValid());
    const QList<int> chevron = row.Columns(QColor(0x9A, 0x9B, 0xA0), 12, list->viewport()->width() - 40);
    ASSERT_FALSE(chevron.isEmpty());
    const QList<int> text = row.Columns(QColor(0xF0, 0xF0, 0xF0), 40);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.last() + 4, chevron.first()) << "the name ends clear of the chevron";
    EXPECT_GT(text.last(), chevron.first() - 40) << "and uses the room up to it";
}

TEST_F(FileBrowser, LongPathsAndNamesKeepTheirEndInSightInWholeCharacters)
{
    const QString deep = "data/a folder with a rather long name/and one more folder/the current folder";
    ASSERT_TRUE(QDir(root).mkpath(deep));
    Form->WorkFolder = root + "/" + deep;
    File_frm->ShowForSave("log");
    ProcessEvents();

    shell::TPathText* path = File_frm->Path_txt;
    EXPECT_EQ(path->text(), root + "/" + deep) << "the path itself stays whole";
    const QString shown = path->DisplayedText();
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/the current folder")) << shown.toStdString();
    EXPECT_LE(path->fontMetrics().horizontalAdvance(shown), path->contentsRect().width());
    EXPECT_LE(path->width(), File_frm->PathRect->width());

    shell::TNameEdit* name = File_frm->FileNameEdit;
    name->setText("a name far too long for the box to hold it whole.log");
    const QString drawn = name->DisplayedText();
    EXPECT_TRUE(drawn.startsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith("whole.log")) << drawn.toStdString();
    EXPECT_LT(name->fontMetrics().horizontalAdvance(drawn), name->width());
    EXPECT_EQ(name->text(), "a name far too long for the box to hold it whole.log");
    name->setText("short.log");
    EXPECT_EQ(name->DisplayedText(), "short.log");

    // Typed with the keys, the name is shown whole while it is typed.
    name->clear();
    for (const QChar c : QString("a name typed far too long for the box to hold.log")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(name, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(name, &release);
        ASSERT_EQ(name->DisplayedText(), name->text());
    }
    EXPECT_EQ(name->text(), "a name typed far too long for the box to hold.log");
    EXPECT_GT(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << "longer than the box";
}

}  // namespace
