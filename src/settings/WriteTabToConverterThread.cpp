#include "settings/WriteTabToConverterThread.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Ui.h"

#include <stdexcept>

namespace {

constexpr int kProgressBytes = 15;

// A transfer that went wrong; the text is what the transport's reporter looks at.
struct TransferFailure {
    QString Text;
};

QString Number(long long n) { return QString::number(n); }

}  // namespace

TWriteTabToConverterThread::TWriteTabToConverterThread(TRXTX* Link_, ::Table* Settings,
                                                       ::Table::TextCallback Progress,
                                                       ::Table::TextCallback Message)
    : WorkerThread(QString()),
      Link(Link_),
      Table(Settings),
      OnProgress(std::move(Progress)),
      OnMessage(std::move(Message)),
      Words(Settings->Settings),
      Job_(Settings->Job)
{
    ReadCount = 0;
    Start();
}

TWriteTabToConverterThread::~TWriteTabToConverterThread() = default;

void TWriteTabToConverterThread::Progress(const QString& Text)
{
    UiStep([this, Text] {
        if (OnProgress) OnProgress(Text);
    });
}

void TWriteTabToConverterThread::Execute()
{
    try {
        Store();
    } catch (const platform::WorkerStopped&) {
        // The window went away without waiting: nothing more is sent or shown.
    } catch (const platform::UiAbandoned&) {
        // Closing: nobody is left to see it.
    } catch (...) {
        // A failure inside a failure step: only the application's exception display is left.
        platform::ShowException(std::current_exception());
    }
    // Hand the link back; an apply held meanwhile goes out now.
    std::shared_ptr<TLinkJob> job = Job_;
    ::Table* table = Table;
    try {
        UiStep([table] { table->LinkJobEnded(); });
    } catch (...) {
        job->OnLink = false;
        job->Running = TLinkJob::None;
    }
}

void TWriteTabToConverterThread::Store()
{
    // Once the store command has gone out, a lost link cannot say how far the converter got.
    bool commandSent = false;
    try {
        // The link is taken: the model holds applies back from here on.
        UiStep([this] {
            Table->LinkJobTaken();
            if (OnProgress) OnProgress(QStringLiteral("RAM 0%"));
        });

        // The store command, on a quiet line.
        Link->Drain();
        EepromSteps = 14;
        Link->Write(CmdWriteSettings);
        commandSent = true;
        Link->Drain();

        // The settings bytes, one in flight: the next goes out after the echo of this one.
        for (int i = 0; i < ::Table::SettingsCount; ++i) {
            const auto word = static_cast<uint16_t>(Words[static_cast<size_t>(i)]);
            for (const uint8_t byte : {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}) {
                CheckStop();
                TxByte = byte;
                Link->Write(&TxByte, sizeof TxByte);
                uint8_t echo = 0;
                const int32_t n = Link->ReadEcho(&echo, 1);
                if (n > 0) RxByte = echo;
                if (n == 0 || RxByte != TxByte) {
                    const QString text = QStringLiteral("Error! Coverter doesen't respond i=") + Number(i) +
                                         QStringLiteral(" tx=") + Number(TxByte) + QStringLiteral(" rx=") +
                                         Number(RxByte);
                    UiStep([this, text] {
                        platform::ShowMessage(text);
                        if (OnMessage) OnMessage(QStringLiteral("Error"));
                    });
                    return;
                }
            }
            Progress(QStringLiteral("RAM ") + Number((i + 1) * 100 / 15) + QStringLiteral("%"));
        }

        // The converter stores the words and sends up to 15 progress bytes meanwhile.
        int32_t count = 0;
        Progress(QStringLiteral("EEPROM 0%"));
        int32_t n = 0;
        do {
            CheckStop();
            uint8_t progress = 0;
            n = Link->ReadEcho(&progress, 1);
            if (n > 0) RxByte = progress;
            count += n;
            Progress(QStringLiteral("EEPROM ") + Number(static_cast<long long>(count) * 100 / EepromSteps) +
                     QStringLiteral("%"));
        } while (count < kProgressBytes && n != 0);

        // The words read back.
        Link->Drain();
        Link->Write(CmdReadSettings);
        for (int k = 0; k < ::Table::SettingsCount; ++k) {
            uint8_t byte = 0;
            int word = 0;
            for (int half = 0; half < 2; ++half) {
                CheckStop();
                ReadCount = Link->Read(&byte, 1);
                if (ReadCount != 1) {
                    const QString text = Number(ReadCount);
                    UiStep([text] { platform::ShowMessage(text); });
                    throw TransferFailure{QStringLiteral("ErrorConnect=")};
                }
                word = half == 0 ? byte * 256 : word + byte;
            }
            Readback[k] = static_cast<int16_t>(static_cast<uint16_t>(word));
            Progress(QStringLiteral("EEPROM ") + Number(((k + 1) * 100 / 15) * 2) + QStringLiteral("%"));
        }

        // Each word read back must be the one sent.
        Progress(QStringLiteral("Верификация/Verifying 0%"));
        for (int i = 0; i < ::Table::SettingsCount; ++i) {
            const int16_t sent = Words[static_cast<size_t>(i)];
            if (sent != Readback[i]) {
                const QString text = QStringLiteral("Error i=") + Number(i) + QStringLiteral(" Tab=") + Number(sent) +
                                     QStringLiteral(" buf=") + Number(Readback[i]);
                UiStep([text] { platform::ShowMessage(text); });
                throw TransferFailure{QStringLiteral("VerificationError")};
            }
            Progress(QStringLiteral("Верификация/Verifying ") + Number((i + 1) * 100 / 15) + QStringLiteral("%"));
        }

        // Stored and verified.
        UiStep([this] {
            if (OnMessage) OnMessage(QStringLiteral("OK"));
        });
    } catch (const TransferFailure& failure) {
        const QString text = failure.Text;
        UiStep([this, text] {
            platform::ShowMessage(text);
            Link->ReportTransferError(text, ReadCount, ::Table::SettingsCount);
            if (OnMessage) OnMessage(QString());
        });
    } catch (const platform::WorkerStopped&) {
        throw;
    } catch (const platform::UiAbandoned&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const bool lostMidway = commandSent && TRXTX::IsLinkLost(error);
        UiStep([this, error, lostMidway] {
            if (lostMidway) Link->ReportLinkLost(TRXTX::LinkLostMidwayText);
            else Link->ReportPortError(error);
            if (OnMessage) OnMessage(QString());
        });
    }
}
