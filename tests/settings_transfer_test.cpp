// Settings against the converter emulator: the read on connection and from the read button, the
// editor's apply on the wire, and the store with its echoes, progress, read-back and failures.
#include "link/RXTX.h"
#include "platform/Time.h"
#include "link/bluetooth/BTConfig.h"
#include "settings/SettingsEditor.h"
#include "settings/Table.h"
#include "shell/SettingsWidgets.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <map>
#include <mutex>

namespace {

using testsupport::ConverterEmulator;
using testsupport::ProcessEvents;
using Words = Table::Words;

const QString ConverterAddress = QStringLiteral("20:16:05:31:78:11");

// The words the emulated converter holds: every kind of value, a negative angle offset included.
const Words StoredWords{51, 900, 867, 150, 10, 200, 230, 880, 990, 995, 867, 20, 934, 895, -125};

ConverterEmulator::Words ToEmulator(const Words& w)
{
    ConverterEmulator::Words out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = w[i];
    return out;
}

Words FromEmulator(const ConverterEmulator::Words& w) { return Words(w.begin(), w.end()); }

QByteArray Block(const Words& w) { return Table::SettingsBlock(w); }

class SettingsOnConverter : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.2);
        TBTMethod::ClearReceiveStore();
        Converter = World.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
        Converter->SetSettings(ToEmulator(StoredWords));
        CreateWindow();
        Dialogs.Clear();
    }

    void TearDown() override
    {
        // Nothing may still run against the window that goes away.
        testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); });
        TearDownWithLink();
    }

    // The handshake, then the link flags and the model's link as BusConnected sets them, without
    // the read that follows it.
    void Connect()
    {
        ConnectToConverter();
    }
    // The handshake, then BusConnected through the bus as the link sends it: the window binds
    // the model and starts the read button's animation, at whose end the settings are read.
    void ConnectAndRead()
    {
        ASSERT_NE(Form->BtMethod->GetPairedDevices(), nullptr);
        ASSERT_TRUE(Form->BtMethod->TryConnectServices(0));
        Form->BtMethod->Connected = true;
        BusMessage connected{BusConnected};
        Form->Broadcaster->Broadcast(&connected);
        Clock->Advance(400);
        ProcessEvents();
    }

    // A tap on a window button and the end of its animation.
    void Press(shell::TRect* button)
    {
        Form->ReadTab_rectClick(button);
        Clock->Advance(400);
    }

    void MouseTo(QWidget* w, QEvent::Type type)
    {
        QMouseEvent e(type, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    // The payloads of the apply commands the converter got.
    QList<QByteArray> Applies() const
    {
        QList<QByteArray> payloads;
        for (const auto& c : Converter->Commands())
            if (c.Word == "fiub") payloads << c.Payload;
        return payloads;
    }
    // Waits until the converter has seen n apply commands (or a while has passed).
    bool WaitApplies(int n)
    {
        return testsupport::PumpUntil([&] { return Applies().size() >= n; }, 3000);
    }

    // Records the texts the store hands to the toasts (from the worker or the UI thread) and
    // passes them on to the window's toasts.
    void RecordToasts(std::function<void(const QString&)> onProgress = {})
    {
        Table& t = *Form->SettingsTable;
        auto progress = t.OnProgress;
        auto message = t.OnMessage;
        t.OnProgress = [this, progress, onProgress](QString text) {
            {
                std::lock_guard lock(ToastMutex);
                ProgressTexts << text;
            }
            if (onProgress) onProgress(text);
            progress(text);
        };
        t.OnMessage = [this, message](QString text) {
            {
                std::lock_guard lock(ToastMutex);
                MessageTexts << text;
            }
            message(text);
        };
    }
    QStringList Progress()
    {
        std::lock_guard lock(ToastMutex);
        return ProgressTexts;
    }
    QStringList Messages()
    {
        std::lock_guard lock(ToastMutex);
        return MessageTexts;
    }
    // Between the cases of a table: no box or toast text of the case before.
    void ForgetBoxesAndToasts()
    {
        Dialogs.Clear();
        std::lock_guard lock(ToastMutex);
        ProgressTexts.clear();
        MessageTexts.clear();
    }
    void StoreAndWait()
    {
        Press(Form->DashWriteTab_rect);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); }));
        ProcessEvents();
    }

    Words& W() { return Form->SettingsTable->Settings; }

    testsupport::SimulatedBluetooth World;
    std::shared_ptr<ConverterEmulator> Converter;
    std::mutex ToastMutex;
    QStringList ProgressTexts;
    QStringList MessageTexts;
};

QStringList Series(const QString& prefix, std::initializer_list<int> numbers)
{
    QStringList texts;
    for (int n : numbers) texts << prefix + QString::number(n) + "%";
    return texts;
}

// The texts of the wait for the stored words: count x 100 div 14 for counts that rise with every
// receive up to the last count.
bool IsWaitProgress(const QStringList& texts, int lastCount)
{
    int count = 0;
    for (const QString& text : texts) {
        do {
            ++count;
        } while (count <= lastCount && text != QString("EEPROM %1%").arg(count * 100 / 14));
        if (count > lastCount) return false;
    }
    return count == lastCount;
}

// ---- reading --------------------------------------------------------------------------------

TEST_F(SettingsOnConverter, TheFirstReadAfterConnectingShowsTheWordsAndAppliesThemOnce)
{
    platform::testing::SetTimeScale(0.3);  // room for the emulator's wake-up in the measured quiet
    ConnectAndRead();
    ASSERT_TRUE(WaitApplies(1));

    EXPECT_GE(Converter->QuietBeforeMs("fiusfiur"), 500.0);
    const QList<QByteArray> words = Converter->CommandWords();
    ASSERT_GE(words.size(), 2);
    EXPECT_EQ(words.mid(words.size() - 2), (QList<QByteArray>{"fiusfiur", "fiub"}));
    EXPECT_EQ(Applies(), QList<QByteArray>{Block(StoredWords)});

    EXPECT_EQ(W(), StoredWords);
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, StoredWords);
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 0);
    EXPECT_EQ(Form->RbAlpha->text(), "α°=-12.5");
    EXPECT_EQ(Form->RB_OUT1_MIN->text(), "Min=0.249V");
    EXPECT_EQ(Form->RB_OUT_WOT_MAX_ANGLE->text(), "Max°=89.5°");
    EXPECT_EQ(Form->MsgText->text(), "OK");
    EXPECT_TRUE(Dialogs.Messages().isEmpty());

    // A second read with "Mine" still chosen sends no apply.
    Press(Form->DashReadTab_rect);
    testsupport::PumpFor(100);
    EXPECT_EQ(Converter->CountOf("fiusfiur"), 2);
    EXPECT_EQ(Applies().size(), 1);
}

TEST_F(SettingsOnConverter, AReadWhileAPresetIsShownReturnsToMineWithTheWordsRead)
{
    Connect();
    Form->SettingsCombo->setCurrentIndex(1);
    ASSERT_TRUE(WaitApplies(1));
    Press(Form->DashReadTab_rect);
    ASSERT_TRUE(WaitApplies(2));
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 0);
    EXPECT_EQ(W(), StoredWords);
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, StoredWords);
    EXPECT_EQ(Applies().last(), Block(StoredWords));
}

TEST_F(SettingsOnConverter, AFailedReadKeepsTheWordsTheBackupAndThePresetAndEndsWithoutOk)
{
    Connect();
    Form->SettingsCombo->setCurrentIndex(2);
    ASSERT_TRUE(WaitApplies(1));
    const Words shown = W();
    Form->SettingsTable->SettingsBackup = Words(15, 42);  // the user's own words

    ConverterEmulator::Faults silent;
    silent.Silent = true;
    Converter->SetFaults(silent);
    Press(Form->DashReadTab_rect);
    ProcessEvents();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Обновите прошивку!/Please update firmware!"});
    EXPECT_EQ(W(), shown);
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, Words(15, 42));
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 2);
    EXPECT_EQ(Form->MsgText->text(), "") << "the sticky Reading... fades out empty";
    Clock->Advance(1000);
    EXPECT_DOUBLE_EQ(shell::Opacity(Form->ToastLayout), 0.0);
    testsupport::PumpFor(50);
    EXPECT_EQ(Applies().size(), 1);

    // A dropped link: a lost link, told as such, nothing else.
    Converter->SetFaults({});
    Converter->DropLink();
    Dialogs.Clear();
    Press(Form->DashReadTab_rect);
    ProcessEvents();
    EXPECT_EQ(Dialogs.Messages(), QStringList{TRXTX::LinkLostText});
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, Words(15, 42));
    EXPECT_EQ(Form->MsgText->text(), "");
}

// Each receive of the read waits 2000 ms: a whole reply that comes within them is taken, a later
// one or one a byte short is not.
TEST_F(SettingsOnConverter, TheReadTakesAWholeReplyWithinTwoSecondsAndNothingLessOrLater)
{
    Connect();
    const struct {
        const char* name;
        int delayMs;
        int replyBytes;
        bool read;
    } cases[] = {
        {"1400 ms late", 1400, -1, true},
        {"one byte short", 0, 29, false},
        {"3200 ms late", 3200, -1, false},  // last: its reply comes after the case has ended
    };
    for (const auto& c : cases) {
        ConverterEmulator::Faults faults;
        faults.ReplyDelayMs = c.delayMs;
        faults.SettingsReplyBytes = c.replyBytes;
        Converter->SetFaults(faults);
        W() = Words(15, 7);
        Dialogs.Clear();
        EXPECT_EQ(Form->SettingsTable->ReadFromConverter(), c.read) << c.name;
        EXPECT_EQ(W(), c.read ? StoredWords : Words(15, 7)) << c.name;
        EXPECT_EQ(Dialogs.Messages(), c.read ? QStringList{} : QStringList{Table::UpdateFirmwareText}) << c.name;
    }
}

// ---- the editor on the wire ---------------------------------------------------------------------

struct EditorCase {
    const char* name;
    QAbstractButton* (*control)(TTabbedForm&);
    bool plus;
    std::map<int, int> before;  // changes to the stored words before the tap
    std::map<int, int> after;   // what the tap changes
};

#define CONTROL(name) [](TTabbedForm& f) -> QAbstractButton* { return f.name; }

TEST_F(SettingsOnConverter, EachTapAppliesAllFifteenWordsOnRelease)
{
    ConnectAndRead();
    ASSERT_TRUE(WaitApplies(1));
    const EditorCase cases[] = {
        {"angle offset +", CONTROL(RbAlpha), true, {}, {{14, -124}}},
        {"angle offset - at its limit", CONTROL(RbAlpha), false, {}, {}},
        {"angle offset + at its limit", CONTROL(RbAlpha), true, {{14, 125}}, {}},
        {"out1 level +", CONTROL(RB_OUT1), true, {}, {{1, 901}}},
        {"out1 level + lifts out1 max", CONTROL(RB_OUT1), true, {{1, 995}}, {{1, 996}, {9, 996}}},
        {"out1 min -", CONTROL(RB_OUT1_MIN), false, {}, {{0, 50}}},
        {"out1 min + stops at out1 level", CONTROL(RB_OUT1_MIN), true, {{0, 900}}, {}},
        {"knee angle + stops at 30 degrees", CONTROL(RbHyst2), true, {{6, 300}}, {}},
        {"out2 start + pushes the wot angle", CONTROL(Alpha2RB), true, {{3, 880}}, {{3, 881}, {7, 881}}},
        {"wot angle + pushes the max angle", CONTROL(RB_AlphaWot), true, {{13, 880}}, {{7, 881}, {13, 882}}},
        {"wot level - stops at out2 min", CONTROL(RB_OUT2), false, {{12, 20}}, {}},
        {"out2 max -", CONTROL(Track2MaxRB), false, {}, {{8, 989}}},
        {"out1 max - pulls out1 level", CONTROL(Track1MaxRB), false, {{9, 900}}, {{1, 899}, {9, 899}}},
        {"max angle + stops at 90 degrees", CONTROL(RB_OUT_WOT_MAX_ANGLE), true, {{13, 900}}, {}},
        {"out2 min + stops at the wot level", CONTROL(Track2MinRB), true, {{11, 934}}, {}},
    };
    int applies = 1;
    for (const EditorCase& k : cases) {
        Words start = StoredWords;
        for (const auto& [i, v] : k.before) start[static_cast<size_t>(i)] = static_cast<int16_t>(v);
        W() = start;
        k.control(*Form)->setChecked(true);
        Tap(k.plus ? static_cast<QWidget*>(Form->PlusBtn) : Form->MinusBtn);
        Words expected = start;
        for (const auto& [i, v] : k.after) expected[static_cast<size_t>(i)] = static_cast<int16_t>(v);
        EXPECT_EQ(W(), expected) << k.name;
        ASSERT_TRUE(WaitApplies(++applies)) << k.name;
        EXPECT_EQ(Applies().last(), Block(expected)) << k.name;
        EXPECT_EQ(Form->SettingsTable->SettingsBackup, expected) << "Mine is backed up on release: " << k.name;
        testsupport::PumpFor(60);  // a pause between two commands, as between two taps
    }
}

TEST_F(SettingsOnConverter, AHeldButtonStepsWithoutSendingAndAppliesOnceWhenReleased)
{
    ConnectAndRead();
    ASSERT_TRUE(WaitApplies(1));
    Form->RB_OUT2->setChecked(true);  // word 12: 934 up to word 8 (990)
    MouseTo(Form->PlusBtn, QEvent::MouseButtonPress);
    Clock->Advance(2500);  // 17 steps at 100 ms, 11 at 50 ms
    testsupport::PumpFor(50);
    EXPECT_EQ(W()[12], 934 + 28);
    EXPECT_EQ(Applies().size(), 1) << "nothing is sent while the button is held";
    MouseTo(Form->PlusBtn, QEvent::MouseButtonRelease);
    ASSERT_TRUE(WaitApplies(2));
    testsupport::PumpFor(50);
    Words expected = StoredWords;
    expected[12] = 934 + 29;
    EXPECT_EQ(Applies(), (QList<QByteArray>{Block(StoredWords), Block(expected)}));
    EXPECT_EQ(Form->RB_OUT2->text(), "WotV=4.707V");
}

// ---- storing ------------------------------------------------------------------------------------

// Each drain's upper bound leaves 500 ms over the quiet it owes; what holds up the store's thread
// or the window's thread that shows its progress counts against it, and a loaded machine was seen
// to hold one up for more than 0.1 s. Stretched twofold, the 500 ms are a second of real time.
TEST_F(SettingsOnConverter, AStoreSendsTheApplyThenEachByteAfterTheEchoOfThePreviousOne)
{
    testsupport::ScopedTimeScale stretched{2.0};
    Connect();
    W() = StoredWords;
    W()[0] = 77;
    const Words stored = W();
    RecordToasts();
    Converter->Inject("noise");  // on the line as the store starts
    StoreAndWait();
    // Each drain ends once the line has been quiet for 500 ms, and no later: before the store's
    // word, before its first data byte (the converter's ready reply is on the line), before the
    // read-back.
    const double beforeData = Converter->SilenceBeforeMs(Block(stored), 1);  // the 0th is the apply's
    for (const double quiet : {Converter->SilenceBeforeMs("fiusfiuw"), beforeData, Converter->SilenceBeforeMs("fiusfiur")}) {
        EXPECT_GE(quiet, 500.0);
        EXPECT_LT(quiet, 1000.0);
    }

    // The button's apply (no item was chosen yet), then the store and its read-back.
    const auto commands = Converter->Commands();
    ASSERT_GE(commands.size(), 3u);
    const size_t n = commands.size();
    EXPECT_EQ(commands[n - 3].Word, "fiub");
    EXPECT_EQ(commands[n - 3].Payload, Block(stored));
    EXPECT_EQ(commands[n - 2].Word, "fiusfiuw");
    EXPECT_EQ(commands[n - 2].Payload, Block(stored));
    EXPECT_EQ(commands[n - 1].Word, "fiusfiur");
    EXPECT_EQ(FromEmulator(Converter->Settings()), stored);

    // The progress bytes come one per receive unless the worker falls behind them, when one
    // receive brings several and the count jumps.
    const QStringList texts = Progress();
    const QStringList ram = Series("RAM ", {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100});
    const QStringList readBack = Series("EEPROM ", {12, 26, 40, 52, 66, 80, 92, 106, 120, 132, 146, 160, 172, 186, 200});
    const QStringList verify =
        Series("Верификация/Verifying ", {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100});
    ASSERT_GT(texts.size(), ram.size() + readBack.size() + verify.size() + 1);
    EXPECT_EQ(texts.mid(0, ram.size()), ram);
    EXPECT_EQ(texts[ram.size()], "EEPROM 0%");
    const qsizetype waitEnd = texts.size() - readBack.size() - verify.size();
    const QStringList wait = texts.mid(ram.size() + 1, waitEnd - ram.size() - 1);
    EXPECT_TRUE(IsWaitProgress(wait, 15)) << wait.join(", ").toStdString();
    EXPECT_EQ(wait.last(), "EEPROM 107%");
    EXPECT_EQ(texts.mid(waitEnd, readBack.size()), readBack);
    EXPECT_EQ(texts.mid(waitEnd + readBack.size()), verify);
    EXPECT_EQ(Messages(), QStringList{"OK"});
    EXPECT_EQ(Form->MsgText->text(), "OK");
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 0);
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, stored);
}

TEST_F(SettingsOnConverter, FourteenProgressBytesShowTheFullNumberTwice)
{
    Connect();
    ConverterEmulator::Faults faults;
    faults.StoreProgressBytes = 14;
    Converter->SetFaults(faults);
    RecordToasts();
    StoreAndWait();
    const QStringList texts = Progress();
    const qsizetype first = texts.indexOf("EEPROM 0%");
    const qsizetype readBack = texts.indexOf("EEPROM 12%");
    ASSERT_GE(first, 0);
    ASSERT_GT(readBack, first + 2);
    const QStringList wait = texts.mid(first + 1, readBack - first - 1);
    // The receive that brings the 14th byte and the one that brings nothing show the same number.
    EXPECT_EQ(wait.mid(wait.size() - 2), (QStringList{"EEPROM 100%", "EEPROM 100%"}));
    EXPECT_TRUE(IsWaitProgress(wait.mid(0, wait.size() - 1), 14)) << wait.join(", ").toStdString();
    EXPECT_EQ(Messages(), QStringList{"OK"});
}

TEST_F(SettingsOnConverter, TheStoreSendsTheWordsOfItsStartAndHoldsWhatIsSentMeanwhile)
{
    Connect();
    Form->SettingsCombo->setCurrentIndex(0);  // no apply from the button
    ASSERT_TRUE(WaitApplies(1));
    W() = StoredWords;
    const Words stored = W();
    Form->RbHyst2->setChecked(true);
    bool tapped = false;
    RecordToasts([&](const QString& text) {
        // The worker waits in its progress step while the UI thread sends, as a user would: the
        // table to working memory (hot key I), then a step of the editor (its apply).
        if (text == "RAM 40%" && !tapped) {
            tapped = true;
            Form->SettingsTable->SendTabToRam();
            Tap(Form->PlusBtn);
        }
    });
    StoreAndWait();
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(WaitApplies(2));
    Words edited = stored;
    edited[6] = static_cast<int16_t>(stored[6] + 1);
    EXPECT_EQ(W(), edited);
    EXPECT_EQ(FromEmulator(Converter->Settings()), stored) << "the store keeps the words of its start";
    EXPECT_EQ(Messages(), QStringList{"OK"}) << "the verification compares with the words sent";
    const QList<QByteArray> words = Converter->CommandWords();
    EXPECT_EQ(words.mid(words.size() - 4), (QList<QByteArray>{"fiusfiuw", "fiusfiur", "fiut", "fiub"}));
    EXPECT_EQ(Applies().last(), Block(edited));
    QByteArray table;
    for (int16_t w : stored) table.append(static_cast<char>(w & 0xFF));
    EXPECT_TRUE(Converter->Received().endsWith("fiusfiur" + ("fiut" + table) + ("fiub" + Block(edited))))
        << "both wait for the store's end, in their order";
}

TEST_F(SettingsOnConverter, AReadOrASecondStoreDuringAStoreIsRefused)
{
    Connect();
    Form->SettingsCombo->setCurrentIndex(0);
    ASSERT_TRUE(WaitApplies(1));
    QStringList seen;
    bool tried = false;
    RecordToasts([&](const QString& text) {
        if (text == "RAM 20%" && !tried) {
            tried = true;
            EXPECT_FALSE(Form->SettingsTable->ReadFromConverter());
            EXPECT_FALSE(Form->SettingsTable->WriteToConverter());
            seen = Dialogs.Messages();
        }
    });
    StoreAndWait();
    const QString busy = Table::BusyText(TLinkJob::SettingsStore);
    EXPECT_EQ(seen, (QStringList{busy, busy}));
    EXPECT_EQ(Messages(), QStringList{"OK"});
    EXPECT_EQ(Converter->CountOf("fiusfiuw"), 1);
    EXPECT_EQ(Converter->CountOf("fiusfiur"), 1);
}

// Each echo and each progress byte is waited for 1000 ms: a byte that comes within them is
// taken, a later one is not. The converter times a late byte by the program's own wait for it,
// so that a program held up on a busy machine sees it exactly as late as the case says.
TEST_F(SettingsOnConverter, EchoesAndProgressBytesAreWaitedForOneSecondAndNoLonger)
{
    Connect();
    W() = StoredWords;
    RecordToasts();
    const struct {
        const char* name;
        int lateEchoMs;       // the echo of byte 3 (word 1 low: 900 -> 132)
        int progressPauseMs;  // before the first progress byte
        QStringList boxes;
        QString outcome;
        QString waitEnd;  // the last text of the wait for the stored words
    } cases[] = {
        {"echo 900 ms late", 900, 0, {}, "OK", "EEPROM 107%"},
        {"progress 900 ms late", 0, 900 - 30, {}, "OK", "EEPROM 107%"},  // 30 ms apart, the first too
        {"progress 1100 ms late", 0, 1100 - 30, {}, "OK", "EEPROM 0%"},  // the wait ends; the drain takes them
        {"echo 1100 ms late", 1100, 0, {"Error! Coverter doesen't respond i=1 tx=132 rx=3"}, "Error", ""},  // last
    };
    for (const auto& c : cases) {
        ConverterEmulator::Faults faults;
        faults.LateEchoAt = 3;
        faults.LateEchoMs = c.lateEchoMs;
        faults.ProgressPauseMs = c.progressPauseMs;
        Converter->SetFaults(faults);
        ForgetBoxesAndToasts();
        StoreAndWait();
        EXPECT_EQ(Dialogs.Messages(), c.boxes) << c.name;
        EXPECT_EQ(Messages(), QStringList{c.outcome}) << c.name;
        const QStringList texts = Progress();
        const qsizetype readBack = texts.indexOf("EEPROM 12%");
        EXPECT_EQ(readBack > 0 ? texts[readBack - 1] : QString(), c.waitEnd) << c.name;
    }
}

struct EchoCase {
    const char* name;
    int wrongAt;
    int missingAt;
    QString message;
};

TEST_F(SettingsOnConverter, AWrongOrMissingEchoEndsTheStoreWithItsMessageAndLeavesTheLinkFlags)
{
    Connect();
    W() = StoredWords;
    W()[0] = 0x0133;  // word 0: 1, 51; word 3 = 150: 0, 150
    const EchoCase cases[] = {
        {"wrong echo of the low byte of word 3", 7, -1,
         QString("Error! Coverter doesen't respond i=3 tx=150 rx=%1").arg(150 ^ 0x5A)},
        {"no echo of the first byte", -1, 0, "Error! Coverter doesen't respond i=0 tx=1 rx=0"},
        {"no echo of the low byte of word 0: rx is the previous echo", -1, 1,
         "Error! Coverter doesen't respond i=0 tx=51 rx=1"},
    };
    RecordToasts();
    for (const EchoCase& k : cases) {
        ConverterEmulator::Faults faults;
        faults.WrongEchoAt = k.wrongAt;
        faults.MissingEchoAt = k.missingAt;
        Converter->SetFaults(faults);
        ForgetBoxesAndToasts();
        const int reads = Converter->CountOf("fiusfiur");
        StoreAndWait();
        EXPECT_EQ(Dialogs.Messages(), QStringList{k.message}) << k.name;
        EXPECT_EQ(Messages(), QStringList{"Error"}) << k.name;
        EXPECT_FALSE(Progress().contains("EEPROM 0%")) << k.name;
        EXPECT_EQ(Converter->CountOf("fiusfiur"), reads) << "no read-back: " << k.name;
        EXPECT_TRUE(Form->BtMethod->Connected) << k.name;
        EXPECT_TRUE(Form->Rxtx->ConverterConnected) << k.name;
        // The next case's drain ends the cut store on the converter.
    }
}

TEST_F(SettingsOnConverter, AShortReadBackReportsTheCountAndTheLinkAsNotResponding)
{
    Connect();
    RecordToasts([&](const QString& text) {
        // The converter falls silent once it has the 30 bytes.
        if (text == "EEPROM 0%") {
            ConverterEmulator::Faults silent;
            silent.Silent = true;
            Converter->SetFaults(silent);
        }
    });
    StoreAndWait();
    EXPECT_EQ(Dialogs.Messages(),
              (QStringList{"0", "ErrorConnect=", TRXTX::NoResponseText + "0 of/из 15 Recieved/Получено"}));
    EXPECT_FALSE(Form->BtMethod->Connected);
    EXPECT_EQ(Messages(), QStringList{""});
    EXPECT_EQ(Form->MsgText->text(), "");
    EXPECT_FALSE(Progress().contains("Верификация/Verifying 0%"));
}

TEST_F(SettingsOnConverter, ADifferingReadBackReportsTheFirstDifferingWord)
{
    Connect();
    const struct {
        const char* name;
        std::map<int, int16_t> kept;  // words the converter keeps other than it was sent
        QString box;
        QString lastToast;  // words after the differing one are not compared
    } cases[] = {
        {"words 5 and 9", {{5, 201}, {9, 1}}, "Error i=5 Tab=200 buf=201", "Верификация/Verifying 33%"},
        {"only the last word", {{14, -124}}, "Error i=14 Tab=-125 buf=-124", "Верификация/Verifying 93%"},
    };
    Words other;
    RecordToasts([&](const QString& text) {
        if (text == "EEPROM 0%") Converter->SetSettings(ToEmulator(other));
    });
    for (const auto& c : cases) {
        W() = StoredWords;
        other = StoredWords;
        for (const auto& [i, w] : c.kept) other[static_cast<size_t>(i)] = w;
        ForgetBoxesAndToasts();
        StoreAndWait();
        EXPECT_EQ(Dialogs.Messages(), (QStringList{c.box, "VerificationError", TRXTX::VerificationErrorText})) << c.name;
        EXPECT_TRUE(Form->BtMethod->Connected) << c.name;
        EXPECT_EQ(Messages(), QStringList{""}) << c.name;
        EXPECT_EQ(Progress().last(), c.lastToast) << c.name;
    }
}

// A link that drops during the store is a lost link. What the user is told follows what is known:
// before the store command went out it did not reach the converter; after that it may have (all
// 30 bytes echoed and stored, only the read-back lost, in the last case).
struct LinkDropDuringStore {
    const char* name;    // ends the test's name
    const char* dropAt;  // the toast text at which the link goes
    QString box;
    bool stored;  // the converter holds the new words
};

void PrintTo(const LinkDropDuringStore& c, std::ostream* os) { *os << c.name; }

class StoreLinkDrop : public SettingsOnConverter, public ::testing::WithParamInterface<LinkDropDuringStore> {};

TEST_P(StoreLinkDrop, IsALostLinkToldAsFarAsItIsKnown)
{
    const LinkDropDuringStore& c = GetParam();
    Connect();
    W()[5] = 201;
    RecordToasts([&](const QString& text) {
        if (text == c.dropAt) Converter->DropLink();
    });
    StoreAndWait();
    EXPECT_EQ(Dialogs.Messages(), QStringList{c.box});
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    EXPECT_FALSE(Form->BtMethod->Connected);
    EXPECT_EQ(Messages(), QStringList{""});
    EXPECT_FALSE(Form->SettingsTable->LinkJobRunning());
    EXPECT_EQ(FromEmulator(Converter->Settings()) == W(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsOnConverter, StoreLinkDrop,
    ::testing::Values(LinkDropDuringStore{"BeforeTheStoreCommand", "RAM 0%", TRXTX::LinkLostText, false},
                      LinkDropDuringStore{"AmongTheSettingsBytes", "RAM 26%", TRXTX::LinkLostMidwayText, false},
                      LinkDropDuringStore{"AfterEveryByteWasEchoedAndStored", "EEPROM 107%", TRXTX::LinkLostMidwayText,
                                          true}),
    [](const ::testing::TestParamInfo<LinkDropDuringStore>& info) { return std::string(info.param.name); });

TEST_F(SettingsOnConverter, ClosingDuringAStoreWaitsForItsEnd)
{
    Connect();
    bool closed = false;
    RecordToasts([&](const QString& text) {
        if (text == "RAM 6%" && !closed) {
            closed = true;
            QMetaObject::invokeMethod(Form, [this] { Form->close(); }, Qt::QueuedConnection);
        }
    });
    Press(Form->DashWriteTab_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return closed && !Form->isVisible(); }));
    EXPECT_FALSE(Form->SettingsTable->LinkJobRunning()) << "the close returned only after the store";
    EXPECT_EQ(Messages(), QStringList{"OK"});
    EXPECT_EQ(FromEmulator(Converter->Settings()), W());
}

}  // namespace
