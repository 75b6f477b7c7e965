// Open and save of settings files and data logs, save-all, and the firmware upload's start.
#include "shell/TabbedForm.h"

#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "shell/File.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

int TagOf(QObject* sender)
{
    const auto* component = dynamic_cast<shell::Component*>(sender);
    return component ? component->Tag : -1;
}

// The locale's long time format without its time-zone name, which has no place in a file name.
QString LongTimeFormat(const QLocale& locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

}  // namespace

QString TTabbedForm::DatedName() const
{
    const QDateTime now = CurrentTime();
    const QLocale locale;
    QString name = QStringLiteral("D") + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(now.time(), LongTimeFormat(locale));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.remove(QLatin1Char('.'));
    // Every blank, the locale's no-break ones included. A date's slashes would make folders of
    // the name: they become dashes.
    for (QChar& c : name) {
        if (c.isSpace()) c = QLatin1Char('T');
        else if (c == QLatin1Char('/') || c == QLatin1Char('\\')) c = QLatin1Char('-');
    }
    return name;
}

void TTabbedForm::TabOpen_rectClick(QObject* Sender)
{
    switch (TagOf(Sender)) {
    case 0: TabOpen_ani.SetEnabled(true); break;
    case 1: TabSave_ani.SetEnabled(true); break;
    case 2: LogOpen_ani.SetEnabled(true); break;
    case 3: LogSave_ani.SetEnabled(true); break;
    default: break;
    }
}

void TTabbedForm::TabOpen_aniFinish(platform::Animation& Sender)
{
    const int tag = Sender.Tag;
    if (tag < 0 || tag > 3) return;
    Sender.SetEnabled(false);
    if (!File_frm) return;
    const QString ext = tag < 2 ? QStringLiteral("tab") : QStringLiteral("log");
    if (tag == 0 || tag == 2) {
        File_frm->ShowForOpen(ext);
    } else {
        File_frm->FileName = DatedName();
        File_frm->ShowForSave(ext);
    }
}

void TTabbedForm::SaveAll_rectClick(QObject*) { SaveAll_ani.SetEnabled(true); }

void TTabbedForm::SaveAll_aniFinish(platform::Animation& Sender)
{
    Sender.SetEnabled(false);
    QString base = WorkFolder;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
    base += DatedName();
    SettingsTable->SaveToFile(base + QStringLiteral(".tab"), 1);
    Logger->SaveLog(base + QStringLiteral(".log"));
}

void TTabbedForm::FwUpd_rectClick(QObject*)
{
    if (File_frm) File_frm->ShowForOpen(QStringLiteral("enc"));
}

void TTabbedForm::SetUpdateUiEnabled(bool Enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Menu_lay, Layout22, Rectangle16})
        if (w) w->setEnabled(Enabled);
}

void TTabbedForm::UploadEnded()
{
    // The close that waited goes ahead once the worker has returned from this step.
    if (closeAfterUpload_)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

void TTabbedForm::StartFirmwareUpdate(const QString& FileName)
{
    // One exchange at a time on the link: a running store (or upload) refuses a new upload.
    TLinkJob& job = *SettingsTable->Job;
    if (const int running = job.Running.load(); running != TLinkJob::None) {
        platform::ShowMessage(Table::BusyText(running));
        return;
    }
    job.OnLink = false;
    job.Running = TLinkJob::FirmwareUpload;
    UpdateThread::WindowHooks hooks;
    hooks.SetUiEnabled = [this](bool Enabled) { SetUpdateUiEnabled(Enabled); };
    hooks.ToastOn = [this](QString Text) { FirmwareToastOn(std::move(Text)); };
    hooks.ToastOff = [this](QString Text) { FirmwareToastOff(std::move(Text)); };
    hooks.LiveDataRunning = [this] { return Logger && Logger->LiveRunning(); };
    hooks.Closing = [this] { return CloseWaitsForUpload(); };
    hooks.Ended = [this] { UploadEnded(); };
    try {
        new UpdateThread(Rxtx, SettingsTable, FileName, std::move(hooks));  // frees itself
    } catch (...) {
        job.Running = TLinkJob::None;
        platform::ShowMessage(platform::ExceptionMessage(std::current_exception()));
    }
}
