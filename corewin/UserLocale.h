#pragma once

#include "LocaleInfo.h"

#include <string>
#include <string_view>

// The user's number and date formats as Windows keeps them (the Region settings), as the
// LocaleInfo the conversions of the settings texts take.
LocaleInfo UserLocaleInfo();

namespace userlocale {

// The formats of a named locale ("ru-RU"); the user's own when localeName is null.
// Fields Windows does not give keep LocaleInfo's defaults.
LocaleInfo InfoOf(const wchar_t *localeName);

// A Windows date or time picture ("dd.MM.yyyy", "h:mm:ss tt", "d MMMM yyyy 'г.'") in
// the pattern letters of LocaleInfo: the AM/PM mark "tt" becomes "AP", a one-letter
// year two letters, the era "g" is left out, and letters Windows writes as they stand
// are quoted.
std::string Pattern(std::wstring_view windowsFormat);

} // namespace userlocale
