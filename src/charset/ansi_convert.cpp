// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/ansi_convert.h"

#include <array>

namespace kivro::charset {
namespace {

// Windows-1252 to device code (code page 850) for the codes 128 to 255; one row per
// sixteen codes, the comment names the first code of the row. Latin-1 letters and
// signs, and the f with hook, map to their code page 850 position. The Windows-only
// signs from 128 to 159 are approximated (quotes to ", dashes to -, S/Z/s/z with
// caron to the plain letter, OE/oe to O/o with diaeresis, euro to the currency sign,
// the dagger and double dagger to the single and double box-drawing cross); the
// unassigned codes become a space.
constexpr std::array<std::uint8_t, 128> kAnsiToDevice = {
    207, 32,  34,  159, 34,  46,  197, 206, 94,  37,  83,  60,  153, 32,  90,  32,   // 128
    32,  34,  34,  34,  34,  250, 45,  45,  126, 169, 115, 62,  148, 32,  122, 152,  // 144
    255, 173, 189, 156, 207, 190, 221, 245, 249, 184, 166, 174, 170, 240, 169, 238,  // 160
    248, 241, 253, 252, 239, 230, 244, 250, 247, 251, 167, 175, 172, 171, 243, 168,  // 176
    183, 181, 182, 199, 142, 143, 146, 128, 212, 144, 210, 211, 222, 214, 215, 216,  // 192
    209, 165, 227, 224, 226, 229, 153, 158, 157, 235, 233, 234, 154, 237, 232, 225,  // 208
    133, 160, 131, 198, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139,  // 224
    208, 164, 149, 162, 147, 228, 148, 246, 155, 151, 163, 150, 129, 236, 231, 152,  // 240
};

// Device code (code page 850) to Windows-1252 for the codes 128 to 255. The shade,
// box-drawing and block characters become a space, the dotless i becomes i and the
// double low line an underscore.
constexpr std::array<std::uint8_t, 128> kDeviceToAnsi = {
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,  // 128
    201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 248, 163, 216, 215, 131,  // 144
    225, 237, 243, 250, 241, 209, 170, 186, 191, 174, 172, 189, 188, 161, 171, 187,  // 160
    32,  32,  32,  32,  32,  193, 194, 192, 169, 32,  32,  32,  32,  162, 165, 32,   // 176
    32,  32,  32,  32,  32,  32,  227, 195, 32,  32,  32,  32,  32,  32,  32,  164,  // 192
    240, 208, 202, 203, 200, 105, 205, 206, 207, 32,  32,  32,  32,  166, 204, 32,   // 208
    211, 223, 212, 210, 245, 213, 181, 254, 222, 218, 219, 217, 253, 221, 175, 180,  // 224
    173, 177, 95,  190, 182, 167, 247, 184, 176, 168, 183, 185, 179, 178, 32,  160,  // 240
};

// 8-dot computer braille: cell to device code, cells 0 to 127 (no dot 7).
// Bits 7..0 of a cell are the dots 7 3 2 1 8 6 5 4.
constexpr std::array<std::uint8_t, 128> kBrailleLow = {
    32,  34,  33,  62,  39,  36,  60,  127, 202, 249, 189, 238, 247, 190, 239, 248,  // 0
    97,  99,  101, 100, 49,  51,  53,  52,  251, 252, 221, 244, 160, 161, 163, 162,  // 16
    44,  105, 58,  106, 63,  57,  47,  119, 181, 213, 214, 167, 233, 148, 224, 236,  // 32
    98,  102, 104, 103, 50,  54,  56,  55,  253, 242, 166, 187, 130, 137, 129, 139,  // 48
    46,  124, 42,  96,  45,  48,  41,  35,  168, 141, 153, 132, 240, 149, 237, 225,  // 64
    107, 109, 111, 110, 117, 120, 122, 121, 194, 230, 228, 164, 172, 243, 180, 152,  // 80
    59,  115, 43,  116, 40,  126, 61,  125, 144, 158, 211, 208, 154, 138, 216, 151,  // 96
    108, 112, 114, 113, 118, 38,  123, 37,  204, 231, 169, 203, 171, 184, 133, 186,  // 112
};

// Cells 128 to 255 (dot 7 set): the capitals and, with dot 8 as well, the control codes.
constexpr std::array<std::uint8_t, 128> kBrailleHigh = {
    255, 146, 222, 185, 196, 156, 142, 95,  176, 145, 227, 175, 217, 207, 174, 31,   // 128
    65,  67,  69,  68,  182, 215, 234, 226, 1,   3,   5,   4,   131, 140, 150, 147,  // 144
    193, 73,  218, 74,  229, 157, 165, 87,  191, 9,   205, 10,  188, 155, 170, 23,   // 160
    66,  70,  72,  71,  210, 197, 220, 223, 2,   6,   8,   7,   136, 159, 246, 206,  // 176
    250, 92,  245, 64,  173, 199, 209, 143, 192, 28,  212, 0,   177, 198, 235, 134,  // 192
    75,  77,  79,  78,  85,  88,  90,  89,  11,  13,  15,  14,  21,  24,  26,  25,   // 208
    179, 83,  232, 84,  195, 94,  201, 93,  200, 19,  241, 20,  183, 30,  178, 29,   // 224
    76,  80,  82,  81,  86,  128, 91,  254, 12,  16,  18,  17,  22,  135, 27,  219,  // 240
};

}  // namespace

std::uint8_t ansi_to_device(std::uint8_t code) { return code < 128 ? code : kAnsiToDevice[code - 128]; }

std::uint8_t device_to_ansi(std::uint8_t code) { return code < 128 ? code : kDeviceToAnsi[code - 128]; }

std::uint8_t braille_to_char(std::uint8_t cell) { return cell < 128 ? kBrailleLow[cell] : kBrailleHigh[cell - 128]; }

}  // namespace kivro::charset
