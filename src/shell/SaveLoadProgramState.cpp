// The program-state file: a fixed sequence of fields, no header, written when the main window
// closes and read once while it is created.
#include "shell/SaveLoadProgramState.h"

#include "link/bluetooth/BTConfig.h"
#include "platform/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/TabGrid.h"
#include "common/StateStream.h"
#include "shell/TabbedForm.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The controls the file mirrors, found by their design names.
struct StateControls {
    explicit StateControls(TTabbedForm& form)
    {
        Combos = {Find<QComboBox>(form, "ComboBoxO2"), Find<QComboBox>(form, "ComboBoxO2Output"),
                  Find<QComboBox>(form, "ComboBoxAutoCorrType"), Find<QComboBox>(form, "ComboBoxTpsSetup")};
        VFall = Find<QRadioButton>(form, "VFall_rb");
        VRise = Find<QRadioButton>(form, "VRise_rb");
        Boxes = {Find<QDoubleSpinBox>(form, "MafPulsations_nbox"), Find<QDoubleSpinBox>(form, "Fast_nbox"),
                 Find<QDoubleSpinBox>(form, "Fine_nbox"),          Find<QDoubleSpinBox>(form, "ForcedIdleRpm_nbox"),
                 Find<QDoubleSpinBox>(form, "ForcedIdleTps_nbox"), Find<QDoubleSpinBox>(form, "O2Ref_numbox"),
                 Find<QDoubleSpinBox>(form, "O2Offset_numbox")};
        TpsMin = Find<QLabel>(form, "TpsMin_lbl");
        TpsMax = Find<QLabel>(form, "TpsMax_lbl");
    }

    template <typename T>
    static T* Find(TTabbedForm& form, const char* name)
    {
        T* control = form.findChild<T*>(QString::fromLatin1(name));
        if (!control) throw std::logic_error(std::string("The window has no control ") + name);
        return control;
    }

    std::array<QComboBox*, 4> Combos{};
    QRadioButton* VFall = nullptr;
    QRadioButton* VRise = nullptr;
    std::array<QDoubleSpinBox*, 7> Boxes{};
    QLabel* TpsMin = nullptr;
    QLabel* TpsMax = nullptr;
};

// A number box's value truncated toward zero, as a 32-bit integer.
int32_t Truncated(double value)
{
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

void WriteState(QIODevice& stream, TTabbedForm& form, const StateControls& c)
{
    WriteByte(stream, form.LanguageCode);
    for (QComboBox* box : c.Combos) WriteComboIndex(stream, box);
    WriteRadio(stream, c.VFall);
    for (QDoubleSpinBox* box : c.Boxes) WriteInt32LE(stream, Truncated(box->value()));
    WriteInt32LE(stream, shell::IsShown(form.DashChart) ? 1 : 0);
    form.O2Grid->SaveToStream(stream);
    WriteZString(stream, form.BtMethod->DeviceAddress);
    WriteZString(stream, form.WorkFolder);
    WriteByte(stream, form.MinCellIndex);
    WriteByte(stream, form.MaxCellIndex);
    WriteByte(stream, form.KickDownCellIndex);
    WriteByte(stream, static_cast<uint8_t>(form.MeterMode & 0xFF));
}

void ReadState(QIODevice& stream, TTabbedForm& form, const StateControls& c)
{
    ReadByte(stream, form.LanguageCode);
    for (QComboBox* box : c.Combos) ReadComboIndex(stream, box);
    ReadRadio(stream, c.VFall);
    if (!c.VFall->isChecked()) c.VRise->setChecked(true);  // the two share one radio group
    for (QDoubleSpinBox* box : c.Boxes) box->setValue(ReadInt32LE(stream));
    shell::SetShown(form.DashChart, ReadInt32LE(stream) != 0);
    form.O2Grid->LoadFromStream(stream);
    c.TpsMin->setText(QStringLiteral("Min=%1").arg(form.O2Grid->TpsMin));
    c.TpsMax->setText(QStringLiteral("Max=%1").arg(form.O2Grid->TpsMax));
    QString text;
    ReadZString(stream, text);
    form.BtMethod->DeviceAddress = text;
    ReadZString(stream, text);
    form.WorkFolder = text;
    ReadByte(stream, form.MinCellIndex);
    ReadByte(stream, form.MaxCellIndex);
    ReadByte(stream, form.KickDownCellIndex);
    uint8_t mode = 0;
    ReadByte(stream, mode);
    form.MeterMode = mode;
}

}  // namespace

void SaveProgramState(const QString& FileName)
{
    TTabbedForm* form = TabbedForm;
    if (!form) return;
    const QFileInfo info(FileName);
    if (info.exists() && !info.isWritable()) {
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving"));
        return;
    }
    // The new state goes to a temporary file that replaces the old one only once it is complete:
    // a failed write leaves the state of the run before intact.
    try {
        const StateControls controls(*form);
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                         .arg(info.absoluteFilePath(), file.errorString())
                                         .toStdString());
        WriteState(file, *form, controls);
        if (!file.commit()) throw std::runtime_error("Stream write error");
    } catch (...) {
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_2:\n") +
                              platform::ExceptionMessage(std::current_exception()));
    }
}

bool LoadProgramState(const QString& FileName)
{
    TTabbedForm* form = TabbedForm;
    if (!form) return false;
    if (!QFileInfo::exists(FileName)) {
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_SaveError_1:\n FILE NOT EXIST\n"));
        return false;
    }
    try {
        const StateControls controls(*form);
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                         .arg(QFileInfo(FileName).absoluteFilePath(), file.errorString())
                                         .toStdString());
        ReadState(file, *form, controls);
        return true;
    } catch (...) {
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_LoadError_2:\n") +
                              platform::ExceptionMessage(std::current_exception()));
        return false;
    }
}
