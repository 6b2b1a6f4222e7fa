// The sync as the main window runs it, against a Radicale of the test's
// own: nothing while it is not set up; a run at the start, its status in
// the tray's tooltip; a change of the notes file seen by the window's tick
// and synced a moment later; notes a sync brings on the month page; what a
// sync has to tell, told without a box that waits.
#include "../common/RadicaleServer.h"
#include "../common/SyncTestNotes.h"
#include "UClock.h"
#include "UDayGrid.h"
#include "UMain.h"
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "USync.h"
#include "USyncSecret.h"
#include "USyncService.h"
#include "USyncState.h"
#include "UWeatherPanel.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QDateTime Now(QDate(2026, 12, 10), QTime(8, 30, 0));

NoteEdit added(const QString& Title) {
    NoteEdit Edit;
    Edit.What = NoteEdit::Kind::Add;
    Edit.After = {Title, QStringLiteral("2026-12-20 09:00"), QStringLiteral("否"),
                  QStringLiteral("带上合同")};
    return Edit;
}

QStringList titlesOn(const QString& NotesPath, const QDate& Day) {
    TNoteBookReader Reader;
    QStringList Titles;
    for (const TBookNote& Note : Reader.Book(NotesPath).Notes())
        if (Note.Day == Day)
            Titles << Note.Title();
    Titles.sort();
    return Titles;
}

} // namespace

class TestMainSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offUntilSetUp();
    void syncsAtTheStartAndShowsTheStatusInTheTray();
    void changedFileIsSyncedAfterAMoment();
    void notesFromTheServerShowOnTheMonthPage();
    void bothSidesChangedIsToldWithoutABox();

private:
    // Sets up the data folder Dir on the calendar 万年历.
    void setUp(const QString& Dir);
    TfrmManyYear* openMain();
    // The days of the page that carry a note's dot.
    int dots() const;

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<RadicaleServer> FServer;
    QPointer<TfrmManyYear> FMain;
    QString FData;
};

void TestMainSync::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        QSKIP("radicale is not installed (scripts/deps.sh installs it)");
    qputenv("VORN_SYNC_SECRET_STORE", "file");
    WeatherPanelTesting::SetLibraryFile(QStringLiteral(VORN_WEATHER_PANEL_LIBRARY));
}

void TestMainSync::init() {
    Clock::SetNowFunction([] { return Now; });
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FServer = std::make_unique<RadicaleServer>();
    QVERIFY(FServer->Start(FDir->filePath(QStringLiteral("radicale"))));
    FData = FDir->filePath(QStringLiteral("a"));
    QDir().mkpath(FData);
}

void TestMainSync::cleanup() {
    if (FMain) {
        QTRY_VERIFY_WITH_TIMEOUT(!FMain->SyncService()->IsRunning(), 20000);
        delete FMain.data();
    }
    Clock::SetNowFunction({});
    if (FServer)
        FServer->Stop();
}

void TestMainSync::setUp(const QString& Dir) {
    const QString Why = FServer->SetUpSync(Dir);
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
}

TfrmManyYear* TestMainSync::openMain() {
    FMain = new TfrmManyYear(FData);
    FMain->show();
    if (!QTest::qWaitForWindowExposed(FMain))
        qWarning("the main window did not appear");
    return FMain;
}

int TestMainSync::dots() const {
    int Count = 0;
    for (int Row = 1; Row < FMain->advDays->RowCount(); ++Row)
        for (int Col = 0; Col < FMain->advDays->ColCount(); ++Col)
            Count += FMain->advDays->CellDecor(Col, Row).Dot ? 1 : 0;
    return Count;
}

void TestMainSync::offUntilSetUp() {
    openMain();
    TSyncService* Sync = FMain->SyncService();
    QVERIFY(Sync);
    QVERIFY(Sync->IsStarted());
    QVERIFY(!Sync->IsSetUp());
    Sync->SetStartDelayMs(50);
    Sync->SetDebounceMs(50);
    QTest::qWait(1500); // more than a tick of the window
    QCOMPARE(Sync->RunsFinished(), 0);
    QVERIFY(!FMain->TrayToolTip().contains(QStringLiteral("同步")));
    QVERIFY(!QFile::exists(SyncFiles::StatePath(FData)));
}

void TestMainSync::syncsAtTheStartAndShowsTheStatusInTheTray() {
    setUp(FData);
    openMain();
    TSyncService* Sync = FMain->SyncService();
    QVERIFY(Sync->IsSetUp());
    QCOMPARE(FMain->TrayToolTip().split(u'\n').last(), QStringLiteral("尚未同步"));
    // The first run a moment after the start (seconds in the program).
    Sync->SetStartDelayMs(100);
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 1, 20000);
    QCOMPARE(FMain->TrayToolTip().split(u'\n').last(),
             QStringLiteral("最后同步：2026-12-10 08:30"));
    QCOMPARE(FMain->tiTray->toolTip(), FMain->TrayToolTip());
    // A run that fails says so there too.
    FServer->Stop();
    Sync->SetTimeoutMs(2000);
    QVERIFY(Sync->SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 2, 20000);
    QVERIFY2(FMain->tiTray->toolTip().split(u'\n').last().startsWith(QStringLiteral("同步失败：")),
             qPrintable(FMain->tiTray->toolTip()));
}

void TestMainSync::changedFileIsSyncedAfterAMoment() {
    setUp(FData);
    openMain();
    TSyncService* Sync = FMain->SyncService();
    Sync->SetStartDelayMs(3600 * 1000);
    Sync->SetDebounceMs(300);
    const QString Notes = FMain->NotesFile();
    // Another program saves a note: the window's tick sees the file change.
    QVERIFY(EditDay(Notes, QDate(2026, 12, 20), {added(QStringLiteral("客户来访"))}));
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 1, 20000);
    QCOMPARE(Sync->LastReport().Uploaded, 1);
    // The other machine finds it.
    const QString B = FDir->filePath(QStringLiteral("b"));
    QDir().mkpath(B);
    setUp(B);
    SyncReport Report;
    QVERIFY(RunSync(B + QStringLiteral("/Notes.xml"), SyncFiles::StatePath(B),
                    RadicaleServer::Password(), &Report));
    QCOMPARE(titlesOn(B + QStringLiteral("/Notes.xml"), QDate(2026, 12, 20)),
             QStringList{QStringLiteral("客户来访")});
    // A save of the program's own goes the same way.
    QVERIFY(EditDay(Notes, QDate(2026, 12, 20), {added(QStringLiteral("开会"))}));
    emit FMain->NotesSaved();
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 2, 20000);
    QCOMPARE(Sync->LastReport().Uploaded, 1);
    // What the runs wrote themselves starts none.
    QTest::qWait(1500);
    QCOMPARE(Sync->RunsFinished(), 2);
}

void TestMainSync::notesFromTheServerShowOnTheMonthPage() {
    setUp(FData);
    openMain();
    TSyncService* Sync = FMain->SyncService();
    Sync->SetStartDelayMs(3600 * 1000);
    QCOMPARE(dots(), 0);
    const QString B = FDir->filePath(QStringLiteral("b"));
    QDir().mkpath(B);
    setUp(B);
    QVERIFY(EditDay(B + QStringLiteral("/Notes.xml"), QDate(2026, 12, 20),
                    {added(QStringLiteral("客户来访"))}));
    SyncReport Report;
    QVERIFY(RunSync(B + QStringLiteral("/Notes.xml"), SyncFiles::StatePath(B),
                    RadicaleServer::Password(), &Report));
    QVERIFY(Sync->SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 1, 20000);
    QCOMPARE(Sync->LastReport().Downloaded, 1);
    // The day's dot at once, not at the next tick.
    QCOMPARE(dots(), 1);
    QCOMPARE(titlesOn(FMain->NotesFile(), QDate(2026, 12, 20)),
             QStringList{QStringLiteral("客户来访")});
}

void TestMainSync::bothSidesChangedIsToldWithoutABox() {
    setUp(FData);
    openMain();
    QStringList Told;
    FMain->SetSyncNoticeSender(
        [&Told](const QString& Summary, const QString& Body) { Told << Summary << Body; });
    TSyncService* Sync = FMain->SyncService();
    Sync->SetStartDelayMs(3600 * 1000);
    const QString Notes = FMain->NotesFile();
    QVERIFY(EditDay(Notes, QDate(2026, 12, 20), {added(QStringLiteral("客户来访"))}));
    QVERIFY(Sync->SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 1, 20000);
    const QString B = FDir->filePath(QStringLiteral("b"));
    QDir().mkpath(B);
    setUp(B);
    const QString NotesB = B + QStringLiteral("/Notes.xml");
    SyncReport Report;
    QVERIFY(RunSync(NotesB, SyncFiles::StatePath(B), RadicaleServer::Password(), &Report));
    QVERIFY(RetitleNoteOn(NotesB, QDate(2026, 12, 20), QStringLiteral("客户来访（改到下午）")));
    QVERIFY(RunSync(NotesB, SyncFiles::StatePath(B), RadicaleServer::Password(), &Report));
    QVERIFY(RetitleNoteOn(Notes, QDate(2026, 12, 20), QStringLiteral("客户来访（带合同）")));
    QVERIFY(Sync->SyncNow());
    QTRY_COMPARE_WITH_TIMEOUT(Sync->RunsFinished(), 2, 20000);
    QCOMPARE(Sync->LastReport().Conflicts, 1);
    QCOMPARE(Told.size(), 2);
    QCOMPARE(Told.at(0), QStringLiteral("便签同步"));
    QCOMPARE(Told.at(1), Sync->LastReport().Notices.join(u'\n'));
    // No window waits for an answer.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(titlesOn(Notes, QDate(2026, 12, 20)),
             (QStringList{QStringLiteral("客户来访（带合同）"),
                          QStringLiteral("客户来访（改到下午）")}));
}

QTEST_MAIN(TestMainSync)
#include "tst_mainsync.moc"
