/*
 * Turns the arguments of the terminal calendar into text: either a month grid or one tab-separated
 * line per date, built from the calendar's day cells, lunar conversions and holiday table.
 * RunTerminalCalendar checks the arguments in a fixed order. The parsers and checks throw
 * UsageError on any bad one, and it turns that into exit status 2 with a single line on stderr. It
 * then finds the data directory through DataDirFromEnvironment and loads the holidays with
 * LoadHolidays. RenderMonth or RenderTsv build their whole output in a string stream, so nothing
 * reaches Out until every argument has been checked. Widths are counted in terminal columns by
 * DisplayWidth, which counts each wide character as two, so the Chinese texts line up.
 */
#include "UTerminalCalendar.h"

#include "UCalendar.h"
#include "UDayCell.h"

#include <charconv>
#include <fstream>
#include <ostream>
#include <sstream>

namespace chr = std::chrono;

// The full help. It is printed only for a lone --help or -h; every usage error prints the shorter
// Accepted line instead.
const char* const TerminalUsage =
    "usage: vorncal [YEAR MONTH]        print a month (1901-2050, 1-12; default: this month)\n"
    "       vorncal --tsv FROM TO       one tab-separated line per date, FROM and TO as "
    "yyyy-mm-dd\n"
    "       vorncal notes [--today | --date D | --from D --to D] [FILE]  list the notes\n"
    "                                   (default: the notes file of the calendar)\n"
    "       vorncal notes add --title T --time HH:MM [--date YYYY-MM-DD] [--remind]\n"
    "                         [--content C] [--repeat R] [--until D] [--lead L]\n"
    "                         [--file FILE]   add or update a note\n"
    "       vorncal notes delete --title T [--date YYYY-MM-DD] [--file FILE]   delete one\n"
    "       vorncal export [--from D] [--to D] [--lunar-dates] [--file NOTES] [FILE]\n"
    "                                   the notes as iCalendar\n"
    "       vorncal import [--file NOTES] FILE   the events of an iCalendar file as notes\n"
    "       vorncal sync [--status | --off] [--file NOTES]   sync with a CalDAV server\n"
    "       vorncal sync --setup URL --user NAME --password-stdin [--calendar NAME]\n"
    "       vorncal --help              print this help\n"
    "\n"
    "A month shows for each day: its number with 休 (a day off of an official holiday)\n"
    "or 班 (a weekend day made a working day); the lunar day, or the lunar month on its\n"
    "first day (闰 before a leap month); the festival or, without one, the solar term.\n"
    "\n"
    "--tsv fields: 1 date, 2 lunar year, 3 lunar month, 4 lunar day, 5 lunar text,\n"
    "6 solar term, 7 Gregorian festival, 8 GanZhi name of the year, 9 weekday (1 =\n"
    "Sunday), 10 leap month (1 or 0), 11 lunar festival, 12 official day (休, 班 or\n"
    "empty), 13 GanZhi of the month, 14 GanZhi of the day.\n"
    "\n"
    "Official holidays are compiled in for 2004-2026. Holidays.txt in the data\n"
    "directory ($XDG_DATA_HOME/VORNCalendar or ~/.local/share/VORNCalendar) adds or\n"
    "corrects years, one line per day: date, 休 or 班, and the holiday's name,\n"
    "separated by tabs, e.g. \"2027-01-01<TAB>休<TAB>元旦\"; # starts a comment. The lines\n"
    "of a year replace that year's compiled-in days (25-31 December count to the next\n"
    "year). A line that cannot be read is reported on stderr and skipped.\n"
    "\n"
    "notes add writes into the day of --date (default today): a note of that day\n"
    "whose title equals T, ignoring case, gets the new time, reminder and content;\n"
    "otherwise a new note is added. notes delete removes the first note of that day\n"
    "whose title equals T, ignoring case. Both take the notes file's lock and check\n"
    "what they write, as the calendar window does, so they are safe beside it. Exit\n"
    "status: 0 when the file holds the change, 1 when it could not be read or\n"
    "written or holds no such note to delete (the file is then unchanged; one line\n"
    "on stderr says why), 2 for bad arguments. \"vorncal notes --help\" says more.\n"
    "\n"
    "export writes every note, or those falling on a day from --from to --to, as an\n"
    "iCalendar file (standard output without FILE); import adds the events of FILE\n"
    "as notes, updating those imported before (same UID), and prints 新增, 更新 and\n"
    "未变 counts and what it could not carry. \"vorncal export --help\" says more.\n"
    "\n"
    "sync runs one two-way sync of the notes with a calendar on a CalDAV server, set\n"
    "up once with --setup (the password read from standard input); --status tells\n"
    "how the last sync went. \"vorncal sync --help\" says more.\n";

namespace {

// Seven of these make the 70 columns over which the month title is centred. The 休 or 班 mark sits
// in columns 7 and 8 of a cell.
constexpr int CellWidth = 10; // terminal columns per weekday column
// Appended after a semicolon to every usage error, so each error stays a single line on stderr.
constexpr const char* Accepted =
    "expected: vorncal [YEAR MONTH] | vorncal --tsv FROM TO (yyyy-mm-dd, 1901-01-01 to "
    "2050-12-31) | vorncal notes [--today] [FILE] | vorncal notes add|delete ... | vorncal "
    "export|import|sync ... | "
    "vorncal --help";

// Thrown by the parsers and checks, and caught only in RunTerminalCalendar, which maps it to exit
// status 2. What holds the reason without the program name.
struct UsageError {
    std::string What;
};

// Pads by display width, not by bytes, and the odd column goes to the right. For "日" (width 2) in
// 10 columns: pad 8, so 4 spaces on each side. A text as wide as Width or wider comes back
// unchanged and is never cut.
std::string Centered(const std::string& Text, int Width) {
    const int pad = Width - DisplayWidth(Text);
    if (pad <= 0) {
        return Text;
    }
    const int left = pad / 2;
    return std::string(static_cast<size_t>(left), ' ') + Text +
           std::string(static_cast<size_t>(pad - left), ' ');
}

// Drops only trailing spaces, so the padding of the last column leaves no blanks at the end of a
// printed line.
std::string TrimRight(std::string Line) {
    while (!Line.empty() && Line.back() == ' ') {
        Line.pop_back();
    }
    return Line;
}

// Empty text counts as not all digits, so an empty argument fails as a number or as a date part. A
// sign such as "+5" fails here too.
bool AllDigits(const std::string& Text) {
    if (Text.empty()) {
        return false;
    }
    for (char c : Text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// from_chars reports a value too large for int, such as "99999999999", as an error, and that falls
// through to the same UsageError as non-digits. Leading zeros are accepted: "007" gives 7.
int ParseNumber(const std::string& Text, const char* What) {
    int value = 0;
    if (AllDigits(Text)) {
        const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
        if (ec == std::errc() && end == Text.data() + Text.size()) {
            return value;
        }
    }
    throw UsageError{std::string(What) + " '" + Text + "' is not a number"};
}

// The one range accepted for dates. It matches the 1901 to 2050 that CheckMonth holds years to.
constexpr chr::year_month_day FirstDay{chr::year{1901}, chr::January, chr::day{1}};
constexpr chr::year_month_day LastDay{chr::year{2050}, chr::December, chr::day{31}};

// "yyyy-mm-dd", four, two and two digits.
chr::year_month_day ParseDate(const std::string& Text) {
    // The shape is checked before stoi runs, so stoi only ever sees plain digits and cannot throw.
    // "2024-2-5" fails here as a bad shape, not as a missing date.
    const bool shaped = Text.size() == 10 && Text[4] == '-' && Text[7] == '-' &&
                        AllDigits(Text.substr(0, 4)) && AllDigits(Text.substr(5, 2)) &&
                        AllDigits(Text.substr(8, 2));
    if (!shaped) {
        throw UsageError{"date '" + Text + "' is not of the form yyyy-mm-dd"};
    }
    const chr::year_month_day date{chr::year{std::stoi(Text.substr(0, 4))},
                                   chr::month{static_cast<unsigned>(std::stoi(Text.substr(5, 2)))},
                                   chr::day{static_cast<unsigned>(std::stoi(Text.substr(8, 2)))}};
    // ok() refuses days the month lacks: 2023-02-29 is refused here, while 2024-02-29 passes.
    if (!date.ok()) {
        throw UsageError{"date " + Text + " does not exist"};
    }
    if (date < FirstDay || date > LastDay) {
        throw UsageError{"date " + Text + " is outside 1901-01-01 to 2050-12-31"};
    }
    return date;
}

// The year is checked before the month, so "3000 13" reports the year.
void CheckMonth(int Year, int Month) {
    if (Year < 1901 || Year > 2050) {
        throw UsageError{"year " + std::to_string(Year) + " is outside 1901 to 2050"};
    }
    if (Month < 1 || Month > 12) {
        throw UsageError{"month " + std::to_string(Month) + " is outside 1 to 12"};
    }
}

// year_month_day holds its parts as wrapped and unsigned values; these helpers give the plain ints
// that the calendar functions take.
int YearOf(chr::year_month_day Date) {
    return static_cast<int>(Date.year());
}
int MonthOf(chr::year_month_day Date) {
    return static_cast<int>(static_cast<unsigned>(Date.month()));
}
int DayOf(chr::year_month_day Date) {
    return static_cast<int>(static_cast<unsigned>(Date.day()));
}

} // namespace

// Decodes UTF-8 by hand. The lead byte gives the length: below 0x80 one byte, below 0xE0 two,
// below 0xF0 three, otherwise four. Its payload bits are masked by 0x7F >> length, and each
// following byte adds six bits. "休" is three bytes and counts 2 columns. A sequence cut off at the
// end stops at the bound on k, and i then moves past the string, which ends the loop.
int DisplayWidth(const std::string& Text) {
    int width = 0;
    for (size_t i = 0; i < Text.size();) {
        const auto lead = static_cast<unsigned char>(Text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < Text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(Text[i + k]) & 0x3F);
        }
        // East Asian wide: Hangul Jamo, CJK symbols and ideographs, full-width forms.
        const bool wide =
            (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
            (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
            (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
            (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
        width += wide ? 2 : 1;
        i += length;
    }
    return width;
}

// On Windows the directory is fixed and both variables are ignored. Elsewhere an unset or empty
// XDG_DATA_HOME falls back to HOME/.local/share. With neither set, the empty path returned makes
// LoadHolidays use the compiled-in table alone.
std::filesystem::path DataDirFromEnvironment(const char* XdgDataHome, const char* Home) {
#ifdef _WIN32
    (void)XdgDataHome;
    (void)Home;
    return "C:/VORNCalendar";
#else
    if (XdgDataHome != nullptr && *XdgDataHome != '\0') {
        return std::filesystem::path(XdgDataHome) / "VORNCalendar";
    }
    if (Home != nullptr && *Home != '\0') {
        return std::filesystem::path(Home) / ".local/share/VORNCalendar";
    }
    return {};
#endif
}

// Every failure ends in the compiled-in table, so a calendar always has holidays. A missing file
// is silent. A file that exists but cannot be opened, or is a directory, gets one line on Err. A
// readable file is read on top of the compiled-in table, and each problem ReadHolidayFile reports
// is printed as its own line.
THolidayTable LoadHolidays(const std::filesystem::path& DataDir, std::ostream& Err) {
    if (DataDir.empty()) {
        return THolidayTable::Compiled();
    }
    const std::filesystem::path path = DataDir / "Holidays.txt";
    std::error_code error;
    // The error_code overload keeps a failed check from throwing; such an error returns false and
    // is treated like a missing file.
    if (!std::filesystem::exists(path, error)) {
        return THolidayTable::Compiled();
    }
    std::ifstream in(path, std::ios::binary);
    // A directory is refused even when opening it as a stream succeeded.
    if (!in || std::filesystem::is_directory(path, error)) {
        Err << "vorncal: " << path.string() << ": cannot be read; the compiled-in holidays apply\n";
        return THolidayTable::Compiled();
    }
    HolidayFileResult result = ReadHolidayFile(in, path.string(), THolidayTable::Compiled());
    for (const HolidayFileProblem& problem : result.Problems) {
        Err << "vorncal: " << problem.Message << '\n';
    }
    return std::move(result.Table);
}

// Lays out six weeks, Sunday first: a centred title with the GanZhi year name, a weekday header,
// then three text lines per week (day number, lunar text, festival or term). Six weeks always
// suffice, since day 1 falls in column 0 to 6 and a month has at most 31 days: 6 + 31 = 37 of 42
// cells. Empty weeks still print as blank lines, so every month is 20 lines. MarkDay is a day of
// this month.
std::string RenderMonth(int Year, int Month, std::optional<int> MarkDay,
                        const THolidayTable& Holidays) {
    std::ostringstream out;
    const std::string title =
        std::to_string(Year) + "年" + std::to_string(Month) + "月  " + GetGanZhiYearName(Year);
    out << TrimRight(Centered(title, 7 * CellWidth)) << '\n';
    std::string header;
    for (const char* name : {"日", "一", "二", "三", "四", "五", "六"}) {
        header += Centered(name, CellWidth);
    }
    out << TrimRight(header) << '\n';

    const int first = GetWeekDay(Year, Month, 1) - 1; // column of day 1, [0, 6]
    const int days = GetMonthDays(Year, Month);
    for (int row = 0; row < 6; ++row) {
        std::string lines[3];
        for (int column = 0; column < 7; ++column) {
            // Day number for this slot. With day 1 in column 3, row 0 column 0 gives -2 and row 1
            // column 0 gives 5. Values outside 1 to days stay blank cells of ten spaces.
            const int day = row * 7 + column - first + 1;
            std::string texts[3];
            OfficialMark mark = OfficialMark::None;
            if (day >= 1 && day <= days) {
                const DayCell cell = MakeDayCell(Year, Month, day, Holidays);
                texts[0] = cell.Day;
                texts[1] = cell.Lunar;
                texts[2] = cell.Name;
                mark = cell.Mark;
            }
            for (int k = 0; k < 3; ++k) {
                std::string text = Centered(texts[k], CellWidth);
                // For day 15 the centred cell "    15    " is cut to 7 columns, "    15 ". The
                // two-column mark and a space then bring it back to 10 columns.
                if (k == 0 && mark != OfficialMark::None) {
                    // The number keeps its place; 休 or 班 takes columns 7 and 8.
                    text = text.substr(0, 7) + OfficialMarkText(mark) + " ";
                }
                // The reverse-video escapes wrap the whole padded cell on all three of its lines
                // and add no display width. Blank slots never match, because their day lies
                // outside 1 to days.
                if (MarkDay && *MarkDay == day) {
                    text = "\x1b[7m" + text + "\x1b[0m";
                }
                lines[k] += text;
            }
        }
        for (const std::string& line : lines) {
            out << TrimRight(line) << '\n';
        }
    }
    return out.str();
}

// One line per date from From to To, both included. It steps whole days through sys_days, so month
// and year ends need no special handling. The fields follow the order listed in TerminalUsage, and
// the weekday is GetWeekDay's count with 1 = Sunday.
std::string RenderTsv(chr::year_month_day From, chr::year_month_day To,
                      const THolidayTable& Holidays) {
    std::ostringstream out;
    // Sixteen bytes hold "yyyy-mm-dd" and its terminator, since ParseDate has already held years
    // to four digits.
    char iso[16];
    for (chr::sys_days d{From}; d <= chr::sys_days{To}; d += chr::days{1}) {
        const chr::year_month_day date{d};
        const int year = YearOf(date), month = MonthOf(date), day = DayOf(date);
        const LunarDate lunar = GregorianToLunar(year, month, day);
        const DayCell cell = MakeDayCell(year, month, day, Holidays);
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
        // GetHolidayName takes local_days. The same day count since the epoch is reused, so no
        // time zone shifts the date.
        out << iso << '\t' << lunar.Year << '\t' << lunar.Month << '\t' << lunar.Day << '\t'
            << cell.Lunar << '\t' << cell.Term << '\t'
            << GetHolidayName(chr::local_days{chr::sys_days{d}.time_since_epoch()}) << '\t'
            << GetGanZhiYearName(year) << '\t' << GetWeekDay(year, month, day) << '\t'
            << (cell.LeapMonth ? 1 : 0) << '\t' << cell.LunarFestivalName << '\t'
            << OfficialMarkText(cell.Mark) << '\t'
            << GetGanZhiName(GetMonthGanZhi(year, month, day)) << '\t'
            << GetGanZhiName(GetDayGanZhi(year, month, day)) << '\n';
    }
    return out.str();
}

// Arguments are taken in a fixed order. --help counts only when it is the sole argument; next, any
// other dash argument is refused; next, --tsv is accepted only in first place; otherwise there
// must be zero or two numbers for a month. Exit status is 0 after output, 1 when there are no
// arguments and today is out of range, and 2 for any UsageError.
int RunTerminalCalendar(const std::vector<std::string>& Args, const TerminalOptions& Options,
                        std::ostream& Out, std::ostream& Err) {
    try {
        if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
            Out << TerminalUsage;
            return 0;
        }
        for (const std::string& arg : Args) {
            // A negative number such as "-5" is refused here as an unknown option. A lone "-"
            // passes this check and fails later as a number.
            if (arg.size() > 1 && arg[0] == '-' && arg != "--tsv") {
                throw UsageError{"unknown option '" + arg + "'"};
            }
        }
        if (!Args.empty() && Args[0] == "--tsv") {
            if (Args.size() != 3) {
                throw UsageError{Args.size() < 3 ? "--tsv needs FROM and TO"
                                                 : "too many arguments after --tsv FROM TO"};
            }
            const chr::year_month_day from = ParseDate(Args[1]);
            const chr::year_month_day to = ParseDate(Args[2]);
            if (from > to) {
                throw UsageError{"FROM " + Args[1] + " is after TO " + Args[2]};
            }
            // Holidays are loaded only after both dates pass, so a usage error never reads the
            // data directory.
            Out << RenderTsv(from, to, LoadHolidays(Options.DataDir, Err));
            return 0;
        }
        // Reached only when --tsv is not first; anywhere else it is an error, not a year or a
        // month.
        for (const std::string& arg : Args) {
            if (arg == "--tsv") {
                throw UsageError{"--tsv must come first"};
            }
        }
        int year = YearOf(Options.Today);
        int month = MonthOf(Options.Today);
        if (Args.size() == 2) {
            year = ParseNumber(Args[0], "year");
            month = ParseNumber(Args[1], "month");
        } else if (Args.size() == 1) {
            throw UsageError{"a month needs YEAR and MONTH"};
        } else if (Args.size() > 2) {
            throw UsageError{"too many arguments"};
        } else if (year < 1901 || year > 2050) {
            Err << "vorncal: today lies outside 1901 to 2050; give YEAR and MONTH\n";
            return 1;
        }
        CheckMonth(year, month);
        std::optional<int> mark;
        // Only the month that holds today is marked, and only when Highlight is set.
        if (Options.Highlight && year == YearOf(Options.Today) && month == MonthOf(Options.Today)) {
            mark = DayOf(Options.Today);
        }
        Out << RenderMonth(year, month, mark, LoadHolidays(Options.DataDir, Err));
        return 0;
    } catch (const UsageError& error) {
        Err << "vorncal: " << error.What << "; " << Accepted << '\n';
        return 2;
    }
}
