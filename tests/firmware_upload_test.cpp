// The firmware upload against the converter emulator: the image's blocks on the wire, the percent
// toasts, refused blocks, a silent converter, images refused before anything is sent, the link
// held meanwhile, and a close in the middle.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QBuffer>
#include <QFile>
#include <mutex>

namespace {

using emu::ConverterEmulator;
using testsupport::ProcessEvents;

const QString ConverterAddress = QStringLiteral("20:16:05:31:78:11");

// A block: N high byte, N low byte, N bytes of payload.
QByteArray Block(int n, char fill)
{
    QByteArray b;
    b.append(static_cast<char>(n >> 8)).append(static_cast<char>(n & 0xFF)).append(QByteArray(n, fill));
    return b;
}

// Hex text of bytes, pairs separated by the given text.
QByteArray HexText(const QByteArray& bytes, const QByteArray& separator)
{
    QByteArray text;
    for (char c : bytes) text += QByteArray(1, c).toHex().toUpper() + separator;
    return text;
}

class FirmwareUpload : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.05);
        TBTMethod::ClearReceiveStore();
        Converter = World.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
        CreateWindow();
        Dialogs.Clear();
        Form->FirmwareToastOn = [this](QString text) {
            std::lock_guard lock(Mutex);
            On << text;
            LockedDuringProgress = LockedDuringProgress && !Form->Menu_lay->isEnabled() &&
                                   !Form->Layout22->isEnabled() && !Form->Rectangle16->isEnabled();
            if (OnProgress) OnProgress();
        };
        Form->FirmwareToastOff = [this](QString text) {
            std::lock_guard lock(Mutex);
            Off << text;
        };
    }

    void TearDown() override
    {
        if (Form) kit::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); });
        WindowFixture::TearDown();
        TBTMethod::ClearReceiveStore();
    }

    void Connect()
    {
        ConnectToConverter();
    }

    QString ImageFile(const QByteArray& text, const char* name = "image.enc")
    {
        const QString path = Dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // The browser's answer for a firmware image, then the wait for the upload's end.
    void Upload(const QString& path)
    {
        FileChosenMessage chosen;
        chosen.Save = false;
        chosen.Ext = "enc";
        chosen.FileName = path;
        Form->Broadcaster->Broadcast(&chosen);
        ASSERT_TRUE(kit::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); }));
        ProcessEvents();
    }

    QList<QByteArray> Blocks() const
    {
        QList<QByteArray> blocks;
        for (const auto& c : Converter->Commands())
            if (c.Word == "block") blocks << c.Payload;
        return blocks;
    }
    bool Unlocked() const
    {
        return Form->Menu_lay->isEnabled() && Form->Layout22->isEnabled() && Form->Rectangle16->isEnabled();
    }

    sim::SimulatedBluetooth World;
    std::shared_ptr<ConverterEmulator> Converter;
    std::mutex Mutex;
    QStringList On, Off;
    bool LockedDuringProgress = true;
    bool ReadRefused = false;
    std::function<void()> OnProgress;
};

TEST(FirmwareImage, HexNumbersOfOneOrTwoDigitsUntilTheFirstThingThatIsNotOne)
{
    const struct {
        const char* text;
        const char* bytes;  // hex
    } cases[] = {
        {"0003A1b2C3", "0003a1b2c3"},
        {"00 03\r\n a1\tb2\n\nc3", "0003a1b2c3"},
        {"123", "1203"},
        {"1 2 F", "01020f"},
        {"0A0B then text 0C", "0a0b"},
        {"AB:CD", "ab"},
        {"", ""},
        {"  \n", ""},
        {"xyz", ""},
    };
    for (const auto& c : cases) {
        QByteArray text(c.text);
        QBuffer file(&text);
        file.open(QIODevice::ReadOnly);
        bool oversized = true;
        EXPECT_EQ(UpdateThread::DecodeImage(file, &oversized).toHex(), QByteArray(c.bytes)) << c.text;
        EXPECT_FALSE(oversized);
    }
}

TEST_F(FirmwareUpload, SendsFiudThenEachBlockAsStoredWithThePercentBeforeEachAndEndsWithSuccess)
{
    Connect();
    // 125 + 875 bytes: the second block's toast shows 12.5 % as 12.
    const QByteArray image = Block(123, '\x5A') + Block(873, '\xA5');
    OnProgress = [this] {
        // The link is held: a settings read is refused and an apply held, then dropped.
        if (On.size() == 1) {
            ReadRefused = !Form->SettingsTable->ReadFromConverter();
            Form->SettingsTable->SendApply(Table::SettingsBlock(Form->SettingsTable->Settings));
        }
    };
    Upload(ImageFile(HexText(image, " ") + "\r\n; image ends here"));

    EXPECT_EQ(Blocks(), (QList<QByteArray>{Block(123, '\x5A'), Block(873, '\xA5')}));
    const QByteArray received = Converter->Received();
    EXPECT_TRUE(received.endsWith("fiud" + image)) << received.size();
    EXPECT_EQ(On, (QStringList{"0%", "12%"}));
    EXPECT_EQ(Off, QStringList{"100%"});
    EXPECT_TRUE(LockedDuringProgress);
    EXPECT_TRUE(ReadRefused);
    EXPECT_EQ(Dialogs.Messages(), (QStringList{Table::BusyText(TLinkJob::FirmwareUpload), UpdateThread::SuccessText}));
    EXPECT_TRUE(Unlocked());
    EXPECT_TRUE(Form->BtMethod->Connected);
    kit::PumpFor(100);
    EXPECT_EQ(Converter->CountOf("fiub"), 0) << "nothing follows the last block";
}

TEST_F(FirmwareUpload, ARefusedBlockGoesAgainUpToFourSendsThenTheUploadFails)
{
    const struct {
        int refusals;
        int sends;
        QString message;
        bool connected;
    } cases[] = {{3, 5, UpdateThread::SuccessText, true}, {4, 4, UpdateThread::CrcErrorText, false}};
    Connect();
    for (const auto& c : cases) {
        auto faults = Converter->GetFaults();
        faults.RefuseBlocks = c.refusals;
        Converter->SetFaults(faults);
        On.clear();
        Dialogs.Clear();
        const int before = static_cast<int>(Blocks().size());
        Form->BtMethod->Connected = true;
        // A new session on the converter's side (it counts its refusals from there): the
        // emulator ends a firmware session after 3 s of program time, and never before 1 s.
        platform::Sleep(3500);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        Upload(ImageFile(HexText(Block(2, '\x01') + Block(3, '\x02'), "")));

        const QList<QByteArray> blocks = Blocks().mid(before);
        EXPECT_EQ(blocks.size(), c.sends) << c.refusals;
        EXPECT_EQ(blocks.count(Block(2, '\x01')), 4) << "the refused block goes again as it was";
        QStringList expected(4, "0%");
        if (c.sends == 5) expected << "44%";  // 4 of 9 bytes
        EXPECT_EQ(On, expected) << c.refusals;
        EXPECT_EQ(Dialogs.Messages(), QStringList{c.message}) << c.refusals;
        EXPECT_EQ(bool(Form->BtMethod->Connected), c.connected) << c.refusals;
        EXPECT_TRUE(Form->Rxtx->ConverterConnected) << "only the link's flag goes";
        EXPECT_TRUE(Unlocked());
    }
}

TEST_F(FirmwareUpload, ASilentConverterEndsTheUploadAfterTheFirstBlockWithoutAResend)
{
    Connect();
    auto faults = Converter->GetFaults();
    faults.Silent = true;
    Converter->SetFaults(faults);
    Upload(ImageFile(HexText(Block(4, '\x33') + Block(4, '\x44'), "\n")));

    EXPECT_EQ(Blocks(), QList<QByteArray>{Block(4, '\x33')});
    EXPECT_EQ(On, QStringList{"0%"});
    EXPECT_TRUE(Off.isEmpty());
    EXPECT_EQ(Dialogs.Messages(), QStringList{UpdateThread::NoResponseText});
    EXPECT_FALSE(Form->BtMethod->Connected);
    EXPECT_TRUE(Unlocked());
}

TEST_F(FirmwareUpload, ImagesThatCannotBeSentAreRefusedBeforeAnythingGoesOut)
{
    Connect();
    const struct {
        const char* name;
        QByteArray text;
        const char* says;
    } cases[] = {
        {"empty", "", "holds no image"},
        {"not hex", "Image v2", "holds no image"},
        {"one byte", "7", "runs past the end"},
        {"short block", "00 05 01 02", "runs past the end"},
        {"short last block", "0001AA 0003BBCC", "block at byte 3"},
        {"too large", QByteArray(2 * (UpdateThread::MaxFirmwareImage + 1), 'F'), "larger than 262144"},
    };
    for (const auto& c : cases) {
        Dialogs.Clear();
        Upload(ImageFile(c.text));
        ASSERT_EQ(Dialogs.Messages().size(), 1) << c.name;
        const QString message = Dialogs.Messages()[0];
        EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains("В конвертер ничего не отправлено")) << c.name;
        EXPECT_TRUE(Unlocked()) << c.name;
    }
    Dialogs.Clear();
    Upload(Dir.path() + "/missing.enc");
    EXPECT_EQ(Dialogs.Messages(), QStringList{UpdateThread::FileNotFoundText});

    Form->Rxtx->ConverterConnected = false;
    Dialogs.Clear();
    Upload(ImageFile(HexText(Block(1, '\x01'), "")));
    EXPECT_EQ(Dialogs.Messages(), QStringList{Table::NotConnectedText});

    Form->Rxtx->ConverterConnected = true;
    Form->Rxtx->PortIdle = false;  // live data holds the link
    Dialogs.Clear();
    Upload(ImageFile(HexText(Block(1, '\x01'), "")));
    EXPECT_EQ(Dialogs.Messages(), QStringList{Table::DataloggerBusyText});
    Form->Rxtx->PortIdle = true;

    EXPECT_EQ(Converter->CountOf("fiud"), 0);
    EXPECT_TRUE(On.isEmpty());
    EXPECT_TRUE(Unlocked());
}

TEST_F(FirmwareUpload, ClosingTheWindowWaitsForTheUploadToEnd)
{
    Connect();
    QByteArray image;
    for (int i = 0; i < 4; ++i) image += Block(16, static_cast<char>(i));
    OnProgress = [this] {
        if (On.size() == 1) platform::ui::Queue([this] { CloseWindow(); });
    };
    const QString path = ImageFile(HexText(image, " "));
    FileChosenMessage chosen;
    chosen.Save = false;
    chosen.Ext = "enc";
    chosen.FileName = path;
    Form->Broadcaster->Broadcast(&chosen);
    ASSERT_TRUE(kit::PumpUntil([&] { return !Form->isVisible(); }));
    EXPECT_FALSE(Form->SettingsTable->LinkJobRunning()) << "the close returned before the upload ended";
    EXPECT_EQ(Blocks().size(), 4);
    EXPECT_EQ(Dialogs.Messages(), QStringList{UpdateThread::SuccessText});
}

}  // namespace

namespace {

TEST_F(FirmwareUpload, ALinkThatDropsMidwayEndsTheUploadAndFreesTheWindow)
{
    Connect();
    QByteArray image;
    for (int i = 0; i < 4; ++i) image += Block(8, static_cast<char>(i));
    OnProgress = [this] {
        if (On.size() == 2) Converter->DropLink();
    };
    Upload(ImageFile(HexText(image, "")));

    // The second block's send fails: the upload ends there. That is no missing reply (which
    // clears the link's flag and says the converter does not answer), and no success.
    EXPECT_EQ(Blocks(), QList<QByteArray>{Block(8, 0)});
    EXPECT_EQ(On, (QStringList{"0%", "25%"}));
    EXPECT_FALSE(Dialogs.Messages().contains(UpdateThread::SuccessText));
    EXPECT_FALSE(Dialogs.Messages().contains(UpdateThread::NoResponseText));
    EXPECT_TRUE(Form->BtMethod->Connected);
    EXPECT_TRUE(Unlocked());
    EXPECT_TRUE(kit::PumpUntil([] { return platform::WorkerThread::RunningCount() == 0; }, 5000));
}

}  // namespace
