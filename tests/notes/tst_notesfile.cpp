// The notes file without any window: the seed document, the walk, saving
// and deleting today's notes, encodings and broken or hostile files.
#include "../common/SmallDisk.h"
#include "UClock.h"
#include "UComm.h"
#include "UFileIO.h"
#include "UNoteStore.h"
#include "UNotesFile.h"
#include "UXmlDoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A fixed moment, 9 May 2024 at 10:00, which init hands to Clock before each test. "Today"
// therefore always matches Day and the Date2024-05-09 day nodes in the fixtures.
const QDateTime Today(QDate(2024, 5, 9), QTime(10, 0));

// Joins the fixture folder given by the build's VORN_TEST_DATA macro with a file name. Fixtures
// are only read through this path; tests that write work on a copy made by copyOf.
QString dataFile(const QString& name) {
    return QStringLiteral(VORN_TEST_DATA "/") + name;
}

// An unreadable or missing file gives an empty array rather than failing, so callers compare bytes
// without checking the open.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The walk as a version that knows nothing of repeats makes it, on libxml2
// alone: every child of the root is a day node; the children of the day
// nodes are counted on across them, and each run of four (标题, 日期, 提醒,
// 内容, by position) is one note, its texts the children's text content.
// Each note as "day node|title|time|flag|content"; Attributes receives the
// attributes it passes over, as "name=value".
QStringList plainWalk(const QString& path, QStringList* Attributes) {
    QStringList notes;
    QFile file(path);
    // A one-element marker list rather than an empty one, so a comparison against the expected
    // notes fails and shows why.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    const QByteArray bytes = file.readAll();
    xmlDocPtr doc =
        xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return {QStringLiteral("not well-formed")};
    // The expected element name is picked by counter % 4, so only position decides which name a
    // child must carry.
    static const char* const names[4] = {"标题", "日期", "提醒", "内容"};
    // The counter is not reset per day node, so the count runs on across them. For example, a day
    // node with five elements leaves it at 5, and the next day node's first child is then expected
    // to be 日期.
    int counter = 0;
    for (xmlNodePtr day = xmlDocGetRootElement(doc)->children; day; day = day->next) {
        if (day->type != XML_ELEMENT_NODE)
            continue;
        // The group is reset per day node even though the counter is not. A partial group at the
        // end of a day node is dropped, while its count still shifts the next day node.
        QStringList group;
        for (xmlNodePtr child = day->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // A child whose name differs from the expected one yields no text but is still counted
            // below, so the note it falls in comes out with fewer than four texts.
            if (qstrcmp(reinterpret_cast<const char*>(child->name), names[counter % 4]) == 0) {
                xmlChar* text = xmlNodeGetContent(child);
                group << QString::fromUtf8(reinterpret_cast<const char*>(text));
                xmlFree(text);
            }
            // Attributes are gathered from every element child, matching or not, which is where
            // the repeat data of the last test turns up.
            for (xmlAttrPtr a = child->properties; a; a = a->next) {
                // With inLine set to 1, entity references in the value are substituted, giving the
                // attribute's plain text.
                xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
                *Attributes << QString::fromUtf8(reinterpret_cast<const char*>(a->name)) + "=" +
                                   QString::fromUtf8(reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
            // Every fourth counted element closes a note, which is prefixed with its day node's
            // name. Four notes in one day node therefore need sixteen element children.
            if (++counter % 4 == 0) {
                notes << QString::fromUtf8(reinterpret_cast<const char*>(day->name)) + "|" +
                             group.join(QLatin1Char('|'));
                group.clear();
            }
        }
    }
    xmlFreeDoc(doc);
    return notes;
}

// Every group the walk hands over, as its texts joined by '|'.
struct Walk {
    // The return value of ReadNotes; walkCases checks that it is true exactly when Failure stays
    // empty.
    bool Ok = false;
    // Starts at -1 so that a count ReadNotes never stored cannot pass for zero.
    int DayNodes = -1;
    QStringList Notes;
    QString Failure;
};

// Runs the program's own reader with the two filters and records each note it hands over. It also
// returns the reader's day-node count and failure text, so a test can check all three at once.
Walk walk(const QString& path, bool todayOnly, bool skipSeed) {
    Walk w;
    XmlDocument doc;
    w.Ok = ReadNotes(
        doc, path, todayOnly, skipSeed,
        [&w](const NoteRecord& note) {
            // Texts are joined as they come, so a short group shows up with fewer '|' fields, as
            // in the shifted and foreign cases.
            w.Notes << note.Texts.join(QLatin1Char('|'));
            // Read the fields as every reader does.
            (void)note.Title();
            (void)note.TimeText();
            (void)note.FlagText();
            (void)note.Content();
        },
        &w.DayNodes, &w.Failure);
    return w;
}

// Today's notes as the file holds them: each day node named for today, its
// children's texts in order, four to a note.
QStringList dayTexts(const QString& path, const QString& dayName) {
    XmlDocument doc;
    doc.Load(path);
    QStringList texts;
    for (XmlNode day = doc.DocumentElement().FirstChild(); day; day = day.NextSibling()) {
        if (day.Name() != dayName)
            continue;
        for (XmlNode c = day.FirstChild(); c; c = c.NextSibling())
            texts << c.Name() + QLatin1Char('=') + c.Text();
    }
    return texts;
}

// Names of all day nodes in file order, the seed's Date2000-01-01 included, used to check where a
// save put or removed a node.
QStringList dayNames(const QString& path) {
    XmlDocument doc;
    doc.Load(path);
    QStringList names;
    for (XmlNode day = doc.DocumentElement().FirstChild(); day; day = day.NextSibling())
        names << day.Name();
    return names;
}

// The expected dayTexts entries for one note, in the element order 标题, 日期, 提醒, 内容.
QStringList note(const QString& title, const QString& time, const QString& flag,
                 const QString& content) {
    return {QStringLiteral("标题=") + title, QStringLiteral("日期=") + time,
            QStringLiteral("提醒=") + flag, QStringLiteral("内容=") + content};
}

// The day passed to every save, edit and delete; it equals Today's date unless a test moves the
// clock.
const QDate Day(2024, 5, 9);

// Builds NoteTexts in the order title, time, flag, content, which later tests address as Title,
// Time, Flag and Content.
NoteTexts texts(const QString& title, const QString& time, const QString& flag,
                const QString& content) {
    return {title, time, flag, content};
}

// Today's notes as the editor loads them: each row read with its texts and
// holding them still.
QList<NoteRow> loadedRows(const QString& path) {
    QList<NoteRow> rows;
    XmlDocument doc;
    (void)ReadNotes(doc, path, true, true, [&rows](const NoteRecord& n) {
        NoteRow row;
        row.Loaded = n.Texts;
        row.Now = {n.Texts.value(0), n.Texts.value(1), n.Texts.value(2), n.Texts.value(3)};
        rows << row;
        // As the editor does: a short group is listed, then stops the walk.
        (void)n.Content();
    });
    return rows;
}

// An empty Loaded list is how these tests mark a row the file never held, as opposed to a row read
// by loadedRows.
NoteRow added(const NoteTexts& now) {
    return {{}, now};
}

} // namespace

// Runs each case on its own copy of a fixture in one shared temporary folder, with the clock fixed
// for every test function by init and cleanup.
class TestNotesFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Each call replaces the same Notes.xml in the shared folder, so a test sees only the fixture
    // it copied. The old file is removed first because QFile::copy does not overwrite.
    QString copyOf(const QString& fixture) {
        const QString path = dir.filePath(QStringLiteral("Notes.xml"));
        QFile::remove(path);
        if (!QFile::copy(dataFile(fixture), path))
            qFatal("cannot copy fixture");
        // Makes the copy owner-writable whatever permissions the fixture had, so saves are not
        // refused for that reason.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private slots:
    void init() {
        Clock::SetNowFunction([] { return Today; });
    }
    // Clears the fixed clock after each test, including the one set by
    // saveGoesIntoTheDayItWasOpenedFor.
    void cleanup() { Clock::SetNowFunction({}); }

    void dayNodeNames_data();
    void dayNodeNames();
    void seedDocument();
    void walkCases_data();
    void walkCases();
    void walkDoesNotWrite();
    void saveUpdatesInPlaceAndAppends();
    void saveAppendsNewDayNodeAtEnd();
    void saveEmptyListMakesEmptyDayNode();
    void saveTwiceGivesSameFile();
    void untouchedRowsAreNotWritten();
    void saveGoesIntoTheDayItWasOpenedFor();
    void secondDayNodeOfTheDayKeepsItsNote();
    void saveWithFileGoneWritesSeedAndRows();
    void saveAddsAnotherTitleCase();
    void changesElsewhereAreKept_data();
    void changesElsewhereAreKept();
    void handEditedNoteKeepsItsElements_data();
    void handEditedNoteKeepsItsElements();
    void saveFailsOnBrokenFileAndKeepsIt_data();
    void saveFailsOnBrokenFileAndKeepsIt();
    void unwritableNamespaceRefused();
    void tooLongNoteRefused();
    void spoiledBytesNeverReplaceTheFile_data();
    void spoiledBytesNeverReplaceTheFile();
    void fullDiskKeepsTheNotes_data();
    void fullDiskKeepsTheNotes();
    void readOnlyFileRefused();
    void newAccountSavesAtOnce();
    void deleteNote_data();
    void deleteNote();
    void deleteOnlyNoteRemovesDayNode();
    void deleteOfNoteChangedElsewhereKeepsIt();
    void seedKeepsAFileMadeMeanwhile();
    void encodingsSurviveSaveAndReload_data();
    void encodingsSurviveSaveAndReload();
    void gbkFileLoads();
    void olderWalkSeesRepeatingNotes();
};

void TestNotesFile::dayNodeNames_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("1 March 2025") << QDate(2025, 3, 1) << QStringLiteral("Date2025-03-01");
    QTest::newRow("31 December 1999") << QDate(1999, 12, 31) << QStringLiteral("Date1999-12-31");
    // A year below 1000 is still written with four digits.
    QTest::newRow("year 900") << QDate(900, 1, 2) << QStringLiteral("Date0900-01-02");
}

void TestNotesFile::dayNodeNames() {
    QFETCH(QDate, date);
    QFETCH(QString, name);
    // Captures the default locale before it is changed, so it can be put back afterwards.
    const QLocale previous;
    // The name must come out the same under a locale whose digits and date order differ.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // other digits, other order
    QCOMPARE(DayNodeName(date), name);
    QLocale::setDefault(previous);
}

void TestNotesFile::seedDocument() {
    const QString path = dir.filePath(QStringLiteral("seed.xml"));
    XmlDocument doc;
    // The document starts out with unrelated content, to show that CreateNotesFile replaces it
    // with the seed.
    doc.LoadFromBytes("<old/>");
    QVERIFY(CreateNotesFile(doc, path).Ok);
    // The written seed must match the expected file byte for byte.
    QCOMPARE(readBytes(path), readBytes(dataFile(QStringLiteral("seed_expected.xml"))));
    QCOMPARE(doc.DocumentElement().Name(), QStringLiteral("便签列表"));
    QCOMPARE(doc.FileName(), QString()); // the document keeps the seed, with no file name
    // The first day node's fourth child is the seed note's 内容, so the seed note is
    // 测试|2000-01-01|是|千禧年.
    QCOMPARE(doc.DocumentElement().Child(0).Child(3).Text(), QStringLiteral("千禧年"));
    // Missing folders are made; a plain file where a folder should be is not.
    QVERIFY(CreateNotesFile(doc, dir.filePath(QStringLiteral("no/such/dir/Notes.xml"))).Ok);
    // An empty plain file named blocker stands where a folder would have to be made.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StoreResult blocked =
        CreateNotesFile(doc, dir.filePath(QStringLiteral("blocker/Notes.xml")));
    QVERIFY(!blocked.Ok);
    // The error must name the part of the path that blocked it.
    QVERIFY2(blocked.Error.contains(QStringLiteral("blocker")), qPrintable(blocked.Error));
}

void TestNotesFile::walkCases_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("todayOnly");
    QTest::addColumn<bool>("skipSeed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("dayNodes");
    QTest::addColumn<QStringList>("notes");

    // The seed note as the walk gives it, listed only when skipSeed is false and todayOnly is
    // false.
    const QString seed = QStringLiteral("测试|2000-01-01|是|千禧年");
    // With skipSeed set, the seed day node is left out of both the notes and the day-node count,
    // giving 0.
    QTest::newRow("seed only, all")
        << QStringLiteral("seed_only.xml") << false << true << true << 0 << QStringList();
    // todayOnly alone also hides the seed, since its day is not today.
    QTest::newRow("seed only, today")
        << QStringLiteral("seed_only.xml") << true << false << true << 0 << QStringList();
    QTest::newRow("seed only, all with seed")
        << QStringLiteral("seed_only.xml") << false << false << true << 1 << QStringList{seed};
    QTest::newRow("empty day node of today")
        << QStringLiteral("empty_today.xml") << true << false << true << 1 << QStringList();
    // Both of today's day nodes are counted and walked in file order.
    QTest::newRow("two day nodes of today")
        << QStringLiteral("two_today.xml") << true << false << true << 2
        << QStringList{QStringLiteral("晨跑|2024-05-09 06:00|是|五公里"),
                       QStringLiteral("手写|2024-05-09 21:00|否|第二个节点")};
    QTest::newRow("two days, all") << QStringLiteral("two_days.xml") << false << true << true << 2
                                   << QStringList{QStringLiteral("a1|2024-05-07 08:00|是|甲"),
                                                  QStringLiteral("a2|2024-05-07 09:00|否|乙"),
                                                  QStringLiteral("b1|2024-05-09 10:00|是|丙")};
    // todayOnly drops the 2024-05-07 node from the notes and from the count.
    QTest::newRow("two days, today") << QStringLiteral("two_days.xml") << true << false << true << 1
                                     << QStringList{QStringLiteral("b1|2024-05-09 10:00|是|丙")};
    // The walk lists the short group it reaches, here 后来 with three texts, and then fails.
    QTest::newRow("shifted counter") << QStringLiteral("shifted.xml") << false << true << false << 1
                                     << QStringList{QStringLiteral("完整|2024-05-08 08:00|是|一"),
                                                    QStringLiteral("后来|2024-05-09 09:00|否")};
    // The group comes out as title, time and content without the flag text, and the walk fails
    // with no day node counted.
    QTest::newRow("foreign element") << QStringLiteral("foreign.xml") << true << false << false << 0
                                     << QStringList{QStringLiteral("外来|2024-05-09 07:00|三")};
    QTest::newRow("comment shifts the counter")
        << QStringLiteral("comment_shift.xml") << true << true << false << 0
        << QStringList{QStringLiteral("注释后|2024-05-09 14:00|是")};
    QTest::newRow("empty content element")
        << QStringLiteral("empty_content.xml") << true << true << true << 1
        << QStringList{QStringLiteral("空内容|2024-05-09 12:00|否|")};
    // Texts are taken by position, not element name, so swapped elements give swapped texts.
    QTest::newRow("fields by position")
        << QStringLiteral("swapped.xml") << true << true << true << 1
        << QStringList{QStringLiteral("2024-05-09 13:00|换位|是|顺序")};
    // skipSeed keeps the hand-written 1999 note while leaving out the seed's, and counts one day
    // node.
    QTest::newRow("seed hidden with hand notes")
        << QStringLiteral("seed_hand_notes.xml") << false << true << true << 1
        << QStringList{QStringLiteral("世纪末|1999-12-31 23:00|是|跨年")};
    // A title that holds markup fails the walk with nothing listed.
    QTest::newRow("title with markup")
        << QStringLiteral("mixed_title.xml") << true << true << false << 0 << QStringList();
    QTest::newRow("truncated file")
        << QStringLiteral("truncated.xml") << false << true << false << 0 << QStringList();
    // A file built to expand entities without bound is refused like a broken one, with nothing
    // listed.
    QTest::newRow("entity bomb") << QStringLiteral("hostile_entities.xml") << false << true << false
                                 << 0 << QStringList();
    QTest::newRow("missing file") << QStringLiteral("no_such_file.xml") << false << true << false
                                  << 0 << QStringList();
}

void TestNotesFile::walkCases() {
    QFETCH(QString, fixture);
    QFETCH(bool, todayOnly);
    QFETCH(bool, skipSeed);
    QFETCH(bool, ok);
    QFETCH(int, dayNodes);
    QFETCH(QStringList, notes);
    const Walk w = walk(dataFile(fixture), todayOnly, skipSeed);
    QCOMPARE(w.Notes, notes);
    QCOMPARE(w.Ok, ok);
    QCOMPARE(w.DayNodes, dayNodes);
    // Failure text is empty exactly when the walk succeeded.
    QCOMPARE(w.Failure.isEmpty(), ok);
}

void TestNotesFile::walkDoesNotWrite() {
    const QString path = copyOf(QStringLiteral("shifted.xml"));
    const QByteArray before = readBytes(path);
    // Both filter combinations are read from a file the walk fails on, and neither may change a
    // byte.
    walk(path, false, true);
    walk(path, true, false);
    QCOMPARE(readBytes(path), before);
}

void TestNotesFile::saveUpdatesInPlaceAndAppends() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    QList<NoteRow> rows = loadedRows(path);
    QCOMPARE(rows.size(), 1);
    // The loaded note is changed in place and a new one is appended after it.
    rows[0].Now = texts("b1", "2024-05-09 11:00", "否", "改过");
    rows << added(texts("N", "2024-05-09 12:00", "是", "新的"));
    const StoreResult saved = SaveNotes(path, Day, rows);
    QVERIFY2(saved.Ok, qPrintable(saved.Error));
    // No notices are expected, because nobody else wrote the file between load and save.
    QVERIFY(saved.Notices.isEmpty());
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-09")),
             note("b1", "2024-05-09 11:00", "否", "改过") +
                 note("N", "2024-05-09 12:00", "是", "新的"));
    // Other day nodes are never touched.
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-07")).size(), 8);
    // No day node is added or reordered.
    QCOMPARE(dayNames(path), (QStringList{"Date2000-01-01", "Date2024-05-07", "Date2024-05-09"}));
}

void TestNotesFile::saveAppendsNewDayNodeAtEnd() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    // 2024-05-08 has no node yet, so one is made and put last rather than between the 07 and 09
    // nodes.
    QVERIFY(SaveNotes(path, QDate(2024, 5, 8), {added(texts("x", "", "否", ""))}).Ok);
    QCOMPARE(dayNames(path).last(), QStringLiteral("Date2024-05-08"));
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-08")), note("x", "", "否", ""));
}

void TestNotesFile::saveEmptyListMakesEmptyDayNode() {
    const QString path = copyOf(QStringLiteral("seed_only.xml"));
    // An empty list still leaves today a day node, with no children.
    QVERIFY(SaveNotes(path, Day, {}).Ok);
    QCOMPARE(dayNames(path), (QStringList{"Date2000-01-01", "Date2024-05-09"}));
    const Walk w = walk(path, true, false);
    QCOMPARE(w.DayNodes, 1);
    QVERIFY(w.Notes.isEmpty());
}

void TestNotesFile::saveTwiceGivesSameFile() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    QList<NoteRow> rows = loadedRows(path);
    rows[0].Now.Content = QStringLiteral("丁");
    rows << added(texts("新", "2024-05-09 15:00", "否", "再来"));
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    const QByteArray first = readBytes(path);
    // The same dialog confirming again, and a fresh one reading what it wrote.
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    QCOMPARE(readBytes(path), first);
    // The rows reloaded from the saved file must likewise give the same bytes.
    QVERIFY(SaveNotes(path, Day, loadedRows(path)).Ok);
    QCOMPARE(readBytes(path), first);
}

void TestNotesFile::untouchedRowsAreNotWritten() {
    // A confirm that changed nothing leaves the file as it was, byte for
    // byte (here a hand-indented file, which a rewrite would flatten).
    const QString path = copyOf(QStringLiteral("indented_today.xml"));
    const QByteArray before = readBytes(path);
    QVERIFY(SaveNotes(path, Day, loadedRows(path)).Ok);
    QCOMPARE(readBytes(path), before);
}

void TestNotesFile::saveGoesIntoTheDayItWasOpenedFor() {
    // Opened before midnight, confirmed after it: the rows stay with their
    // day, and the new day gets no copies of them.
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    QList<NoteRow> rows = loadedRows(path);
    // The clock moves past midnight after loading, but the save still names Day, 9 May.
    Clock::SetNowFunction([] { return QDateTime(QDate(2024, 5, 10), QTime(0, 1)); });
    rows << added(texts("晚", "2024-05-09 23:00", "否", "睡前"));
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    QVERIFY(!dayNames(path).contains(QStringLiteral("Date2024-05-10")));
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-09")),
             note("b1", "2024-05-09 10:00", "是", "丙") +
                 note("晚", "2024-05-09 23:00", "否", "睡前"));
}

void TestNotesFile::secondDayNodeOfTheDayKeepsItsNote() {
    // A hand-edited file with two day nodes for one day: each note is
    // changed where it stands.
    const QString path = copyOf(QStringLiteral("two_today.xml"));
    QList<NoteRow> rows = loadedRows(path);
    QCOMPARE(rows.size(), 2);
    rows[1].Now.Content = QStringLiteral("改在第二个节点");
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    XmlDocument check;
    check.Load(path);
    // Root child 1, the first of today's day nodes, still holds exactly one note.
    QCOMPARE(check.DocumentElement().Child(1).ChildCount(), 4);
    // The change lands at root child 3, in the other day node that held the note.
    QCOMPARE(check.DocumentElement().Child(3).Child(3).Text(), QStringLiteral("改在第二个节点"));
}

void TestNotesFile::saveWithFileGoneWritesSeedAndRows() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    const QList<NoteRow> rows = loadedRows(path);
    // The file vanishes between load and save. The save then writes the seed and today's rows
    // only, so the 2024-05-07 node is gone.
    QFile::remove(path);
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    QCOMPARE(dayNames(path), (QStringList{"Date2000-01-01", "Date2024-05-09"}));
    QCOMPARE(walk(path, false, true).Notes, QStringList{"b1|2024-05-09 10:00|是|丙"});
    QCOMPARE(walk(path, false, false).Notes.first(), QStringLiteral("测试|2000-01-01|是|千禧年"));
}

void TestNotesFile::saveAddsAnotherTitleCase() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    QList<NoteRow> rows = loadedRows(path);
    rows << added(texts("B1", "x", "否", "y"));
    // Titles are compared case-sensitively, so B1 is added beside b1 rather than matched to it.
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-09")),
             note("b1", "2024-05-09 10:00", "是", "丙") + note("B1", "x", "否", "y"));
}

void TestNotesFile::changesElsewhereAreKept_data() {
    // While a dialog is open on two_days.xml (today: b1), another writer
    // changes the file; then the dialog confirms its own change.
    QTest::addColumn<int>("elsewhere"); // 0 adds X, 1 changes b1, 2 deletes b1
    QTest::addColumn<bool>("editB1");   // the dialog changes b1's time
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notices");
    const QString b1 = "b1|2024-05-09 10:00|是|丙";
    const QString ours = "b1|2024-05-09 11:00|是|丙";
    const QString theirs = "b1|2024-05-09 10:00|是|他们改的";
    const QString x = "X|2024-05-09 20:00|否|别处加的";
    const QString y = "Y|2024-05-09 21:00|否|这里加的";
    QTest::newRow("added elsewhere, added here") << 0 << false << QStringList{b1, x, y} << 0;
    QTest::newRow("added elsewhere, changed here") << 0 << true << QStringList{ours, x, y} << 0;
    QTest::newRow("changed elsewhere, untouched here") << 1 << false << QStringList{theirs, y} << 0;
    // Both versions are kept, theirs in place and ours after it, and one notice says so.
    QTest::newRow("changed on both sides") << 1 << true << QStringList{theirs, ours, y} << 1;
    QTest::newRow("deleted elsewhere, untouched here") << 2 << false << QStringList{y} << 0;
    // The dialog's change brings back a note deleted elsewhere, with a notice.
    QTest::newRow("deleted elsewhere, changed here") << 2 << true << QStringList{ours, y} << 1;
}

void TestNotesFile::changesElsewhereAreKept() {
    QFETCH(int, elsewhere);
    QFETCH(bool, editB1);
    QFETCH(QStringList, expected);
    QFETCH(int, notices);
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    QList<NoteRow> rows = loadedRows(path);
    const NoteTexts b1 = rows[0].Now;
    NoteEdit other;
    if (elsewhere == 0)
        other = {NoteEdit::Kind::Add, {}, texts("X", "2024-05-09 20:00", "否", "别处加的")};
    else if (elsewhere == 1)
        other = {NoteEdit::Kind::Change, rows[0].Loaded,
                 texts("b1", "2024-05-09 10:00", "是", "他们改的")};
    else
        other = {NoteEdit::Kind::Remove, rows[0].Loaded, {}};
    // EditDay stands in for the other writer, changing the file between the dialog's load and its
    // save.
    QVERIFY(EditDay(path, Day, {other}).Ok);
    if (editB1)
        rows[0].Now.Time = QStringLiteral("2024-05-09 11:00");
    rows << added(texts("Y", "2024-05-09 21:00", "否", "这里加的"));
    const StoreResult saved = SaveNotes(path, Day, rows);
    QVERIFY2(saved.Ok, qPrintable(saved.Error));
    QCOMPARE(walk(path, true, true).Notes, expected);
    QCOMPARE(saved.Notices.size(), notices);
    if (notices)
        QVERIFY2(saved.Notices.first().contains(QStringLiteral("“b1”已在别处被")),
                 qPrintable(saved.Notices.first()));
    // The edits never reach the 2024-05-07 node's eight children.
    QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-07")).size(), 8);
}

void TestNotesFile::handEditedNoteKeepsItsElements_data() {
    // hand_edited.xml: a <备注> stands between a note's 提醒 and 内容. The
    // walk gives that note without its content and stops there.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("content");
    // Empty means the file must stay byte for byte as it was.
    QTest::addColumn<QStringList>("after"); // the day node's children, "" for unchanged
    QTest::newRow("confirmed unchanged") << "2024-05-09 09:00"
                                         << "" << QStringList();
    // Only 日期 is rewritten; 备注 and the existing 内容 stay where they stand.
    QTest::newRow("time changed")
        << "2024-05-09 10:00"
        << ""
        << QStringList{
               "标题=看病", "日期=2024-05-09 10:00", "提醒=是", "备注=带上病历", "内容=第三医院",
               "标题=买菜", "日期=2024-05-09 17:00", "提醒=否", "内容=西红柿"};
    // Typed content replaces the existing 内容 element rather than adding a second one.
    QTest::newRow("content typed")
        << "2024-05-09 09:00"
        << "门诊楼"
        << QStringList{
               "标题=看病", "日期=2024-05-09 09:00", "提醒=是", "备注=带上病历", "内容=门诊楼",
               "标题=买菜", "日期=2024-05-09 17:00", "提醒=否", "内容=西红柿"};
}

void TestNotesFile::handEditedNoteKeepsItsElements() {
    QFETCH(QString, time);
    QFETCH(QString, content);
    QFETCH(QStringList, after);
    const QString path = copyOf(QStringLiteral("hand_edited.xml"));
    const QByteArray before = readBytes(path);
    QList<NoteRow> rows = loadedRows(path);
    QCOMPARE(rows.size(), 1);
    // The walk stops at 备注, so the note is loaded with three texts and Now.Content starts empty.
    QCOMPARE(rows[0].Loaded, (QStringList{"看病", "2024-05-09 09:00", "是"}));
    rows[0].Now.Time = time;
    rows[0].Now.Content = content;
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    if (after.isEmpty())
        QCOMPARE(readBytes(path), before);
    else
        QCOMPARE(dayTexts(path, QStringLiteral("Date2024-05-09")), after);
}

void TestNotesFile::saveFailsOnBrokenFileAndKeepsIt_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("truncated") << QStringLiteral("truncated.xml");
    QTest::newRow("entity bomb") << QStringLiteral("hostile_entities.xml");
}

void TestNotesFile::saveFailsOnBrokenFileAndKeepsIt() {
    QFETCH(QString, fixture);
    const QString path = copyOf(fixture);
    const QByteArray before = readBytes(path);
    const StoreResult saved = SaveNotes(path, Day, {added(texts("a", "", "否", ""))});
    QVERIFY(!saved.Ok);
    QVERIFY2(saved.Error.contains(QStringLiteral("已损坏")) &&
                 saved.Error.contains(QStringLiteral("未作改动")),
             qPrintable(saved.Error));
    QCOMPARE(readBytes(path), before);
    // A delete on the same broken file is refused too.
    QVERIFY(!DeleteNote(path, Day, {"断了", "", "否", ""}).Ok);
    QCOMPARE(readBytes(path), before);
}

void TestNotesFile::unwritableNamespaceRefused() {
    // A hand edit put a namespace whose prefix GB2312 cannot hold on the
    // root: written out, the file would no longer load, so nothing is written.
    const QString path = copyOf(QStringLiteral("foreign_namespace.xml"));
    const QByteArray before = readBytes(path);
    QList<NoteRow> rows = loadedRows(path);
    QCOMPARE(rows.size(), 1);
    rows << added(texts("新", "", "否", ""));
    const StoreResult saved = SaveNotes(path, Day, rows);
    QVERIFY(!saved.Ok);
    // The error names the prefix that the encoding cannot hold.
    QVERIFY2(saved.Error.contains(QStringLiteral("命名空间前缀“ß”")), qPrintable(saved.Error));
    QCOMPARE(readBytes(path), before);
}

void TestNotesFile::tooLongNoteRefused() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    const QByteArray before = readBytes(path);
    // One character over NoteTextLimit, which must be refused with the file kept.
    const QString huge(int(NoteTextLimit()) + 1, QChar(u'长'));
    const StoreResult saved = SaveNotes(path, Day, {added(texts("长文", "", "否", huge))});
    QVERIFY(!saved.Ok);
    QVERIFY2(saved.Error.contains(QStringLiteral("太长")), qPrintable(saved.Error));
    QCOMPARE(readBytes(path), before);
    // The longest content the editor takes is saved and read back whole.
    const QString longest(int(NoteTextLimit()), QChar(u'长'));
    QVERIFY(SaveNotes(path, Day, {added(texts("长文", "", "否", longest))}).Ok);
    QStringList contents;
    // The temporary document lives until the end of this statement, long enough for the whole
    // read.
    QVERIFY(ReadNotes(*std::make_unique<XmlDocument>(), path, true, true,
                      [&contents](const NoteRecord& n) { contents << n.Content(); }));
    // The newly added note is the last of today's notes, and its content comes back at full
    // length.
    QCOMPARE(contents.last().size(), longest.size());
}

// Bytes that would not read back as the notes meant (a writer that cut them
// short or garbled a text) never replace the file, and the user is told.
void TestNotesFile::spoiledBytesNeverReplaceTheFile_data() {
    // An empty value selects the truncation case instead of a replacement.
    QTest::addColumn<QByteArray>("from"); // empty: cut the last 40 bytes off
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut short") << QByteArray() << QByteArray()
                               << QStringLiteral("便签写出后无法读回（");
    QTest::newRow("the new note's time garbled")
        << QByteArray("2024-05-09 12:00") << QByteArray("2024-05-09 13:00")
        << QStringLiteral("便签写出后读回的内容与要保存的不一致。");
    // A change outside today's notes is caught too, so the whole file is checked, not just the
    // edited day.
    QTest::newRow("another day's note garbled")
        << QByteArray("2024-05-07 08:00") << QByteArray("2024-05-07 08:30")
        << QStringLiteral("便签写出后读回的内容与要保存的不一致。");
}

void TestNotesFile::spoiledBytesNeverReplaceTheFile() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    const QByteArray before = readBytes(path);
    QList<NoteRow> rows = loadedRows(path);
    rows << added(texts("新", "2024-05-09 12:00", "是", "午饭"));
    const QDir folder(QFileInfo(path).absolutePath());
    // The lock file stays (it is made once and kept); nothing else may come.
    const QStringList filesBefore = [&] {
        QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
        files << QFileInfo(path).fileName() + QStringLiteral(".lock");
        files.removeDuplicates();
        files.sort();
        return files;
    }();
    bool spoiled = false;
    // The hook spoils the bytes to be written just before they are checked, and records that it
    // ran.
    NoteStoreTesting::SetBytesHook([&](QByteArray& bytes) {
        if (from.isEmpty()) {
            bytes.chop(40);
        } else {
            QVERIFY(bytes.contains(from));
            bytes.replace(from, to);
        }
        spoiled = true;
    });
    const StoreResult saved = SaveNotes(path, Day, rows);
    // The hook is cleared before any check, so it cannot touch the later unspoiled save.
    NoteStoreTesting::SetBytesHook({});
    QVERIFY(spoiled);
    QVERIFY(!saved.Ok);
    QVERIFY2(saved.Error.startsWith(message), qPrintable(saved.Error));
    // Every such refusal ends by saying the notes file was not changed.
    QVERIFY2(saved.Error.endsWith(QStringLiteral("便签文件未作改动。")), qPrintable(saved.Error));
    QCOMPARE(readBytes(path), before);
    // Nothing is left beside it.
    QStringList filesAfter = folder.entryList(QDir::Files | QDir::Hidden);
    filesAfter.sort();
    QCOMPARE(filesAfter, filesBefore);
    // Unspoiled, the same save goes through.
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    QCOMPARE(walk(path, true, true).Notes.last(), QStringLiteral("新|2024-05-09 12:00|是|午饭"));
}

void TestNotesFile::fullDiskKeepsTheNotes_data() {
    QTest::addColumn<bool>("realDisk");
    QTest::addColumn<bool>("deleting");
    QTest::newRow("full tmpfs, confirm") << true << false;
    QTest::newRow("full tmpfs, delete") << true << true;
    QTest::newRow("injected, confirm") << false << false;
    QTest::newRow("injected, delete") << false << true;
}

void TestNotesFile::fullDiskKeepsTheNotes() {
    QFETCH(bool, realDisk);
    QFETCH(bool, deleting);
    SmallDisk disk;
    QString path = copyOf(QStringLiteral("two_days.xml"));
    if (realDisk) {
        // The real-disk rows are skipped when no small disk can be mounted; the injected rows test
        // the same path.
        if (!disk.Mounted())
            QSKIP("a real small disk needs the superuser (as in CI); the injected rows cover it");
        const QString onDisk = disk.Path() + QStringLiteral("/Notes.xml");
        // The fixture is moved onto the small disk so the save and its temporary bytes both land
        // there.
        QVERIFY(QFile::copy(path, onDisk));
        path = onDisk;
    }
    const QByteArray before = readBytes(path);
    QList<NoteRow> rows = loadedRows(path);
    // The disk is filled only after loading, so only the write meets a full disk.
    if (realDisk)
        disk.Fill();
    else
        FileIOTesting::SetWriteFault(ENOSPC, 64);
    StoreResult result;
    if (deleting) {
        result = DeleteNote(path, Day, rows[0].Loaded);
    } else {
        rows << added(texts("满", "2024-05-09 12:00", "是", "磁盘满了"));
        result = SaveNotes(path, Day, rows);
    }
    // The fault is cleared before the checks, because a failing QVERIFY returns early and would
    // leave it set for later tests.
    FileIOTesting::SetWriteFault(0);
    QVERIFY(!result.Ok);
    QVERIFY2(result.Error.contains(QStringLiteral("磁盘空间不足")), qPrintable(result.Error));
    QCOMPARE(readBytes(path), before);
}

void TestNotesFile::readOnlyFileRefused() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    // Read-only for everyone, so the save has to fail on permissions.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    const QByteArray before = readBytes(path);
    const StoreResult saved = SaveNotes(path, Day, {added(texts("不能写", "", "否", ""))});
    QVERIFY(!saved.Ok);
    QVERIFY2(saved.Error.contains(QStringLiteral("没有写入权限")), qPrintable(saved.Error));
    QCOMPARE(readBytes(path), before);
    // Gives write permission back afterwards.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
}

void TestNotesFile::newAccountSavesAtOnce() {
    QTemporaryDir home;
    // A path whose folders do not exist yet, under a fresh home folder.
    const QString path = home.filePath(QStringLiteral(".local/share/VORNCalendar/Notes.xml"));
    // With no file there, one save writes the seed and the first note together.
    QVERIFY(SaveNotes(path, Day, {added(texts("第一条", "2024-05-09 08:00", "是", ""))}).Ok);
    QCOMPARE(walk(path, true, true).Notes, QStringList{"第一条|2024-05-09 08:00|是|"});
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The new file may be read and written only by its owner.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0);
    // The immediate parent folder is made owner-only.
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestNotesFile::deleteNote_data() {
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("todayAfter"); // titles left, in order
    // Today holds A, B, C, B, abc (made below).
    auto row = [](const char* t) {
        return QStringList{QLatin1String(t), QStringLiteral("time ") + QLatin1String(t),
                           QStringLiteral("否"), QStringLiteral("content ") + QLatin1String(t)};
    };
    QTest::newRow("first") << row("A") << QStringList{"B", "C", "B", "abc"};
    // Of two alike B notes, only the earlier one is removed.
    QTest::newRow("middle, earlier of two") << row("B") << QStringList{"A", "C", "B", "abc"};
    QTest::newRow("last") << row("abc") << QStringList{"A", "B", "C", "B"};
    // ABC matches neither abc nor anything else, so nothing is removed.
    QTest::newRow("case is exact") << row("ABC") << QStringList{"A", "B", "C", "B", "abc"};
    QTest::newRow("not there") << row("Z") << QStringList{"A", "B", "C", "B", "abc"};
}

void TestNotesFile::deleteNote() {
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, todayAfter);
    const QString path = dir.filePath(QStringLiteral("abc.xml"));
    QFile::remove(path);
    QList<NoteRow> rows;
    for (const char* t : {"A", "B", "C", "B", "abc"})
        rows << added(texts(QLatin1String(t), QStringLiteral("time ") + QLatin1String(t),
                            QStringLiteral("否"), QStringLiteral("content ") + QLatin1String(t)));
    // Two notes B alike: the second is a copy the save path would skip, so
    // it is made different first and set alike afterwards by a change.
    rows[3].Now.Flag = QStringLiteral("是");
    QVERIFY(SaveNotes(path, Day, rows).Ok);
    // The change sets the second B back to the flag 否, making both B notes alike in the file.
    QVERIFY(EditDay(path, Day,
                    {{NoteEdit::Kind::Change,
                      {"B", "time B", "是", "content B"},
                      texts("B", "time B", "否", "content B")}})
                .Ok);
    QVERIFY(DeleteNote(path, Day, loaded).Ok);
    QStringList titles;
    for (const QString& n : walk(path, true, true).Notes) {
        const QStringList f = n.split(QLatin1Char('|'));
        // Every remaining note keeps four texts, so deleting did not shift elements between notes.
        QCOMPARE(f.size(), 4); // every note keeps its own four texts
        QCOMPARE(f.at(1), QStringLiteral("time ") + f.at(0));
        QCOMPARE(f.at(3), QStringLiteral("content ") + f.at(0));
        titles << f.at(0);
    }
    QCOMPARE(titles, todayAfter);
}

void TestNotesFile::deleteOnlyNoteRemovesDayNode() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    const QList<NoteRow> rows = loadedRows(path);
    QVERIFY(DeleteNote(path, Day, rows[0].Loaded).Ok);
    QCOMPARE(dayNames(path), (QStringList{"Date2000-01-01", "Date2024-05-07"}));
    const QByteArray after = readBytes(path);
    // Deleting it again finds nothing and changes nothing.
    const StoreResult again = DeleteNote(path, Day, rows[0].Loaded);
    QVERIFY(again.Ok);
    QVERIFY(again.Notices.isEmpty());
    QCOMPARE(readBytes(path), after);
    // A title element that is not one piece of text matches no row.
    const QString mixed = copyOf(QStringLiteral("mixed_title.xml"));
    const QByteArray before = readBytes(mixed);
    // The title of mixed_title.xml is not one piece of text, so no row matches and the file stays.
    QVERIFY(DeleteNote(mixed, Day, {"a", "", "否", ""}).Ok);
    QCOMPARE(readBytes(mixed), before);
}

void TestNotesFile::deleteOfNoteChangedElsewhereKeepsIt() {
    const QString path = copyOf(QStringLiteral("two_days.xml"));
    const QList<NoteRow> rows = loadedRows(path);
    // Another writer changes the note after the delete's caller loaded it.
    QVERIFY(EditDay(path, Day,
                    {{NoteEdit::Kind::Change, rows[0].Loaded,
                      texts("b1", "2024-05-09 10:00", "是", "他们改的")}})
                .Ok);
    // The delete matches on the old texts, finds only the changed note, leaves it and explains why
    // in a notice.
    const StoreResult deleted = DeleteNote(path, Day, rows[0].Loaded);
    QVERIFY(deleted.Ok);
    QCOMPARE(deleted.Notices.size(), 1);
    QVERIFY2(deleted.Notices.first().contains(QStringLiteral("没有删除")),
             qPrintable(deleted.Notices.first()));
    QCOMPARE(walk(path, true, true).Notes, QStringList{"b1|2024-05-09 10:00|是|他们改的"});
}

void TestNotesFile::seedKeepsAFileMadeMeanwhile() {
    // Two windows both found no file; the second to write the seed must not
    // replace what the first wrote.
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QFile::remove(path);
    XmlDocument first;
    QVERIFY(CreateNotesFile(first, path).Ok);
    QVERIFY(SaveNotes(path, Day, {added(texts("先写的", "", "否", ""))}).Ok);
    XmlDocument second;
    // The file exists by now, so the second call keeps it and loads it instead of writing a seed
    // over it.
    QVERIFY(CreateNotesFile(second, path).Ok);
    QCOMPARE(walk(path, true, true).Notes, QStringList{"先写的||否|"});
    // The second document holds the file's two day nodes: the seed and today's.
    QCOMPARE(second.DocumentElement().ChildCount(), 2);
}

void TestNotesFile::encodingsSurviveSaveAndReload_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("emoji") << QStringLiteral("生日快乐\U0001F382\U0001F600");
    QTest::newRow("outside GB2312") << QStringLiteral("朱镕基 堃 喆 € ©");
    QTest::newRow("CJK extension B") << QStringLiteral("\U00020BB7野家");
}

void TestNotesFile::encodingsSurviveSaveAndReload() {
    QFETCH(QString, text);
    const QString path = copyOf(QStringLiteral("seed_only.xml"));
    QVERIFY(SaveNotes(path, Day, {added(texts(text, "2024-05-09 08:00", "是", text + text))}).Ok);
    // The saved bytes hold character references, which is how these characters are written out.
    QVERIFY(readBytes(path).contains("&#"));
    // Read back, the references give the original text, including characters beyond the Basic
    // Multilingual Plane.
    QCOMPARE(walk(path, true, true).Notes,
             QStringList{text + QStringLiteral("|2024-05-09 08:00|是|") + text + text});
}

void TestNotesFile::gbkFileLoads() {
    // A fixture in GBK, with characters outside GB2312, reads back as the right text.
    QCOMPARE(walk(dataFile(QStringLiteral("gbk_notes.xml")), true, true).Notes,
             QStringList{QStringLiteral("朱镕基|2024-05-09 08:00|是|堃喆")});
}

void TestNotesFile::olderWalkSeesRepeatingNotes() {
    // Notes with every kind of extra, written by the save path as the
    // program writes them now.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    auto add = [&](const QDate& day, const NoteTexts& t, NoteRepeat repeat, const QDate& until,
                   int lead) {
        NoteEdit edit;
        edit.What = NoteEdit::Kind::Add;
        edit.After = t;
        edit.Day = day;
        // Each added note gets a fresh uid, its repeat kind, end date and a lead value.
        edit.Extras = NoteExtras{NewNoteUid(), repeat, until, lead};
        const StoreResult r = EditNotes(path, {edit});
        // StoreResult converts to bool here, and its Error is shown on failure.
        QVERIFY2(r, qPrintable(r.Error));
    };
    add(QDate(2024, 5, 9), texts("生日", "2024-05-09 08:00", "是", "蛋糕"), NoteRepeat::Yearly,
        QDate(2030, 5, 9), 1440);
    add(QDate(2024, 5, 9), texts("早会", "2024-05-09 09:00", "否", ""), NoteRepeat::None, {}, 0);
    add(QDate(2023, 3, 22), texts("外婆生日", "2023-03-22 10:00", "是", "闰二月初一"),
        NoteRepeat::LunarYearly, {}, 30);
    add(QDate(2024, 1, 31), texts("交房租", "2024-01-31 09:00", "是", "月底"), NoteRepeat::Monthly,
        {}, 10);

    QStringList attributes;
    // The plain walk ignores attributes, so every note must still come out as its four texts.
    const QStringList plain = plainWalk(path, &attributes);
    const QStringList expected = {"Date2000-01-01|测试|2000-01-01|是|千禧年",
                                  "Date2024-05-09|生日|2024-05-09 08:00|是|蛋糕",
                                  "Date2024-05-09|早会|2024-05-09 09:00|否|",
                                  "Date2023-03-22|外婆生日|2023-03-22 10:00|是|闰二月初一",
                                  "Date2024-01-31|交房租|2024-01-31 09:00|是|月底"};
    // Written by EditNotes, the four notes and the seed are each found in their own day node.
    QVERIFY2(plain == expected, qPrintable(plain.join('\n')));
    // The repeats are there, in attributes that such a walk passes over.
    QVERIFY2(attributes.contains(QStringLiteral("重复=每年")), qPrintable(attributes.join(' ')));
    QVERIFY(attributes.contains(QStringLiteral("重复=农历每年")));
    QVERIFY(attributes.contains(QStringLiteral("截止=2030-05-09")));
    QVERIFY(attributes.contains(QStringLiteral("提前=1440")));
    // The program's own walk gives exactly the same four texts.
    const Walk w = walk(path, false, false);
    QVERIFY(w.Ok);
    QStringList plainTexts;
    for (const QString& n : plain)
        plainTexts << n.section(QLatin1Char('|'), 1);
    QCOMPARE(w.Notes, plainTexts);
}

QTEST_GUILESS_MAIN(TestNotesFile)
#include "tst_notesfile.moc"
