// "vorncal sync": the notes and a calendar on a CalDAV server, both ways.
#pragma once

#include <QStringList>

class QTextStream;

// Args are the arguments after "sync"; Password is read from In with
// --password-stdin. Exit status: 0 on success; 1 when the sync, the set-up
// or a file failed (one line on Err says why, in Chinese); 2 for bad
// arguments.
int RunSyncCommand(const QStringList& Args, QTextStream& In, QTextStream& Out, QTextStream& Err);
// The same on the process's standard streams (makes the application object
// the network needs).
int RunSyncCommand(const QStringList& Args);
// The usage text, also shown by "vorncal --help".
const char* SyncUsage();
