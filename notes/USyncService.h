// The desktop side of the sync with a CalDAV server: when a run starts, and
// where it runs. A run (RunSync) talks to the server with blocking calls, so
// it always goes on a worker thread of its own; the windows only see its
// end, through a queued signal. One run at a time.
//
// Once Start() has been called, a run starts
//  - a few seconds after the start of the program,
//  - a few seconds after the notes file changed (the program saved it, or
//    Tick() sees its bytes change; the change a run itself wrote is not one),
//    the last of several quick changes counting,
//  - every 15 minutes, by the program's clock (Clock::Now), looked at on Tick(),
//  - and whenever SyncNow() asks (the settings dialog, 立即同步).
// Nothing runs while no account is set up.
#pragma once

#include "USync.h"
#include "USyncState.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class QTimer;

namespace SyncWorkers {

// Runs Work on a thread of its own and hands its result to Done in the
// thread of Context (queued), unless Context is gone by then. The thread
// deletes itself when it has finished. Returns the thread.
template <typename R>
QThread* Run(QObject* Context, std::function<R()> Work, std::function<void(R)> Done) {
    auto Result = std::make_shared<R>();
    QThread* Thread = QThread::create([Result, Work = std::move(Work)] { *Result = Work(); });
    QObject::connect(Thread, &QThread::finished, Context,
                     [Result, Done = std::move(Done)] { Done(std::move(*Result)); });
    QObject::connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
    Thread->start();
    return Thread;
}

// libical reads its time zones lazily, and that reading is not safe from
// several threads at once: the first export, in the calling thread (the
// main one), reads them before any worker needs them. Calling it again does
// nothing.
void WarmUpTimeZones();

} // namespace SyncWorkers

class TSyncService : public QObject {
    Q_OBJECT
public:
    // NotesPath is the notes file; the sync's state and password file are
    // beside it.
    explicit TSyncService(const QString& NotesPath, QObject* Parent = nullptr);
    // Waits a moment for a run still going; one that goes on longer is left
    // to finish on its own.
    ~TSyncService() override;

    QString NotesPath() const { return FNotesPath; }
    QString DataDir() const { return FDataDir; }
    QString StatePath() const { return FStatePath; }

    // The state as last read (after every run and every change of the
    // account).
    const SyncState& State() const { return FState; }
    bool IsSetUp() const { return FState.Account.IsSet(); }
    bool IsRunning() const { return FRunning; }
    // "正在同步…" while a run goes on, else SyncStatusText of the state.
    QString StatusText() const;
    // What the last run that ended here brought.
    const SyncReport& LastReport() const { return FLastReport; }
    int RunsFinished() const { return FRunsFinished; }

    // Reads the state file again: the account was set up, changed or cleared.
    void ReloadState();

    // The automatic runs from now on (see above).
    void Start();
    bool IsStarted() const { return FStarted; }
    // Once a second: looks at the notes file and at the clock.
    void Tick();
    // The program saved the notes file: a run after the debounce.
    void NotesSaved();
    // A run now (one more after the one going on). False, doing nothing,
    // while no account is set up.
    bool SyncNow();

    // Calls Then now, or when the run going on has ended (the account is
    // changed only between runs); not when Context is gone by then.
    void WhenIdle(QObject* Context, std::function<void()> Then);

    // Times, for tests and for the curious: the first run after the start,
    // the quiet time after a change, the time between two runs, each request's
    // time limit.
    void SetStartDelayMs(int Ms);
    void SetDebounceMs(int Ms);
    void SetIntervalMs(qint64 Ms);
    void SetTimeoutMs(int Ms) { FOptions.TimeoutMs = Ms; }
    int DebounceMs() const;
    qint64 IntervalMs() const { return FIntervalMs; }
    // When Tick() will start the next periodic run.
    QDateTime NextPeriodicRun() const { return FNextPeriodic; }

signals:
    // A run started or ended, or the account changed: the status text may
    // read otherwise.
    void statusChanged();
    // A run ended; Ok says whether it went through.
    void finished(bool Ok);
    // The run changed the notes file: what shows notes should read it again.
    void notesChanged();
    // What the user should know of a run (a note changed on both sides, …).
    void notices(const QStringList& Lines);

private:
    void startRun();
    // With the password read: the run on its worker thread.
    void runWith(const QString& Secret);
    // Without it: the run ends before it began, and says why.
    void noPassword(const QString& Why);
    void runEnded(bool Ok, const QString& Error, const SyncReport& Report);
    void scheduleAfterChange();
    // The notes file's bytes as they are now: they are no change to sync.
    void takeFileAsSeen();
    QByteArray fileStatus() const;

    QString FNotesPath;
    QString FDataDir;
    QString FStatePath;
    SyncState FState;
    QByteArray FStateStatus;
    SyncOptions FOptions;
    // Why the last run could not even start (no password), shown until the next.
    QString FLocalError;
    SyncReport FLastReport;
    bool FStarted = false;
    bool FRunning = false;
    bool FAgain = false;
    int FRunsFinished = 0;
    QTimer* FStartTimer = nullptr;
    QTimer* FDebounce = nullptr;
    qint64 FIntervalMs = 15 * 60 * 1000;
    QDateTime FNextPeriodic;
    // The notes file as last seen: its size and time, and a digest of its bytes.
    QByteArray FFileStatus;
    QByteArray FFileDigest;
    QPointer<QThread> FWorker;
};
