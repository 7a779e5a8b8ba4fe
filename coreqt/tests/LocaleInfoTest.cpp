// The conversions read texts in the locale the desktop gives the programs; Qt describes
// that locale, and these tests hold the conversions to Qt's own reading of the texts the
// locale writes, for locales of every kind of number and date writing.
#include "CoreQt.h"
#include "mPublic.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using namespace mPublic;

namespace {

// Every test walks these locales: C, Russian and Ukrainian with comma decimals, US English, German
// and French, Hebrew, Arabic and Persian, so each check covers number and date writing of many
// kinds.
const QLocale kLocales[] = {
    QLocale::c(),
    QLocale(QLocale::Russian, QLocale::Russia),
    QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::Ukrainian, QLocale::Ukraine),
    QLocale(QLocale::Hebrew, QLocale::Israel),
    QLocale(QLocale::Arabic, QLocale::Egypt),
    QLocale(QLocale::Persian, QLocale::Iran),
};

} // namespace

TEST(LocaleInfo, NumbersTheLocaleWritesReadAsQtReadsThem)
{
    // The values mix zero, fractions, negatives and numbers large enough to group. 1e-7 and 1e20
    // fall outside the range that 'g' with 15 digits writes plainly, so they come out in exponent
    // form.
    const double values[] = {0.0, -0.5, 1.5, -34.6, 1234.5, -1234567.25, 12345678.5, 1e-7, 1e20, -36.1};
    for (const QLocale &qt : kLocales) {
        const LocaleInfo locale = coreqt::ToLocaleInfo(qt);
        for (const double v : values) {
            // Grouped and plain, in the locale's own digits and signs.
            QLocale plain = qt;
            // The copy differs from the locale only in leaving out group separators, so each value
            // is tried both grouped and ungrouped.
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            for (const QString &text : {qt.toString(v, 'g', 15), plain.toString(v, 'g', 15), qt.toString(v, 'f', 2),
                                        qt.toString(v, 'e', 3)}) {
                bool ok = false;
                // The expected value is Qt's reading of the text, not v. 'f' with 2 decimals and
                // 'e' with 3 digits round: -1234567.25 in 'e' is -1.235e+06, which reads back as
                // -1235000.
                const double expected = qt.toDouble(text, &ok);
                if (!ok)
                    continue; // Qt cannot read all of its own texts; the program writes ASCII digits anyway
                // ASSERT ends the whole test at the first text LocReal refuses, since the later
                // comparisons would mean nothing.
                const auto read = LocReal(text.toStdString(), locale);
                ASSERT_TRUE(read.has_value()) << qt.name().toStdString() << ": " << text.toStdString();
                EXPECT_EQ(*read, expected) << qt.name().toStdString() << ": " << text.toStdString();
            }
        }
    }
}

TEST(LocaleInfo, DatesAndTimesTheLocaleWritesReadAsQtReadsThem)
{
    const QDate dates[] = {QDate(2012, 12, 7), QDate(2026, 3, 1), QDate(1999, 1, 31),
                           QDate(2024, 2, 29), QDate(2012, 5, 5), QDate(2030, 9, 17)};
    const QTime times[] = {QTime(9, 24), QTime(0, 0), QTime(12, 30, 15), QTime(23, 59, 59), QTime(21, 5)};
    for (const QLocale &qt : kLocales) {
        const LocaleInfo locale = coreqt::ToLocaleInfo(qt);
        // Each locale gives a short and a long format for dates and for times, and both are held
        // to Qt.
        for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QString dateFormat = qt.dateFormat(type);
            for (const QDate &d : dates) {
                // The lower- and upper-case copies test whether the names in the text are matched
                // regardless of case. Whatever Qt decides for each copy, the conversion must
                // decide the same.
                for (const QString &text : {qt.toString(d, dateFormat), qt.toString(d, dateFormat).toLower(),
                                            qt.toString(d, dateFormat).toUpper()}) {
                    const QDate expected = qt.toDate(text, dateFormat);
                    const auto read = DateFromFormat(text.toStdString(), dateFormat.toStdString(), locale);
                    SCOPED_TRACE(qt.name().toStdString() + ": " + text.toStdString() + " in "
                                 + dateFormat.toStdString());
                    // Acceptance must agree both ways: a text Qt rejects must give no value at
                    // all, not merely a different date.
                    ASSERT_EQ(read.has_value(), expected.isValid());
                    if (read) {
                        EXPECT_EQ(coreqt::ToQt(*read), expected);
                    }
                }
            }
            const QString timeFormat = qt.timeFormat(type);
            for (const QTime &t : times) {
                const QString text = qt.toString(t, timeFormat);
                const QTime expected = qt.toTime(text, timeFormat);
                const auto read = TimeFromFormat(text.toStdString(), timeFormat.toStdString(), locale);
                SCOPED_TRACE(qt.name().toStdString() + ": " + text.toStdString() + " in " + timeFormat.toStdString());
                ASSERT_EQ(read.has_value(), expected.isValid());
                if (read) {
                    EXPECT_EQ(coreqt::ToQt(*read), expected);
                }
            }
        }
    }
}

// A wrong day name, a month's name in the wrong form, a bad field: refused by both.
TEST(LocaleInfo, TextsQtRefusesAreRefused)
{
    // Each text fails its locale's format in one way. 7 December 2012 was a Friday, not a Monday.
    // "декабрь" is the month's name in the wrong form. The short texts have wrong field widths,
    // and 31.02.12 names a day February lacks.
    const struct {
        QLocale locale;
        const char *text;
        QLocale::FormatType type;
    } cases[] = {
        {QLocale::c(), "Monday, 7 December 2012", QLocale::LongFormat},
        {QLocale(QLocale::Russian, QLocale::Russia), "пятница, 7 декабрь 2012 г.", QLocale::LongFormat},
        {QLocale(QLocale::Russian, QLocale::Russia), "7.12.2012", QLocale::ShortFormat},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/7/2012", QLocale::ShortFormat},
        {QLocale(QLocale::German, QLocale::Germany), "31.02.12", QLocale::ShortFormat},
    };
    for (const auto &c : cases) {
        const QString format = c.locale.dateFormat(c.type);
        const QString text = QString::fromUtf8(c.text);
        // Qt's refusal is checked too, so a case Qt would accept shows up as a failure instead of
        // testing nothing.
        EXPECT_FALSE(c.locale.toDate(text, format).isValid()) << c.text;
        EXPECT_FALSE(DateFromFormat(c.text, format.toStdString(), coreqt::ToLocaleInfo(c.locale))) << c.text;
    }
}

TEST(CoreQt, DateTimesCrossTheEdgeUnchanged)
{
    // A QDateTime built from a date and a time is local, which is the zone ToCore reads in. The
    // fields, milliseconds included, must therefore come back unchanged.
    const QDateTime local(QDate(2026, 3, 1), QTime(12, 34, 56, 789));
    const DateTime core = coreqt::ToCore(local);
    EXPECT_EQ(core.Date(), (CalendarDate{2026, 3, 1}));
    EXPECT_EQ(core.Time(), (ClockTime{12, 34, 56, 789}));
    EXPECT_EQ(coreqt::ToQt(core), local);
    // A default QDateTime is invalid and must become a default DateTime.
    EXPECT_EQ(coreqt::ToCore(QDateTime()), DateTime());
    // A Cyrillic text checks that ToQt decodes multi-byte UTF-8 rather than single bytes.
    EXPECT_EQ(coreqt::ToQt(std::string_view("Кириллица")), QStringLiteral("Кириллица"));
}
