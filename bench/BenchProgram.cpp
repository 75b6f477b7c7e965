/*
 * Builds and drives a whole instance of the program for the scenarios, from construction through
 * teardown. The constructor creates a simulated Bluetooth world with one converter and moves into
 * a scratch folder. It then creates the main window and file form as the program's entry does. The
 * destructor undoes this in reverse, stopping live data and background work before deleting the
 * windows. The other methods act on the window (taps, connecting, live data, pages) or feed
 * decoded frames straight into the logger, and two free functions make test data: an emulator
 * frame by number and a synthetic data log file.
 */
#include "BenchProgram.h"

#include "BenchKit.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "live/LiveFrame.h"
#include "live/LogThread.h"
#include "platform/Tasks.h"
#include "shell/File.h"
#include "support/WindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench {

Program::Program(bool fakeClock)
{
    // Without a fake clock, Clock stays null and every Advance below is skipped, so timers run on
    // real time.
    if (fakeClock) Clock = std::make_unique<testsupport::FakeClock>();
    world_ = std::make_unique<testsupport::SimulatedBluetooth>();
    Converter = world_->AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
    Converter->SetOwnThreadsOnly(true);  // none of its work is counted as the program's
    previousDir_ = QDir::currentPath();
    // The scratch folder must exist before the working directory moves into it, so files written
    // by relative path land there.
    if (!dir_.isValid()) Fail(QStringLiteral("no scratch folder"));
    QDir::setCurrent(dir_.path());

    // As the program's entry does.
    Form = new TTabbedForm();
    TabbedForm = Form;
    Form->FormCreate(Form);
    File_frm = new TFile_frm();
    File_frm->hide();
    Form->show();
    if (Clock) Clock->Advance(2000);  // the opening animations end
    PumpFor(200);
}

Program::~Program()
{
    // Live data is stopped first, so the reader thread has ended before the window is deleted.
    if (Running()) StopLive();
    Form->BtMethod->CancelTasks();
    // Waits up to 10 s, with the event loop running, for the Bluetooth tasks cancelled above to
    // finish.
    PumpUntil([this] { return Form->BtMethod->WaitTasks(0); }, 10000);
    delete Form;
    Form = nullptr;
    TabbedForm = nullptr;
    delete File_frm;
    File_frm = nullptr;
    // Remaining worker threads then get up to 3 s.
    platform::WorkerThread::WaitAll(3000);
    // The old working directory is restored inside the body, which runs before the member dir_ is
    // destroyed and its folder removed.
    QDir::setCurrent(previousDir_);
}

void Program::Tap(QWidget* target)
{
    if (!testsupport::SendTap(target)) Fail(QStringLiteral("nothing to tap at ") + target->objectName());
}

void Program::Connect()
{
    Tap(Form->BTTabSel_rect);
    if (Clock) Clock->Advance(1000);
    PumpFor(500);
    Tap(Form->BTTabSel_rect);
    if (Clock) Clock->Advance(1000);
    // Each poll moves the fake clock 100 ms, so timer-driven connection steps advance without real
    // waiting. The link counts as up only when both connection flags hold and TabItem4 is current,
    // within 30 s; otherwise the scenario fails.
    const bool up = PumpUntil(
        [this] {
            if (Clock) Clock->Advance(100);
            return Form->BtMethod->Connected.load() && Form->Rxtx->ConverterConnected.load() &&
                   Form->MTabControl->currentWidget() == Form->TabItem4;
        },
        30000);
    if (!up) Fail(QStringLiteral("the converter did not connect"));
    PumpFor(500);
}

// Live data counts as running while the stop image is shown; the Form check covers a null window.
bool Program::Running() const { return Form && shell::IsShown(Form->Stop_img); }

void Program::StartLive()
{
    Form->StartStop_rectClick(Form->StartStop_rect);
    // The click toggles. A start counts only if the stop image shows at once and more than 10
    // samples arrive within 20 s.
    if (!Running() || !PumpUntil([this] { return Form->Logger->SampleCount() > 10; }, 20000))
        Fail(QStringLiteral("live data did not start"));
}

void Program::StopLive()
{
    Form->StartStop_rectClick(Form->StartStop_rect);
    // The reader pointer is copied before pumping. A null pointer or an ended thread ends the
    // wait, and a timeout after 10 s is not treated as an error.
    const auto reader = Form->Logger->Thread;
    PumpUntil([&] { return !reader || reader->Ended.load(); }, 10000);
}

void Program::ShowPage(QWidget* page)
{
    Form->MTabControl->setCurrentWidget(page);
    PumpFor(100);
}

void Program::Record(std::size_t n)
{
    // The emulator's frames repeat every 65,536 (its frame number is a 16-bit word); a set of
    // distinct frames is decoded over and over, as the reader decodes what arrives.
    static std::vector<std::array<uint8_t, 19>> frames;
    // The table is built once per process (65,536 frames of 19 bytes, about 1.2 MB) and reused by
    // every later call.
    if (frames.empty())
        for (uint32_t i = 0; i < 65536; ++i) frames.push_back(EmulatorFrame(i));
    for (std::size_t k = 0; k < n; ++k) {
        // recorded_ carries on across calls and wraps to the table's size; for example, recorded_
        // 70,000 picks frame 4,464.
        const auto& frame = frames[recorded_++ & 0xFFFF];
        // Any frame failing its CRC stops the scenario.
        if (!LiveFrameCrcOk(frame.data())) Fail(QStringLiteral("a frame with a wrong CRC"));
        Form->Logger->AppendSample(TLogThread::FrameSample(frame.data(), false));
    }
}

QString Program::Path(const QString& name) const { return dir_.filePath(name); }

std::array<uint8_t, 19> EmulatorFrame(uint32_t n)
{
    // The emulator's default frame words: n, n * 5 % 901, 400 + n % 200, AtOut 128, Out1 300,
    // Out2 700, 6, 7.
    const QByteArray bytes = testsupport::LiveFrame({static_cast<uint16_t>(n), static_cast<uint16_t>((n * 5) % 901),
                                             static_cast<uint16_t>(400 + n % 200), 128, 300, 700, 6, 7});
    // Words are 16-bit. For n = 70,000, the frame number is 4,464, the second word is 350,000 %
    // 901 = 412 and the third is 400. The first 19 bytes of LiveFrame's output become the frame.
    std::array<uint8_t, 19> frame{};
    std::memcpy(frame.data(), bytes.constData(), frame.size());
    return frame;
}

// Writes the header and then 15-byte rows, buffering up to 65,536 rows (983,040 bytes) before each
// write. The scenario fails if the file cannot be opened.
void WriteLog(const QString& path, std::size_t records, uint32_t seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) Fail(QStringLiteral("cannot write ") + path);
    // The header is 15 bytes, zero except for the bytes set below.
    QByteArray header(15, '\0');
    header[0] = 12;
    header[1] = static_cast<char>(230);
    header.replace(2, 5, "KvElO");
    header[10] = 1;
    f.write(header);
    QByteArray chunk;
    chunk.reserve(15 * 65536);
    // A small linear congruential generator seeded from seed, so a given seed gives the same file
    // every time.
    uint32_t state = seed * 2654435761u + 1;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 24);  // 0..255
    };
    for (std::size_t i = 0; i < records; ++i) {
        // Record i lies at i / 50 seconds; for example, record 100 is at 2 s.
        const double t = static_cast<double>(i) / 50.0;
        // The angle swings between 10 and 890. Row byte 4 scales it to at most 252 (890 * 255 /
        // 900), and bytes 5 and 6 hold its high and low bytes.
        const int angle = static_cast<int>(450 + 440 * std::sin(t / 7.0 + seed));
        // maf is clamped into 0..255 when it is stored.
        const int maf = static_cast<int>(128 + 100 * std::sin(t / 11.0)) + noise() / 32;
        const int o2 = noise();
        // Each correction is stored as a magnitude byte, then a byte holding 0x80 when it is
        // negative.
        const int corr = static_cast<int>(30 * std::sin(t / 60.0)) - 5;
        const int logCorr = static_cast<int>(20 * std::cos(t / 45.0));
        // Byte 1 is 100 for the first 50 records of every 5,000. Bytes 10 and 11 step once every
        // 3,000 and 9,000 records.
        const uint8_t r[15] = {static_cast<uint8_t>(i & 0xFF),
                               static_cast<uint8_t>(i % 5000 < 50 ? 100 : 0),
                               static_cast<uint8_t>(128 + noise() / 16 - 8),
                               static_cast<uint8_t>(std::clamp(maf, 0, 255)),
                               static_cast<uint8_t>(angle * 255 / 900),
                               static_cast<uint8_t>(angle >> 8),
                               static_cast<uint8_t>(angle & 0xFF),
                               static_cast<uint8_t>(o2),
                               static_cast<uint8_t>(std::abs(corr)),
                               static_cast<uint8_t>(corr < 0 ? 0x80 : 0),
                               static_cast<uint8_t>(40 + (i / 3000) % 20),
                               static_cast<uint8_t>(90 + (i / 9000) % 10),
                               static_cast<uint8_t>(o2 / 2 + 64),
                               static_cast<uint8_t>(std::abs(logCorr)),
                               static_cast<uint8_t>(logCorr < 0 ? 0x80 : 0)};
        chunk.append(reinterpret_cast<const char*>(r), 15);
        // A full chunk is written and emptied; the write after the loop takes whatever is left,
        // possibly nothing.
        if (chunk.size() >= 15 * 65536) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

}  // namespace bench
