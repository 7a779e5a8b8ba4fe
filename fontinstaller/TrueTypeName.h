#pragma once

#include <span>
#include <string>

// The names a TrueType file gives its face, read from its 'name' table. Windows
// lists a font installed for a user under its full name ("PT Sans Bold"), so the
// installer takes that name from the file it installs rather than keeping a copy
// that could drift from the font.
namespace truetypename {

// The full font name (name id 4) in UTF-8: the Windows/Unicode record in US
// English when there is one, else any Windows/Unicode record, else a Macintosh
// Roman one. Empty when the data hold no such record or are not a TrueType file.
std::string FullName(std::span<const unsigned char> font);

} // namespace truetypename
