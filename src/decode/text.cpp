/*
 * Formats numbers, bytes, bits, durations and times as text for decoders and views. HexBytesAt
 * turns its 0-based offset into the 1-based start of FormatHexBytes, which reads the current
 * layer's bytes and hands them to HexBytes.
 */
#include "decode/text.h"

#include <charconv>
#include <cstdio>

#include "decode/context.h"

namespace kestle {

std::string Hex(uint64_t value, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(value));
  return buf;
}

std::string HexBytes(std::string_view bytes, size_t limit) {
  if (bytes.empty()) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Example: limit 3 on 6 bytes gives 0x, four bytes, then ...; with no more than limit + 1
    // bytes nothing is added.
    if (limit != 0 && i == limit + 1) {
      s += "...";
      break;
    }
    const auto b = static_cast<uint8_t>(bytes[i]);
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

std::string FormatHexBytes(const DecodeContext& c, size_t start, size_t count, size_t limit) {
  if (count == 0 || start == 0) return {};
  std::string_view b = c.bytes(start - 1, count);
  return HexBytes(b, limit);
}

std::string HexBytesAt(const DecodeContext& c, size_t at, size_t count, size_t limit) {
  return FormatHexBytes(c, at + 1, count, limit);
}

std::string FormatBits(uint32_t value, int digits) {
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += (i < 16 && ((value >> i) & 1)) ? '1' : '0';
  return s;
}

std::string FormatDuration(uint32_t secs) {
  // Example: 90061 seconds split into 1 day, 1 hour, 1 minute, 1 second; zero parts are skipped,
  // so 0 gives an empty text, and each part keeps a trailing space.
  const uint32_t parts[4] = {secs / 86400, secs / 3600 % 24, secs / 60 % 60, secs % 60};
  static const char* const kOne[4] = {"1 day ", "1 hour ", "1 minute ", "1 second "};
  static const char* const kMany[4] = {" days ", " hours ", " minutes ", " seconds "};
  std::string s;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] == 0) continue;
    s += parts[i] == 1 ? kOne[i] : std::to_string(parts[i]) + kMany[i];
  }
  return s;
}

std::string PadLeft(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string FormatThousands(uint64_t n, std::string_view sep) {
  std::string digits = std::to_string(n);
  std::string s;
  const size_t len = digits.size();
  for (size_t i = 0; i < len; ++i) {
    s += digits[i];
    const size_t left = len - 1 - i;
    // left counts the digits still to come: 1234567 gets a separator after 1 and after 4, giving
    // 1,234,567.
    if (left > 0 && left % 3 == 0) s += sep;
  }
  return s;
}

std::string FormatFixed(double value, int decimals, std::string_view decimalSep) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string text(buf, r.ptr);
  if (const size_t p = text.find('.'); p != std::string::npos) text.replace(p, 1, decimalSep);
  return text;
}

double UnixToDateTime(uint32_t seconds, int biasMinutes) {
  // 25569 is the day count from 1899-12-30 to 1970-01-01. Example: 90000 seconds with bias 0 gives
  // 25570 + 3600/86400, about 25570.0417.
  return static_cast<double>(seconds / 86400) + 25569.0 + (seconds % 86400) / 86400.0 -
         biasMinutes / 1440.0;
}

int GetTimeZoneBias(std::time_t at) {
  struct tm local {};
  if (!localtime_r(&at, &local)) return 0;
  // tm_gmtoff is seconds east of UTC, so UTC+2 gives -120; a failed conversion gives 0.
  return static_cast<int>(-local.tm_gmtoff / 60);
}

std::string SafeText(std::string_view bytes) {
  std::string s(bytes);
  for (char& ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b > 0x7E) ch = '.';
  }
  return s;
}

}  // namespace kestle
