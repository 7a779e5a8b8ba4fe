// The poll request and the reply parser.
#include "mPublic.h"

namespace mPublic {

// The minor number is padded to at least two digits: major 1, minor 5 gives "1.05"; a minor of 123
// stays "1.123".
QString VersionText(int major, int minor)
{
    return QString::number(major) + QLatin1Char('.') + QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0'));
}

QChar ChecksumChar(const QString &text)
{
    // The checksum is the sum of the body's Latin-1 bytes modulo 256, sent as one character.
    unsigned sum = 0;
    for (const char byte : text.toLatin1())
        sum += static_cast<unsigned char>(byte);
    return QChar(static_cast<char16_t>(sum % 256));
}

QString RequestText(const QString &tag, int major, int minor)
{
    const QString body = tag + VersionText(major, minor);
    // The "tx" prefix is not part of the checksummed body.
    return QStringLiteral("tx") + body + ChecksumChar(body);
}

QByteArray RequestBytes(const QString &tag, int major, int minor)
{
    return RequestText(tag, major, minor).toLatin1();
}

bool ShouldReadReply(qint64 bytesTotal)
{
    return bytesTotal > 0 && bytesTotal <= ReplyMaxBytes;
}

std::optional<QDate> ReplyDate(const QString &field)
{
    // The server writes day.month.year; the user's locale has no say in it.
    const QDate date = QDate::fromString(field, QStringLiteral("d.M.yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QTime> ReplyTime(const QString &field)
{
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(field, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

ReplyResult ParseReply(const QByteArray &datagram)
{
    ReplyResult result;
    if (datagram.size() < ReplyMinBytes || datagram.size() > ReplyMaxBytes)
        return result;
    const QString text = QString::fromLatin1(datagram);

    // Blank positions counted from 1, as the protocol states them; 0 means none.
    const qsizetype p1 = text.indexOf(QLatin1Char(' ')) + 1;
    // The date field must be at least ten characters, so "7.12.2012" is refused here even though
    // ReplyDate would read it.
    if (p1 <= 10)
        return result;
    const qsizetype p2 = text.indexOf(QLatin1Char(' '), p1) + 1;
    // Example: "07.12.2012 09:24 -3.1" has blanks at 11 and 17, so a five-character time passes.
    if (p2 <= 16)
        return result;

    // Fields fill in order; a failed one returns with the later fields empty.
    result.Date = ReplyDate(text.left(p1 - 1));
    if (!result.Date)
        return result;
    result.Clock = ReplyTime(text.mid(p1, p2 - p1 - 1));
    if (!result.Clock)
        return result;
    // LeadReal gives 0.0, not nothing, when the rest starts with no digit.
    result.Temperature = LeadReal(text.mid(p2));
    return result;
}

} // namespace mPublic
