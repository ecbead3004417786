/*
 * Decodes NTP for the summary and the detail tree. The summary appends "/NTP" and records the
 * protocol without reading any bytes. The tree is built only when the whole 48-byte header is
 * present. It then adds one field per header element, turning codes into names through lookup
 * tables and turning numbers into text through the locale. NTPTimestamp sits outside the anonymous
 * namespace. It turns a seconds/fraction pair into a UTC date written with the locale's day and
 * month names.
 */
#include "protocols/ntp.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Twelve bytes of fields followed by four 8-byte timestamps starting at offset 16.
constexpr size_t kHeader = 48;
// Seconds from 1900-01-01 to 1970-01-01.
constexpr int64_t kNtpToUnix = 2208988800;

// Lists all eight 3-bit mode values, so every mode finds a name.
constexpr LookupTableRec kModes[] = {{0, "Reserved"},
                                     {1, "Symmetric active"},
                                     {2, "Symmetric passive"},
                                     {3, "Client"},
                                     {4, "Server"},
                                     {5, "Broadcast"},
                                     {6, "Reserved for NTP control message"},
                                     {7, "Reserved for private use"}};

// Lists all four 2-bit leap values.
constexpr LookupTableRec kLeapIndicators[] = {{0, "No warning"},
                                              {1, "last minute has 61 seconds"},
                                              {2, "last minute has 59 seconds"},
                                              {3, "alarm condition"}};

// Stratum 0 is unspecified, 1 is primary, 2 to 15 are secondary, and 16 to 255 are reserved.
const char* StratumText(uint8_t stratum) {
  if (stratum == 0) return "unspecified or unavailable";
  if (stratum == 1) return "primary reference (e.g., radio clock)";
  if (stratum <= 15) return "secondary reference (via NTP or SNTP)";
  return "reserved";
}

// A 16.16 fixed-point value with two decimals.
std::string FixedPoint(const LocaleInfo& locale, uint32_t v) {
  // For example, 0x00018000 gives 1 + 32768/65536 = 1.5, written "1.50" with the locale's decimal
  // separator.
  return FormatFixed((v >> 16) + (v & 0xFFFF) / 65536.0, 2, locale.DecimalSep);
}

std::string PollText(uint8_t poll) {
  // For example, a poll of 6 gives "(64 Seconds)"; values below 4 or above 14 are out of range.
  if (poll >= 4 && poll <= 14) return "(" + std::to_string(1u << poll) + " Seconds)";
  return " (Out of range)";
}

}  // namespace

std::string NTPTimestamp(const LocaleInfo& locale, uint32_t seconds, uint32_t fraction) {
  // An all-zero timestamp is shown as unset rather than converted.
  if (seconds == 0 && fraction == 0) return "n/a";
  // Seconds with the top bit clear count from 2036-02-07 06:28:16, where
  // the 32-bit seconds of 1900 run out (RFC 4330).
  const int64_t since1900 = int64_t{seconds} + ((seconds & 0x80000000u) ? 0 : int64_t{1} << 32);
  // Milliseconds, rounded; the fraction counts in 1/4294967295 seconds.
  const int64_t ms = since1900 * 1000 + std::llround(fraction * 1000.0 / 4294967295.0);
  // Milliseconds are rounded before being split, so a fraction close to a whole second rounds to
  // 1000 ms and carries into the next second. For example, seconds 0 with fraction 0x80000000
  // gives 2^32 seconds and 500 ms.
  const std::time_t t = static_cast<std::time_t>(ms / 1000 - kNtpToUnix);
  struct tm tm {};
  // If the conversion fails, an empty string is returned instead of a date.
  if (!gmtime_r(&t, &tm)) return {};
  char buf[128];
  // The modulo keeps the day and month indexes inside the locale's name arrays.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %04d %02d:%02d:%02d.%03d",
                locale.LongDayNames[tm.tm_wday % 7].c_str(),
                locale.LongMonthNames[tm.tm_mon % 12].c_str(), tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

void NTPSummary(DecodeContext& c) {
  c.AddDesc("/NTP");
  c.SetProtocol(ProtoNTP);
}

void NTPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  const LocaleInfo& locale = c.Env.Locale;
  DetailNode* root = AddBranch(c, parent, "Network Time Protocol (NTP)", 0, kHeader);
  // The leap indicator is the top 2 bits, the version is bits 3 to 5, and the mode is the low 3
  // bits.
  const uint8_t first = c.u8(0), leap = first >> 6, mode = first & 7;
  AddField(c, root,
           "Leap Indicator (2 bits) - " + std::to_string(leap) + " " +
               std::string(LookupCode(leap, kLeapIndicators, "")),
           0, 1);
  AddField(c, root, "Version (3 bits) - " + std::to_string((first >> 3) & 7), 0, 1);
  AddField(c, root,
           "Mode (3 bits) - " + std::to_string(mode) + " " +
               std::string(LookupCode(mode, kModes, "Unknown")),
           0, 1);
  const uint8_t stratum = c.u8(1), poll = c.u8(2);
  AddField(c, root, "Stratum () - " + std::to_string(stratum) + " " + StratumText(stratum), 1, 1);
  AddField(c, root, "Poll Interval () - " + std::to_string(poll) + " " + PollText(poll), 2, 1);
  // Precision is a signed byte; for example, 0xEC is shown as -20.
  AddField(c, root, "Precision () - " + std::to_string(static_cast<int8_t>(c.u8(3))), 3, 1);
  AddField(c, root, "Root Delay () - " + FixedPoint(locale, c.be32(4)), 4, 4);
  AddField(c, root, "Root Dispersion () - " + FixedPoint(locale, c.be32(8)), 8, 4);
  AddField(c, root, "Reference ID () - 0x" + Hex(c.be32(12), 8), 12, 4);
  static constexpr const char* kStamps[] = {"Reference Timestamp () - ",
                                            "Originate Timestamp () - ", "Receive Timestamp () - ",
                                            "Transit Timestamp () - "};
  // The four timestamps sit at 16, 24, 32 and 40, each a 32-bit seconds value followed by a 32-bit
  // fraction.
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = 16 + 8 * i;
    AddField(c, root, kStamps[i] + NTPTimestamp(locale, c.be32(at), c.be32(at + 4)), at, 8);
  }
}

}  // namespace kestle
