#pragma once

#include "ProviderEntry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The five networks the saver knows and the reading server's addresses in each. Built
// once at start-up from a flat list (name, count, that many addresses, per row).
class ServerDirectory {
public:
    static constexpr int kRowCount = 5;
    static constexpr int kInternetRow = 3;

    // The built-in table (rows 0-2 names and the public server name and address come
    // from the build configuration).
    ServerDirectory();
    // Any table of the same shape; throws std::invalid_argument when it is malformed.
    explicit ServerDirectory(const std::vector<std::string> &flatTable);

    static std::vector<std::string> BuiltInTable();

    // A non-empty "InetIP" replaces the first address of the Internet row only.
    void ApplyInetIP(const std::string &inetIp);

    // Row 1 for a 192.x address, row 2 for 10.0.x, row 0 otherwise; the address is the
    // computer's own, as dotted text.
    static std::int16_t GuessProvider(std::string_view localAddress);

    // Rows by index 0..4; throws std::out_of_range for any other.
    ProviderEntry &Row(int index);
    const ProviderEntry &Row(int index) const;

    std::vector<std::string> DisplayNames() const;

private:
    std::array<ProviderEntry, kRowCount> m_rows;
};
