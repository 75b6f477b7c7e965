#include "settings/UpdateThread.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/FileSave.h"
#include "platform/NumberFormat.h"
#include "platform/Time.h"
#include "platform/Ui.h"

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

constexpr int kPauseAfterCommandMs = 300;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What may end an image file after its last number besides white space.
bool IsTrailingFiller(char c) { return c == '\x1A' || c == '\0'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

UpdateThread::UpdateThread(TRXTX* Link_, ::Table* Settings, const QString& FileName_, WindowHooks Hooks_)
    : WorkerThread(QString()), Link(Link_), Table(Settings), FileName(FileName_), Hooks(std::move(Hooks_)),
      Job_(Settings->Job)
{
    Start();
}

UpdateThread::~UpdateThread() = default;

UpdateThread::Image UpdateThread::DecodeImage(QIODevice& File)
{
    Image decoded;
    QByteArray& image = decoded.Bytes;
    char c = 0;
    bool have = File.getChar(&c);
    while (have) {
        // White space before a number is skipped; then one or two digits make a byte.
        while (have && IsBlank(c)) have = File.getChar(&c);
        if (!have) break;
        if (HexValue(c) < 0) {
            const qint64 at = File.pos() - 1;
            // A DOS end-of-file mark or NUL padding may close the text: the image is whole when
            // only those and white space follow.
            bool fillerOnly = IsTrailingFiller(c);
            while (fillerOnly && File.getChar(&c)) fillerOnly = IsBlank(c) || IsTrailingFiller(c);
            if (!fillerOnly) decoded.StrayAt = at;
            break;
        }
        int value = HexValue(c);
        have = File.getChar(&c);
        if (have && HexValue(c) >= 0) {
            value = value * 16 + HexValue(c);
            have = File.getChar(&c);
        }
        if (image.size() == MaxFirmwareImage) {
            decoded.Oversized = true;
            break;
        }
        image.append(static_cast<char>(value));
    }
    return decoded;
}

QString UpdateThread::ImageProblem(const Image& Decoded)
{
    const QByteArray& image = Decoded.Bytes;
    const QString nothingSent = QStringLiteral("\nNothing was sent to the converter.\n\n");
    if (Decoded.Oversized)
        return QStringLiteral("The firmware image is larger than 262144 bytes.") + nothingSent +
               QStringLiteral("Образ прошивки больше 262144 байт.\nВ конвертер ничего не отправлено.");
    if (image.isEmpty())
        return QStringLiteral("The firmware file holds no image: it is empty or does not begin with hexadecimal "
                              "numbers.") +
               nothingSent +
               QStringLiteral("Файл прошивки не содержит образа: он пуст или не начинается с шестнадцатеричных "
                              "чисел.\nВ конвертер ничего не отправлено.");
    if (Decoded.StrayAt >= 0) {
        const QString at = QString::number(Decoded.StrayAt + 1);  // counted from 1, as editors do
        const QString bytes = QString::number(image.size());
        return QStringLiteral("The firmware file is damaged: after ") + bytes +
               QStringLiteral(" bytes of image it holds something that is not a hexadecimal number (at character ") +
               at + QStringLiteral(" of the file). The image would be cut short there.") + nothingSent +
               QStringLiteral("Файл прошивки поврежден: после ") + bytes +
               QStringLiteral(" байт образа в нем есть то, что не является шестнадцатеричным числом (символ ") + at +
               QStringLiteral(" файла). Образ был бы обрезан.\nВ конвертер ничего не отправлено.");
    }
    const qsizetype count = image.size();
    qsizetype position = 0;
    while (position < count) {
        const bool fits = position + 2 <= count &&
                          position + 2 + (static_cast<uint8_t>(image[position]) << 8 |
                                          static_cast<uint8_t>(image[position + 1])) <=
                              count;
        if (!fits) {
            const QString at = QString::number(position);
            return QStringLiteral("The firmware image is damaged: its block at byte ") + at +
                   QStringLiteral(" runs past the end of the image.") + nothingSent +
                   QStringLiteral("Образ прошивки поврежден: блок с байта ") + at +
                   QStringLiteral(" выходит за конец образа.\nВ конвертер ничего не отправлено.");
        }
        position += 2 + (static_cast<uint8_t>(image[position]) << 8 | static_cast<uint8_t>(image[position + 1]));
    }
    return QString();
}

const QString UpdateThread::LinkLostReason = QStringLiteral("the link to the converter is lost");
const QString UpdateThread::LinkLostReasonRu = QStringLiteral("связь с конвертером потеряна");

QString UpdateThread::FailedText(const QString& Reason) { return FailedText(Reason, Reason); }

QString UpdateThread::FailedText(const QString& Reason, const QString& RussianReason)
{
    return QStringLiteral("Firmware update failed: the upload broke off (") + Reason +
           QStringLiteral(").\nThe converter may be left without working firmware. Please run the update again.\n\n") +
           QStringLiteral("Обновление прошивки не удалось: загрузка прервалась (") + RussianReason +
           QStringLiteral(").\nКонвертер может остаться без рабочей прошивки. Пожалуйста, запустите обновление еще "
                          "раз.");
}

bool UpdateThread::Closing() const { return Hooks.Closing && Hooks.Closing(); }

void UpdateThread::Execute()
{
    try {
        Upload();
    } catch (const platform::WorkerStopped&) {
        // The window is going away: nothing more is sent or shown.
    } catch (const platform::UiAbandoned&) {
    } catch (...) {
        // A send or a receive failed (the link dropped) or anything else went wrong midway: the
        // converter may hold part of an image. The percent toast fades; the box says what to do.
        // A link lost under the upload is taken as any lost link (flags, reconnection), told in
        // this box.
        const std::exception_ptr error = std::current_exception();
        const bool lost = TRXTX::IsLinkLost(error);
        const QString text =
            lost ? FailedText(LinkLostReason, LinkLostReasonRu) : FailedText(platform::ExceptionMessage(error));
        try {
            UiStep([this, text, lost] {
                if (Hooks.ToastOff) Hooks.ToastOff(QString());
                if (lost && !Closing()) {
                    Link->ReportLinkLost(text);
                    return;
                }
                if (lost) Link->MarkLinkLost();
                platform::ShowMessage(text);
            });
        } catch (...) {
        }
    }
    // Every end: the controls come back and the link is handed back, in one step.
    std::shared_ptr<TLinkJob> job = Job_;
    try {
        UiStep([this] {
            if (Hooks.SetUiEnabled) Hooks.SetUiEnabled(true);
            Table->LinkJobEnded();
            if (Hooks.Ended) Hooks.Ended();
        });
    } catch (...) {
        job->OnLink = false;
        job->Running = TLinkJob::None;
    }
}

void UpdateThread::Upload()
{
    // The controls go off and the link is taken; live data is looked at while nothing can start it.
    bool liveDataRunning = false;
    UiStep([this, &liveDataRunning] {
        if (Hooks.SetUiEnabled) Hooks.SetUiEnabled(false);
        Table->LinkJobTaken();
        liveDataRunning = Hooks.LiveDataRunning && Hooks.LiveDataRunning();
    });

    // The link must be up and free of the frame reader.
    if (!Link || !Link->ConverterConnected) {
        UiStep([] { platform::ShowMessage(::Table::NotConnectedText); });
        return;
    }
    if (liveDataRunning) {
        UiStep([] { platform::ShowMessage(::Table::DataloggerBusyText); });
        return;
    }

    // The whole image, read and checked before anything goes out.
    if (platform::ExistsAsNoPlainFile(FileName)) {
        UiStep([name = FileName] { platform::ShowMessage(platform::NotAFileText(name)); });
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        UiStep([] { platform::ShowMessage(FileNotFoundText); });
        return;
    }
    const Image decoded = DecodeImage(file);
    file.close();
    if (const QString problem = ImageProblem(decoded); !problem.isEmpty()) {
        UiStep([problem] { platform::ShowMessage(problem); });
        return;
    }
    const QByteArray& image = decoded.Bytes;
    const int32_t count = static_cast<int32_t>(image.size());

    // The upload command, on a quiet line, and the converter's time to get ready.
    CheckStop();
    Link->Drain();
    CheckStop();
    Link->Write(CmdFirmwareUpload);
    platform::Sleep(kPauseAfterCommandMs);

    // One block in flight; a refused block goes again, up to four sends in all.
    int32_t position = 0;
    int32_t sent = 0;
    uint8_t failures = 0;
    while (position < count) {
        const int32_t length = (static_cast<uint8_t>(image[position]) << 8 | static_cast<uint8_t>(image[position + 1])) + 2;
        CheckStop();
        Link->Drain();
        const double percent = static_cast<double>(sent) * 100.0 / count;
        const QString text = QString::number(static_cast<long long>(platform::RoundHalfEven(percent, 0))) +
                             QStringLiteral("%");
        UiStep([this, text] {
            if (Hooks.ToastOn) Hooks.ToastOn(text);
        });
        Link->Write(QByteArrayView(image).sliced(position, length));
        uint8_t reply = 0;
        const int32_t got = Link->Read(&reply, 1);
        CheckStop();
        if (got < 1) {
            if (Link->BtMethod) Link->BtMethod->Connected = false;
            UiStep([] { platform::ShowMessage(NoResponseText); });
            return;
        }
        if (reply == BlockAccepted) {
            sent += length;
            failures = 0;
            position += length;
        } else if (++failures >= MaxSends) {
            if (Link->BtMethod) Link->BtMethod->Connected = false;
            UiStep([] { platform::ShowMessage(CrcErrorText); });
            return;
        }
    }

    // Every block accepted.
    UiStep([this] {
        if (Hooks.ToastOff) Hooks.ToastOff(QStringLiteral("100%"));
        if (!Closing()) platform::ShowMessage(SuccessText);
    });
}
