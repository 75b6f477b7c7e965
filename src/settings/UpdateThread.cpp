#include "settings/UpdateThread.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "shell/TabbedForm.h"

#include <QFile>
#include <QFileInfo>

const QString UpdateThread::FileNotFoundText = QStringLiteral("Error: File  not found.\n");
const QString UpdateThread::CrcErrorText =
    QStringLiteral("CRC error.  Converter doesn't respond.\nPlease check the supply voltage, COM port and firmware "
                   "update jumper\n\n") +
    QStringLiteral("Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение");
const QString UpdateThread::NoResponseText =
    QStringLiteral("\nFailed: Converter doesn't respond.\nPlease check the supply voltage, COM port and firmware "
                   "update jumper\n\n") +
    QStringLiteral("Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение");
const QString UpdateThread::SuccessText =
    QStringLiteral("Firmware updated successfully.\n\n") + QStringLiteral("Прошивка успешно обновлена");

namespace {

const char kFirmwareUpload[] = "fiud";
constexpr int kPauseAfterCommandMs = 300;

// The window is going away without waiting for this upload.
struct Stopped {};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

UpdateThread::UpdateThread(TTabbedForm* Form_, const QString& FileName_)
    : WorkerThread(QString()),
      Form(Form_),
      FileName(FileName_),
      Job_(Form_->SettingsTable->Job),
      Table_(Form_->SettingsTable),
      Rxtx_(Form_->Rxtx),
      BtMethod_(Form_->BtMethod)
{
    Start();
}

UpdateThread::~UpdateThread() = default;

QByteArray UpdateThread::DecodeImage(QIODevice& File, bool* Oversized)
{
    QByteArray image;
    if (Oversized) *Oversized = false;
    char c = 0;
    bool have = File.getChar(&c);
    while (have) {
        // White space before a number is skipped; then one or two digits make a byte.
        while (have && IsBlank(c)) have = File.getChar(&c);
        if (!have || HexValue(c) < 0) break;
        int value = HexValue(c);
        have = File.getChar(&c);
        if (have && HexValue(c) >= 0) {
            value = value * 16 + HexValue(c);
            have = File.getChar(&c);
        }
        if (image.size() == MaxFirmwareImage) {
            if (Oversized) *Oversized = true;
            break;
        }
        image.append(static_cast<char>(value));
    }
    return image;
}

QString UpdateThread::ImageProblem(const QByteArray& Image, bool Oversized)
{
    const QString nothingSent = QStringLiteral("\nNothing was sent to the converter.\n\n");
    if (Oversized)
        return QStringLiteral("The firmware image is larger than 262144 bytes.") + nothingSent +
               QStringLiteral("Образ прошивки больше 262144 байт.\nВ конвертер ничего не отправлено.");
    if (Image.isEmpty())
        return QStringLiteral("The firmware file holds no image: it is empty or does not begin with hexadecimal "
                              "numbers.") +
               nothingSent +
               QStringLiteral("Файл прошивки не содержит образа: он пуст или не начинается с шестнадцатеричных "
                              "чисел.\nВ конвертер ничего не отправлено.");
    const qsizetype count = Image.size();
    qsizetype position = 0;
    while (position < count) {
        const bool fits = position + 2 <= count &&
                          position + 2 + (static_cast<uint8_t>(Image[position]) << 8 |
                                          static_cast<uint8_t>(Image[position + 1])) <=
                              count;
        if (!fits) {
            const QString at = QString::number(position);
            return QStringLiteral("The firmware image is damaged: its block at byte ") + at +
                   QStringLiteral(" runs past the end of the image.") + nothingSent +
                   QStringLiteral("Образ прошивки поврежден: блок с байта ") + at +
                   QStringLiteral(" выходит за конец образа.\nВ конвертер ничего не отправлено.");
        }
        position += 2 + (static_cast<uint8_t>(Image[position]) << 8 | static_cast<uint8_t>(Image[position + 1]));
    }
    return QString();
}

void UpdateThread::CheckStop() const
{
    if (Terminated()) throw Stopped{};
}

void UpdateThread::UiStep(const std::function<void()>& Step)
{
    CheckStop();
    platform::ui::Synchronize(Step);
}

void UpdateThread::Execute()
{
    try {
        Upload();
    } catch (...) {
        // A failed send, a closing window or anything else ends the upload without a message.
        try {
            if (!Terminated()) UiStep([this] { Form->SetUpdateUiEnabled(true); });
        } catch (...) {
        }
    }
    // Hand the link back. An apply made meanwhile is dropped: after an upload the converter gets
    // nothing more; the words on screen go out with the next apply or store.
    std::shared_ptr<TLinkJob> job = Job_;
    ::Table* table = Table_;
    try {
        if (Terminated()) throw Stopped{};
        platform::ui::Synchronize([table] { table->LinkJobEnded(/*SendHeldApply=*/false); });
    } catch (...) {
        job->OnLink = false;
        job->Running = TLinkJob::None;
    }
}

void UpdateThread::Upload()
{
    // 1. The controls go off; applies are held from here on.
    UiStep([this] {
        Form->SetUpdateUiEnabled(false);
        Table_->LinkJobTaken();
    });

    // 2. The link.
    if (!Rxtx_ || !Rxtx_->ConverterConnected || !Rxtx_->PortIdle) {
        const QString text = !Rxtx_ || !Rxtx_->ConverterConnected ? ::Table::NotConnectedText
                                                                  : ::Table::DataloggerBusyText;
        UiStep([this, text] {
            platform::ShowMessage(text);
            Form->SetUpdateUiEnabled(true);
        });
        return;
    }

    // 3, 4. The whole image, checked before anything goes out.
    QFile file(FileName);
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        UiStep([this] {
            platform::ShowMessage(FileNotFoundText);
            Form->SetUpdateUiEnabled(true);
        });
        return;
    }
    bool oversized = false;
    const QByteArray image = DecodeImage(file, &oversized);
    file.close();
    if (const QString problem = ImageProblem(image, oversized); !problem.isEmpty()) {
        UiStep([this, problem] {
            platform::ShowMessage(problem);
            Form->SetUpdateUiEnabled(true);
        });
        return;
    }
    const int32_t count = static_cast<int32_t>(image.size());

    // 5.
    CheckStop();
    Rxtx_->Drain();
    CheckStop();
    Rxtx_->Write(kFirmwareUpload, 4);
    platform::Sleep(kPauseAfterCommandMs);

    // 6. One block in flight; a refused block goes again, up to four sends in all.
    int32_t position = 0;
    int32_t sent = 0;
    uint8_t failures = 0;
    while (position < count) {
        const int32_t length = (static_cast<uint8_t>(image[position]) << 8 | static_cast<uint8_t>(image[position + 1])) + 2;
        CheckStop();
        Rxtx_->Drain();
        const double percent = static_cast<double>(sent) * 100.0 / count;
        const QString text = QString::number(static_cast<long long>(platform::RoundHalfEven(percent, 0))) +
                             QStringLiteral("%");
        UiStep([this, text] { Form->FirmwareToastOn(text); });
        Rxtx_->Write(image.constData() + position, length);
        uint8_t reply = 0;
        const int32_t got = Rxtx_->Read(&reply, 1);
        CheckStop();
        if (got < 1) {
            if (BtMethod_) BtMethod_->Connected = false;
            UiStep([this] {
                platform::ShowMessage(NoResponseText);
                Form->SetUpdateUiEnabled(true);
            });
            return;
        }
        if (reply == BlockAccepted) {
            sent += length;
            failures = 0;
            position += length;
        } else if (++failures >= MaxSends) {
            if (BtMethod_) BtMethod_->Connected = false;
            UiStep([this] {
                platform::ShowMessage(CrcErrorText);
                Form->SetUpdateUiEnabled(true);
            });
            return;
        }
    }

    // 7.
    UiStep([this] {
        Form->FirmwareToastOff(QStringLiteral("100%"));
        platform::ShowMessage(SuccessText);
        Form->SetUpdateUiEnabled(true);
    });
    UiStep([this] { Form->SetUpdateUiEnabled(true); });
}
