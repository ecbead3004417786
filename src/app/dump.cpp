/*
 * Implements the kestle-dump command line: ParseArguments fills an Options, IdleOption rejects any
 * option that would not act in the one mode ModeOf picks, and PrepareEnvironment loads the vendor
 * list, SNMP names and settings. A capture named "-" is first copied from standard input into a
 * nameless file by InputSpool. A --save without --info and without a filter option takes
 * SaveUndecoded, which only indexes the frames. Every other run loads a CaptureSession, applies
 * the filters and --find, then writes file information, a followed stream or statistics, or hands
 * the chosen frames in display order through WriteFrames to one FrameOutput (TSV, print, JSON or
 * save). StreamNotifier and TerminalProgress share the error stream, so each message first wipes
 * the progress line.
 */
#include "app/dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/frame_index.h"
#include "config/environment.h"
#include "config/ini.h"
#include "decode/context.h"
#include "engine/detail.h"
#include "decode/dispatch.h"
#include "engine/session.h"
#include "decode/text.h"
#include "decode/tree.h"
#include "output/fileinfo.h"
#include "output/filter.h"
#include "output/filter_bar.h"
#include "output/follow_stream.h"
#include "output/grid.h"
#include "output/json.h"
#include "output/save.h"
#include "output/save_formats.h"
#include "output/search.h"
#include "output/textexport.h"
#include "query/display_filter.h"
#include "stats/nodes.h"
#include "stats/report.h"

namespace kestle {

namespace {

// The text that --help and -h print before the run ends with status 0. An option added to
// ParseArguments or to IdleOption's rules needs its description here too.
constexpr const char* kUsage = R"(Usage: kestle-dump [options] FILE

Loads a capture file (pcap, pcapng, Sniffer, Netmon 1 and 2, NetXRay, 5View,
each possibly gzip-compressed; Ethernet, Linux cooked, raw IP and loopback
frames) and prints its frames. FILE "-" is the standard input (a pipe, such
as tcpdump -w - or zcat): it is held in a temporary file without a name
while the program runs. A FIFO, a device or a socket is not read by name.

Output (default: the frame list as "Print to file" writes it):
  --tsv               one line per frame: the nine cell texts No., Time,
                      Length, Source Node, S-Port, Dest Node, D-Port,
                      Description, Protocol, tab-separated, after a header line
  --detail            add each frame's decode tree under its row
  --dump              add each frame's hex/ASCII dump under its row
  --tree-offsets      print each frame's decode tree with the byte offset and
                      length of every line: "[offset+length] text"
  --json              the frame list as one JSON document: {"file", "format",
                      "frames": [...]}, each frame an object with "no",
                      "time" (as the Time column shows it), "timestamp"
                      (seconds since 1970 UTC, to the microsecond),
                      "rel_time" (seconds since the first frame), "length",
                      "source", "source_port", "dest", "dest_port" (null for
                      a frame without ports), "description" and "protocol";
                      with --detail also its "tree" (lines as {"text",
                      "label", "value", "offset", "length", "children"}:
                      "label" and "value" are the text split at its " - ",
                      "value" null for a line without one), with --dump its
                      "bytes" (hex digits)

Saving and file information (instead of the frames):
  --save OUT          write the shown frames (every loaded frame, or those the
                      selection options below keep) to a new file, in
                      display order, as the window's Save As does: a pcapng
                      file for a name ending in .pcapng, pcap for .pcap, else
                      a Sniffer file (.enc, .trc); the file appears only when
                      complete, and is never the capture file itself. A
                      Sniffer file holds Ethernet frames only, a pcap file
                      those of the first frame's link type: the others are
                      left out and counted on standard error (with none left,
                      no file is made: exit status 4); pcapng holds them all.
                      OUT "-" is the standard output; a link is followed (the
                      file it names is replaced); a character device or a
                      FIFO with a reader is written directly, never replaced;
                      a block device or socket is refused. SIGINT, SIGTERM
                      or SIGHUP while the file is written leave nothing
                      behind
  --save-format FMT   the format of --save whatever the name: pcapng, pcap or
                      sniffer
  --follow tcp,N      print the payload of the TCP stream of frame N (the
                      connection the decoders found it in, whatever carries
                      it) in order, put together by sequence number: retransmitted
                      bytes once, segments out of order in place, bytes never
                      captured as "[N bytes missing]"; the second end's
                      lines are indented with a tab
  --follow udp,N      the same for the UDP datagrams between frame N's ends
  --follow-format F   the text of --follow: ascii (the default; bytes outside
                      printable ASCII as "."), ebcdic, hex (dump lines) or
                      raw (hex digits, one line per segment)
  --info              the File Information values: name, type, link types,
                      change date, size, frames, TCP sessions and average size, one
                      "Caption value" line each

Statistics (instead of the frames; they count the shown frames: every loaded
frame, or those the filter options keep):
  --nodes             the node grid: one station a line with its MAC address,
                      IP address (or other network address), host name,
                      frames received and sent, bytes received and sent (the
                      lengths on the wire), tab-separated, after a header line
  --sessions          every station's sessions: one line per partner and
                      protocol, the station's MAC and IP address first, then
                      the partner, the protocol and the frames and bytes from
                      and to the partner
  --graph N           the points of graph N, after its title and axis titles:
                      "label<TAB>value<TAB>percentage" lines for the bar
                      graphs 1 packet sizes, 2 destination types, 3 protocols,
                      4 top senders, 5 top receivers; "seconds<TAB>frames"
                      lines for 6, the throughput
                      (several of these print one after the other, with an
                      empty line between them)

Selection and settings:
  --filter EXPR       show only the frames the filter expression selects, as
                      the window's filter bar does (with the options below,
                      both must hold): protocol names (tcp, dns, ipv6, arp;
                      ip is IPv4 or IPv6, eth Ethernet), fields ip.src,
                      ip.dst, ip.addr (IPv4 or IPv6, with /prefix), eth.src,
                      eth.dst, eth.addr, tcp.port, udp.port, port, srcport,
                      dstport, frame.len, frame.cap_len, frame.number,
                      frame.time_relative, tcp.session, tagged; comparisons
                      == != < <= > >=, "in {80 443 8000..8080}", ranges a..b,
                      description contains "text" (any case), description
                      matches "regex"; and/&&, or/||, not/!, parentheses. A
                      field alone is true when the frame has it; "!=" holds
                      when no value of the frame matches. A wrong expression
                      is a usage error whose message names the column
  --frames A-B        only the frames numbered A to B (as the No. column
                      shows them); "A" alone is one frame, "A-" runs to the end
  --filter-protocol STACK
                      show only frames of this protocol stack, as the filter
                      dialog's tree lists them: protocol names outermost
                      first, separated by "/", matching the end of a stack
                      ("TCP": every TCP item; "Ethernet/IPV4": IPv4 below
                      Ethernet, with all it carries, but not IPv4 below
                      802.1q); a leading "/" starts at the outermost protocol;
                      letter case does not matter (repeatable)
  --filter-station S1[,S2]
                      show only frames between these stations, each named as
                      the filter dialog lists it: a dotted IPv4 address,
                      another network address, or a MAC address such as
                      00:0C:29:12:34:56 (then matched by MAC address only);
                      an empty name or "Any" is any station; S2 defaults to Any
  --direction DIR     the direction of --filter-station: "both" (<-->, the
                      default), "forward" (--->, S1 sends to S2) or "back"
                      (<---, S2 sends to S1)
  --filter-mismatch   show the frames that the filter options would not show
  --find TEXT         print (or save) only the shown frames whose bytes contain TEXT,
                      letter case ignored, in display order
  --find-hex HEX      the same with a byte string of hex digit pairs, blanks
                      allowed ("00 0c 29")
  --ini FILE          read settings from this settings file (section Options)
  --set KEY=VALUE     override one Options setting, e.g. --set MaxPackets=10,
                      --set FirstFrame=5, --set TimeFormat=1 (repeatable);
                      every frame of the file is read unless --set MaxPackets
                      bounds the load (a settings file's MaxPackets, the
                      window's bound, is not used); --set MaxLoadMemory=N
                      bounds the frame table to N MiB (0, the default: the
                      machine's memory and the process's limits)
  --vendors FILE      the MAC vendor list ("XXXXXXName" lines) used to name
                      the makers of MAC addresses (default: Kestlemac.txt
                      beside the program or in its data folder)
  --snmp-names FILE   the SNMP object names ("name 1.3.6.1.2.1.1.1" lines)
                      shown for object identifiers (default: Kestlesnmp.txt
                      beside the program or in its data folder)
  --date-line TEXT    the date shown in the title line (default: now)
  --version           print the version
  --help              show this text

When standard error is a terminal, the load shows its progress there (frames
and percent); nothing is shown when it is not.

Load messages go to standard error. Exit status: 0 after a load (also when
the load was truncated at MaxPackets, or the file was damaged after the
frames shown), 1 when the file was not loaded, 2 on a usage error (one line
says what is wrong; a stack, station or search text that does not fit the
file included), 3 when no frame is selected ("No Frames were selected":
a --frames range past the end, a --find without a match or filter options
that keep nothing; --save then makes no file), 4 when --save could not write
its file (the message says why; nothing is left behind), 5 when the load ran
out of memory ("Insufficient memory to load every frame: the first N were
kept"): the frames kept are written as for status 0. An option that would do
nothing with the others given (--save-format without --save, --info with
--sessions) is a usage error.
)";

// The Notifier that the load and the save report through: each message goes to the error stream on
// its own line.
class StreamNotifier : public Notifier {
 public:
  explicit StreamNotifier(std::ostream& err) : err_(err) {}
  void Message(const std::string& text) override {
    // Without the wipe, a message would follow the "Loading ..." text on the same terminal line,
    // because that line ends in '\r' and not '\n'.
    if (Progress) Progress->Wipe();
    err_ << text << "\n";
  }
  // A message in the middle of a load starts on a clean line.
  TerminalProgress* Progress = nullptr;

 private:
  // A reference: the stream must outlive the notifier. RunDump passes in the caller's error
  // stream.
  std::ostream& err_;
};

// Everything the command line gives. ParseArguments fills it, starting from RunDump's default
// vendor and SNMP files, and afterwards it is only read. PrintOutput, JsonOutput and SaveOutput
// keep references into it, so it must outlive them.
struct Options {
  std::string file;
  std::string iniPath;
  std::vector<std::pair<std::string, std::string>> sets;
  // These only choose the frame-list outputs. ModeOf ranks save, follow, info and statistics above
  // json, and json above tsv.
  bool tsv = false, detail = false, dump = false, offsets = false, json = false;
  bool nodes = false, sessions = false;
  std::vector<int> graphs;  // in the order asked
  // Set by --frames. An unset end is open: "7" sets both to 7, and "5-" sets only first.
  std::optional<int64_t> first, last;
  std::optional<std::string> dateLine;
  std::string vendors;
  std::vector<std::string> filterStacks;
  std::optional<std::string> filterStations;
  FilterDirection direction = FilterDirection::Both;
  bool mismatch = false;
  std::optional<std::string> find;
  FindMode findMode = FindMode::Text;
  std::string snmpNames;
  std::optional<std::string> save;
  std::optional<SaveFormat> saveFormat;
  std::optional<std::string> filterExpression;
  std::optional<std::string> follow;
  FollowFormat followFormat = FollowFormat::Ascii;
  bool info = false;
  // The options given, each once, by the name it was given with.
  std::vector<std::string> given;

  // Compares the names exactly as they were typed. "-h" is never recorded, because only arguments
  // that start with "--" are.
  bool Given(std::string_view name) const {
    return std::find(given.begin(), given.end(), name) != given.end();
  }
  bool Statistics() const { return nodes || sessions || !graphs.empty(); }
  // True for any option that needs decoded frames to choose them. When it is false, a --save can
  // skip decoding. --frames is not counted here, since SaveUndecoded applies it by frame number.
  bool Filtered() const {
    return !filterStacks.empty() || filterStations || mismatch || find || filterExpression;
  }
  // The format of --save: --save-format, else the name's, else Sniffer.
  SaveFormat SaveFormatChosen() const {
    // For example, "--save out.pcap --save-format sniffer" writes a Sniffer file. Without
    // --save-format, the name's format is used, and a name that SaveFormatOfName does not know
    // falls back to Sniffer.
    if (saveFormat) return *saveFormat;
    return save ? SaveFormatOfName(*save).value_or(SaveFormat::Sniffer) : SaveFormat::Sniffer;
  }
};

// Accepts only decimal digits, with no sign. It takes at most 18 of them, so v * 10 + digit stays
// below 10^18, which fits in int64_t. "0042" gives 42. An empty or non-digit text fails, and v may
// then hold a partial value.
bool ParseNumber(const std::string& t, int64_t& v) {
  if (t.empty() || t.size() > 18) return false;
  v = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  return true;
}

// Splits at the first dash. "7" gives first = last = 7, "3-9" gives 3 and 9, and "5-" gives first
// 5 with no last. "-5" fails because nothing stands before the dash, and "3-9-1" fails because
// "9-1" is not all digits. No order is checked: "9-3" keeps no frame, and the run later ends with
// status 3.
bool ParseRange(const std::string& t, Options& o) {
  const size_t dash = t.find('-');
  int64_t a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!ParseNumber(t, a)) return false;
    o.first = o.last = a;
    return true;
  }
  if (!ParseNumber(t.substr(0, dash), a)) return false;
  o.first = a;
  const std::string rest = t.substr(dash + 1);
  if (!rest.empty()) {
    if (!ParseNumber(rest, b)) return false;
    o.last = b;
  }
  return true;
}

// Indents by 2 * depth + 2 blanks, so a root line gets 2 blanks and its children 4. A node at
// offset 14 with length 20 prints as "[14+20] text".
void PrintTreeOffsets(std::ostream& out, const DetailTree& tree) {
  tree.Walk([&out](const DetailNode& n, int depth) {
    out << std::string(static_cast<size_t>(2 * depth + 2), ' ') << "[" << n.Offset << "+"
        << n.Length << "] " << n.Text << "\n";
  });
}

// The filter options, as the filter dialog's OK applies them. 0, or the
// exit status.
int ApplyFilterOptions(const Options& o, CaptureSession& s, std::ostream& err) {
  std::optional<FilterExpression> expression;
  // An expression with nothing but blanks counts as no expression, so --filter "" alone leaves
  // every frame shown. A parse error ends the run with status 2 and the parser's message.
  if (o.filterExpression && !BlankFilterText(*o.filterExpression)) {
    FilterError error;
    expression = FilterExpression::Parse(*o.filterExpression, s.Env.Protocols, error);
    if (!expression) {
      err << "kestle-dump: --filter: " << error.Message << "\n";
      return 2;
    }
  }
  // The stack, station and mismatch options go through a FilterChoice, as the filter dialog's do.
  // With none of them and no expression, the session is left untouched.
  const bool dialog = !o.filterStacks.empty() || o.filterStations || o.mismatch;
  if (!dialog && !expression) return 0;
  FilterChoice choice;
  // The protocols in use are marked before any stack is looked up. Each --filter-protocol must
  // match at least one stack of the file, or the run ends with status 2.
  MarkProtocolsInUse(s);
  for (const std::string& stack : o.filterStacks) {
    const std::vector<uint32_t> entries = FindStackEntries(s, stack);
    if (entries.empty()) {
      err << "kestle-dump: no protocol stack of the file matches '" << stack << "'\n";
      return 2;
    }
    // The entries of every stack given go into one list of checked paths.
    choice.CheckedPaths.insert(choice.CheckedPaths.end(), entries.begin(), entries.end());
  }
  // The text is split at its first comma. With no comma, the second name is empty, which the usage
  // text calls Any. Each name must be found in the file's station list, or the run ends with
  // status 2.
  if (o.filterStations) {
    const std::vector<StationItem> list = StationList(s.Nodes);
    const std::string& t = *o.filterStations;
    const size_t comma = t.find(',');
    const std::string names[2] = {t.substr(0, comma),
                                  comma == std::string::npos ? "" : t.substr(comma + 1)};
    StationItem* stations[2] = {&choice.Station1, &choice.Station2};
    for (int i = 0; i < 2; ++i) {
      const int64_t at = FindStation(list, names[i]);
      if (at < 0) {
        err << "kestle-dump: no station '" << names[i] << "' in the file\n";
        return 2;
      }
      *stations[i] = list[static_cast<size_t>(at)];
    }
  }
  // These are copied even without --filter-station; IdleOption has already refused --direction
  // without it.
  choice.Direction = o.direction;
  choice.SelectMismatch = o.mismatch;
  // The part not asked for is passed as null. Applied being false means no frame was left shown,
  // which is status 3.
  if (!ApplyDialogAndExpression(s, dialog ? &choice : nullptr, expression ? &*expression : nullptr)
           .Applied) {
    err << kNoFramesSelected << "\n";
    return 3;
  }
  return 0;
}

// Marks the shown frames that contain the --find pattern, found one after
// the other as "Find Next" finds them. False on a rejected pattern.
bool FindFrames(const Options& o, CaptureSession& s, std::ostream& err,
                std::vector<uint8_t>& found) {
  SearchPattern pattern;
  // A rejected pattern comes back as message text. The caller turns the false result into status
  // 2.
  if (const char* message = ParseSearchPattern(*o.find, o.findMode, pattern)) {
    err << "kestle-dump: " << message << "\n";
    return false;
  }
  // Sized FrameCount + 1 so that frame numbers 1..FrameCount index it directly; slot 0 is never
  // set.
  found.assign(size_t{s.FrameCount} + 1, 0);
  FrameSearch search;
  // The only way out of the loop is NotFound; every other outcome leads to another FindNext.
  for (;;) {
    const FrameSearch::Result r = search.FindNext(s, pattern);
    if (r.What == FrameSearch::Outcome::NotFound) break;
    // A frame that cannot be read again has been reported; the search goes on after it.
    if (r.What == FrameSearch::Outcome::Found) found[r.Frame] = 1;
  }
  return true;
}

}  // namespace

// Holds references to the error stream and to the input, whose FrameCount it reads on every
// update, so both must outlive it. now_ is the clock that the redraws are timed by.
TerminalProgress::TerminalProgress(std::ostream& err, const CaptureInput& input, std::string name,
                                   Clock now)
    : err_(err), input_(input), name_(std::move(name)), now_(std::move(now)) {}

// Starting the timer here makes even the first redraw wait 100 ms, so a shorter load never draws a
// line.
void TerminalProgress::LoadStarted() { last_ = now_(); }

// Redraws at most once every 100 ms. The percent is capped at 99, so 100% never shows before
// LoadFinished wipes the line. A line reads like "Loading a.pcap: 12,345 frames (40%)".
void TerminalProgress::LoadProgress(unsigned percent) {
  const auto t = now_();
  if (t - last_ < std::chrono::milliseconds(100)) return;
  last_ = t;
  std::string line = "Loading " + name_ + ": " + FormatThousands(input_.FrameCount, ",") +
                     " frames (" + std::to_string(std::min(percent, 99u)) + "%)";
  const size_t width = line.size();
  // '\r' goes back to column 0 without clearing it. A shorter line is padded with blanks to the
  // last width: after a 40-character line, a 38-character one gets 2 blanks.
  if (width < width_) line.append(width_ - width, ' ');
  err_ << '\r' << line << std::flush;
  width_ = width;
  shown_ = true;
}

// Clears the line so that later messages on the error stream start at column 0.
void TerminalProgress::LoadFinished() { Wipe(); }

// Does nothing when no line has been drawn since the last wipe. width_ is reset so that the next
// line is not padded to the old width.
void TerminalProgress::Wipe() {
  if (!shown_) return;
  // Back to the start of the line, blanks over the text, back again.
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  shown_ = false;
  width_ = 0;
}

namespace {

// A usage error: what is wrong on one line, and where the options are told.
int Usage(std::ostream& err, const std::string& what) {
  err << "kestle-dump: " << what << "\nTry 'kestle-dump --help'\n";
  return 2;
}

// What a run does: the one output its options choose.
enum class Mode : uint8_t { Print, Tsv, Json, Save, Follow, Info, Statistics };

// Ranks the modes as save, follow, info, statistics, json, tsv, print. So --info with --save is
// Save, and --nodes with --tsv is Statistics, after which IdleOption reports --tsv.
Mode ModeOf(const Options& o) {
  if (o.save) return Mode::Save;
  if (o.follow) return Mode::Follow;
  if (o.info) return Mode::Info;
  if (o.Statistics()) return Mode::Statistics;
  if (o.json) return Mode::Json;
  return o.tsv ? Mode::Tsv : Mode::Print;
}

// The option that chose the mode (none for the printed frame list).
std::string ModeOption(const Options& o, Mode m) {
  switch (m) {
    case Mode::Save:
      return "--save";
    case Mode::Follow:
      return "--follow";
    case Mode::Info:
      return "--info";
    case Mode::Statistics:
      // When several statistics options are given, the message names the first of --nodes,
      // --sessions, --graph.
      return o.nodes ? "--nodes" : o.sessions ? "--sessions" : "--graph";
    case Mode::Json:
      return "--json";
    case Mode::Tsv:
      return "--tsv";
    case Mode::Print:
      break;
  }
  return {};
}

// An option given that would do nothing in the mode chosen: what the
// usage error says of it; nullopt when every option given acts.
std::optional<std::string> IdleOption(const Options& o) {
  using enum Mode;
  // One option and the modes it acts in. The first mode in the list is the one the "needs" message
  // names.
  struct Rule {
    std::string_view option;
    std::initializer_list<Mode> modes;  // where it acts; the first names what it needs
  };
  // The rules are checked in this order, and the first option given outside its modes gives the
  // message. "--detail --tsv" gives "--detail does nothing with --tsv". "--save-format" alone, in
  // Print mode, gives "--save-format needs --save". "--nodes --info" is Info mode, so it gives
  // "--nodes does nothing with --info".
  static const Rule kRules[] = {
      {"--tsv", {Tsv}},
      {"--detail", {Print, Json}},
      {"--dump", {Print, Json}},
      {"--tree-offsets", {Print, Tsv}},
      {"--date-line", {Print}},
      {"--save-format", {Save}},
      {"--follow-format", {Follow}},
      {"--frames", {Print, Tsv, Json, Save}},
      {"--find", {Print, Tsv, Json, Save}},
      {"--find-hex", {Print, Tsv, Json, Save}},
      {"--filter", {Print, Tsv, Json, Save, Statistics}},
      {"--filter-protocol", {Print, Tsv, Json, Save, Statistics}},
      {"--filter-station", {Print, Tsv, Json, Save, Statistics}},
      {"--filter-mismatch", {Print, Tsv, Json, Save, Statistics}},
      {"--info", {Info, Save}},
      {"--follow", {Follow}},
      {"--nodes", {Statistics}},
      {"--sessions", {Statistics}},
      {"--graph", {Statistics}},
  };
  const Mode mode = ModeOf(o);
  for (const Rule& r : kRules) {
    if (!o.Given(r.option) || std::find(r.modes.begin(), r.modes.end(), mode) != r.modes.end())
      continue;
    const std::string name(r.option);
    // An option given in Print mode lacks the option it depends on, so the message names the first
    // mode it acts in rather than the Print mode.
    if (mode == Print) return name + " needs " + ModeOption(o, *r.modes.begin());
    return name + " does nothing with " + ModeOption(o, mode);
  }
  // --direction depends on another option rather than on a mode, so no rule in the table covers
  // it.
  if (o.Given("--direction") && !o.filterStations) return "--direction needs --filter-station";
  // Both the information lines and the saved file would go to standard output.
  if (mode == Save && *o.save == "-" && o.info)
    return "--info does nothing with --save -: the saved file is the standard output";
  return std::nullopt;
}

// Reads the arguments into `o`. Returns the exit status when the program
// ends here (--help, --version, a usage error).
std::optional<int> ParseArguments(const std::vector<std::string>& args, Options& o,
                                  std::ostream& out, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument and moves i past it, so a value is never read as an option, even
    // one that starts with "--": "--find --x" searches for "--x".
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    // Records every "--" argument once, unknown ones included (they fail just below). A repeated
    // option is recorded only once.
    if (a.starts_with("--") && !o.Given(a)) o.given.push_back(a);
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--version") {
      out << "kestle-dump " << KESTLE_VERSION_TEXT << "\n";
      return 0;
    } else if (a == "--tsv") {
      o.tsv = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--detail") {
      o.detail = true;
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--tree-offsets") {
      o.offsets = true;
    } else if (a == "--nodes") {
      o.nodes = true;
    } else if (a == "--sessions") {
      o.sessions = true;
    } else if (a == "--graph") {
      // Repeatable: each number is appended and printed in the order given, so a repeated number
      // prints its graph twice.
      if (!value(v)) return Usage(err, a + " needs a number from 1 to 6");
      int64_t n = 0;
      if (!ParseNumber(v, n) || n < 1 || n > 6) {
        return Usage(err, "--graph takes a number from 1 to 6, not '" + v + "'");
      }
      o.graphs.push_back(static_cast<int>(n));
    } else if (a == "--ini") {
      if (!value(o.iniPath)) return Usage(err, a + " needs a settings file");
    } else if (a == "--set") {
      if (!value(v)) return Usage(err, a + " needs KEY=VALUE");
      const size_t eq = v.find('=');
      // "--set =5" is refused because the key is empty. "--set K=" passes an empty value on to the
      // settings.
      if (eq == std::string::npos || eq == 0) {
        return Usage(err, "--set takes KEY=VALUE, not '" + v + "'");
      }
      o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--frames") {
      if (!value(v)) return Usage(err, a + " needs a range of frames");
      if (!ParseRange(v, o)) {
        return Usage(err, "--frames takes A-B, not '" + v + "'");
      }
    } else if (a == "--filter-protocol") {
      if (!value(v)) return Usage(err, a + " needs a protocol stack");
      o.filterStacks.push_back(v);
    } else if (a == "--filter-station") {
      if (!value(v)) return Usage(err, a + " needs a station");
      o.filterStations = v;
    } else if (a == "--direction") {
      if (!value(v)) return Usage(err, a + " needs a direction");
      if (!ParseDirection(v, o.direction)) {
        return Usage(err, "--direction takes both, forward or back, not '" + v + "'");
      }
    } else if (a == "--filter-mismatch") {
      o.mismatch = true;
    } else if (a == "--find" || a == "--find-hex") {
      if (!value(v)) return Usage(err, a + " needs a pattern");
      o.find = v;
      o.findMode = a == "--find" ? FindMode::Text : FindMode::Hex;
    } else if (a == "--save") {
      if (!value(v)) return Usage(err, a + " needs a file name");
      o.save = v;
    } else if (a == "--save-format") {
      if (!value(v)) return Usage(err, a + " needs a format");
      o.saveFormat = ParseSaveFormat(v);
      if (!o.saveFormat)
        return Usage(err, "--save-format takes pcapng, pcap or sniffer, not '" + v + "'");
    } else if (a == "--filter") {
      if (!value(v)) return Usage(err, a + " needs an expression");
      o.filterExpression = v;
    } else if (a == "--follow") {
      if (!value(v)) return Usage(err, a + " needs tcp,N or udp,N");
      StreamTransport t;
      uint32_t n = 0;
      // Only the syntax is checked here; the parsed transport and number are thrown away, and
      // WriteFollowedStream parses the text again.
      if (!ParseFollowSpec(v, t, n))
        return Usage(err, "--follow takes tcp,N or udp,N, not '" + v + "'");
      o.follow = v;
    } else if (a == "--follow-format") {
      if (!value(v)) return Usage(err, a + " needs a format");
      if (!ParseFollowFormat(v, o.followFormat))
        return Usage(err, "--follow-format takes ascii, ebcdic, hex or raw, not '" + v + "'");
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--vendors") {
      if (!value(o.vendors)) return Usage(err, a + " needs a file");
    } else if (a == "--snmp-names") {
      if (!value(o.snmpNames)) return Usage(err, a + " needs a file");
    } else if (a == "--date-line") {
      if (!value(v)) return Usage(err, a + " needs a text");
      o.dateLine = v;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(err, "unknown option '" + a + "'");
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return Usage(err, "only one capture file at a time");
    }
  }
  // The checks that need every option seen run only after the loop: a file is named, --json stands
  // alone, and no option given is idle.
  if (o.file.empty()) return Usage(err, "no capture file named");
  // Gives one message for every combination. Without it, IdleOption would name just one of the
  // options that conflict.
  if (o.json && (o.tsv || o.Statistics() || o.info || o.save))
    return Usage(err,
                 "--json prints the frame list; it does not go with --tsv, --nodes,"
                 " --sessions, --graph, --info or --save");
  if (const std::optional<std::string> idle = IdleOption(o)) return Usage(err, *idle);
  return std::nullopt;
}

// The largest MaxPackets: no file holds more frames.
constexpr uint32_t kEveryFrame = 0xFFFFFFFEu;

// ASCII comparison that ignores letter case, so "--set maxpackets=10" also counts as a bound.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The vendor list, the SNMP names and the settings the options name. 0, or
// the exit status.
int PrepareEnvironment(const Options& o, Environment& env, std::ostream& err) {
  // The vendor list, the SNMP names, the settings file, then the --set values, so a --set
  // overrides the file. Every failure is status 2 with its reason.
  ReadFailure failure;
  // An empty path loads nothing.
  if (!o.vendors.empty() && !env.Vendors.Load(o.vendors, &failure)) {
    err << "kestle-dump: cannot read MAC vendor list '" << o.vendors << "': " << failure.Why
        << "\n";
    return 2;
  }
  if (!o.snmpNames.empty() && !env.SnmpNames.Load(o.snmpNames, &failure)) {
    err << "kestle-dump: cannot read SNMP object names '" << o.snmpNames << "': " << failure.Why
        << "\n";
    return 2;
  }
  if (!o.iniPath.empty()) {
    IniFile ini;
    if (!ini.Load(o.iniPath, &failure)) {
      err << "kestle-dump: cannot read settings file '" << o.iniPath << "': " << failure.Why
          << "\n";
      return 2;
    }
    env.Load(ini);
  }
  // limited: whether any --set named MaxPackets, in any letter case. With MaxPackets=500 in the
  // settings file and no --set, every frame is read; --set MaxPackets=10 reads at most 10.
  bool limited = false;
  for (const auto& [k, val] : o.sets) {
    // Set refuses an unknown key. The settings already applied stay, but the run ends here with
    // status 2.
    if (!env.settings.Set(k, val)) {
      err << "kestle-dump: unknown setting '" << k << "'\n";
      return 2;
    }
    limited = limited || SameKey(k, "MaxPackets");
  }
  // MaxPackets bounds the window's load; here every frame is read unless
  // --set asks for a bound (a settings file holds the window's).
  if (!limited) env.settings.MaxPackets = kEveryFrame;
  return 0;
}

// Whether --frames keeps the frame (by the number the No. column shows).
bool InFrameRange(const Options& o, const Settings& set, uint32_t frame) {
  // The range is compared with the number the No. column shows, which depends on the settings, and
  // not with the frame's place in the file. An unset end always passes.
  const int64_t shown = ShownFrameNumber(set, frame);
  return (!o.first || shown >= *o.first) && (!o.last || shown <= *o.last);
}

// The exit status of a load that failed: 5 when memory ran out, else 1.
int LoadFailedStatus(const CaptureInput& input) { return input.LoadMemoryShort() ? 5 : 1; }

// The exit status of a save; its note about left-out frames goes with the
// load's messages.
int SaveStatus(const SaveOutcome& r, Notifier& notifier, std::ostream& err) {
  // Status 4 carries the save's own message. Left-out frames are reported through the notifier,
  // which wipes the progress line first, and the status stays 0.
  if (!r.Ok) {
    err << "kestle-dump: " << r.Message << "\n";
    return 4;
  }
  if (r.Skipped != 0) notifier.Message(SkippedFramesNote(r.Skipped));
  return 0;
}

// One output of the chosen frames: it is handed each of them in display
// order, with its tree and bytes when it asks for them, then ended.
class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // Whether each frame's tree is built before Frame().
  virtual bool NeedsTree() const = 0;
  // `tree` and `bytes` are those of the frame when NeedsTree(); a frame
  // that cannot be read again has neither.
  virtual void Frame(uint32_t frame, const DetailTree& tree, std::span<const uint8_t> bytes) = 0;
  // The exit status.
  virtual int End() { return 0; }
};

// --tsv: a header line, then each frame's nine cells; with --tree-offsets
// its tree under it.
class TsvOutput : public FrameOutput {
 public:
  // Writes the header at once: the nine column headers for the letters in kAll, with a tab before
  // every one but the first.
  TsvOutput(std::ostream& out, const CaptureSession& s, bool offsets)
      : out_(out), offsets_(offsets), rows_(s) {
    for (int i = 0; i < 9; ++i) out_ << (i ? "\t" : "") << ColumnHeader(kAll[i]);
    out_ << "\n";
  }
  // A tree is needed only to print the offsets.
  bool NeedsTree() const override { return offsets_; }
  // With offsets, each row goes out at once, followed by its tree, because WriteFrames reuses a
  // single tree for every frame. Without offsets, frames are queued and formatted 2 * kBatch =
  // 8192 at a time.
  void Frame(uint32_t frame, const DetailTree& tree, std::span<const uint8_t>) override {
    if (offsets_) {
      rows_.AppendRow(lines_, frame);
      Flush(lines_);
      PrintTreeOffsets(out_, tree);
      return;
    }
    pending_.push_back(frame);
    if (pending_.size() == 2 * kBatch) WritePending();
  }
  // Writes the rows still queued, which are fewer than 8192; without this, the last rows would
  // never be written.
  int End() override {
    WritePending();
    return 0;
  }

 private:
  // The letters of the nine columns, at indexes 0..8; the terminating null is not used.
  static constexpr char kAll[] = "ABCDEFGHI";
  // 4096 rows per half, so a batch holds 8192.
  static constexpr size_t kBatch = 1 << 12;  // rows formatted on each core at a time

  // The rows gathered: the first half formatted on a second thread, the
  // second half here, then both written in order.
  void WritePending() {
    // The first half goes to a new thread that writes into lines_, and the second half is
    // formatted here into second_. Joining, then flushing lines_ before second_, keeps display
    // order. Both threads call AppendRows on the same const rows_. A thread is started only when
    // half is at least kBatch / 4 = 1024: at End with 1500 rows, half is 750, so both halves are
    // formatted here, one after the other.
    const size_t half = pending_.size() / 2;
    auto format = [this](std::string& out, size_t from, size_t to) {
      rows_.AppendRows(out, std::span<const uint32_t>(pending_).subspan(from, to - from));
    };
    std::thread first;
    if (half >= kBatch / 4)
      first = std::thread(format, std::ref(lines_), 0, half);
    else
      format(lines_, 0, half);
    format(second_, half, pending_.size());
    if (first.joinable()) first.join();
    Flush(lines_);
    Flush(second_);
    pending_.clear();
  }
  void Flush(std::string& lines) {
    // Writes the bytes as they are and empties the string, so the next batch starts from nothing.
    out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    lines.clear();
  }
  std::ostream& out_;
  bool offsets_;
  const FrameRowFormatter rows_;
  std::string lines_, second_;
  std::vector<uint32_t> pending_;
};

// The default: the frame list as "Print to file" writes it, with --detail
// and --dump as the print dialog's choices; with --tree-offsets each tree
// with its offsets under the frame.
class PrintOutput : public FrameOutput {
 public:
  // Writes the title once, before any frame. The date line is --date-line's text or the current
  // date, as WriteLoaded chooses.
  PrintOutput(std::ostream& out, const CaptureSession& s, const Options& o,
              const std::string& dateLine)
      : out_(out), writer_(out, s, o.detail, o.dump), o_(o) {
    writer_.WriteTitle(o.file, dateLine);
  }
  // The tree is built for --detail, --dump or --tree-offsets.
  bool NeedsTree() const override { return o_.detail || o_.dump || o_.offsets; }
  void Frame(uint32_t frame, const DetailTree& tree, std::span<const uint8_t> bytes) override {
    // The writer always gets the tree; its detail and dump flags, fixed at construction, choose
    // what it prints of it.
    writer_.WriteFrame(frame, &tree, bytes);
    if (o_.offsets) PrintTreeOffsets(out_, tree);
  }

 private:
  std::ostream& out_;
  TextExportWriter writer_;
  const Options& o_;
};

// --json: one document, written frame by frame.
class JsonOutput : public FrameOutput {
 public:
  JsonOutput(std::ostream& out, const CaptureSession& s, const Options& o)
      : writer_(out, s), o_(o) {}
  bool NeedsTree() const override { return o_.detail || o_.dump; }
  // The writer gets no tree without --detail and no bytes without --dump.
  void Frame(uint32_t frame, const DetailTree& tree, std::span<const uint8_t> bytes) override {
    writer_.WriteFrame(frame, o_.detail ? &tree : nullptr,
                       o_.dump ? bytes : std::span<const uint8_t>{});
  }
  // Lets the writer finish the document after the last frame.
  int End() override {
    writer_.End();
    return 0;
  }

 private:
  JsonFrameWriter writer_;
  const Options& o_;
};

// --save: the chosen frames into a file of the chosen format, once all are known.
class SaveOutput : public FrameOutput {
 public:
  // Nothing is written until End, because the frames are only collected here. target_ refers to
  // the string inside Options, which must outlive this object.
  SaveOutput(CaptureSession& s, const std::string& target, SaveFormat format, Notifier& notifier,
             std::ostream& err)
      : s_(s), target_(target), format_(format), notifier_(notifier), err_(err) {}
  // Saving needs no decode tree, so WriteFrames builds none for the frames.
  bool NeedsTree() const override { return false; }
  void Frame(uint32_t frame, const DetailTree&, std::span<const uint8_t>) override {
    frames_.push_back(frame);
  }
  int End() override {
    // The collected session frames are turned into frame references and written in one call;
    // SaveStatus then turns the outcome into the exit status.
    return SaveStatus(SaveFrames(format_, s_.Input, SaveFrameRefs(s_, frames_), target_), notifier_,
                      err_);
  }

 private:
  CaptureSession& s_;
  const std::string& target_;
  SaveFormat format_;
  Notifier& notifier_;
  std::ostream& err_;
  std::vector<uint32_t> frames_;
};

// Whatever chose nothing (a range past the end, a search or a filter
// without a match) ends the program so.
int NothingSelected(std::ostream& err) {
  // The same text that ApplyFilterOptions prints when the filter keeps nothing.
  err << kNoFramesSelected << "\n";
  return 3;
}

// The one row loop: each chosen frame (in display order) goes to `output`.
// Returns the output's exit status.
int WriteFrames(CaptureSession& s, Environment& env, FrameOutput& output,
                const std::vector<uint32_t>& frames) {
  // One context and one tree serve every frame. The tree is rebuilt for each frame that needs it,
  // so an output must use it within its Frame call.
  SessionContext ctx(s, env);
  DetailTree tree(/*printMode=*/true);
  for (const uint32_t frame : frames) {
    // A frame that cannot be read again shows neither a tree nor bytes.
    if (output.NeedsTree()) BuildFrameTree(s, ctx, tree, frame);
    output.Frame(frame, tree, ShownFrameBytes(ctx));
  }
  return output.End();
}

// --save without a filter: only the capture is read, nothing is decoded.
int SaveUndecoded(const Options& o, const std::string& source, const Environment& env,
                  StreamNotifier& notifier, std::ostream& err, bool progress) {
  // Reads the capture into a FrameIndex without a CaptureSession, so no frame is decoded.
  CaptureInput input(notifier);
  // For the standard-input spool, the source is a /proc path; ShownName makes the messages name
  // the file as the user gave it.
  if (source != o.file) input.ShownName = o.file;
  FrameIndex index(DecodesLinkType);
  std::optional<TerminalProgress> shown;
  // The progress line is attached to the notifier, so that load messages wipe it first.
  if (progress) notifier.Progress = &shown.emplace(err, input, o.file);
  if (!input.Load(source, LoadOptionsOf(env), index, shown ? &*shown : nullptr))
    return LoadFailedStatus(input);
  std::vector<uint32_t> frames;
  // Frames are taken in file order, from 1 to Count, keeping those that --frames selects.
  for (uint32_t n = 1; n <= index.Count(); ++n)
    if (InFrameRange(o, env.settings, n)) frames.push_back(n);
  if (frames.empty()) return NothingSelected(err);
  const int status =
      SaveStatus(SaveFrames(o.SaveFormatChosen(), input, SaveFrameRefs(index, frames), *o.save),
                 notifier, err);
  // A load that ran short of memory still saves the frames it kept; a save that succeeds then
  // returns 5, not 0.
  return status == 0 && input.LoadMemoryShort() ? 5 : status;
}

// A capture read from standard input (behind tcpdump -w -, zcat, ...),
// copied into a file without a name, so that its frames can be read again
// and nothing is left behind, however the program ends. Data whose first
// bytes are no capture's (nor gzip's) are not copied past them: the load
// then says what they are.
class InputSpool {
 public:
  InputSpool() = default;
  // The destructor closes the descriptor, so a copy would close it a second time.
  InputSpool(const InputSpool&) = delete;
  InputSpool& operator=(const InputSpool&) = delete;
  // The nameless file disappears once its last descriptor is closed.
  ~InputSpool() {
    if (fd_ >= 0) ::close(fd_);
  }

  // False, with what went wrong on `err`, when no file could be made or
  // written, or the input not read.
  bool Fill(int from, std::ostream& err) {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR, or /tmp when TMPDIR is unset or empty.
    const std::string folder = base && *base ? base : "/tmp";
    // O_TMPFILE makes a file with no name in the folder; mode 0600 limits it to the owner.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without nameless files: the name goes at once.
      std::string name = folder + "/kestle-input-XXXXXX";
      fd_ = ::mkstemp(name.data());
      // Unlinking at once leaves only the descriptor, so the file disappears when the program
      // ends.
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) return Failed(err, "cannot make a file to hold standard input in " + folder);
    std::vector<uint8_t> buf(1 << 16);
    // Gathers the first 17 bytes across reads, since a single read may return fewer.
    uint8_t head[17] = {};
    size_t total = 0;
    for (;;) {
      const ssize_t n = ::read(from, buf.data(), buf.size());
      // A read interrupted by a signal is retried; n == 0 is the end of the input.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        return Failed(err, std::string("cannot read standard input: ") + std::strerror(errno));
      if (n == 0) break;
      if (!WriteAll(buf.data(), static_cast<size_t>(n)))
        return Failed(err, std::string("cannot hold standard input: ") + std::strerror(errno));
      const size_t before = total;
      total += static_cast<size_t>(n);
      // The head is checked only in the read that reaches 17 bytes. With reads of 10 and then 20
      // bytes, the first read copies 10 bytes; the second copies 7 more, total becomes 30, and the
      // check runs. Input shorter than 17 bytes is never checked and is copied whole. A failed
      // check stops reading, but the chunk already written stays for the load to report on.
      if (before < sizeof head) {
        std::memcpy(head + before, buf.data(), std::min(sizeof head - before, size_t(n)));
        if (total >= sizeof head && !MayBeCapture(head)) break;
      }
    }
    return true;
  }
  // The name the file is opened by.
  std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  // True for gzip's two magic bytes, or for any head that DetectCaptureFormat recognises as a
  // capture format.
  static bool MayBeCapture(const uint8_t head[17]) {
    return (head[0] == 0x1f && head[1] == 0x8b) ||
           DetectCaptureFormat(head).Format != CaptureFormat::None;
  }
  // Loops over short writes and retries after EINTR. A write of 0 is reported as ENOSPC, so that
  // the caller's strerror has something to say.
  bool WriteAll(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  static bool Failed(std::ostream& err, const std::string& what) {
    err << "kestle-dump: " << what << "\n";
    return false;
  }

  // -1 while no file is open; the destructor closes only a valid descriptor.
  int fd_ = -1;
};

// --follow: the stream of a frame (by the number the No. column shows).
int WriteFollowedStream(std::ostream& out, std::ostream& err, CaptureSession& s, const Options& o) {
  StreamTransport transport;
  uint32_t shown = 0;
  // The spec was checked in ParseArguments, so the result is not tested here.
  ParseFollowSpec(*o.follow, transport, shown);
  // Turns the displayed number into a frame number. If frame 1 shows as 1, shown 7 is frame 7; if
  // frame 1 shows as 5, shown 7 is frame 3. Computing in int64_t makes a number below the first
  // come out as 0 or less, which frame < 1 then catches.
  const int64_t frame = int64_t{shown} - ShownFrameNumber(s.Env.settings, 1) + 1;
  FollowedStream stream;
  std::string error;
  // An out-of-range frame, or a stream that FollowStream cannot give, is status 2, reported with
  // FollowStream's message or else "no such frame".
  if (frame < 1 || frame > s.FrameCount ||
      !FollowStream(s, transport, static_cast<uint32_t>(frame), stream, error)) {
    err << "kestle-dump: --follow " << *o.follow << ": "
        << (error.empty() ? "no such frame" : error) << "\n";
    return 2;
  }
  out << FollowText(stream, o.followFormat);
  return 0;
}

void WriteFileInformation(std::ostream& out, const CaptureSession& s) {
  for (const FileInfoLine& line : FileInformation(s)) {
    std::string caption = line.Caption;
    // Pads each caption to at least 14 characters, and always adds at least one blank: "Frames"
    // gets 8 blanks, and a 20-character caption gets 1.
    caption.resize(std::max<size_t>(caption.size() + 1, 14), ' ');
    out << caption << line.Value << "\n";
  }
}

// --nodes, --sessions and --graph, one after the other with an empty line
// between them.
void WriteStatistics(std::ostream& out, CaptureSession& s, const Options& o) {
  // The node statistics are built once, before any section is written.
  CreateNodeStats(s);
  bool first = true;
  // Writes an empty line before every section except the first.
  auto section = [&] {
    if (!first) out << "\n";
    first = false;
  };
  if (o.nodes) section(), WriteNodeGrid(out, s);
  if (o.sessions) section(), WriteSessionGrids(out, s);
  for (const int graph : o.graphs) section(), WriteGraph(out, s, graph);
}

}  // namespace

namespace {
// What a run writes of a loaded capture; the exit status.
int WriteLoaded(const Options& o, CaptureSession& s, Environment& env, StreamNotifier& notifier,
                std::ostream& out, std::ostream& err);
}  // namespace

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::string& vendorFile, const std::string& snmpNamesFile, bool progress,
            int input) {
  Options o;
  // The defaults are set before parsing, so --vendors and --snmp-names replace them.
  o.vendors = vendorFile;
  o.snmpNames = snmpNamesFile;
  if (const std::optional<int> status = ParseArguments(args, o, out, err)) return *status;

  Environment env;
  if (const int status = PrepareEnvironment(o, env, err)) return status;

  // "-": the capture on standard input, held in a file of its own.
  std::string source = o.file;
  std::optional<InputSpool> spool;
  if (o.file == "-") {
    // A terminal on standard input would leave the spool waiting for typed input, so it is a usage
    // error.
    if (::isatty(input) == 1)
      return Usage(err, "standard input is a terminal: '-' reads a capture piped into it");
    // A spool that could not be made or filled is a failed load: status 1.
    if (!spool.emplace().Fill(input, err)) return 1;
    source = spool->Name();
  }

  StreamNotifier notifier(err);
  // --save without filter options, or with --frames only, needs no decoding. --info needs the
  // session, for its file information.
  if (o.save && !o.info && !o.Filtered())
    return SaveUndecoded(o, source, env, notifier, err, progress);

  CaptureSession s(env, notifier);
  // Messages and the title name "-" rather than the /proc path of the spool.
  if (spool) s.Input.ShownName = o.file;
  std::optional<TerminalProgress> shown;
  // shown lives in this scope, so the progress line stays valid while WriteLoaded runs.
  if (progress) notifier.Progress = &shown.emplace(err, s.Input, o.file);
  // A failed load is status 1, or 5 when memory ran out.
  if (!s.OpenSnifferFile(source, shown ? &*shown : nullptr)) return LoadFailedStatus(s.Input);
  const int status = WriteLoaded(o, s, env, notifier, out, err);
  // The frames kept were written; that they are not all is said by the status.
  return status == 0 && s.Input.LoadMemoryShort() ? 5 : status;
}

namespace {

int WriteLoaded(const Options& o, CaptureSession& s, Environment& env, StreamNotifier& notifier,
                std::ostream& out, std::ostream& err) {
  // The filters come first, so every output sees only the frames shown.
  if (const int status = ApplyFilterOptions(o, s, err)) return status;
  std::vector<uint8_t> found;
  // The search comes after the filters, so it covers only the frames they keep.
  if (o.find && !FindFrames(o, s, err, found)) return 2;

  // With --save, the information is written and the save still goes on; IdleOption allows --info
  // only with --info or --save.
  if (o.info) WriteFileInformation(out, s);
  if (o.info && !o.save) return 0;
  if (o.follow && !o.save) return WriteFollowedStream(out, err, s, o);
  if (o.Statistics() && !o.save) {
    WriteStatistics(out, s, o);
    return 0;
  }

  // The chosen frames, in display order.
  std::vector<uint32_t> frames;
  // FrameOrder maps each row, 1 to VisibleCount, to its frame, in display order.
  for (uint32_t row = 1; row <= s.VisibleCount; ++row) {
    const uint32_t frame = s.FrameOrder[row];
    // found is empty without --find, and the size check keeps the index inside it.
    if (InFrameRange(o, env.settings, frame) && (!o.find || (frame < found.size() && found[frame])))
      frames.push_back(frame);
  }
  if (frames.empty()) return NothingSelected(err);
  // Checked in the same order as ModeOf: save, json, tsv, then print.
  if (o.save) {
    SaveOutput output(s, *o.save, o.SaveFormatChosen(), notifier, err);
    return WriteFrames(s, env, output, frames);
  }
  if (o.json) {
    JsonOutput output(out, s, o);
    return WriteFrames(s, env, output, frames);
  }
  if (o.tsv) {
    TsvOutput output(out, s, o.offsets);
    return WriteFrames(s, env, output, frames);
  }
  // --date-line replaces the locale's text for the current time.
  PrintOutput output(out, s, o,
                     o.dateLine ? *o.dateLine : PrintDateLine(env.Locale, std::time(nullptr)));
  return WriteFrames(s, env, output, frames);
}

}  // namespace

}  // namespace kestle
