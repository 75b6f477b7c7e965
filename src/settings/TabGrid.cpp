/*
 * Turns a QTableWidget into a reference grid: the first column holds the TPS labels, the last row
 * the RPM labels, and the bottom-left corner is unused. AttachGrid must come first; every other
 * member skips the cells while Grid is null. On save, CellValue turns each cell text into a 16-bit
 * word, and on load CellText turns the stored bytes back into text, so the cells round-trip row by
 * row.
 */
#include "settings/TabGrid.h"

#include "platform/AnsiCodec.h"
#include "common/StateStream.h"

#include <QHeaderView>
#include <QIODevice>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cctype>

namespace {

QColor Argb(uint32_t argb, double opacity = 1.0)
{
    // The top byte becomes the alpha, scaled by opacity: 0xFF at 0.5 gives alphaF 0.5, and 0x40
    // gives about 0.25.
    QColor c((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    c.setAlphaF(((argb >> 24) & 0xFF) / 255.0 * opacity);
    return c;
}

// Paints the cells: the TPS axis, the RPM axis, the corner and the reference values.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int last = index.model()->rowCount() - 1;
        const bool labelColumn = index.column() == 0;
        const bool labelRow = index.row() == last;
        QColor fill;
        QColor text = Argb(0xFF000000);
        int size = 12;
        if (labelColumn && !labelRow) fill = Argb(0xFF960BC2, 0.5), size = 10;
        else if (labelRow && !labelColumn) fill = Argb(0xFF6495ED, 0.5), size = 10;
        else if (labelRow && labelColumn) fill = Argb(0xFF808080, 0.5), text = Argb(0xFF808080), size = 0;

        // Saving and restoring keeps the font and pen set here from leaking into cells painted
        // later with the same painter.
        p->save();
        if (fill.isValid()) p->fillRect(option.rect, fill);
        // The selection is painted over the fill, so the band colour still shows through.
        if (option.state & QStyle::State_Selected) p->fillRect(option.rect, Argb(0x403399FF));
        QFont font = option.font;
        if (size > 0) font.setPointSize(size);
        p->setFont(font);
        p->setPen(text);
        p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        p->restore();
    }
};

QString Text(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void SetText(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column)) item->setText(text);
    else grid->setItem(row, column, new QTableWidgetItem(text));
}

}  // namespace

void TabGrid::AttachGrid(QTableWidget* Grid_)
{
    Grid = Grid_;
    if (!Grid) return;
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    const int rows = Grid->rowCount();
    const int columns = Grid->columnCount();
    // With a height of 200 and 8 rows each row is 25 high; with a width of 450 and 8 columns each
    // column is 450 / 9 = 50, and the grid shrinks to 400 wide.
    const int rowHeight = rows > 0 ? Grid->height() / rows : 0;
    const int columnWidth = Grid->width() / (columns + 1);
    Grid->resize(columnWidth * columns, rowHeight * rows);
    // A minimum of 1 stops the headers from raising small computed sizes to their default minimum.
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    for (int r = 0; r < rows; ++r) Grid->setRowHeight(r, rowHeight);
    for (int c = 0; c < columns; ++c) Grid->setColumnWidth(c, columnWidth);
    Grid->setItemDelegate(new CellPainter(Grid));
}

void TabGrid::InitGrid(int32_t Value, int32_t MaxRpm, int32_t MaxTps)
{
    if (!Grid) return;
    const int rows = Grid->rowCount();
    const int columns = Grid->columnCount();
    FillValues(Value);
    if (rows > 1)
        for (int r = 0; r <= rows - 2; ++r) SetText(Grid, r, 0, QString::number(MaxTps - (MaxTps / (rows - 1)) * r));
    if (columns > 1)
        for (int c = 1; c <= columns - 1; ++c)
            SetText(Grid, rows - 1, c, QString::number((MaxRpm / (columns - 1)) * c));
}

void TabGrid::FillValues(int32_t Value)
{
    if (!Grid) return;
    const QString text = QString::number(Value);
    // Every row but the last and every column but the first hold reference values.
    for (int r = 0; r <= Grid->rowCount() - 2; ++r)
        for (int c = 1; c < Grid->columnCount(); ++c) SetText(Grid, r, c, text);
}

uint16_t TabGrid::CellValue(const QString& Text)
{
    // A blank among the first four characters ends the text there.
    QString text = Text;
    // Only a blank among the first four characters ends the text: "12 5" gives 12, and " 12"
    // becomes empty, so it gives 0.
    for (int i = 0; i < 4 && i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ')) {
            text.truncate(i);
            break;
        }
    }
    if (text.isEmpty()) text = QStringLiteral("0");
    const QByteArray bytes = platform::ToAnsi(text);
    // Leading white space, one optional sign, then digits up to the first other character.
    qsizetype i = 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    uint32_t value = 0;  // only the low 16 bits are kept: wrap as the stored word does
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') value = value * 10u + uint32_t(bytes[i++] - '0');
    if (negative) value = 0u - value;
    return static_cast<uint16_t>(value & 0xFFFF);
}

// The word is shown unsigned: bytes 1 and 44 give "300", and a stored "-1" comes back as "65535".
QString TabGrid::CellText(uint8_t High, uint8_t Low) { return QString::number(High * 256 + Low); }

void TabGrid::SaveToStream(QIODevice& Stream) const
{
    WriteInt32LE(Stream, TpsMin);
    WriteInt32LE(Stream, TpsMax);
    if (!Grid) return;
    const int rows = Grid->rowCount();
    const int columns = Grid->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // With 11 rows and 9 columns, 98 cells are written as 196 bytes after the 8 bytes of
            // the TPS range.
            if (r == rows - 1 && c == 0) continue;  // the corner is never stored
            const uint16_t v = CellValue(Text(Grid, r, c));
            WriteByte(Stream, static_cast<uint8_t>(v >> 8));
            WriteByte(Stream, static_cast<uint8_t>(v & 0xFF));
        }
    }
}

void TabGrid::LoadFromStream(QIODevice& Stream)
{
    TpsMin = ReadInt32LE(Stream);
    TpsMax = ReadInt32LE(Stream);
    // Without a grid only the two range values are read, matching SaveToStream, which writes only
    // them in that case.
    if (!Grid) return;
    const int rows = Grid->rowCount();
    const int columns = Grid->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (r == rows - 1 && c == 0) continue;
            uint8_t high = 0;
            uint8_t low = 0;
            ReadByte(Stream, high);
            ReadByte(Stream, low);
            SetText(Grid, r, c, CellText(high, low));
        }
    }
}
