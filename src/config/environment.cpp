/*
 * Builds the MAC vendor index from text lines and sets up an Environment's port and protocol
 * tables. The protocol table is always rebuilt from the port table after the ports change. A
 * vendor lookup goes from the three first MAC bytes to a 24-bit code, then through the index, to
 * the stored line text.
 */
#include "config/environment.h"

#include <algorithm>

#include "config/ini.h"

namespace kestle {

namespace {
// Only upper-case hex letters count, so a line whose code has lower-case digits is dropped.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void MacVendorList::AddLine(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The first six characters must all be hex digits, or the line is ignored. For "00A0C9 Vendor"
  // the code is 0x00A0C9 and the name is " Vendor", keeping the separator as written.
  if (line.size() < 6) return;
  uint32_t code = 0;
  for (int i = 0; i < 6; ++i) {
    int d = HexDigit(line[i]);
    if (d < 0) return;
    code = (code << 4) | static_cast<uint32_t>(d);
  }
  std::string name = line.substr(6, 100);
  lines_.push_back(std::move(name));
  // emplace leaves an existing key alone, so for a repeated code the earlier line stays the one
  // that Find returns.
  index_.emplace(code, static_cast<uint32_t>(lines_.size() - 1));
}

bool MacVendorList::Load(const std::string& path, ReadFailure* failure) {
  // Clearing before the read leaves the list empty when the file cannot be read.
  lines_.clear();
  index_.clear();
  std::string text;
  if (!ReadSmallFile(path, kMaxDataFileBytes, text, failure)) return false;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    AddLine(text.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

const std::string* MacVendorList::Find(const uint8_t mac[3]) const {
  // The bytes 00 1A 2B make the code 0x001A2B, packed the way AddLine builds it.
  const uint32_t code = (uint32_t{mac[0]} << 16) | (uint32_t{mac[1]} << 8) | mac[2];
  auto it = index_.find(code);
  return it == index_.end() ? nullptr : &lines_[it->second];
}

Environment::Environment() {
  Ports.LoadBuiltIn();
  Protocols.Build(&Ports);
  Protocols.ApplyDefaultColours();
}

void Environment::Load(const IniFile& ini) {
  settings.Load(ini);
  recent.Load(ini);
  // Protocols are rebuilt after Ports because Build reads the port table that was just loaded or
  // reset.
  if (!Ports.Load(ini)) Ports.LoadBuiltIn();
  Protocols.Build(&Ports);
  Protocols.LoadColours(ini);
}

void Environment::Save(IniFile& ini) const {
  settings.Save(ini);
  Protocols.SaveColours(ini);
  recent.Save(ini);
  if (Ports.PortsChanged) Ports.Save(ini);
}

}  // namespace kestle
