/*
 * Fuzzer entry points that write the input into a per-process scratch folder and run it through
 * loading, decoding, display, configuration, search, filtering and saving. Capture stores the
 * bytes as a capture file whose form the first byte selects; Frames splits them into frames of a
 * chosen link type under settings chosen by flag bits; Config feeds them to the INI, vendor or
 * SNMP name loaders; Query reads three text lines and then a capture. Loads stop at kMaxFrames
 * frames, Silent drops every message and NullBuffer discards all text, and SaveAndCompare aborts
 * when a saved capture reloads differently, which the fuzzer reports as a crash.
 */
#include "harness.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <span>
#include <streambuf>
#include <string_view>
#include <vector>

#include "config/environment.h"
#include "config/ini.h"
#include "decode/context.h"
#include "engine/detail.h"
#include "decode/dispatch.h"
#include "engine/session.h"
#include "decode/tree.h"
#include "output/filter.h"
#include "output/filter_bar.h"
#include "output/json.h"
#include "output/save.h"
#include "output/save_formats.h"
#include "output/search.h"
#include "output/textexport.h"
#include "query/display_filter.h"

namespace kestle::fuzz {
namespace {

class Silent : public Notifier {
 public:
  void Message(const std::string&) override {}
};

// Formats everything and keeps nothing.
class NullBuffer : public std::streambuf {
 protected:
  // Both report success without storing anything, so the writers format everything and the stream
  // never enters a failed state.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Frames past these are not looked at: enough for every cross-frame state,
// and each run stays quick.
constexpr uint32_t kMaxFrames = 1000;
// Caps the frames formatted by ShowFrames and the searches run in Query.
constexpr uint32_t kMaxShown = 64;

// Example: 0x01020304 is written 01 02 03 04 when big, and 04 03 02 01 otherwise.
void Put32(std::vector<uint8_t>& b, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (big ? 3 - i : i))));
}

// A pcap file holding the frames, of the link type.
std::vector<uint8_t> PcapFile(uint32_t linkType, std::span<const std::span<const uint8_t>> frames,
                              bool big) {
  std::vector<uint8_t> file;
  const uint32_t header[] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, linkType};
  for (uint32_t v : header) Put32(file, v, big);
  // Each record gets the next whole second from 1000000001 with zero microseconds, and both
  // lengths equal to the frame's size.
  uint32_t second = 1000000000;
  for (const auto& frame : frames) {
    Put32(file, ++second, big);
    Put32(file, 0, big);
    Put32(file, static_cast<uint32_t>(frame.size()), big);
    Put32(file, static_cast<uint32_t>(frame.size()), big);
    file.insert(file.end(), frame.begin(), frame.end());
  }
  return file;
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes, bool gzip = false) {
  // A file that cannot be opened is silently left unwritten; empty input still creates the file.
  if (gzip) {
    if (gzFile f = gzopen(path.c_str(), "wb")) {
      if (!bytes.empty()) gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
      gzclose(f);
    }
    return;
  }
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Writes the capture-file form of `data` (see Capture) to `path`.
void WriteCapture(const std::string& path, std::span<const uint8_t> data) {
  // Forms: 'F' then an Ethernet frame; 'L' or 'M', a two-byte little-endian link type and a frame,
  // with 'M' writing the pcap big-endian; 'Z' then bytes stored gzip-compressed; anything else
  // written as it is. 'L', 0x05, 0x01 gives link type 0x0105.
  if (!data.empty() && data[0] == 'F') {
    const std::span<const uint8_t> frame[] = {data.subspan(1)};
    WriteFile(path, PcapFile(1, frame, false));
  } else if (data.size() >= 3 && (data[0] == 'L' || data[0] == 'M')) {
    const std::span<const uint8_t> frame[] = {data.subspan(3)};
    WriteFile(path, PcapFile(data[1] | (data[2] << 8), frame, data[0] == 'M'));
  } else if (!data.empty() && data[0] == 'Z') {
    WriteFile(path, data.subspan(1), true);
  } else {
    WriteFile(path, data);
  }
}

// Shows, prints and writes as JSON every loaded frame (up to kMaxShown).
void ShowFrames(CaptureSession& s, const Environment& env) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  SessionContext c(s, env);
  // Each frame is built into both trees, the second constructed with true and used for the text
  // and JSON output; json.End runs once after the last frame.
  DetailTree tree, print(true);
  TextExportWriter text(out, s, true, true);
  text.WriteTitle(s.FileName(), "date");
  JsonFrameWriter json(out, s);
  for (uint32_t n = 1; n <= s.FrameCount && n <= kMaxShown; ++n) {
    BuildFrameTree(s, c, tree, n);
    BuildFrameTree(s, c, print, n);
    text.WriteFrame(n, &print, ShownFrameBytes(c));
    json.WriteFrame(n, &print, ShownFrameBytes(c));
  }
  json.End();
}

// Parts between separators, empty ones kept, at most kMaxFrames; with separator XY, aXYbXY gives
// a, b and an empty last part.
std::vector<std::span<const uint8_t>> Split(std::span<const uint8_t> data, std::string_view sep) {
  std::vector<std::span<const uint8_t>> parts;
  size_t start = 0;
  while (parts.size() < kMaxFrames) {
    const auto from = data.begin() + static_cast<ptrdiff_t>(start);
    const auto at = std::search(from, data.end(), sep.begin(), sep.end());
    parts.push_back(data.subspan(start, static_cast<size_t>(at - from)));
    if (at == data.end()) break;
    start = static_cast<size_t>(at - data.begin()) + sep.size();
  }
  return parts;
}

// Takes the bytes up to the first newline and moves data past it; with no newline the whole rest
// is the line and data becomes empty.
std::string_view Line(std::span<const uint8_t>& data) {
  const auto end = std::find(data.begin(), data.end(), '\n');
  const std::string_view line(reinterpret_cast<const char*>(data.data()),
                              static_cast<size_t>(end - data.begin()));
  data = data.subspan(std::min(data.size(), line.size() + 1));
  return line;
}

// Saves every frame in the format, loads the file again and checks that
// each frame the format holds came back with its bytes.
void SaveAndCompare(CaptureSession& s, const Environment& env, SaveFormat format) {
  std::vector<uint32_t> all;
  for (uint32_t n = 1; n <= s.FrameCount; ++n) all.push_back(n);
  const std::string target =
      ScratchFile(std::string("saved.") + std::string(SaveFormatName(format)));
  const std::vector<SaveFrameRef> refs = SaveFrameRefs(s, all);
  const SaveOutcome saved = SaveFrames(format, s.Input, refs, target);
  // A failed save is not treated as a finding.
  if (!saved.Ok) return;
  std::vector<std::vector<uint8_t>> kept;
  std::vector<uint8_t> bytes;
  for (uint32_t n = 1; n <= s.FrameCount; ++n) {
    // Which frames the saved file should hold: the Sniffer format asks SnifferHoldsFrame, pcap
    // keeps only those with the first ref's link type, pcapng keeps all.
    const bool held = format == SaveFormat::Sniffer ? SnifferHoldsFrame(s.Input, refs[n - 1])
                      : format == SaveFormat::Pcap  ? s.FrameTable[n].LinkType == refs[0].LinkType
                                                    : true;
    if (!held) continue;
    if (!ReadFrameBytes(s, n, bytes)) return;
    kept.push_back(bytes);
  }
  Silent silent;
  CaptureSession again(env, silent);
  const bool loaded = again.OpenSnifferFile(target);
  // Nothing held means nothing to compare, whatever the reload did.
  if (kept.empty()) return;
  // A count or byte mismatch aborts, which the fuzzer records as a crash.
  if (!loaded || again.FrameCount != kept.size()) std::abort();
  for (uint32_t n = 1; n <= again.FrameCount; ++n) {
    if (!ReadFrameBytes(again, n, bytes) || bytes != kept[n - 1]) std::abort();
  }
}

}  // namespace

// The folder is a function-local static built on the first call: under /dev/shm when that is a
// directory, else the temporary directory, named with the process id so separate processes get
// separate folders; its destructor removes it at exit, and filesystem errors are ignored.
std::string ScratchFile(const std::string& name) {
  // Made on first use, removed when the process ends.
  static const struct Folder {
    Folder() {
      std::error_code ec;
      std::filesystem::path base = "/dev/shm";
      if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
      path = base / ("kestle-fuzz-" + std::to_string(getpid()));
      std::filesystem::create_directories(path, ec);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  } folder;
  return (folder.path / name).string();
}

void Capture(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("capture");
  WriteCapture(path, {data, size});
  Environment env;
  env.settings.MaxPackets = kMaxFrames;
  Silent silent;
  CaptureSession s(env, silent);
  if (s.OpenSnifferFile(path)) ShowFrames(s, env);
}

// data[1] picks the link type modulo the table size, the rest splits into frames at
// kFrameSeparator, and the low four bits of data[0] switch settings: 0x05 turns on only the DSCP
// and SNMP OID number settings.
void Frames(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const std::span<const LinkTypeEntry> links = LinkTypeTable();
  const uint16_t linkType = links[data[1] % links.size()].LinkType;
  const auto frames = Split({data + 2, size - 2}, kFrameSeparator);
  const std::string path = ScratchFile("frames");
  WriteFile(path, PcapFile(linkType, frames, false));
  Environment env;
  env.settings.MaxPackets = kMaxFrames;
  env.settings.DecodeTosAsDSCP = data[0] & 1;
  env.settings.DisplayLength = data[0] & 2;
  env.settings.ShowSNMPOIDNumber = data[0] & 4;
  env.settings.BuildTCPSessions = data[0] & 8;
  // Two SNMP names so OID formatting has entries to find.
  env.SnmpNames.AddLine("system 1.3.6.1.2.1.1");
  env.SnmpNames.AddLine("sysDescr 1.3.6.1.2.1.1.1");
  Silent silent;
  CaptureSession s(env, silent);
  if (s.OpenSnifferFile(path)) ShowFrames(s, env);
}

void Config(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const std::span<const uint8_t> text(data + 1, size - 1);
  const std::string path = ScratchFile("config");
  WriteFile(path, text);
  Environment env;
  // data[0] % 3 picks what reads the rest: 0 the INI file and environment, 1 the vendor table, 2
  // the SNMP names.
  switch (data[0] % 3) {
    case 0: {
      IniFile ini;
      ini.Load(path);
      // The environment is loaded, validated, saved to a new INI text, then parsed and loaded
      // again; the original INI is also saved and reread.
      env.Load(ini);
      env.settings.Validate();
      IniFile written;
      env.Save(written);
      IniFile again;
      again.Parse(written.Text());
      Environment reread;
      reread.Load(again);
      if (ini.Save(path)) ini.Load(path);
      (void)IniFile::ParseInteger(std::string_view(reinterpret_cast<const char*>(text.data()),
                                                   std::min<size_t>(text.size(), 40)));
      break;
    }
    case 1: {
      env.Vendors.Load(path);
      // Three-byte lookups at offsets 0 to 297, so at most 100.
      for (size_t i = 0; i + 3 <= text.size() && i < 300; i += 3) env.Vendors.Find(&text[i]);
      break;
    }
    default: {
      env.SnmpNames.Load(path);
      std::vector<uint32_t> subids;
      for (size_t i = 0; i < text.size() && subids.size() < 64; ++i) subids.push_back(text[i] % 8);
      (void)env.SnmpNames.Format(subids);
      const uint32_t system[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
      (void)env.SnmpNames.Format(system);
      break;
    }
  }
}

void Query(const uint8_t* data, size_t size) {
  // The three lines are the find pattern, the go-to text and the filter; the remaining bytes are
  // the capture in WriteCapture's forms.
  std::span<const uint8_t> rest(data, size);
  const std::string_view find = Line(rest);
  const std::string_view go = Line(rest);
  const std::string_view filter = Line(rest);
  const std::string path = ScratchFile("query");
  WriteCapture(path, rest);
  Environment env;
  env.settings.MaxPackets = kMaxFrames;

  SearchPattern pattern;
  // A leading H makes the rest of the line a hex pattern; a null result from ParseSearchPattern
  // means the pattern parsed.
  const bool hex = !find.empty() && find[0] == 'H';
  const bool findable =
      ParseSearchPattern(hex ? find.substr(1) : find, hex ? FindMode::Hex : FindMode::Text,
                         pattern) == nullptr;
  FilterError error;
  const std::optional<FilterExpression> expression =
      FilterExpression::Parse(filter, env.Protocols, error);

  Silent silent;
  CaptureSession s(env, silent);
  if (!s.OpenSnifferFile(path)) return;
  if (findable) {
    FrameSearch search;
    // At most kMaxShown searches, ending at the first that finds nothing.
    for (uint32_t i = 0; i <= s.FrameCount && i < kMaxShown; ++i) {
      const FrameSearch::Result r = search.FindNext(s, pattern);
      if (r.What != FrameSearch::Outcome::Found) break;
      (void)FoundInFrameText(s, r.Frame);
    }
  }
  (void)ResolveGoto(s, go);
  if (expression) {
    // The filter runs bound directly and through the filter bar's path, and is cleared before the
    // three save formats are checked.
    const BoundFilter bound(*expression, s);
    (void)MatchingFrames(bound, s);
    (void)ApplyDialogAndExpression(s, nullptr, &*expression);
    ClearFilter(s);
  }
  for (const SaveFormat format : {SaveFormat::Sniffer, SaveFormat::Pcap, SaveFormat::Pcapng})
    SaveAndCompare(s, env, format);
}

}  // namespace kestle::fuzz
