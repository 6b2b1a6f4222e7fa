/*
 * Implements "vorncal notes", which lists notes or changes one note. Without a subcommand,
 * ListNotes either reads the records of the notes file through ReadNotes, or, with --date or
 * --from/--to, walks the days through a TNoteBook so that repeating notes show on each day they
 * fall on. "add" and "delete" are handled by ChangeNote, which turns the options into one NoteEdit
 * and hands it to EditDay. Every printed text goes through Escaped, so each note stays one
 * tab-separated line. Argument errors print a reason and the usage and give 2; read or write
 * failures print one line and give 1.
 */
#include "vorncal_notes.h"

#include "UClock.h"
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "UNotesFile.h"
#include "UPaths.h"
#include "UXmlDoc.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// Shown by --help, returned by NotesUsage and appended to every bad-arguments message, so what it
// says about options has to match the parsers below.
const char Usage[] =
    "usage: vorncal notes [--today | --date YYYY-MM-DD | --from YYYY-MM-DD --to YYYY-MM-DD]\n"
    "                     [FILE]\n"
    "       vorncal notes add --title T --time HH:MM [--date YYYY-MM-DD] [--remind]\n"
    "                         [--content C] [--repeat R] [--until YYYY-MM-DD]\n"
    "                         [--lead L] [--file FILE]\n"
    "       vorncal notes delete --title T [--date YYYY-MM-DD] [--file FILE]\n"
    "\n"
    "Without a subcommand, lists the notes of every day (or only today's) from\n"
    "FILE, or from the notes file in the data directory, one line per note:\n"
    "title, time, reminder flag and content separated by tabs.\n"
    "--date lists the notes that fall on that day, repeating notes of earlier\n"
    "days included; --from and --to those of every day of the range, each line\n"
    "led by its day (yyyy-mm-dd and a tab), a repeating note on each of its days.\n"
    "\n"
    "add writes a note into the day node of --date (today when not given), as\n"
    "the note editor does: a note of that day whose title equals T, ignoring\n"
    "case, gets the new time, flag and content; otherwise a new note is added.\n"
    "--remind sets its reminder; line breaks in C are dropped.\n"
    "--repeat R makes it repeat from its day: daily (每天), weekly (每周), monthly\n"
    "(每月, on the month's last day where it is shorter), yearly (每年, 29 February\n"
    "on the 28th in common years), lunar (农历每年, on its lunar month and day) or\n"
    "none; --until is the last day it may fall on; --lead L reminds L minutes\n"
    "ahead (0, 5, 10 or 30) or a day ahead (1d). Given any of them, the note's\n"
    "repeat, end and lead are these (the others none).\n"
    "delete removes the first note of that day whose title equals T, ignoring\n"
    "case.\n"
    "add and delete take the notes file's lock, so they are safe beside the\n"
    "running calendar and each other. Exit status: 0 when the file holds the\n"
    "change; 1 when the file could not be read or written, or holds no such\n"
    "note to delete (the file is then unchanged, and one line on stderr says\n"
    "why); 2 for bad arguments.\n";

// Backslash, tab, CR and LF inside a text would break the line format.
QString Escaped(const QString& Text) {
    // Backslash is escaped as well, so the output can be read back without ambiguity: a real line
    // break prints as backslash then n, while a text that holds a backslash and then n prints as
    // two backslashes and then n.
    QString Result;
    // The input size is only a lower bound, because each escaped character adds one more.
    Result.reserve(Text.size());
    for (const QChar C : Text) {
        switch (C.unicode()) {
        case '\\':
            Result += QLatin1String("\\\\");
            break;
        case '\t':
            Result += QLatin1String("\\t");
            break;
        case '\r':
            Result += QLatin1String("\\r");
            break;
        case '\n':
            Result += QLatin1String("\\n");
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

// Prints "vorncal <Command>: <Why>" followed by the whole usage text and returns exit status 2, so
// callers can return its result directly.
int BadArguments(QTextStream& Err, const QString& Command, const QString& Why) {
    Err << "vorncal " << Command << ": " << Why << "\n" << Usage;
    Err.flush();
    return 2;
}

// yyyy-mm-dd with fixed digits, a real date.
std::optional<QDate> ParseDate(const QString& Text) {
    // Static, so the pattern is compiled once per process. Each part needs exactly its number of
    // digits, so a one-digit month or day is rejected before any value is looked at.
    static const QRegularExpression Shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch M = Shape.match(Text);
    if (!M.hasMatch())
        return std::nullopt;
    // The shape alone lets through impossible values such as month 13 or a 30th of February; QDate
    // is invalid for those, and they are rejected below.
    const QDate Date(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt());
    if (!Date.isValid())
        return std::nullopt;
    return Date;
}

// hh:mm, hours 00 to 23, minutes 00 to 59 (one-digit hours are taken too).
std::optional<QString> ParseTime(const QString& Text) {
    // Allows one or two hour digits but exactly two minute digits, so "7:05" matches and "7:5"
    // does not.
    static const QRegularExpression Shape(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch M = Shape.match(Text);
    if (!M.hasMatch())
        return std::nullopt;
    const int Hour = M.captured(1).toInt();
    const int Minute = M.captured(2).toInt();
    // The pattern admits up to 99, so values such as "24:00" or "12:60" are rejected here instead.
    if (Hour > 23 || Minute > 59)
        return std::nullopt;
    // Normalises to two digits each, for example "7:05" becomes "07:05", which is the form stored
    // in the note's time text.
    return QString::asprintf("%02d:%02d", Hour, Minute);
}

// The notes of a day or of the days of a range, through the book of every
// note (so that repeating notes show on each of their days).
int ListDays(const QString& File, const QDate& From, const QDate& To, bool WithDay,
             QTextStream& Out, QTextStream& Err) {
    TNoteBook Book;
    XmlDocument Document;
    QString Failure;
    // The result is kept rather than acted on at once: the days are still walked and listed when
    // Load fails, and the failure is reported only after the output is flushed, still with status
    // 1.
    const bool Ok = Book.Load(Document, File, /*SkipSeed=*/true, &Failure);
    // Both ends are included, so From equal to To lists a single day.
    for (QDate Day = From; Day <= To; Day = Day.addDays(1)) {
        // NotesOn gives indexes into Notes(), and a repeating note's index comes back for every
        // day it falls on.
        for (int Index : Book.NotesOn(Day)) {
            QStringList Texts;
            for (const QString& Text : Book.Notes().at(Index).Texts)
                Texts << Escaped(Text);
            // The day prefix is written only for ranges; --date passes WithDay false.
            if (WithDay)
                Out << Day.toString(QStringLiteral("yyyy-MM-dd")) << '\t';
            Out << Texts.join(QLatin1Char('\t')) << '\n';
        }
    }
    Out.flush();
    if (!Ok) {
        Err << "vorncal notes: " << Failure.simplified() << '\n';
        Err.flush();
        return 1;
    }
    return 0;
}

int ListNotes(const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    bool TodayOnly = false;
    // After "--", every argument is taken as FILE, even one that starts with '-'.
    bool OptionsDone = false;
    QString File;
    std::optional<QString> Date, From, To;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args.at(I);
        std::optional<QString>* Target = nullptr;
        // Target points at whichever optional the next argument goes into, so the missing-value
        // and given-twice checks are shared by the three options.
        if (!OptionsDone && Arg == QLatin1String("--date"))
            Target = &Date;
        else if (!OptionsDone && Arg == QLatin1String("--from"))
            Target = &From;
        else if (!OptionsDone && Arg == QLatin1String("--to"))
            Target = &To;
        if (Target) {
            if (I + 1 >= Args.size())
                return BadArguments(Err, QStringLiteral("notes"),
                                    Arg + QStringLiteral(" 后面缺少值"));
            if (Target->has_value())
                return BadArguments(Err, QStringLiteral("notes"),
                                    Arg + QStringLiteral(" 给出了两次"));
            *Target = Args.at(++I);
        } else if (!OptionsDone && Arg == QLatin1String("--today")) {
            TodayOnly = true;
        } else if (!OptionsDone && (Arg == QLatin1String("--help") || Arg == QLatin1String("-h"))) {
            Out << Usage;
            Out.flush();
            return 0;
        } else if (!OptionsDone && Arg == QLatin1String("--")) {
            OptionsDone = true;
        } else if (!OptionsDone && Arg.startsWith(QLatin1Char('-')) && Arg != QLatin1String("-")) {
            return BadArguments(Err, QStringLiteral("notes"), QStringLiteral("未知选项 ") + Arg);
        } else if (File.isEmpty()) {
            File = Arg;
        } else {
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("只能给出一个文件 FILE"));
        }
    }
    if (File.isEmpty())
        File = Paths::NotesFile();
    // The three modes are counted with --from and --to as one, so any two together are rejected:
    // for example, --today with --date counts 1 + 1 = 2.
    if (int(TodayOnly) + int(Date.has_value()) + int(From.has_value() || To.has_value()) > 1)
        return BadArguments(Err, QStringLiteral("notes"),
                            QStringLiteral("--today、--date 与 --from/--to 不能同时使用"));
    // The indexes match Texts and Names: 0 is --date, 1 is --from and 2 is --to. An entry stays a
    // default QDate unless its option was given, and it is only read in that case.
    QDate Days[3];
    const std::optional<QString>* Texts[3] = {&Date, &From, &To};
    const char* Names[3] = {"--date", "--from", "--to"};
    // Every given date is checked for format before the pairing of --from and --to is checked.
    for (int I = 0; I < 3; ++I) {
        if (!Texts[I]->has_value())
            continue;
        const auto Parsed = ParseDate(**Texts[I]);
        if (!Parsed)
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("%1 需要 YYYY-MM-DD 格式的日期，而不是 %2")
                                    .arg(QLatin1String(Names[I]), **Texts[I]));
        Days[I] = *Parsed;
    }
    if (Date)
        return ListDays(File, Days[0], Days[0], false, Out, Err);
    if (From || To) {
        // Only one of --from and --to is rejected here, after whichever one was given has been
        // parsed.
        if (!From || !To)
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("--from 与 --to 须同时给出"));
        // The range must not run backward; equal days list one day, still with its prefix.
        if (Days[1] > Days[2])
            return BadArguments(Err, QStringLiteral("notes"), QStringLiteral("--from 晚于 --to"));
        return ListDays(File, Days[1], Days[2], true, Out, Err);
    }

    // The plain mode, with or without --today, reads the file's records directly and prints them
    // without a day prefix.
    XmlDocument Document;
    QString Failure;
    const bool Ok = ReadNotes(
        Document, File, TodayOnly, true,
        [&Out](const NoteRecord& Note) {
            QStringList Texts;
            for (const QString& Text : Note.Texts)
                Texts << Escaped(Text);
            // Each record's texts are joined by tabs in their stored order, which the usage gives
            // as title, time, reminder flag and content.
            Out << Texts.join(QLatin1Char('\t')) << '\n';
            // As the dialogs do: a group that lacks a field ends the walk
            // after its texts have been shown.
            for (int I = 0; I < 4; ++I)
                (void)Note.Field(I);
        },
        nullptr, &Failure);
    Out.flush();
    if (!Ok) {
        Err << "vorncal notes: " << Failure.simplified() << '\n';
        Err.flush();
        return 1;
    }
    return 0;
}

// --repeat's words, in English or as the file writes them.
std::optional<NoteRepeat> ParseRepeat(const QString& Text) {
    // The English words are tried first, so "none" and the others never reach RepeatFromWord.
    static const std::pair<const char*, NoteRepeat> Words[] = {
        {"none", NoteRepeat::None},     {"daily", NoteRepeat::Daily},
        {"weekly", NoteRepeat::Weekly}, {"monthly", NoteRepeat::Monthly},
        {"yearly", NoteRepeat::Yearly}, {"lunar", NoteRepeat::LunarYearly}};
    for (const auto& [Word, Repeat] : Words)
        if (Text == QLatin1String(Word))
            return Repeat;
    // An empty --repeat is rejected here instead of being passed to RepeatFromWord. Any other text
    // is looked up there, as the file writes it.
    if (Text.isEmpty())
        return std::nullopt;
    return RepeatFromWord(Text);
}

// --lead: 0, 5, 10, 30 (minutes) or 1d.
std::optional<int> ParseLead(const QString& Text) {
    // "1d" maps to LeadDay, the day-ahead lead.
    if (Text == QLatin1String("1d"))
        return LeadDay;
    // The comparison is an exact string match, so "05" or " 5" is rejected even though it names an
    // allowed number.
    for (int Lead : {0, 5, 10, 30})
        if (Text == QString::number(Lead))
            return Lead;
    return std::nullopt;
}

// "add" and "delete": options, then one edit through the save path.
int ChangeNote(const QString& Verb, const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    // Gives "notes add" or "notes delete", used as the prefix of every message.
    const QString Command = QStringLiteral("notes ") + Verb;
    const bool Adding = Verb == QLatin1String("add");
    std::optional<QString> Title, Time, Content, Date, File, Repeat, Until, Lead;
    bool Remind = false;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args.at(I);
        // --help anywhere prints the usage and exits 0. An error in an earlier argument has
        // already returned 2 by then.
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h")) {
            Out << Usage;
            Out.flush();
            return 0;
        }
        // --remind takes no value, so it is handled before the value options. For delete it falls
        // through and is reported as an unknown option.
        if (Adding && Arg == QLatin1String("--remind")) {
            Remind = true;
            continue;
        }
        // The options only add accepts are left unmatched for delete, so "delete --time" gets an
        // unknown-option error.
        std::optional<QString>* Target = nullptr;
        if (Arg == QLatin1String("--title"))
            Target = &Title;
        else if (Arg == QLatin1String("--date"))
            Target = &Date;
        else if (Arg == QLatin1String("--file"))
            Target = &File;
        else if (Adding && Arg == QLatin1String("--time"))
            Target = &Time;
        else if (Adding && Arg == QLatin1String("--content"))
            Target = &Content;
        else if (Adding && Arg == QLatin1String("--repeat"))
            Target = &Repeat;
        else if (Adding && Arg == QLatin1String("--until"))
            Target = &Until;
        else if (Adding && Arg == QLatin1String("--lead"))
            Target = &Lead;
        // An argument without a leading '-' is reported as an extra argument rather than as an
        // unknown option.
        if (!Target)
            return BadArguments(Err, Command,
                                Arg.startsWith(QLatin1Char('-'))
                                    ? QStringLiteral("未知选项 ") + Arg
                                    : QStringLiteral("多余的参数 ") + Arg);
        if (I + 1 >= Args.size())
            return BadArguments(Err, Command, Arg + QStringLiteral(" 后面缺少值"));
        if (Target->has_value())
            return BadArguments(Err, Command, Arg + QStringLiteral(" 给出了两次"));
        *Target = Args.at(++I);
    }
    // Both verbs need a non-empty title; it is the key that matching by title uses.
    if (!Title || Title->isEmpty())
        return BadArguments(Err, Command, QStringLiteral("缺少 --title T（标题不能为空）"));
    // Length is checked against NoteTextLimit before anything else, and content is measured before
    // its line breaks are removed.
    if (Title->size() > NoteTextLimit() || (Content && Content->size() > NoteTextLimit()))
        return BadArguments(Err, Command,
                            QStringLiteral("标题或内容超过 %1 个字符").arg(NoteTextLimit()));
    // The default day is the date of Clock::Now(), not read from the system clock here.
    QDate Day = Clock::Now().date();
    if (Date) {
        const auto Parsed = ParseDate(*Date);
        if (!Parsed)
            return BadArguments(
                Err, Command, QStringLiteral("--date 需要 YYYY-MM-DD 格式的日期，而不是 ") + *Date);
        Day = *Parsed;
    }
    NoteEdit Edit;
    Edit.After.Title = *Title;
    // Only add needs --time; delete matches by title alone.
    if (Adding) {
        if (!Time)
            return BadArguments(Err, Command, QStringLiteral("缺少 --time HH:MM（时间不能为空）"));
        const auto Parsed = ParseTime(*Time);
        if (!Parsed)
            return BadArguments(
                Err, Command,
                QStringLiteral("--time 需要 HH:MM 格式的时刻（00:00 至 23:59），而不是 ") + *Time);
        // Extras is attached only when at least one of the three options is given. The ones not
        // given then keep NoteExtras' defaults, which the usage describes as none.
        if (Repeat || Until || Lead) {
            NoteExtras Extras;
            // A new note gets an identity; one already there keeps its own.
            Extras.Uid = NewNoteUid();
            if (Repeat) {
                const auto Parsed = ParseRepeat(*Repeat);
                if (!Parsed)
                    return BadArguments(Err, Command,
                                        QStringLiteral("--repeat 只能是 none、daily、weekly、"
                                                       "monthly、yearly 或 lunar，而不是 ") +
                                            *Repeat);
                Extras.Repeat = *Parsed;
            }
            if (Until) {
                const auto Parsed = ParseDate(*Until);
                if (!Parsed)
                    return BadArguments(
                        Err, Command,
                        QStringLiteral("--until 需要 YYYY-MM-DD 格式的日期，而不是 ") + *Until);
                // --until needs a repeat other than none, so "--repeat none --until …" is rejected
                // too. This works because Extras.Repeat is set just above.
                if (Extras.Repeat == NoteRepeat::None)
                    return BadArguments(Err, Command,
                                        QStringLiteral("--until 须与 --repeat 同时使用"));
                // An end on the note's own day is allowed; only an earlier one is rejected.
                if (*Parsed < Day)
                    return BadArguments(Err, Command, QStringLiteral("--until 早于便签所在的日期"));
                Extras.Until = *Parsed;
            }
            if (Lead) {
                const auto Parsed = ParseLead(*Lead);
                if (!Parsed)
                    return BadArguments(
                        Err, Command,
                        QStringLiteral("--lead 只能是 0、5、10、30 或 1d，而不是 ") + *Lead);
                Extras.LeadMinutes = *Parsed;
            }
            Edit.Extras = Extras;
        }
        Edit.What = NoteEdit::Kind::SetByTitle;
        // The stored time joins the day and the normalised time with a space, for example
        // "yyyy-MM-dd 07:05".
        Edit.After.Time = Day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + *Parsed;
        // The reminder flag is stored as a word, not as a boolean.
        Edit.After.Flag = Remind ? QStringLiteral("是") : QStringLiteral("否");
        // As the editor does: the content's line breaks are dropped.
        Edit.After.Content =
            Content.value_or(QString()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    } else {
        Edit.What = NoteEdit::Kind::RemoveByTitle;
    }
    // The single edit goes through EditDay in a list, against --file or, without it, the default
    // notes file.
    const StoreResult Result = EditDay(File.value_or(Paths::NotesFile()), Day, {Edit});
    // Notices are printed whether or not the edit succeeded, ahead of any error line.
    for (const QString& Notice : Result.Notices)
        Err << "vorncal " << Command << ": " << Notice << '\n';
    if (!Result) {
        Err << "vorncal " << Command << ": " << Result.Error.simplified() << '\n';
        Err.flush();
        return 1;
    }
    Err.flush();
    return 0;
}

} // namespace

const char* NotesUsage() {
    return Usage;
}

// Only a first argument of exactly "add" or "delete" selects a subcommand. A file with one of
// those names can still be listed with "notes -- add", since the first argument is then "--".
int RunNotesCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    if (!Args.isEmpty() &&
        (Args.first() == QLatin1String("add") || Args.first() == QLatin1String("delete")))
        return ChangeNote(Args.first(), Args.mid(1), Out, Err);
    return ListNotes(Args, Out, Err);
}

// Binds the streams to the process's stdout and stderr; the other overload flushes them itself.
int RunNotesCommand(const QStringList& Args) {
    QTextStream Out(stdout);
    QTextStream Err(stderr);
    return RunNotesCommand(Args, Out, Err);
}
