/*
 * Runs the export and import commands on the notes file. ParseOptions turns the arguments into
 * Options; the command checks them and hands them to the iCalendar functions, whose StoreResult
 * decides the outcome. RunICalCommand opens Qt text streams on stdout and stderr and passes them
 * down, so every message goes through these streams. Exit status is 0 on success, 1 through Failed
 * when a file could not be read or written, and 2 through BadArguments for bad arguments. A --help
 * prints Usage and gives 0.
 */
#include "vorncal_ical.h"

#include "UNoteICal.h"
#include "UPaths.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// Printed to stdout for --help, and to stderr after every bad-argument message.
const char Usage[] =
    "usage: vorncal export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--lunar-dates]\n"
    "                      [--file NOTES] [FILE]\n"
    "       vorncal import [--file NOTES] FILE\n"
    "\n"
    "export writes the notes as an iCalendar (.ics) file to FILE, or to standard\n"
    "output without one: every note, or those that fall on a day from --from to\n"
    "--to (a repeating note as its whole series). Notes that have no identity\n"
    "yet get one in the notes file first, so that every export names a note\n"
    "with the same UID.\n"
    "A note repeating on its lunar date has an RFC 7529 rule (RSCALE=CHINESE) and\n"
    "its days of the next ten years as RDATEs; with --lunar-dates only the days,\n"
    "for programs that refuse such a rule (the rule is kept in an X- property\n"
    "that import reads back).\n"
    "import reads the events of FILE into the notes: each on its local day and\n"
    "minute, with its alarm as the reminder and its repeat rule where the\n"
    "calendar has the same; an event imported before (the same UID) is updated,\n"
    "not added again. It prints how many notes were added, updated and left\n"
    "unchanged, then what could not be carried over.\n"
    "Both use the notes file of the data directory, or NOTES. Exit status: 0 on\n"
    "success; 1 when a file could not be read or written (the notes file is\n"
    "then unchanged, and one line on stderr says why); 2 for bad arguments.\n";

// Prints the reason, then the whole Usage text. It flushes at once because every caller returns
// straight away.
int BadArguments(QTextStream& Err, const QString& Command, const QString& Why) {
    Err << "vorncal " << Command << ": " << Why << "\n" << Usage;
    Err.flush();
    return 2;
}

// simplified() collapses whitespace and line breaks, so even an error that spans several lines
// reaches stderr as one line.
int Failed(QTextStream& Err, const QString& Command, const QString& Why) {
    Err << "vorncal " << Command << ": " << Why.simplified() << '\n';
    Err.flush();
    return 1;
}

// No year range is enforced here. The regex fixes the shape, and QDate refuses impossible days:
// "2023-02-29" matches the shape but gives nullopt.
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

// From, To and Notes stay unset until given, which is how a second --from is detected. File stays
// empty when no FILE was given.
struct Options {
    std::optional<QString> From, To, Notes;
    bool LunarDates = false;
    QString File;
};

// Options with values, then at most one FILE; nullopt after a bad argument.
std::optional<Options> ParseOptions(const QString& Command, const QStringList& Args,
                                    bool TakesRange, QTextStream& Out, QTextStream& Err,
                                    int* Status) {
    // Status is set on every nullopt return: 0 for --help, 2 otherwise.
    Options O;
    bool OptionsDone = false;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args.at(I);
        // --help is honoured anywhere before "--", even after other arguments, and ends parsing
        // with status 0.
        if (!OptionsDone && (Arg == QLatin1String("--help") || Arg == QLatin1String("-h"))) {
            Out << Usage;
            Out.flush();
            *Status = 0;
            return std::nullopt;
        }
        // After "--" every argument is a FILE, so a file whose name starts with a dash can still
        // be given.
        if (!OptionsDone && Arg == QLatin1String("--")) {
            OptionsDone = true;
            continue;
        }
        // With TakesRange false, as for import, --from, --to and --lunar-dates fall through to the
        // unknown-option error.
        if (!OptionsDone && TakesRange && Arg == QLatin1String("--lunar-dates")) {
            O.LunarDates = true;
            continue;
        }
        std::optional<QString>* Target = nullptr;
        if (!OptionsDone && TakesRange && Arg == QLatin1String("--from"))
            Target = &O.From;
        else if (!OptionsDone && TakesRange && Arg == QLatin1String("--to"))
            Target = &O.To;
        else if (!OptionsDone && Arg == QLatin1String("--file"))
            Target = &O.Notes;
        if (Target) {
            // The value is taken as it is, even when it starts with a dash: "--file --to" makes
            // the notes file "--to".
            if (I + 1 >= Args.size()) {
                *Status = BadArguments(Err, Command, Arg + QStringLiteral(" needs a value"));
                return std::nullopt;
            }
            if (Target->has_value()) {
                *Status = BadArguments(Err, Command, Arg + QStringLiteral(" given twice"));
                return std::nullopt;
            }
            *Target = Args.at(++I);
            continue;
        }
        // A lone "-" is kept as FILE; the commands read it as standard input or output.
        if (!OptionsDone && Arg.startsWith(QLatin1Char('-')) && Arg != QLatin1String("-")) {
            *Status = BadArguments(Err, Command, QStringLiteral("unknown option ") + Arg);
            return std::nullopt;
        }
        if (!O.File.isEmpty()) {
            *Status = BadArguments(Err, Command, QStringLiteral("more than one FILE given"));
            return std::nullopt;
        }
        O.File = Arg;
    }
    return O;
}

} // namespace

const char* ICalUsage() {
    return Usage;
}

// A --from or --to that is not given leaves its QDate default-constructed and invalid, and that
// invalid date is what the export functions receive.
int RunExportCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    const QString Command = QStringLiteral("export");
    int Status = 2;
    const std::optional<Options> O = ParseOptions(Command, Args, true, Out, Err, &Status);
    if (!O)
        return Status;
    QDate From, To;
    // Both dates go through one loop. The tuples hold pointers, so assigning *Date sets From or To
    // itself.
    for (auto [Text, Date, Name] :
         {std::tuple{&O->From, &From, "--from"}, std::tuple{&O->To, &To, "--to"}}) {
        if (!Text->has_value())
            continue;
        const auto Parsed = ParseDate(**Text);
        if (!Parsed)
            return BadArguments(Err, Command,
                                QStringLiteral("%1 takes a date as YYYY-MM-DD, not %2")
                                    .arg(QLatin1String(Name), **Text));
        *Date = *Parsed;
    }
    // The order of the two dates is checked only when both are given.
    if (From.isValid() && To.isValid() && From > To)
        return BadArguments(Err, Command, QStringLiteral("--from is after --to"));

    const QString NotesPath = O->Notes.value_or(Paths::NotesFile());
    const ICalLunarRules Lunar = O->LunarDates ? ICalLunarRules::DatesOnly : ICalLunarRules::RScale;
    // An empty FILE or "-" sends the output to stdout. It is built in Ics and written only after
    // the result is known, so a failed export writes nothing to stdout.
    const bool ToStdout = O->File.isEmpty() || O->File == QLatin1String("-");
    QByteArray Ics;
    const StoreResult Result = ToStdout ? ExportNotes(NotesPath, From, To, Lunar, &Ics)
                                        : ExportICalendarFile(NotesPath, O->File, From, To, Lunar);
    // Without identities written into the file, the UIDs are still made from
    // each note's day and texts; say so, but export.
    for (const QString& Notice : Result.Notices)
        Err << "vorncal export: " << Notice << '\n';
    if (!Result)
        return Failed(Err, Command, Result.Error);
    // Out is flushed first, so text already buffered in the stream cannot land after the raw bytes
    // written to stdout.
    if (ToStdout) {
        Out.flush();
        std::fwrite(Ics.constData(), 1, size_t(Ics.size()), stdout);
        std::fflush(stdout);
    }
    Err.flush();
    return 0;
}

int RunImportCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err) {
    const QString Command = QStringLiteral("import");
    int Status = 2;
    const std::optional<Options> O = ParseOptions(Command, Args, false, Out, Err, &Status);
    if (!O)
        return Status;
    // Import has no default input; "-" must be given to read standard input.
    if (O->File.isEmpty())
        return BadArguments(Err, Command, QStringLiteral("FILE is required"));
    const QString NotesPath = O->Notes.value_or(Paths::NotesFile());
    ICalImportReport Report;
    StoreResult Result;
    // QFile wraps the already open stdin, and readAll takes all of it before ImportICalendar runs.
    if (O->File == QLatin1String("-")) {
        QFile In;
        if (!In.open(stdin, QIODevice::ReadOnly))
            return Failed(Err, Command,
                          QStringLiteral("无法读取标准输入（%1）。").arg(In.errorString()));
        Result = ImportICalendar(NotesPath, In.readAll(), &Report);
    } else {
        Result = ImportICalendarFile(NotesPath, O->File, &Report);
    }
    // On failure the problems go to stderr, ahead of the one-line reason; on success they go to
    // stdout after the counts.
    if (!Result) {
        for (const QString& Problem : std::as_const(Report.Problems))
            Err << Problem << '\n';
        return Failed(Err, Command, Result.Error);
    }
    Out << QStringLiteral("新增 %1，更新 %2，未变 %3\n")
               .arg(Report.Added)
               .arg(Report.Updated)
               .arg(Report.Unchanged);
    for (const QString& Problem : std::as_const(Report.Problems))
        Out << Problem << '\n';
    for (const QString& Notice : Result.Notices)
        Out << Notice << '\n';
    Out.flush();
    return 0;
}

// Any verb other than "export" runs import.
int RunICalCommand(const QString& Verb, const QStringList& Args) {
    QTextStream Out(stdout);
    QTextStream Err(stderr);
    return Verb == QLatin1String("export") ? RunExportCommand(Args, Out, Err)
                                           : RunImportCommand(Args, Out, Err);
}
