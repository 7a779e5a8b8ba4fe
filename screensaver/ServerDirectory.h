#pragma once

#include "ProviderEntry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The five networks the saver knows and the reading server's addresses in each. Built
// once at start-up from a flat list (name, count, that many addresses, per row).
class ServerDirectory {
public:
    static constexpr int RowCount = 5;
    static constexpr int InternetRow = 3;

    // The built-in table (rows 0-2 names and the public server name and address come
    // from the build configuration).
    ServerDirectory();
    // Any table of the same shape; throws std::invalid_argument when it is malformed.
    explicit ServerDirectory(const QStringList &flatTable);

    static QStringList BuiltInTable();

    // A non-empty "InetIP" replaces the first address of the Internet row only.
    void ApplyInetIP(const QString &inetIp);

    // Row 1 for a 192.x address, row 2 for 10.0.x, row 0 otherwise.
    static std::int16_t GuessProvider(const QString &localAddress);

    // Rows by index 0..4; throws std::out_of_range for any other.
    ProviderEntry &Row(int index);
    const ProviderEntry &Row(int index) const;

    QStringList DisplayNames() const;

private:
    std::array<ProviderEntry, RowCount> m_rows;
};
