/*
 * Tests the calendar engine with Qt Test: Gregorian-to-lunar conversion and back, leap months,
 * month and year lengths, solar terms, sexagenary pairs, festival and holiday names, day cells,
 * day details, and the official holiday table with its file reader. Most tests are data-driven:
 * each _data slot adds named rows, and the slot of the same name fetches one row per run. The
 * helpers in the anonymous namespace turn the engine's std::string results into QString and ISO
 * date text into numbers, so that rows can be written as plain strings. everyDay walks every day
 * of the range and carries the previous day's values forward, checking each day against them.
 * badInput expects CalendarError with a given fragment in its message.
 */
#include "UCalendar.h"
#include "UDayCell.h"
#include "UHolidays.h"

#include <QtTest>

#include <fstream>
#include <set>

namespace chr = std::chrono;

// Registering LunarDate as a metatype lets QTest::addColumn<LunarDate> and QFETCH carry it as a
// row value.
Q_DECLARE_METATYPE(LunarDate)

namespace {

// The engine returns UTF-8 std::string; fromStdString decodes it as UTF-8, so Chinese names
// compare equal to the QString literals in the rows.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// GetSolarTermName and GetHolidayName take a time point rather than year, month and day. At(2024,
// 2, 4, 23, 59) is 23:59 local time on 2024-02-04.
chr::local_seconds At(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
    return chr::local_days{chr::year{year} / chr::month{month} / chr::day{day}} + chr::hours{hour} +
           chr::minutes{minute};
}

// "2024-02-10" -> year, month, day.
std::array<int, 3> Ymd(const QString& date) {
    // This relies on fixed positions in zero-padded ISO text: "2024-02-10" gives left(4) "2024",
    // mid(5,2) "02" and mid(8,2) "10", which is {2024, 2, 10}.
    return {date.left(4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt()};
}

// What a table says of a date, as "休 春节", "班 春节" or "-".
QString Official(const THolidayTable& table, const QString& date) {
    // The result is "-" when the table has no mark, so a row can state that a day is an ordinary
    // day.
    const auto [y, m, d] = Ymd(date);
    const OfficialDay day = table.Find(y, m, d);
    if (day.Mark == OfficialMark::None) {
        return QStringLiteral("-");
    }
    // The output is the mark text, one space, then the name, e.g. "休 春节"; rows compare against
    // exactly this form.
    return q(OfficialMarkText(day.Mark)) + ' ' + q(day.Name);
}

QString GanZhi(int index) {
    return q(GetGanZhiName(index));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls each X_data slot before
// X to build its rows.
class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    void gregorianToLunar_data();
    void gregorianToLunar();
    void leapMonth_data();
    void leapMonth();
    void lunarMonthDays_data();
    void lunarMonthDays();
    void lunarYearDays_data();
    void lunarYearDays();
    void gregorianFunctions();
    void yearNames_data();
    void yearNames();
    void monthAndDayNames();
    void solarTerms_data();
    void solarTerms();
    void holidays_data();
    void holidays();
    void badInput_data();
    void badInput();
    void dayCells_data();
    void dayCells();
    void leapMonthCells_data();
    void leapMonthCells();
    void leapMonthNames();
    void lunarFestivals_data();
    void lunarFestivals();
    void ganZhi_data();
    void ganZhi();
    void lunarDaysThatDoNotExist_data();
    void lunarDaysThatDoNotExist();
    void cellNames_data();
    void cellNames();
    void officialDays_data();
    void officialDays();
    void compiledHolidayTable();
    void holidayFile_data();
    void holidayFile();
    void holidayFileUnreadable();
    void dayDetails_data();
    void dayDetails();
    void everyDay();
};

void TestCalendar::gregorianToLunar_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<LunarDate>("lunar");

    // The rows sit on lunar month boundaries. Because LunarDate has no leap flag, a leap month
    // repeats its number: 2023-03-22 gives {2023, 2, 1} a second time.
    QTest::newRow("first day") << 1901 << 1 << 1 << LunarDate{1900, 11, 11};
    QTest::newRow("end of lunar 1900 month 11") << 1901 << 1 << 19 << LunarDate{1900, 11, 29};
    QTest::newRow("lunar 1900 month 12") << 1901 << 1 << 20 << LunarDate{1900, 12, 1};
    QTest::newRow("last day of lunar 1900") << 1901 << 2 << 18 << LunarDate{1900, 12, 30};
    QTest::newRow("first day of lunar 1901") << 1901 << 2 << 19 << LunarDate{1901, 1, 1};
    QTest::newRow("new year 2000") << 2000 << 2 << 5 << LunarDate{2000, 1, 1};
    QTest::newRow("new year 2024") << 2024 << 2 << 10 << LunarDate{2024, 1, 1};
    QTest::newRow("2024-01-01 in lunar 2023") << 2024 << 1 << 1 << LunarDate{2023, 11, 20};
    QTest::newRow("2023 regular month 2") << 2023 << 2 << 20 << LunarDate{2023, 2, 1};
    QTest::newRow("2023 leap month 2 starts") << 2023 << 3 << 22 << LunarDate{2023, 2, 1};
    QTest::newRow("2023 leap month 2 ends") << 2023 << 4 << 19 << LunarDate{2023, 2, 29};
    QTest::newRow("2023 month 3") << 2023 << 4 << 20 << LunarDate{2023, 3, 1};
    QTest::newRow("2033 regular month 11") << 2033 << 11 << 22 << LunarDate{2033, 11, 1};
    QTest::newRow("2033 month 11 day 30") << 2033 << 12 << 21 << LunarDate{2033, 11, 30};
    QTest::newRow("2033 leap month 11 starts") << 2033 << 12 << 22 << LunarDate{2033, 11, 1};
    QTest::newRow("2033 leap month 11 ends") << 2034 << 1 << 19 << LunarDate{2033, 11, 29};
    QTest::newRow("2033 month 12") << 2034 << 1 << 20 << LunarDate{2033, 12, 1};
    // The range ends on 2050-12-31, which is day 18 of lunar 2050's eleventh month; the tables
    // still reach the end of lunar 2050 on 2051-02-10.
    QTest::newRow("last day of the range") << 2050 << 12 << 31 << LunarDate{2050, 11, 18};
    QTest::newRow("last day of lunar 2050") << 2051 << 2 << 10 << LunarDate{2050, 12, 29};
    // Corrected month lengths: the published calendar's first days.
    QTest::newRow("1989 month 7 starts") << 1989 << 8 << 2 << LunarDate{1989, 7, 1};
    QTest::newRow("1989 month 6 still on 08-01") << 1989 << 8 << 1 << LunarDate{1989, 6, 30};
    QTest::newRow("2013 month 5 starts") << 2013 << 6 << 8 << LunarDate{2013, 5, 1};
    QTest::newRow("2013 month 4 ends on 06-07") << 2013 << 6 << 7 << LunarDate{2013, 4, 29};
    QTest::newRow("2025 month 4 starts") << 2025 << 4 << 28 << LunarDate{2025, 4, 1};
    QTest::newRow("2025 month 3 ends on 04-27") << 2025 << 4 << 27 << LunarDate{2025, 3, 30};
    QTest::newRow("2025 leap month 6 starts") << 2025 << 7 << 25 << LunarDate{2025, 6, 1};
    QTest::newRow("2026 new year") << 2026 << 2 << 17 << LunarDate{2026, 1, 1};
}

void TestCalendar::gregorianToLunar() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(LunarDate, lunar);
    const LunarDate got = GregorianToLunar(year, month, day);
    // The dates are compared as "y-m-d" text, so a failing row prints both dates readably.
    QCOMPARE(QString("%1-%2-%3").arg(got.Year).arg(got.Month).arg(got.Day),
             QString("%1-%2-%3").arg(lunar.Year).arg(lunar.Month).arg(lunar.Day));
    // The offset path must agree with the date path. For example, 1901-02-19 is 49 days after
    // 1901-01-01, and OffsetToLunar(49) gives {1901, 1, 1}.
    QCOMPARE(OffsetToLunar(GetDaysBetween(year, month, day, 1901, 1, 1)), lunar);
}

void TestCalendar::leapMonth_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("leap");
    QTest::newRow("1901") << 1901 << 0;
    QTest::newRow("1903") << 1903 << 5;
    QTest::newRow("1984") << 1984 << 10;
    QTest::newRow("2023") << 2023 << 2;
    QTest::newRow("2033") << 2033 << 11;
    QTest::newRow("2050") << 2050 << 3;
}

void TestCalendar::leapMonth() {
    QFETCH(int, year);
    QFETCH(int, leap);
    // 0 means the year has no leap month; any other value is the number that the leap month
    // repeats.
    QCOMPARE(GetLeapMonth(year), leap);
}

void TestCalendar::lunarMonthDays_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("regular");
    QTest::addColumn<int>("leap");
    QTest::newRow("2023 month 2 with its leap month") << 2023 << 2 << 30 << 29;
    QTest::newRow("2023 month 3") << 2023 << 3 << 29 << 0;
    QTest::newRow("2033 month 11 with its leap month") << 2033 << 11 << 30 << 29;
    QTest::newRow("2033 month 12 after the leap month") << 2033 << 12 << 30 << 0;
    QTest::newRow("1989 month 6 (corrected)") << 1989 << 6 << 30 << 0;
    QTest::newRow("1989 month 7 (corrected)") << 1989 << 7 << 29 << 0;
    QTest::newRow("2013 month 4 (corrected)") << 2013 << 4 << 29 << 0;
    QTest::newRow("2013 month 5 (corrected)") << 2013 << 5 << 30 << 0;
    QTest::newRow("2025 month 3 (corrected)") << 2025 << 3 << 30 << 0;
    QTest::newRow("2025 month 4 (corrected)") << 2025 << 4 << 29 << 0;
    for (int m = 1; m <= 12; ++m) {
        QTest::addRow("1900 month %d", m) << 1900 << m << 30 << 0;
    }
    // Years before the tables give a fixed 30-day month with no leap month instead of throwing,
    // while 2051 throws (see badInput). Months outside 1..12 throw for any year.
    QTest::newRow("far before the tables") << -500 << 7 << 30 << 0;
}

void TestCalendar::lunarMonthDays() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, regular);
    QFETCH(int, leap);
    const uint32_t days = GetLunarMonthDays(year, month);
    // The result packs two lengths: the low 16 bits hold the ordinary month's days and the high 16
    // bits hold its leap month's days. For 2023 month 2 that is 30 | (29 << 16); it is 0 when
    // there is no leap month.
    QCOMPARE(int(days & 0xFFFF), regular);
    QCOMPARE(int(days >> 16), leap);
}

void TestCalendar::lunarYearDays_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::newRow("1901") << 1901 << 354;
    // Years with a leap month (1903, 2023) have 383 or 384 days; years without one have 354.
    QTest::newRow("1903") << 1903 << 383;
    QTest::newRow("2023") << 2023 << 384;
    QTest::newRow("2024") << 2024 << 354;
}

void TestCalendar::lunarYearDays() {
    QFETCH(int, year);
    QFETCH(int, days);
    QCOMPARE(GetLunarYearDays(year), days);
}

void TestCalendar::gregorianFunctions() {
    // From these rows, 2024-01-01 (a Monday) is 2 and 2022-10-01 (a Saturday) is 7, so the
    // numbering runs from 1 for Sunday. Year 1 is counted in the proleptic Gregorian calendar.
    QCOMPARE(GetWeekDay(2024, 1, 1), 2);
    QCOMPARE(GetWeekDay(1901, 1, 1), 3);
    QCOMPARE(GetWeekDay(1, 1, 1), 2);
    QCOMPARE(GetWeekDay(2015, 2, 1), 1);
    QCOMPARE(GetWeekDay(2022, 10, 1), 7);

    // 1900 is not a leap year under the century rule, but 2000 is. A month outside 1..12 gives 0
    // rather than throwing, unlike GetWeekDay(2023, 13, 1).
    QCOMPARE(GetMonthDays(1900, 2), 28);
    QCOMPARE(GetMonthDays(2000, 2), 29);
    QCOMPARE(GetMonthDays(2024, 2), 29);
    QCOMPARE(GetMonthDays(2023, 2), 28);
    QCOMPARE(GetMonthDays(2023, 4), 30);
    QCOMPARE(GetMonthDays(2023, 12), 31);
    QCOMPARE(GetMonthDays(2023, 0), 0);
    QCOMPARE(GetMonthDays(2023, 13), 0);
    QCOMPARE(GetMonthDays(2023, -1), 0);

    // GetDaysBetween returns the first date minus the second, so swapping them flips the sign.
    // 54786 is the last day of the range counted from the first.
    QCOMPARE(GetDaysBetween(1901, 1, 1, 1901, 1, 1), 0);
    QCOMPARE(GetDaysBetween(1901, 2, 19, 1901, 1, 1), 49);
    QCOMPARE(GetDaysBetween(1901, 1, 1, 1901, 2, 19), -49);
    QCOMPARE(GetDaysBetween(2050, 12, 31, 1901, 1, 1), 54786);
}

void TestCalendar::yearNames_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("name");
    QTest::newRow("1901") << 1901 << "辛丑牛年";
    QTest::newRow("1984") << 1984 << "甲子鼠年";
    QTest::newRow("2000") << 2000 << "庚辰龙年";
    QTest::newRow("2023") << 2023 << "癸卯兔年";
    QTest::newRow("2024") << 2024 << "甲辰龙年";
    QTest::newRow("2050") << 2050 << "庚午马年";
    // The 60-year cycle has 甲子 on year 4. Since 1984 = 4 + 33 × 60 and 64 = 4 + 60, both give 甲子
    // too.
    QTest::newRow("year 4") << 4 << "甲子鼠年";
    QTest::newRow("year 64, one cycle on") << 64 << "甲子鼠年";
}

void TestCalendar::yearNames() {
    QFETCH(int, year);
    QFETCH(QString, name);
    QCOMPARE(q(GetGanZhiYearName(year)), name);
}

void TestCalendar::monthAndDayNames() {
    // Month names with the second argument true are padded to three characters with the
    // ideographic space U+3000, so 十一月 and 正月 take the same width. Month 1 reads 正月 with true and
    // 一月 with false.
    const QStringList months = {"　正月", "　二月", "　三月", "　四月", "　五月", "　六月",
                                "　七月", "　八月", "　九月", "　十月", "十一月", "十二月"};
    for (int m = 1; m <= 12; ++m) {
        QCOMPARE(q(GetLunarMonthName(m, true)), months[m - 1]);
        QCOMPARE(q(GetLunarMonthName(m, true)).size(), 3);
    }
    QCOMPARE(q(GetLunarMonthName(1, false)), QString("　一月"));
    QCOMPARE(q(GetLunarMonthName(2, false)), QString("　二月"));
    QCOMPARE(q(GetLunarMonthName(1, true)).at(0), QChar(0x3000));

    // Every day name is two characters, so day d is found at mid((d - 1) * 2, 2); for example d =
    // 21 gives offset 40, which is 廿一.
    const QString days = "初一初二初三初四初五初六初七初八初九初十"
                         "十一十二十三十四十五十六十七十八十九二十"
                         "廿一廿二廿三廿四廿五廿六廿七廿八廿九三十";
    for (int d = 1; d <= 30; ++d) {
        QCOMPARE(q(GetLunarDayName(d)), days.mid((d - 1) * 2, 2));
    }
}

void TestCalendar::solarTerms_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("term");
    QTest::addColumn<QString>("name");

    // Terms are numbered 1 to 24 starting with 小寒 in January; 0 means the day has no term, and its
    // name is then empty.
    QTest::newRow("2000 小寒") << 2000 << 1 << 6 << 1 << "小寒";
    QTest::newRow("2000 大寒") << 2000 << 1 << 21 << 2 << "大寒";
    QTest::newRow("2000 立春") << 2000 << 2 << 4 << 3 << "立春";
    QTest::newRow("2000 冬至") << 2000 << 12 << 21 << 24 << "冬至";
    QTest::newRow("2000-01-07 none") << 2000 << 1 << 7 << 0 << "";
    QTest::newRow("1901 小寒") << 1901 << 1 << 6 << 1 << "小寒";
    QTest::newRow("1901 立春") << 1901 << 2 << 4 << 3 << "立春";
    QTest::newRow("2050 立春") << 2050 << 2 << 3 << 3 << "立春";
    QTest::newRow("2050 冬至") << 2050 << 12 << 22 << 24 << "冬至";
    QTest::newRow("2024 立春") << 2024 << 2 << 4 << 3 << "立春";
    QTest::newRow("2024 雨水") << 2024 << 2 << 19 << 4 << "雨水";

    // Corrected term days, and the neighbouring days they moved from.
    struct Fix {
        int year, month, day, wrongDay, term;
        const char* name;
    };
    const Fix fixes[] = {
        {1904, 10, 9, 8, 19, "寒露"},   {1912, 11, 22, 23, 22, "小雪"},
        {1913, 9, 23, 24, 18, "秋分"},  {1929, 10, 9, 8, 19, "寒露"},
        {1929, 11, 23, 22, 22, "小雪"}, {1949, 8, 23, 24, 16, "处暑"},
        {1954, 10, 24, 23, 20, "霜降"}, {1962, 1, 20, 21, 2, "大寒"},
        {1973, 2, 19, 20, 4, "雨水"},   {1976, 8, 23, 24, 16, "处暑"},
        {1977, 5, 5, 6, 9, "立夏"},     {1981, 11, 7, 8, 21, "立冬"},
        {1991, 5, 6, 7, 9, "立夏"},     {1995, 8, 23, 21, 16, "处暑"},
        {2033, 7, 22, 23, 14, "大暑"},  {2034, 8, 7, 8, 15, "立秋"},
        {2049, 4, 4, 5, 7, "清明"},     {2049, 4, 19, 20, 8, "谷雨"},
        {2050, 9, 7, 8, 17, "白露"},
    };
    for (const Fix& f : fixes) {
        QTest::addRow("%d-%02d-%02d %s", f.year, f.month, f.day, f.name)
            << f.year << f.month << f.day << f.term << QString(f.name);
        QTest::addRow("%d-%02d-%02d not %s", f.year, f.month, f.wrongDay, f.name)
            << f.year << f.month << f.wrongDay << 0 << QString();
    }
    // Day 15 never holds a term, because everyDay shows that terms fall only on days 3 to 9 and 18
    // to 24.
    for (int y : {1901, 1950, 2000, 2050}) {
        for (int m = 1; m <= 12; ++m) {
            QTest::addRow("%d-%02d-15", y, m) << y << m << 15 << 0 << QString();
        }
    }
}

void TestCalendar::solarTerms() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, term);
    QFETCH(QString, name);
    QCOMPARE(GetSolarTerm(year, month, day), term);
    // The name is looked up at 23:59 and the number by date alone, so both must agree to the end
    // of the day.
    QCOMPARE(q(GetSolarTermName(At(year, month, day, 23, 59))), name);
}

void TestCalendar::holidays_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("name");
    // GetHolidayName goes by month and day: 1901 and 2100, the latter outside the engine's years,
    // still get names. The Gregorian days listed last get an empty name.
    QTest::newRow("national day") << 2024 << 10 << 1 << 0 << "国庆节";
    QTest::newRow("national day, evening, far year") << 1901 << 10 << 1 << 23 << "国庆节";
    QTest::newRow("new year") << 2050 << 1 << 1 << 12 << "元旦节";
    QTest::newRow("longest name") << 2023 << 3 << 5 << 9 << "中国青年志愿者服务日";
    QTest::newRow("last entry") << 2023 << 12 << 21 << 9 << "国际篮球日";
    QTest::newRow("outside the engine's years") << 2100 << 5 << 4 << 9 << "中国青年节";
    QTest::newRow("25 December") << 2024 << 12 << 25 << 10 << "";
    QTest::newRow("1 November") << 2024 << 11 << 1 << 10 << "";
    QTest::newRow("29 February") << 2024 << 2 << 29 << 10 << "";
}

void TestCalendar::holidays() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(QString, name);
    QCOMPARE(q(GetHolidayName(At(year, month, day, hour))), name);
}

void TestCalendar::badInput_data() {
    // The call column is a key into the lambda map in badInput. The message column is a fragment
    // that CalendarError::what() must contain: a zero-padded date for impossible dates, "outside"
    // or the year for dates out of range, and "month N" or "day N" for bad names.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("month 13") << "GetWeekDay(2023,13,1)"
                              << "2023-13-01";
    QTest::newRow("30 February") << "GregorianToLunar(2023,2,30)"
                                 << "2023-02-30";
    QTest::newRow("29 February 2023") << "GetDaysBetween(2023,2,29)"
                                      << "2023-02-29";
    QTest::newRow("day 0") << "GetSolarTerm(2023,5,0)"
                           << "2023-05-00";
    QTest::newRow("solar term month 13") << "GetSolarTerm(2023,13,1)"
                                         << "2023-13-01";
    QTest::newRow("before the range") << "GregorianToLunar(1900,12,31)"
                                      << "outside";
    QTest::newRow("after lunar 2050") << "GregorianToLunar(2051,2,11)"
                                      << "outside";
    QTest::newRow("negative offset") << "OffsetToLunar(-1)"
                                     << "outside";
    QTest::newRow("solar term 1900") << "GetSolarTerm(1900,6,6)"
                                     << "1900-06-06";
    QTest::newRow("solar term 2051") << "GetSolarTerm(2051,1,5)"
                                     << "2051-01-05";
    QTest::newRow("leap month 1900") << "GetLeapMonth(1900)"
                                     << "1900";
    QTest::newRow("leap month 2051") << "GetLeapMonth(2051)"
                                     << "2051";
    QTest::newRow("month days 2051") << "GetLunarMonthDays(2051,1)"
                                     << "2051";
    QTest::newRow("month days month 0") << "GetLunarMonthDays(2000,0)"
                                        << "month 0";
    QTest::newRow("month days month 13") << "GetLunarMonthDays(1800,13)"
                                         << "month 13";
    QTest::newRow("year days 1900") << "GetLunarYearDays(1900)"
                                    << "1900";
    QTest::newRow("month name 0") << "GetLunarMonthName(0)"
                                  << "month 0";
    QTest::newRow("month name 13") << "GetLunarMonthName(13)"
                                   << "month 13";
    QTest::newRow("day name 31") << "GetLunarDayName(31)"
                                 << "day 31";
    QTest::newRow("day name 0") << "GetLunarDayName(0)"
                                << "day 0";
    QTest::newRow("day cell 2051") << "MakeDayCell(2051,1,1)"
                                   << "2051";
}

void TestCalendar::badInput() {
    QFETCH(QString, call);
    QFETCH(QString, message);
    // The map is keyed by the row's call text. A row with no entry makes at() throw
    // std::out_of_range, which the CalendarError handler below does not catch.
    const std::map<QString, std::function<void()>> calls = {
        {"GetWeekDay(2023,13,1)", [] { GetWeekDay(2023, 13, 1); }},
        {"GregorianToLunar(2023,2,30)", [] { GregorianToLunar(2023, 2, 30); }},
        {"GetDaysBetween(2023,2,29)", [] { GetDaysBetween(2023, 2, 29, 1901, 1, 1); }},
        {"GetSolarTerm(2023,5,0)", [] { GetSolarTerm(2023, 5, 0); }},
        {"GetSolarTerm(2023,13,1)", [] { GetSolarTerm(2023, 13, 1); }},
        {"GregorianToLunar(1900,12,31)", [] { GregorianToLunar(1900, 12, 31); }},
        {"GregorianToLunar(2051,2,11)", [] { GregorianToLunar(2051, 2, 11); }},
        {"OffsetToLunar(-1)", [] { OffsetToLunar(-1); }},
        {"GetSolarTerm(1900,6,6)", [] { GetSolarTerm(1900, 6, 6); }},
        {"GetSolarTerm(2051,1,5)", [] { GetSolarTerm(2051, 1, 5); }},
        {"GetLeapMonth(1900)", [] { GetLeapMonth(1900); }},
        {"GetLeapMonth(2051)", [] { GetLeapMonth(2051); }},
        {"GetLunarMonthDays(2051,1)", [] { GetLunarMonthDays(2051, 1); }},
        {"GetLunarMonthDays(2000,0)", [] { GetLunarMonthDays(2000, 0); }},
        {"GetLunarMonthDays(1800,13)", [] { GetLunarMonthDays(1800, 13); }},
        {"GetLunarYearDays(1900)", [] { GetLunarYearDays(1900); }},
        {"GetLunarMonthName(0)", [] { GetLunarMonthName(0, true); }},
        {"GetLunarMonthName(13)", [] { GetLunarMonthName(13, true); }},
        {"GetLunarDayName(31)", [] { GetLunarDayName(31); }},
        {"GetLunarDayName(0)", [] { GetLunarDayName(0); }},
        {"MakeDayCell(2051,1,1)", [] { MakeDayCell(2051, 1, 1); }},
    };
    try {
        calls.at(call)();
        // This is reached only when the call returned normally, so a call that fails to throw
        // fails the row.
        QFAIL("no exception");
    } catch (const CalendarError& error) {
        // The full message is passed as the failure text, so a mismatch shows what was thrown.
        QVERIFY2(QString(error.what()).contains(message), error.what());
    }
}

void TestCalendar::dayCells_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    // DayCellText joins three parts with \r: the Gregorian day, the lunar part, and a third part
    // that these rows show empty or holding the solar term. The lunar part is the month name on a
    // lunar month's first day and the day name otherwise; the \r before an empty third part stays.
    QTest::newRow("立春 2024") << 2024 << 2 << 4 << "4\r廿五\r立春";
    QTest::newRow("new year 2024") << 2024 << 2 << 10 << "10\r　正月\r";
    QTest::newRow("29 February 2024") << 2024 << 2 << 29 << "29\r二十\r";
    QTest::newRow("1 January 1901") << 1901 << 1 << 1 << "1\r十一\r";
    QTest::newRow("20 January 1901") << 1901 << 1 << 20 << "20\r十二月\r";
    QTest::newRow("leap month start 2023") << 2023 << 3 << 22 << "22\r闰二月\r";
    QTest::newRow("大寒 1901") << 1901 << 1 << 21 << "21\r初二\r大寒";
    QTest::newRow("regular month start 2023") << 2023 << 2 << 20 << "20\r　二月\r";
}

void TestCalendar::dayCells() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(q(DayCellText(MakeDayCell(year, month, day))), text);
}

// The first day of a leap month reads 闰 and the month's name; its other days,
// and the ordinary month before it, read as before.
void TestCalendar::leapMonthCells_data() {
    // The rows cover the leap second month of 2023, the leap sixth month of 2025 and the leap
    // eleventh month of 2033. For each one they check the ordinary month's first and last days,
    // the leap month's first, a middle and last days, and the next month's first day.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("lunar");
    QTest::addColumn<bool>("leap");
    QTest::newRow("2023 ordinary month 2") << "2023-02-20"
                                           << "　二月" << false;
    QTest::newRow("2023 ordinary month 2 day 2") << "2023-02-21"
                                                 << "初二" << false;
    QTest::newRow("2023 ordinary month 2 ends") << "2023-03-21"
                                                << "三十" << false;
    QTest::newRow("2023 leap month 2") << "2023-03-22"
                                       << "闰二月" << true;
    QTest::newRow("2023 leap month 2 day 2") << "2023-03-23"
                                             << "初二" << true;
    QTest::newRow("2023 leap month 2 ends") << "2023-04-19"
                                            << "廿九" << true;
    QTest::newRow("2023 month 3") << "2023-04-20"
                                  << "　三月" << false;
    QTest::newRow("2025 ordinary month 6") << "2025-06-25"
                                           << "　六月" << false;
    QTest::newRow("2025 ordinary month 6 ends") << "2025-07-24"
                                                << "三十" << false;
    QTest::newRow("2025 leap month 6") << "2025-07-25"
                                       << "闰六月" << true;
    QTest::newRow("2025 leap month 6 day 7") << "2025-07-31"
                                             << "初七" << true;
    QTest::newRow("2025 month 7") << "2025-08-23"
                                  << "　七月" << false;
    QTest::newRow("2033 ordinary month 11") << "2033-11-22"
                                            << "十一月" << false;
    QTest::newRow("2033 ordinary month 11 ends") << "2033-12-21"
                                                 << "三十" << false;
    QTest::newRow("2033 leap month 11") << "2033-12-22"
                                        << "闰十一月" << true;
    QTest::newRow("2033 leap month 11 ends") << "2034-01-19"
                                             << "廿九" << true;
    QTest::newRow("2033 month 12") << "2034-01-20"
                                   << "十二月" << false;
}

void TestCalendar::leapMonthCells() {
    QFETCH(QString, date);
    QFETCH(QString, lunar);
    QFETCH(bool, leap);
    const auto [y, m, d] = Ymd(date);
    const DayCell cell = MakeDayCell(y, m, d);
    QCOMPARE(q(cell.Lunar), lunar);
    QCOMPARE(cell.LeapMonth, leap);
    // section('\r', 1, 1) picks the lunar part of the cell text, which must match cell.Lunar.
    QCOMPARE(q(DayCellText(cell)).section('\r', 1, 1), lunar);
    // GregorianToLunarDay adds the leap flag to the same date that GregorianToLunar returns, which
    // the next two checks tie together.
    const LunarDay day = GregorianToLunarDay(y, m, d);
    QCOMPARE(day.LeapMonth, leap);
    QCOMPARE(day.Date, GregorianToLunar(y, m, d)); // the flag beside the same date
}

void TestCalendar::leapMonthNames() {
    // With the third argument true the name gets 闰 and no padding, so it is three or four
    // characters long; with false it equals the two-argument form.
    QCOMPARE(q(GetLunarMonthName(2, true, true)), QString("闰二月"));
    QCOMPARE(q(GetLunarMonthName(6, true, true)), QString("闰六月"));
    QCOMPARE(q(GetLunarMonthName(10, true, true)), QString("闰十月"));
    QCOMPARE(q(GetLunarMonthName(11, true, true)), QString("闰十一月"));
    QCOMPARE(q(GetLunarMonthName(12, true, true)), QString("闰十二月"));
    QCOMPARE(q(GetLunarMonthName(1, true, true)), QString("闰正月"));
    for (int m = 1; m <= 12; ++m) {
        QCOMPARE(GetLunarMonthName(m, true, false), GetLunarMonthName(m, true));
    }
}

void TestCalendar::lunarFestivals_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("春节 2024") << "2024-02-10"
                               << "春节";
    QTest::newRow("元宵节 2024") << "2024-02-24"
                                 << "元宵节";
    QTest::newRow("龙抬头 2024") << "2024-03-11"
                                 << "龙抬头";
    QTest::newRow("端午节 2024") << "2024-06-10"
                                 << "端午节";
    QTest::newRow("七夕节 2024") << "2024-08-10"
                                 << "七夕节";
    QTest::newRow("中元节 2024") << "2024-08-18"
                                 << "中元节";
    QTest::newRow("中秋节 2024") << "2024-09-17"
                                 << "中秋节";
    QTest::newRow("重阳节 2024") << "2024-10-11"
                                 << "重阳节";
    QTest::newRow("腊八节 2025") << "2025-01-07"
                                 << "腊八节";
    QTest::newRow("小年 2025") << "2025-01-22"
                               << "小年";
    // 除夕 is the last day of the twelfth month whether that month has 29 or 30 days, so the 29th of
    // a 30-day month gets no name.
    QTest::newRow("除夕 on the 29th (2025)") << "2025-01-28"
                                             << "除夕";
    QTest::newRow("除夕 on the 30th (2024)") << "2024-02-09"
                                             << "除夕";
    QTest::newRow("除夕 on the 29th (2026)") << "2026-02-16"
                                             << "除夕";
    QTest::newRow("除夕 on the 30th (2023)") << "2023-01-21"
                                             << "除夕";
    QTest::newRow("29th of a 30-day twelfth month") << "2024-02-08"
                                                    << "";
    QTest::newRow("除夕 of lunar 1900") << "1901-02-18"
                                        << "除夕";
    QTest::newRow("腊八节 of lunar 1900") << "1901-01-27"
                                          << "腊八节";
    // Lunar festivals fall only in ordinary months: the second day of 2023's leap second month is
    // not 龙抬头, while the same day of the ordinary month is.
    QTest::newRow("龙抬头 not in the leap month (2023)") << "2023-03-23"
                                                         << "";
    QTest::newRow("龙抬头 in the ordinary month (2023)") << "2023-02-21"
                                                         << "龙抬头";
    QTest::newRow("leap 6th month's 初七 is no 七夕节... (2025)") << "2025-07-31"
                                                                  << "";
    QTest::newRow("an ordinary day") << "2024-02-11"
                                     << "";
}

void TestCalendar::lunarFestivals() {
    QFETCH(QString, date);
    QFETCH(QString, name);
    const auto [y, m, d] = Ymd(date);
    // The name from the date and the name stored in the day cell must agree.
    QCOMPARE(q(GetLunarFestivalName(y, m, d)), name);
    QCOMPARE(q(MakeDayCell(y, m, d).LunarFestivalName), name);
}

void TestCalendar::ganZhi_data() {
    QTest::addColumn<QString>("date");
    // The year pair changes at 立春, not at the lunar new year. The month pair changes on each
    // month's starting term: the 2026 rows show 乙巳 turning to 丙午 on 02-04 and 己亥 turning to 庚子 on
    // 大雪, 12-07.
    QTest::addColumn<QString>("year"); // beginning at 立春
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    // 1949-10-01 is a 甲子 day, which anchors the day cycle that everyDay then follows one step per
    // day.
    QTest::newRow("the 甲子 day") << "1949-10-01"
                                  << "己丑"
                                  << "癸酉"
                                  << "甲子";
    QTest::newRow("2000-01-01, a 戊午 day") << "2000-01-01"
                                            << "己卯"
                                            << "丙子"
                                            << "戊午";
    QTest::newRow("2026-12-11") << "2026-12-11"
                                << "丙午"
                                << "庚子"
                                << "己未";
    QTest::newRow("day before 大雪 2026") << "2026-12-06"
                                          << "丙午"
                                          << "己亥"
                                          << "甲寅";
    QTest::newRow("大雪 2026") << "2026-12-07"
                               << "丙午"
                               << "庚子"
                               << "乙卯";
    QTest::newRow("day before 立春 2026") << "2026-02-03"
                                          << "乙巳"
                                          << "己丑"
                                          << "戊申";
    QTest::newRow("立春 2026 (丙 year: 庚寅)") << "2026-02-04"
                                               << "丙午"
                                               << "庚寅"
                                               << "己酉";
    QTest::newRow("day before 立春 2024") << "2024-02-03"
                                          << "癸卯"
                                          << "乙丑"
                                          << "丁酉";
    QTest::newRow("立春 2024 (甲 year: 丙寅)") << "2024-02-04"
                                               << "甲辰"
                                               << "丙寅"
                                               << "戊戌";
    QTest::newRow("立春 2029 (己 year: 丙寅)") << "2029-02-03"
                                               << "己酉"
                                               << "丙寅"
                                               << "甲子";
    QTest::newRow("day before 小寒 2025") << "2025-01-04"
                                          << "甲辰"
                                          << "丙子"
                                          << "癸酉";
    QTest::newRow("小寒 2025") << "2025-01-05"
                               << "甲辰"
                               << "丁丑"
                               << "甲戌";
    QTest::newRow("first day of the range") << "1901-01-01"
                                            << "庚子"
                                            << "戊子"
                                            << "己卯";
    QTest::newRow("last day of the range") << "2050-12-31"
                                           << "庚午"
                                           << "戊子"
                                           << "乙酉";
}

void TestCalendar::ganZhi() {
    QFETCH(QString, date);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    const auto [y, m, d] = Ymd(date);
    QCOMPARE(GanZhi(GetYearGanZhiOfDate(y, m, d)), year);
    QCOMPARE(GanZhi(GetMonthGanZhi(y, m, d)), month);
    QCOMPARE(GanZhi(GetDayGanZhi(y, m, d)), day);
}

// Where names meet on a day, the cell shows a lunar festival before a widely
// kept Gregorian festival before a solar term.
void TestCalendar::cellNames_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    // The kinds are compared as int, so the column type needs no registration for the enum.
    const int lunar = int(DayNameKind::LunarFestival),
              gregorian = int(DayNameKind::GregorianFestival), term = int(DayNameKind::SolarTerm),
              none = int(DayNameKind::None);
    QTest::newRow("除夕 and 立春") << "2019-02-04"
                                   << "除夕" << lunar;
    QTest::newRow("春节 and 立春") << "1992-02-04"
                                   << "春节" << lunar;
    QTest::newRow("中秋节 and 国庆节") << "2020-10-01"
                                       << "中秋节" << lunar;
    QTest::newRow("腊八节 and 元旦") << "2012-01-01"
                                     << "腊八节" << lunar;
    QTest::newRow("元宵节 and 情人节") << "2014-02-14"
                                       << "元宵节" << lunar;
    QTest::newRow("国庆节 alone") << "2024-10-01"
                                  << "国庆节" << gregorian;
    // The cell uses short names (元旦, 妇女节), where GetHolidayName gives 元旦节.
    QTest::newRow("元旦 by its short name") << "2024-01-01"
                                            << "元旦" << gregorian;
    QTest::newRow("妇女节 by its short name") << "2024-03-08"
                                              << "妇女节" << gregorian;
    QTest::newRow("立春 alone") << "2024-02-04"
                                << "立春" << term;
    QTest::newRow("惊蛰 before a festival not widely kept") << "2024-03-05"
                                                            << "惊蛰" << term;
    // 2024-03-22 has a Gregorian festival that dayDetails lists (世界水日 on 03-22), yet the cell
    // shows no name for it, since only widely kept festivals appear.
    QTest::newRow("a festival not widely kept") << "2024-03-22"
                                                << "" << none;
    QTest::newRow("nothing") << "2024-03-13"
                             << "" << none;
}

void TestCalendar::cellNames() {
    QFETCH(QString, date);
    QFETCH(QString, name);
    QFETCH(int, kind);
    const auto [y, m, d] = Ymd(date);
    const DayCell cell = MakeDayCell(y, m, d);
    QCOMPARE(q(cell.Name), name);
    QCOMPARE(int(cell.NameKind), kind);
}

// Days as the State Council's notices give them, written from the notices and
// not from the data the table was made from.
void TestCalendar::officialDays_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("official");
    // This adds one row for each of count consecutive days from the given ISO date, all with the
    // same expected text. For example, days("2007-12-30", 3, "休 元旦") adds 2007-12-30, 2007-12-31
    // and 2008-01-01.
    const auto days = [](const char* from, int count, const char* what) {
        QDate day = QDate::fromString(from, Qt::ISODate);
        for (int i = 0; i < count; ++i, day = day.addDays(1)) {
            const QString date = day.toString(Qt::ISODate);
            QTest::addRow("%s %s", qPrintable(date), what) << date << QString(what);
        }
    };
    // 2008: 元旦 from 2007-12-30, and the first year of 清明, 端午 and 中秋.
    days("2007-12-29", 1, "班 元旦");
    days("2007-12-30", 3, "休 元旦");
    days("2008-02-02", 2, "班 春节");
    days("2008-02-06", 7, "休 春节");
    days("2008-04-04", 3, "休 清明节");
    days("2008-05-01", 3, "休 劳动节");
    days("2008-05-04", 1, "班 劳动节");
    days("2008-06-07", 3, "休 端午节");
    days("2008-09-13", 3, "休 中秋节");
    days("2008-09-27", 2, "班 国庆节");
    days("2008-09-29", 7, "休 国庆节");
    // 2015
    days("2015-01-01", 3, "休 元旦");
    days("2015-01-04", 1, "班 元旦");
    days("2015-02-15", 1, "班 春节");
    days("2015-02-18", 7, "休 春节");
    days("2015-02-28", 1, "班 春节");
    days("2015-09-03", 3, "休 抗战胜利纪念日");
    days("2015-09-06", 1, "班 抗战胜利纪念日");
    days("2015-10-10", 1, "班 国庆节");
    // 2020, with the Spring Festival holiday lengthened to 2 February.
    days("2020-01-19", 1, "班 春节");
    days("2020-01-24", 10, "休 春节");
    days("2020-04-26", 1, "班 劳动节");
    days("2020-05-01", 5, "休 劳动节");
    days("2020-05-09", 1, "班 劳动节");
    days("2020-09-27", 1, "班 国庆节、中秋节");
    days("2020-10-01", 8, "休 国庆节、中秋节");
    days("2020-10-10", 1, "班 国庆节、中秋节");
    // 2024
    days("2024-02-04", 1, "班 春节");
    days("2024-02-10", 8, "休 春节");
    days("2024-02-18", 1, "班 春节");
    days("2024-04-04", 3, "休 清明节");
    days("2024-04-07", 1, "班 清明节");
    days("2024-04-28", 1, "班 劳动节");
    days("2024-05-01", 5, "休 劳动节");
    days("2024-05-11", 1, "班 劳动节");
    days("2024-09-29", 1, "班 国庆节");
    days("2024-10-01", 7, "休 国庆节");
    days("2024-10-12", 1, "班 国庆节");
    // 2025
    days("2025-01-26", 1, "班 春节");
    days("2025-01-28", 8, "休 春节");
    days("2025-02-08", 1, "班 春节");
    days("2025-04-27", 1, "班 劳动节");
    days("2025-05-31", 3, "休 端午节");
    days("2025-09-28", 1, "班 国庆节、中秋节");
    days("2025-10-01", 8, "休 国庆节、中秋节");
    days("2025-10-11", 1, "班 国庆节、中秋节");
    // 2026
    days("2026-01-01", 3, "休 元旦");
    days("2026-01-04", 1, "班 元旦");
    days("2026-02-14", 1, "班 春节");
    days("2026-02-15", 9, "休 春节");
    days("2026-02-28", 1, "班 春节");
    days("2026-05-01", 5, "休 劳动节");
    days("2026-05-09", 1, "班 劳动节");
    days("2026-06-19", 3, "休 端午节");
    days("2026-09-20", 1, "班 国庆节");
    days("2026-09-25", 3, "休 中秋节");
    days("2026-10-01", 7, "休 国庆节");
    days("2026-10-10", 1, "班 国庆节");
    // One day off joined to the weekend next to it (与周末连休): the weekend
    // days are off with the holiday's name, as wall calendars mark them.
    days("2014-05-31", 3, "休 端午节");
    days("2014-09-06", 3, "休 中秋节");
    days("2015-05-01", 3, "休 劳动节");
    days("2016-01-01", 3, "休 元旦");
    days("2016-04-02", 3, "休 清明节");
    days("2017-04-29", 3, "休 劳动节");
    days("2017-12-30", 3, "休 元旦");
    days("2018-06-16", 3, "休 端午节");
    days("2018-09-22", 3, "休 中秋节");
    days("2019-04-05", 3, "休 清明节");
    days("2019-06-07", 3, "休 端午节");
    days("2019-09-13", 3, "休 中秋节");
    days("2023-12-30", 3, "休 元旦");
    days("2024-06-08", 3, "休 端午节");
    // Ordinary days: next to a holiday, before the table and after it.
    days("2023-12-29", 1, "-");
    days("2024-06-07", 1, "-");
    days("2024-06-11", 1, "-");
    days("2024-02-09", 1, "-");
    days("2024-10-08", 1, "-");
    days("2026-10-08", 1, "-");
    days("2003-10-01", 1, "-");
    days("2027-10-01", 1, "-");
}

void TestCalendar::officialDays() {
    QFETCH(QString, date);
    QFETCH(QString, official);
    QCOMPARE(Official(THolidayTable::Compiled(), date), official);
    const auto [y, m, d] = Ymd(date);
    const DayCell cell = MakeDayCell(y, m, d);
    // The cell's mark and holiday name are rebuilt into the same form as Official. For "-" to
    // match, both the mark text of None and the holiday name must be empty.
    QCOMPARE(q(OfficialMarkText(cell.Mark)) + (cell.Mark == OfficialMark::None ? "-" : " ") +
                 q(cell.HolidayName),
             official);
}

// The whole compiled-in table: every year from 2004 to the last notice, each
// with its new year, Spring Festival and National Day off, and 班 only on
// weekend days.
void TestCalendar::compiledHolidayTable() {
    const THolidayTable& table = THolidayTable::Compiled();
    // The first and last years are pinned, so adding a year to the compiled data means updating
    // this test and the loop bounds below.
    QCOMPARE(CompiledHolidayFirstYear, 2004);
    QCOMPARE(CompiledHolidayLastYear, 2026);
    std::vector<int32_t> years;
    for (int y = 2004; y <= 2026; ++y) {
        years.push_back(y);
    }
    QCOMPARE(table.Years(), years);
    // The size equals the number of compiled entries, so no date appears twice in the compiled
    // data.
    QCOMPARE(table.Size(), CompiledHolidayDays.size());
    std::map<int, std::set<std::string>> offNames;
    for (const HolidayDay& day : CompiledHolidayDays) {
        QVERIFY(day.Mark != OfficialMark::None);
        QVERIFY(*day.Name != '\0');
        if (day.Mark == OfficialMark::Work) {
            const int weekday = GetWeekDay(day.Year, day.Month, day.Day);
            // From the numbering checked in gregorianFunctions, 1 is Sunday and 7 is Saturday, so
            // every 班 day falls on a weekend.
            QVERIFY2(weekday == 1 || weekday == 7,
                     qPrintable(QString("%1-%2-%3 班").arg(day.Year).arg(day.Month).arg(day.Day)));
        } else {
            // Names are grouped by notice year, not by calendar year, since a notice's 元旦 days can
            // begin in the previous December (2007-12-30 belongs to 2008).
            offNames[HolidayNoticeYear(day.Year, day.Month, day.Day)].insert(day.Name);
        }
        QCOMPARE(table.Find(day.Year, day.Month, day.Day).Mark, day.Mark);
    }
    for (int y = 2004; y <= 2026; ++y) {
        QVERIFY2(offNames[y].contains("元旦"), qPrintable(QString::number(y)));
        QVERIFY2(offNames[y].contains("春节"), qPrintable(QString::number(y)));
        // National Day may be named alone or joined with 中秋节 in either order.
        const bool national = offNames[y].contains("国庆节") ||
                              offNames[y].contains("国庆节、中秋节") ||
                              offNames[y].contains("中秋节、国庆节");
        QVERIFY2(national, qPrintable(QString::number(y)));
    }
}

// One fixture file per row: the problems it reports (line number and a part
// of the message) and what the merged table then says of some days.
void TestCalendar::holidayFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("problems");
    // Each problem string reads "line: message fragment", and its line number is taken from the
    // text before the first colon.
    QTest::addColumn<QStringList>("days"); // "date => 休 name" (or "-")

    QTest::newRow("adds a year") << "holidays-add-2027.txt" << QStringList{}
                                 << QStringList{
                                        "2027-01-01 => 休 元旦", // first line, after a BOM
                                        "2027-02-05 => 休 春节",   "2027-02-13 => 班 春节",
                                        "2027-10-01 => 休 国庆节", // blanks around the fields
                                        "2026-12-27 => 班 元旦",   // December of the next notice
                                        "2026-10-01 => 休 国庆节", // 2026 stays compiled
                                        "2026-02-14 => 班 春节",   "2024-02-10 => 休 春节",
                                        "2027-01-04 => -",
                                    };
    QTest::newRow("corrects a year")
        << "holidays-correct-2026.txt" << QStringList{}
        << QStringList{
               "2026-01-01 => 休 元旦",   "2026-10-08 => 休 国庆节", // CR LF line ends
               "2026-10-10 => 班 国庆节", "2026-10-01 => 休 国庆节",
               "2026-02-16 => -", // the compiled-in 2026 is replaced whole
               "2026-01-04 => -",         "2025-01-28 => 休 春节", // other years stay
           };
    QTest::newRow("malformed lines")
        << "holidays-malformed.txt"
        << QStringList{"4: expected three fields",
                       "5: the date 2027-02-30 does not exist",
                       "6: the date 2027-13-01 does not exist",
                       "7: '2027-1-05' is not a date of the form yyyy-mm-dd",
                       "8: '假' is neither 休 nor 班",
                       "9: the holiday's name is missing",
                       "10: 2027-01-01 is given already on line 3",
                       "11: the date 2051-01-01 is outside 1901-01-01 to 2050-12-31",
                       "12: the line is not UTF-8 text",
                       "14: expected three fields"}
        << QStringList{
               "2027-01-01 => 休 元旦", // the first of the two lines
               "2027-02-07 => 班 春节", // a line after the bad ones
               "2027-01-02 => -",       "2027-01-09 => -",
               "2027-02-08 => -",       "2026-10-01 => 休 国庆节",
           };
}

void TestCalendar::holidayFile() {
    QFETCH(QString, file);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, days);
    // The fixture name is appended to the test data directory that the VORN_TEST_DATA macro
    // supplies.
    const std::string path = (QStringLiteral(VORN_TEST_DATA "/") + file).toStdString();
    // The file is opened in binary mode so that the BOM and CR LF endings reach the parser
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    QVERIFY2(in, path.c_str());
    // "Holidays.txt" is the name used in messages, so each message starts "Holidays.txt:<line>:".
    const HolidayFileResult result = ReadHolidayFile(in, "Holidays.txt", THolidayTable::Compiled());

    QStringList got;
    for (const HolidayFileProblem& problem : result.Problems) {
        got << q(problem.Message);
    }
    // The counts are compared first, so the indexed loop below never reads past either list.
    QCOMPARE(got.size(), problems.size());
    for (qsizetype i = 0; i < problems.size(); ++i) {
        const int line = problems[i].section(':', 0, 0).toInt();
        QCOMPARE(result.Problems[size_t(i)].Line, line);
        QVERIFY2(got[i].startsWith("Holidays.txt:" + problems[i]), qPrintable(got[i]));
        // Every per-line problem ends the same way: the bad line is dropped and reading goes on.
        QVERIFY2(got[i].endsWith("; the line is skipped"), qPrintable(got[i]));
    }
    for (const QString& day : days) {
        const QString date = day.section(" => ", 0, 0);
        QCOMPARE(date + " => " + Official(result.Table, date), day);
    }

    // The same text read from memory gives the same result.
    std::ifstream again(path, std::ios::binary);
    // The whole file is read into one string so that ReadHolidayText can be checked against
    // ReadHolidayFile on the same bytes.
    const std::string text{std::istreambuf_iterator<char>(again), {}};
    const HolidayFileResult fromText =
        ReadHolidayText(text, "Holidays.txt", THolidayTable::Compiled());
    QCOMPARE(fromText.Problems.size(), result.Problems.size());
    QCOMPARE(fromText.Table.Size(), result.Table.Size());
    // A cell made with the merged table shows the file's mark.
    const auto [y, m, d] = Ymd(days.first().left(10));
    QCOMPARE(q(OfficialMarkText(MakeDayCell(y, m, d, result.Table).Mark)),
             days.first().section(" => ", 1).left(1));
}

// A stream that breaks off keeps what it read and says so once.
void TestCalendar::holidayFileUnreadable() {
    // Serves its text, then fails as a disk read error would.
    struct BreakingBuffer : std::streambuf {
        std::string Text;
        bool Served = false;
        // The first underflow hands out the whole text and the second throws, so the reader gets
        // both lines before input fails as a disk error would.
        int_type underflow() override {
            if (Served) {
                throw std::runtime_error("read error");
            }
            Served = true;
            setg(Text.data(), Text.data(), Text.data() + Text.size());
            // underflow must return the next character without consuming it; the get area was just
            // set to start there.
            return traits_type::to_int_type(Text.front());
        }
    } buffer;
    buffer.Text = "2027-01-01\t休\t元旦\n2027-01-02\t休\t元旦\n";
    std::istream in(&buffer);
    const HolidayFileResult result =
        ReadHolidayFile(in, "/home/user/Holidays.txt", THolidayTable::Compiled());
    QCOMPARE(result.Problems.size(), size_t(1));
    QCOMPARE(result.Problems[0].Line, 0);
    QCOMPARE(q(result.Problems[0].Message),
             QString("/home/user/Holidays.txt: reading stopped after line 2; the lines read "
                     "until then apply"));
    QCOMPARE(Official(result.Table, "2027-01-02"), QString("休 元旦"));
    // The lines read before the break are merged, while the compiled years stay as they were.
    QCOMPARE(Official(result.Table, "2026-10-01"), QString("休 国庆节"));
}

void TestCalendar::dayDetails_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("lines");
    // The lines come in this order: the date and weekday, the lunar date with its year name, the
    // year, month and day pairs with the zodiac animal, and then 节气, 节日 and 休 or 班 lines where the
    // day has them. 2026-02-04 shows that the lunar year (乙巳) and the pair year (丙午) can differ.
    QTest::newRow("2026-12-11") << "2026-12-11"
                                << QStringList{"2026年12月11日 星期五", "农历丙午年十一月初三",
                                               "丙午年 庚子月 己未日 属马"};
    QTest::newRow("leap month start 2023")
        << "2023-03-22"
        << QStringList{"2023年3月22日 星期三", "农历癸卯年闰二月初一", "癸卯年 乙卯月 己卯日 属兔",
                       "节日：世界水日"};
    QTest::newRow("中秋节 on National Day 2020")
        << "2020-10-01"
        << QStringList{"2020年10月1日 星期四", "农历庚子年八月十五", "庚子年 乙酉月 丁丑日 属鼠",
                       "节日：中秋节、国庆节", "休：国庆节、中秋节放假"};
    QTest::newRow("a working Saturday on 情人节 2026")
        << "2026-02-14"
        << QStringList{"2026年2月14日 星期六", "农历乙巳年十二月廿七", "丙午年 庚寅月 己未日 属马",
                       "节日：西方情人节", "班：春节调休上班"};
    QTest::newRow("立春 2026, before the lunar new year")
        << "2026-02-04"
        << QStringList{"2026年2月4日 星期三", "农历乙巳年十二月十七", "丙午年 庚寅月 己酉日 属马",
                       "节气：立春"};
    QTest::newRow("除夕 and 立春 2019")
        << "2019-02-04"
        << QStringList{"2019年2月4日 星期一", "农历戊戌年十二月三十", "己亥年 丙寅月 壬申日 属猪",
                       "节气：立春",          "节日：除夕",           "休：春节放假"};
    QTest::newRow("first day of the range")
        << "1901-01-01"
        << QStringList{"1901年1月1日 星期二", "农历庚子年十一月十一", "庚子年 戊子月 己卯日 属鼠",
                       "节日：元旦节"};
}

void TestCalendar::dayDetails() {
    QFETCH(QString, date);
    QFETCH(QStringList, lines);
    const auto [y, m, d] = Ymd(date);
    QStringList got;
    for (const std::string& line : GetDayDetails(y, m, d, THolidayTable::Compiled())) {
        got << q(line);
    }
    QCOMPARE(got, lines);
}

// Walks every day of the range and checks what must hold for each.
void TestCalendar::everyDay() {
    // The walk covers every day for which GregorianToLunar accepts input, from 1901-01-01 to
    // 2050-12-31.
    const chr::sys_days first{chr::year{1901} / 1 / 1};
    const chr::sys_days last{chr::year{2050} / 12 / 31};
    // All the previous values start as those of 1900-12-31, the day before the range, so the first
    // day has something to compare with. {1900, 11, 10} is one day before 1901-01-01's {1900, 11,
    // 11}.
    int previousWeekday = GetWeekDay(1900, 12, 31);
    LunarDate previous{1900, 11, 10};
    int previousMonthLength = 29; // lunar 1900's eleventh month
    bool inLeapMonth = false;
    std::map<int, int> yearDays; // lunar year -> days counted
    int termDays = 0;
    // The offset counts days from 1901-01-01 in step with d, so OffsetToLunar(offset) must match
    // the date.
    int offset = 0;
    // 1900-12-31 lies in the 子 month (after 大雪) of 庚子 (1900), on a 戊寅 day.
    int previousDayPair = GetDayGanZhi(1900, 12, 31);
    int previousMonthPair = 24; // 戊子
    int previousYearPair = GetYearGanZhi(1900);
    int monthPairChanges = 0;
    std::map<std::pair<int, QString>, int> festivalsOfYear; // (lunar year, name) -> days
    bool previousWasNewYearsEve = false;
    for (chr::sys_days d = first; d <= last; d += chr::days{1}, ++offset) {
        const chr::year_month_day date{d};
        const int y = int(date.year()), m = int(unsigned(date.month())),
                  dd = int(unsigned(date.day()));

        const int weekday = GetWeekDay(y, m, dd);
        // The weekday steps through 1 to 7, and previous % 7 + 1 wraps 7 back to 1.
        QCOMPARE(weekday, previousWeekday % 7 + 1);
        previousWeekday = weekday;

        const LunarDay lunarDay = GregorianToLunarDay(y, m, dd);
        const LunarDate lunar = lunarDay.Date;
        QCOMPARE(GregorianToLunar(y, m, dd), lunar);
        QCOMPARE(OffsetToLunar(offset), lunar);
        QCOMPARE(OffsetToLunarDay(offset), lunarDay);
        // And back: every day of the lunar years the tables cover.
        if (lunar.Year >= FirstLunarYear)
            QCOMPARE(LunarToOffset(lunarDay), offset);
        if (lunar.Day == 1) {
            // A new month: the next number, the same number (leap month), or a new year.
            QVERIFY2(previous.Day == previousMonthLength, qPrintable(QString::number(offset)));
            const bool nextMonth = lunar.Year == previous.Year && lunar.Month == previous.Month + 1;
            const bool leapMonth = lunar.Year == previous.Year && lunar.Month == previous.Month &&
                                   GetLeapMonth(lunar.Year) == lunar.Month;
            const bool newYear =
                lunar.Year == previous.Year + 1 && lunar.Month == 1 && previous.Month == 12;
            QVERIFY(nextMonth || leapMonth || newYear);
            const uint32_t lengths = GetLunarMonthDays(lunar.Year, lunar.Month);
            // The new month's length comes from the packed pair: the high half for a leap month,
            // the low half otherwise.
            previousMonthLength = leapMonth ? int(lengths >> 16) : int(lengths & 0xFFFF);
            QVERIFY(previousMonthLength == 29 || previousMonthLength == 30);
            inLeapMonth = leapMonth;
        } else {
            QCOMPARE(lunar.Year, previous.Year);
            QCOMPARE(lunar.Month, previous.Month);
            QCOMPARE(lunar.Day, previous.Day + 1);
        }
        // The flag says what the walk counted: the second month of the same number.
        QCOMPARE(lunarDay.LeapMonth, inLeapMonth);
        const DayCell cell = MakeDayCell(y, m, dd);
        QCOMPARE(cell.LeapMonth, inLeapMonth);
        QCOMPARE(cell.Lunar.starts_with("闰"), inLeapMonth && lunar.Day == 1);
        previous = lunar;
        ++yearDays[lunar.Year];

        const int term = GetSolarTerm(y, m, dd);
        if (term != 0) {
            ++termDays;
            // The first term of Gregorian month m is number 2m - 1 and the second is 2m. For
            // example, 立春 on 2024-02-04 is 3 and 雨水 on 2024-02-19 is 4.
            QVERIFY((dd >= 3 && dd <= 9) || (dd >= 18 && dd <= 24));
            QCOMPARE(term, dd < 15 ? 2 * m - 1 : 2 * m);
        }
        // At midnight, GetSolarTermName must be empty exactly on the days without a term.
        QCOMPARE(q(GetSolarTermName(chr::local_days{d.time_since_epoch()})).isEmpty(), term == 0);

        // GanZhi: the day's pair counts on every day; the month's on the day of
        // each 节 (the odd terms) and on no other day; the year's on 立春.
        const int dayPair = GetDayGanZhi(y, m, dd);
        QCOMPARE(dayPair, (previousDayPair + 1) % 60);
        previousDayPair = dayPair;
        const int monthPair = GetMonthGanZhi(y, m, dd);
        // The odd terms start the month pairs. Term 0 is even, so an ordinary day must keep the
        // previous day's month pair.
        const bool jie = term % 2 == 1;
        QCOMPARE(monthPair, jie ? (previousMonthPair + 1) % 60 : previousMonthPair);
        monthPairChanges += monthPair != previousMonthPair;
        previousMonthPair = monthPair;
        const int yearPair = GetYearGanZhiOfDate(y, m, dd);
        // The year pair moves only on term 3, which is 立春.
        QCOMPARE(yearPair, term == 3 ? (previousYearPair + 1) % 60 : previousYearPair);
        previousYearPair = yearPair;
        if (term == 3) {
            // The month from 立春: 丙寅 in a year of 甲 or 己, two stems on for each next stem.
            QCOMPARE(monthPair % 12, 2);
            QCOMPARE(monthPair % 10, (yearPair % 5 * 2 + 2) % 10);
        }

        // Lunar festivals: each on its day of an ordinary month; 除夕 on the
        // last day of the year, the day before 春节.
        const QString festival = q(GetLunarFestivalName(lunarDay));
        QCOMPARE(q(cell.LunarFestivalName), festival);
        QString expected;
        for (const LunarFestival& f : LunarFestivals) {
            if (!inLeapMonth && f.Month == lunar.Month && f.Day == lunar.Day) {
                expected = f.Name;
            }
        }
        // On the last day this looks ahead to 2051-01-01, which is still inside the tables. 除夕 is
        // the day before lunar 1/1, which covers twelfth months of both 29 and 30 days.
        const LunarDate tomorrow = OffsetToLunar(offset + 1); // the tables reach 2051-02-10
        if (tomorrow.Month == 1 && tomorrow.Day == 1) {
            expected = NewYearsEveName;
        }
        QCOMPARE(festival, expected);
        if (previousWasNewYearsEve) {
            QCOMPARE(festival, QString("春节"));
        }
        previousWasNewYearsEve = festival == NewYearsEveName;
        if (!festival.isEmpty()) {
            ++festivalsOfYear[{lunar.Year, festival}];
        }
        // The cell's name: a lunar festival first, then a kept festival, then the term.
        const std::string kept = GetKeptFestivalName(m, dd);
        // The name is chosen in this order: the lunar festival if there is one, then the widely
        // kept festival of the Gregorian day, then the term.
        QCOMPARE(cell.Name, !cell.LunarFestivalName.empty() ? cell.LunarFestivalName
                            : !kept.empty()                 ? kept
                                                            : cell.Term);
    }
    // 54787 days is 150 × 365 plus the 37 leap days from 1904 to 2048.
    QCOMPARE(offset, 54787);
    // Twenty-four terms a year over 150 years, each on exactly one day, and one month-pair change
    // for each odd term.
    QCOMPARE(termDays, 150 * 24);
    QCOMPARE(monthPairChanges, 150 * 12);
    QCOMPARE(previous, (LunarDate{2050, 11, 18}));
    // Only lunar 1901 to 2049 lie whole inside the range; lunar 2050 is cut off at its eleventh
    // month, day 18.
    for (int year = 1901; year <= 2049; ++year) {
        QCOMPARE(yearDays[year], GetLunarYearDays(year));
        QVERIFY(GetLunarYearDays(year) >= 353 && GetLunarYearDays(year) <= 385);
        // A year has more than 370 days exactly when it has a leap month, which adds 29 or 30 days
        // to about 354.
        QCOMPARE(GetLunarYearDays(year) > 370, GetLeapMonth(year) != 0);
        // Every lunar festival once in every lunar year that the range holds whole.
        for (const LunarFestival& f : LunarFestivals) {
            const int days = festivalsOfYear[{year, QString(f.Name)}];
            QVERIFY2(days == 1, f.Name);
        }
        const int newYearsEves = festivalsOfYear[{year, QString(NewYearsEveName)}];
        QCOMPARE(newYearsEves, 1);
    }
    // Lunar 1900 contributes the 49 days from 1901-01-01 to 1901-02-18.
    QCOMPARE(yearDays[1900], 49);
    int leapYears = 0;
    for (int year = 1901; year <= 2050; ++year) {
        leapYears += GetLeapMonth(year) != 0;
    }
    QCOMPARE(leapYears, 55);
}

void TestCalendar::lunarDaysThatDoNotExist_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");
    // 2023 has a leap second month, 2024 none; 2024's first month has 29 days.
    QTest::newRow("a leap month the year lacks") << 2024 << 2 << 1 << true;
    QTest::newRow("the 30th of a 29-day month") << 2024 << 1 << 30 << false;
    QTest::newRow("day 0") << 2023 << 2 << 0 << true;
    QTest::newRow("before the tables") << 1900 << 12 << 1 << false;
    QTest::newRow("after the tables") << 2051 << 1 << 1 << false;
}

void TestCalendar::lunarDaysThatDoNotExist() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QVERIFY_THROWS_EXCEPTION(CalendarError, LunarToOffset({{year, month, day}, leap}));
}

// The tests run under QCoreApplication without a GUI. The moc include is needed because
// TestCalendar is a Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_ucalendar.moc"
