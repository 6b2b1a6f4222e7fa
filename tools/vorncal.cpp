// vorncal: the lunar calendar in the terminal.
#include "UTerminalCalendar.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#ifdef VORN_WITH_NOTES
#include "vorncal_ical.h"
#include "vorncal_notes.h"
#include "vorncal_sync.h"

#include <QStringList>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace {
std::chrono::year_month_day LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The commands on the notes file, each with the arguments after its name.
    const bool notesCommand = !args.empty() && (args[0] == "notes" || args[0] == "export" ||
                                                args[0] == "import" || args[0] == "sync");
#ifdef VORN_WITH_NOTES
    if (notesCommand) {
#if defined(__GLIBC__)
        // A change of the notes file builds its document twice (the load and
        // the read-back check), tens of thousands of small nodes each, and
        // frees them again; glibc's fast bins then spend about a third of the
        // run merging freed chunks. Without them a change costs that much less.
        mallopt(M_MXFAST, 0);
#endif
        QStringList rest;
        for (int i = 2; i < argc; ++i)
            rest << QString::fromLocal8Bit(argv[i]);
        if (args[0] == "notes")
            return RunNotesCommand(rest);
        if (args[0] == "sync")
            return RunSyncCommand(rest);
        return RunICalCommand(QString::fromStdString(args[0]), rest);
    }
#else
    if (notesCommand) {
        std::cerr << "vorncal: this build has no notes support\n";
        return 2;
    }
#endif
    TerminalOptions options;
    options.Today = LocalToday();
    options.Highlight = isatty(fileno(stdout)) != 0;
    options.DataDir = DataDirFromEnvironment(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const int status = RunTerminalCalendar(args, options, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
