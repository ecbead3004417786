// TFTP over UDP: the opcode and its file, block or error in the
// Description, the message in the detail tree, and the transfers seen, so
// that the datagrams of a transfer are known on whatever ports they use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "decode/conversations.h"
#include "decode/unit_state.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// A TFTP transfer: the client's address and port and the server's address.
// The server answers from a port of its own, so its port is not kept.
struct TftpTransferRec {
  EndpointRec Client;
  std::array<uint8_t, 16> Server{};
  uint32_t StartFrame = 0;  // the request's frame
};

// The TFTP transfers seen in a capture (a request to or from port 69), so
// that the datagrams that follow on other ports are known as TFTP.
class TftpTransferTable {
 public:
  // Number (from 1) of the first transfer the datagram of `frame` belongs
  // to: from the client to the server, or back, once its request was seen
  // (a frame shown again is not taken for one of a later transfer); 0 = none.
  uint32_t Find(const EndpointRec& src, const EndpointRec& dst, uint32_t frame) const;
  // Records a transfer not seen yet, requested in `frame`; returns its number.
  uint32_t Add(const EndpointRec& client, const std::array<uint8_t, 16>& server, uint32_t frame);
  uint32_t Count() const { return static_cast<uint32_t>(transfers_.size()); }
  const TftpTransferRec& Transfer(uint32_t n) const { return transfers_[n - 1]; }

 private:
  using Key = std::array<uint8_t, 1 + 16 + 2 + 16>;
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  static Key KeyOf(const EndpointRec& client, const std::array<uint8_t, 16>& server);
  std::vector<TftpTransferRec> transfers_;
  std::unordered_map<Key, uint32_t, KeyHash> index_;
};

// The TFTP unit's state across frames.
class TftpState final : public UnitState {
 public:
  TftpTransferTable Transfers;
};
std::unique_ptr<UnitState> MakeTftpState();
const TftpState& TftpStateOf(const UnitStates& states);

// The port of TFTP requests.
constexpr uint16_t kTFTPPort = 69;

// Whether the datagram of frame c.FrameNo between the ports (source first)
// and the addresses of the IP header in c.Ip belongs to a TFTP transfer
// requested before: TFTP's claim on a datagram (the port decoder table's
// claims), whatever its ports.
bool TFTPTransferSeen(const DecodeContext& c, uint16_t srcPort, uint16_t dstPort);

// "/TFTP Read Request,File=boot.img", "/TFTP Data,Block=1",
// "/TFTP Error:File not found"; a message to or from port 69 records its
// transfer.
void TFTPSummary(DecodeContext& c);
// "Trivial File Transport Protocol (TFTP)": the opcode and the fields it has.
void TFTPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
