#pragma once
// The file browser window: the program's own chooser for settings files, data logs and firmware
// images. Its result arrives only as the bus message BusFileChosen; Cancel sends nothing and
// leaves the folder it was in as the main window's WorkFolder.

#include "shell/Widgets.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class TKveloBroadcaster;

namespace shell {

// The browser's path line: the whole path is its text, and what does not fit is left out at the
// start ("…"), so that the current folder's own name stays in sight.
class TPathText : public TText {
    Q_OBJECT
public:
    using TText::TText;
    // The text as drawn in the current width.
    QString DisplayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The name box: while the user is not typing in it, a name too long for the box is drawn with
// its start left out ("…"), in whole characters, so that its end and extension stay in sight.
class TNameEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    // The text as drawn now: the whole text while the user types.
    QString DisplayedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Elided() const;
    int TextWidth() const;
    bool typing_ = false;
};

// The browser's list, for a finger: a drag scrolls it and a tap chooses a row. A press selects
// nothing: the row the finger went down on is chosen when the finger lifts without having moved,
// however long it rested first, and a press that turns into a drag chooses nothing. The finger
// has moved once it went further than the platform's drag distance from where it went down (a
// wobble within it, even across a row's edge, is still a tap). A tap makes its row current
// (selecting it when it can be selected), without scrolling the list, and then reports it; a
// second tap on the same row soon after is a double tap. A tap that replaced the rows (a folder
// entered) may be the first of a double tap too: the second tap, soon after on the place where
// that row was, lands on a row the user never saw and chooses nothing. Rows replaced by anything
// but a tap (Back, a delete, a show) end the double tap that was pending. The keys move the
// current row and its selection as in any list.
class TFileList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void RowTapped(QListWidgetItem* item);
    void RowDoubleTapped(QListWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The rows were replaced: counted, so that a tap knows whether it replaced them itself.
    void reset() override;

private:
    // Marks the finger as moved when it is further than the drag distance from where it went down.
    void NoteWhereTheFingerIs(QPoint at);

    QPersistentModelIndex pressed_;
    QPoint pressedAt_;
    bool moved_ = false;
    QPersistentModelIndex lastTapped_;
    bool firstTapPending_ = false;  // the last tap may be the first of a double tap
    // Where the row lay that the last tap replaced with a new listing (a folder entered), in the
    // list's own coordinates; empty when the last tap replaced no rows.
    QRect replacedRow_;
    int listings_ = 0;          // how often the rows were replaced
    int listingsAfterTap_ = 0;  // that count when the last tap ended
    QElapsedTimer sinceLastTap_;
};

}  // namespace shell

class TFile_frm : public QWidget {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* Owner = nullptr);
    ~TFile_frm() override;

    // Save mode: the name box gets FileName + "." + extension. Shows the window.
    void ShowForSave(const QString& Extension);
    // Open mode: the name box keeps its text, but for a name whose extension is that of another
    // kind the browser serves ("tab", "log", "enc"). Shows the window.
    void ShowForOpen(const QString& Extension);

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormKeyDown(int& Key);
    void FileItemMouseUp(QObject* Sender);
    void Ok_btnClick(QObject* Sender);
    void Cancel_btnClick(QObject* Sender);
    void Back_btnClick(QObject* Sender);
    void DeleteFile_btnClick(QObject* Sender);
    // Lists the current folder: from its top (an open brings the file the name box names into
    // view), or, with KeepPlace (after a delete), where the list was, as far as the new list reaches.
    void RefreshFileList(bool KeepPlace = false);
    // Hides the window as if it had never been asked: no choice is sent and the main window's
    // work folder stays (the main window's close).
    void Dismiss();

    bool SaveMode = false;
    QString SaveCaption;
    QString OpenCaption;
    QString CancelCaption;
    bool FirstShow = false;
    QString Ext;
    QString RootDir;
    QString CurrentDir;
    QStringList Dirs;
    QStringList Files;
    QString FileName;
    QChar PathSeparator = QLatin1Char('/');
    TKveloBroadcaster* Broadcaster = nullptr;

    // Components.
    shell::TRect* FileName_rect = nullptr;
    shell::TText* Text1 = nullptr;
    shell::TNameEdit* FileNameEdit = nullptr;
    shell::TRect* PathRect = nullptr;
    shell::TPathText* Path_txt = nullptr;
    shell::TRect* BackButton_rect = nullptr;
    QPushButton* Back_btn = nullptr;
    QPushButton* FileShare_btn = nullptr;
    QPushButton* DeleteFile_btn = nullptr;
    shell::TFileList* FilesListBox = nullptr;
    shell::TRect* Buttons_rect = nullptr;
    QPushButton* Cancel_btn = nullptr;
    QPushButton* Ok_btn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRequest(const QString& Extension, bool Save);
    // The full path that the name box names (Ok and Delete); keeps FileName when the box is empty.
    void ChoosePath();
    bool AtRoot() const { return CurrentDir == RootDir; }
    // The listed file that the name box names, if any.
    QListWidgetItem* NamedFileItem() const;
    // The highlight follows the name box: on the file row it names, else on no row. OK is
    // offered only while the box names something.
    void SelectNamedFile();
    // A selected file row puts its name in the box; a selection gone with the box unchanged
    // comes back to the row the box names.
    void NameSelectedFile();
    // Runs a handler; what it throws is shown (over this window, as every box while it is shown).
    void Guarded(const std::function<void()>& Handler);
};

// Sets the browser's three captions for a language code (1 English, anything else Russian).
void ApplyFileWindowTexts(int Code);

// The key code of a hardware Back key.
constexpr int kHardwareBackKey = 137;
