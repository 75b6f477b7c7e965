// The TPS setup panel of the dashboard: opened by a press on the throttle meter, it shows the
// converter's Ref input mode, calibrates the throttle sensor and switches the Ref input. The
// handlers talk to the converter on the UI thread and wait for it.
#include "shell/TabbedForm.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/Table.h"

#include <QAbstractButton>
#include <exception>

namespace {

const QString kWaitForRestart = QStringLiteral("Подождите 5 ceк. затем нажмите OK \n Wait 5 sec.  and then press OK");
const QString kRefSignalWarning = QStringLiteral(
    "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или IAT\nATTENTION!\nTurn off the ignition\n"
    "and connect O2 or IAT signal\nto the Ref input");
const QString kRefVoltageWarning = QStringLiteral(
    "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод опорного напряжения\nATTENTION!\n"
    "Turn off the ignition\nand connect reference voltage\nto the Ref input");

constexpr uint32_t kGrey = 0xFFC0C0C0;
constexpr uint32_t kRed = 0xFFFF0000;

// The calibration's words: those of the "BMW 4pin" preset except words 2 and 10, in the order
// they are set.
constexpr struct {
    int word;
    int16_t value;
} kCalibratedWords[] = {{0, 51},   {1, 934},  {9, 992}, {6, 230}, {3, 150}, {11, 0}, {7, 880},
                        {12, 934}, {13, 900}, {8, 992}, {4, 1},   {5, 2},   {14, 0}};

}  // namespace

void TTabbedForm::Throttle_rectClick(QObject*)
{
    Throttle_ani.Tag = 1;
    Throttle_ani.Delay = 0;
    Throttle_ani.StartArmed();
}

void TTabbedForm::TPSAngle_numboxMouseDown(QObject* Sender) { Throttle_rectClick(Sender); }

void TTabbedForm::Throttle_aniFinish(platform::Animation& Sender)
{
    Sender.SetEnabled(false);
    if (Sender.Tag != 1) return;
    if (!shell::IsShown(Start_img)) return;  // not while live data runs

    shell::SetOpacity(TPS_Setup_layout, 0.0);
    shell::SetShown(TPS_Setup_layout, true);
    TPS_Setup_layout->raise();  // over the settings view of the dashboard
    TPS_Setup_ani.Restart();

    if (!BtMethod || !BtMethod->Connected || !Rxtx) return;
    // A store or a firmware upload holds the link: the query would cut into its exchange.
    if (const int job = SettingsTable ? SettingsTable->Job->Running.load() : TLinkJob::None; job != TLinkJob::None) {
        platform::ShowMessage(Table::BusyText(job));
        return;
    }
    uint8_t reply[2] = {0, 0};
    int32_t got = 0;
    try {
        Rxtx->Drain();
        Rxtx->Write(CmdGetVersion);
        got = Rxtx->Read(reply, 2);
    } catch (const LinkLostError&) {
        // The converter closed the link while it was asked: no reply, as from a silent one, and
        // a lost link, told as every lost link is.
        RefSwitch->setChecked(false);
        SetRefLabelColours(false);
        Rxtx->ReportPortError(std::current_exception());
        return;
    } catch (...) {
        // A socket that the program closed itself, or none at all, is a fault to show.
        Rxtx->ReportPortError(std::current_exception());
        return;
    }
    // Byte 0 is the firmware version; byte 1 is the Ref input mode, 0 for a signal input.
    if (got == 2 && reply[1] == 0) {
        RefSwitch->setChecked(true);
    } else {
        RefSwitch->setChecked(false);
        SetRefLabelColours(false);
    }
}

void TTabbedForm::TPS_Setup_aniFinish(platform::Animation& Sender) { Sender.SetEnabled(false); }

void TTabbedForm::SetRefLabelColours(bool On)
{
    Label8->SetColour(On ? kGrey : kRed);
    Label9->SetColour(On ? kRed : kGrey);
}

void TTabbedForm::Calibrate_btnClick(QObject*)
{
    if (!SettingsTable->LinkFreeForCommand()) return;
    try {
        if (!shell::IsShown(Start_img)) StartStop_rectClick(StartStop_rect);  // stops live data
        if (!Rxtx->ConverterConnected) return;  // the stop found the link lost and said so
        Angle_SpinBox->setValue(0);
        if (!Rxtx->ConverterConnected) return;  // sending the angle found the link lost and said so
        Rxtx->Drain();
        if (Closed_rb->isChecked()) {
            Rxtx->Write(CmdCalibrateClosed);
            return;
        }
        Rxtx->Write(CmdCalibrateOpen);
        for (const auto& w : kCalibratedWords) SettingsTable->Settings[w.word] = w.value;
        UpdateSettingsView();
    } catch (...) {
        Rxtx->ReportPortError(std::current_exception());
    }
}

void TTabbedForm::RefSwitchClick(QObject*)
{
    if (!SettingsTable->LinkFreeForCommand()) return;
    const bool on = RefSwitch->isChecked();
    SetRefLabelColours(on);
    try {
        Rxtx->Drain();
        Rxtx->Write(CmdToggleRefInput);
    } catch (...) {
        Rxtx->ReportPortError(std::current_exception());
        return;
    }
    platform::ShowMessage(kWaitForRestart);
    TextConnection->setPlainText(on ? kRefSignalWarning : kRefVoltageWarning);
    // The converter restarts: this link is gone; the user connects again from the Bluetooth page.
    if (BtMethod && BtMethod->HasSocket()) {
        BtMethod->CloseSocket();
        BtMethod->ReleaseSocket();
        BtMethod->Connected = false;
        Rxtx->ConverterConnected = false;
    }
}

void TTabbedForm::Angle_SpinBoxChange(QObject*)
{
    if (!Rxtx) return;
    try {
        Rxtx->Write(Table::AngleCommand(Angle_SpinBox->value()));
    } catch (...) {
        // The angle goes out again with its next change; a lost link is told all the same.
        Rxtx->ReportQuietFailure(std::current_exception());
    }
}

void TTabbedForm::SmoothTps_nbChange(QObject*)
{
    const double v = SmoothTps_nb->value();
    Throttle_img->SetRotation(2.0 * v);
    TPSAngle_numbox->setValue(v / 2.0);
}
