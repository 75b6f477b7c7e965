// The program-state file: a fixed sequence of fields, no header, written when the main window
// closes and read once while it is created.
#include "shell/SaveLoadProgramState.h"

#include "link/bluetooth/BTConfig.h"
#include "platform/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/FileSave.h"
#include "settings/TabGrid.h"
#include "common/StateStream.h"
#include "shell/TabbedForm.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QBuffer>
#include <QLabel>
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
        Find<QLabel>(form, "TpsMin_lbl");
        Find<QLabel>(form, "TpsMax_lbl");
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
    ShowTpsRange(form);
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

QString IncompleteStartText()
{
    return QStringLiteral(
        "The program did not start completely: config.cfg is left as it was.\n\n"
        "Программа запустилась не полностью: файл config.cfg оставлен без изменений.");
}

// Keeps the bytes of a state file that could not be read whole in its copy beside it (replacing
// an older copy), and returns the note for the load's message.
QString KeepDamagedCopy(const QString& FileName)
{
    const QString copy = DamagedCopyName(FileName);
    QFile file(FileName);
    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            const platform::FileSaveResult saved = platform::SaveFileWhole(copy, bytes);
            if (saved.Saved())
                return QStringLiteral(
                           "\n\n%1 could not be read whole. Its contents are kept in %2.\n"
                           "Файл %1 прочитан не полностью. Его содержимое сохранено в %2.")
                    .arg(FileName, copy);
            reason = saved.Error;
        } else {
            reason = file.errorString();
        }
    } else {
        reason = file.errorString();
    }
    return QStringLiteral(
               "\n\n%1 could not be read whole, and no copy of it could be kept (%2). "
               "It is written anew when the program closes.\n"
               "Файл %1 прочитан не полностью, и сохранить его копию не удалось (%2). "
               "При закрытии программы он будет записан заново.")
        .arg(FileName, reason);
}

}  // namespace

void SaveProgramState(const QString& FileName)
{
    TTabbedForm* form = TabbedForm;
    if (!form) return;
    // A window whose creation stopped before the state was read holds start values, not the
    // user's: writing them would cost the user the file.
    if (!form->CreationComplete || !form->O2Grid || !form->BtMethod) {
        platform::ShowMessage(IncompleteStartText());
        return;
    }
    QByteArray bytes;
    try {
        const StateControls controls(*form);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WriteState(buffer, *form, controls);
    } catch (...) {
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_2:\n") +
                              platform::ExceptionMessage(std::current_exception()));
        return;
    }
    // The new state replaces the old file only once it is complete.
    using Status = platform::FileSaveResult::Status;
    const platform::FileSaveResult saved = platform::SaveFileWhole(FileName, bytes);
    switch (saved.Result) {
    case Status::Saved: break;
    case Status::CannotReplace:
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving"));
        break;
    case Status::CannotCreate:
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_2:\nCannot create file \"%1\". %2")
                                  .arg(QFileInfo(FileName).absoluteFilePath(), saved.Error));
        break;
    case Status::WriteFailed:
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_2:\nStream write error"));
        break;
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
        const QString error = platform::ExceptionMessage(std::current_exception());
        // The close writes the state anew: what could not be read is kept beside it first.
        const QString note = QFileInfo(FileName).isFile() ? KeepDamagedCopy(FileName) : QString();
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_LoadError_2:\n") + error + note);
        return false;
    }
}

void ShowTpsRange(TTabbedForm& Form)
{
    if (!Form.O2Grid) return;
    if (auto* min = Form.findChild<QLabel*>(QStringLiteral("TpsMin_lbl")))
        min->setText(QStringLiteral("Min=%1").arg(Form.O2Grid->TpsMin));
    if (auto* max = Form.findChild<QLabel*>(QStringLiteral("TpsMax_lbl")))
        max->setText(QStringLiteral("Max=%1").arg(Form.O2Grid->TpsMax));
}

QString DamagedCopyName(const QString& FileName) { return FileName + QStringLiteral(".bad"); }
