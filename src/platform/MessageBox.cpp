#include "platform/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

// A box with no window to fit in keeps to the width of a narrow window.
constexpr int kLoneWidth = 394;
// Room between a box and each side of the window it fits in, which also leaves room for the
// window manager's frame.
constexpr int kSideRoom = 8;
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

int WidestLine(const QString& text, const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

}  // namespace

MessageBox::MessageBox(const QString& title, const QString& text, QDialogButtonBox::StandardButtons buttons,
                       QWidget* parent)
    : QDialog(parent), text_(text), label_(new QLabel(this)), buttons_(new QDialogButtonBox(buttons, this))
{
    setWindowTitle(title);
    label_->setObjectName(QStringLiteral("MessageText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setWordWrap(true);
    label_->setText(text);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(16);
    column->addWidget(label_);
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

// As wide as the text's longest line, the buttons or the title need, but no wider than the limit;
// as high as the text wrapped to that width.
void MessageBox::Fit()
{
    int limit = (widthLimit_ > 0 ? widthLimit_ : kLoneWidth) - 2 * kSideRoom;
    if (const QScreen* screen = this->screen()) limit = std::min(limit, screen->availableGeometry().width());
    const QMargins margins = layout()->contentsMargins();
    const int sides = margins.left() + margins.right();
    const QFontMetrics metrics = label_->fontMetrics();
    const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) + 50;
    const int width =
        std::min(limit, std::max({WidestLine(text_, metrics) + sides, buttons_->sizeHint().width() + sides, title}));
    label_->setText(Breakable(text_, metrics, width - sides));
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    setFixedSize(width, height);
}

// Centred on the window it opens over, or on the screen while that window is not shown (the boxes
// of the start, before the main window opens there); kept on the screen.
void MessageBox::Place()
{
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = over ? over->screen() : this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect box(QPoint(), size());
    box.moveCenter(over && over->isVisible() ? over->geometry().center() : area.center());
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() + 1 - box.width())));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() + 1 - box.height())));
    setGeometry(box);
}

}  // namespace platform
