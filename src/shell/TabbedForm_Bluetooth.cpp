// The Bluetooth page and the link watch: the connection start shared by the Bluetooth button
// and the link-loss handler, the countdown, the link sounds and the switch to the dashboard.
#include "shell/TabbedForm.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "settings/Table.h"

#include <QTextCursor>

namespace {
constexpr int kCountdownStart = 60;
constexpr int kDashboardPage = 3;
const QString kGoodSound = QStringLiteral("Sound/Good.mp3");
const QString kBadSound = QStringLiteral("Sound/Bad.mp3");
}  // namespace

void TTabbedForm::BluetoothButtonTap()
{
    // While live data runs the button is dead, unless the link was lost and must be resumed.
    if (!shell::IsShown(Start_img) && !BtMethod->ResumeStreamRequest) return;
    if (MTabControl->TabIndex() != 0) {
        MTabControl->SetTabIndex(0);
        return;
    }
    StartReconnection();
}

void TTabbedForm::StartReconnection()
{
    BTTabSel_ani.StartArmed();
    BtCountdown = kCountdownStart;
    BtTime_lbl->setText(QString::number(BtCountdown));
    TimerBT.SetEnabled(true);  // an enabled timer keeps its rhythm
    Rxtx->ConverterConnected = false;
    // A link that is still flagged up is dropped first, so the new attempt starts clean.
    if (BtMethod->Connected) {
        if (BtMethod->HasSocket()) BtMethod->CloseSocket();
        BtMethod->Connected = false;
    }
    BtMethod->ConnectToBtThroughTask();
}

void TTabbedForm::TimerBTTimer(QObject*)
{
    if (BtMethod->Connected) {
        TimerBT.SetEnabled(false);
        shell::SetShown(BtAniIndicator, false);
        shell::SetShown(BtAniRect, false);
        WasConnected = true;
        Rxtx->ConverterConnected = BtMethod->Connected.load();
        SettingsTable->SetRxtx(Rxtx);
        try {
            MediaPlayer1.SetFileName(kGoodSound);
            MediaPlayer1.Play();
        } catch (...) {
            // A sound that cannot be played is left out.
        }
        MTabControl->SetTabIndex(kDashboardPage);
        TextConnection->setPlainText(TextConnection->toPlainText() + QStringLiteral("\n"));
        return;
    }

    if (WasConnected) {
        // One block: a failing step ends it, and WasConnected stays set for the next tick.
        try {
            ToastMessage_Off(QString());
            MediaPlayer1.SetFileName(kBadSound);
            MediaPlayer1.Play();
            Rxtx->ConverterConnected = BtMethod->Connected.load();
            WasConnected = false;
        } catch (...) {
        }
    }
    shell::SetShown(BtAniIndicator, true);
    shell::SetShown(BtAniRect, true);
    BtCountdown -= 1;
    if (BtCountdown <= 0) {
        BtTime_lbl->setText(QStringLiteral("0"));
        BtCountdown = kCountdownStart + 1;
    } else {
        BtTime_lbl->setText(QString::number(BtCountdown));
    }
}

void TTabbedForm::TextConnectionChange(QObject*)
{
    TextConnection->moveCursor(QTextCursor::End);
    TextConnection->ensureCursorVisible();
}
