// IS-IS over the ISO network layer (LLC SAP FE): hellos, link-state PDUs
// and sequence-number PDUs with their TLVs.
#pragma once

#include <cstddef>
#include <string>

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/IS-IS" and the PDU type for a PDU (first byte 0x83), "/ISO NL" for an
// empty payload, nothing for another network layer protocol.
void ISISSummary(DecodeContext& c);
// "Intra Domain Routeing Protocol (IS-IS)": the common header, the PDU's
// fixed part and its TLVs.
void ISISTree(DecodeContext& c, DetailNode* parent);
// "0000.0C12.3456.01-00": a system ID of 6 bytes, with a pseudonode byte
// (7) and an LSP number (8); the empty text for another length.
std::string ISISSystemId(const DecodeContext& c, size_t at, size_t length);

}  // namespace kestle
