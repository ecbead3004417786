/*
 * Decodes TFTP datagrams into a Description line and a detail tree, and keeps a capture-wide table
 * of transfers in the unit's state so that datagrams on ports other than 69 can still be claimed.
 * TFTPSummary adds a transfer when a datagram touches port 69 and no known transfer matches it.
 * TFTPTransferSeen and Find then match later datagrams in either direction. Transfers are numbered
 * from 1 in the order they were added, and the index maps each key to that number.
 */
#include "protocols/tftp.h"

#include <cstring>
#include <string>
#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr uint16_t kReadRequest = 1, kWriteRequest = 2, kData = 3, kAck = 4, kError = 5;

constexpr LookupTableRec kOpcodes[] = {{kReadRequest, "Read Request"},
                                       {kWriteRequest, "Write Request"},
                                       {kData, "Data"},
                                       {kAck, "Acknowledgment"},
                                       {kError, "Error"}};

constexpr LookupTableRec kErrors[] = {{0, "Not defined"},
                                      {1, "File not found"},
                                      {2, "Access violation"},
                                      {3, "Disk Full"},
                                      {4, "Illegal TFTP operation"},
                                      {5, "Unknown transfer ID"},
                                      {6, "File already exists"},
                                      {7, "No such user"}};

TftpTransferTable& Transfers(const DecodeContext& c) {
  return c.States.Of<TftpState>(kSlotTftp).Transfers;
}

}  // namespace

TftpTransferTable::Key TftpTransferTable::KeyOf(const EndpointRec& client,
                                                const std::array<uint8_t, 16>& server) {
  // The 35-byte layout is: byte 0 is the IP version, then 16 bytes of client address, then the
  // client port big-endian at 17–18, then 16 bytes of server address. For example, port 1069
  // (0x042D) gives key[17]=0x04 and key[18]=0x2D.
  Key key{};
  key[0] = client.Version;
  std::memcpy(&key[1], client.Addr.data(), client.Addr.size());
  key[17] = static_cast<uint8_t>(client.Port >> 8);
  key[18] = static_cast<uint8_t>(client.Port);
  std::memcpy(&key[19], server.data(), server.size());
  return key;
}

uint32_t TftpTransferTable::Find(const EndpointRec& src, const EndpointRec& dst,
                                 uint32_t frame) const {
  // No transfer has been recorded yet, so nothing can match and the lookups are skipped.
  if (index_.empty()) return 0;
  uint32_t found = 0;
  // Both directions are tried, with src as the client and then dst as the client. The server's
  // port is not part of the key, so a reply from the server's new port still matches.
  for (const Key& key : {KeyOf(src, dst.Addr), KeyOf(dst, src.Addr)}) {
    const auto it = index_.find(key);
    // A transfer whose request frame comes after this frame is skipped, so a frame shown again is
    // not attributed to a later transfer.
    if (it == index_.end() || transfers_[it->second - 1].StartFrame > frame) continue;
    // When both directions match, the lower number (the transfer added first) wins.
    if (found == 0 || it->second < found) found = it->second;
  }
  return found;
}

uint32_t TftpTransferTable::Add(const EndpointRec& client, const std::array<uint8_t, 16>& server,
                                uint32_t frame) {
  const Key key = KeyOf(client, server);
  // A key that is already recorded keeps its original number and StartFrame.
  if (const auto it = index_.find(key); it != index_.end()) return it->second;
  transfers_.push_back({client, server, frame});
  // The number is the size after the push, so the first transfer is 1 and Transfer(n) reads index
  // n-1.
  const auto n = static_cast<uint32_t>(transfers_.size());
  index_.emplace(key, n);
  return n;
}

size_t TftpTransferTable::KeyHash::operator()(const Key& k) const {
  // The raw key bytes are hashed as a string view.
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

std::unique_ptr<UnitState> MakeTftpState() { return std::make_unique<TftpState>(); }

const TftpState& TftpStateOf(const UnitStates& states) { return states.Of<TftpState>(kSlotTftp); }

bool TFTPTransferSeen(const DecodeContext& c, uint16_t srcPort, uint16_t dstPort) {
  return Transfers(c).Find(c.Endpoint(c.Ip.Src, srcPort), c.Endpoint(c.Ip.Dst, dstPort),
                                       c.FrameNo) != 0;
}

void TFTPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoTFTP);
  const uint16_t src = c.SrcPort, dst = c.DstPort;
  // A transfer is recorded only for port-69 traffic that no earlier request already covers.
  if ((src == kTFTPPort || dst == kTFTPPort) && !TFTPTransferSeen(c, src, dst)) {
    // The client is the side that is not port 69.
    if (src == kTFTPPort)
      Transfers(c).Add(c.Endpoint(c.Ip.Dst, dst), c.Ip.Src, c.FrameNo);
    else
      Transfers(c).Add(c.Endpoint(c.Ip.Src, src), c.Ip.Dst, c.FrameNo);
  }
  c.AddDesc("/TFTP");
  // Nothing more is read from a message without a whole opcode.
  if (!c.has(0, 2)) return;
  const uint16_t op = c.be16(0);
  c.AddDesc(" ");
  c.AddDesc(LookupCode(op, kOpcodes, "Unknown"));
  if (op == kReadRequest || op == kWriteRequest) {
    c.AddDesc(",File=");
    c.AddDesc(ReadString(c, 2, false, SIZE_MAX).Text);
  } else if ((op == kData || op == kAck) && c.has(2, 2)) {
    c.AddDesc(",Block=" + std::to_string(c.be16(2)));
  } else if (op == kError && c.has(2, 2)) {
    c.AddDesc(":");
    c.AddDesc(LookupCode(c.be16(2), kErrors, "Unknown"));
  }
}

void TFTPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, 2)) return;
  DetailNode* root = AddBranch(c, parent, "Trivial File Transport Protocol (TFTP)", 0, c.PacketLen);
  const uint16_t op = c.be16(0);
  AddField(
      c, root,
      "Opcode () - " + std::to_string(op) + " " + std::string(LookupCode(op, kOpcodes, "Unknown")),
      0, 2);
  // The fields need more than one byte after the opcode.
  if (c.PacketLen <= 3) return;
  if (op == kReadRequest || op == kWriteRequest) {
    const FrameString name = ReadString(c, 2, false, SIZE_MAX);
    AddField(c, root, "Filename () - " + Literal(name.Text), 2, name.Length);
    // The mode starts at the offset just after the filename, as ReadString measured it.
    const size_t mode = 2 + name.Length;
    // The mode is read only if more than one byte remains after the filename.
    if (c.PacketLen - mode > 1) {
      const FrameString text = ReadString(c, mode, false, SIZE_MAX);
      AddField(c, root, "Mode () - " + Literal(text.Text), mode, text.Length);
    }
  } else if (op == kData || op == kAck) {
    AddField(c, root, "Block No. () - " + std::to_string(c.be16(2)), 2, 2);
  } else if (op == kError) {
    const uint16_t code = c.be16(2);
    AddField(c, root,
             "Error Code () - " + std::to_string(code) + " " +
                 std::string(LookupCode(code, kErrors, "Unknown")),
             2, 2);
    const FrameString text = ReadString(c, 4, false, SIZE_MAX);
    AddField(c, root, "Error Message () - " + Literal(text.Text), 4, text.Length);
  }
}

}  // namespace kestle
