#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8, Windows' own are UTF-16: every call of a W function goes
// through these, so Russian texts stay right whatever the system's code page. Ill-formed
// input (a cut UTF-8 sequence, a lone surrogate) becomes U+FFFD rather than an empty text.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
