// The unit-state table: one line per unit that keeps state across frames,
// in the order of UnitSlot.
#include "protocols/unit_states.h"

#include "decode/dispatch.h"
#include "protocols/bgp.h"
#include "protocols/smtp.h"
#include "protocols/tcp.h"
#include "protocols/telnet.h"
#include "protocols/tftp.h"
#include "protocols/udp.h"

namespace kestle {

namespace {

constexpr UnitStateRec kUnitStates[] = {
    {"TCP", MakeTcpState},
    {"UDP", MakeUdpState},
    {"TFTP", MakeTftpState},
    {"Telnet", MakeTelnetState},
    {"BGP", MakeBgpState},
    {"SMTP", MakeSmtpState},
};
static_assert(std::size(kUnitStates) == kUnitSlotCount, "a line for every slot");

}  // namespace

std::span<const UnitStateRec> UnitStateTable() { return kUnitStates; }

}  // namespace kestle
