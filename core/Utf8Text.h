#pragma once

#include <string>
#include <string_view>

// The few UTF-8 chores of the conversions: code points one by one, Unicode blanks, the
// invisible direction marks some locales put around signs, and a case fold for the
// scripts of the month and day names the saver's users meet.
namespace utf8text {

// The code point at the start of text and its length in bytes; a byte that starts no
// valid sequence is U+FFFD of length 1. Empty text gives 0 of length 0.
char32_t Decode(std::string_view text, std::size_t &length);
void Append(std::string &text, char32_t codePoint);

bool IsSpace(char32_t c);
bool IsDirectionMark(char32_t c);

std::string_view Trimmed(std::string_view text);
std::string WithoutDirectionMarks(std::string_view text);
// Lower case for ASCII, Latin-1, Greek and Cyrillic letters; other code points as they are.
std::string Folded(std::string_view text);
// Whether text begins with a non-empty prefix, letter case folded as above.
bool StartsWithFolded(std::string_view text, std::string_view prefix);

} // namespace utf8text
