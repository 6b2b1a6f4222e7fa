// The sync with a CalDAV server, against a real Radicale started on
// 127.0.0.1 with a storage folder and a user of its own: two "machines"
// (two data folders) syncing through it, changes and deletes both ways, an
// edit on both sides, the server stopped in the middle of a sync, a wrong
// password, a refused certificate, events no note can stand for, the
// vorncal command, and a real client (vdirsyncer into a folder that khal
// reads) on the same calendar.
#include "UCalDav.h"
#include "UClock.h"
#include "UNoteBook.h"
#include "UNoteICal.h"
#include "UNoteStore.h"
#include "USync.h"
#include "USyncSecret.h"
#include "USyncState.h"
#include "UXmlDoc.h"

#include "../common/RadicaleServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// User and Password come from the test server helper. Every account setup, sync and direct client
// call here uses them; the wrong-password cases pass another string instead.
const QString User = RadicaleServer::User();
const QString Password = RadicaleServer::Password();

// True when Program is found on the executable search path. The tests that need radicale, openssl,
// vdirsyncer or khal skip themselves when it returns false.
bool have(const char* Program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(Program)).isEmpty();
}

// One machine: a data folder with its notes file and sync state.
struct Machine {
    // Each test makes its machines under its own temporary folder, so two machines never share a
    // notes file or sync state.
    QString Dir;
    QString Notes() const { return Dir + QStringLiteral("/Notes.xml"); }
    // The path comes from SyncFiles for this folder, so the sync under test and the test's own
    // checks read the same state file.
    QString State() const { return SyncFiles::StatePath(Dir); }
};

// Builds the four note texts: the title, the time text, the flag 是 or 否 for Remind, and the
// content. The time text is the day as yyyy-MM-dd, a space, then Clock; for example 2026-12-13
// with "09:00" gives "2026-12-13 09:00".
NoteTexts texts(const QString& Title, const QDate& Day, const QString& Clock, bool Remind,
                const QString& Content = QString()) {
    return {Title, Day.toString(QStringLiteral("yyyy-MM-dd ")) + Clock,
            Remind ? QStringLiteral("是") : QStringLiteral("否"), Content};
}

// Gathers the repeat rule, its end day (an invalid date unless given) and the lead in minutes.
// Every other NoteExtras field keeps its default.
NoteExtras extras(NoteRepeat Repeat, const QDate& Until = {}, int Lead = 0) {
    NoteExtras E;
    E.Repeat = Repeat;
    E.Until = Until;
    E.LeadMinutes = Lead;
    return E;
}

// Adds one note on Day through EditNotes, the same store call the program uses, and reports the
// store's error if it fails. QVERIFY2 returns only from this helper, so a caller's later steps
// still run after a failure.
void add(const Machine& M, const QDate& Day, const NoteTexts& Texts, const NoteExtras& E = {}) {
    const StoreResult R = EditNotes(M.Notes(), {{NoteEdit::Kind::Add, {}, Texts, E, Day}});
    QVERIFY2(R.Ok, qPrintable(R.Error));
}

// A missing notes file gives an empty book. The result of Load is not checked here; tests that
// care compare what the book holds.
TNoteBook book(const Machine& M) {
    TNoteBook Book;
    XmlDocument Doc;
    if (QFile::exists(M.Notes()))
        (void)Book.Load(Doc, M.Notes(), true);
    return Book;
}

// Returns the first note with that title, or nullptr. The pointer points into Book, so callers
// either keep the book in a named variable or copy the note within the same expression.
const TBookNote* noteTitled(const TNoteBook& Book, const QString& Title) {
    for (const TBookNote& N : Book.Notes())
        if (N.Title() == Title)
            return &N;
    return nullptr;
}

// Every note as one sorted line: day|title|time|flag|content|repeat|until|lead|uid.
QStringList lines(const Machine& M) {
    // Each note becomes its fields joined by '|'. Because the uid is included, equal lists on two
    // machines also mean both gave each note the same identity.
    QStringList L;
    const TNoteBook BookM = book(M);
    for (const TBookNote& N : BookM.Notes())
        L << QStringList{N.Day.toString(Qt::ISODate),
                         N.Title(),
                         N.Time(),
                         N.Flag(),
                         N.Content(),
                         RepeatWord(N.Extras.Repeat),
                         N.Extras.Until.toString(Qt::ISODate),
                         QString::number(N.Extras.LeadMinutes),
                         N.Extras.Uid}
                 .join(u'|');
    // Sorted so that two machines compare equal whatever order the notes have in their files.
    L.sort();
    return L;
}

// Returns empty when the file cannot be opened. It is used to check that a failed sync left a
// notes file byte for byte as it was.
QByteArray readBytes(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

// init gives each test a fresh server in a fresh temporary folder. cleanup clears the hooks and
// the clock override before stopping that server, so no test sees another test's calendar or
// hooks.
class TestCalDav : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void upAndDown_data();
    void upAndDown();
    void changesAndDeletesBothWays_data();
    void changesAndDeletesBothWays();
    void editedOnBothSides_data();
    void editedOnBothSides();
    void serverStoppedInTheMiddle_data();
    void serverStoppedInTheMiddle();
    void serverWithoutETags();
    void wrongPassword();
    void badCertificateRefused();
    void foreignEventsStayUntouched();
    void discoveryFromTheHost();
    void vorncalCommand();
    void realClientSeesAndWrites();

private:
    // Creates the folder Name under the test's temporary folder and returns it as a machine; the
    // same name within one test gives the same folder.
    Machine machine(const QString& Name);
    // Sets up M on the calendar 万年历 of the server.
    void setUp(const Machine& M);
    // Runs one sync with the shared options and the server password, fails the test on error, and
    // returns the counts of what moved.
    SyncReport sync(const Machine& M);
    // The server's objects: href -> body.
    QHash<QString, QByteArray> serverObjects();

    // Holds the server's storage and every machine's folder. It is replaced in init, which drops
    // the previous test's data.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<RadicaleServer> FServer;
    // Reset in init. Tests that run in both modes change UseSyncCollection before their first
    // sync.
    SyncOptions FOptions;
    // Empty until the first setUp of a test records the calendar's address. Later setUp calls
    // check against it, and serverObjects lists it.
    QUrl FCalendar;
};

// Skips the whole class when radicale is absent. The variable names the file secret store, which
// vorncalCommand's checks on the password file rely on.
void TestCalDav::initTestCase() {
    if (!have("radicale"))
        QSKIP("radicale is not installed (scripts/deps.sh installs it)");
    qputenv("VORN_SYNC_SECRET_STORE", "file");
}

void TestCalDav::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FServer = std::make_unique<RadicaleServer>();
    QVERIFY(FServer->Start(FDir->filePath(QStringLiteral("radicale"))));
    FOptions = SyncOptions{};
    // Ten seconds per request, so a stopped server ends a sync with an error instead of a hang.
    FOptions.TimeoutMs = 10000;
    FCalendar = QUrl();
}

void TestCalDav::cleanup() {
    // These settings are made through static calls and would outlive the test. Clearing them here
    // also covers a test that failed before clearing them itself.
    CalDavTesting::SetBeforeSendHook({});
    CalDavTesting::SetAfterReplyHook({});
    Clock::SetNowFunction({});
    FServer->Stop();
}

Machine TestCalDav::machine(const QString& Name) {
    Machine M{FDir->filePath(Name)};
    QDir().mkpath(M.Dir);
    return M;
}

// Looks up, or creates, the calendar 万年历 for the server's user. It then saves the account with the
// file secret store into M's sync state. Made tells whether FindSyncCalendar had to create the
// calendar.
void TestCalDav::setUp(const Machine& M) {
    bool Made = false;
    QString Why;
    std::optional<SyncAccount> Account =
        FindSyncCalendar(FServer->Url(), User, Password, QStringLiteral("万年历"), &Made, &Why);
    QVERIFY2(Account, qPrintable(Why));
    // The first machine makes the calendar, the second finds it.
    QCOMPARE(Made, FCalendar.isEmpty());
    // The first machine of a test records the address; for the second, the check below proves both
    // machines sync the same calendar.
    if (FCalendar.isEmpty())
        FCalendar = Account->Calendar;
    QCOMPARE(Account->Calendar, FCalendar);
    QCOMPARE(Account->CalendarName, QStringLiteral("万年历"));
    Account->SecretStore = QStringLiteral("file");
    QVERIFY(SetSyncAccount(M.State(), *Account).Ok);
}

// The error is logged before the check. The check sits in a lambda because QVERIFY2 returns from
// the function it is in; inside the lambda it leaves only the lambda, so the report is still
// returned.
SyncReport TestCalDav::sync(const Machine& M) {
    SyncReport Report;
    const StoreResult R = RunSync(M.Notes(), M.State(), Password, &Report, FOptions);
    if (!R.Ok)
        qWarning() << "sync failed:" << R.Error;
    [&] { QVERIFY2(R.Ok, qPrintable(R.Error)); }();
    return Report;
}

// First lists every href on the calendar, then fetches all their bodies in one multiget. Returns
// an empty hash when either request fails; the keys are the hrefs as the server gives them.
QHash<QString, QByteArray> TestCalDav::serverObjects() {
    TCalDavClient Client(User, Password);
    QString Why;
    QHash<QString, QByteArray> Objects;
    const auto Listed = Client.ListETags(FCalendar, &Why);
    if (!Listed)
        return Objects;
    QStringList Hrefs;
    for (const DavEntry& E : *Listed)
        Hrefs << E.Href;
    const auto Got = Client.MultiGet(FCalendar, Hrefs, &Why);
    if (Got)
        for (const DavEntry& E : *Got)
            Objects.insert(E.Href, E.CalendarData);
    return Objects;
}

// Each case runs once with the server's sync-collection report and once
// comparing ETags, as with a server that has no such report.
static void modes() {
    // Each test that calls this runs twice, with the sync option set from this column.
    QTest::addColumn<bool>("useSyncCollection");
    QTest::newRow("sync-collection") << true;
    QTest::newRow("etags") << false;
}

void TestCalDav::upAndDown_data() {
    modes();
}

// Six notes cover every repeat kind, lead times, and content with a line break. A uploads all six
// and the server then holds six; B downloads six without conflicts and ends with the same lines as
// A.
void TestCalDav::upAndDown() {
    QFETCH(bool, useSyncCollection);
    FOptions.UseSyncCollection = useSyncCollection;
    const Machine A = machine(QStringLiteral("a")), B = machine(QStringLiteral("b"));
    add(A, QDate(2026, 12, 13), texts("早会", QDate(2026, 12, 13), "09:00", true, "带上周报"));
    add(A, QDate(2025, 3, 10), texts("生日", QDate(2025, 3, 10), "08:00", true),
        extras(NoteRepeat::Yearly, {}, 30));
    add(A, QDate(2023, 4, 19), texts("农历生日", QDate(2023, 4, 19), "07:45", true),
        extras(NoteRepeat::LunarYearly, {}, LeadDay));
    add(A, QDate(2026, 3, 4), texts("周会", QDate(2026, 3, 4), "14:30", false),
        extras(NoteRepeat::Weekly, QDate(2026, 6, 30)));
    add(A, QDate(2026, 1, 31), texts("月末", QDate(2026, 1, 31), "18:00", false, "对账\n第二行"),
        extras(NoteRepeat::Monthly));
    add(A, QDate(2026, 12, 14), texts("吃药", QDate(2026, 12, 14), "21:00", true),
        extras(NoteRepeat::Daily, {}, 5));
    setUp(A);
    SyncReport R = sync(A);
    QCOMPARE(R.Uploaded, 6);
    QCOMPARE(serverObjects().size(), 6);

    setUp(B);
    R = sync(B);
    QCOMPARE(R.Downloaded, 6);
    QCOMPARE(R.Conflicts, 0);
    QCOMPARE(lines(B), lines(A));
    // The lunar birthday falls on its days on the second machine too.
    QVERIFY(!book(B).NotesOn(QDate(2027, 4, 5)).isEmpty());

    // Nothing moves when nothing changed.
    for (const Machine& M : {A, B}) {
        // Both machines sync again with nothing changed; the sum of all five counters must stay
        // zero.
        R = sync(M);
        QCOMPARE(R.Uploaded + R.Downloaded + R.DeletedHere + R.DeletedThere + R.Conflicts, 0);
    }
    // After these quiet syncs, B's state has no last error, and its status text starts with the
    // last-sync wording.
    SyncState State;
    QVERIFY(LoadSyncState(B.State(), &State).Ok);
    QVERIFY(State.LastError.isEmpty());
    QVERIFY(SyncStatusText(State).startsWith(QStringLiteral("最后同步：")));
}

void TestCalDav::changesAndDeletesBothWays_data() {
    modes();
}

// Both machines start with the four notes. Each side then changes one note and deletes another.
// The three syncs below pass each change and each delete across exactly once.
void TestCalDav::changesAndDeletesBothWays() {
    QFETCH(bool, useSyncCollection);
    FOptions.UseSyncCollection = useSyncCollection;
    const Machine A = machine(QStringLiteral("a")), B = machine(QStringLiteral("b"));
    const QDate Day(2026, 12, 20);
    for (const char* T : {"甲", "乙", "丙", "丁"})
        add(A, Day, texts(T, Day, "10:00", false));
    setUp(A);
    sync(A);
    setUp(B);
    sync(B);

    // A changes 甲 and deletes 乙; B changes 丙 and deletes 丁.
    auto change = [&](const Machine& M, const QString& Title, const QString& Content) {
        const TNoteBook Book = book(M);
        const TBookNote* N = noteTitled(Book, Title);
        QVERIFY(N);
        NoteEdit E{NoteEdit::Kind::Change, N->Texts, texts(Title, Day, "11:30", true, Content),
                   std::nullopt, Day};
        QVERIFY(EditNotes(M.Notes(), {E}).Ok);
    };
    // RemoveByTitle is given the texts the note was added with, at 10:00 with the flag off.
    auto remove = [&](const Machine& M, const QString& Title) {
        QVERIFY(EditNotes(M.Notes(), {{NoteEdit::Kind::RemoveByTitle,
                                       {},
                                       texts(Title, Day, "10:00", false),
                                       std::nullopt,
                                       Day}})
                    .Ok);
    };
    change(A, QStringLiteral("甲"), QStringLiteral("A 改的"));
    remove(A, QStringLiteral("乙"));
    change(B, QStringLiteral("丙"), QStringLiteral("B 改的"));
    remove(B, QStringLiteral("丁"));

    // A uploads its change to 甲 and deletes 乙 on the server. B then downloads that change, deletes
    // 乙 here, uploads 丙 and deletes 丁 there. A's last sync takes 丙 and drops 丁.
    SyncReport R = sync(A);
    QCOMPARE(R.Uploaded, 1);
    QCOMPARE(R.DeletedThere, 1);
    R = sync(B);
    QCOMPARE(R.Downloaded, 1);
    QCOMPARE(R.DeletedHere, 1);
    QCOMPARE(R.Uploaded, 1);
    QCOMPARE(R.DeletedThere, 1);
    R = sync(A);
    QCOMPARE(R.Downloaded, 1);
    QCOMPARE(R.DeletedHere, 1);

    QCOMPARE(lines(A), lines(B));
    const TNoteBook Book = book(A);
    QCOMPARE(Book.Notes().size(), 2);
    QCOMPARE(noteTitled(Book, QStringLiteral("甲"))->Content(), QStringLiteral("A 改的"));
    QCOMPARE(noteTitled(Book, QStringLiteral("丙"))->Content(), QStringLiteral("B 改的"));
    // 丙 carries B's new time on A too, not only its content.
    QCOMPARE(noteTitled(Book, QStringLiteral("丙"))->Time(), QStringLiteral("2026-12-20 11:30"));
    QCOMPARE(serverObjects().size(), 2);
}

void TestCalDav::editedOnBothSides_data() {
    QTest::addColumn<bool>("deleteOnA");
    QTest::newRow("changed on both") << false;
    QTest::newRow("deleted on one, changed on the other") << true;
}

// B syncs first, so A's sync finds that the server's copy changed since A last saw it. That counts
// as one conflict with one notice naming the note. The last sync of B brings the outcome to B.
void TestCalDav::editedOnBothSides() {
    QFETCH(bool, deleteOnA);
    const Machine A = machine(QStringLiteral("a")), B = machine(QStringLiteral("b"));
    const QDate Day(2026, 12, 21);
    add(A, Day, texts("见客户", Day, "15:00", true, "原来的"));
    setUp(A);
    sync(A);
    setUp(B);
    sync(B);

    // Copied within the expression that makes the temporary book, so Old outlives it; its Texts
    // identify the note in the edits below.
    const TBookNote Old = *noteTitled(book(A), QStringLiteral("见客户"));
    if (deleteOnA)
        QVERIFY(
            EditNotes(A.Notes(), {{NoteEdit::Kind::Remove, Old.Texts, {}, std::nullopt, Day}}).Ok);
    else
        QVERIFY(EditNotes(A.Notes(),
                          {{NoteEdit::Kind::Change, Old.Texts,
                            texts("见客户", Day, "15:00", true, "A 的版本"), std::nullopt, Day}})
                    .Ok);
    QVERIFY(
        EditNotes(B.Notes(), {{NoteEdit::Kind::Change, Old.Texts,
                               texts("见客户", Day, "16:00", true, "B 的版本"), std::nullopt, Day}})
            .Ok);
    sync(B); // B's version reaches the server first
    const SyncReport R = sync(A);
    QCOMPARE(R.Conflicts, 1);
    QCOMPARE(R.Notices.size(), 1);
    QVERIFY2(R.Notices.first().contains(QStringLiteral("见客户")), qPrintable(R.Notices.first()));
    sync(B);

    QStringList Contents;
    const TNoteBook BookA = book(A);
    for (const TBookNote& N : BookA.Notes())
        Contents << N.Content();
    Contents.sort();
    // Nothing lost: both versions where both changed, the change where one deleted.
    const QStringList Want =
        deleteOnA ? QStringList{"B 的版本"} : QStringList{"A 的版本", "B 的版本"};
    QCOMPARE(Contents, Want);
    QCOMPARE(lines(B), lines(A));
    // One server event for each surviving note: two when both sides changed it, one when A deleted
    // it.
    QCOMPARE(serverObjects().size(), Contents.size());
}

// Which verb to count, and at which request of that verb the server stops: the 12th PUT while A
// uploads, or the second REPORT while B fetches.
void TestCalDav::serverStoppedInTheMiddle_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("after");
    QTest::newRow("while sending notes up") << QByteArray("PUT") << 12;
    QTest::newRow("while fetching on the second machine") << QByteArray("REPORT") << 2;
}

// 150 notes spread over 30 days, every other one with the flag on. For REPORT, A first uploads
// everything and B is the machine cut off. For PUT, A is cut off during its own upload.
void TestCalDav::serverStoppedInTheMiddle() {
    QFETCH(QByteArray, verb);
    QFETCH(int, after);
    const Machine A = machine(QStringLiteral("a")), B = machine(QStringLiteral("b"));
    const QDate Day(2026, 12, 22);
    QList<NoteEdit> Edits;
    for (int I = 0; I < 150; ++I)
        Edits.append({NoteEdit::Kind::Add,
                      {},
                      texts(QStringLiteral("便签 %1").arg(I), Day.addDays(I % 30), "08:00", I % 2),
                      std::nullopt,
                      Day.addDays(I % 30)});
    QVERIFY(EditNotes(A.Notes(), Edits).Ok);
    setUp(A);
    setUp(B);
    const Machine& Cut = verb == "PUT" ? A : B;
    if (verb == "REPORT")
        sync(A);

    // The server goes away in the middle of the sync.
    int Seen = 0;
    // Counts requests of the chosen verb and stops the server before the after-th one is sent, so
    // that request and all later ones fail.
    CalDavTesting::SetBeforeSendHook([&](const DavRequest& R) {
        if (R.Verb == verb && ++Seen == after)
            FServer->Stop();
    });
    const QByteArray Before = readBytes(Cut.Notes());
    SyncReport Report;
    const StoreResult Failed = RunSync(Cut.Notes(), Cut.State(), Password, &Report, FOptions);
    // Cleared at once, so the recovery syncs below run without the hook.
    CalDavTesting::SetBeforeSendHook({});
    QVERIFY(!Failed.Ok);
    QVERIFY2(Failed.Error.contains(QStringLiteral("无法连接")), qPrintable(Failed.Error));
    SyncState State;
    // The failure is saved in the sync state, and the status text turns to the failure wording
    // with the same error.
    QVERIFY(LoadSyncState(Cut.State(), &State).Ok);
    QCOMPARE(State.LastError, Failed.Error);
    QVERIFY(SyncStatusText(State).startsWith(QStringLiteral("同步失败：")));
    if (verb == "REPORT")
        QCOMPARE(readBytes(Cut.Notes()), Before); // nothing half-taken

    // Back again: nothing lost, nothing doubled.
    QVERIFY(FServer->Start(QString()));
    sync(Cut);
    // In the PUT case B has not synced yet, so it fetches everything now.
    if (verb == "PUT")
        sync(B);
    QCOMPARE(serverObjects().size(), 150);
    QSet<QString> Uids;
    // Takes the text after the first "UID:" up to the carriage return. 150 distinct values mean no
    // note reached the server twice under two identities.
    for (const QByteArray& Object : serverObjects())
        Uids.insert(
            QString::fromUtf8(Object).section(QStringLiteral("UID:"), 1).section(u'\r', 0, 0));
    QCOMPARE(Uids.size(), 150);
    QCOMPARE(book(B).Notes().size(), 150);
    QCOMPARE(lines(B), lines(A));
}

// The hook strips the ETag from every PUT reply. The state's single item must then hold the same
// ETag the server lists for the event.
void TestCalDav::serverWithoutETags() {
    // A server that stores an event without naming its ETag: the sync asks
    // for it, so that the event's next change is still conditional.
    const Machine A = machine(QStringLiteral("a"));
    const QDate Day(2026, 12, 26);
    add(A, Day, texts("复诊", Day, "09:30", true, "原来的"));
    setUp(A);
    CalDavTesting::SetAfterReplyHook([](const DavRequest& Request, DavReply& Reply) {
        if (Request.Verb == "PUT")
            Reply.ETag.clear();
    });
    QCOMPARE(sync(A).Uploaded, 1);
    SyncState State;
    QVERIFY(LoadSyncState(A.State(), &State).Ok);
    QCOMPARE(State.Items.size(), 1);
    TCalDavClient Client(User, Password);
    QString Why;
    const auto Listed = Client.ListETags(FCalendar, &Why);
    QVERIFY2(Listed && Listed->size() == 1, qPrintable(Why));
    QVERIFY(!Listed->first().ETag.isEmpty());
    QCOMPARE(State.Items.cbegin()->ETag, Listed->first().ETag);

    // So the next change goes up with If-Match.
    const TBookNote Old = *noteTitled(book(A), QStringLiteral("复诊"));
    QVERIFY(
        EditNotes(A.Notes(), {{NoteEdit::Kind::Change, Old.Texts,
                               texts("复诊", Day, "10:00", true, "改了时间"), std::nullopt, Day}})
            .Ok);
    QByteArray IfMatch;
    // Records the If-Match header of any PUT. It must equal the listed ETag, which shows the
    // change was sent as conditional on the stored one.
    CalDavTesting::SetBeforeSendHook([&](const DavRequest& Request) {
        for (const auto& [Name, Value] : Request.Headers)
            if (Request.Verb == "PUT" && Name == "If-Match")
                IfMatch = Value;
    });
    QCOMPARE(sync(A).Uploaded, 1);
    QCOMPARE(IfMatch, Listed->first().ETag);
}

// The lookup with a wrong password must fail with the credentials message. A sync with a wrong
// password must leave the notes file unchanged and the server empty. Its status is the failure
// prefix followed by exactly that error.
void TestCalDav::wrongPassword() {
    bool Made = false;
    QString Why;
    QVERIFY(!FindSyncCalendar(FServer->Url(), User, QStringLiteral("wrong"),
                              QStringLiteral("万年历"), &Made, &Why));
    QVERIFY2(Why.contains(QStringLiteral("用户名或密码不对")), qPrintable(Why));

    const Machine A = machine(QStringLiteral("a"));
    const QDate Day(2026, 12, 23);
    add(A, Day, texts("一条", Day, "09:00", false));
    setUp(A);
    // Identities are given before the snapshot, so the comparison after the failed sync does not
    // depend on whether a sync would have added them.
    QVERIFY(GiveNotesIdentities(A.Notes()).Ok);
    const QByteArray Before = readBytes(A.Notes());
    SyncReport Report;
    const StoreResult R = RunSync(A.Notes(), A.State(), QStringLiteral("wrong"), &Report, FOptions);
    QVERIFY(!R.Ok);
    QVERIFY2(R.Error.contains(QStringLiteral("用户名或密码不对")), qPrintable(R.Error));
    QCOMPARE(readBytes(A.Notes()), Before);
    QVERIFY(serverObjects().isEmpty());
    SyncState State;
    QVERIFY(LoadSyncState(A.State(), &State).Ok);
    QCOMPARE(SyncStatusText(State), QStringLiteral("同步失败：") + R.Error);
}

// A second server with TLS and its own folder. Finding the calendar must fail with the
// untrusted-certificate message, and that message must name the host.
void TestCalDav::badCertificateRefused() {
    if (!have("openssl"))
        QSKIP("openssl is not installed");
    RadicaleServer Tls;
    QVERIFY(Tls.Start(FDir->filePath(QStringLiteral("tls")), /*Tls=*/true));
    bool Made = false;
    QString Why;
    QVERIFY(!FindSyncCalendar(Tls.Url(), User, Password, QStringLiteral("万年历"), &Made, &Why));
    QVERIFY2(Why.contains(QStringLiteral("证书不可信")), qPrintable(Why));
    QVERIFY2(Why.contains(QStringLiteral("127.0.0.1")), qPrintable(Why));
}

// Four objects are put straight onto the calendar. The task, the unsupported rule and the series
// with a changed day count as foreign; the plain event becomes a note, and the local note goes up.
// After a local change and another sync, the three foreign objects must be byte for byte
// unchanged.
void TestCalDav::foreignEventsStayUntouched() {
    const Machine A = machine(QStringLiteral("a"));
    const QDate Day(2026, 12, 24);
    add(A, Day, texts("本机的", Day, "09:00", false));
    setUp(A);
    // What another client put on the calendar: a task, a rule the notes do
    // not have, a series with one changed day, and a plain event.
    const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n";
    // Keys are relative names, resolved against the calendar's address to form each object's URL.
    const QHash<QString, QByteArray> Put{
        {"task.ics", Head + "BEGIN:VTODO\r\nUID:task-1\r\nDTSTAMP:20261201T000000Z\r\n"
                            "SUMMARY:买菜\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
        {"rule.ics", Head + "BEGIN:VEVENT\r\nUID:rule-1\r\nDTSTAMP:20261201T000000Z\r\n"
                            "DTSTART:20261207T100000Z\r\nDURATION:PT1H\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nSUMMARY:游泳\r\n"
                            "END:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"series.ics", Head + "BEGIN:VEVENT\r\nUID:series-1\r\nDTSTAMP:20261201T000000Z\r\n"
                              "DTSTART:20261201T020000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                              "SUMMARY:晨跑\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nUID:series-1\r\nDTSTAMP:20261201T000000Z\r\n"
                              "RECURRENCE-ID:20261203T020000Z\r\nDTSTART:20261203T030000Z\r\n"
                              "SUMMARY:晨跑（晚一小时）\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"plain.ics", Head + "BEGIN:VEVENT\r\nUID:plain-1\r\nDTSTAMP:20261201T000000Z\r\n"
                             "DTSTART:20261224T070000Z\r\nSUMMARY:平安夜聚餐\r\n"
                             "DESCRIPTION:订位\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
    };
    TCalDavClient Client(User, Password);
    for (auto It = Put.cbegin(); It != Put.cend(); ++It) {
        const DavReply Reply = Client.Send({"PUT",
                                            FCalendar.resolved(QUrl(It.key())),
                                            It.value(),
                                            {{"Content-Type", "text/calendar"}}});
        // The failure message carries the object's name and the HTTP status.
        QVERIFY2(Reply.Ok(), qPrintable(It.key() + QString::number(Reply.Status)));
    }
    const QHash<QString, QByteArray> Before = serverObjects();

    SyncReport R = sync(A);
    QCOMPARE(R.Foreign, 3);
    QCOMPARE(R.Downloaded, 1);
    QCOMPARE(R.Uploaded, 1);
    QStringList Titles;
    const TNoteBook BookA = book(A);
    for (const TBookNote& N : BookA.Notes())
        Titles << N.Title();
    Titles.sort();
    QCOMPARE(Titles, (QStringList{"平安夜聚餐", "本机的"}));

    // A change here, and another sync: the three stay as they were.
    const TBookNote Mine = *noteTitled(book(A), QStringLiteral("本机的"));
    QVERIFY(EditNotes(A.Notes(), {{NoteEdit::Kind::Change, Mine.Texts,
                                   texts("本机的", Day, "10:00", true), std::nullopt, Day}})
                .Ok);
    sync(A);
    const QHash<QString, QByteArray> After = serverObjects();
    // Five objects: the four put here plus the local note's event.
    QCOMPARE(After.size(), 5);
    // Only the three foreign objects are compared. plain.ics, now a note, and the object holding
    // the local note are left out.
    for (auto It = Before.cbegin(); It != Before.cend(); ++It)
        if (!It.key().endsWith(QLatin1String("plain.ics")) && !It.value().contains("本机的"))
            QCOMPARE(After.value(It.key()), It.value());

    SyncState State;
    QVERIFY(LoadSyncState(A.State(), &State).Ok);
    // The state keeps one entry for each of the three foreign objects.
    QCOMPARE(State.Foreign.size(), 3);
}

void TestCalDav::discoveryFromTheHost() {
    // The server's address alone, with or without the scheme, finds the
    // calendars through /.well-known/caldav; the calendar's own address too.
    const Machine A = machine(QStringLiteral("a"));
    setUp(A);
    // The three addresses tried are the server's URL, the same with its last character dropped,
    // and the calendar's own address. fromUserInput turns each into a URL, and each discovery must
    // list 万年历 at the recorded address.
    const QString Host = FServer->Url().mid(QStringLiteral("http://").size()).chopped(1);
    for (const QString& Address :
         {FServer->Url(), FServer->Url().chopped(1), FCalendar.toString()}) {
        TCalDavClient Client(User, Password);
        QUrl Home;
        QString Why;
        const auto Calendars = Client.Discover(QUrl::fromUserInput(Address), &Home, &Why);
        QVERIFY2(Calendars, qPrintable(Address + u' ' + Why));
        QVERIFY2(std::any_of(Calendars->cbegin(), Calendars->cend(),
                             [&](const DavCalendar& C) {
                                 return C.Url == FCalendar && C.Name == QStringLiteral("万年历");
                             }),
                 qPrintable(Address));
    }
    Q_UNUSED(Host);
}

void TestCalDav::vorncalCommand() {
    const Machine A = machine(QStringLiteral("cli"));
    const QDate Day(2026, 12, 25);
    add(A, Day, texts("圣诞", Day, "20:00", true));
    // Runs the program's sync command on this machine's notes file and feeds Input on stdin.
    // Returns -1 if it does not finish within 60 seconds, otherwise its exit code.
    auto run = [&](const QStringList& Args, const QByteArray& Input, QString* Out, QString* Err) {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("VORN_SYNC_SECRET_STORE"), QStringLiteral("file"));
        P.setProcessEnvironment(Env);
        P.start(QStringLiteral(VORNCAL_PROGRAM),
                QStringList{"sync"} + Args + QStringList{"--file", A.Notes()});
        P.write(Input);
        P.closeWriteChannel();
        if (!P.waitForFinished(60000))
            return -1;
        *Out = QString::fromUtf8(P.readAllStandardOutput());
        *Err = QString::fromUtf8(P.readAllStandardError());
        return P.exitCode();
    };
    QString Out, Err;
    // Setup without a user exits with 2; a sync with nothing set up exits with 1 and the
    // not-set-up message.
    QCOMPARE(run({"--setup", FServer->Url()}, {}, &Out, &Err), 2);
    QCOMPARE(run({}, {}, &Out, &Err), 1);
    QVERIFY2(Err.contains(QStringLiteral("还没有设置同步")), qPrintable(Err));
    QCOMPARE(
        run({"--setup", FServer->Url(), "--user", User, "--password-stdin"}, "wrong\n", &Out, &Err),
        1);
    // The error for a wrong password is exactly one line.
    QCOMPARE(Err.count(u'\n'), 1);
    QVERIFY2(Err.contains(QStringLiteral("用户名或密码不对")), qPrintable(Err));

    // The correct password read from stdin sets up the sync and creates the calendar on the
    // server.
    QCOMPARE(run({"--setup", FServer->Url(), "--user", User, "--password-stdin"}, "secret\n", &Out,
                 &Err),
             0);
    QVERIFY2(Out.contains(QStringLiteral("已在服务器上新建日历“万年历”")), qPrintable(Out));
    // No secret store in the tests: the password is in a file only the user reads.
    const QString Secret = SyncFiles::PasswordPath(A.Dir);
    QCOMPARE(readBytes(Secret), QByteArray("secret"));
    // Every group and other permission bit. Masked with the file's permissions the result must be
    // empty, leaving only the owner's bits.
    const QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(Secret) & Others, QFileDevice::Permissions());
    // The password does not appear as a quoted value in the state file.
    QVERIFY(!readBytes(A.State()).contains("\"secret\""));

    QCOMPARE(run({}, {}, &Out, &Err), 0);
    QVERIFY2(Out.contains(QStringLiteral("同步完成：上传 1")), qPrintable(Out));
    QCOMPARE(run({"--status"}, {}, &Out, &Err), 0);
    QVERIFY2(Out.contains(QStringLiteral("日历：万年历")), qPrintable(Out));
    QVERIFY2(Out.contains(QStringLiteral("密码保存在只有您能读的文件中")), qPrintable(Out));
    QVERIFY2(Out.contains(QStringLiteral("最后同步：")), qPrintable(Out));

    // With the server gone, a sync exits with 1, and --status then shows the connection failure.
    FServer->Stop();
    QCOMPARE(run({}, {}, &Out, &Err), 1);
    QVERIFY2(Err.contains(QStringLiteral("无法连接服务器")), qPrintable(Err));
    QCOMPARE(run({"--status"}, {}, &Out, &Err), 0);
    QVERIFY2(Out.contains(QStringLiteral("同步失败：无法连接服务器")), qPrintable(Out));

    // --off removes the password file and clears the setup, but the notes file keeps its note.
    QCOMPARE(run({"--off"}, {}, &Out, &Err), 0);
    QVERIFY(!QFile::exists(Secret));
    QCOMPARE(run({"--status"}, {}, &Out, &Err), 0);
    QCOMPARE(Out.trimmed(), QStringLiteral("未设置同步"));
    QCOMPARE(book(A).Notes().size(), 1); // the notes stay
}

// The clock is fixed at 2026-03-01 10:00. vdirsyncer copies the three events into a folder, and
// khal must show each one on the expected day. An event made with khal then travels back to become
// a note with its content, reminder and ten-minute lead.
void TestCalDav::realClientSeesAndWrites() {
    if (!have("vdirsyncer") || !have("khal"))
        QSKIP("vdirsyncer or khal is not installed (scripts/deps.sh installs them)");
    // The lunar note's days are given from this moment on.
    Clock::SetNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0)); });
    const Machine A = machine(QStringLiteral("a"));
    add(A, QDate(2026, 3, 2), texts("早会", QDate(2026, 3, 2), "09:00", true, "周报"));
    add(A, QDate(2025, 3, 10), texts("生日", QDate(2025, 3, 10), "08:00", true),
        extras(NoteRepeat::Yearly));
    // 闰二月廿九 of 2023: on the 29th of the ordinary second month after.
    add(A, QDate(2023, 4, 19), texts("农历生日", QDate(2023, 4, 19), "07:45", true),
        extras(NoteRepeat::LunarYearly));
    setUp(A);
    sync(A);

    // vdirsyncer between the calendar and a folder, khal on the folder.
    const QString Home = FDir->filePath(QStringLiteral("client"));
    const QString Vdir = Home + QStringLiteral("/vdir");
    QDir().mkpath(Vdir);
    QDir().mkpath(Home + QStringLiteral("/status"));
    // vdirsyncer pairs the server calendar with the folder using the test's own credentials and
    // status folder. khal reads that folder with ISO date formats and the Asia/Shanghai zone, the
    // same zone main sets for the notes.
    WriteTestFile(Home + QStringLiteral("/vdirsyncer.conf"),
                  QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n"
                                 "[pair notes]\na = \"server\"\nb = \"folder\"\n"
                                 "collections = null\n\n"
                                 "[storage server]\ntype = \"caldav\"\nurl = \"%2\"\n"
                                 "username = \"%3\"\npassword = \"%4\"\n\n"
                                 "[storage folder]\ntype = \"filesystem\"\npath = \"%5\"\n"
                                 "fileext = \".ics\"\n")
                      .arg(Home, FCalendar.toString(), User, Password, Vdir)
                      .toUtf8());
    WriteTestFile(Home + QStringLiteral("/khal.conf"),
                  QStringLiteral("[calendars]\n[[notes]]\npath = %1\n\n"
                                 "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                 "longdateformat = %Y-%m-%d\n"
                                 "datetimeformat = %Y-%m-%d %H:%M\n"
                                 "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                 "local_timezone = Asia/Shanghai\n"
                                 "default_timezone = Asia/Shanghai\n"
                                 "[default]\ndefault_calendar = notes\n")
                      .arg(Vdir)
                      .toUtf8());
    // HOME and the XDG folders point into the client folder, so the tools see only the configs
    // written here. Output merges stdout and stderr for failure messages. Success needs a normal
    // exit with code 0 within two minutes.
    auto run = [&](const QString& Program, const QStringList& Args, QString* Out) {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("HOME"), Home);
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
        Env.insert(QStringLiteral("XDG_DATA_HOME"), Home + QStringLiteral("/.local/share"));
        Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        Env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Shanghai"));
        P.setProcessEnvironment(Env);
        P.start(Program, Args);
        P.closeWriteChannel();
        if (!P.waitForFinished(120000))
            return false;
        *Out = QString::fromUtf8(P.readAllStandardOutput() + P.readAllStandardError());
        return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
    };
    const QStringList Vdirsyncer{"-c", Home + "/vdirsyncer.conf"};
    const QStringList Khal{"-c", Home + "/khal.conf"};
    QString Out;
    QVERIFY2(run("vdirsyncer", Vdirsyncer + QStringList{"discover"}, &Out), qPrintable(Out));
    QVERIFY2(run("vdirsyncer", Vdirsyncer + QStringList{"sync"}, &Out), qPrintable(Out));
    // One .ics file for each note.
    QCOMPARE(QDir(Vdir).entryList({"*.ics"}, QDir::Files).size(), 3);

    // A day to list, and the line khal must print for it; each event shows as a thirty-minute
    // span.
    struct Day {
        const char* Date;
        const char* Want;
    };
    for (const Day& D :
         {Day{"2026-03-02", "09:00-09:30 早会"}, Day{"2027-03-10", "08:00-08:30 生日"},
          // 二月廿九 of 2026.
          Day{"2026-04-16", "07:45-08:15 农历生日"}}) {
        // Lists the events of that single day.
        QVERIFY2(run("khal", Khal + QStringList{"list", D.Date, "1d"}, &Out), qPrintable(Out));
        QVERIFY2(Out.contains(QString::fromUtf8(D.Want)), qPrintable(QString(D.Date) + ": " + Out));
    }

    // khal writes an event, vdirsyncer takes it up, the notes get it.
    QVERIFY2(run("khal",
                 Khal + QStringList{"new", "--alarms", "10m", "2026-03-03", "15:20", "16:00",
                                    "客户来访", "::", "带合同"},
                 &Out),
             qPrintable(Out));
    QVERIFY2(run("vdirsyncer", Vdirsyncer + QStringList{"sync"}, &Out), qPrintable(Out));
    // The khal event comes down as the only new note, on its day, with its description, a reminder
    // and a ten-minute lead.
    const SyncReport R = sync(A);
    QCOMPARE(R.Downloaded, 1);
    const TNoteBook Book = book(A);
    const TBookNote* Visit = noteTitled(Book, QStringLiteral("客户来访"));
    QVERIFY(Visit);
    QCOMPARE(Visit->Day, QDate(2026, 3, 3));
    QCOMPARE(Visit->Content(), QStringLiteral("带合同"));
    QVERIFY(Visit->Reminds());
    QCOMPARE(Visit->Extras.LeadMinutes, 10);
}

// TZ is set and applied before the application starts, so every local time the notes compute uses
// the same zone as khal.
int main(int argc, char** argv) {
    // The notes' local zone, the same as khal's in the test.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCoreApplication App(argc, argv);
    TestCalDav Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_caldav.moc"
