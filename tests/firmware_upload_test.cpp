// The firmware upload against the converter emulator: the image's blocks on the wire, the percent
// toasts, refused blocks, a silent converter, images refused before anything is sent, the link
// held meanwhile, refusal during live data, a link that drops, and a close in the middle.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "shell/Language.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <mutex>

namespace {

using testsupport::ConverterEmulator;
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
        if (Form) testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); });
        TearDownWithLink();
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
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); }));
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

    testsupport::SimulatedBluetooth World;
    std::shared_ptr<ConverterEmulator> Converter;
    std::mutex Mutex;
    QStringList On, Off;
    bool LockedDuringProgress = true;
    bool ReadRefused = false;
    std::function<void()> OnProgress;
};

TEST(FirmwareImage, HexNumbersOfOneOrTwoDigitsUntilTheFirstThingThatIsNotOne)
{
    using namespace Qt::Literals::StringLiterals;
    const struct {
        QByteArray text;
        const char* bytes;  // hex
        qint64 strayAt;     // the first character after the numbers that is not white space
    } cases[] = {
        {"0003A1b2C3", "0003a1b2c3", -1},
        {"00 03\r\n a1\tb2\n\nc3 \r\n", "0003a1b2c3", -1},
        {"123", "1203", -1},
        {"1 2 F", "01020f", -1},
        {"0A0B then text 0C", "0a0b", 5},
        {"00 02 AB CD xyz 01", "0002abcd", 12},
        {"AB:CD", "ab", 2},
        {"1G", "01", 1},
        {"", "", -1},
        {"  \n", "", -1},
        {"xyz", "", 0},
        // A DOS end-of-file byte and NUL padding may end the file; nothing else may follow them.
        {"0001AA\x1A", "0001aa", -1},
        {"0001AA\r\n\x1A", "0001aa", -1},
        {"0001AA\0\0\0\0"_ba, "0001aa", -1},
        {"0001AA\r\n\x1A\0\0 \n"_ba, "0001aa", -1},
        {"0001AA\x1A" "01", "0001aa", 6},
        {"0001AA\0\0 xyz"_ba, "0001aa", 6},
        {"0001AA\0" "0001BB"_ba, "0001aa", 6},
    };
    for (const auto& c : cases) {
        QByteArray text(c.text);
        QBuffer file(&text);
        file.open(QIODevice::ReadOnly);
        const UpdateThread::Image image = UpdateThread::DecodeImage(file);
        EXPECT_EQ(image.Bytes.toHex(), QByteArray(c.bytes)) << c.text.toHex(' ').toStdString();
        EXPECT_EQ(image.StrayAt, c.strayAt) << c.text.toHex(' ').toStdString();
        EXPECT_FALSE(image.Oversized);
    }
}

TEST_F(FirmwareUpload, SendsFiudThenEachBlockAsStoredWithThePercentBeforeEachAndEndsWithSuccess)
{
    Connect();
    // 125 + 875 bytes: the second block's toast shows 12.5 % as 12.
    const QByteArray image = Block(123, '\x5A') + Block(873, '\xA5');
    OnProgress = [this] {
        // The link is held: a settings read, an apply, a live command and a live start are
        // refused, each with the upload's message.
        if (On.size() == 1) {
            ReadRefused = !Form->SettingsTable->ReadFromConverter();
            Form->SettingsTable->SendApply(Table::SettingsBlock(Form->SettingsTable->Settings));
            Form->SettingsTable->SendTabToRam();
            Form->StartStop_rectClick(Form->StartStop_rect);
        }
    };
    Upload(ImageFile(HexText(image, " ") + "\r\n"));

    EXPECT_EQ(Blocks(), (QList<QByteArray>{Block(123, '\x5A'), Block(873, '\xA5')}));
    const QByteArray received = Converter->Received();
    EXPECT_TRUE(received.endsWith("fiud" + image)) << received.size();
    EXPECT_EQ(On, (QStringList{"0%", "12%"}));
    EXPECT_EQ(Off, QStringList{"100%"});
    EXPECT_TRUE(LockedDuringProgress);
    EXPECT_TRUE(ReadRefused);
    const QString busy = Table::BusyText(TLinkJob::FirmwareUpload);
    EXPECT_EQ(Dialogs.Messages(), (QStringList{busy, busy, busy, busy, UpdateThread::SuccessText}));
    EXPECT_TRUE(shell::IsShown(Form->Start_img)) << "no live data was started";
    EXPECT_TRUE(Unlocked());
    EXPECT_TRUE(Form->BtMethod->Connected);
    testsupport::PumpFor(100);
    EXPECT_TRUE(Converter->Received().endsWith(image)) << "nothing follows the last block";
}

// The converter starts its loader after "fiud" and answers each block with its verdict and then
// its prompt: the upload gives it the pause and the drains it needs, and waits no longer. The
// upper bounds leave 500 ms over what the upload owes, as much as one more drain would add; what
// holds up the upload's thread, the window's thread that shows the percent or the converter's
// thread counts against them, and a heavily loaded machine was seen to hold one up for 0.65 s.
// Stretched twofold, the 500 ms are a second of real time.
TEST_F(FirmwareUpload, PausesAfterItsCommandAndDrainsBeforeEachBlockAndNoLonger)
{
    testsupport::ScopedTimeScale stretched{2.0};
    Connect();
    const QByteArray first = Block(3, '\x21');
    const QByteArray second = Block(5, '\x42');
    Upload(ImageFile(HexText(first + second, " ")));

    EXPECT_EQ(Dialogs.Messages(), QStringList{UpdateThread::SuccessText});
    EXPECT_EQ(Blocks(), (QList<QByteArray>{first, second}));
    EXPECT_EQ(Converter->LostBytes(), 0);
    const double start = Converter->QuietBeforeMs(first);
    EXPECT_GE(start, 800) << "300 ms after the command, then the drain";
    EXPECT_LT(start, 1300);
    const double next = Converter->QuietBeforeMs(second);
    EXPECT_GE(next, 500) << "the drain after the answer";
    EXPECT_LT(next, 1000);
}

TEST_F(FirmwareUpload, ARefusedBlockGoesAgainUpToFourSendsThenTheUploadFails)
{
    const QByteArray first = Block(2, '\x01');
    const QByteArray second = Block(3, '\x02');
    const struct {
        const char* name;
        int refuseFirst;  // the first n sends of the upload are refused
        int refuseEach;   // every block is refused n times, then accepted
        QList<QByteArray> sends;
        QStringList toasts;
        QString message;
        bool connected;
    } cases[] = {
        {"the first block refused three times", 3, 0, {first, first, first, first, second},
         {"0%", "0%", "0%", "0%", "44%"},  // 4 of 9 bytes
         UpdateThread::SuccessText, true},
        // Refusals of different blocks never add up: each acceptance starts the count again.
        {"each block refused three times", 0, 3, {first, first, first, first, second, second, second, second},
         {"0%", "0%", "0%", "0%", "44%", "44%", "44%", "44%"}, UpdateThread::SuccessText, true},
        {"the first block refused four times", 4, 0, {first, first, first, first}, {"0%", "0%", "0%", "0%"},
         UpdateThread::CrcErrorText, false},
    };
    for (const auto& c : cases) {
        // A link of its own: the converter's loader counts from its start.
        Converter->DropLink();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Converter->OpenConnections() == 0; }));
        TBTMethod::ClearReceiveStore();
        Connect();
        ConverterEmulator::Faults faults;
        faults.RefuseBlocks = c.refuseFirst;
        faults.RefuseEachBlock = c.refuseEach;
        Converter->SetFaults(faults);
        On.clear();
        Dialogs.Clear();
        const qsizetype before = Blocks().size();
        Upload(ImageFile(HexText(first + second, "")));

        EXPECT_EQ(Blocks().mid(before), c.sends) << c.name;
        EXPECT_EQ(On, c.toasts) << c.name;
        EXPECT_EQ(Dialogs.Messages(), QStringList{c.message}) << c.name;
        EXPECT_EQ(bool(Form->BtMethod->Connected), c.connected) << c.name;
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
        {"text after a whole block", "00 02 AB CD xyz 01", "(at character 13 of the file)"},
        {"text after the last block", "0001AA\n0001BB\n-- end --\n", "after 6 bytes of image"},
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

    EXPECT_EQ(Converter->CountOf("fiud"), 0);
    EXPECT_TRUE(On.isEmpty());
    EXPECT_TRUE(Unlocked());
}

// The frame reader gives the link back between frames; live data holds it from its start to the
// end of its reader.
TEST_F(FirmwareUpload, AnUploadWhileLiveDataStreamsIsRefusedEveryTimeAndSendsNothing)
{
    Connect();
    const QString path = ImageFile(HexText(Block(2, '\x01'), ""));
    Form->StartStop_rectClick(Form->StartStop_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->SampleCount() > 0; }));
    const auto refused = [&](const char* when) {
        for (int i = 0; i < 10; ++i) {
            Dialogs.Clear();
            Upload(path);
            ASSERT_EQ(Dialogs.Messages(), QStringList{Table::DataloggerBusyText}) << when << " " << i;
            ASSERT_TRUE(Unlocked()) << when << " " << i;
        }
    };
    refused("while frames are read");
    Form->Logger->ReadChannels([&](const TLogChannels&) {
        // The reader waits here to append its frame: it has given the link back, between frames.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Rxtx->PortIdle.load(); }));
        refused("between two frames");
    });
    EXPECT_EQ(Converter->CountOf("fiud"), 0);
    EXPECT_TRUE(On.isEmpty());
    const std::size_t samples = Form->Logger->SampleCount();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->SampleCount() > samples + 10; })) << "live data goes on";

    // Stopped, and its reader ended: the same file goes up.
    Form->StartStop_rectClick(Form->StartStop_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->Logger->LiveRunning(); }));
    Dialogs.Clear();
    Upload(path);
    EXPECT_EQ(Dialogs.Messages(), QStringList{UpdateThread::SuccessText});
    EXPECT_EQ(Blocks(), QList<QByteArray>{Block(2, '\x01')});
}

// What of the close's notice the user could not read; empty when it shows both languages whole.
QString NoticeProblem(const TTabbedForm& form)
{
    const QWidget* panel = form.CloseNotice_rect;
    const QLabel* label = form.CloseNotice_txt;
    if (!shell::IsShown(panel) || !label->isVisible()) return QStringLiteral("the notice is not shown");
    for (const QString& sentence :
         {QStringLiteral("The firmware is being uploaded: the program will close by itself when the upload ends"),
          QStringLiteral("Идет загрузка прошивки: программа закроется сама, когда загрузка закончится")})
        if (!label->text().contains(sentence)) return QStringLiteral("the notice lacks \"%1\"").arg(sentence);
    if (!form.rect().contains(panel->geometry())) return QStringLiteral("the panel lies outside the window");
    if (!panel->rect().contains(label->geometry())) return QStringLiteral("the text lies outside its panel");
    if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("the wrapped text needs %1 px of %2 px")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height());
    return QString();
}

// A close during an upload never cuts it: the window says at once, in both languages whichever one
// the window shows, that it closes when the upload ends, keeps the percent in view and then closes
// by itself. A success needs no answer; a failure is still told, and a link lost under the upload
// reconnects nothing.
struct CloseDuringUploadCase {
    const char* name;  // ends the test's name
    int language;      // LanguageCode: 0 Russian, 1 English
    bool silent;       // the converter answers no block
    bool dropLink;     // the link goes before the second block
    QStringList toasts;
    QStringList boxes;
};

void PrintTo(const CloseDuringUploadCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringUpload : public FirmwareUpload, public ::testing::WithParamInterface<CloseDuringUploadCase> {};

TEST_P(CloseDuringUpload, SaysAtOnceThatItWaitsAndClosesByItselfAtTheEnd)
{
    const CloseDuringUploadCase& c = GetParam();
    Form->LanguageCode = c.language;
    SetLanguage(c.language);
    Connect();
    if (c.silent) {
        auto faults = Converter->GetFaults();
        faults.Silent = true;
        Converter->SetFaults(faults);
    }
    QByteArray image;
    for (int i = 0; i < 4; ++i) image += Block(16, static_cast<char>(i));
    QString noticeProblem = QStringLiteral("no close was tried during the upload");
    bool noticeClearOfToast = false, stillOpen = true;
    const auto closeAndLook = [this, &noticeProblem, &noticeClearOfToast, &stillOpen] {
        Form->close();
        stillOpen = stillOpen && Form->isVisible();
        noticeProblem = NoticeProblem(*Form);
        noticeClearOfToast = !Form->CloseNotice_rect->geometry().intersects(Form->ToastLayout->geometry());
    };
    OnProgress = [&] {
        // A close at the first block, and a second one at the next.
        if (On.size() <= 2) platform::ui::Queue(closeAndLook);
        if (On.size() == 2 && c.dropLink) Converter->DropLink();
    };
    FileChosenMessage chosen;
    chosen.Save = false;
    chosen.Ext = "enc";
    chosen.FileName = ImageFile(HexText(image, " "));
    Form->Broadcaster->Broadcast(&chosen);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->isVisible(); }));

    EXPECT_TRUE(stillOpen) << "a close during the upload closed the window";
    EXPECT_TRUE(noticeProblem.isEmpty()) << "the notice at once: " << noticeProblem.toStdString();
    EXPECT_TRUE(noticeClearOfToast) << "the notice hides the percent";
    EXPECT_FALSE(Form->SettingsTable->LinkJobRunning()) << "the window closed before the upload ended";
    EXPECT_EQ(On, c.toasts);
    EXPECT_EQ(Dialogs.Messages(), c.boxes);
    EXPECT_FALSE(Form->TimerBT.Enabled()) << "a reconnection was started";
    EXPECT_FALSE(testsupport::FileBytes(ConfigFileName).isEmpty()) << "the close did not save the program state";
}

INSTANTIATE_TEST_SUITE_P(
    FirmwareUpload, CloseDuringUpload,
    ::testing::Values(CloseDuringUploadCase{"Success", 1, false, false, {"0%", "25%", "50%", "75%"}, {}},
                      CloseDuringUploadCase{"SilentConverter", 0, true, false, {"0%"}, {UpdateThread::NoResponseText}},
                      CloseDuringUploadCase{"LinkLost",
                                            1,
                                            false,
                                            true,
                                            {"0%", "25%"},
                                            {UpdateThread::FailedText(UpdateThread::LinkLostReason,
                                                                      UpdateThread::LinkLostReasonRu)}}),
    [](const ::testing::TestParamInfo<CloseDuringUploadCase>& info) { return std::string(info.param.name); });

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
    // says the converter does not answer) and no silent end: the box says the upload broke off
    // on a lost link and must be run again, and the percent toast fades. The link counts as
    // lost, as any link lost under a command: the window reconnects.
    EXPECT_EQ(Blocks(), QList<QByteArray>{Block(8, 0)});
    EXPECT_EQ(On, (QStringList{"0%", "25%"}));
    EXPECT_EQ(Off, QStringList{""});
    EXPECT_EQ(Dialogs.Messages(),
              QStringList{UpdateThread::FailedText(UpdateThread::LinkLostReason, UpdateThread::LinkLostReasonRu)});
    EXPECT_FALSE(Form->BtMethod->Connected);
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    EXPECT_TRUE(Form->TimerBT.Enabled());
    EXPECT_TRUE(Unlocked());
    EXPECT_TRUE(testsupport::PumpUntil([] { return platform::WorkerThread::RunningCount() == 0; }, 5000));
}

}  // namespace
