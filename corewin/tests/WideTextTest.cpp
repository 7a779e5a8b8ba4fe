#include "WideText.h"

#include <gtest/gtest.h>

TEST(WideText, TextsCrossToUtf16AndBackUnchanged)
{
    const struct {
        const char *utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"Temper", L"Temper"},
        {"Номер: ", L"\u041D\u043E\u043C\u0435\u0440: "},
        {"\u0661\u066B\u0665 \u00B0C", L"\u0661\u066B\u0665 \u00B0C"},
        // Beyond the first plane: a surrogate pair.
        {"\U0001F321", L"\xD83C\xDF21"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Widen(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Narrow(c.utf16), c.utf8) << c.utf8;
    }
}

// Texts from outside (a hand-edited registry value, a datagram) may be ill-formed: the
// broken part is marked, the rest kept.
TEST(WideText, IllFormedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Widen("a\xD0z"), L"a\uFFFDz");
    EXPECT_EQ(Narrow(std::wstring(L"a\xD83Cz")), "a\uFFFDz");
}
