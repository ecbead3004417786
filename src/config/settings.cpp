/*
 * Moves the Options preferences and the recent-files list between their structs and an IniFile.
 * Settings::Load reads each key with its default, squeezes the value into its field type, and then
 * Validate applies the shared range rules. Save writes every field but UseZLib as an integer or as
 * text. Set changes one key by saving to a scratch IniFile and loading it back, so a hand-typed
 * value gets exactly the file's parsing and rules.
 */
#include "config/settings.h"

#include <algorithm>
#include <cctype>

#include "config/ini.h"

namespace kestle {

namespace {
constexpr std::string_view kOptions = "Options";

// The cast wraps modulo 2^32: -1 becomes 0xFFFFFFFF and is clamped to 0xFFFFFFFE, and 0 becomes 1.
// These are the same bounds Validate uses.
uint32_t ClampMaxPackets(int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  if (u == 0) u = 1;
  if (u == 0xFFFFFFFFu) u = 0xFFFFFFFEu;
  return u;
}
}  // namespace

std::string ValidColumnSel(std::string_view text) {
  // A value longer than nine letters, or with a letter outside A..I, falls back to "ABCDEFGH"; an
  // empty value falls back to "ABCDEFGIH" instead.
  if (text.size() > 9) return "ABCDEFGH";
  for (char ch : text)
    if (ch < 'A' || ch > 'I') return "ABCDEFGH";
  // An empty value would leave the grid without columns.
  if (text.empty()) return "ABCDEFGIH";
  return std::string(text);
}

void Settings::Validate() {
  if (TimeFormat > 2) TimeFormat = 0;
  if (MaxPackets == 0) MaxPackets = 1;
  if (MaxPackets == 0xFFFFFFFFu) MaxPackets = 0xFFFFFFFEu;
  if (FirstFrame < 1) FirstFrame = 1;
  ColumnSel = ValidColumnSel(ColumnSel);
}

void Settings::Load(const IniFile& ini) {
  // A default-constructed Settings supplies the defaults, so a missing or malformed key keeps its
  // initializer's value.
  const Settings d;
  AutoExpand = ini.ReadBool(kOptions, "AutoExpand", d.AutoExpand);
  DisplayLength = ini.ReadBool(kOptions, "DisplayLength", d.DisplayLength);
  // A negative value wraps to a large uint16_t, such as -1 to 65535, which Validate then turns
  // into 0.
  TimeFormat = static_cast<uint16_t>(ini.ReadInteger(kOptions, "TimeFormat", d.TimeFormat));
  MaxPackets = ClampMaxPackets(ini.ReadInteger(kOptions, "MaxPackets", d.MaxPackets));
  FirstFrame = static_cast<int32_t>(ini.ReadInteger(kOptions, "FirstFrame", d.FirstFrame));
  DecodeTosAsDSCP = ini.ReadBool(kOptions, "DecodeTosAsDSCP", d.DecodeTosAsDSCP);
  ShowSNMPOIDNumber = ini.ReadBool(kOptions, "ShowSNMPOIDNumber", d.ShowSNMPOIDNumber);
  ColourGrid = ini.ReadBool(kOptions, "ColourGrid", d.ColourGrid);
  BuildTCPSessions = ini.ReadBool(kOptions, "BuildTCPSessions", d.BuildTCPSessions);
  // MaxTCPSessions and NodeSeriesType are only truncated to 16 bits, with no further check: 70000
  // becomes 4464.
  MaxTCPSessions =
      static_cast<uint16_t>(ini.ReadInteger(kOptions, "MaxTCPSessions", d.MaxTCPSessions));
  ShowToolBar = ini.ReadBool(kOptions, "ShowToolBar", d.ShowToolBar);
  ShowStatusbar = ini.ReadBool(kOptions, "ShowStatusbar", d.ShowStatusbar);
  NodeSeriesType =
      static_cast<uint16_t>(ini.ReadInteger(kOptions, "NodeSeriesType", d.NodeSeriesType));
  LookupHostNames = ini.ReadBool(kOptions, "LookupHostNames", d.LookupHostNames);
  UseZLib = ini.ReadBool(kOptions, "UseZLib", d.UseZLib);
  ColumnSel = ini.ReadString(kOptions, "ColumnSel", d.ColumnSel);
  // Clamping before the cast turns a negative value into 0, meaning no limit, instead of letting
  // it wrap.
  MaxLoadMemory = static_cast<uint32_t>(std::clamp<int64_t>(
      ini.ReadInteger(kOptions, "MaxLoadMemory", d.MaxLoadMemory), 0, INT32_MAX));
  Validate();
}

void Settings::Save(IniFile& ini) const {
  ini.WriteInteger(kOptions, "AutoExpand", AutoExpand);
  ini.WriteInteger(kOptions, "DisplayLength", DisplayLength);
  ini.WriteInteger(kOptions, "TimeFormat", TimeFormat);
  ini.WriteInteger(kOptions, "DecodeTosAsDSCP", DecodeTosAsDSCP);
  ini.WriteInteger(kOptions, "ShowSNMPOIDNumber", ShowSNMPOIDNumber);
  ini.WriteInteger(kOptions, "ColourGrid", ColourGrid);
  ini.WriteInteger(kOptions, "BuildTCPSessions", BuildTCPSessions);
  ini.WriteInteger(kOptions, "MaxTCPSessions", MaxTCPSessions);
  // Written as signed because ParseInteger reads signed 32-bit values. 0xFFFFFFFE is written as
  // -2, and the cast in Load turns -2 back into 0xFFFFFFFE.
  ini.WriteInteger(kOptions, "MaxPackets", static_cast<int32_t>(MaxPackets));
  ini.WriteInteger(kOptions, "FirstFrame", FirstFrame);
  ini.WriteString(kOptions, "ColumnSel", ColumnSel);
  ini.WriteInteger(kOptions, "LookupHostNames", LookupHostNames);
  ini.WriteInteger(kOptions, "ShowToolBar", ShowToolBar);
  ini.WriteInteger(kOptions, "ShowStatusbar", ShowStatusbar);
  ini.WriteInteger(kOptions, "NodeSeriesType", NodeSeriesType);
  ini.WriteInteger(kOptions, "MaxLoadMemory", static_cast<int32_t>(MaxLoadMemory));
}

bool Settings::Set(std::string_view key, std::string_view value) {
  static constexpr std::string_view kKeys[] = {
      "AutoExpand",       "DisplayLength",   "TimeFormat",        "MaxPackets",
      "FirstFrame",       "DecodeTosAsDSCP", "ShowSNMPOIDNumber", "ColourGrid",
      "BuildTCPSessions", "MaxTCPSessions",  "ShowToolBar",       "ShowStatusbar",
      "NodeSeriesType",   "LookupHostNames", "UseZLib",           "ColumnSel",
      "MaxLoadMemory"};
  bool known = false;
  std::string canonical;
  // Compares without case and keeps the list's spelling, so "maxpackets" sets MaxPackets.
  for (auto k : kKeys) {
    if (k.size() != key.size()) continue;
    bool eq = true;
    for (size_t i = 0; i < k.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(k[i])) !=
          std::tolower(static_cast<unsigned char>(key[i])))
        eq = false;
    if (eq) {
      known = true;
      canonical = std::string(k);
    }
  }
  if (!known) return false;
  // Re-read every key from a file holding the current values plus this one.
  IniFile all;
  Save(all);
  // Save leaves UseZLib out, so without this line the reload would reset it to its default.
  all.WriteInteger(kOptions, "UseZLib", UseZLib);
  all.WriteString(kOptions, canonical, value);
  // A malformed value gives that key's default, as it would from a file, yet Set still returns
  // true.
  Load(all);
  return true;
}

void RecentFiles::Add(const std::string& path) {
  // An exact duplicate is ignored and keeps its old place. When the list is full, the oldest path,
  // at the front, is dropped.
  if (std::find(files_.begin(), files_.end(), path) != files_.end()) return;
  if (files_.size() >= kMax) files_.erase(files_.begin());
  files_.push_back(path);
}

void RecentFiles::Load(const IniFile& ini) {
  files_.clear();
  for (int i = 1; i <= static_cast<int>(kMax); ++i) {
    // Only File1 to File8 are read; missing or empty keys are skipped, so gaps close up.
    std::string v = ini.ReadString("Files", "File" + std::to_string(i), "");
    if (!v.empty()) files_.push_back(v);
  }
}

void RecentFiles::Save(IniFile& ini) const {
  // Erasing first removes File keys beyond the current count.
  ini.EraseSection("Files");
  for (size_t i = 0; i < files_.size(); ++i)
    ini.WriteString("Files", "File" + std::to_string(i + 1), files_[i]);
}

}  // namespace kestle
