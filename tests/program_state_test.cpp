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

// Test fixture over the window fixture. It reads and writes whole files byte for byte, so a case
// can store a file, damage it and read it back. It also finds the created window's controls by
// object name.
struct ProgramState : testsupport::WindowFixture {
    QByteArray Stored() const { return testsupport::FileBytes(ConfigFileName); }
    static QByteArray Contents(const QString& name) { return testsupport::FileBytes(name); }
    // Overwrites a file with the given bytes, by default the program-state file. A case uses it to
    // plant a cut, damaged or older file before RecreateWindow reads it.
    void Store(const QByteArray& bytes, const QString& name = ConfigFileName)
    {
        testsupport::WriteFileBytes(name, bytes);
    }
    template <typename T>
    T* Control(const char* name) const
    {
        // Delegates to the fixture's Find, typed as T. The tests use the result at once, so the
        // name must belong to a control of the current window.
        return Find<T>(name);
    }
};

// The file's length depends only on the work folder's bytes in the ANSI code page, not its
// character count; every other field adds a fixed 3050 + 15 bytes.
TEST_F(ProgramState, FirstCloseWritesACompleteFile)
{
    CreateWindow();
    CloseWindow();
    const QByteArray bytes = Stored();
    const QByteArray folder = platform::ToAnsi(Form->WorkFolder);
    ASSERT_EQ(bytes.size(), 3050 + 15 + folder.size());
    // Byte 0 is the language and byte 4 the TPS units, as the damage cases below overwrite them.
    // Byte 4 holds 0xff, the 255 written for a list left without a choice.
    EXPECT_EQ(bytes.mid(0, 6), QByteArray::fromHex("0000ff00ff00"))
        << "the unit lists have no choice once the language has refilled them";
    // Numbers are stored as 32-bit little-endian integers: 0a 00 00 00 is 10.
    EXPECT_EQ(bytes.mid(6, 4), QByteArray::fromHex("0a000000")) << "MafPulsations_nbox's design value 10";
    EXPECT_EQ(bytes.mid(34, 4), QByteArray::fromHex("00000000")) << "the dashboard chart is hidden";
    // Offset 38 holds TpsMin and offset 42 holds TpsMax, so ff 00 00 00 is the default maximum
    // 255.
    EXPECT_EQ(bytes.mid(42, 4), QByteArray::fromHex("ff000000")) << "TPS range 0..255";
    // The converter address is a 16-byte field. UNKNOWN_ADDRESS fills its 15 characters and a zero
    // byte ends it.
    EXPECT_EQ(bytes.mid(3044, 16), QByteArray("UNKNOWN_ADDRESS\0", 16));
    // The very last byte is the meter mode, 1 by default.
    EXPECT_EQ(bytes.right(4), QByteArray::fromHex("00ffff01"));
}

TEST_F(ProgramState, ASecondRunGetsBackWhatTheFirstStored)
{
    CreateWindow();
    // Code 1 comes back as the "En" label after the reload.
    Form->LanguageCode = 1;
    Control<QComboBox>("ComboBoxO2")->setCurrentIndex(3);
    // Index -1, no choice, is stored as 255, which the language's refill of the list turns back
    // into no choice.
    Control<QComboBox>("ComboBoxO2Output")->setCurrentIndex(-1);
    Control<QRadioButton>("VFall_rb")->setChecked(true);
    Control<QDoubleSpinBox>("ForcedIdleRpm_nbox")->setValue(2500);
    Control<QDoubleSpinBox>("O2Offset_numbox")->setValue(-25);
    shell::SetShown(Form->DashChart, true);
    Form->O2Grid->TpsMin = 12;
    Form->O2Grid->TpsMax = 243;
    // The reload fills the grid from the sensor choice first and reads the stored cells after it.
    // So 133 survives and is not replaced by the sensor's fill.
    Form->StringGrid2->item(0, 1)->setText("133");  // not the sensor's fill, which the choice brings
    Form->BtMethod->DeviceAddress = "00:11:22:AA:BB:CC";
    // The Cyrillic letters survive the round trip through the code page, but ü does not and comes
    // back as '?'.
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
    // TpsMin is checked through its label text, "Min=12", rather than directly.
    EXPECT_EQ(Form->O2Grid->TpsMax, 243);
    EXPECT_EQ(Control<QLabel>("TpsMin_lbl")->text(), "Min=12");
    EXPECT_EQ(Control<QLabel>("TpsMax_lbl")->text(), "Max=243");
    EXPECT_EQ(Form->StringGrid2->item(0, 1)->text(), "133") << "the grid is read after the sensor choice fills it";
    EXPECT_EQ(Form->StringGrid2->item(1, 1)->text(), "147");
    EXPECT_EQ(Form->BtMethod->DeviceAddress, "00:11:22:AA:BB:CC");
    EXPECT_EQ(Form->WorkFolder, QString::fromUtf8("/home/тюнер/логи?")) << "the code page has no ü";
    EXPECT_EQ(Form->MinCellIndex, 7);
    EXPECT_EQ(Form->MeterMode, 4);
    // A complete file loads without any message.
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
    // Chopping one byte removes only the meter mode.
    bytes.chop(1);
    // The language is set to English so the test can see the defaults applied after a failed load
    // replace a field that was read.
    bytes[0] = 1;  // English
    Store(bytes);

    RecreateWindow();
    // A cut file reports "Stream read error", whereas a wrong value reports "Value out of range".
    ASSERT_EQ(Dialogs.Messages().size(), 1);
    EXPECT_TRUE(Dialogs.Messages()[0].startsWith("SaveLoadProgramState_LoadError_2:\nStream read error"));
    // Fields read before the cut keep their stored values, the address and the cell index. The
    // language and TPS range go back to the start defaults, and the meter mode, never read, is 1.
    EXPECT_EQ(Form->BtMethod->DeviceAddress, "00:11:22:AA:BB:CC");
    EXPECT_EQ(Form->KickDownCellIndex, 9);
    EXPECT_EQ(Form->MeterMode, 1);
    EXPECT_EQ(Form->LanguageCode, 0) << "the start defaults follow a failed load";
    EXPECT_EQ(Form->O2Grid->TpsMax, 255);
}

TEST_F(ProgramState, TrailingBytesAreIgnored)
{
    CreateWindow();
    Form->MeterMode = 3;
    CloseWindow();
    // The reader stops after its last field, so text appended to the file neither fails the load
    // nor changes what is applied.
    Store(Stored() + "trailing garbage");

    RecreateWindow();
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
    EXPECT_EQ(Form->MeterMode, 3);
}

// A file of the right length whose values the program could not have written (random bytes, or
// one field overwritten) is damaged like a cut one: kept as config.cfg.bad, the user told which
// value, the start defaults in force, and nothing of it written back at the close.
TEST_F(ProgramState, AValueTheProgramNeverWritesMakesTheFileDamaged)
{
    CreateWindow();
    // Non-default TPS range and meter mode are used so the checks below can tell the start
    // defaults from values taken from the damaged file.
    Form->O2Grid->TpsMin = 12;
    Form->O2Grid->TpsMax = 243;
    Form->MeterMode = 2;
    CloseWindow();
    const QByteArray whole = Stored();
    // Offset of the final byte, the meter mode.
    const qsizetype last = whole.size() - 1;
    const auto with = [&](qsizetype at, const QByteArray& bytes) {
        // A copy of the good file with `bytes` written over it at `at`. Its length is unchanged,
        // so only a value check, not a short read, can reject it.
        return QByteArray(whole).replace(at, bytes.size(), bytes);
    };
    const auto int32 = [](int32_t v) {
        QByteArray b;
        // Little-endian encoding, as the file stores it: 256 becomes 00 01 00 00, and -256 becomes
        // 00 ff ff ff.
        for (int i = 0; i < 4; ++i) b.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
        return b;
    };
    QByteArray random(whole.size(), '\0');
    uint32_t seed = 20240607;
    // Each byte takes the top 8 bits of a 32-bit linear congruential step, so the "random" file is
    // the same on every run.
    for (char& b : random) b = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    // One case per field at its offset. "says" is what the message must name. It is empty for
    // random bytes, where any field may fail first. TpsMax 11 fails because the stored TpsMin is
    // 12, so the allowed range, 12..255, depends on the minimum read before it.
    const struct {
        const char* damage;
        QByteArray bytes;
        const char* says;  // the value named in the message
    } cases[] = {
        {"random bytes", random, ""},
        {"language 67", with(0, "\x43"), "language is 67, the program writes 0..1"},
        {"an O2 sensor the list lacks", with(1, "\x04"), "O2 sensor type is 4, the program writes 0..3, 255"},
        {"TPS units the list lacks", with(4, "\x02"), "TPS units is 2, the program writes 0..1, 255"},
        {"a radio byte of 2", with(5, "\x02"), "airflow meter voltage falling is 2"},
        {"pulsations above the box", with(6, int32(256)), "max. pulsations of MAF is 256, the program writes 0..255"},
        {"forced idle RPM above the box", with(18, int32(6001)), "forced idle RPM is 6001, the program writes 0..6000"},
        {"O2 offset below the box", with(30, int32(-256)), "O2 offset is -256, the program writes -255..255"},
        {"a chart flag of 2", with(34, int32(2)), "dashboard chart shown is 2, the program writes 0..1"},
        {"TpsMin 1,739,029,035", with(38, int32(1739029035)), "TPS range minimum is 1739029035"},
        {"TpsMax below TpsMin", with(42, int32(11)), "TPS range maximum is 11, the program writes 12..255"},
        {"an address that is none", with(3044, "UNKNOWN_ADDRES?"), "converter address is \"UNKNOWN_ADDRES?\""},
        {"meter mode 147", with(last, "\x93"), "meter mode is 147, the program writes 1..6"},
        {"meter mode 0", with(last, QByteArray(1, '\0')), "meter mode is 0"},
    };
    // The name the damaged file is kept under, config.cfg.bad according to the messages checked
    // below.
    const QString copy = DamagedCopyName(ConfigFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Same length as the good file, so these cases test value checks alone.
        ASSERT_EQ(c.bytes.size(), whole.size());
        Store(c.bytes);
        RecreateWindow();

        ASSERT_EQ(Dialogs.Messages().size(), 1);
        const QString message = Dialogs.Messages()[0];
        EXPECT_TRUE(message.startsWith("SaveLoadProgramState_LoadError_2:\nValue out of range\n"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("config.cfg is damaged (") + c.says)) << message.toStdString();
        // The message also carries the Russian line for the same damage.
        EXPECT_TRUE(message.contains(QString::fromUtf8("config.cfg поврежден ("))) << message.toStdString();
        EXPECT_TRUE(message.contains("kept in config.cfg.bad")) << message.toStdString();
        // The kept copy holds exactly the damaged bytes.
        EXPECT_EQ(Contents(copy), c.bytes);
        // Start defaults, not the stored 12..243 and meter mode 2.
        EXPECT_EQ(Form->LanguageCode, 0);
        EXPECT_EQ(Form->MeterMode, 1);
        EXPECT_EQ(Find<QLabel>("TpsMin_lbl")->text(), "Min=0");
        EXPECT_EQ(Find<QLabel>("TpsMax_lbl")->text(), "Max=255");
        // No box was given a value it would have had to clamp.
        EXPECT_EQ(Control<QDoubleSpinBox>("MafPulsations_nbox")->value(), 10);
        // The design values 10, 1500 and 0 show that no out-of-range value reached a box that
        // would have clamped it.
        EXPECT_EQ(Control<QDoubleSpinBox>("ForcedIdleRpm_nbox")->value(), 1500);
        EXPECT_EQ(Control<QDoubleSpinBox>("O2Offset_numbox")->value(), 0);

        CloseWindow();
        const QByteArray written = Stored();
        // The close writes only defaults: language 0, TPS range 0..255, meter mode 1. Nothing of
        // the damaged file is written back.
        EXPECT_EQ(written.mid(0, 1), QByteArray(1, '\0'));
        EXPECT_EQ(written.mid(38, 8), QByteArray::fromHex("00000000ff000000"));
        EXPECT_EQ(written.right(1), "\x01");
    }
}

TEST_F(ProgramState, ADamagedFileIsKeptBesideItBeforeTheCloseWritesItAnew)
{
    CreateWindow();
    Form->O2Grid->TpsMin = 12;
    Form->O2Grid->TpsMax = 243;
    Form->MeterMode = 2;
    CloseWindow();
    const QByteArray whole = Stored();
    const QString copy = DamagedCopyName(ConfigFileName);
    // Three cuts: the meter mode alone, a cut inside the grid block, and an address string with no
    // zero byte to end it.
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
        // An older copy is placed first, so the check can see the new copy replace it.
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
        // The close writes a whole new file of the usual length.
        EXPECT_EQ(Stored().size(), 3050 + 15 + platform::ToAnsi(Form->WorkFolder).size()) << "written anew";
        EXPECT_EQ(Contents(copy), c.bytes) << "the close leaves the copy alone";
    }

    // Where no copy can be kept, the message says that the file is written anew at the close.
    QFile::remove(copy);
    // A directory at the copy's name keeps the copy from being written. The message then says so,
    // and the directory is left in place.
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
    // A folder named taken.cfg with a file inside it, and a regular file "plain" that cannot serve
    // as a directory.
    ASSERT_TRUE(QDir().mkpath("taken.cfg"));
    Store("kept", "taken.cfg/inside");
    Store("a plain file", "plain");
    // Contents of a file under /proc before the cases run, to show a failed save there changed
    // nothing.
    const QByteArray procBefore = Contents("/proc/version");
    const struct {
        const char* where;
        QString name;
        // When `whole` is false, only the start is compared, because the system's own reason
        // follows it.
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
        // Cleared for each case, so each case must produce exactly one message.
        Dialogs.Clear();
        SaveProgramState(c.name);
        ASSERT_EQ(Dialogs.Messages().size(), 1);
        if (c.whole) EXPECT_EQ(Dialogs.Messages()[0], c.message);
        else EXPECT_TRUE(Dialogs.Messages()[0].startsWith(c.message)) << Dialogs.Messages()[0].toStdString();
    }
    EXPECT_EQ(Contents("taken.cfg/inside"), "kept");
    EXPECT_EQ(Contents("plain"), "a plain file");
    EXPECT_EQ(Contents("/proc/version"), procBefore);
    // The only regular file left in the current directory is "plain", so a failed save leaves no
    // temporary file behind.
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{"plain"}) << "no temporary file is left";
}

}  // namespace
