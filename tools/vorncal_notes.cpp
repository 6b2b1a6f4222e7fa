#include "vorncal_notes.h"

#include "UClock.h"
#include "UNoteBook.h"
#include "UNoteRepeat.h"
#include "UNoteStore.h"
#include "UNotesFile.h"
#include "UPaths.h"
#include "UXmlDoc.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

const char Usage[] =
    "usage: vorncal notes [--today] [FILE]\n"
    "       vorncal notes --date YYYY-MM-DD [FILE]\n"
    "       vorncal notes --from YYYY-MM-DD --to YYYY-MM-DD [FILE]\n"
    "       vorncal notes add --title T --time HH:MM [--date YYYY-MM-DD] [--remind]\n"
    "                         [--content C] [--repeat R] [--until YYYY-MM-DD]\n"
    "                         [--lead L] [--file FILE]\n"
    "       vorncal notes delete --title T [--date YYYY-MM-DD] [--file FILE]\n"
    "\n"
    "Without a subcommand, lists the notes of every day (or only today's) from\n"
    "FILE, or from the notes file in the data directory, one line per note:\n"
    "title, time, reminder flag and content separated by tabs.\n"
    "With --date, or --from and --to, lists the notes that fall on those days,\n"
    "repeating notes on each day they repeat on, in order of day and time, one\n"
    "line per note and day: the day, title, time on that day, reminder flag,\n"
    "content and repeat (empty for a note that does not repeat), tab-separated.\n"
    "\n"
    "add writes a note into the day node of --date (today when not given), as\n"
    "the note editor does: a note of that day whose title equals T, ignoring\n"
    "case, gets the new time, flag and content; otherwise a new note is added.\n"
    "--remind sets its reminder; line breaks in C are dropped.\n"
    "--repeat R repeats the note: daily, weekly, monthly, yearly or lunar-yearly\n"
    "(or 每天, 每周, 每月, 每年, 农历每年; none stops a repeat); --until the last day\n"
    "it repeats on. --lead L reminds ahead of its time: 0, 5, 10 or 30 (minutes)\n"
    "or 1d (a day).\n"
    "delete removes the first note of that day whose title equals T, ignoring\n"
    "case.\n"
    "add and delete take the notes file's lock, so they are safe beside the\n"
    "running calendar and each other. Exit status: 0 when the file holds the\n"
    "change; 1 when the file could not be read or written, or holds no such\n"
    "note to delete (the file is then unchanged, and one line on stderr says\n"
    "why); 2 for bad arguments.\n";

// Backslash, tab, CR and LF inside a text would break the line format.
QString Escaped(const QString& Text) {
    QString Result;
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

int BadArguments(QTextStream& Err, const QString& Command, const QString& Why) {
    Err << "vorncal " << Command << ": " << Why << "\n" << Usage;
    Err.flush();
    return 2;
}

// yyyy-mm-dd with fixed digits, a real date.
std::optional<QDate> ParseDate(const QString& Text) {
    static const QRegularExpression Shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch M = Shape.match(Text);
    if (!M.hasMatch())
        return std::nullopt;
    const QDate Date(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt());
    if (!Date.isValid())
        return std::nullopt;
    return Date;
}

// hh:mm, hours 00 to 23, minutes 00 to 59 (one-digit hours are taken too).
std::optional<QString> ParseTime(const QString& Text) {
    static const QRegularExpression Shape(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch M = Shape.match(Text);
    if (!M.hasMatch())
        return std::nullopt;
    const int Hour = M.captured(1).toInt();
    const int Minute = M.captured(2).toInt();
    if (Hour > 23 || Minute > 59)
        return std::nullopt;
    return QString::asprintf("%02d:%02d", Hour, Minute);
}

std::optional<NoteRepeat> ParseRepeat(const QString& Text) {
    static const QHash<QString, NoteRepeat> Words = {
        {QStringLiteral("none"), NoteRepeat::None},
        {QStringLiteral("daily"), NoteRepeat::Daily},
        {QStringLiteral("weekly"), NoteRepeat::Weekly},
        {QStringLiteral("monthly"), NoteRepeat::Monthly},
        {QStringLiteral("yearly"), NoteRepeat::Yearly},
        {QStringLiteral("lunar-yearly"), NoteRepeat::LunarYearly}};
    if (const auto Found = Words.constFind(Text.toLower()); Found != Words.constEnd())
        return *Found;
    return RepeatFromWord(Text);
}

std::optional<int> ParseLead(const QString& Text) {
    if (Text == QLatin1String("1d"))
        return LeadDay;
    bool Ok = false;
    const int Minutes = Text.toInt(&Ok);
    if (Ok && (Minutes == 0 || Minutes == 5 || Minutes == 10 || Minutes == 30 || Minutes == LeadDay))
        return Minutes;
    return std::nullopt;
}

// The notes that fall on From..To, in order of day and time of day.
int ListDays(const QString& File, const QDate& From, const QDate& To, QTextStream& Out,
             QTextStream& Err) {
    XmlDocument Document;
    TNoteBook Book;
    QString Failure;
    const bool Ok = Book.Load(Document, File, true, &Failure);
    struct Line {
        QDate Day;
        QTime At;
        int Index;
    };
    QList<Line> Lines;
    for (int I = 0; I < Book.Notes().size(); ++I) {
        const TBookNote& Note = Book.Notes()[I];
        if (!Note.Day.isValid())
            continue;
        const QList<QDate> Days = Note.Repeats()
                                      ? NoteDaysBetween(Note.First(), Note.Extras, From, To)
                                      : (Note.Day >= From && Note.Day <= To ? QList<QDate>{Note.Day}
                                                                             : QList<QDate>{});
        for (const QDate& Day : Days)
            Lines.append({Day, Note.TimeOfDay(), I});
    }
    std::stable_sort(Lines.begin(), Lines.end(), [](const Line& A, const Line& B) {
        return A.Day != B.Day ? A.Day < B.Day : A.At < B.At;
    });
    for (const Line& L : Lines) {
        const TBookNote& Note = Book.Notes()[L.Index];
        // A repeat's time is that of the day it falls on.
        const QString Time =
            L.Day != Note.Day && L.At.isValid()
                ? L.Day.toString(QStringLiteral("yyyy-MM-dd ")) + L.At.toString(QStringLiteral("hh:mm"))
                : Note.Time();
        Out << L.Day.toString(QStringLiteral("yyyy-MM-dd")) << '\t' << Escaped(Note.Title()) << '\t'
            << Escaped(Time) << '\t' << Escaped(Note.Flag()) << '\t' << Escaped(Note.Content())
            << '\t' << RepeatWord(Note.Extras.Repeat) << '\n';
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
    bool OptionsDone = false;
    QString File;
    std::optional<QDate> From, To;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args.at(I);
        if (!OptionsDone && (Arg == QLatin1String("--date") || Arg == QLatin1String("--from") ||
                             Arg == QLatin1String("--to"))) {
            if (I + 1 >= Args.size())
                return BadArguments(Err, QStringLiteral("notes"), Arg + QStringLiteral(" needs a date"));
            const auto Day = ParseDate(Args.at(++I));
            if (!Day)
                return BadArguments(Err, QStringLiteral("notes"),
                                    Arg + QStringLiteral(" takes a date as YYYY-MM-DD, not ") +
                                        Args.at(I));
            if (Arg != QLatin1String("--to"))
                From = Day;
            if (Arg != QLatin1String("--from"))
                To = Day;
        } else if (!OptionsDone && Arg == QLatin1String("--today")) {
            TodayOnly = true;
        } else if (!OptionsDone && (Arg == QLatin1String("--help") || Arg == QLatin1String("-h"))) {
            Out << Usage;
            Out.flush();
            return 0;
        } else if (!OptionsDone && Arg == QLatin1String("--")) {
            OptionsDone = true;
        } else if (!OptionsDone && Arg.startsWith(QLatin1Char('-')) && Arg != QLatin1String("-")) {
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("unknown option ") + Arg);
        } else if (File.isEmpty()) {
            File = Arg;
        } else {
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("more than one FILE given"));
        }
    }
    if (File.isEmpty())
        File = Paths::NotesFile();
    if (From || To) {
        if (!From || !To)
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("--from and --to go together"));
        if (*To < *From)
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("--to lies before --from"));
        if (TodayOnly)
            return BadArguments(Err, QStringLiteral("notes"),
                                QStringLiteral("--today goes with no date"));
        return ListDays(File, *From, *To, Out, Err);
    }

    XmlDocument Document;
    QString Failure;
    const bool Ok = ReadNotes(
        Document, File, TodayOnly, true,
        [&Out](const NoteRecord& Note) {
            QStringList Texts;
            for (const QString& Text : Note.Texts)
                Texts << Escaped(Text);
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

// "add" and "delete": options, then one edit through the save path.
int ChangeNote(const QString& Verb, const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    const QString Command = QStringLiteral("notes ") + Verb;
    const bool Adding = Verb == QLatin1String("add");
    std::optional<QString> Title, Time, Content, Date, File, Repeat, Until, Lead;
    bool Remind = false;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args.at(I);
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h")) {
            Out << Usage;
            Out.flush();
            return 0;
        }
        if (Adding && Arg == QLatin1String("--remind")) {
            Remind = true;
            continue;
        }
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
        if (!Target)
            return BadArguments(Err, Command,
                                Arg.startsWith(QLatin1Char('-'))
                                    ? QStringLiteral("unknown option ") + Arg
                                    : QStringLiteral("unexpected argument ") + Arg);
        if (I + 1 >= Args.size())
            return BadArguments(Err, Command, Arg + QStringLiteral(" needs a value"));
        if (Target->has_value())
            return BadArguments(Err, Command, Arg + QStringLiteral(" given twice"));
        *Target = Args.at(++I);
    }
    if (!Title || Title->isEmpty())
        return BadArguments(Err, Command, QStringLiteral("--title T is required (标题不能为空)"));
    if (Title->size() > NoteTextLimit() || (Content && Content->size() > NoteTextLimit()))
        return BadArguments(Err, Command,
                            QStringLiteral("the title or content is longer than %1 characters")
                                .arg(NoteTextLimit()));
    QDate Day = Clock::Now().date();
    if (Date) {
        const auto Parsed = ParseDate(*Date);
        if (!Parsed)
            return BadArguments(Err, Command,
                                QStringLiteral("--date takes a date as YYYY-MM-DD, not ") + *Date);
        Day = *Parsed;
    }
    NoteEdit Edit;
    Edit.After.Title = *Title;
    if (Adding) {
        if (!Time)
            return BadArguments(Err, Command, QStringLiteral("--time HH:MM is required"));
        const auto Parsed = ParseTime(*Time);
        if (!Parsed)
            return BadArguments(
                Err, Command, QStringLiteral("--time takes a time of day as HH:MM, not ") + *Time);
        Edit.What = NoteEdit::Kind::SetByTitle;
        Edit.After.Time = Day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + *Parsed;
        Edit.After.Flag = Remind ? QStringLiteral("是") : QStringLiteral("否");
        // As the editor does: the content's line breaks are dropped.
        Edit.After.Content =
            Content.value_or(QString()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        NoteExtras Extras;
        // A new note gets an identity; one that is there keeps its own.
        Extras.Uid = NewNoteUid();
        if (Repeat) {
            const auto Parsed = ParseRepeat(*Repeat);
            if (!Parsed)
                return BadArguments(Err, Command,
                                    QStringLiteral("--repeat takes daily, weekly, monthly, yearly, "
                                                   "lunar-yearly or none, not ") +
                                        *Repeat);
            Extras.Repeat = *Parsed;
        }
        if (Until) {
            const auto Parsed = ParseDate(*Until);
            if (!Parsed)
                return BadArguments(Err, Command,
                                    QStringLiteral("--until takes a date as YYYY-MM-DD, not ") +
                                        *Until);
            if (Extras.Repeat == NoteRepeat::None)
                return BadArguments(Err, Command, QStringLiteral("--until needs --repeat"));
            if (*Parsed < Day)
                return BadArguments(Err, Command, QStringLiteral("--until lies before the note's day"));
            Extras.Until = *Parsed;
        }
        if (Lead) {
            const auto Parsed = ParseLead(*Lead);
            if (!Parsed)
                return BadArguments(Err, Command,
                                    QStringLiteral("--lead takes 0, 5, 10, 30 or 1d, not ") + *Lead);
            Extras.LeadMinutes = *Parsed;
        }
        // Without any of them a note that is there keeps its repeat and lead.
        if (Repeat || Until || Lead)
            Edit.Extras = Extras;
    } else {
        Edit.What = NoteEdit::Kind::RemoveByTitle;
    }
    const StoreResult Result = EditDay(File.value_or(Paths::NotesFile()), Day, {Edit});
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

int RunNotesCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    if (!Args.isEmpty() &&
        (Args.first() == QLatin1String("add") || Args.first() == QLatin1String("delete")))
        return ChangeNote(Args.first(), Args.mid(1), Out, Err);
    return ListNotes(Args, Out, Err);
}

int RunNotesCommand(const QStringList& Args) {
    QTextStream Out(stdout);
    QTextStream Err(stderr);
    return RunNotesCommand(Args, Out, Err);
}
