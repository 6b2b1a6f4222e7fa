/*
 * Drives background sync of one notes file. A start timer and a debounce timer both lead to
 * SyncNow. Tick reloads the state file when something else changed it, and spots real edits to the
 * notes, first by size and modification time, then by SHA-1 digest; it also starts the periodic
 * run. A run reads the password asynchronously in the main thread, hands RunSync to a worker
 * through SyncWorkers::Run and takes the result back in runEnded. FRunning keeps runs from
 * overlapping, and a change seen during a run sets FAgain so that a debounced run follows.
 */
#include "USyncService.h"

#include "UClock.h"
#include "UNoteICal.h"
#include "USyncSecret.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Defaults, which SetStartDelayMs and SetDebounceMs replace.
constexpr int DefaultStartDelayMs = 5000;
constexpr int DefaultDebounceMs = 5000;
// How long closing the program waits for a run still going.
constexpr int ClosingWaitMs = 2000;

// A cheap fingerprint: a 1200-byte file last changed at 1700000000000 ms gives
// "1200:1700000000000", and a missing file gives an empty array, which differs from any existing
// file's status.
QByteArray statusOf(const QString& Path) {
    const QFileInfo Info(Path);
    if (!Info.exists())
        return {};
    return QByteArray::number(Info.size()) + ':' +
           QByteArray::number(Info.lastModified().toMSecsSinceEpoch());
}

// Read only after the cheap status changed, so a touch without a content change starts no run; an
// unreadable file gives an empty digest.
QByteArray digestOf(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash Hash(QCryptographicHash::Sha1);
    Hash.addData(&File);
    return Hash.result();
}

// Carries RunSync's outcome from the worker thread back to runEnded as one value.
struct RunResult {
    bool Ok = false;
    QString Error;
    SyncReport Report;
};

} // namespace

namespace SyncWorkers {

void WarmUpTimeZones() {
    // The function-local static does the work once, on the first call; runWith calls this on the
    // main thread before each worker starts, so that first export happens there and not on a
    // worker.
    static const bool Done = [] {
        // An export reads the zone of the notes (the local one) and UTC.
        TNoteBook Book;
        (void)ExportICalendar(Book, QDate(), QDate());
        TBookNote Note;
        Note.DayNode = QStringLiteral("Date2000-01-01");
        Note.Day = QDate(2000, 1, 1);
        Note.Texts = QStringList{QStringLiteral("-"), QStringLiteral("2000-01-01 09:00"),
                                 QStringLiteral("是"), QString()};
        (void)NoteToICalendar(Note);
        return true;
    }();
    (void)Done;
}

} // namespace SyncWorkers

// The data folder is the notes file's folder, and the state file is kept there.
TSyncService::TSyncService(const QString& NotesPath, QObject* Parent)
    : QObject(Parent), FNotesPath(NotesPath), FDataDir(QFileInfo(NotesPath).absolutePath()),
      FStatePath(SyncFiles::StatePath(FDataDir)) {
    setObjectName(QStringLiteral("SyncService"));
    FStartTimer = new QTimer(this);
    FStartTimer->setObjectName(QStringLiteral("tSyncStart"));
    FStartTimer->setSingleShot(true);
    FStartTimer->setInterval(DefaultStartDelayMs);
    connect(FStartTimer, &QTimer::timeout, this, [this] { (void)SyncNow(); });
    FDebounce = new QTimer(this);
    FDebounce->setObjectName(QStringLiteral("tSyncDebounce"));
    FDebounce->setSingleShot(true);
    FDebounce->setInterval(DefaultDebounceMs);
    connect(FDebounce, &QTimer::timeout, this, [this] { (void)SyncNow(); });
    // ReloadState comes last because it stops FDebounce, which must exist by then.
    ReloadState();
}

TSyncService::~TSyncService() {
    // The run's end is not wanted any more; a run stuck on a server that
    // does not answer is not waited for beyond a moment.
    if (FWorker && FWorker->isRunning())
        FWorker->wait(QDeadlineTimer(ClosingWaitMs));
}

QString TSyncService::StatusText() const {
    if (FRunning)
        return QStringLiteral("正在同步…");
    // A local error is shown only while an account is set up; otherwise SyncStatusText of the
    // state decides.
    if (!FLocalError.isEmpty() && IsSetUp())
        return QStringLiteral("同步失败：%1").arg(FLocalError);
    return SyncStatusText(FState);
}

void TSyncService::ReloadState() {
    // The status is taken before the load, so Tick compares against the file that was actually
    // read.
    FStateStatus = statusOf(FStatePath);
    SyncState State;
    if (const StoreResult Loaded = LoadSyncState(FStatePath, &State); Loaded) {
        FState = State;
    } else {
        // A state that cannot be read keeps the sync off until it can.
        FState = SyncState();
        FState.LastError = Loaded.Error;
    }
    FLocalError.clear();
    // With no account set up, a pending debounced run and a queued repeat are dropped.
    if (!IsSetUp()) {
        FDebounce->stop();
        FAgain = false;
    }
    emit statusChanged();
}

void TSyncService::Start() {
    if (FStarted)
        return;
    FStarted = true;
    // The file as it is now counts as seen, so edits made before Start trigger no run; the first
    // run comes from the start timer.
    takeFileAsSeen();
    FNextPeriodic = Clock::Now().addMSecs(FIntervalMs);
    FStartTimer->start();
}

void TSyncService::Tick() {
    // During a run nothing is checked; runEnded reloads the state and takes the file as seen
    // itself.
    if (!FStarted || FRunning)
        return;
    // The account set up or switched off elsewhere (vorncal sync).
    if (statusOf(FStatePath) != FStateStatus)
        ReloadState();
    if (!IsSetUp())
        return;
    const QByteArray Status = fileStatus();
    if (Status != FFileStatus) {
        FFileStatus = Status;
        const QByteArray Digest = digestOf(FNotesPath);
        if (Digest != FFileDigest) {
            FFileDigest = Digest;
            scheduleAfterChange();
        }
    }
    // Each finished run pushes FNextPeriodic FIntervalMs ahead, so periodic runs count from the
    // last run's end.
    if (FNextPeriodic.isValid() && Clock::Now() >= FNextPeriodic)
        (void)SyncNow();
}

void TSyncService::WhenIdle(QObject* Context, std::function<void()> Then) {
    if (!FRunning) {
        Then();
        return;
    }
    // The connection sits in a shared pointer the lambda captures, so the lambda disconnects
    // itself on the first finished and Then runs once; if Context is destroyed first, Then never
    // runs.
    auto Connection = std::make_shared<QMetaObject::Connection>();
    *Connection =
        connect(this, &TSyncService::finished, Context, [Connection, Then = std::move(Then)] {
            QObject::disconnect(*Connection);
            Then();
        });
}

void TSyncService::NotesSaved() {
    if (!IsSetUp())
        return;
    scheduleAfterChange();
}

void TSyncService::scheduleAfterChange() {
    if (FRunning) {
        // The run going on may have read the file before the change.
        FAgain = true;
        return;
    }
    FDebounce->start();
}

bool TSyncService::SyncNow() {
    if (!IsSetUp())
        return false;
    if (FRunning) {
        // A call during a run is queued through FAgain and still reported as accepted.
        FAgain = true;
        return true;
    }
    startRun();
    return true;
}

void TSyncService::startRun() {
    // Pending timers and FAgain are cleared because this run covers every change seen so far.
    FDebounce->stop();
    FStartTimer->stop();
    FAgain = false;
    // Running from here, while the secret store is asked for the password
    // (in the main thread: its client is not for worker threads); the tick
    // and the buttons go on meanwhile.
    FRunning = true;
    FLocalError.clear();
    emit statusChanged();
    ReadSyncPasswordLater(this, FDataDir, FState.Account,
                          [this](std::optional<QString> Password, const QString& Why) {
                              if (Password)
                                  runWith(*Password);
                              else
                                  noPassword(Why);
                          });
}

void TSyncService::noPassword(const QString& Why) {
    FRunning = false;
    // Counted and signalled like a finished run, so finished listeners and WhenIdle callers are
    // released even without a password.
    ++FRunsFinished;
    FLocalError = Why;
    FNextPeriodic = Clock::Now().addMSecs(FIntervalMs);
    emit statusChanged();
    emit finished(false);
}

void TSyncService::runWith(const QString& Secret) {
    SyncWorkers::WarmUpTimeZones();
    // Copies go into the worker lambda, so the worker reads none of this object's members.
    const QString NotesPath = FNotesPath;
    const QString StatePath = FStatePath;
    const SyncOptions Options = FOptions;
    FWorker = SyncWorkers::Run<RunResult>(
        this,
        [NotesPath, StatePath, Secret, Options] {
            RunResult R;
            const StoreResult Result = RunSync(NotesPath, StatePath, Secret, &R.Report, Options);
            R.Ok = Result.Ok;
            R.Error = Result.Error;
            return R;
        },
        [this](RunResult R) { runEnded(R.Ok, R.Error, R.Report); });
}

void TSyncService::runEnded(bool Ok, const QString& Error, const SyncReport& Report) {
    FRunning = false;
    FWorker = nullptr;
    ++FRunsFinished;
    FLastReport = Report;
    // The worker wrote the state file, so it is reloaded; ReloadState clears FLocalError, so the
    // run's error is set only after it.
    ReloadState();
    if (!Ok && FState.LastError.isEmpty())
        FLocalError = Error; // the state could not even be read or written
    // What the run wrote into the notes file is no change of the user's.
    takeFileAsSeen();
    FNextPeriodic = Clock::Now().addMSecs(FIntervalMs);
    // For example 2 downloaded, 0 deleted here and 0 conflicts sum to 2, so notesChanged is
    // emitted.
    if (Report.Downloaded + Report.DeletedHere + Report.Conflicts > 0)
        emit notesChanged();
    if (!Report.Notices.isEmpty())
        emit notices(Report.Notices);
    emit statusChanged();
    emit finished(Ok);
    // A change seen during the run starts a new debounced run, unless the account was switched off
    // in the meantime.
    if (FAgain && IsSetUp()) {
        FAgain = false;
        FDebounce->start();
    }
}

void TSyncService::takeFileAsSeen() {
    FFileStatus = fileStatus();
    FFileDigest = digestOf(FNotesPath);
}

QByteArray TSyncService::fileStatus() const {
    return statusOf(FNotesPath);
}

void TSyncService::SetStartDelayMs(int Ms) {
    FStartTimer->setInterval(Ms);
}

void TSyncService::SetDebounceMs(int Ms) {
    FDebounce->setInterval(Ms);
}

int TSyncService::DebounceMs() const {
    return FDebounce->interval();
}

// Once started, a new interval counts from now; before Start, Start itself sets the first
// deadline.
void TSyncService::SetIntervalMs(qint64 Ms) {
    FIntervalMs = Ms;
    if (FStarted)
        FNextPeriodic = Clock::Now().addMSecs(FIntervalMs);
}
