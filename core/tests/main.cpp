// The programs take the C library's locale from the environment at start (Qt does it for
// them), so the tests do too: under the users' comma locale, a number text made or read
// through the C library would come out differently here exactly as it would for users.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
