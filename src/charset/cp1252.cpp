#include "charset/cp1252.h"

#include <array>

namespace kivro::charset {
namespace {

// Unicode code points of the Windows-1252 codes 0x80 to 0x9F. The unassigned
// codes keep the C1 control of their own value.
constexpr std::array<char32_t, 32> kSpecials = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char kUnknown = '?';

char32_t code_point_of(std::uint8_t code) {
  if (code >= 0x80 && code < 0xA0) return kSpecials[code - 0x80];
  return code;
}

char cp1252_of(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kSpecials.size(); ++i) {
    if (kSpecials[i] == cp) return static_cast<char>(0x80 + i);
  }
  return kUnknown;
}

void append_utf8(std::string& out, char32_t cp) {
  // Only code points up to U+FFFF occur here (Windows-1252 holds nothing above).
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto lead = static_cast<std::uint8_t>(utf8[i++]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    int needed = 0;
    char32_t cp = 0;
    // Bounds of the first continuation byte rule out overlong forms, surrogates
    // and code points above U+10FFFF.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      out += kUnknown;
      continue;
    }
    bool complete = true;
    for (int k = 0; k < needed; ++k) {
      if (i >= n) {
        complete = false;
        break;
      }
      const auto next = static_cast<std::uint8_t>(utf8[i]);
      if (next < lower || next > upper) {
        complete = false;  // the offending byte starts the next round
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
      ++i;
      lower = 0x80;
      upper = 0xBF;
    }
    out += complete ? cp1252_of(cp) : kUnknown;
  }
  return out;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) append_utf8(out, code_point_of(static_cast<std::uint8_t>(c)));
  return out;
}

std::uint8_t cp1252_to_lower(std::uint8_t code) {
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;
  switch (code) {
    case 0x8A:  // Š
    case 0x8C:  // Œ
    case 0x8E:  // Ž
      return code + 0x10;
    case 0x9F:  // Ÿ
      return 0xFF;
    default:
      return code;
  }
}

std::string cp1252_lower(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(cp1252_to_lower(static_cast<std::uint8_t>(c)));
  return out;
}

bool is_letter(std::uint8_t code) {
  if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return true;
  switch (code) {
    case 0xE4: case 0xC4:  // ä Ä
    case 0xF6: case 0xD6:  // ö Ö
    case 0xFC: case 0xDC:  // ü Ü
    case 0xDF:             // ß
    case 0xE5: case 0xC5:  // å Å
    case 0xE9: case 0xC9:  // é É
    case 0xF8: case 0xD8:  // ø Ø
    case 0xE6: case 0xC6:  // æ Æ
      return true;
    default:
      return false;
  }
}

}  // namespace kivro::charset
