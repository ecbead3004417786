// Dispatch by the first bytes of a payload: carriers whose payload is not
// named by a number (the NetBIOS services, and tunnels and sessions that
// carry a protocol recognised by its header) look here for the unit. The
// first entry whose signature the bytes start with wins.
#include <string_view>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "protocols/http.h"
#include "protocols/smb.h"
#include "protocols/ssh.h"
#include "protocols/ssl.h"

namespace kestle {

namespace {
using namespace std::string_view_literals;

// A TLS record header: a content type (the signature's first byte), major
// version 3 (its second), a minor version up to TLS 1.3's and a length a
// record can have.
bool TlsRecordProves(const DecodeContext& c, size_t at) {
  constexpr uint16_t kMaxRecord = 16384 + 2048;
  const uint16_t length = c.has(at, 5) ? c.be16(at + 3) : 0;
  return c.has(at, 5) && c.u8(at + 2) <= 4 && length != 0 && length <= kMaxRecord;
}

// An HTTP request line ("GET /path HTTP/1.1") or status line ("HTTP/1.1
// 200 OK"): the version and the line's end within the first bytes.
bool HttpLineProves(const DecodeContext& c, size_t at) {
  const std::string_view text = c.bytes(at, 2048);
  const size_t end = text.find("\r\n");
  if (end == std::string_view::npos) return false;
  const std::string_view line = text.substr(0, end);
  if (line.starts_with("HTTP/1.")) {
    return line.size() >= 12 && line[8] == ' ' && line[9] >= '1' && line[9] <= '5' &&
           line[10] >= '0' && line[10] <= '9' && line[11] >= '0' && line[11] <= '9';
  }
  return line.ends_with(" HTTP/1.1") || line.ends_with(" HTTP/1.0");
}

constexpr DecoderUnit kTls = {SSLSummary, SSLTree};
constexpr DecoderUnit kHttp = {HTTPSummary, HTTPTree};

constexpr SignatureEntry kSignatures[] = {
    // signature      unit                       check
    {"\xFFSMB"sv, {SMBSummary, SMBTree}},
    // A payload that proves its protocol wherever the port names none.
    {"\x16\x03"sv, kTls, TlsRecordProves},
    {"\x17\x03"sv, kTls, TlsRecordProves},
    {"\x15\x03"sv, kTls, TlsRecordProves},
    {"\x14\x03"sv, kTls, TlsRecordProves},
    {"GET "sv, kHttp, HttpLineProves},
    {"POST "sv, kHttp, HttpLineProves},
    {"HEAD "sv, kHttp, HttpLineProves},
    {"PUT "sv, kHttp, HttpLineProves},
    {"DELETE "sv, kHttp, HttpLineProves},
    {"OPTIONS "sv, kHttp, HttpLineProves},
    {"PATCH "sv, kHttp, HttpLineProves},
    {"CONNECT "sv, kHttp, HttpLineProves},
    {"HTTP/1."sv, kHttp, HttpLineProves},
    {"SSH-"sv, {SSHSummary, SSHTree}, SSHBannerProves},
};
}  // namespace

std::span<const SignatureEntry> SignatureTable() { return kSignatures; }

const DecoderUnit* SignatureUnit(const DecodeContext& c, size_t at) {
  for (const auto& e : kSignatures)
    if (!e.Proves && c.bytes(at, e.Signature.size()) == e.Signature) return &e.Unit;
  return nullptr;
}

const DecoderUnit* ProvenUnit(const DecodeContext& c) {
  for (const auto& e : kSignatures)
    if (e.Proves && c.bytes(0, e.Signature.size()) == e.Signature && e.Proves(c, 0)) return &e.Unit;
  return nullptr;
}

}  // namespace kestle
