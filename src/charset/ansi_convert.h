#pragma once
#include <cstdint>

namespace kivro::charset {

std::uint8_t ansi_to_device(std::uint8_t code);
std::uint8_t device_to_ansi(std::uint8_t code);
std::uint8_t braille_to_char(std::uint8_t cell);

}  // namespace kivro::charset
