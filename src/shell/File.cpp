#include "shell/File.h"

#include "shell/DesignKit.h"
#include "shell/Icons.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "common/Kvelobroadcaster.h"
#include "shell/TabbedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kIsFolderRole = Qt::UserRole + 1;
// The extensions of the kinds of file the browser serves: settings files, data logs, firmware images.
const QStringList kFileKinds = {QStringLiteral("tab"), QStringLiteral("log"), QStringLiteral("enc")};
// The window's client area, the same whatever a window manager made of the window before (until
// the window manager's answer arrives, a maximised window keeps its size).
constexpr QSize kSize(430, 689);
// Both pictures of a row and the room kept for them where a row has none.
constexpr int kIconSize = 40;

// The list's rows: one text column after the picture's room, whether a row has a picture or not,
// and the "more" chevron at the right end of a folder row.
class FileItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const bool folder = index.data(kIsFolderRole).toBool();
        if (folder) KeepClearOfChevron(&row);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
        if (!folder) return;
        const QRect r = option.rect;
        const int h = kChevronHeight;
        const QPoint tip(r.right() - kChevronTipInset, r.center().y());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0x9A, 0x9B, 0xA0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolyline(QPolygon({tip + QPoint(-h / 2, -h / 2), tip, tip + QPoint(-h / 2, h / 2)}));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The current row gets no tint of its own: the one highlight is the file the name box names.
        option->state &= ~QStyle::State_HasFocus;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(kIconSize, kIconSize);
    }

private:
    // The chevron's tip lies this far in from the row's right end; its arms reach half its height
    // further left.
    static constexpr int kChevronTipInset = 16;
    static constexpr int kChevronHeight = 14;
    // Room between the end of a folder's name and the chevron's arms.
    static constexpr int kChevronGap = 8;

    // A folder's name is elided where the chevron begins, not at the row's end: the text is
    // shortened here to what fits before it, so the style finds nothing more to elide.
    static void KeepClearOfChevron(QStyleOptionViewItem* option)
    {
        const QWidget* widget = option->widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget);
        // The style draws the text inside a margin on either side of its rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int chevronLeft = option->rect.right() - kChevronTipInset - kChevronHeight / 2 - 2;
        const int room = std::min(text.right(), chevronLeft - kChevronGap) - text.left() + 1 - 2 * margin;
        if (option->fontMetrics.horizontalAdvance(option->text) > room)
            option->text = option->fontMetrics.elidedText(option->text, option->textElideMode, std::max(room, 0));
    }
};

// The root of a folder's full path: the file system's root, ending in the separator.
QString RootOf(const QString&) { return QDir::rootPath(); }

bool Listable(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isReadable();
}

// The folder itself when it can be listed, else the nearest folder above it that can (a removed
// stick, a deleted folder, a name the state file could not keep), else the program's own folder.
QString ListableFolder(QString folder, QChar separator)
{
    while (!Listable(folder)) {
        const int cut = folder.lastIndexOf(separator);
        if (cut < 0) return QDir::currentPath();
        const QString parent = folder.left(cut);
        if (parent.isEmpty() || parent + separator == RootOf(folder))
            return Listable(RootOf(folder)) ? RootOf(folder) : QDir::currentPath();
        folder = parent;
    }
    return folder;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

namespace shell {

QString TPathText::DisplayedText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideLeft, contentsRect().width());
}

// However long the path, the line takes the room its strip gives it.
QSize TPathText::sizeHint() const { return {0, TText::sizeHint().height()}; }
QSize TPathText::minimumSizeHint() const { return {0, TText::minimumSizeHint().height()}; }

void TPathText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          DisplayedText(), foregroundRole());
}

int TNameEdit::TextWidth() const
{
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps a small gap on each side of its text.
    return area.width() - margins.left() - margins.right() - 4;
}

bool TNameEdit::Elided() const
{
    return !typing_ && fontMetrics().horizontalAdvance(text()) > TextWidth();
}

QString TNameEdit::DisplayedText() const
{
    return Elided() ? fontMetrics().elidedText(text(), Qt::ElideLeft, TextWidth()) : text();
}

void TNameEdit::paintEvent(QPaintEvent* event)
{
    if (!Elided()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    area = area.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, static_cast<int>(alignment()), DisplayedText());
}

void TNameEdit::keyPressEvent(QKeyEvent* event)
{
    typing_ = true;
    QLineEdit::keyPressEvent(event);
}

void TNameEdit::mousePressEvent(QMouseEvent* event)
{
    typing_ = true;
    update();
    QLineEdit::mousePressEvent(event);
}

void TNameEdit::focusOutEvent(QFocusEvent* event)
{
    typing_ = false;
    QLineEdit::focusOutEvent(event);
    update();
}

void TFileList::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->position().toPoint();
    pressed_ = indexAt(pressedAt_);
    moved_ = false;
}

// A second press that the platform reports as a double click is a press like any other: the
// double tap is told by the taps themselves (a finger scroller holds presses back and may swallow
// the platform's double click).
void TFileList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TFileList::NoteWhereTheFingerIs(QPoint at)
{
    if ((at - pressedAt_).manhattanLength() > QApplication::startDragDistance()) moved_ = true;
}

void TFileList::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // The finger's move only scrolls (the scroller's part): no row follows it.
    event->accept();
    NoteWhereTheFingerIs(event->position().toPoint());
}

void TFileList::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // A drag never gets here: the scroller keeps the lift of a press it took over.
    NoteWhereTheFingerIs(event->position().toPoint());
    const QPersistentModelIndex at = pressed_;
    const bool tap = at.isValid() && !moved_;
    pressed_ = QPersistentModelIndex();
    if (!tap) return;
    // Rows replaced since the last tap by anything else (Back, a delete, a show) end its double tap.
    const bool soon = sinceLastTap_.isValid() && sinceLastTap_.elapsed() <= QApplication::doubleClickInterval() &&
                      firstTapPending_ && listings_ == listingsAfterTap_;
    // A double tap whose first tap replaced the rows (a folder entered, as a mouse's double click
    // on a folder does): its second tap lands where that row was, on a row the user never saw, and
    // chooses nothing.
    if (soon && replacedRow_.contains(pressedAt_)) {
        firstTapPending_ = false;
        replacedRow_ = QRect();
        return;
    }
    const bool second = soon && at == lastTapped_;
    firstTapPending_ = !second;
    lastTapped_ = second ? QPersistentModelIndex() : at;
    const QRect row = visualRect(at);
    const int listings = listings_;
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentIndex(at);
    setAutoScroll(autoScrolls);
    emit RowTapped(itemFromIndex(at));
    // The tap may have replaced the rows (a folder entered): a row gone takes its double tap along.
    replacedRow_ = listings_ != listings ? row : QRect();
    listingsAfterTap_ = listings_;
    sinceLastTap_.start();
    if (second && at.isValid()) emit RowDoubleTapped(itemFromIndex(at));
}

void TFileList::reset()
{
    ++listings_;
    QListWidget::reset();
}

}  // namespace shell

TFile_frm::TFile_frm(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("File_frm"));
    setWindowTitle(QStringLiteral("File"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kSize);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "TFile_frm { background: #202124; }"
        "QLineEdit { background: #2c2d31; color: #f0f0f0; border: 1px solid #55565b; border-radius: 6px;"
        "  padding: 2px 6px; }"
        "QListWidget { background: #26272b; color: #f0f0f0; border: none; }"
        "QListWidget::item { border-bottom: 1px solid #34353a; }"
        "QListWidget::item:selected { background: #3d5a80; }"
        "#BackButton_rect QPushButton, #Buttons_rect QPushButton {"
        "  background: #f6d367; color: #111; border: none; border-radius: 10px; }"
        "#BackButton_rect QPushButton:disabled, #Buttons_rect QPushButton:disabled {"
        "  background: #55565b; color: #999; }"
        "#BackButton_rect QPushButton:pressed, #Buttons_rect QPushButton:pressed { background: #e0b84a; }"
        // The boxes the browser raises look as they do over the main window.
        ) + QString::fromLatin1(shell::design::kMessageBoxStyle));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FileName_rect = new shell::TRect(this);
    FileName_rect->setObjectName(QStringLiteral("FileName_rect"));
    FileName_rect->setFixedHeight(33);
    auto* nameRow = new QHBoxLayout(FileName_rect);
    nameRow->setContentsMargins(8, 2, 8, 2);
    Text1 = new shell::TText(QString(), FileName_rect);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFixedWidth(161);
    Text1->SetColour(0xFFC0C0C0);
    Text1->SetFont(QStringLiteral("Roboto"), 16);
    FileNameEdit = new shell::TNameEdit(QStringLiteral("FileName"), FileName_rect);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FileNameEdit->setAlignment(Qt::AlignCenter);
    QFont editFont(QStringLiteral("Roboto"));
    editFont.setPointSize(16);
    FileNameEdit->setFont(editFont);
    nameRow->addWidget(Text1);
    nameRow->addWidget(FileNameEdit, 1);
    column->addWidget(FileName_rect);

    PathRect = new shell::TRect(this);
    PathRect->setObjectName(QStringLiteral("PathRect"));
    PathRect->setFixedHeight(32);
    auto* pathRow = new QHBoxLayout(PathRect);
    pathRow->setContentsMargins(8, 0, 8, 0);
    Path_txt = new shell::TPathText(QString(), PathRect);
    Path_txt->setObjectName(QStringLiteral("Path_txt"));
    Path_txt->SetColour(0xFFC0C0C0);
    Path_txt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pathRow->addWidget(Path_txt);
    column->addWidget(PathRect);

    BackButton_rect = new shell::TRect(this);
    BackButton_rect->setObjectName(QStringLiteral("BackButton_rect"));
    BackButton_rect->setFixedHeight(47);
    auto* backRow = new QHBoxLayout(BackButton_rect);
    backRow->setContentsMargins(8, 0, 8, 0);
    Back_btn = Button(BackButton_rect, "Back_btn", QString());
    Back_btn->setIcon(QIcon(shell::icons::Back(QColor(0x20, 0x21, 0x24))));
    DeleteFile_btn = Button(BackButton_rect, "DeleteFile_btn", QString());
    DeleteFile_btn->setIcon(QIcon(shell::icons::Bin(QColor(0x20, 0x21, 0x24))));
    FileShare_btn = Button(BackButton_rect, "FileShare_btn", QString());
    for (QPushButton* b : {Back_btn, DeleteFile_btn}) {
        b->setFixedSize(48, 40);
        b->setIconSize(QSize(28, 28));
    }
    backRow->addWidget(Back_btn);
    backRow->addStretch();
    backRow->addWidget(FileShare_btn);
    backRow->addStretch();
    backRow->addWidget(DeleteFile_btn);
    column->addWidget(BackButton_rect);

    FilesListBox = new shell::TFileList(this);
    FilesListBox->setObjectName(QStringLiteral("FilesListBox"));
    FilesListBox->setIconSize(QSize(kIconSize, kIconSize));
    FilesListBox->setItemDelegate(new FileItemDelegate(FilesListBox));
    QFont listFont(QStringLiteral("Roboto"));
    listFont.setPointSize(16);
    FilesListBox->setFont(listFont);
    // A press selects nothing in the list, so none is held back: the list sees where the finger
    // went down and each move of it until a drag begins.
    shell::ScrollByFinger(FilesListBox, shell::FingerPress::AtOnce);
    column->addWidget(FilesListBox, 1);

    Buttons_rect = new shell::TRect(this);
    Buttons_rect->setObjectName(QStringLiteral("Buttons_rect"));
    Buttons_rect->setFixedHeight(58);
    auto* buttonRow = new QHBoxLayout(Buttons_rect);
    buttonRow->setContentsMargins(16, 7, 16, 7);
    Cancel_btn = Button(Buttons_rect, "Cancel_btn", QStringLiteral("Отмена/Cancel"));
    Ok_btn = Button(Buttons_rect, "Ok_btn", QStringLiteral("OK"));
    for (QPushButton* b : {Cancel_btn, Ok_btn}) {
        b->setFixedSize(190, 44);
        b->setFont(listFont);
    }
    buttonRow->addWidget(Cancel_btn);
    buttonRow->addStretch();
    buttonRow->addWidget(Ok_btn);
    column->addWidget(Buttons_rect);

    const auto guarded = [this](auto fn) { return [this, fn] { Guarded(fn); }; };
    connect(Ok_btn, &QPushButton::clicked, this, guarded([this] { Ok_btnClick(Ok_btn); }));
    connect(Cancel_btn, &QPushButton::clicked, this, guarded([this] { Cancel_btnClick(Cancel_btn); }));
    connect(Back_btn, &QPushButton::clicked, this, guarded([this] { Back_btnClick(Back_btn); }));
    connect(DeleteFile_btn, &QPushButton::clicked, this, guarded([this] { DeleteFile_btnClick(DeleteFile_btn); }));
    // A tap acts on its row; a drag only scrolls. A file row that becomes selected (by a tap or
    // the keys) names its file; a double tap on a file row confirms it.
    connect(FilesListBox, &shell::TFileList::RowTapped, this, guarded([this] { FileItemMouseUp(FilesListBox); }));
    connect(FilesListBox, &QListWidget::itemSelectionChanged, this, [this] { NameSelectedFile(); });
    connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { SelectNamedFile(); });
    connect(FilesListBox, &shell::TFileList::RowDoubleTapped, this, [this](QListWidgetItem* item) {
        if (!item->data(kIsFolderRole).toBool()) Guarded([this] { Ok_btnClick(FilesListBox); });
    });

    // It stays on top of the main window and covers it: every box raised while it is shown (its
    // own, or the program's: a failed write, a result, a link error) opens above it.
    platform::KeepDialogsAbove(this);
    FormCreate(this);
}

TFile_frm::~TFile_frm() = default;

void TFile_frm::FormCreate(QObject*) { FirstShow = true; }

void TFile_frm::Guarded(const std::function<void()>& Handler) { platform::GuardedCall(Handler); }

void TFile_frm::Dismiss() { hide(); }

void TFile_frm::ShowForSave(const QString& Extension)
{
    FileNameEdit->setText(FileName + QLatin1Char('.') + Extension);
    ShowRequest(Extension, true);
}

void TFile_frm::ShowForOpen(const QString& Extension)
{
    // A name of another kind that the browser serves is not offered ("parent.log" to a firmware
    // open); any other name is ("notes.txt", "run_1.5", "a.LOG": the case counts, as in the
    // file names).
    const QString name = FileNameEdit->text();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    if (extension != Extension && kFileKinds.contains(extension)) FileNameEdit->clear();
    ShowRequest(Extension, false);
}

void TFile_frm::ShowRequest(const QString& Extension, bool Save)
{
    Ext = Extension;
    // Set before the listing: where it starts depends on the mode.
    SaveMode = Save;
    // A window manager may offer minimise and maximise buttons that the window does not ask for:
    // whatever was made of it, a request shows it restored, at its own size, before it is placed.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // Centred over the main window: its client area on the main window's, title bars aside.
    if (TabbedForm)
        setGeometry(QRect(TabbedForm->geometry().center() - QPoint(kSize.width() / 2, kSize.height() / 2), kSize));
    if (isVisible()) Guarded([this] { FormShow(this); });  // a request while shown lists again for the new extension
    else show();
    Text1->setText(Save ? SaveCaption : OpenCaption);
    // In front and with the focus, wherever the user was working.
    raise();
    activateWindow();
}

// A close button that a window manager offers anyway cancels, as Cancel does.
void TFile_frm::closeEvent(QCloseEvent* event)
{
    Guarded([this] { Cancel_btnClick(this); });
    QWidget::closeEvent(event);
}

void TFile_frm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded([this] { FormShow(this); });
}

void TFile_frm::FormShow(QObject*)
{
    FileShare_btn->hide();
    ApplyFileWindowTexts(TabbedForm ? TabbedForm->LanguageCode : 0);
    if (TabbedForm) {
        if (!Broadcaster) Broadcaster = TabbedForm->Broadcaster;
        CurrentDir = TabbedForm->WorkFolder;
    }
    if (!CurrentDir.isEmpty()) FirstShow = false;
    if (FirstShow || CurrentDir.isEmpty()) {
        // The current directory serves at the first show, and whenever no work folder is known.
        CurrentDir = QDir::currentPath();
        FirstShow = false;
    }
    CurrentDir = ListableFolder(CurrentDir, PathSeparator);
    RootDir = RootOf(CurrentDir);
    Back_btn->setEnabled(!AtRoot());
    Cancel_btn->setText(CancelCaption);
    RefreshFileList();
}

void TFile_frm::RefreshFileList(bool KeepPlace)
{
    const int place = FilesListBox->verticalScrollBar()->value();
    Path_txt->setText(CurrentDir);
    // A folder that cannot be listed shows no rows: those of the folder before it would be
    // taken for its own.
    const bool listable = Listable(CurrentDir);
    const QDir dir(CurrentDir);
    // The rows go and come without a word to the name box; it is matched with them at the end.
    const QSignalBlocker quiet(FilesListBox);
    // A flick of the rows before goes with them.
    if (QScroller::hasScroller(FilesListBox->viewport())) QScroller::scroller(FilesListBox->viewport())->stop();
    Dirs.clear();
    Files.clear();
    if (listable) {
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort))
            Dirs << dir.filePath(name);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort))
            Files << dir.filePath(name);
    }

    FilesListBox->setUpdatesEnabled(false);
    FilesListBox->clear();
    QIcon fileIcon;
    if (Ext == QLatin1String("log")) fileIcon = QIcon(shell::icons::Document(QStringLiteral("LOG"), QColor(0x3C, 0x8D, 0xBC)));
    else if (Ext == QLatin1String("tab")) fileIcon = QIcon(shell::icons::Document(QStringLiteral("TAB"), QColor(0x3C, 0xB3, 0x71)));
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(16);
    const auto addItem = [&](const QString& path, const QIcon& icon, bool isFolder) {
        auto* item = new QListWidgetItem(icon, path.mid(path.lastIndexOf(PathSeparator) + 1));
        item->setFont(font);
        item->setSizeHint(QSize(0, 50));
        item->setData(kIsFolderRole, isFolder);
        // A folder row is entered by a tap, never left highlighted: the name box names no folder.
        if (isFolder) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        FilesListBox->addItem(item);
    };
    for (const QString& path : Files) {
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && path.mid(dot + 1) == Ext) addItem(path, fileIcon, false);
    }
    const QIcon folderIcon(shell::icons::Folder());
    for (const QString& path : Dirs) addItem(path, folderIcon, true);
    FilesListBox->setUpdatesEnabled(true);
    SelectNamedFile();
    if (KeepPlace) {
        // Held to the new rows' end once they are laid out.
        FilesListBox->verticalScrollBar()->setValue(place);
    } else if (QListWidgetItem* named = SaveMode ? nullptr : NamedFileItem()) {
        // An open shows the file that the name box names; every other listing starts at its top.
        FilesListBox->scrollToItem(named);
    } else {
        FilesListBox->scrollToTop();
    }
    if (!listable)
        throw std::runtime_error(
            QStringLiteral("Cannot open folder %1\n\nНе удаётся открыть папку %1").arg(CurrentDir).toStdString());
}

QListWidgetItem* TFile_frm::NamedFileItem() const
{
    const QString name = FileNameEdit->text();
    if (name.isEmpty()) return nullptr;
    for (QListWidgetItem* item : FilesListBox->findItems(name, Qt::MatchExactly))
        if (!item->data(kIsFolderRole).toBool()) return item;
    return nullptr;
}

void TFile_frm::SelectNamedFile()
{
    Ok_btn->setEnabled(!FileNameEdit->text().isEmpty());
    if (QListWidgetItem* item = NamedFileItem()) FilesListBox->setCurrentItem(item);
    else FilesListBox->clearSelection();
}

void TFile_frm::NameSelectedFile()
{
    const QList<QListWidgetItem*> selected = FilesListBox->selectedItems();
    if (!selected.isEmpty()) {
        FileNameEdit->setText(selected[0]->text());  // only file rows can be selected
        return;
    }
    // A tap or the keys on a folder row: the file the box names keeps its highlight, and the
    // current row stays on the folder for the tap to enter it.
    if (QListWidgetItem* item = NamedFileItem()) item->setSelected(true);
}

void TFile_frm::FileItemMouseUp(QObject*)
{
    try {
        const int index = FilesListBox->currentRow();
        if (index < 0) return;
        QListWidgetItem* item = FilesListBox->item(index);
        if (!item->data(kIsFolderRole).toBool()) {
            FileNameEdit->setText(item->text());
            return;
        }
        const QString name = item->text();
        // A save keeps its name for the folder it moves into; an open's name was of the folder left.
        if (!SaveMode) FileNameEdit->clear();
        CurrentDir = AtRoot() ? CurrentDir + name : CurrentDir + PathSeparator + name;
        RefreshFileList();
        if (!AtRoot()) Back_btn->setEnabled(true);
    } catch (...) {
        platform::ShowMessage(platform::ExceptionMessage(std::current_exception()));
    }
}

void TFile_frm::Back_btnClick(QObject*)
{
    if (AtRoot()) {
        Back_btn->setEnabled(false);
        return;
    }
    QString parent = CurrentDir.left(CurrentDir.lastIndexOf(PathSeparator));
    if (parent + PathSeparator == RootDir) {
        parent = RootDir;
        Back_btn->setEnabled(false);
    }
    CurrentDir = parent;
    RefreshFileList();
}

void TFile_frm::FormKeyDown(int& Key)
{
    if (Key != kHardwareBackKey) return;
    Key = 0;
    if (Back_btn->isEnabled()) Back_btnClick(Back_btn);
}

void TFile_frm::keyPressEvent(QKeyEvent* event)
{
    int key = event->key() == Qt::Key_Back ? kHardwareBackKey : event->key();
    if (key == kHardwareBackKey) {
        Guarded([&] { FormKeyDown(key); });
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFile_frm::ChoosePath()
{
    const QString name = FileNameEdit->text();
    if (name.isEmpty()) return;
    const QString probe = Path_txt->text() + name;
    const int dot = probe.lastIndexOf(QLatin1Char('.'));
    const bool carriesExtension = dot >= 0 && dot + 1 < probe.size() && !Ext.isEmpty() && probe[dot + 1] == Ext[0];
    const QString base = AtRoot() ? Path_txt->text() + name : Path_txt->text() + PathSeparator + name;
    FileName = carriesExtension ? base : base + QLatin1Char('.') + Ext;
}

void TFile_frm::Ok_btnClick(QObject*)
{
    // Nothing named, nothing done: the window stays for a name.
    if (FileNameEdit->text().isEmpty()) return;
    ChoosePath();
    FileChosenMessage message;
    message.Save = SaveMode;
    message.Ext = Ext;
    message.FileName = FileName;
    hide();
    if (Broadcaster) Broadcaster->Broadcast(&message);
}

void TFile_frm::Cancel_btnClick(QObject*)
{
    FileName = QStringLiteral("0");
    if (TabbedForm) TabbedForm->WorkFolder = CurrentDir;
    hide();
}

void TFile_frm::DeleteFile_btnClick(QObject*)
{
    // Only a name in the box is ever deleted: an empty box would otherwise aim at whatever file
    // was chosen last.
    if (FileNameEdit->text().isEmpty()) return;
    try {
        ChoosePath();
        if (!platform::Confirm(QStringLiteral("Delete/Удалить?"))) return;
        if (!QFile::remove(FileName)) platform::ShowMessage(QStringLiteral("DeleteFile_Error"));
    } catch (...) {
        platform::ShowMessage(platform::ExceptionMessage(std::current_exception()));
    }
    RefreshFileList(true);
}

void ApplyFileWindowTexts(int Code)
{
    if (!File_frm) return;
    const bool english = Code == 1;
    File_frm->OpenCaption = english ? QStringLiteral("Open File:") : QStringLiteral("Открыть файл:");
    File_frm->SaveCaption = english ? QStringLiteral("Save File:") : QStringLiteral("Сохранить файл:");
    File_frm->CancelCaption = english ? QStringLiteral("Cancel") : QStringLiteral("Отмена");
}
