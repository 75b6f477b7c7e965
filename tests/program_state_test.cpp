// The program-state file across runs: what a close writes and the next start reads.
#include "link/bluetooth/BTConfig.h"
#include "platform/AnsiCodec.h"
#include "platform/Chart.h"
#include "settings/TabGrid.h"
#include "shell/SaveLoadProgramState.h"
#include "support/WindowFixture.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>

namespace {

struct ProgramState : testsupport::WindowFixture {
    QByteArray Stored() const { return testsupport::FileBytes(ConfigFileName); }
    static QByteArray Contents(const QString& name) { return testsupport::FileBytes(name); }
    void Store(const QByteArray& bytes, const QString& name = ConfigFileName)
    {
        testsupport::WriteFileBytes(name, bytes);
    }
    template <typename T>
    T* Control(const char* name) const
    {
        return Find<T>(name);
    }
};

TEST_F(ProgramState, FirstCloseWritesACompleteFile)
{
    CreateWindow();
    CloseWindow();
    const QByteArray bytes = Stored();
    const QByteArray folder = platform::ToAnsi(Form->WorkFolder);
    ASSERT_EQ(bytes.size(), 3050 + 15 + folder.size());
    EXPECT_EQ(bytes.mid(0, 6), QByteArray::fromHex("0000ff00ff00"))
        << "the unit lists have no choice once the language has refilled them";
    EXPECT_EQ(bytes.mid(6, 4), QByteArray::fromHex("0a000000")) << "MafPulsations_nbox's design value 10";
    EXPECT_EQ(bytes.mid(34, 4), QByteArray::fromHex("00000000")) << "the dashboard chart is hidden";
    EXPECT_EQ(bytes.mid(42, 4), QByteArray::fromHex("ff000000")) << "TPS range 0..255";
    EXPECT_EQ(bytes.mid(3044, 16), QByteArray("UNKNOWN_ADDRESS\0", 16));
    EXPECT_EQ(bytes.right(4), QByteArray::fromHex("00ffff01"));
}

TEST_F(ProgramState, ASecondRunGetsBackWhatTheFirstStored)
{
    CreateWindow();
    Form->LanguageCode = 1;
    Control<QComboBox>("ComboBoxO2")->setCurrentIndex(3);
    Control<QComboBox>("ComboBoxO2Output")->setCurrentIndex(-1);
    Control<QRadioButton>("VFall_rb")->setChecked(true);
    Control<QDoubleSpinBox>("ForcedIdleRpm_nbox")->setValue(2500);
    Control<QDoubleSpinBox>("O2Offset_numbox")->setValue(-25);
    shell::SetShown(Form->DashChart, true);
    Form->O2Grid->TpsMin = 12;
    Form->O2Grid->TpsMax = 873;
    Form->StringGrid2->item(0, 1)->setText("133");  // not the sensor's fill, which the choice brings
    Form->BtMethod->DeviceAddress = "00:11:22:AA:BB:CC";
    Form->WorkFolder = QString::fromUtf8("/home/тюнер/логиü");
    Form->MinCellIndex = 7;
    Form->MeterMode = 4;
    CloseWindow();

    RecreateWindow();
    EXPECT_EQ(Form->LanguageCode, 1);
    EXPECT_EQ(Form->Lang_txt->text(), "En");
    EXPECT_EQ(Control<QComboBox>("ComboBoxO2")->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>("ComboBoxO2Output")->currentIndex(), -1)
        << "stored as 255; the language refills the list without a choice";
    EXPECT_TRUE(Control<QRadioButton>("VFall_rb")->isChecked());
    EXPECT_EQ(Control<QDoubleSpinBox>("ForcedIdleRpm_nbox")->value(), 2500);
    EXPECT_EQ(Control<QDoubleSpinBox>("O2Offset_numbox")->value(), -25);
    EXPECT_TRUE(shell::IsShown(Form->DashChart));
    EXPECT_EQ(Form->O2Grid->TpsMax, 873);
    EXPECT_EQ(Control<QLabel>("TpsMin_lbl")->text(), "Min=12");
    EXPECT_EQ(Control<QLabel>("TpsMax_lbl")->text(), "Max=873");
    EXPECT_EQ(Form->StringGrid2->item(0, 1)->text(), "133") << "the grid is read after the sensor choice fills it";
    EXPECT_EQ(Form->StringGrid2->item(1, 1)->text(), "147");
    EXPECT_EQ(Form->BtMethod->DeviceAddress, "00:11:22:AA:BB:CC");
    EXPECT_EQ(Form->WorkFolder, QString::fromUtf8("/home/тюнер/логи?")) << "the code page has no ü";
    EXPECT_EQ(Form->MinCellIndex, 7);
    EXPECT_EQ(Form->MeterMode, 4);
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
}

TEST_F(ProgramState, AFileOneByteShortAppliesAllButTheMeterModeThenTheDefaults)
{
    CreateWindow();
    Form->BtMethod->DeviceAddress = "00:11:22:AA:BB:CC";
    Form->KickDownCellIndex = 9;
    Form->MeterMode = 2;
    CloseWindow();
    QByteArray bytes = Stored();
    bytes.chop(1);
    bytes[0] = 1;  // English
    Store(bytes);

    RecreateWindow();
    ASSERT_EQ(Dialogs.Messages().size(), 1);
    EXPECT_TRUE(Dialogs.Messages()[0].startsWith("SaveLoadProgramState_LoadError_2:\nStream read error"));
    EXPECT_EQ(Form->BtMethod->DeviceAddress, "00:11:22:AA:BB:CC");
    EXPECT_EQ(Form->KickDownCellIndex, 9);
    EXPECT_EQ(Form->MeterMode, 1);
    EXPECT_EQ(Form->LanguageCode, 0) << "the start defaults follow a failed load";
    EXPECT_EQ(Form->O2Grid->TpsMax, 255);
}

TEST_F(ProgramState, OddValuesLoadUnchangedAndTrailingBytesAreIgnored)
{
    CreateWindow();
    CloseWindow();
    QByteArray bytes = Stored();
    bytes[0] = 7;                       // no such language: shown as Russian, kept as it is
    bytes[bytes.size() - 1] = 0;        // no such meter
    bytes[34] = 2;                      // any non-zero shows the chart
    bytes.append("trailing garbage");
    Store(bytes);

    RecreateWindow();
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
    EXPECT_EQ(Form->LanguageCode, 7);
    EXPECT_EQ(Form->Lang_txt->text(), "Ru");
    EXPECT_EQ(Form->MeterMode, 0);
    EXPECT_TRUE(shell::IsShown(Form->DashChart));
    CloseWindow();
    EXPECT_EQ(Stored()[0], 7) << "written back at close";
}

TEST_F(ProgramState, ADamagedFileIsKeptBesideItBeforeTheCloseWritesItAnew)
{
    CreateWindow();
    Form->O2Grid->TpsMin = 12;
    Form->O2Grid->TpsMax = 873;
    Form->MeterMode = 2;
    CloseWindow();
    const QByteArray whole = Stored();
    const QString copy = DamagedCopyName(ConfigFileName);
    const struct {
        const char* damage;
        QByteArray bytes;
    } cases[] = {
        {"one byte short", whole.left(whole.size() - 1)},
        {"cut inside the grid block", whole.left(1000)},
        {"a text without its end", whole.left(3044) + "00:11:22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Store(c.bytes);
        Store("an older copy", copy);
        RecreateWindow();

        ASSERT_EQ(Dialogs.Messages().size(), 1);
        const QString message = Dialogs.Messages()[0];
        EXPECT_TRUE(message.startsWith("SaveLoadProgramState_LoadError_2:\nStream read error\n")) << message.toStdString();
        EXPECT_TRUE(message.contains("kept in config.cfg.bad")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8("сохранено в config.cfg.bad"))) << message.toStdString();
        EXPECT_EQ(Contents(copy), c.bytes) << "the copy replaces the older one";
        // The labels show the range in force: the start defaults.
        EXPECT_EQ(Find<QLabel>("TpsMin_lbl")->text(), "Min=0");
        EXPECT_EQ(Find<QLabel>("TpsMax_lbl")->text(), "Max=255");

        CloseWindow();
        EXPECT_EQ(Stored().size(), 3050 + 15 + platform::ToAnsi(Form->WorkFolder).size()) << "written anew";
        EXPECT_EQ(Contents(copy), c.bytes) << "the close leaves the copy alone";
    }

    // Where no copy can be kept, the message says that the file is written anew at the close.
    QFile::remove(copy);
    ASSERT_TRUE(QDir().mkdir(copy));
    Store(whole.left(100));
    RecreateWindow();
    ASSERT_EQ(Dialogs.Messages().size(), 1);
    EXPECT_TRUE(Dialogs.Messages()[0].contains("no copy of it could be kept")) << Dialogs.Messages()[0].toStdString();
    EXPECT_TRUE(QFileInfo(copy).isDir());
}

TEST_F(ProgramState, ASaveThatCannotTakeThePlaceOfTheFileSaysWhyAndLeavesWhatWasThere)
{
    CreateWindow();
    ASSERT_TRUE(QDir().mkpath("taken.cfg"));
    Store("kept", "taken.cfg/inside");
    Store("a plain file", "plain");
    const QByteArray procBefore = Contents("/proc/version");
    const struct {
        const char* where;
        QString name;
        QString message;  // the whole message, or its start when it ends in the system's reason
        bool whole;
    } cases[] = {
        {"a folder where the file should be", "taken.cfg",
         "SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving", true},
        {"a folder that takes no new file", "/proc/version",
         "SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving", true},
        {"a path below a regular file", "plain/config.cfg",
         "SaveLoadProgramState_Save_Error_2:\nCannot create file \"" + QFileInfo("plain/config.cfg").absoluteFilePath() + "\". ",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Dialogs.Clear();
        SaveProgramState(c.name);
        ASSERT_EQ(Dialogs.Messages().size(), 1);
        if (c.whole) EXPECT_EQ(Dialogs.Messages()[0], c.message);
        else EXPECT_TRUE(Dialogs.Messages()[0].startsWith(c.message)) << Dialogs.Messages()[0].toStdString();
    }
    EXPECT_EQ(Contents("taken.cfg/inside"), "kept");
    EXPECT_EQ(Contents("plain"), "a plain file");
    EXPECT_EQ(Contents("/proc/version"), procBefore);
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{"plain"}) << "no temporary file is left";
}

}  // namespace
