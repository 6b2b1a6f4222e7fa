// The sync as the program runs it, against a Radicale of the test's own: a
// run a moment after a save (and not after the change a run wrote itself),
// the runs every 15 minutes by the program's clock, a server that is gone or
// does not answer while the main thread goes on ticking, and nothing at all
// while no account is set up.
#include "../common/RadicaleServer.h"
#include "../common/SyncTestNotes.h"

#include "UClock.h"
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "USync.h"
#include "USyncSecret.h"
#include "USyncService.h"
#include "USyncState.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

QByteArray notesXml(const QStringList& Titles) {
    QString Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<便签列表>\n"
                                 "  <Date2026-12-20>\n");
    for (const QString& Title : Titles)
        Xml += QStringLiteral("    <标题>%1</标题>\n    <日期>2026-12-20 09:00</日期>\n"
                              "    <提醒>否</提醒>\n    <内容>带上合同</内容>\n")
                   .arg(Title);
    Xml += QStringLiteral("  </Date2026-12-20>\n</便签列表>\n");
    return Xml.toUtf8();
}

// The titles of the notes of 2026-12-20 (a new notes file has a seed note
// of its own on another day).
QStringList titlesIn(const QString& NotesPath) {
    TNoteBookReader Reader;
    QStringList Titles;
    for (const TBookNote& Note : Reader.Book(NotesPath).Notes())
        if (Note.Day == QDate(2026, 12, 20))
            Titles << Note.Title();
    Titles.sort();
    return Titles;
}

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingWhileNotSetUp();
    void syncsAfterASave();
    void ownWriteIsNoChange();
    void quickSavesMakeOneRun();
    void everyFifteenMinutesByTheClock();
    void stoppedServerShowsTheFailure();
    void silentServerLeavesTheMainThreadFree();
    void bothSidesChangedIsTold();

private:
    // The data folder of one machine, set up on the calendar 万年历 of the
    // server (Url, when given, instead).
    QString machine(const QString& Name, bool SetUp = true, const QUrl& Url = QUrl());
    // The main window's tick, every 50 ms here.
    void tickEvery50Ms(TSyncService* Service);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<RadicaleServer> FServer;
    std::unique_ptr<QTimer> FTick;
};

void TestSyncService::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        QSKIP("radicale is not installed (scripts/deps.sh installs it)");
    qputenv("VORN_SYNC_SECRET_STORE", "file");
}

void TestSyncService::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FServer = std::make_unique<RadicaleServer>();
    QVERIFY(FServer->Start(FDir->filePath(QStringLiteral("radicale"))));
}

void TestSyncService::cleanup() {
    FTick.reset();
    Clock::SetNowFunction({});
    if (FServer)
        FServer->Stop();
}

QString TestSyncService::machine(const QString& Name, bool SetUp, const QUrl& Url) {
    const QString Dir = FDir->filePath(Name);
    QDir().mkpath(Dir);
    if (!SetUp)
        return Dir;
    if (Url.isEmpty()) {
        if (const QString Why = FServer->SetUpSync(Dir); !Why.isEmpty())
            qWarning() << "could not set up" << Dir << Why;
        return Dir;
    }
    // A calendar at an address of the test's choosing (a server that is not there).
    SyncAccount Account;
    Account.Server = Url.toString();
    Account.User = RadicaleServer::User();
    Account.Calendar = Url;
    Account.CalendarName = QStringLiteral("万年历");
    const StoreResult Stored =
        StoreSyncPassword(Dir, Account, RadicaleServer::Password(), &Account.SecretStore);
    if (!Stored || !SetSyncAccount(SyncFiles::StatePath(Dir), Account))
        qWarning() << "could not set up" << Dir;
    return Dir;
}

void TestSyncService::tickEvery50Ms(TSyncService* Service) {
    FTick = std::make_unique<QTimer>();
    FTick->setInterval(50);
    connect(FTick.get(), &QTimer::timeout, Service, &TSyncService::Tick);
    FTick->start();
}

void TestSyncService::nothingWhileNotSetUp() {
    const QString Dir = machine(QStringLiteral("a"), false);
    const QString Notes = Dir + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(Notes, notesXml({QStringLiteral("客户来访")})));
    TSyncService Service(Notes);
    Service.SetStartDelayMs(10);
    Service.SetDebounceMs(10);
    QVERIFY(!Service.IsSetUp());
    QCOMPARE(Service.StatusText(), QStringLiteral("未设置同步"));
    Service.Start();
    tickEvery50Ms(&Service);
    QVERIFY(!Service.SyncNow());
    Service.NotesSaved();
    QVERIFY(WriteTestFile(Notes, notesXml({QStringLiteral("客户来访"), QStringLiteral("开会")})));
    QTest::qWait(400);
    QCOMPARE(Service.RunsFinished(), 0);
    QVERIFY(!Service.IsRunning());
    // Nothing was written beside the notes.
    QVERIFY(!QFile::exists(SyncFiles::StatePath(Dir)));
    QVERIFY(!QFile::exists(SyncFiles::PasswordPath(Dir)));
}

void TestSyncService::syncsAfterASave() {
    const QString A = machine(QStringLiteral("a"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    TSyncService Service(NotesA);
    QVERIFY(Service.IsSetUp());
    QCOMPARE(Service.StatusText(), QStringLiteral("尚未同步"));
    // The first run at the start is left out here: the save makes the run.
    Service.SetStartDelayMs(3600 * 1000);
    Service.SetDebounceMs(200);
    Service.Start();
    tickEvery50Ms(&Service);
    QTest::qWait(200);
    QCOMPARE(Service.RunsFinished(), 0);

    QSignalSpy Finished(&Service, &TSyncService::finished);
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 1, 20000);
    QCOMPARE(Finished.at(0).at(0).toBool(), true);
    QCOMPARE(Service.LastReport().Uploaded, 1);
    QVERIFY2(Service.StatusText().startsWith(QStringLiteral("最后同步：")),
             qPrintable(Service.StatusText()));

    // The other machine finds the note there.
    const QString B = machine(QStringLiteral("b"));
    SyncReport Report;
    const StoreResult Result = RunSync(B + QStringLiteral("/Notes.xml"), SyncFiles::StatePath(B),
                                       RadicaleServer::Password(), &Report);
    QVERIFY2(Result, qPrintable(Result.Error));
    QCOMPARE(titlesIn(B + QStringLiteral("/Notes.xml")), QStringList{QStringLiteral("客户来访")});
}

void TestSyncService::ownWriteIsNoChange() {
    const QString A = machine(QStringLiteral("a"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    TSyncService Service(NotesA);
    Service.SetStartDelayMs(10);
    Service.SetDebounceMs(100);
    const QByteArray Before = [&] {
        QFile F(NotesA);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }();
    Service.Start();
    tickEvery50Ms(&Service);
    // The run at the start gives the note its identity: the file changes.
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 1, 20000);
    QFile F(NotesA);
    QVERIFY(F.open(QIODevice::ReadOnly));
    QVERIFY(F.readAll() != Before);
    // That change is the run's own: no second run follows it.
    QTest::qWait(800);
    QCOMPARE(Service.RunsFinished(), 1);
}

void TestSyncService::quickSavesMakeOneRun() {
    const QString A = machine(QStringLiteral("a"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    TSyncService Service(NotesA);
    Service.SetStartDelayMs(3600 * 1000);
    Service.SetDebounceMs(500);
    Service.Start();
    tickEvery50Ms(&Service);
    QStringList Titles;
    for (int I = 0; I < 4; ++I) {
        Titles << QStringLiteral("便签%1").arg(I);
        QVERIFY(WriteTestFile(NotesA, notesXml(Titles)));
        Service.NotesSaved();
        QTest::qWait(120);
    }
    QCOMPARE(Service.RunsFinished(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 1, 20000);
    QCOMPARE(Service.LastReport().Uploaded, 4);
    QTest::qWait(800);
    QCOMPARE(Service.RunsFinished(), 1);
}

void TestSyncService::everyFifteenMinutesByTheClock() {
    QDateTime Now(QDate(2026, 12, 13), QTime(9, 0));
    Clock::SetNowFunction([&Now] { return Now; });
    const QString A = machine(QStringLiteral("a"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    TSyncService Service(NotesA);
    QCOMPARE(Service.IntervalMs(), qint64(15 * 60 * 1000));
    Service.SetStartDelayMs(3600 * 1000);
    Service.Start();
    QCOMPARE(Service.NextPeriodicRun(), Now.addSecs(15 * 60));
    Service.Tick();
    Now = Now.addSecs(14 * 60 + 59);
    Service.Tick();
    QTest::qWait(200);
    QCOMPARE(Service.RunsFinished(), 0);
    QVERIFY(!Service.IsRunning());
    Now = Now.addSecs(1);
    Service.Tick();
    QVERIFY(Service.IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 1, 20000);
    QCOMPARE(Service.StatusText(), QStringLiteral("最后同步：2026-12-13 09:15"));
    // The next one 15 minutes after that one.
    QCOMPARE(Service.NextPeriodicRun(), Now.addSecs(15 * 60));
    Now = Now.addSecs(10 * 60);
    Service.Tick();
    QVERIFY(!Service.IsRunning());
    Now = Now.addSecs(5 * 60);
    Service.Tick();
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 2, 20000);
    QCOMPARE(Service.StatusText(), QStringLiteral("最后同步：2026-12-13 09:30"));
}

void TestSyncService::stoppedServerShowsTheFailure() {
    const QString A = machine(QStringLiteral("a"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    FServer->Stop();
    TSyncService Service(NotesA);
    Service.SetTimeoutMs(1500);
    QSignalSpy Finished(&Service, &TSyncService::finished);
    QVERIFY(Service.SyncNow());
    QCOMPARE(Service.StatusText(), QStringLiteral("正在同步…"));
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 1, 20000);
    QCOMPARE(Finished.at(0).at(0).toBool(), false);
    QVERIFY2(Service.StatusText().startsWith(QStringLiteral("同步失败：")),
             qPrintable(Service.StatusText()));
    // The reason is the user's language.
    QVERIFY2(Service.StatusText().contains(QStringLiteral("服务器")),
             qPrintable(Service.StatusText()));
}

void TestSyncService::silentServerLeavesTheMainThreadFree() {
    // A server that takes the connection and never answers.
    QTcpServer Silent;
    QVERIFY(Silent.listen(QHostAddress::LocalHost));
    const QUrl Url(QStringLiteral("http://127.0.0.1:%1/alice/calendar/").arg(Silent.serverPort()));
    const QString A = machine(QStringLiteral("a"), true, Url);
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    TSyncService Service(NotesA);
    QVERIFY(Service.IsSetUp());
    Service.SetTimeoutMs(1500);
    int Ticks = 0;
    QTimer Beat;
    Beat.setInterval(50);
    connect(&Beat, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Beat.start();
    QSignalSpy Finished(&Service, &TSyncService::finished);
    QElapsedTimer Took;
    Took.start();
    QVERIFY(Service.SyncNow());
    // SyncNow came back at once, with the run still waiting on the server.
    QVERIFY(Took.elapsed() < 500);
    QVERIFY(Service.IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 1, 20000);
    QVERIFY(Took.elapsed() >= 1400);
    // The main thread went on ticking all the while: at least half the beats.
    QVERIFY2(Ticks >= Took.elapsed() / 50 / 2,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(Ticks).arg(Took.elapsed())));
    QVERIFY2(Service.StatusText().startsWith(QStringLiteral("同步失败：")),
             qPrintable(Service.StatusText()));
}

void TestSyncService::bothSidesChangedIsTold() {
    const QString A = machine(QStringLiteral("a"));
    const QString B = machine(QStringLiteral("b"));
    const QString NotesA = A + QStringLiteral("/Notes.xml");
    const QString NotesB = B + QStringLiteral("/Notes.xml");
    QVERIFY(WriteTestFile(NotesA, notesXml({QStringLiteral("客户来访")})));
    TSyncService Service(NotesA);
    QSignalSpy Changed(&Service, &TSyncService::notesChanged);
    QSignalSpy Notices(&Service, &TSyncService::notices);
    QVERIFY(Service.SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 1, 20000);
    SyncReport Report;
    QVERIFY(RunSync(NotesB, SyncFiles::StatePath(B), RadicaleServer::Password(), &Report));
    QCOMPARE(titlesIn(NotesB), QStringList{QStringLiteral("客户来访")});
    // The same note changed on both machines.
    // Through the notes file's own save path, as the editor changes a note.
    QVERIFY(RetitleNoteOn(NotesB, QDate(2026, 12, 20), QStringLiteral("客户来访（改到下午）")));
    QVERIFY(RunSync(NotesB, SyncFiles::StatePath(B), RadicaleServer::Password(), &Report));
    QVERIFY(RetitleNoteOn(NotesA, QDate(2026, 12, 20), QStringLiteral("客户来访（带合同）")));
    Changed.clear();
    QVERIFY(Service.SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Service.RunsFinished(), 2, 20000);
    // Both kept, the user told, and the windows asked to read the notes again.
    QCOMPARE(titlesIn(NotesA), (QStringList{QStringLiteral("客户来访（带合同）"),
                                            QStringLiteral("客户来访（改到下午）")}));
    QCOMPARE(Changed.size(), 1);
    QCOMPARE(Notices.size(), 1);
    QVERIFY(!Notices.at(0).at(0).toStringList().isEmpty());
    QCOMPARE(Service.State().LastNotices, Notices.at(0).at(0).toStringList());
}

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
