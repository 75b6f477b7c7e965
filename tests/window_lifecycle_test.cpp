// The main window's creation, show and close as the program runs them.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "settings/TabGrid.h"
#include "settings/Table.h"
#include "platform/Bluetooth.h"
#include "platform/Errors.h"
#include "shell/File.h"
#include "support/WindowFixture.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <chrono>
#include <new>
#include <string_view>

namespace {

using testsupport::ProcessEvents;
using testsupport::WindowFixture;

TEST_F(WindowFixture, CreationWiresTheObjectsAndOpensOnTheDashboard)
{
    CreateWindow();
    ASSERT_NE(Form->Broadcaster, nullptr);
    const auto& listeners = Form->Broadcaster->Listeners();
    // The listeners are compared position by position, so adding one or changing their order fails
    // here.
    ASSERT_EQ(listeners.size(), 3u);
    EXPECT_EQ(listeners[0], static_cast<TBusListener*>(Form));
    EXPECT_EQ(listeners[1], static_cast<TBusListener*>(Form->Rxtx));
    EXPECT_EQ(listeners[2], static_cast<TBusListener*>(Form->Logger));
    EXPECT_EQ(Form->Rxtx->BtMethod, Form->BtMethod);
    EXPECT_EQ(Form->Logger->Rxtx, Form->Rxtx);
    EXPECT_EQ(Form->Logger->O2Grid, Form->O2Grid);
    EXPECT_EQ(Form->O2Grid->Grid, Form->StringGrid2);
    // The device profile asks for a read and expects device id 3 in its first byte.
    EXPECT_EQ(Form->BtMethod->DeviceProfile.NeedToRead, 1);
    EXPECT_EQ(Form->BtMethod->DeviceProfile.ExpectedDeviceId[0], 3);
    EXPECT_TRUE(Form->SettingsTable->OnProgress && Form->SettingsTable->OnMessage);

    // The form opens on tab index 3 with no tab strip, and the extra panels are hidden.
    EXPECT_EQ(Form->MTabControl->TabIndex(), 3);
    EXPECT_EQ(Form->MTabControl->Position, shell::TTabControl::TabPosition::None);
    EXPECT_FALSE(shell::IsShown(Form->DashMore_rect));
    EXPECT_FALSE(shell::IsShown(Form->TabMore_layt));
    EXPECT_FALSE(shell::IsShown(Form->LogSetup_layt));
    EXPECT_TRUE(Form->TextConnection->toPlainText().isEmpty());
    // The MAF range sliders span 0 to 255, and both cell indexes start at 255.
    EXPECT_EQ(Form->TrackBarMafNach->value(), 0);
    EXPECT_EQ(Form->TrackBarMafKon->value(), 255);
    EXPECT_EQ(Form->MaxCellIndex, 255);
    EXPECT_EQ(Form->KickDownCellIndex, 255);

    // Without a stored state: the load says so, then Russian, the current folder, the TPS range 0..255, meter mode 1.
    EXPECT_EQ(Dialogs.Messages(), QStringList{"SaveLoadProgramState_SaveError_1:\n FILE NOT EXIST\n"});
    // Language code 0 goes with the "Ru" label and the Sound/Ru/ folder.
    EXPECT_EQ(Form->LanguageCode, 0);
    EXPECT_EQ(Form->Lang_txt->text(), "Ru");
    EXPECT_EQ(Form->SoundFolder, "Sound/Ru/");
    EXPECT_EQ(Form->WorkFolder, QDir::currentPath());
    EXPECT_EQ(Form->O2Grid->TpsMax, 255);
    EXPECT_EQ(Form->MeterMode, 1);

    // The stored meter mode is shown when its button's animation ends.
    auto* one = Find<shell::TRect>("One_rect");
    // Until the button's animation ends it keeps its first colour, 0xFFFFA500; advancing the fake
    // clock 400 ms ends it, giving 0xFFCD5C5C and showing the meter image.
    EXPECT_EQ(one->FirstColour(), 0xFFFFA500u);
    Clock->Advance(400);
    EXPECT_EQ(one->FirstColour(), 0xFFCD5C5Cu);
    EXPECT_TRUE(shell::IsShown(Form->TpsMultimeter1_img));
}

TEST_F(WindowFixture, EveryDesignComponentCarriesItsNameAndTheToastLiesOverThePages)
{
    CreateWindow();
    // Each name must be found by findChild, so renaming a design component fails this loop; the
    // streamed name shows which one.
    for (const char* name : {"MTabControl", "TabItem1", "TabItem4", "Rectangle18", "BTTabSel_rect", "Lang_txt",
                             "StartStop_rect", "Start_img", "Stop_img", "TextConnection", "ToastLayout",
                             "MessageRect", "MsgText", "StringGrid2", "TableChart", "ChartLog", "DashChart",
                             "ChartO2", "Log_VScrlBox", "TrackBarMafNach", "BtTime_lbl", "IATBTN_txt"})
        EXPECT_NE(Form->findChild<QWidget*>(name), nullptr) << name;
    const QObjectList& children = Form->children();
    const auto at = [&](QWidget* w) { return children.indexOf(w); };
    // Sibling widgets created later are drawn over earlier ones, so the toast must come after the
    // pages and before the countdown indicator.
    EXPECT_LT(at(Form->MTabControl), at(Form->ToastLayout));
    EXPECT_LT(at(Form->Rectangle18), at(Form->ToastLayout));
    EXPECT_LT(at(Form->ToastLayout), at(Form->BtAniIndicator)) << "the countdown is drawn over the toast";
    // The countdown label is a child of the indicator, so it moves and hides with it.
    EXPECT_EQ(Form->BtTime_lbl->parentWidget(), Form->BtAniIndicator);
}

TEST_F(WindowFixture, CloseWithLiveDataButNoConverterOnlyTellsSoAndGoesOn)
{
    CreateWindow();
    Dialogs.Clear();
    // Stop shown and Start hidden marks live data as running, so the close takes the path that
    // needs the converter.
    shell::SetShown(Form->Start_img, false);
    shell::SetShown(Form->Stop_img, true);
    CloseWindow();
    // With no converter, the close reports that once and carries on.
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
}

// A worker that never finishes on its own: it waits for the UI thread (which is busy closing)
// and then for its stop request.
class BlockedWorker : public platform::WorkerThread {
public:
    BlockedWorker() : WorkerThread("blocked") {}
    void Execute() override
    {
        // This waits on the UI thread, which is busy closing and never serves it; only a release
        // during the close lets the worker reach the loop that waits for termination.
        platform::ui::Synchronize([] {});
        while (!Terminated()) platform::Sleep(10);
    }
};

TEST_F(WindowFixture, DestroyingTheWindowWithABlockedWorkerReturnsWithinABound)
{
    CreateWindow();
    (new BlockedWorker())->Start();
    CloseWindow();
    // Only the delete is timed: destroying the form must not hang on the blocked worker and must
    // finish in under 3 seconds.
    const auto start = std::chrono::steady_clock::now();
    delete Form;
    // Both pointers are cleared so nothing later touches the freed form.
    Form = nullptr;
    TabbedForm = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // After the destruction, the worker must end within 2 more seconds.
    EXPECT_TRUE(platform::WorkerThread::WaitAll(2000));
}

// What the state file and the bus see: a listener for the browser's choices.
struct ChoiceListener : TBusListener {
    int Choices = 0;
    // Counts only BusFileChosen messages; the comparison adds 1 or 0.
    void Dispatch(BusMessage* m) override { Choices += m->Msg == BusFileChosen; }
};

using testsupport::FileBytes;

TEST_F(WindowFixture, TheCloseTakesTheFileBrowserWithItAsIfItHadNeverBeenAsked)
{
    CreateWindow();
    ChoiceListener listener;
    Form->Broadcaster->AddListener(&listener);
    ASSERT_TRUE(QDir().mkpath("runs/old"));
    const QString work = QDir::current().absoluteFilePath("runs");
    Form->WorkFolder = work;
    File_frm->ShowForOpen("log");
    File_frm->FilesListBox->setCurrentRow(0);  // the folder "old"
    // Releasing the mouse on a folder item enters it, which makes CurrentDir the old folder.
    File_frm->FileItemMouseUp(File_frm->FilesListBox);
    ASSERT_EQ(File_frm->CurrentDir, work + "/old");

    CloseWindow();
    EXPECT_FALSE(File_frm->isVisible());
    EXPECT_EQ(listener.Choices, 0);
    EXPECT_EQ(Form->WorkFolder, work) << "no Cancel moved the work folder";
    // The state file must hold the work path followed by a zero byte, which shows the close wrote
    // the unchanged folder.
    EXPECT_TRUE(FileBytes(ConfigFileName).contains((work + QChar(0)).toUtf8()));
}

TEST_F(WindowFixture, AWindowWhoseCreationStoppedPartWayClosesWithAMessageAndKeepsTheStateFile)
{
    // A creation that throws before it makes `object`, once the link object exists.
    const auto stopBefore = [this](const char* object) {
        // Each returned step installs a BeforeCreating hook that throws bad_alloc when FormCreate
        // reaches the named object, then runs FormCreate through GuardedCall.
        return [this, object] {
            Form->BeforeCreating = [object](const char* made) {
                if (std::string_view(made) == object) throw std::bad_alloc();
            };
            platform::GuardedCall([this] { Form->FormCreate(Form); });
            EXPECT_NE(Form->BtMethod, nullptr) << "the link object was made";
        };
    };
    const struct {
        const char* stop;
        std::function<void()> create;
    } cases[] = {
        {"before anything was made", [] {}},
        {"at the link object",
         [this] {
             // The adapter factory throws, so creation stops at the link object; resetting it
             // afterwards returns later cases to the default factory.
             platform::bt::testing::SetAdapterFactory([]() -> std::unique_ptr<platform::bt::Adapter> {
                 throw std::runtime_error("No Bluetooth stack");
             });
             platform::GuardedCall([this] { Form->FormCreate(Form); });
             platform::bt::testing::SetAdapterFactory({});
         }},
        {"after the link object, at the transport", stopBefore("transport")},
        {"at the settings model, the transport made", stopBefore("settings")},
        {"at the data logger, the last object before the state is read", stopBefore("logger")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        {
            // A known state file is written first, so the final check shows that the close did not
            // overwrite it.
            QFile f(ConfigFileName);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's state");
        }
        // The form is built by hand rather than with CreateWindow, so creation can be cut off at
        // the chosen point.
        Form = new TTabbedForm();
        TabbedForm = Form;
        c.create();
        File_frm = new TFile_frm();
        Form->show();
        ProcessEvents();
        shell::SetShown(Form->Stop_img, true);  // as if live data ran
        Dialogs.Clear();

        CloseWindow();
        // Wherever creation stopped, the close shows exactly one message, saying the start was
        // incomplete, and leaves the file's bytes unchanged.
        ASSERT_EQ(Dialogs.Messages().size(), 1);
        EXPECT_TRUE(Dialogs.Messages()[0].startsWith("The program did not start completely")) << Dialogs.Messages()[0].toStdString();
        EXPECT_EQ(FileBytes(ConfigFileName), "the user's state");
        // The windows are destroyed before the next case builds a new form.
        DestroyWindows();
    }
}

}  // namespace
