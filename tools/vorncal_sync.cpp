/*
 * Implements "vorncal sync". RunSyncCommand parses the arguments into an Options record, allows at
 * most one of --status, --setup and --off, and derives the data directory and the sync state path
 * from the folder of the notes file. --status prints the saved state. --setup finds or makes the
 * calendar, stores the password and saves the account. --off forgets the password and the account.
 * A plain run loads the account, reads its password and calls RunSync once, then prints its
 * counts. Failures give 1 with one line on Err, and bad arguments give 2 with the usage.
 */
#include "vorncal_sync.h"

#include "UPaths.h"
#include "USync.h"
#include "USyncSecret.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// Printed by --help, returned by SyncUsage and appended by bad.
const char Usage[] =
    "usage: vorncal sync [--file NOTES]\n"
    "       vorncal sync --status [--file NOTES]\n"
    "       vorncal sync --setup URL --user NAME --password-stdin [--calendar NAME]\n"
    "                    [--file NOTES]\n"
    "       vorncal sync --off [--file NOTES]\n"
    "\n"
    "sync runs one two-way sync of the notes with the calendar set up on a\n"
    "CalDAV server: what changed here goes up, what changed there comes down\n"
    "through the notes file's own save path. A note changed on both sides\n"
    "keeps both versions. --status prints the server, the calendar, where\n"
    "the password is kept and how the last sync went. --setup finds the\n"
    "user's calendars at URL (a host alone is looked up through\n"
    "/.well-known/caldav), takes the calendar whose name is NAME (default\n"
    "万年历) and makes it when there is none; the password is read from\n"
    "standard input and kept in the desktop's secret store, or where none\n"
    "runs, in a file of the data directory that only the user can read.\n"
    "--off forgets the server and the password; the notes stay.\n"
    "The state of the sync is kept in Sync.json beside the notes file.\n"
    "Exit status: 0 on success; 1 when the server or a file failed (one line\n"
    "on stderr says why); 2 for bad arguments.\n";

// Calendar keeps its default name unless --calendar is given, and an empty Notes means the default
// notes file.
struct Options {
    bool Status = false, Setup = false, Off = false, PasswordStdin = false;
    QString Url, User, Calendar = QStringLiteral("万年历"), Notes;
};

// Gives 2 together with the usage text, for argument errors.
int bad(QTextStream& Err, const QString& Why) {
    Err << "vorncal sync: " << Why << '\n' << Usage;
    Err.flush();
    return 2;
}

// Gives 1; simplified folds a multi-line reason into the single line the header promises.
int failed(QTextStream& Err, const QString& Why) {
    Err << "vorncal sync: " << Why.simplified() << '\n';
    Err.flush();
    return 1;
}

int status(const QString& DataDir, const QString& StatePath, QTextStream& Out, QTextStream& Err) {
    SyncState State;
    const StoreResult Loaded = LoadSyncState(StatePath, &State);
    if (!Loaded)
        return failed(Err, Loaded.Error);
    // Without an account, only the status text is printed, and the result is still 0.
    if (!State.Account.IsSet()) {
        Out << SyncStatusText(State) << '\n';
        return 0;
    }
    Out << "服务器：" << State.Account.Server << '\n'
        << "用户：" << State.Account.User << '\n'
        << "日历：" << State.Account.CalendarName << " <" << State.Account.Calendar.toString()
        << ">\n"
        << SecretStoreText(State.Account.SecretStore) << '\n'
        << SyncStatusText(State) << '\n';
    if (!State.Foreign.isEmpty())
        Out << "服务器上另有 " << State.Foreign.size() << " 个事件无法表示为便签，保持原样\n";
    for (const QString& Notice : std::as_const(State.LastNotices))
        Out << Notice << '\n';
    (void)DataDir;
    return 0;
}

int setup(const Options& O, const QString& DataDir, const QString& StatePath, QTextStream& In,
          QTextStream& Out, QTextStream& Err) {
    // The password is the first line of In, without its line break; an empty input gives an empty
    // password, which goes on to FindSyncCalendar.
    const QString Password = In.readLine();
    bool Made = false;
    QString Why;
    // Made is set when no calendar of that name existed and one was created.
    std::optional<SyncAccount> Found =
        FindSyncCalendar(O.Url, O.User, Password, O.Calendar, &Made, &Why);
    if (!Found)
        return failed(Err, Why);
    if (Made)
        Out << "已在服务器上新建日历“" << O.Calendar << "”\n";
    SyncAccount Account = *Found;
    // StoreSyncPassword records the store it used in Account.SecretStore before the account is
    // saved, so the state says where to read the password later. If storing fails, nothing is
    // saved.
    const StoreResult Stored = StoreSyncPassword(DataDir, Account, Password, &Account.SecretStore);
    if (!Stored)
        return failed(Err, Stored.Error);
    const StoreResult Saved = SetSyncAccount(StatePath, Account);
    if (!Saved)
        return failed(Err, Saved.Error);
    Out << "同步已设置：日历“" << Account.CalendarName << "” <" << Account.Calendar.toString()
        << ">\n"
        << SecretStoreText(Account.SecretStore) << '\n';
    return 0;
}

} // namespace

const char* SyncUsage() {
    return Usage;
}

int RunSyncCommand(const QStringList& Args, QTextStream& In, QTextStream& Out, QTextStream& Err) {
    Options O;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& A = Args.at(I);
        // Consumes the next argument as the option's value; it returns false at the end of the
        // list, which the callers turn into a bad-arguments error.
        auto value = [&](QString* Into) {
            if (I + 1 >= Args.size())
                return false;
            *Into = Args.at(++I);
            return true;
        };
        if (A == QLatin1String("--help") || A == QLatin1String("-h")) {
            Out << Usage;
            return 0;
        } else if (A == QLatin1String("--status")) {
            O.Status = true;
        } else if (A == QLatin1String("--off")) {
            O.Off = true;
        } else if (A == QLatin1String("--password-stdin")) {
            O.PasswordStdin = true;
        } else if (A == QLatin1String("--setup")) {
            O.Setup = true;
            if (!value(&O.Url))
                return bad(Err, QStringLiteral("--setup 需要服务器地址"));
        } else if (A == QLatin1String("--user")) {
            if (!value(&O.User))
                return bad(Err, QStringLiteral("--user 需要用户名"));
        } else if (A == QLatin1String("--calendar")) {
            // An explicitly empty calendar name is rejected, so the default is replaced only by a
            // real name.
            if (!value(&O.Calendar) || O.Calendar.isEmpty())
                return bad(Err, QStringLiteral("--calendar 需要日历名"));
        } else if (A == QLatin1String("--file")) {
            if (!value(&O.Notes))
                return bad(Err, QStringLiteral("--file 需要便签文件"));
        } else {
            return bad(Err, QStringLiteral("不认识的参数“%1”").arg(A));
        }
    }
    if (int(O.Status) + int(O.Setup) + int(O.Off) > 1)
        return bad(Err, QStringLiteral("--status、--setup 和 --off 只能用一个"));
    // --setup needs both the user and --password-stdin, and those two are refused without --setup,
    // so a stray password read never happens.
    if (O.Setup && (O.User.isEmpty() || !O.PasswordStdin))
        return bad(Err, QStringLiteral("--setup 需要 --user 和 --password-stdin"));
    if (!O.Setup && (!O.User.isEmpty() || O.PasswordStdin))
        return bad(Err, QStringLiteral("--user 和 --password-stdin 只用于 --setup"));

    const QString NotesPath = O.Notes.isEmpty() ? Paths::NotesFile() : O.Notes;
    // The data directory is the absolute folder of the notes file, so a relative --file still
    // places the state and the password file beside it.
    const QString DataDir = QFileInfo(NotesPath).absolutePath();
    const QString StatePath = SyncFiles::StatePath(DataDir);
    if (O.Status)
        return status(DataDir, StatePath, Out, Err);
    if (O.Setup)
        return setup(O, DataDir, StatePath, In, Out, Err);

    SyncState State;
    const StoreResult Loaded = LoadSyncState(StatePath, &State);
    if (!Loaded)
        return failed(Err, Loaded.Error);
    if (O.Off) {
        // The password is forgotten only when an account is set, while ClearSyncAccount runs in
        // either case.
        if (State.Account.IsSet())
            ForgetSyncPassword(DataDir, State.Account);
        const StoreResult Cleared = ClearSyncAccount(StatePath);
        if (!Cleared)
            return failed(Err, Cleared.Error);
        Out << "同步已关闭\n";
        return 0;
    }
    if (!State.Account.IsSet())
        return failed(Err, QStringLiteral("还没有设置同步：先运行 vorncal sync --setup"));
    QString Why;
    const std::optional<QString> Password = ReadSyncPassword(DataDir, State.Account, &Why);
    if (!Password)
        return failed(Err, Why);
    SyncOptions Options;
    // Only the exact value "1" turns off UseSyncCollection; any other value leaves the default.
    if (qEnvironmentVariable("VORN_SYNC_NO_SYNC_COLLECTION") == QLatin1String("1"))
        Options.UseSyncCollection = false;
    SyncReport Report;
    const StoreResult Result = RunSync(NotesPath, StatePath, *Password, &Report, Options);
    // The report's notices are printed before the result is checked, so they appear even when the
    // sync failed.
    for (const QString& Notice : std::as_const(Report.Notices))
        Out << Notice << '\n';
    if (!Result)
        return failed(Err, Result.Error);
    Out << QStringLiteral("同步完成：上传 %1，下载 %2，服务器上删除 %3，本机删除 %4，冲突 %5")
               .arg(Report.Uploaded)
               .arg(Report.Downloaded)
               .arg(Report.DeletedThere)
               .arg(Report.DeletedHere)
               .arg(Report.Conflicts);
    if (Report.Foreign > 0)
        Out << QStringLiteral("，服务器上无法表示为便签的事件 %1 个（保持原样）")
                   .arg(Report.Foreign);
    Out << '\n';
    return 0;
}

int RunSyncCommand(const QStringList& Args) {
    // QCoreApplication keeps references to argc and argv, so they are locals that outlive App in
    // this scope; the name is the only argument passed.
    int Argc = 1;
    char Name[] = "vorncal";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    QTextStream In(stdin);
    QTextStream Out(stdout);
    QTextStream Err(stderr);
    const int Status = RunSyncCommand(Args, In, Out, Err);
    // The streams are flushed before they and App are destroyed, so every line reaches the
    // terminal.
    Out.flush();
    Err.flush();
    return Status;
}
