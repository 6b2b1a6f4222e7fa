// "vorncal export" and "vorncal import": the notes as an iCalendar file, and
// an iCalendar file into the notes, through the program's one save path.
#pragma once

#include <QStringList>

class QTextStream;

// Args are the arguments after "export" / "import". Exit status: 0 on
// success, 1 when a file could not be read or written (one line on Err says
// why; the notes file is then unchanged), 2 for bad arguments.
int RunExportCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err);
int RunImportCommand(const QStringList& Args, QTextStream& Out, QTextStream& Err);
// The same on the process's stdout and stderr.
int RunICalCommand(const QString& Verb, const QStringList& Args);
// The usage text of both, also shown by "vorncal --help".
const char* ICalUsage();
