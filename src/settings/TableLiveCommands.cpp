// The commands that reach the running converter: the live correction and its window, the table
// in working memory and a single parameter byte. Each is one write with no reply; none is ever
// dropped in silence while a worker holds the link (see Table::SendCommand).
#include "settings/Table.h"

#include "link/Commands.h"
#include "link/RXTX.h"

#include <cstdlib>
#include <exception>

namespace {
// A converter to talk to. (While a store holds the link, SendCommand keeps the command for the
// store's end; during a firmware upload it refuses it with a message.)
bool Linked(const Table& t) { return t.Rxtx && t.Rxtx->ConverterConnected; }
}  // namespace

void Table::SetLiveCorrection(int32_t Correction, int32_t Begin, int32_t End, int32_t Mode)
{
    LiveCorrection = Correction;
    LiveBeg = Begin;
    LiveEnd = End;
    if (Linked(*this)) {
        if (Mode == 1) {
            const int64_t magnitude = std::llabs(static_cast<int64_t>(Correction));
            const uint8_t payload[2] = {static_cast<uint8_t>(magnitude & 0xFF), static_cast<uint8_t>(Correction < 0 ? 1 : 0)};
            SendCommand(CmdLiveCorrection, QByteArray(reinterpret_cast<const char*>(payload), 2));
        } else if (Mode == 2) {
            const uint8_t payload[2] = {0x00, 0xFF};
            SendCommand(CmdCorrectionWindow, QByteArray(reinterpret_cast<const char*>(payload), 2));
        }
    }
    RedrawDashChart();
}

void Table::SendTabToRam()
{
    if (!Linked(*this)) return;
    try {
        PrepareOutput(1);  // airflow table hook
        QByteArray bytes(SettingsCount, '\0');
        for (int i = 0; i < SettingsCount; ++i) bytes[i] = static_cast<char>(Settings[i] & 0xFF);
        SendCommand(CmdTableToRam, bytes);
    } catch (const std::exception&) {
        Rxtx->ReportPortError(std::current_exception());
    }
}

void Table::SendParamByte(uint8_t Byte)
{
    if (!Linked(*this)) return;
    SendCommand(CmdApplySettings, QByteArray(1, static_cast<char>(Byte)));
}
