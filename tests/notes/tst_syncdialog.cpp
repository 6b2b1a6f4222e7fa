// The sync settings dialog and the sync's place in the note history, as the
// user meets them, against a Radicale of the test's own: finding the
// calendars, setting up (the account in Sync.json, the password in a file
// only the user can read), a wrong password, a server that does not answer
// while the dialog stays usable, switching the sync off, and the status in
// the history with 立即同步.
//
// With VORN_SCREENSHOTS set to a folder, the dialogs are saved there, under
// the program's light palette and under a dark desktop theme.
#include "NoteDialogTest.h"

#include "../common/RadicaleServer.h"
#include "UCalDav.h"
#include "UGlassButton.h"
#include "UNoteBook.h"
#include "UNoteHis.h"
#include "UReportView.h"
#include "URoundEdit.h"
#include "USync.h"
#include "USyncDialog.h"
#include "USyncSecret.h"
#include "USyncService.h"
#include "USyncState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

using namespace NoteTest;

namespace {

// A dark palette like a dark desktop theme's. The QPalette(QColor) constructor derives every role
// from the grey, then the window, base, button and text roles are set explicitly. screenshots()
// installs it to check that the dialogs keep their own colours.
QPalette darkDesktopPalette() {
    QPalette p(QColor(53, 53, 53));
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(238, 238, 236));
    p.setColor(QPalette::Base, QColor(36, 36, 36));
    p.setColor(QPalette::Text, QColor(238, 238, 236));
    p.setColor(QPalette::Button, QColor(60, 60, 60));
    p.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    return p;
}

// Does nothing unless VORN_SCREENSHOTS is set. When it is, the folder is created with any parents
// and the widget's grab is written there as Name.png, so a run without the variable writes no
// files.
void saveShot(QWidget* Window, const QString& Name) {
    const QByteArray Dir = qgetenv("VORN_SCREENSHOTS");
    if (Dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(Dir));
    Window->grab().save(QString::fromLocal8Bit(Dir) + u'/' + Name + QStringLiteral(".png"));
}

// True when any UTF-16 unit falls in U+4E00..U+9FFF, the CJK Unified Ideographs block. The tests
// use it to check that a message is in the user's language without pinning its exact wording.
bool hasChinese(const QString& Text) {
    for (const QChar C : Text)
        if (C.unicode() >= 0x4E00 && C.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

// init() gives each slot a fresh temporary folder, Radicale server, notes file and TSyncService,
// and cleanup() tears them down. FDialog and FHistory are QPointers, so they read null once their
// windows have been deleted elsewhere.
class TestSyncDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void findsTheCalendarsAndSetsUp();
    void existingCalendarIsTaken();
    void wrongPasswordKeepsNothing();
    void staysUsableWhileTheServerIsSilent();
    void switchingOffForgetsAccountAndPassword();
    void newAccountWaitsForTheRunGoingOn();
    void historyShowsTheStatusAndSyncsNow();
    void historyOpensTheSettings();
    void screenshots();

private:
    TfrmSyncSet* open();
    void fill(const QString& Server, const QString& Password);
    // Clicks Button and waits for the server's answer.
    void clickAndWait(TGlassButton* Button);
    // A calendar of the user's besides the program's.
    void makeCalendar(const QString& Name);

    // Holds the Radicale data under radicale/ and the notes under a/Notes.xml. The folder is
    // removed with its contents when the next init() replaces it.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<RadicaleServer> FServer;
    std::unique_ptr<TSyncService> FSync;
    QString FNotes;
    // cleanup() deletes through these guarded pointers. A window that is already gone leaves them
    // null, which makes the delete a no-op.
    QPointer<TfrmSyncSet> FDialog;
    QPointer<TfrmNoteHis> FHistory;
};

// Skips the whole class when no radicale executable is on PATH. The environment variable selects
// the file password store, which findsTheCalendarsAndSetsUp then sees as SecretStore "file" and a
// 0600 password file.
void TestSyncDialog::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        QSKIP("radicale is not installed (scripts/deps.sh installs it)");
    qputenv("VORN_SYNC_SECRET_STORE", "file");
}

// The notes file starts with exactly one note on one day, which is why the first upload later
// counts 1. Failures() is cleared so each test's Failures().isEmpty() check sees only its own
// failures.
void TestSyncDialog::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FServer = std::make_unique<RadicaleServer>();
    QVERIFY(FServer->Start(FDir->filePath(QStringLiteral("radicale"))));
    QDir().mkpath(FDir->filePath(QStringLiteral("a")));
    FNotes = FDir->filePath(QStringLiteral("a/Notes.xml"));
    WriteBytes(FNotes, NotesXml({{QStringLiteral("Date2026-12-20"),
                                  {{QStringLiteral("客户来访"), QStringLiteral("2026-12-20 09:00"),
                                    QStringLiteral("否"), QStringLiteral("带上合同")}}}}));
    FSync = std::make_unique<TSyncService>(FNotes);
    Failures().clear();
}

// The windows go first, and FlushDeletes runs pending deferred deletions, so no window outlives
// the service it points at. The palette is reset afterwards so a dark palette left by
// screenshots() cannot reach the next test.
void TestSyncDialog::cleanup() {
    delete FDialog.data();
    delete FHistory.data();
    FlushDeletes();
    // A run still going ends before the service goes.
    QTRY_VERIFY_WITH_TIMEOUT(!FSync || !FSync->IsRunning(), 20000);
    FSync.reset();
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (FServer)
        FServer->Stop();
}

// Sets the global frmSyncSet as well as FDialog, because historyOpensTheSettings reads that
// global. A TimeoutMs of 10 s bounds each request. A window that never shows only warns, so the
// test's own checks report the failure.
TfrmSyncSet* TestSyncDialog::open() {
    frmSyncSet = new TfrmSyncSet(FSync.get());
    FDialog = frmSyncSet;
    FDialog->TimeoutMs = 10000;
    FDialog->show();
    if (!QTest::qWaitForWindowExposed(FDialog))
        qWarning("the sync settings did not appear");
    return FDialog;
}

// The user name is always the test server's. Only the server address and password vary between
// tests, for example a wrong password or a silent port.
void TestSyncDialog::fill(const QString& Server, const QString& Password) {
    FDialog->edServer->setText(Server);
    FDialog->edUser->setText(RadicaleServer::User());
    FDialog->edPassword->setText(Password);
}

// The spy is made before the click so a fast answer is not missed. Busy right after the click
// proves the request runs without blocking, and not busy after exactly one answered proves the
// dialog is idle again.
void TestSyncDialog::clickAndWait(TGlassButton* Button) {
    QSignalSpy Answered(FDialog.data(), &TfrmSyncSet::answered);
    QTest::mouseClick(Button, Qt::LeftButton);
    QVERIFY(FDialog->IsBusy());
    QTRY_COMPARE_WITH_TIMEOUT(Answered.size(), 1, 30000);
    QVERIFY(!FDialog->IsBusy());
}

// Creates a calendar called Name directly through FindSyncCalendar before the dialog opens. Made
// must be true, which confirms the calendar was new.
void TestSyncDialog::makeCalendar(const QString& Name) {
    bool Made = false;
    QString Why;
    QVERIFY2(FindSyncCalendar(FServer->Url(), RadicaleServer::User(), RadicaleServer::Password(),
                              Name, &Made, &Why),
             qPrintable(Why));
    QVERIFY(Made);
}

// Every listed control must exist, be visible and lie wholly inside the dialog. Buttons must show
// their caption, and so must labels that have one.
void TestSyncDialog::layout() {
    open();
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("同步设置"));
    QCOMPARE(FDialog->size(), QSize(420, 300));
    const QList<QPair<QString, QString>> Controls = {{"lblServer", "服务器地址"},
                                                     {"edServer", ""},
                                                     {"lblUser", "用户名"},
                                                     {"edUser", ""},
                                                     {"lblPassword", "密码"},
                                                     {"edPassword", ""},
                                                     {"lblCalendar", "日历"},
                                                     {"cbCalendar", ""},
                                                     {"advFind", "查找日历"},
                                                     {"lblSecret", ""},
                                                     {"lblStatus", ""},
                                                     {"lblMessage", ""},
                                                     {"Bevel1", ""},
                                                     {"advOff", "关闭同步"},
                                                     {"advOK", "确   定"},
                                                     {"advClose", "退   出"}};
    // qobject_cast picks the check by widget type. Line edits and the combo box match neither
    // cast, so they are checked only for presence, visibility and position. Labels with an empty
    // caption have text that changes at run time, so their text is not compared.
    for (const auto& [Name, Caption] : Controls) {
        auto* W = FDialog->findChild<QWidget*>(Name);
        QVERIFY2(W, qPrintable(Name));
        QVERIFY2(W->isVisible(), qPrintable(Name));
        QVERIFY2(FDialog->rect().contains(W->geometry()), qPrintable(Name));
        if (auto* B = qobject_cast<QAbstractButton*>(W))
            QCOMPARE(B->text(), Caption);
        if (auto* L = qobject_cast<QLabel*>(W); L && !Caption.isEmpty())
            QCOMPARE(L->text(), Caption);
    }
    QCOMPARE(FDialog->edPassword->echoMode(), QLineEdit::Password);
    // Before 查找日历 the one choice is the program's own calendar.
    QCOMPARE(FDialog->cbCalendar->count(), 1);
    QCOMPARE(FDialog->cbCalendar->currentText(), QStringLiteral("新建日历“万年历”"));
    QCOMPARE(FDialog->lblStatus->text(), QStringLiteral("未设置同步"));
    QVERIFY(!FDialog->advOff->isEnabled());
    // Empty fields are asked for, without the server.
    QTest::mouseClick(FDialog->advFind, Qt::LeftButton);
    // IsBusy false right after the click shows that the empty server field was caught locally and
    // no request was sent.
    QVERIFY(!FDialog->IsBusy());
    QCOMPARE(FDialog->lblMessage->text(), QStringLiteral("请填写服务器地址"));
}

// Walks the whole path. The pre-made calendar is found, the program's own calendar is picked
// instead, OK creates it and saves the account, and the first sync then runs by itself.
void TestSyncDialog::findsTheCalendarsAndSetsUp() {
    makeCalendar(QStringLiteral("工作"));
    open();
    fill(FServer->Url(), RadicaleServer::Password());
    QSignalSpy Answered(FDialog.data(), &TfrmSyncSet::answered);
    QTest::mouseClick(FDialog->advFind, Qt::LeftButton);
    // The dialog waits without blocking: it says so and keeps painting.
    QCOMPARE(FDialog->lblMessage->text(), QStringLiteral("正在查找…"));
    // While the find request is out, both Find and OK are disabled, so a second request cannot
    // start on top of it.
    QVERIFY(!FDialog->advFind->isEnabled());
    QVERIFY(!FDialog->advOK->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(Answered.size(), 1, 30000);
    QStringList Items;
    for (int I = 0; I < FDialog->cbCalendar->count(); ++I)
        Items << FDialog->cbCalendar->itemText(I);
    // The found calendar is listed first and the entry that creates the program's own calendar
    // comes last. That is why index 1 below selects creating it.
    QCOMPARE(Items, (QStringList{QStringLiteral("工作"), QStringLiteral("新建日历“万年历”")}));
    QCOMPARE(FDialog->lblMessage->text(), QStringLiteral("找到 1 个日历"));
    QVERIFY(Failures().isEmpty());

    // The Finished spy is made before OK because OK starts a sync at once.
    FDialog->cbCalendar->setCurrentIndex(1);
    QSignalSpy Finished(FSync.get(), &TSyncService::finished);
    clickAndWait(FDialog->advOK);
    QCOMPARE(FDialog->lblMessage->text(),
             QStringLiteral("已在服务器上新建日历“万年历”，同步已设置"));
    // The account in the state file, never the password.
    SyncState State;
    QVERIFY(LoadSyncState(SyncFiles::StatePath(FSync->DataDir()), &State));
    QCOMPARE(State.Account.Server, FServer->Url());
    QCOMPARE(State.Account.User, RadicaleServer::User());
    QCOMPARE(State.Account.CalendarName, QStringLiteral("万年历"));
    QCOMPARE(State.Account.SecretStore, QStringLiteral("file"));
    // The test password is "secret", as the password file check below confirms. Its absence from
    // the raw bytes shows the state file holds the password in no field.
    QVERIFY(!ReadBytes(SyncFiles::StatePath(FSync->DataDir())).contains("\"secret\""));
    // The password in a file only the user can read, and the dialog says so.
    const QString PasswordFile = SyncFiles::PasswordPath(FSync->DataDir());
    QCOMPARE(ReadBytes(PasswordFile), QByteArray("secret"));
    struct stat Info {};
    QCOMPARE(::stat(QFile::encodeName(PasswordFile).constData(), &Info), 0);
    // Masking st_mode with 0777 keeps only the permission bits. 0600 means read and write for the
    // owner and nothing for group or others.
    QCOMPARE(Info.st_mode & 0777, mode_t(0600));
    QCOMPARE(FDialog->lblSecret->text(), SecretStoreText(QStringLiteral("file")));
    QVERIFY(FDialog->lblSecret->text().contains(QStringLiteral("只有您能读的文件")));
    // The sync started at once, and its end shows.
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 1, 30000);
    // The first argument of finished is the run's success flag.
    QCOMPARE(Finished.at(0).at(0).toBool(), true);
    QVERIFY2(FDialog->lblStatus->text().startsWith(QStringLiteral("最后同步：")),
             qPrintable(FDialog->lblStatus->text()));
    QVERIFY(FDialog->advOff->isEnabled());
    // One upload, because init() wrote exactly one note.
    QCOMPARE(FSync->LastReport().Uploaded, 1);
    saveShot(FDialog, QStringLiteral("syncset-done"));
}

// After Find, the user's existing calendar is the default choice, and OK takes it as it is.
// Discover then lists the server's calendars so they can be counted.
void TestSyncDialog::existingCalendarIsTaken() {
    makeCalendar(QStringLiteral("工作"));
    open();
    fill(FServer->Url(), RadicaleServer::Password());
    clickAndWait(FDialog->advFind);
    QCOMPARE(FDialog->cbCalendar->currentText(), QStringLiteral("工作"));
    clickAndWait(FDialog->advOK);
    QCOMPARE(FDialog->lblMessage->text(), QStringLiteral("同步已设置：日历“工作”"));
    SyncState State;
    QVERIFY(LoadSyncState(FSync->StatePath(), &State));
    QCOMPARE(State.Account.CalendarName, QStringLiteral("工作"));
    // No second calendar was made.
    TCalDavClient Client(RadicaleServer::User(), RadicaleServer::Password());
    QUrl Home;
    QString Why;
    const std::optional<QList<DavCalendar>> Calendars =
        Client.Discover(QUrl(FServer->Url()), &Home, &Why);
    QVERIFY2(Calendars, qPrintable(Why));
    // Exactly one calendar means the program created none, and its URL must match the one saved in
    // the account.
    QCOMPARE(Calendars->size(), 1);
    QCOMPARE(Calendars->first().Url, State.Account.Calendar);
}

void TestSyncDialog::wrongPasswordKeepsNothing() {
    open();
    fill(FServer->Url(), QStringLiteral("wrong"));
    clickAndWait(FDialog->advFind);
    QCOMPARE(FDialog->lblMessage->text(),
             QStringLiteral("服务器 127.0.0.1 拒绝了登录：用户名或密码不对"));
    QCOMPARE(FDialog->cbCalendar->count(), 1);
    clickAndWait(FDialog->advOK);
    QCOMPARE(FDialog->lblMessage->text(),
             QStringLiteral("服务器 127.0.0.1 拒绝了登录：用户名或密码不对"));
    // The failure stands out from the other messages.
    QVERIFY(FDialog->lblMessage->palette().color(QPalette::WindowText) != QColor(Qt::white));
    QVERIFY(!QFile::exists(SyncFiles::StatePath(FSync->DataDir())));
    QVERIFY(!QFile::exists(SyncFiles::PasswordPath(FSync->DataDir())));
    QVERIFY(!FSync->IsSetUp());
    QCOMPARE(FDialog->lblStatus->text(), QStringLiteral("未设置同步"));
    QVERIFY(Failures().isEmpty());
}

// QTcpServer accepts the connection but nothing ever answers, so the dialog's request can end only
// through TimeoutMs, 1500 ms here. The Beat timer counts how often the event loop ran meanwhile.
void TestSyncDialog::staysUsableWhileTheServerIsSilent() {
    QTcpServer Silent;
    QVERIFY(Silent.listen(QHostAddress::LocalHost));
    open();
    FDialog->TimeoutMs = 1500;
    fill(QStringLiteral("http://127.0.0.1:%1/").arg(Silent.serverPort()),
         RadicaleServer::Password());
    int Ticks = 0;
    QTimer Beat;
    Beat.setInterval(50);
    connect(&Beat, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Beat.start();
    QElapsedTimer Took;
    Took.start();
    QSignalSpy Answered(FDialog.data(), &TfrmSyncSet::answered);
    QTest::mouseClick(FDialog->advFind, Qt::LeftButton);
    // Under 500 ms for the click shows it did not wait on the server.
    QVERIFY(Took.elapsed() < 500);
    QCOMPARE(FDialog->lblMessage->text(), QStringLiteral("正在查找…"));
    // Meanwhile the dialog takes typing.
    QTest::keyClicks(FDialog->edUser, QString());
    QTRY_COMPARE_WITH_TIMEOUT(Answered.size(), 1, 30000);
    // At least 1400 ms, a little under the 1500 ms timeout to allow for timer slack, shows the
    // answer came from the timeout.
    QVERIFY(Took.elapsed() >= 1400);
    // The expected tick count is elapsed/50. Requiring half of it, for example 15 of 30 over 1500
    // ms, tolerates jitter but fails if the event loop was blocked most of the time.
    QVERIFY2(Ticks >= Took.elapsed() / 50 / 2,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(Ticks).arg(Took.elapsed())));
    // Only the language of the timeout message is checked, not its wording. Afterwards Find is
    // usable again and no account was saved.
    QVERIFY2(hasChinese(FDialog->lblMessage->text()), qPrintable(FDialog->lblMessage->text()));
    QVERIFY(FDialog->advFind->isEnabled());
    QVERIFY(!FSync->IsSetUp());
}

// Sets up with the program's calendar and waits for the automatic first run to end before
// switching off. Afterwards the state file remains with its account unset, the password file is
// gone, and the notes file still has its note.
void TestSyncDialog::switchingOffForgetsAccountAndPassword() {
    open();
    fill(FServer->Url(), RadicaleServer::Password());
    clickAndWait(FDialog->advOK);
    QVERIFY(FSync->IsSetUp());
    QVERIFY(QFile::exists(SyncFiles::PasswordPath(FSync->DataDir())));
    QTRY_VERIFY_WITH_TIMEOUT(!FSync->IsRunning(), 30000);
    QTest::mouseClick(FDialog->advOff, Qt::LeftButton);
    QVERIFY(!FSync->IsSetUp());
    SyncState State;
    QVERIFY(LoadSyncState(SyncFiles::StatePath(FSync->DataDir()), &State));
    QVERIFY(!State.Account.IsSet());
    QVERIFY(!QFile::exists(SyncFiles::PasswordPath(FSync->DataDir())));
    QCOMPARE(FDialog->lblStatus->text(), QStringLiteral("未设置同步"));
    QVERIFY(FDialog->lblMessage->text().startsWith(QStringLiteral("同步已关闭")));
    QVERIFY(!FDialog->advOff->isEnabled());
    // The notes stay.
    TNoteBookReader Reader;
    QStringList Titles;
    for (const TBookNote& Note : Reader.Book(FNotes).Notes())
        Titles << Note.Title();
    QVERIFY2(Titles.contains(QStringLiteral("客户来访")), qPrintable(Titles.join(u',')));
}

// The old account, on a silent port, is written directly, with SecretStore filled in by
// StoreSyncPassword. A run then starts that can end only by its 2500 ms timeout, and the dialog
// saves a new account while that run is still going.
void TestSyncDialog::newAccountWaitsForTheRunGoingOn() {
    // A sync set up on a server that does not answer is running.
    QTcpServer Silent;
    QVERIFY(Silent.listen(QHostAddress::LocalHost));
    SyncAccount Old;
    Old.Server = QStringLiteral("http://127.0.0.1:%1/").arg(Silent.serverPort());
    Old.User = QStringLiteral("bob");
    Old.Calendar = QUrl(Old.Server + QStringLiteral("bob/calendar/"));
    Old.CalendarName = QStringLiteral("calendar");
    QVERIFY(StoreSyncPassword(FSync->DataDir(), Old, QStringLiteral("pw"), &Old.SecretStore));
    QVERIFY(SetSyncAccount(FSync->StatePath(), Old));
    // The service takes up the account just written to its state file before SyncNow is called.
    FSync->ReloadState();
    FSync->SetTimeoutMs(2500);
    QVERIFY(FSync->SyncNow());
    QVERIFY(FSync->IsRunning());

    open();
    // The dialog is prefilled from the stored account.
    QCOMPARE(FDialog->edServer->text(), Old.Server);
    fill(FServer->Url(), RadicaleServer::Password());
    QSignalSpy Answered(FDialog.data(), &TfrmSyncSet::answered);
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    // The new account waits until the run of the old one has written its
    // state, and is not overwritten by it.
    QTRY_COMPARE_WITH_TIMEOUT(FDialog->lblMessage->text(), QStringLiteral("正在保存…"), 20000);
    // The run is still going while the saving message shows, so the save really is waiting for it.
    QVERIFY(FSync->IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(Answered.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!FSync->IsRunning(), 30000);
    SyncState State;
    QVERIFY(LoadSyncState(FSync->StatePath(), &State));
    QCOMPARE(State.Account.Server, FServer->Url());
    QCOMPARE(State.Account.User, RadicaleServer::User());
    // The old account's calendar is no choice on another server: the
    // program's own calendar is made there.
    QCOMPARE(State.Account.CalendarName, QStringLiteral("万年历"));
    QCOMPARE(FDialog->lblMessage->text(),
             QStringLiteral("已在服务器上新建日历“万年历”，同步已设置"));
    QVERIFY2(FSync->StatusText().startsWith(QStringLiteral("最后同步：")),
             qPrintable(FSync->StatusText()));
    // The password file holds the new account's password alone.
    QCOMPARE(ReadBytes(SyncFiles::PasswordPath(FSync->DataDir())), QByteArray("secret"));
}

// The sync bar holds exactly three widgets, each inside SyncBar. With no account, 立即同步 starts
// disabled.
void TestSyncDialog::historyShowsTheStatusAndSyncsNow() {
    frmNoteHis = new TfrmNoteHis(FNotes, nullptr, nullptr, FSync.get());
    FHistory = frmNoteHis;
    FHistory->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHistory));
    QCOMPARE(FHistory->SyncBarLayout->count(), 3);
    QCOMPARE(FHistory->advSyncSet->text(), QStringLiteral("同步设置…"));
    QCOMPARE(FHistory->advSyncNow->text(), QStringLiteral("立即同步"));
    for (QWidget* W :
         {static_cast<QWidget*>(FHistory->advSyncSet), static_cast<QWidget*>(FHistory->lblSync),
          static_cast<QWidget*>(FHistory->advSyncNow)}) {
        QVERIFY(W->isVisible());
        QVERIFY(FHistory->SyncBar->rect().contains(W->geometry()));
    }
    QCOMPARE(FHistory->lblSync->text(), QStringLiteral("未设置同步"));
    QVERIFY(!FHistory->advSyncNow->isEnabled());

    // Set up elsewhere (the settings, or vorncal sync --setup).
    const QString Why = FServer->SetUpSync(FSync->DataDir());
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
    // The service picks up the account that SetUpSync wrote, and the history label follows by
    // itself to the never-synced status.
    FSync->ReloadState();
    QCOMPARE(FHistory->lblSync->text(), QStringLiteral("尚未同步"));
    QVERIFY(FHistory->advSyncNow->isEnabled());

    QSignalSpy Finished(FSync.get(), &TSyncService::finished);
    QTest::mouseClick(FHistory->advSyncNow, Qt::LeftButton);
    // The label changes and the button is disabled straight after the click, before the run has
    // any result.
    QCOMPARE(FHistory->lblSync->text(), QStringLiteral("正在同步…"));
    QVERIFY(!FHistory->advSyncNow->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 1, 30000);
    const QString Status = FSync->StatusText();
    QVERIFY2(Status.startsWith(QStringLiteral("最后同步：")), qPrintable(Status));
    // Two lines: what, and when, whole.
    QCOMPARE(FHistory->lblSync->text(), QStringLiteral("最后同步：\n") + Status.mid(5));
    QCOMPARE(FHistory->lblSync->toolTip(), Status);
    QVERIFY(FHistory->advSyncNow->isEnabled());
    saveShot(FHistory, QStringLiteral("history-synced"));

    // A failure: the reason, cut to the room, and whole in the tooltip.
    FServer->Stop();
    // With the server stopped, a 2000 ms timeout keeps the failing run short. Finished reaching 2
    // counts this run after the first.
    FSync->SetTimeoutMs(2000);
    QTest::mouseClick(FHistory->advSyncNow, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Finished.size(), 2, 30000);
    QVERIFY(FHistory->lblSync->text().startsWith(QStringLiteral("同步失败：\n")));
    QVERIFY(FHistory->lblSync->toolTip().startsWith(QStringLiteral("同步失败：")));
    // 同步失败： is also five characters, so mid(5) leaves only the reason, which must be Chinese.
    QVERIFY(hasChinese(FHistory->lblSync->toolTip().mid(5)));
    saveShot(FHistory, QStringLiteral("history-failed"));
}

// A modal dialog opened by the click runs its own event loop, so the check comes from a 200 ms
// timer. The timer records whether the dialog is visible and modal, then clicks 退出. After
// FlushDeletes the global must be null, meaning closing released the dialog.
void TestSyncDialog::historyOpensTheSettings() {
    frmNoteHis = new TfrmNoteHis(FNotes, nullptr, nullptr, FSync.get());
    FHistory = frmNoteHis;
    FHistory->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHistory));
    bool Seen = false;
    QTimer::singleShot(200, [&Seen] {
        Seen = frmSyncSet && frmSyncSet->isVisible() && frmSyncSet->isModal();
        if (frmSyncSet)
            QTest::mouseClick(frmSyncSet->advClose, Qt::LeftButton);
    });
    QTest::mouseClick(FHistory->advSyncSet, Qt::LeftButton);
    QVERIFY(Seen);
    FlushDeletes();
    QCOMPARE(frmSyncSet, nullptr);
}

// The same checks run under the light palette and then under darkDesktopPalette. The fixed black
// and white text shows the windows set their own colours whatever the desktop uses.
void TestSyncDialog::screenshots() {
    makeCalendar(QStringLiteral("工作"));
    for (const bool Dark : {false, true}) {
        if (Dark)
            QApplication::setPalette(darkDesktopPalette());
        const QString Theme = Dark ? QStringLiteral("dark") : QStringLiteral("light");
        open();
        fill(FServer->Url(), RadicaleServer::Password());
        clickAndWait(FDialog->advFind);
        // Two entries: the pre-made 工作 calendar and the entry that creates the program's calendar.
        QCOMPARE(FDialog->cbCalendar->count(), 2);
        // Whatever the desktop, dark text on the light fields, white on the
        // dark lower half.
        QCOMPARE(FDialog->lblServer->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(FDialog->edServer->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(FDialog->lblMessage->palette().color(QPalette::WindowText), QColor(Qt::white));
        saveShot(FDialog, QStringLiteral("syncset-found-") + Theme);
        // The dialog is deleted inside the loop so the next pass opens a fresh one under the new
        // palette. FDialog reads null afterwards.
        delete FDialog.data();

        frmNoteHis = new TfrmNoteHis(FNotes, nullptr, nullptr, FSync.get());
        FHistory = frmNoteHis;
        FHistory->show();
        QVERIFY(QTest::qWaitForWindowExposed(FHistory));
        QCOMPARE(FHistory->lblSync->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The list's header is light to its right end, past its last column.
        const QImage Shot = FHistory->grab().toImage();
        const QRect List = FHistory->alvNotes->geometry();
        // Samples a pixel 4 px left of the list's right edge and 10 px below its top, which lies
        // inside the header. qGray above 200 of 255 counts as light.
        const QRgb End = Shot.pixel(List.right() - 4, List.top() + 10);
        QVERIFY2(qGray(End) > 200, qPrintable(QString::number(qGray(End))));
        saveShot(FHistory, QStringLiteral("history-") + Theme);
        delete FHistory.data();
        // Deferred deletions run before the next pass, so no window from this pass remains.
        FlushDeletes();
    }
}

NOTE_DIALOG_TEST_MAIN(TestSyncDialog)
#include "tst_syncdialog.moc"
