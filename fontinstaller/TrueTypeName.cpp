/*
 * Reads a font's full name out of a TrueType file and returns it as UTF-8. Read is the only way
 * bytes are fetched, so a cut-short or foreign file yields an empty or partial result rather than
 * a read past the end. FullName walks the table directory to find the 'name' table, then walks
 * that table's records. It ranks the full-name records it finds and decodes the best one through
 * FromUtf16Be or FromMacRoman, both of which build their output with AppendUtf8.
 */
#include "TrueTypeName.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kFullNameId = 4;
constexpr std::uint16_t kPlatformMacintosh = 1;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kWindowsUnicodeBmp = 1;
constexpr std::uint16_t kUsEnglish = 0x0409;

// Big-endian reads that say "no" instead of reading past the end: the file may be
// cut short or not a font at all.
std::optional<std::uint32_t> Read(std::span<const unsigned char> data, std::size_t offset, std::size_t width)
{
    // Offset is checked before the subtraction, so it cannot wrap. Example: with size 10, offset 8
    // and width 4, the test is 4 > 2, which gives nullopt.
    if (offset > data.size() || width > data.size() - offset)
        return std::nullopt;
    std::uint32_t value = 0;
    // Bytes are shifted in most significant first, so 00 01 gives 1. Width is at most 4, which
    // fits the 32-bit value.
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | data[offset + i];
    return value;
}

// Picks one to four bytes by the range of the code point. Example: 0xE9 is below 0x800, so it
// becomes 0xC0|3 and 0x80|0x29, which is C3 A9.
void AppendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string FromUtf16Be(std::span<const unsigned char> text)
{
    std::string out;
    // The i + 1 bound drops a trailing odd byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        std::uint32_t unit = (text[i] << 8) | text[i + 1];
        // A high surrogate is combined only with a following low one. For example, D800 DC00 gives
        // 0x10000 + 0 + 0 = 0x10000, and i skips the consumed pair.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size()) {
            const std::uint32_t low = (text[i + 2] << 8) | text[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate left unpaired in either direction becomes U+FFFD.
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

// Macintosh Roman agrees with ASCII below 0x80, which is all a font's own name
// needs here; other bytes would be guessed wrong, so they are marked unknown.
std::string FromMacRoman(std::span<const unsigned char> text)
{
    std::string out;
    for (const unsigned char c : text)
        AppendUtf8(out, c < 0x80 ? c : 0xFFFD);
    return out;
}

} // namespace

std::string truetypename::FullName(std::span<const unsigned char> font)
{
    // The table count sits at offset 4; fewer than six bytes means this is not a font.
    const auto tables = Read(font, 4, 2);
    if (!tables)
        return {};
    std::optional<std::uint32_t> nameTable;
    for (std::uint32_t i = 0; i < *tables; ++i) {
        // Directory records start at byte 12 and are 16 bytes each: the tag comes first and the
        // table's offset is at +8. If 'name' appears twice, the last one wins.
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const auto tag = Read(font, record, 4);
        if (!tag)
            return {};
        if (*tag == 0x6E616D65) // 'name'
            nameTable = Read(font, record + 8, 4);
    }
    if (!nameTable)
        return {};

    // Inside the table, the record count is at +2 and the start of string storage at +4, both
    // relative to the table's own offset.
    const auto count = Read(font, *nameTable + 2, 2);
    const auto stringsAt = Read(font, *nameTable + 4, 2);
    if (!count || !stringsAt)
        return {};
    int bestRank = 0;
    std::string best;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t record = *nameTable + 6 + 12 * static_cast<std::size_t>(i);
        const auto platform = Read(font, record, 2);
        const auto encoding = Read(font, record + 2, 2);
        const auto language = Read(font, record + 4, 2);
        const auto nameId = Read(font, record + 6, 2);
        const auto length = Read(font, record + 8, 2);
        const auto offset = Read(font, record + 10, 2);
        // A truncated record list ends the search and keeps whatever was already chosen.
        if (!platform || !encoding || !language || !nameId || !length || !offset)
            return best;
        if (*nameId != kFullNameId)
            continue;
        // Rank 0 records can never win because bestRank starts at 0. Among equal ranks, the first
        // record found is kept.
        int rank = 0;
        if (*platform == kPlatformWindows && *encoding == kWindowsUnicodeBmp)
            rank = *language == kUsEnglish ? 3 : 2;
        else if (*platform == kPlatformMacintosh && *encoding == 0)
            rank = 1;
        // Example: a table at 100 with storage at 50 and a string offset of 6 gives a start of
        // 156. A string reaching past the data is skipped rather than cut.
        const std::size_t start = *nameTable + *stringsAt + *offset;
        if (rank <= bestRank || start > font.size() || *length > font.size() - start)
            continue;
        const auto text = font.subspan(start, *length);
        best = rank == 1 ? FromMacRoman(text) : FromUtf16Be(text);
        bestRank = rank;
    }
    return best;
}
