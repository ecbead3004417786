/*
 * Decodes IPX packets. The summary appends the protocol path and records the two sockets as the
 * frame's ports. The tree shows the 30-byte header, steps past it and hands SAP or RIP payloads to
 * their own branch builders. Both entry points first call EnterPacket, which refuses a packet
 * without a whole header and cuts the layer to the header's Length field, so the SAP and RIP
 * walkers only see the bytes the packet claims. Either socket equal to 0x452 selects SAP, tested
 * before RIP at 0x453; any other socket only adds a name from the socket table.
 */
#include "protocols/ipx.h"

#include <cstdio>
#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"
#include "decode/text.h"
#include "decode/transport.h"

namespace kestle {

namespace {

// The fixed header. EnterPacket refuses anything shorter, so the builders read every header offset
// below without further checks.
constexpr size_t kHeaderLength = 30;
// A packet whose source or destination socket equals this one is decoded as SAP, and that test
// runs before the RIP test in both the summary and the tree.
constexpr uint16_t kSapSocket = 0x0452;
constexpr uint16_t kRipSocket = 0x0453;
// One SAP reply entry: 2-byte server type, 48-byte name, 4-byte network, 6-byte node, 2-byte
// socket and 2-byte hop count, so 2+48+4+6+2+2 = 64.
constexpr size_t kServerEntry = 64;
constexpr size_t kServerName = 48;
constexpr size_t kRouteEntry = 8;

// Header field offsets.
constexpr size_t kChecksum = 0, kLength = 2, kHops = 4, kType = 5, kDstNet = 6, kDstNode = 10,
                 kDstSocket = 16, kSrcNet = 18, kSrcNode = 22, kSrcSocket = 28;

constexpr LookupTableRec kPacketTypes[] = {
    {0, "IPX"}, {1, "RIP"}, {2, "Echo"},   {3, "Error"},
    {4, "PEP"}, {5, "SPX"}, {0x11, "NCP"}, {0x14, "Netbios Broadcast"},
};

constexpr LookupTableRec kSockets[] = {
    {0x0002, "Cisco Ping"},
    {0x0451, "NCP"},
    {0x0452, "SAP"},
    {0x0453, "IPX RIP"},
    {0x0455, "Netbios"},
    {0x0456, "Diagnostic"},
    {0x0457, "Serialization"},
    {0x0550, "NWLink SMB Server"},
    {0x0551, "NWLink SMB Name Query"},
    {0x0552, "NWLink SMB Redirector"},
    {0x0553, "NWLink SMB Mailslot Datagram"},
    {0x0554, "NWLink SMB Messenger"},
    {0x0555, "NWLink SMB Browse"},
    {0x9001, "Wide Area Router"},
};

constexpr LookupTableRec kSapOperations[] = {
    {1, "General Service Request"},
    {2, "General Service Reply"},
    {3, "Nearest Service Request"},
    {4, "Nearest Service Reply"},
};

constexpr LookupTableRec kServerTypes[] = {
    {0x0001, "User"},
    {0x0002, "User Group"},
    {0x0003, "Print Queue"},
    {0x0004, "File Server"},
    {0x0005, "Job Server"},
    {0x0007, "Print Server"},
    {0x0008, "Archive Server"},
    {0x0009, "Archive Server"},
    {0x000A, "Job Queue"},
    {0x000B, "Administration"},
    {0x000F, "Initial Novell Allocations"},
    {0x0021, "NAS SNA Gateway"},
    {0x0024, "Remote Bridge"},
    {0x0026, "Bridge Server"},
    {0x0027, "TCP/IP Gateway"},
    {0x0047, "Advertising Print Server"},
    {0x0103, "SEQUELNET Oracle Corp"},
    {0x0107, "NetWare Remote Console"},
    {0x0278, "NDS Server"},
    {0x0363, "Print Server Laser Jet"},
    {0x03D5, "Print Server Lexmark"},
    {0x03D6, "Print Server Lexmark"},
    {0x03D7, "Print Server Lexmark"},
    {0x03D8, "Print Server Lexmark"},
    {0x0640, "NT RPC Services/GW Services for NW/W95 UserLevelSecurity"},
    {0x064E, "NT Server IIS"},
    {0x067B, "Win95/98 File and Print Sharing"},
    {0x067C, "Win95/98 File and Print Sharing"},
};

constexpr LookupTableRec kRipOperations[] = {{1, "Request"}, {2, "Response"}};

// Codes missing from the table read "Unknown". The summary's socket fallback calls LookupCode with
// an empty default instead, so that an unknown socket adds nothing.
std::string Named(std::span<const LookupTableRec> names, uint16_t code) {
  return std::string(LookupCode(code, names, "Unknown"));
}

// The socket is written as four hex digits followed by its name. For example, 0x0452 after a label
// ending in "0x" reads "0x0452 (SAP)".
std::string SocketLine(const char* label, uint16_t socket) {
  return label + Hex(socket, 4) + " (" + Named(kSockets, socket) + ")";
}

std::string MacLine(const DecodeContext& c, const char* label, size_t at) {
  uint8_t mac[6];
  c.copy(at, mac, 6);
  return label + FormatMAC(c, mac, true);
}

// A whole header, and the packet cut to its Length field when that is
// sound, so that the padding of a short frame is never read as entries.
bool EnterPacket(DecodeContext& c) {
  if (!c.has(0, kHeaderLength)) return false;
  const uint16_t len = c.be16(kLength);
  // A Length below 30 could not hold the header, so it is ignored and the layer keeps its captured
  // size. For example, a padded 60-byte frame whose Length is 40 is cut to 40.
  if (len >= kHeaderLength) c.limit(len);
  return true;
}

void SAPTree(DecodeContext& c, DetailNode* parent) {
  // The operation word and a request's server type take four bytes, and with fewer nothing is
  // drawn. Offsets here count from the end of the IPX header, which IPXTree has entered.
  if (!c.has(0, 4)) return;
  DetailNode* sap = AddBranch(c, parent, "Service Advertisement Protocol (SAP)", 0, c.PacketLen);
  const uint16_t op = c.be16(0);
  AddField(c, sap, "Operation - " + std::to_string(op) + " (" + Named(kSapOperations, op) + ")", 0,
           2);
  // Operations 1 and 3 are requests that name one server type, and 2 and 4 are replies that list
  // entries. Any other operation shows only its number.
  if (op == 1 || op == 3) {
    const uint16_t type = c.be16(2);
    AddField(c, sap, "Server Type - 0x" + Hex(type, 4) + " (" + Named(kServerTypes, type) + ")", 2,
             2);
    return;
  }
  if (op != 2 && op != 4) return;
  // Entries start at offset 2 and are read while a whole 64 bytes remain. For example, a 130-byte
  // payload gives entries at 2 and 66 and stops at 130. A trailing partial entry is not shown.
  for (size_t e = 2; c.PacketLen - e >= kServerEntry; e += kServerEntry) {
    const std::string name = ReadString(c, e + 2, false, kServerName).Text;
    DetailNode* server =
        AddBranch(c, sap, "SAP Reply Server Name: " + Literal(name), e, kServerEntry);
    const uint16_t type = c.be16(e);
    AddField(c, server, "Server Type - 0x" + Hex(type, 4) + " (" + Named(kServerTypes, type) + ")",
             e, 2);
    AddField(c, server, "Server Name () - " + Literal(name), e + 2, kServerName);
    AddField(c, server, "Server Network () - 0x" + Hex(c.be32(e + 50), 8), e + 50, 4);
    AddField(c, server, MacLine(c, "Server Node () - ", e + 54), e + 54, 6);
    AddField(c, server, SocketLine("Server Socket () - 0x", c.be16(e + 60)), e + 60, 2);
    AddField(c, server, "Hops to Server () - " + std::to_string(c.be16(e + 62)), e + 62, 2);
  }
}

void RIPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, 2)) return;
  DetailNode* rip = AddBranch(c, parent, "IPX Routing Information Protocol (RIP)", 0, c.PacketLen);
  const uint16_t op = c.be16(0);
  AddField(c, rip,
           "Operation Type () - " + std::to_string(op) + " (" + Named(kRipOperations, op) + ")", 0,
           2);
  // Only requests (1) and responses (2) are followed by route entries.
  if (op != 1 && op != 2) return;
  // Route entries are 8 bytes each, starting at offset 2 and read while a whole entry remains. For
  // example, 2 + 3*8 = 26 bytes give three routes.
  for (size_t e = 2; c.PacketLen - e >= kRouteEntry; e += kRouteEntry) {
    const uint32_t net = c.be32(e);
    const uint16_t hops = c.be16(e + 4), ticks = c.be16(e + 6);
    char title[64];
    // %.8X pads the network to eight hex digits. The longest title, with both counts at 65535,
    // stays well under the 64-byte buffer.
    std::snprintf(title, sizeof title, "Route Network: %.8X Hops: %d Ticks %d", net, hops, ticks);
    DetailNode* route = AddBranch(c, rip, title, e, kRouteEntry);
    AddField(c, route, "Network () - 0x" + Hex(net, 8), e, 4);
    AddField(c, route, "Hop Count () - " + std::to_string(hops), e + 4, 2);
    AddField(c, route, "Tick Count () - " + std::to_string(ticks), e + 6, 2);
  }
}

}  // namespace

void IPXSummary(DecodeContext& c) {
  c.AddDesc("/IPX");
  // Without a whole header the summary stops at "/IPX" and records no ports.
  if (!EnterPacket(c)) return;
  c.SetProtocol(ProtoIPX);
  const uint16_t ds = c.be16(kDstSocket), ss = c.be16(kSrcSocket);
  // This records whether the two-byte operation word after the header is present. The SAP or RIP
  // operation name is added only then.
  const bool op = c.has(kHeaderLength, 2);
  if (ds == kSapSocket || ss == kSapSocket) {
    c.AddDesc("/SAP");
    c.SetProtocol(ProtoSAP);
    if (op) c.AddDesc("/" + Named(kSapOperations, c.be16(kHeaderLength)));
  } else if (ds == kRipSocket || ss == kRipSocket) {
    c.AddDesc("/RIP");
    c.SetProtocol(ProtoIPXRIP);
    if (op) c.AddDesc("/" + Named(kRipOperations, c.be16(kHeaderLength)));
  } else {
    // For other sockets the source socket's name wins and the destination's is the fallback. With
    // neither known, nothing more is added.
    std::string_view name = LookupCode(ss, kSockets, "");
    if (name.empty()) name = LookupCode(ds, kSockets, "");
    if (!name.empty()) c.AddDesc("/" + std::string(name));
  }
  RecordPorts(c, ss, ds);
}

void IPXTree(DecodeContext& c, DetailNode* parent) {
  if (!EnterPacket(c)) return;
  // The header branch covers exactly the 30 header bytes. The SAP and RIP branches are added under
  // parent, not under this node.
  DetailNode* ipx = AddBranch(c, parent, "Internetwork Packet Exchange (IPX)", 0, kHeaderLength);
  AddField(c, ipx, "Checksum () - 0x" + Hex(c.be16(kChecksum), 4), kChecksum, 2);
  AddField(c, ipx, "Length () - " + std::to_string(c.be16(kLength)), kLength, 2);
  AddField(c, ipx, "Transport Control () - " + std::to_string(c.u8(kHops)) + " hops", kHops, 1);
  const uint8_t type = c.u8(kType);
  AddField(c, ipx, "Packet Type () - " + std::to_string(type) + " " + Named(kPacketTypes, type),
           kType, 1);
  AddField(c, ipx, "Destination Network () - 0x" + Hex(c.be32(kDstNet), 8), kDstNet, 4);
  AddField(c, ipx, MacLine(c, "Destination Node () - ", kDstNode), kDstNode, 6);
  const uint16_t ds = c.be16(kDstSocket), ss = c.be16(kSrcSocket);
  AddField(c, ipx, SocketLine("Destination Socket () - 0x", ds), kDstSocket, 2);
  AddField(c, ipx, "Source Network () - 0x" + Hex(c.be32(kSrcNet), 8), kSrcNet, 4);
  AddField(c, ipx, MacLine(c, "Source Node () - ", kSrcNode), kSrcNode, 6);
  AddField(c, ipx, SocketLine("Source Socket () - 0x", ss), kSrcSocket, 2);
  // Entering the payload makes SAPTree and RIPTree count offsets from the first byte after the
  // header. Any other socket leaves the payload undrawn.
  c.enter(kHeaderLength);
  if (ds == kSapSocket || ss == kSapSocket)
    SAPTree(c, parent);
  else if (ds == kRipSocket || ss == kRipSocket)
    RIPTree(c, parent);
}

}  // namespace kestle
