// The O2 reference grid: default content, the stored cell values and the block of the state file.
#include "settings/TabGrid.h"
#include "common/StateStream.h"

#include <QBuffer>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// The table is sized before AttachGrid, so the grid attaches to a 100 x 15 table that already has
// its final size.
struct GridTest : ::testing::Test {
    QTableWidget table{100, 15};
    TabGrid grid;
    void SetUp() override
    {
        table.resize(394, 500);
        grid.AttachGrid(&table);
    }
    // A cell with no item reads as an empty string, so the corner that is never set compares equal
    // to "".
    QString Cell(int r, int c) const { return table.item(r, c) ? table.item(r, c)->text() : QString(); }
};

TEST_F(GridTest, InitGridGivesTheAxesAndTheFill)
{
    // The expected values follow the arguments. Column 0 counts down from 100 by one per row (row
    // 98 shows 2). The last row steps by 6500 / 14 truncated to 464 (column 14 shows 14 * 464 =
    // 6496). The inner cells hold 25.
    grid.InitGrid(25, 6500, 100);
    EXPECT_EQ(Cell(0, 0), "100");
    EXPECT_EQ(Cell(98, 0), "2");
    EXPECT_EQ(Cell(99, 1), "464");
    EXPECT_EQ(Cell(99, 14), "6496");
    EXPECT_EQ(Cell(50, 7), "25");
    EXPECT_EQ(Cell(99, 0), "") << "the corner is never set";
    grid.FillValues(147);
    EXPECT_EQ(Cell(0, 1), "147");
    EXPECT_EQ(Cell(98, 14), "147");
    EXPECT_EQ(Cell(0, 0), "100");
    EXPECT_EQ(Cell(99, 1), "464");
}

TEST(GridCells, TextsAreStoredAsTheLow16BitsOfTheirLeadingNumber)
{
    // Examples: 70000 is 0x11170 and keeps its low 16 bits 0x1170, 65536 keeps 0, and -1 keeps
    // 0xFFFF. Reading stops at the first character after the leading number, and a leading space
    // gives 0.
    struct Case {
        const char* text;
        uint16_t stored;
    } cases[] = {
        {"-1", 0xFFFF}, {"70000", 0x1170}, {"abc", 0}, {"", 0},     {" 25", 0},   {"25 %", 25},
        {"1 2", 1},     {"12345", 0x3039}, {"+7", 7}, {"12345 6", 0x3039}, {"65536", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TabGrid::CellValue(QString::fromLatin1(c.text)), c.stored) << c.text;
    // The first argument is the high byte: 0x11 and 0x70 make 0x1170, which is 4464.
    EXPECT_EQ(TabGrid::CellText(0xFF, 0xFF), "65535");
    EXPECT_EQ(TabGrid::CellText(0x11, 0x70), "4464");
}

TEST_F(GridTest, BlockRoundTripsAndLeavesTheTextsAsTheyWere)
{
    grid.InitGrid(25, 6500, 100);
    grid.TpsMin = -3;
    grid.TpsMax = 255;
    table.item(3, 4)->setText("25 %");
    table.item(5, 5)->setText("");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    grid.SaveToStream(buffer);
    // 3006 bytes are 8 bytes before the cells plus 1499 two-byte cells (1500 minus the corner).
    EXPECT_EQ(buffer.size(), 3006);
    EXPECT_EQ(buffer.data().left(8), QByteArray::fromHex("fdffffffff000000"));
    EXPECT_EQ(Cell(3, 4), "25 %");
    EXPECT_EQ(Cell(5, 5), "");

    QTableWidget otherTable(100, 15);
    TabGrid other;
    other.AttachGrid(&otherTable);
    buffer.seek(0);
    other.LoadFromStream(buffer);
    EXPECT_EQ(other.TpsMin, -3);
    EXPECT_EQ(other.TpsMax, 255);
    // Loading writes each cell back as a plain number, so "25 %" returns as "25" and the empty
    // cell as "0".
    EXPECT_EQ(otherTable.item(3, 4)->text(), "25");
    EXPECT_EQ(otherTable.item(5, 5)->text(), "0");
    EXPECT_EQ(otherTable.item(99, 14)->text(), "6496");
    EXPECT_EQ(otherTable.item(99, 0), nullptr) << "the corner is never read";
}

TEST_F(GridTest, ABlockCutShortRaisesAndKeepsTheCellsReadBeforeTheCut)
{
    grid.InitGrid(25, 6500, 100);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    grid.SaveToStream(buffer);
    // 8 + 40 + 1 = 49 bytes: the bytes before the cells, 20 whole cells and one byte of the 21st.
    QByteArray cut = buffer.data().left(8 + 2 * 20 + 1);  // the 21st cell is cut in the middle

    grid.FillValues(147);
    QBuffer input(&cut);
    input.open(QIODevice::ReadOnly);
    try {
        grid.LoadFromStream(input);
        FAIL() << "a short block must raise";
    } catch (const StreamError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // Cells are read row by row, 15 to a row, so (1, 4) is index 19, the last whole cell. (1, 5)
    // is index 20 and keeps the 147 written before the load.
    EXPECT_EQ(Cell(1, 4), "25") << "cell 19 was read";
    EXPECT_EQ(Cell(1, 5), "147") << "cell 20 was cut";
}

}  // namespace
