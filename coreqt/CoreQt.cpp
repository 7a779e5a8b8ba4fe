#include "CoreQt.h"

namespace coreqt {

LocaleInfo ToLocaleInfo(const QLocale &locale)
{
    LocaleInfo info;
    info.DecimalPoint = ToStd(locale.decimalPoint());
    info.GroupSeparator = ToStd(locale.groupSeparator());
    info.NegativeSign = ToStd(locale.negativeSign());
    info.PositiveSign = ToStd(locale.positiveSign());
    info.Exponential = ToStd(locale.exponential());
    const QString zero = locale.zeroDigit();
    const auto zeroCodes = zero.toUcs4();
    info.ZeroDigit = zeroCodes.size() == 1 ? static_cast<char32_t>(zeroCodes.front()) : U'0';
    info.ShortDateFormat = ToStd(locale.dateFormat(QLocale::ShortFormat));
    info.LongDateFormat = ToStd(locale.dateFormat(QLocale::LongFormat));
    info.ShortTimeFormat = ToStd(locale.timeFormat(QLocale::ShortFormat));
    info.LongTimeFormat = ToStd(locale.timeFormat(QLocale::LongFormat));
    for (int month = 1; month <= 12; ++month) {
        info.MonthNames[static_cast<std::size_t>(month - 1)] = ToStd(locale.monthName(month, QLocale::LongFormat));
        info.ShortMonthNames[static_cast<std::size_t>(month - 1)] =
            ToStd(locale.monthName(month, QLocale::ShortFormat));
    }
    for (int day = 1; day <= 7; ++day) {
        info.DayNames[static_cast<std::size_t>(day - 1)] = ToStd(locale.dayName(day, QLocale::LongFormat));
        info.ShortDayNames[static_cast<std::size_t>(day - 1)] = ToStd(locale.dayName(day, QLocale::ShortFormat));
    }
    info.AmText = ToStd(locale.amText());
    info.PmText = ToStd(locale.pmText());
    return info;
}

DateTime ToCore(const QDateTime &time)
{
    if (!time.isValid())
        return DateTime();
    const QDateTime local = time.toLocalTime();
    return DateTime(ToCore(local.date()), ToCore(local.time()));
}

} // namespace coreqt
