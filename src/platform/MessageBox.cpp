#include "platform/MessageBox.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A box with no window to fit in keeps to the width of a narrow window.
constexpr int kLoneWidth = 394;
// Room between a box and each side of the window it fits in, which also leaves room for the
// window manager's frame.
constexpr int kSideRoom = 8;
// A window manager's title bar: the title between the window's icon and up to three buttons
// (minimise, maximise, close), each about as wide as the bar is high, with the room of one more
// for the gaps between them, and padding at the ends. Generous: a title cut short names nothing.
constexpr int kTitleBarIcons = 5;
constexpr int kTitlePadding = 24;
// A place where a line may break, drawn as nothing.
constexpr QChar kBreak(0x200B);

// The text with a break allowed between every two characters of each piece that is wider than a
// line by itself (a long path, an address, a run of letters with no space), so that no piece can
// widen the box; the pieces that fit break only where words do.
QString Breakable(const QString& text, const QFontMetrics& metrics, int lineWidth)
{
    QString out;
    QTextBoundaryFinder pieces(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = pieces.toNextBoundary(); end > start; start = end, end = pieces.toNextBoundary()) {
        const QString piece = text.mid(start, end - start);
        if (metrics.horizontalAdvance(piece.trimmed()) <= lineWidth) {
            out += piece;
            continue;
        }
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
        qsizetype from = 0;
        for (qsizetype to = characters.toNextBoundary(); to > from; from = to, to = characters.toNextBoundary()) {
            if (from > 0) out += kBreak;
            out += piece.mid(from, to - from);
        }
    }
    return out;
}

// The widest line, with the two pixels more that a label's layout may take for it (its fraction
// of a pixel, a glyph reaching past its advance, the cursor's place at the end): a line as wide
// as the label would otherwise wrap its last word.
int WidestLine(const QString& text, const QFontMetrics& metrics)
{
    const QFontMetricsF exact(metrics);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, exact.horizontalAdvance(line));
    return int(std::ceil(widest)) + 2;
}

// The font a window manager is likely to draw a title in: bold, and no smaller than the
// program's own text.
QFont TitleFont()
{
    QFont font = QApplication::font();
    const QFont bar = QApplication::font("QMdiSubWindowTitleBar");
    if (bar.pointSizeF() > font.pointSizeF()) font.setPointSizeF(bar.pointSizeF());
    font.setBold(true);
    return font;
}

}  // namespace

MessageBox::MessageBox(const QString& title, const QString& text, QDialogButtonBox::StandardButtons buttons,
                       QWidget* parent)
    : QDialog(parent), text_(text), scroller_(new QScrollArea(this)), label_(new QLabel),
      buttons_(new QDialogButtonBox(buttons, this))
{
    setWindowTitle(title);
    label_->setObjectName(QStringLiteral("MessageText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setWordWrap(true);
    label_->setText(text);

    // The text scrolls where it is taller than the screen leaves room for; the buttons stay.
    scroller_->setObjectName(QStringLiteral("MessageScroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidget(label_);
    // Drawn on the box's own background.
    scroller_->viewport()->setAutoFillBackground(false);
    label_->setAutoFillBackground(false);
    QScroller::grabGesture(scroller_->viewport(), QScroller::LeftMouseButtonGesture);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(16);
    column->addWidget(scroller_);
    column->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (QPushButton* ok = buttons_->button(QDialogButtonBox::Ok)) {
        ok->setDefault(true);
        ok->setFocus();
    }
}

QDialogButtonBox::StandardButtons MessageBox::Buttons() const { return buttons_->standardButtons(); }

QAbstractButton* MessageBox::Button(QDialogButtonBox::StandardButton which) const { return buttons_->button(which); }

void MessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Sized once the style has set the fonts, and placed before the window manager maps it.
    Fit();
    Place();
}

// A window manager's title bar as high as it is likely to be.
int MessageBox::TitleBarHeight() const { return QFontMetrics(TitleFont()).height() + 10; }

// As wide as the text's longest line, the buttons or the whole title under a window manager need,
// but no wider than the limit; as high as the text wrapped to that width, but no higher than the
// screen leaves room for with the frame, where the text scrolls beside its scroll bar.
void MessageBox::Fit()
{
    const QScreen* screen = this->screen();
    int limit = (widthLimit_ > 0 ? widthLimit_ : kLoneWidth) - 2 * kSideRoom;
    if (screen) limit = std::min(limit, screen->availableGeometry().width() - 2 * kSideRoom);
    const QMargins margins = layout()->contentsMargins();
    const int sides = margins.left() + margins.right();
    const QFontMetrics metrics = label_->fontMetrics();
    const int title =
        QFontMetrics(TitleFont()).horizontalAdvance(windowTitle()) + kTitleBarIcons * TitleBarHeight() + kTitlePadding;
    const int width =
        std::min(limit, std::max({WidestLine(text_, metrics) + sides, buttons_->sizeHint().width() + sides, title}));

    const int below = layout()->spacing() + buttons_->sizeHint().height();
    const int around = margins.top() + margins.bottom() + below;
    int line = width - sides;
    label_->setText(Breakable(text_, metrics, line));
    int textHeight = label_->heightForWidth(line);
    const int most = screen ? screen->availableGeometry().height() - TitleBarHeight() - 2 * kSideRoom : 0;
    const bool scrolls = most > 0 && around + textHeight > most;
    if (scrolls) {
        line -= scroller_->verticalScrollBar()->sizeHint().width();
        label_->setText(Breakable(text_, metrics, line));
        textHeight = most - around;
    }
    scroller_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroller_->setFixedHeight(textHeight);
    setFixedSize(width, around + textHeight);
}

// Centred on the window it opens over, or on the screen while that window is not shown (the boxes
// of the start, before the main window opens there); kept on the screen with the window
// manager's title bar above it.
void MessageBox::Place()
{
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = over ? over->screen() : this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect box(QPoint(), size());
    box.moveCenter(over && over->isVisible() ? over->geometry().center() : area.center());
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() + 1 - box.width())));
    box.moveTop(
        std::max(area.top() + TitleBarHeight(), std::min(box.top(), area.bottom() + 1 - kSideRoom - box.height())));
    setGeometry(box);
}

}  // namespace platform
