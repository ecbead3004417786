// 802.1X (EAPOL) frames and the EAP packets they carry.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/EAP" and the EAPOL packet type's name, or for an EAP packet its code's
// name and, for a request or response, its type's.
void EAPSummary(DecodeContext& c);
// "802.1x Authentication" with the EAPOL header and an EAP packet's branch
// under it.
void EAPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
