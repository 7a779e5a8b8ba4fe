#include "ServerDirectory.h"

#include "Utf8Text.h"

#include <charconv>
#include <stdexcept>

std::vector<std::string> ServerDirectory::BuiltInTable()
{
    const std::string host = NIVALIS_SERVER_HOST;
    return {
        NIVALIS_ROW0_NAME,
        "3",
        "10.17.32.16",
        host,
        "10.22.25.2",
        NIVALIS_ROW1_NAME,
        "1",
        "192.168.3.42",
        NIVALIS_ROW2_NAME,
        "3",
        "10.0.0.63",
        "10.0.0.61",
        "10.0.0.62",
        "Интернет",
        "2",
        host,
        NIVALIS_SERVER_IPV4,
        "Локальный",
        "4",
        "192.168.0.5",
        "192.168.0.1",
        "127.0.0.1",
        "192.168.1.1",
    };
}

ServerDirectory::ServerDirectory() : ServerDirectory(BuiltInTable()) {}

ServerDirectory::ServerDirectory(const std::vector<std::string> &flatTable)
{
    std::size_t pos = 0;
    for (ProviderEntry &row : m_rows) {
        if (pos + 2 > flatTable.size())
            throw std::invalid_argument("server table ends before its last row");
        row.DisplayName = flatTable.at(pos++);
        std::string_view countText = utf8text::Trimmed(flatTable.at(pos++));
        if (countText.starts_with('+'))
            countText.remove_prefix(1);
        int count = 0;
        const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
        const bool ok = error == std::errc() && end == countText.data() + countText.size();
        // A row without addresses could never be polled; it is a build mistake.
        if (!ok || count < 1 || pos + static_cast<std::size_t>(count) > flatTable.size())
            throw std::invalid_argument("server table has a bad address count");
        row.ServerCount = static_cast<std::int16_t>(count);
        row.ServerAddresses.assign(flatTable.begin() + static_cast<std::ptrdiff_t>(pos),
                                   flatTable.begin() + static_cast<std::ptrdiff_t>(pos) + count);
        row.CurrentIndex = 0;
        pos += static_cast<std::size_t>(count);
    }
    if (pos != flatTable.size())
        throw std::invalid_argument("server table has values after its last row");
}

void ServerDirectory::ApplyInetIP(const std::string &inetIp)
{
    if (!inetIp.empty())
        m_rows[kInternetRow].ServerAddresses[0] = inetIp;
}

std::int16_t ServerDirectory::GuessProvider(std::string_view localAddress)
{
    if (localAddress.substr(0, 3) == "192")
        return 1;
    if (localAddress.substr(0, 3) == "10." && localAddress.substr(3, 1) == "0")
        return 2;
    return 0;
}

ProviderEntry &ServerDirectory::Row(int index)
{
    if (index < 0)
        throw std::out_of_range("no such server directory row");
    return m_rows.at(static_cast<std::size_t>(index));
}

const ProviderEntry &ServerDirectory::Row(int index) const
{
    if (index < 0)
        throw std::out_of_range("no such server directory row");
    return m_rows.at(static_cast<std::size_t>(index));
}

std::vector<std::string> ServerDirectory::DisplayNames() const
{
    std::vector<std::string> names;
    for (const ProviderEntry &row : m_rows)
        names.push_back(row.DisplayName);
    return names;
}
