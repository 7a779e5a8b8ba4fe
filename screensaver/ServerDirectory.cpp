#include "ServerDirectory.h"

#include <stdexcept>

QStringList ServerDirectory::BuiltInTable()
{
    const QString host = QStringLiteral(NIVALIS_SERVER_HOST);
    return {
        QString::fromUtf8(NIVALIS_ROW0_NAME), QStringLiteral("3"),
        QStringLiteral("10.17.32.16"), host, QStringLiteral("10.22.25.2"),
        QString::fromUtf8(NIVALIS_ROW1_NAME), QStringLiteral("1"),
        QStringLiteral("192.168.3.42"),
        QString::fromUtf8(NIVALIS_ROW2_NAME), QStringLiteral("3"),
        QStringLiteral("10.0.0.63"), QStringLiteral("10.0.0.61"), QStringLiteral("10.0.0.62"),
        QStringLiteral("Интернет"), QStringLiteral("2"),
        host, QStringLiteral(NIVALIS_SERVER_IPV4),
        QStringLiteral("Локальный"), QStringLiteral("4"),
        QStringLiteral("192.168.0.5"), QStringLiteral("192.168.0.1"),
        QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.1"),
    };
}

ServerDirectory::ServerDirectory() : ServerDirectory(BuiltInTable()) {}

ServerDirectory::ServerDirectory(const QStringList &flatTable)
{
    qsizetype pos = 0;
    for (ProviderEntry &row : m_rows) {
        if (pos + 2 > flatTable.size())
            throw std::invalid_argument("server table ends before its last row");
        row.DisplayName = flatTable.at(pos++);
        bool ok = false;
        const int count = flatTable.at(pos++).toInt(&ok);
        // A row without addresses could never be polled; it is a build mistake.
        if (!ok || count < 1 || pos + count > flatTable.size())
            throw std::invalid_argument("server table has a bad address count");
        row.ServerCount = static_cast<std::int16_t>(count);
        row.ServerAddresses = flatTable.mid(pos, count);
        row.CurrentIndex = 0;
        pos += count;
    }
    if (pos != flatTable.size())
        throw std::invalid_argument("server table has values after its last row");
}

void ServerDirectory::ApplyInetIP(const QString &inetIp)
{
    if (!inetIp.isEmpty())
        m_rows[InternetRow].ServerAddresses[0] = inetIp;
}

std::int16_t ServerDirectory::GuessProvider(const QString &localAddress)
{
    if (localAddress.left(3) == QLatin1String("192"))
        return 1;
    if (localAddress.left(3) == QLatin1String("10.") && localAddress.mid(3, 1) == QLatin1String("0"))
        return 2;
    return 0;
}

ProviderEntry &ServerDirectory::Row(int index)
{
    return m_rows.at(static_cast<std::size_t>(index));
}

const ProviderEntry &ServerDirectory::Row(int index) const
{
    return m_rows.at(static_cast<std::size_t>(index));
}

QStringList ServerDirectory::DisplayNames() const
{
    QStringList names;
    for (const ProviderEntry &row : m_rows)
        names << row.DisplayName;
    return names;
}
