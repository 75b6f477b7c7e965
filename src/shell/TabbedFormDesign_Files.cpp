// The file components of the main window's design: the open and save buttons of the table and
// log pages' top bars, the hidden open, save and save-all buttons of the dashboard, the firmware
// button's binding, and the buttons' press animations.
#include "shell/DesignKit.h"
#include "shell/Icons.h"
#include "shell/TabbedForm.h"


namespace {

using namespace shell;
using namespace shell::design;



// A round yellow button with an icon that flashes while its animation plays.
TRect* FileButton(QWidget* parent, const char* name, const char* imageName, QPixmap (*icon)(QColor, int), QRect at,
                  int tag, platform::Animation& ani)
{
    TRect* rect = RoundIconButton(parent, name, imageName, icon(IconFlash(), 96), icon(IconRest(), 96), at);
    rect->Tag = tag;
    auto* image = rect->findChild<TImage*>(QString::fromLatin1(imageName));
    ani.OnProcess = [image](double, double progress) { image->SetBlend(progress); };
    return rect;
}

// A component of the design made by another part of the builder, or a hidden stand-in.
TRect* Existing(TTabbedForm& F, QWidget* parent, const char* name)
{
    if (auto* found = F.findChild<TRect*>(QString::fromLatin1(name))) return found;
    auto* made = Make<TRect>(parent, name);
    made->hide();
    return made;
}

}  // namespace

void BuildFilesDesign(TTabbedForm& F)
{
    for (auto [ani, tag] : {std::pair{&F.TabOpen_ani, 0}, {&F.TabSave_ani, 1}, {&F.LogOpen_ani, 2},
                            {&F.LogSave_ani, 3}}) {
        ani->Duration = 0.3;
        ani->Tag = tag;
        ani->OnFinish = [&F](platform::Animation& a) { F.TabOpen_aniFinish(a); };
    }
    F.SaveAll_ani.Duration = 0.3;
    F.SaveAll_ani.OnFinish = [&F](platform::Animation& a) { F.SaveAll_aniFinish(a); };

    // The table page's top bar: open and save between its write and settings buttons.
    QWidget* tableTop = F.TabItem2->findChild<QWidget*>(QStringLiteral("TabTopRectangle"));
    if (!tableTop) tableTop = F.TabItem2;
    F.TabOpen_rect = FileButton(tableTop, "TabOpen_rect", "TabOpen_img", &icons::OpenFolder, QRect(196, 4, 52, 52), 0,
                                F.TabOpen_ani);
    F.TabSave_rect = FileButton(tableTop, "TabSave_rect", "TabSave_img", &icons::Disk, QRect(256, 4, 52, 52), 1,
                                F.TabSave_ani);

    // The log page's top bar: open and save at its left.
    QWidget* logTop = F.TabItem3->findChild<QWidget*>(QStringLiteral("LogTop_rect"));
    if (!logTop) logTop = F.TabItem3;
    F.LogOpen_rct = FileButton(logTop, "LogOpen_rct", "LogOpen_img", &icons::OpenFolder, QRect(56, 4, 41, 41), 2,
                               F.LogOpen_ani);
    F.LogSave_rct = FileButton(logTop, "LogSave_rct", "LogSave_img", &icons::Disk, QRect(106, 4, 41, 41), 3,
                               F.LogSave_ani);

    // The dashboard's hidden buttons.
    F.RoundRect13 = Existing(F, F.Menu_lay, "RoundRect13");
    F.RoundRect14 = Existing(F, F.Menu_lay, "RoundRect14");
    F.SaveAll_rect = Existing(F, F.Menu_lay, "SaveAll_rect");
    QWidget* chartPanel = F.TabItem4->findChild<QWidget*>(QStringLiteral("DashChart_rect"));
    F.RoundRect5 = Existing(F, chartPanel ? chartPanel : F.TabItem4, "RoundRect5");
    F.RoundRect13->Tag = 0;
    F.RoundRect14->Tag = 1;

    for (TRect* r : {F.TabOpen_rect, F.TabSave_rect, F.LogOpen_rct, F.LogSave_rct, F.RoundRect13, F.RoundRect14})
        QObject::connect(r, &TRect::Clicked, &F, [&F](QWidget* s) { F.TabOpen_rectClick(s); });
    for (TRect* r : {F.SaveAll_rect, F.RoundRect5})
        QObject::connect(r, &TRect::Clicked, &F, [&F](QWidget* s) { F.SaveAll_rectClick(s); });

    // The more page's firmware button acts at once, without a press animation.
    F.FwUpd_rect = F.findChild<TRect*>(QStringLiteral("FwUpd_rect"));
    if (F.FwUpd_rect)
        QObject::connect(F.FwUpd_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.FwUpd_rectClick(s); });
}
