// The settings model: start-up words, presets, backup and restore, and the 30-byte wire form.
#include "settings/Table.h"

#include <gtest/gtest.h>

namespace {

using Words = Table::Words;

TEST(SettingsModel, StartsWithFifteenZerosAndTheStartUpWordsComeWithTheChartSetUp)
{
    // A fresh table holds zeros in both the words and the backup, and has no link.
    Table table(nullptr);
    EXPECT_EQ(table.Settings, Words(15, 0));
    EXPECT_EQ(table.SettingsBackup, Words(15, 0));
    EXPECT_EQ(table.Rxtx, nullptr);
    EXPECT_EQ(Table::SettingsCount, 15);

    QString progress, message;
    // Besides the chart arguments, this takes the two callbacks that later calls of OnProgress and
    // OnMessage reach, and it sets the start-up words without touching the backup.
    table.InitTableChart(nullptr, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, {},
                         [&](QString t) { progress = t; }, [&](QString t) { message = t; });
    EXPECT_EQ(table.Settings, (Words{30, 992, 938, 144, 20, 224, 225, 800, 938, 992, 938, 0, 0, 900, 0}))
        << "word 12 takes word 10 before word 10 gets its value";
    EXPECT_EQ(table.SettingsBackup, Words(15, 0));
    table.OnProgress("a");
    table.OnMessage("b");
    EXPECT_EQ(progress, "a");
    EXPECT_EQ(message, "b");

    table.RestoreSettings();
    EXPECT_EQ(table.Settings, Words(15, 0)) << "restoring before any backup gives the zeros of start-up";
}

TEST(SettingsModel, DefaultsTakeWord12FromWord10AsItStands)
{
    Table table(nullptr);
    // 867 differs from the default 938, so the test can tell that word 10 was copied before word
    // 10 was reset.
    table.Settings[10] = 867;
    table.SetDefaults();
    EXPECT_EQ(table.Settings[12], 867);
    EXPECT_EQ(table.Settings[10], 938);
}

TEST(SettingsModel, PresetsOverwriteEveryWordAndDifferOnlyInWords3And11)
{
    Table table(nullptr);
    // -1 in every word shows that a preset writes all 15.
    table.Settings.assign(15, -1);
    table.LoadPresetA();
    EXPECT_EQ(table.Settings, (Words{51, 934, 867, 150, 1, 2, 230, 880, 992, 992, 867, 0, 934, 900, 0}));
    table.LoadPresetB();
    EXPECT_EQ(table.Settings, (Words{51, 934, 867, 0, 1, 2, 230, 880, 992, 992, 867, 103, 934, 900, 0}));
    EXPECT_EQ(table.SettingsBackup, Words(15, 0)) << "presets leave the backup alone";
}

TEST(SettingsModel, BackupThenRestoreKeepsTheWords)
{
    Table table(nullptr);
    table.LoadPresetB();
    // The backup copies preset B, and the restore brings it back over preset A.
    table.BackupSettings();
    table.LoadPresetA();
    table.RestoreSettings();
    Table expected(nullptr);
    expected.LoadPresetB();
    EXPECT_EQ(table.Settings, expected.Settings);
    EXPECT_EQ(table.Settings.size(), 15u);
}

TEST(SettingsModel, TheWireFormIsHighByteFirstInTwosComplement)
{
    Words words(15, 0);
    words[0] = 30;
    words[1] = 992;
    words[5] = -32768;
    words[14] = -125;
    // Each word takes two bytes, high byte first: 30 gives 00 1e, 992 gives 03 e0, -32768 in word
    // 5 fills bytes 10 and 11 with 80 00, and -125 gives ff 83.
    const QByteArray block = Table::SettingsBlock(words);
    ASSERT_EQ(block.size(), 30);
    EXPECT_EQ(block.left(4), QByteArray::fromHex("001e03e0"));
    EXPECT_EQ(block.mid(10, 2), QByteArray::fromHex("8000"));
    EXPECT_EQ(block.right(2), QByteArray::fromHex("ff83"));
    EXPECT_EQ(Table::WordsFromBlock(reinterpret_cast<const uint8_t*>(block.constData())), words);

    Words minusOne(15, -1);
    EXPECT_EQ(Table::SettingsBlock(minusOne), QByteArray(30, '\xFF'));
    const QByteArray mixed = QByteArray::fromHex("8000") + QByteArray(26, '\0') + QByteArray::fromHex("ff85");
    // Decoding reads the bytes as signed 16-bit values, so 0xff85 is 65413 - 65536 = -123.
    const Words back = Table::WordsFromBlock(reinterpret_cast<const uint8_t*>(mixed.constData()));
    EXPECT_EQ(back[0], -32768);
    EXPECT_EQ(back[14], -123);
}

}  // namespace
