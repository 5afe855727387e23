// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step before pandoc reads a web page: its <noscript> elements go. A page
// saved from a browser is what the browser showed, with its scripts run;
// what it keeps for browsers without scripts is a second copy of pictures,
// a tracking pixel or "please switch JavaScript on", and saving often writes
// it as escaped text, which arrives as literal markup ("<img src=...>").
#include <string>
#include <string_view>

namespace kivro::transfer {

// The HTML without its <noscript> elements, their contents and their end
// tags (an element left open runs to the end, as in a browser with scripts
// on). Comments and the contents of <script>, <style>, <textarea> and
// <title> are text and pass unchanged; so does all the rest, byte for byte.
std::string html_without_noscript(std::string_view html);

}  // namespace kivro::transfer
