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
#include <QRegularExpression>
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

// A value the program never writes: the file is damaged from there on, as a cut file is from
// its end. What names the value comes in both languages for the load's message.
struct DamagedValue : std::runtime_error {
    DamagedValue(QString english, QString russian)
        : std::runtime_error("Value out of range"), English(std::move(english)), Russian(std::move(russian))
    {}
    QString English;
    QString Russian;
};

struct Field {
    const char* English;
    const char* Russian;
};

[[noreturn]] void Damaged(const Field& field, const QString& value, const QString& written)
{
    throw DamagedValue(
        QStringLiteral("%1 is %2, the program writes %3").arg(QString::fromUtf8(field.English), value, written),
        QStringLiteral("%1: %2, программа записывает %3").arg(QString::fromUtf8(field.Russian), value, written));
}

int64_t InRange(int64_t value, int64_t lowest, int64_t highest, const Field& field)
{
    if (value < lowest || value > highest)
        Damaged(field, QString::number(value), QStringLiteral("%1..%2").arg(lowest).arg(highest));
    return value;
}

uint8_t ReadByteIn(QIODevice& stream, int lowest, int highest, const Field& field)
{
    uint8_t value = 0;
    ReadByte(stream, value);
    return static_cast<uint8_t>(InRange(value, lowest, highest, field));
}

// A combo box's byte: one of its items, or 255 for a box saved without a choice.
void ReadComboChoice(QIODevice& stream, QComboBox* box, const Field& field)
{
    uint8_t index = 0;
    ReadByte(stream, index);
    if (index != 255 && index >= box->count())
        Damaged(field, QString::number(index), QStringLiteral("0..%1, 255").arg(box->count() - 1));
    if (index < box->count()) box->setCurrentIndex(index);
}

// The converter's address as the link stores it after a handshake, or the text it starts with.
bool IsStoredAddress(const QString& text)
{
    static const QRegularExpression address(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return text == QLatin1String("UNKNOWN_ADDRESS") || address.match(text).hasMatch();
}

constexpr Field kComboFields[] = {{"O2 sensor type", "тип ЛЗ"},
                                  {"O2 units", "единицы ЛЗ"},
                                  {"autocorrection type", "тип автокоррекции"},
                                  {"TPS units", "единицы ДПДЗ"}};
constexpr Field kBoxFields[] = {{"max. pulsations of MAF", "макс. пульсации MAF"},
                                {"fast autocorrection interval", "быстрый интервал автокоррекции"},
                                {"fine autocorrection interval", "точный интервал автокоррекции"},
                                {"forced idle RPM", "обороты принудительного ХХ"},
                                {"forced idle TPS", "ДПДЗ принудительного ХХ"},
                                {"O2 reference fill value", "значение заполнения опорной таблицы ЛЗ"},
                                {"O2 offset", "смещение ЛЗ"}};

// Each value is checked against what the program itself writes before it is applied; the first
// one outside stops the load with the values before it applied.
void ReadState(QIODevice& stream, TTabbedForm& form, const StateControls& c)
{
    form.LanguageCode = ReadByteIn(stream, 0, 1, {"language", "язык"});
    for (std::size_t i = 0; i < c.Combos.size(); ++i) ReadComboChoice(stream, c.Combos[i], kComboFields[i]);
    c.VFall->setChecked(
        ReadByteIn(stream, 0, 1, {"airflow meter voltage falling", "напряжение расходомера уменьшается"}) != 0);
    if (!c.VFall->isChecked()) c.VRise->setChecked(true);  // the two share one radio group
    for (std::size_t i = 0; i < c.Boxes.size(); ++i) {
        QDoubleSpinBox* box = c.Boxes[i];
        box->setValue(static_cast<double>(
            InRange(ReadInt32LE(stream), Truncated(box->minimum()), Truncated(box->maximum()), kBoxFields[i])));
    }
    shell::SetShown(form.DashChart, InRange(ReadInt32LE(stream), 0, 1,
                                            {"dashboard chart shown", "график панели приборов показан"}) != 0);
    form.O2Grid->LoadFromStream(stream);
    InRange(form.O2Grid->TpsMin, 0, 255, {"TPS range minimum", "минимум диапазона ДПДЗ"});
    InRange(form.O2Grid->TpsMax, form.O2Grid->TpsMin, 255, {"TPS range maximum", "максимум диапазона ДПДЗ"});
    ShowTpsRange(form);
    QString text;
    ReadZString(stream, text);
    if (!IsStoredAddress(text))
        Damaged({"converter address", "адрес конвертера"}, QLatin1Char('"') + text + QLatin1Char('"'),
                QStringLiteral("UNKNOWN_ADDRESS, XX:XX:XX:XX:XX:XX"));
    form.BtMethod->DeviceAddress = text;
    ReadZString(stream, text);
    form.WorkFolder = text;
    ReadByte(stream, form.MinCellIndex);
    ReadByte(stream, form.MaxCellIndex);
    ReadByte(stream, form.KickDownCellIndex);
    form.MeterMode = ReadByteIn(stream, 1, 6, {"meter mode", "режим индикатора"});
}

QString IncompleteStartText()
{
    return QStringLiteral(
        "The program did not start completely: config.cfg is left as it was.\n\n"
        "Программа запустилась не полностью: файл config.cfg оставлен без изменений.");
}

// Keeps the bytes of a state file that could not be read whole, or that holds a value the program
// never writes, in its copy beside it (replacing an older copy), and returns the note for the
// load's message. `What` says what is wrong with the file, in English and Russian.
QString KeepDamagedCopy(const QString& FileName, const QString& WhatEnglish, const QString& WhatRussian)
{
    const QString copy = DamagedCopyName(FileName);
    QFile file(FileName);
    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            const platform::FileSaveResult saved = platform::SaveFileWhole(copy, bytes);
            if (saved.Saved())
                return QStringLiteral("\n\n%1 %3. Its contents are kept in %2.\n"
                                      "Файл %1 %4. Его содержимое сохранено в %2.")
                    .arg(FileName, copy, WhatEnglish, WhatRussian);
            reason = saved.Error;
        } else {
            reason = file.errorString();
        }
    } else {
        reason = file.errorString();
    }
    return QStringLiteral("\n\n%1 %3, and no copy of it could be kept (%2). "
                          "It is written anew when the program closes.\n"
                          "Файл %1 %4, и сохранить его копию не удалось (%2). "
                          "При закрытии программы он будет записан заново.")
        .arg(FileName, reason, WhatEnglish, WhatRussian);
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
        platform::ShowMessage(QStringLiteral("SaveLoadProgramState_Save_Error_2:\nStream write error\n\n") +
                              platform::WriteFailedText(QFileInfo(FileName).absoluteFilePath(), saved.Error));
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
        QString whatEnglish = QStringLiteral("could not be read whole");
        QString whatRussian = QStringLiteral("прочитан не полностью");
        try {
            throw;
        } catch (const DamagedValue& damaged) {
            whatEnglish = QStringLiteral("is damaged (%1)").arg(damaged.English);
            whatRussian = QStringLiteral("поврежден (%1)").arg(damaged.Russian);
        } catch (...) {
        }
        // The close writes the state anew: what could not be read is kept beside it first.
        const QString note =
            QFileInfo(FileName).isFile() ? KeepDamagedCopy(FileName, whatEnglish, whatRussian) : QString();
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
