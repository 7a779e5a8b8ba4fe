#include "ServerDirectory.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Strings = std::vector<std::string>;

TEST(ServerDirectory, BuiltInRowsInOrder)
{
    const ServerDirectory directory;
    EXPECT_EQ(ServerDirectory::BuiltInTable().size(), 23u);
    const Strings expected[] = {
        {"10.17.32.16", NIVALIS_SERVER_HOST, "10.22.25.2"},
        {"192.168.3.42"},
        {"10.0.0.63", "10.0.0.61", "10.0.0.62"},
        {NIVALIS_SERVER_HOST, NIVALIS_SERVER_IPV4},
        {"192.168.0.5", "192.168.0.1", "127.0.0.1", "192.168.1.1"},
    };
    for (int i = 0; i < ServerDirectory::kRowCount; ++i) {
        const ProviderEntry &row = directory.Row(i);
        EXPECT_EQ(row.ServerAddresses, expected[i]) << i;
        EXPECT_EQ(static_cast<std::size_t>(row.ServerCount), expected[i].size()) << i;
        EXPECT_EQ(row.CurrentIndex, 0);
        EXPECT_FALSE(row.DisplayName.empty());
    }
    EXPECT_EQ(directory.DisplayNames().at(3), "Интернет");
    EXPECT_EQ(directory.DisplayNames().at(4), "Локальный");
    EXPECT_THROW(directory.Row(5), std::out_of_range);
    EXPECT_THROW(directory.Row(-1), std::out_of_range);
}

TEST(ServerDirectory, MalformedTablesAreRefused)
{
    EXPECT_THROW(ServerDirectory(Strings{"a", "1"}), std::invalid_argument);
    Strings zeroCount = ServerDirectory::BuiltInTable();
    zeroCount[1] = "0";
    EXPECT_THROW(ServerDirectory{zeroCount}, std::invalid_argument);
    Strings notANumber = ServerDirectory::BuiltInTable();
    notANumber[1] = "3x";
    EXPECT_THROW(ServerDirectory{notANumber}, std::invalid_argument);
    Strings extra = ServerDirectory::BuiltInTable();
    extra.push_back("surplus");
    EXPECT_THROW(ServerDirectory{extra}, std::invalid_argument);
}

TEST(ServerDirectory, InetIPReplacesOnlyTheInternetRowsFirstAddress)
{
    ServerDirectory directory;
    directory.ApplyInetIP("");
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), NIVALIS_SERVER_HOST);
    directory.ApplyInetIP("my.host.example");
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), "my.host.example");
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(1), NIVALIS_SERVER_IPV4);
    EXPECT_EQ(directory.Row(0).ServerAddresses.at(1), NIVALIS_SERVER_HOST);
}

TEST(ServerDirectory, GuessProviderFromTheLocalAddress)
{
    const struct {
        const char *address;
        int row;
    } cases[] = {
        {"192.168.0.5", 1}, {"10.0.7.1", 2}, {"10.17.32.99", 0}, {"127.0.0.1", 0}, {"192.0.2.1", 1},
        {"100.1.1.1", 0},   {"", 0},         {"10.", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerDirectory::GuessProvider(c.address), c.row) << c.address;
}

TEST(ProviderEntry, RotationVisitsEveryAddressThenRestsAtTheFirst)
{
    ServerDirectory directory;
    ProviderEntry &row2 = directory.Row(2);
    Strings polled{row2.CurrentAddress()};
    while (row2.Advance())
        polled.push_back(row2.CurrentAddress());
    EXPECT_EQ(polled, (Strings{"10.0.0.63", "10.0.0.61", "10.0.0.62"}));
    EXPECT_EQ(row2.CurrentIndex, 0);

    ProviderEntry &row1 = directory.Row(1);
    EXPECT_FALSE(row1.Advance());
    EXPECT_EQ(row1.CurrentIndex, 0);

    ProviderEntry &row0 = directory.Row(0);
    EXPECT_TRUE(row0.Advance());
    EXPECT_EQ(row0.CurrentAddress(), NIVALIS_SERVER_HOST);
    row0.Reset();
    EXPECT_EQ(row0.CurrentAddress(), "10.17.32.16");
}
