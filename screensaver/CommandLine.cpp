#include "CommandLine.h"

#include <limits>

namespace CommandLine {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads "0x" hex or decimal (with an optional sign and fraction) at the start of text;
// the fraction is dropped. Sets *consumed to the characters used; nothing on no number
// or on overflow of 64 bits.
std::optional<std::int64_t> LeadingInteger(const QString &text, int *consumed)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    if (n - i > 2 && text[i] == QLatin1Char('0')
        && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        std::int64_t value = 0;
        int j = i + 2;
        for (; j < n; ++j) {
            const int digit = HexDigit(text[j]);
            if (digit < 0)
                break;
            if (value > (std::numeric_limits<std::int64_t>::max() >> 4))
                return std::nullopt;
            value = value * 16 + digit;
        }
        if (j > i + 2) {
            *consumed = j;
            return value;
        }
    }
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const int digitsStart = i;
    std::int64_t value = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        if (value > std::numeric_limits<std::int64_t>::max() / 10 - 9)
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - '0');
    }
    if (i == digitsStart)
        return std::nullopt;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    *consumed = i;
    return negative ? -value : value;
}

bool IsOption(const QString &argument, const char *name)
{
    // xscreensaver takes its options with one dash or two.
    const QString single = QLatin1Char('-') + QLatin1String(name);
    return argument == single || argument == QLatin1Char('-') + single;
}

} // namespace

QString ArgumentText(const QStringList &arguments) { return arguments.join(QLatin1Char(' ')); }

std::optional<std::uint32_t> ParseWindowId(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed[0] == QLatin1Char('-') || trimmed[0] == QLatin1Char('+'))
        return std::nullopt;
    int consumed = 0;
    const std::optional<std::int64_t> value = LeadingInteger(trimmed, &consumed);
    if (!value || consumed != trimmed.size() || trimmed.contains(QLatin1Char('.')))
        return std::nullopt;
    if (*value <= 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::int32_t PreviewParentOf(const QString &argumentText)
{
    if (argumentText.size() <= 3)
        return 0;
    QString rest = argumentText.mid(3);
    int start = 0;
    while (start < rest.size() && rest[start] == QLatin1Char(' '))
        ++start;
    int consumed = 0;
    const std::optional<std::int64_t> value = LeadingInteger(rest.mid(start), &consumed);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

Options Parse(const QStringList &arguments, const QString &xscreensaverWindow)
{
    Options options;
    const QString text = ArgumentText(arguments);
    options.PreviewParent = PreviewParentOf(text);

    auto hostWindow = [&options](const QString &idText, const QString &origin) {
        options.Mode = RunMode::Preview;
        options.HostRun = true;
        if (const auto id = ParseWindowId(idText))
            options.WindowId = *id;
        else
            options.Error = QStringLiteral("%1: \"%2\" is not a window id (decimal or 0x-hex)").arg(origin, idText);
    };

    // -window-id wins over -root, and both over the Windows switches.
    for (int i = 0; i < arguments.size(); ++i) {
        if (IsOption(arguments[i], "window-id")) {
            if (i + 1 < arguments.size())
                hostWindow(arguments[i + 1], arguments[i]);
            else {
                options.Mode = RunMode::Preview;
                options.HostRun = true;
                options.Error = QStringLiteral("%1 needs a window id").arg(arguments[i]);
            }
            return options;
        }
    }
    for (const QString &argument : arguments) {
        if (IsOption(argument, "root")) {
            if (!xscreensaverWindow.trimmed().isEmpty()) {
                hostWindow(xscreensaverWindow, QStringLiteral("XSCREENSAVER_WINDOW"));
            } else {
                options.Mode = RunMode::Preview;
                options.HostRun = true;
                options.RootWindow = true;
            }
            return options;
        }
    }

    const QString head = text.left(2).toLower();
    if (head == QLatin1String("/s"))
        return options;
    if (head == QLatin1String("/c")) {
        options.Mode = RunMode::Settings;
        return options;
    }
    if (head == QLatin1String("/p")) {
        options.Mode = RunMode::Preview;
        if (const auto id = ParseWindowId(text.mid(3)); id && text.size() > 3)
            options.WindowId = *id;
        else
            options.Error = QStringLiteral("/p needs the id of the window to draw in (decimal or 0x-hex), got \"%1\"")
                                .arg(text.mid(2).trimmed());
        return options;
    }
    // xfce4- and mate-screensaver name their window only through the environment.
    if (!xscreensaverWindow.trimmed().isEmpty())
        hostWindow(xscreensaverWindow, QStringLiteral("XSCREENSAVER_WINDOW"));
    return options;
}

} // namespace CommandLine
