// BGP-4 over TCP: "/BGP" in the Description; in the detail tree every
// message of the segment with its header, OPEN fields, UPDATE withdrawn
// routes, path attributes and reachable prefixes, and NOTIFICATION errors.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "decode/conversations.h"
#include "decode/unit_state.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// What the OPEN messages of each BGP session said about AS numbers: an AS
// number is four bytes in a session's UPDATEs once both speakers announced
// the four-octet AS capability. Filled by the summary pass, read by trees:
// the BGP unit's state.
class BgpSpeakers final : public UnitState {
 public:
  // The OPEN of `frame`, sent from `speaker` to `peer`.
  void Open(const EndpointRec& speaker, const EndpointRec& peer, bool fourOctetAs, uint32_t frame);
  // For an UPDATE of `frame` between the two: 4 or 2 when both OPENs of
  // the session came before it, 0 when that is not known.
  int AsSize(const EndpointRec& a, const EndpointRec& b, uint32_t frame) const;

 private:
  struct Side {
    uint32_t Frame = 0;  // of its OPEN; 0 = none seen
    bool FourOctetAs = false;
  };
  // By the two ends, the lower first; the sides in the same order.
  std::map<std::pair<EndpointRec, EndpointRec>, std::pair<Side, Side>> sessions_;
};

std::unique_ptr<UnitState> MakeBgpState();

void BGPSummary(DecodeContext& c);
// "Border Gateway Protocol (BGP)" over the segment's data and one item per
// message; nothing for fewer bytes than a message header.
void BGPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
