// The converter reset of the table page against the converter emulator: "fiuk", the words read
// again, the trained points cleared; without a link only the message.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "shell/SettingsWidgets.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <numeric>

namespace {

using testsupport::ConverterEmulator;

// Each test starts with one emulated converter holding the words 100 to 114, and a window whose
// table holds the trained points 1 to 256, so the numbers alone show what a reset changed and what
// it left.
class TableReset : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.2);
        TBTMethod::ClearReceiveStore();
        Converter = World.AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
        ConverterEmulator::Words words{};
        // std::iota fills the words with 100, 101 and so on, so after the read Settings[0] must be
        // 100 and Settings[14] must be 114.
        std::iota(words.begin(), words.end(), 100);
        Converter->SetSettings(words);
        CreateWindow();
        Dialogs.Clear();
        // Learned gets 1 to 256, so Learned[255] stays 256 until a reset zeroes it.
        std::iota(Form->SettingsTable->Learned.begin(), Form->SettingsTable->Learned.end(), 1);
    }
    void TearDown() override
    {
        TearDownWithLink();
    }

    testsupport::SimulatedBluetooth World;
    std::shared_ptr<ConverterEmulator> Converter;
};

TEST_F(TableReset, WithoutALinkOnlyTheMessageShows)
{
    // The undo position is kept to show that a refused reset takes no snapshot.
    const int snapshots = Form->SettingsTable->UndoPosition;
    // The animation's finish handler is called directly, as the end of the animation would call
    // it, so the reset runs without a link.
    Form->TabReset_aniFinish(Form->TabReset_ani);
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
    EXPECT_EQ(Form->SettingsTable->Learned[255], 256) << "the trained points stay";
    EXPECT_EQ(Form->SettingsTable->UndoPosition, snapshots);
}

TEST_F(TableReset, ResetsTheConverterReadsTheWordsAgainAndClearsTheTrainedPoints)
{
    ConnectToConverter();
    const auto shownWords = Form->RbAlpha->text();

    Form->TabReset_rectClick(Form->TabReset_rect);
    // Advancing 400 ms lets the button's animation end, and its end starts the reset.
    Clock->Advance(400);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Converter->CountOf("fiusfiur") >= 1; }));

    const QList<QByteArray> words = Converter->CommandWords();
    ASSERT_GE(words.size(), 2);
    // The last two commands must be the reset word and then the read, in that order.
    EXPECT_EQ(words.mid(words.size() - 2), (QList<QByteArray>{"fiuk", "fiusfiur"}));
    // The converter restarts: the read waits for it, and no longer than its pause and a drain.
    EXPECT_EQ(Converter->LostBytes(), 0);
    const double restart = Converter->QuietBeforeMs("fiusfiur");
    EXPECT_GE(restart, 700) << "200 ms after the reset, then the read's drain";
    EXPECT_LT(restart, 1200);
    EXPECT_EQ(Form->SettingsTable->Settings[0], 100);
    EXPECT_EQ(Form->SettingsTable->Settings[14], 114);
    // All 256 trained points must be zero after the reset.
    EXPECT_EQ(Form->SettingsTable->Learned, std::vector<int32_t>(256, 0));
    EXPECT_EQ(Form->RbAlpha->text(), shownWords) << "the settings view is not redrawn here";
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

}  // namespace
