#include "charset/ansi_convert.h"

namespace kivro::charset {
// Placeholder until the tables land.
std::uint8_t ansi_to_device(std::uint8_t code) { return code; }
std::uint8_t device_to_ansi(std::uint8_t code) { return code; }
std::uint8_t braille_to_char(std::uint8_t cell) { return cell; }
}  // namespace kivro::charset
