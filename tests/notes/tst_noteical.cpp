// The notes as iCalendar: what an export holds, a round trip that changes
// nothing, files written by other programs, hostile input, and a real client
// (khal) reading what we write and writing what we read.
#include "UClock.h"
#include "UNoteBook.h"
#include "UNoteICal.h"
#include "UNoteStore.h"
#include "UXmlDoc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <libical/ical.h>

#include <ctime>

namespace {

// The fixed "now" that init installs for every test, so anything an export takes from the clock is
// the same on every run. One example is the ten years of RDATEs that start from this day. Because
// main pins the process zone, this is 10:00 in Asia/Shanghai.
const QDateTime ExportMoment(QDate(2026, 3, 1), QTime(10, 0));

// VORN_TEST_DATA is a string literal that is joined to "/ical/" at compile time, so every fixture
// is read from the ical folder under it.
QString dataFile(const QString& Name) {
    return QStringLiteral(VORN_TEST_DATA "/ical/") + Name;
}

// An unreadable file gives an empty array rather than an error. Tests that compare against a
// fixture therefore check for emptiness first, so a missing file cannot pass as an empty one.
QByteArray readBytes(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// One note to add, in the parts that an Add edit takes: the note's day, its texts and its extras.
struct Note {
    QDate Day;
    NoteTexts Texts;
    NoteExtras Extras;
};

// The time text is the day formatted as "yyyy-MM-dd " followed by Clock, so 2026-03-05 with
// "08:00" gives "2026-03-05 08:00". The flag text is 是 when Remind is set and 否 otherwise.
NoteTexts texts(const QString& Title, const QDate& Day, const QString& Clock, bool Remind,
                const QString& Content = QString()) {
    return {Title, Day.toString(QStringLiteral("yyyy-MM-dd ")) + Clock,
            Remind ? QStringLiteral("是") : QStringLiteral("否"), Content};
}

// All notes go in through a single EditNotes call, as Add edits in list order.
void writeNotes(const QString& Path, const QList<Note>& Notes) {
    QList<NoteEdit> Edits;
    for (const Note& N : Notes)
        Edits.append({NoteEdit::Kind::Add, {}, N.Texts, N.Extras, N.Day});
    const StoreResult R = EditNotes(Path, Edits);
    // QVERIFY2 returns only from this helper, so the calling test keeps running after a failed
    // write. The test is still marked as failed.
    QVERIFY2(R.Ok, qPrintable(R.Error));
}

// A failed load is only logged. The returned book may be empty, and the test then fails at its
// next comparison, where the difference is shown.
TNoteBook book(const QString& Path) {
    TNoteBook Book;
    XmlDocument Doc;
    QString Failure;
    if (!Book.Load(Doc, Path, true, &Failure))
        qWarning() << "load failed:" << Failure;
    return Book;
}

// Every note of the file as one line: day|title|time|flag|content|uid|repeat|until|lead.
QStringList lines(const QString& Path, bool WithUid = true) {
    // Passing WithUid as false blanks the uid field. This lets notes whose UID another program
    // chose be compared by everything else.
    QStringList Lines;
    const TNoteBook Book = book(Path);
    // The lines follow the order of Book.Notes(), so comparing two such lists also compares the
    // order of the notes.
    for (const TBookNote& N : Book.Notes())
        Lines << QStringList{N.Day.toString(Qt::ISODate),
                             N.Title(),
                             N.Time(),
                             N.Flag(),
                             N.Content(),
                             WithUid ? N.Extras.Uid : QString(),
                             RepeatWord(N.Extras.Repeat),
                             N.Extras.Until.toString(Qt::ISODate),
                             QString::number(N.Extras.LeadMinutes)}
                     .join(u'|');
    return Lines;
}

// The content lines of an .ics, unfolded.
QStringList icsLines(const QByteArray& Ics) {
    QString Text = QString::fromUtf8(Ics);
    // Folded lines must be joined first: a CRLF followed by one space continues the previous line.
    // If plain CRLFs were turned into newlines first, each continuation would become a line of its
    // own that starts with a space.
    Text.replace(QLatin1String("\r\n "), QString());
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // SkipEmptyParts drops the empty piece that follows the final line break.
    return Text.split(u'\n', Qt::SkipEmptyParts);
}

// The lines of property Name outside the time zone's definition.
QStringList propertyLines(const QByteArray& Ics, const QString& Name) {
    QStringList Found;
    bool InZone = false;
    // Lines inside VTIMEZONE carry their own DTSTART, RRULE and offsets, so they are skipped and
    // only the event and alarm properties are counted.
    for (const QString& Line : icsLines(Ics)) {
        // InZone is set before the match and cleared after it, so the BEGIN:VTIMEZONE and
        // END:VTIMEZONE lines are themselves left out.
        if (Line == QLatin1String("BEGIN:VTIMEZONE"))
            InZone = true;
        // The name must be followed by ':' or ';'. This matches a property that carries
        // parameters, such as DTSTART;TZID=…, but not a longer name that merely starts the same
        // way.
        if (!InZone && (Line.startsWith(Name + u':') || Line.startsWith(Name + u';')))
            Found << Line;
        if (Line == QLatin1String("END:VTIMEZONE"))
            InZone = false;
    }
    return Found;
}

// The uid is left empty and a null Until means no last day. Lead is in minutes. In the rows below,
// a reminder with Lead 0 exports TRIGGER:PT0S, and no reminder exports no alarm at all.
const NoteExtras repeat(NoteRepeat Repeat, const QDate& Until = QDate(), int Lead = 0) {
    return {QString(), Repeat, Until, Lead};
}

} // namespace

// QTest runs init before each slot and cleanup after it. Dir lives as long as the object, so every
// test shares it, and tests that need a fresh file remove it first.
class TestNoteICal : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Every export in a test sees ExportMoment as now. cleanup hands Clock an empty function
        // again after each test.
        Clock::SetNowFunction([] { return ExportMoment; });
        // The temporary directory is made when the object is built; if that fails, each test fails
        // here at its start.
        QVERIFY(Dir.isValid());
    }
    void cleanup() { Clock::SetNowFunction({}); }

    void roundTrip_data();
    void roundTrip();
    void exportFixture();
    void lunarDatesAgreeWithTheRule();
    void lunarDatesOnly();
    void uidsStayAcrossExports();
    void exportRange();
    void oneObject();
    void otherProgram();
    void reimportUpdatesNotDoubles();
    void noteWithoutIdentityTakesTheUid();
    void hostile_data();
    void hostile();
    void khalListsExport();
    void khalEventImports();

private:
    QString path(const QString& Name) const { return Dir.filePath(Name); }
    QTemporaryDir Dir;
};

void TestNoteICal::roundTrip_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("clock"); // hh:mm, or the whole time text when it has no date
    QTest::addColumn<bool>("remind");
    QTest::addColumn<NoteExtras>("extras");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("rule");    // the RRULE line written
    QTest::addColumn<QString>("trigger"); // the alarm's TRIGGER line, "" for none

    // Rows that use D start on 2026-03-05. Each row gives one note and the exact RRULE and TRIGGER
    // lines its export must contain.
    const QDate D(2026, 3, 5);
    QTest::newRow("once, reminder at its time")
        << D << "08:00" << true << repeat(NoteRepeat::None) << "带电脑"
        << ""
        << "TRIGGER:PT0S";
    QTest::newRow("once, no reminder, text with ; , and a line break")
        << D << "23:59" << false << repeat(NoteRepeat::None) << "一；二, 三;\n第二行\\"
        << ""
        << "";
    // Until is the last day at the note's clock, written in UTC. For 2026-03-20 at 07:30 in
    // Shanghai (UTC+8), that is 2026-03-19 23:30Z.
    QTest::newRow("daily until, 5 minutes ahead")
        << D << "07:30" << true << repeat(NoteRepeat::Daily, QDate(2026, 3, 20), 5) << ""
        << "RRULE:FREQ=DAILY;UNTIL=20260319T233000Z"
        << "TRIGGER:-PT5M";
    QTest::newRow("weekly, 10 minutes ahead")
        << D << "14:30" << true << repeat(NoteRepeat::Weekly, QDate(), 10) << "周会"
        << "RRULE:FREQ=WEEKLY"
        << "TRIGGER:-PT10M";
    // A monthly note names its day of the month, taken from the first day, here the 15th.
    QTest::newRow("monthly on the 15th, 30 minutes ahead")
        << QDate(2026, 1, 15) << "09:00" << true << repeat(NoteRepeat::Monthly, QDate(), 30) << ""
        << "RRULE:FREQ=MONTHLY;BYMONTHDAY=15"
        << "TRIGGER:-PT30M";
    // BYMONTHDAY lists 28 to 31 and BYSETPOS=-1 takes the last of those that exists in each month.
    // February therefore gets its last day and April gets the 30th.
    QTest::newRow("monthly on the 31st")
        << QDate(2026, 1, 31) << "18:00" << false << repeat(NoteRepeat::Monthly) << "月末"
        << "RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1"
        << "";
    // When the first day is the 30th, the set stops at 30, so 31-day months still repeat on the
    // 30th. The last day, 2026-12-31 at 18:00 in Shanghai, becomes 10:00Z.
    QTest::newRow("monthly on the 30th until")
        << QDate(2026, 1, 30) << "18:00" << false
        << repeat(NoteRepeat::Monthly, QDate(2026, 12, 31)) << ""
        << "RRULE:FREQ=MONTHLY;UNTIL=20261231T100000Z;BYMONTHDAY=28,29,30;BYSETPOS=-1"
        << "";
    QTest::newRow("yearly, a day ahead") << QDate(2020, 6, 1) << "08:00" << true
                                         << repeat(NoteRepeat::Yearly, QDate(), LeadDay) << "儿童节"
                                         << "RRULE:FREQ=YEARLY"
                                         << "TRIGGER:-P1D";
    // BYMONTHDAY=-1 with BYMONTH=2 is the last day of February, so a 29 February note falls on the
    // 28th in common years.
    QTest::newRow("yearly on 29 February")
        << QDate(2024, 2, 29) << "08:00" << true << repeat(NoteRepeat::Yearly) << ""
        << "RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2"
        << "TRIGGER:PT0S";
    // 2023-04-19 is the 29th of the leap second month: it repeats on the
    // 29th of the ordinary second month.
    QTest::newRow("lunar yearly from a leap month")
        << QDate(2023, 4, 19) << "08:00" << true << repeat(NoteRepeat::LunarYearly) << "农历生日"
        << "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2"
        << "TRIGGER:PT0S";
    // 2023-10-14 is 八月三十.
    QTest::newRow("lunar yearly on a 30th until")
        << QDate(2023, 10, 14) << "12:00" << false
        << repeat(NoteRepeat::LunarYearly, QDate(2040, 1, 1)) << ""
        << "RRULE:RSCALE=CHINESE;FREQ=YEARLY;UNTIL=20400101T040000Z;BYMONTHDAY=30;BYMONTH=8;"
           "SKIP=BACKWARD"
        << "";
    // A clock without ':' is used as the whole time text. The export then writes a DTSTART with
    // VALUE=DATE and nothing else.
    QTest::newRow("a time text without a time")
        << D << "午饭后" << false << repeat(NoteRepeat::None) << ""
        << ""
        << "";
}

void TestNoteICal::roundTrip() {
    QFETCH(QDate, day);
    QFETCH(QString, clock);
    QFETCH(bool, remind);
    QFETCH(NoteExtras, extras);
    QFETCH(QString, content);
    QFETCH(QString, rule);
    QFETCH(QString, trigger);

    // Every row of this test uses the same two paths in the shared directory, so both files are
    // removed to start empty.
    const QString From = path(QStringLiteral("from.xml"));
    const QString To = path(QStringLiteral("to.xml"));
    QFile::remove(From);
    QFile::remove(To);
    NoteTexts Texts = texts(QStringLiteral("标题"), day, clock, remind, content);
    // texts() always puts the date in front. This restores the bare text for the row that has no
    // clock.
    if (!clock.contains(u':'))
        Texts.Time = clock;
    // The second note has no extras. Since the RRULE count may be only zero or one, it must add no
    // rule, and its position in SUMMARY checks the order of events.
    writeNotes(From, {{day, Texts, extras},
                      {day, texts(QStringLiteral("另一个"), day, "10:00", false), {}}});
    // The notes get their identities before export, so the uid fields of From and To can be
    // compared after the import.
    QVERIFY(GiveNotesIdentities(From).Ok);
    // A null date at both ends of the range exports every note.
    const QByteArray Ics = ExportICalendar(book(From), QDate(), QDate());

    // What the file says of the note.
    QCOMPARE(propertyLines(Ics, "SUMMARY"), QStringList({"SUMMARY:标题", "SUMMARY:另一个"}));
    // value(0, QString()) gives "" when there is no such line, which is what the rows without a
    // rule or alarm expect.
    QCOMPARE(propertyLines(Ics, "RRULE").value(0, QString()), rule);
    QCOMPARE(propertyLines(Ics, "RRULE").size(), rule.isEmpty() ? 0 : 1);
    QCOMPARE(propertyLines(Ics, "TRIGGER").value(0, QString()), trigger);
    // For example, 2026-03-05 at "08:00" must read DTSTART;TZID=Asia/Shanghai:20260305T080000.
    if (clock.contains(u':'))
        QCOMPARE(propertyLines(Ics, "DTSTART").value(0),
                 QStringLiteral("DTSTART;TZID=Asia/Shanghai:") +
                     day.toString(QStringLiteral("yyyyMMdd'T'")) + QString(clock).remove(u':') +
                     QStringLiteral("00"));
    else
        QCOMPARE(propertyLines(Ics, "DTSTART").value(0),
                 QStringLiteral("DTSTART;VALUE=DATE:") + day.toString(QStringLiteral("yyyyMMdd")));
    // Two events share a single VTIMEZONE.
    QCOMPARE(icsLines(Ics).count(QStringLiteral("BEGIN:VTIMEZONE")), 1);
    QVERIFY(icsLines(Ics).contains(QStringLiteral("TZID:Asia/Shanghai")));

    // Back into an empty file: the same notes, identities included.
    ICalImportReport Report;
    const StoreResult R = ImportICalendar(To, Ics, &Report);
    QVERIFY2(R.Ok, qPrintable(R.Error));
    QCOMPARE(Report.Added, 2);
    QCOMPARE(Report.Updated + Report.Unchanged, 0);
    QCOMPARE(Report.Problems, QStringList());
    // Each line also holds the uid, the repeat, the last day and the lead, so every extra must
    // survive the trip.
    QCOMPARE(lines(To), lines(From));
    // And that file exports to the very same text.
    QCOMPARE(ExportICalendar(book(To), QDate(), QDate()), Ics);
}

// The time zone's rules come from the system's zone database: compared are
// its name and where it stands, not the transitions of every year.
QByteArray withoutZoneRules(const QByteArray& Ics) {
    QByteArrayList Kept;
    bool InRules = false;
    // Splitting on '\n' alone keeps each '\r', so join gives back the same line ends. startsWith
    // ignores the trailing '\r'.
    for (const QByteArray& Line : Ics.split('\n')) {
        // Both the BEGIN and END lines of each rule block are dropped. TZID and the other header
        // lines of the zone stay in the comparison.
        if (Line.startsWith("BEGIN:STANDARD") || Line.startsWith("BEGIN:DAYLIGHT"))
            InRules = true;
        if (!InRules)
            Kept << Line;
        if (Line.startsWith("END:STANDARD") || Line.startsWith("END:DAYLIGHT"))
            InRules = false;
    }
    return Kept.join('\n');
}

void TestNoteICal::exportFixture() {
    // A file written by "vorncal notes add": a note without an identity, a
    // lunar birthday from a leap month reminded a day ahead, the 31st of
    // every month until the year's end.
    const QString File = path(QStringLiteral("fixture.xml"));
    QFile::remove(File);
    // QFile::copy does not overwrite an existing file, which is why the old copy is removed first.
    QVERIFY(QFile::copy(dataFile("small_notes.xml"), File));
    const QByteArray Ics = ExportICalendar(book(File), QDate(), QDate());
    const QByteArray Expected = readBytes(dataFile("small_expected.ics"));
    QVERIFY(!Expected.isEmpty());
    // The texts are compared as QStrings so that a failure prints readable text.
    QCOMPARE(QString::fromUtf8(withoutZoneRules(Ics)),
             QString::fromUtf8(withoutZoneRules(Expected)));
}

void TestNoteICal::lunarDatesAgreeWithTheRule() {
    // The RDATEs are the days of our lunar tables; libical reads the same
    // days out of the RSCALE rule with its own Chinese calendar.
    const QString File = path(QStringLiteral("lunar.xml"));
    const QDate First(2023, 10, 14); // 八月三十
    writeNotes(File,
               {{First, texts("中秋后", First, "12:00", false), repeat(NoteRepeat::LunarYearly)}});
    const QByteArray Ics = ExportICalendar(book(File), QDate(), QDate());
    QStringList RDates;
    for (const QString& Line : propertyLines(Ics, "RDATE"))
        RDates << Line.section(u':', 1);
    QStringList Expected;
    // These are the days of the lunar tables from the pinned day to ten years later, each written
    // with the note's 12:00 in the form an RDATE takes.
    for (const QDate& D : NoteDaysBetween(First, repeat(NoteRepeat::LunarYearly),
                                          ExportMoment.date(), ExportMoment.date().addYears(10)))
        Expected << D.toString(QStringLiteral("yyyyMMdd'T'120000"));
    QCOMPARE(RDates, Expected);
    QCOMPARE(RDates.size(), 10);

    // mid(6) strips the six characters of "RRULE:" and leaves the rule value for libical.
    const QByteArray Rule = propertyLines(Ics, "RRULE").value(0).mid(6).toUtf8();
    const icalrecurrencetype R = icalrecurrencetype_from_string(Rule.constData());
    // The rule is expanded from the note's first day as a floating time, the same form in which
    // Expected is written.
    icaltimetype Start = icaltime_from_string("20231014T120000");
    icalrecur_iterator* It = icalrecur_iterator_new(R, Start);
    QVERIFY(It);
    QStringList FromRule;
    for (icaltimetype T = icalrecur_iterator_next(It); !icaltime_is_null_time(T);
         T = icalrecur_iterator_next(It)) {
        const QString S = QString::fromLatin1(icaltime_as_ical_string(T));
        // All strings share the form yyyyMMddTHHmmss, so text order is time order. The loop stops
        // past the last expected day and skips the repeats before the export moment.
        if (S > Expected.last())
            break;
        if (S >= Expected.first())
            FromRule << S;
    }
    // The iterator is freed before QCOMPARE, which returns early on a mismatch.
    icalrecur_iterator_free(It);
    QCOMPARE(FromRule, Expected);
}

void TestNoteICal::lunarDatesOnly() {
    // For clients that refuse RSCALE: the days alone, and still the lunar
    // repeat when it comes back.
    const QString From = path(QStringLiteral("dates-from.xml"));
    const QString To = path(QStringLiteral("dates-to.xml"));
    QFile::remove(From);
    QFile::remove(To);
    const QDate First(2023, 4, 19); // 闰二月廿九
    writeNotes(From, {{First, texts("农历生日", First, "08:00", true),
                       repeat(NoteRepeat::LunarYearly, QDate(), LeadDay)}});
    QVERIFY(GiveNotesIdentities(From).Ok);
    // DatesOnly writes no RRULE for the lunar note, only the RDATEs and the rule under an X- name.
    const QByteArray Ics = ExportICalendar(book(From), QDate(), QDate(), ICalLunarRules::DatesOnly);
    QCOMPARE(propertyLines(Ics, "RRULE"), QStringList());
    QCOMPARE(propertyLines(Ics, "X-VORN-LUNAR-RRULE"),
             QStringList{"X-VORN-LUNAR-RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"});
    // 2026-04-16 at 08:00 is the first lunar repeat after the pinned 2026-03-01.
    QCOMPARE(propertyLines(Ics, "RDATE").value(0),
             QStringLiteral("RDATE;TZID=Asia/Shanghai:20260416T080000"));
    QCOMPARE(propertyLines(Ics, "RDATE").size(), 10);
    ICalImportReport Report;
    QVERIFY(ImportICalendar(To, Ics, &Report).Ok);
    QCOMPARE(Report.Problems, QStringList());
    // The lines match only if the import read the X- property back into a lunar yearly repeat with
    // its lead.
    QCOMPARE(lines(To), lines(From));
}

void TestNoteICal::uidsStayAcrossExports() {
    const QString File = path(QStringLiteral("uids.xml"));
    const QDate D(2026, 3, 2);
    // Two notes that read the same on the same day still get two identities.
    writeNotes(File, {{D, texts("早会", D, "09:00", true), {}}});
    {
        // The second note is added in a separate EditNotes call, after the first is already in the
        // file.
        QList<NoteEdit> Edits{{NoteEdit::Kind::Add, {}, texts("午饭", D, "12:00", false), {}, D}};
        QVERIFY(EditNotes(File, Edits).Ok);
    }
    const QByteArray Before = readBytes(File);
    // An export without identities in the file names notes as the identities
    // given afterwards do.
    const QByteArray Unsaved = ExportICalendar(book(File), QDate(), QDate());
    QCOMPARE(readBytes(File), Before);
    QVERIFY(GiveNotesIdentities(File).Ok);
    const TNoteBook Book = book(File);
    QCOMPARE(Book.Notes().size(), 2);
    for (const TBookNote& N : Book.Notes())
        QVERIFY(!N.Extras.Uid.isEmpty());
    QVERIFY(Book.Notes().at(0).Extras.Uid != Book.Notes().at(1).Extras.Uid);
    const QByteArray First = ExportICalendar(Book, QDate(), QDate());
    // The UIDs of the unsaved export are the same as those exported once identities are stored. An
    // export taken before and after saving therefore names the same events.
    QCOMPARE(propertyLines(First, "UID"), propertyLines(Unsaved, "UID"));
    // Nothing left to give: the file is not written again.
    const QByteArray Given = readBytes(File);
    // Once every note has a UID, a second call leaves the file's bytes exactly as they were.
    QVERIFY(GiveNotesIdentities(File).Ok);
    QCOMPARE(readBytes(File), Given);
    QCOMPARE(ExportICalendar(book(File), QDate(), QDate()), First);
}

void TestNoteICal::exportRange() {
    const QString File = path(QStringLiteral("range.xml"));
    writeNotes(File, {{QDate(2026, 1, 10), texts("一月", QDate(2026, 1, 10), "09:00", false), {}},
                      {QDate(2026, 3, 10), texts("三月", QDate(2026, 3, 10), "09:00", false), {}},
                      {QDate(2025, 2, 3), texts("每周", QDate(2025, 2, 3), "09:00", false),
                       repeat(NoteRepeat::Weekly)},
                      {QDate(2025, 2, 3), texts("已停", QDate(2025, 2, 3), "09:00", false),
                       repeat(NoteRepeat::Daily, QDate(2025, 12, 31))}});
    // From 2026-02-01 to 2026-03-31, the January note is before the range and the daily note ended
    // on 2025-12-31. The weekly note counts because it repeats inside the range.
    const QByteArray Ics = ExportICalendar(book(File), QDate(2026, 2, 1), QDate(2026, 3, 31));
    QCOMPARE(propertyLines(Ics, "SUMMARY"), QStringList({"SUMMARY:三月", "SUMMARY:每周"}));
    const QByteArray Open = ExportICalendar(book(File), QDate(2026, 2, 1), QDate());
    QCOMPARE(propertyLines(Open, "SUMMARY"), QStringList({"SUMMARY:三月", "SUMMARY:每周"}));
    // A null start with an end of 2025-12-31 keeps only the two notes that began in 2025. The 2026
    // notes are after the end.
    const QByteArray Upto = ExportICalendar(book(File), QDate(), QDate(2025, 12, 31));
    QCOMPARE(propertyLines(Upto, "SUMMARY"), QStringList({"SUMMARY:每周", "SUMMARY:已停"}));
}

void TestNoteICal::oneObject() {
    const QString File = path(QStringLiteral("one.xml"));
    const QDate D(2026, 4, 1);
    NoteExtras Extras = repeat(NoteRepeat::Monthly, QDate(), 10);
    Extras.Uid = QStringLiteral("abc-123");
    writeNotes(File, {{D, texts("交房租", D, "09:00", true, "转账"), Extras}});
    const TBookNote Note = book(File).Notes().value(0);
    // A single note becomes a whole calendar object: its own VCALENDAR, one VEVENT with its
    // VALARM, and the zone definition.
    const QByteArray Object = NoteToICalendar(Note);
    // propertyLines skips the zone block, so BEGIN:VTIMEZONE and its rule blocks are not listed
    // here.
    QCOMPARE(propertyLines(Object, "BEGIN"),
             QStringList({"BEGIN:VCALENDAR", "BEGIN:VEVENT", "BEGIN:VALARM"}));
    QVERIFY(icsLines(Object).contains(QStringLiteral("TZID:Asia/Shanghai")));
    QCOMPARE(propertyLines(Object, "VERSION"), QStringList{"VERSION:2.0"});
    QCOMPARE(propertyLines(Object, "PRODID").size(), 1);
    QCOMPARE(propertyLines(Object, "UID"), QStringList{"UID:abc-123"});
    QString Why;
    const std::optional<ICalNote> Back = NoteFromICalendar(Object, &Why);
    QVERIFY2(Back, qPrintable(Why));
    QCOMPARE(Back->Day, D);
    QCOMPARE(Back->Texts, texts("交房租", D, "09:00", true, "转账"));
    // The extras come back whole, including the uid abc-123, the monthly repeat and the 10-minute
    // lead.
    QCOMPARE(Back->Extras, Extras);
    QCOMPARE(Back->Problems, QStringList());

    // A calendar without any VEVENT gives no note, and Why says why.
    QVERIFY(!NoteFromICalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", &Why));
    QVERIFY2(Why.contains(QStringLiteral("没有事件")), qPrintable(Why));
}

void TestNoteICal::otherProgram() {
    // Written as another calendar program writes: UTC times, a zone of its
    // own with a VTIMEZONE, a rule we cannot carry, a to-do, a 15-minute
    // alarm, an all-day event, a moved instance and a count.
    const QString File = path(QStringLiteral("other.xml"));
    QFile::remove(File);
    ICalImportReport Report;
    // A missing target file is created by the import. Six events make notes; the to-do and the
    // moved instance do not.
    const StoreResult R = ImportICalendar(File, readBytes(dataFile("other_program.ics")), &Report);
    QVERIFY2(R.Ok, qPrintable(R.Error));
    QCOMPARE(Report.Added, 6);
    QCOMPARE(Report.Updated, 0);
    QCOMPARE(Report.Unchanged, 0);
    const QStringList Expected{
        // 13:00 UTC is 21:00 in Shanghai; a 15-minute alarm becomes 10.
        "2026-03-02|牙医|2026-03-02 21:00|是|带医保卡|other-1|||10",
        // Monday and Wednesday: not a repeat of ours, imported once.
        "2026-03-02|健身|2026-03-02 19:00|否||other-3|||0",
        // 19:30 in New York (EST, UTC-5) is 08:30 the next day here.
        "2026-03-06|跨洋电话|2026-03-06 08:30|否||other-2|||0",
        "2026-03-14|休息日|2026-03-14 00:00|否||other-4|||0",
        // Ten months from January: its last repeat on 15 October; an alarm
        // half an hour before its end is one at its start.
        "2026-01-15|交房租|2026-01-15 09:00|是||other-5|每月|2026-10-15|0",
        // A day ahead, written as -PT24H.
        "2026-05-20|纪念日|2026-05-20 20:00|是||other-7|每年||1440",
    };
    QCOMPARE(lines(File), Expected);
    const QStringList Want{
        "“牙医”（2026-03-02）：提前 15 分钟提醒无法表示，按提前 10 分钟导入",
        "“健身”（2026-03-02）：RRULE:FREQ=WEEKLY;BYDAY=MO,WE 无法表示，按不重复导入",
        "“健身”是重复事件中单独修改的一次，无法表示，未导入",
        "“休息日”（2026-03-14）：全天事件，按当天 00:00 导入，不提醒",
        "待办事项（VTODO）“交电费”不是事件，无法表示，未导入",
        "“纪念日”（2026-05-20）：1 个例外日期（EXDATE）无法表示，已忽略",
    };
    // The problem lines are compared exactly and in order, so any change to their wording in the
    // importer must also be made here.
    QCOMPARE(Report.Problems, Want);
}

void TestNoteICal::reimportUpdatesNotDoubles() {
    const QString File = path(QStringLiteral("again.xml"));
    QFile::remove(File);
    const QByteArray Ics = readBytes(dataFile("other_program.ics"));
    ICalImportReport Report;
    // The first import creates the file. The bytes it leaves become the reference for the next
    // import.
    QVERIFY(ImportICalendar(File, Ics, &Report).Ok);
    const QStringList First = lines(File);
    const QByteArray FirstBytes = readBytes(File);

    // An identical import counts every note as unchanged and leaves the file's bytes as they were.
    QVERIFY(ImportICalendar(File, Ics, &Report).Ok);
    QCOMPARE(Report.Added, 0);
    QCOMPARE(Report.Updated, 0);
    QCOMPARE(Report.Unchanged, 6);
    QCOMPARE(readBytes(File), FirstBytes);

    // The dentist moved to another day and got a new title.
    QByteArray Changed = Ics;
    Changed.replace("SUMMARY:牙医", "SUMMARY:牙医复诊");
    // 2026-03-09 02:00Z is 10:00 on the same day in Shanghai.
    Changed.replace("DTSTART:20260302T130000Z", "DTSTART:20260309T020000Z");
    QVERIFY(ImportICalendar(File, Changed, &Report).Ok);
    QCOMPARE(Report.Added, 0);
    QCOMPARE(Report.Updated, 1);
    QCOMPARE(Report.Unchanged, 5);
    QStringList Now = lines(File);
    // The event is matched by its UID other-1 and changed in place, so the note count stays the
    // same.
    QCOMPARE(Now.size(), First.size());
    // The first line is the dentist's, as listed in otherProgram, and it must no longer be there.
    QVERIFY(!Now.contains(First.at(0)));
    QVERIFY(Now.contains("2026-03-09|牙医复诊|2026-03-09 10:00|是|带医保卡|other-1|||10"));
}

void TestNoteICal::noteWithoutIdentityTakesTheUid() {
    // A note written before it had an identity, exported by an older export
    // with a UID of its own, comes back: the note takes that UID.
    const QString File = path(QStringLiteral("anonymous.xml"));
    QFile::remove(File);
    const QDate D(2026, 3, 1);
    writeNotes(File, {{D, texts("无名", D, "08:00", false), {}}});
    // 00:00Z is 08:00 in Shanghai on the same day. The event therefore reads the same as the
    // stored note, and the report calls it unchanged rather than added.
    const QByteArray Ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\n"
                           "UID:given\r\nDTSTART:20260301T000000Z\r\nSUMMARY:无名\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    ICalImportReport Report;
    QVERIFY(ImportICalendar(File, Ics, &Report).Ok);
    QCOMPARE(Report.Added, 0);
    QCOMPARE(Report.Unchanged, 1);
    QCOMPARE(lines(File), QStringList{"2026-03-01|无名|2026-03-01 08:00|否||given|||0"});
}

void TestNoteICal::hostile_data() {
    QTest::addColumn<QByteArray>("ics");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("notes"); // day|title|time, without identities
    QTest::addColumn<QString>("problem");   // part of a problem line or of the failure

    // Head and Tail wrap the events of the rows that build a calendar around a few hand-written
    // VEVENTs.
    const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    const QByteArray Tail = "END:VCALENDAR\r\n";
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage\xff\xfe\r\n", 14) << false
                             << QStringList() << "不是完整的 iCalendar 文件";
    QTest::newRow("empty") << QByteArray() << false << QStringList() << "不是完整的 iCalendar 文件";
    // 65 MiB of one letter is just over the 64 MB limit named in the failure.
    QTest::newRow("huge") << QByteArray(65 * 1024 * 1024, 'A') << false << QStringList()
                          << "超过 64 MB";
    // 01:00Z becomes 09:00 in Shanghai. The note is kept, hostile checks that it has a UID, and
    // the missing one is reported as a problem.
    QTest::newRow("missing UID, one is made")
        << Head + "BEGIN:VEVENT\r\nDTSTART:20260301T010000Z\r\nSUMMARY:无名\r\nEND:VEVENT\r\n" +
               Tail
        << true << QStringList{"2026-03-01|无名|2026-03-01 09:00"} << "没有 UID";
    // The two events differ only in their UID, and both become notes.
    QTest::newRow("two events that read the same, both kept")
        << Head +
               "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T000000Z\r\nSUMMARY:双\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260301T000000Z\r\nSUMMARY:双\r\nEND:VEVENT\r\n" +
               Tail
        << true << QStringList{"2026-03-01|双|2026-03-01 08:00", "2026-03-01|双|2026-03-01 08:00"}
        << "";
    // The import succeeds, but the event without a DTSTART adds no note and is reported by its
    // title.
    QTest::newRow("no start") << Head + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:无始\r\nEND:VEVENT\r\n" +
                                     Tail
                              << true << QStringList() << "“无始”没有开始时间";
    // 31 February at hour 25 cannot be read as a time, so the event is dropped and reported.
    QTest::newRow("impossible date")
        << Head +
               "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260231T250000\r\nSUMMARY:坏\r\nEND:VEVENT\r\n" +
               Tail
        << true << QStringList() << "开始时间无效";
    // A zone that is neither known nor defined in the file leaves the clock as written, 08:00.
    QTest::newRow("unknown zone, no VTIMEZONE")
        << Head +
               "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Mars/Olympus:20260301T080000\r\n"
               "SUMMARY:火星\r\nEND:VEVENT\r\n" +
               Tail
        << true << QStringList{"2026-03-01|火星|2026-03-01 08:00"} << "未知时区“Mars/Olympus”";
    // Without END:VEVENT and END:VCALENDAR, the whole import fails rather than keeping part of it.
    QTest::newRow("unterminated")
        << Head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T000000Z\r\nSUMMARY:半截\r\n"
        << false << QStringList() << "不是完整的 iCalendar 文件";
    // A title 100 characters over NoteTextLimit() is cut to the limit, and the cut is reported.
    QTest::newRow("very long title")
        << Head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T000000Z\r\nSUMMARY:" +
               QByteArray(NoteTextLimit() + 100, 'x') + "\r\nEND:VEVENT\r\n" + Tail
        << true << QStringList{"2026-03-01|" + QString(NoteTextLimit(), u'x') + "|2026-03-01 08:00"}
        << "标题超过";
}

void TestNoteICal::hostile() {
    QFETCH(QByteArray, ics);
    QFETCH(bool, ok);
    QFETCH(QStringList, notes);
    QFETCH(QString, problem);
    const QString File = path(QStringLiteral("hostile.xml"));
    QFile::remove(File);
    // The file already holds one note before each row. A failed import must leave its bytes
    // untouched, and the note is filtered out when the new notes are collected.
    writeNotes(File, {{QDate(2020, 1, 1), texts("原有", QDate(2020, 1, 1), "09:00", false), {}}});
    const QByteArray Before = readBytes(File);
    ICalImportReport Report;
    const StoreResult R = ImportICalendar(File, ics, &Report);
    QCOMPARE(R.Ok, ok);
    if (!ok) {
        QVERIFY2(R.Error.contains(problem), qPrintable(R.Error));
        QCOMPARE(readBytes(File), Before);
        return;
    }
    QStringList Got;
    const TNoteBook Book = book(File);
    for (const TBookNote& N : Book.Notes())
        if (N.Title() != QStringLiteral("原有")) {
            Got << N.Day.toString(Qt::ISODate) + u'|' + N.Title() + u'|' + N.Time();
            // Each imported note has a UID, including the one made for the event that had none.
            QVERIFY(!N.Extras.Uid.isEmpty());
        }
    QCOMPARE(Got, notes);
    // Added must equal the number of notes that were kept, so dropped events are not counted.
    QCOMPARE(Report.Added, notes.size());
    if (!problem.isEmpty())
        QVERIFY2(Report.Problems.join(u'\n').contains(problem),
                 qPrintable(Report.Problems.join(u'\n')));
}

namespace {

// khal with a configuration of its own, in a home of its own, reading one
// vdir folder.
struct Khal {
    QString Home;
    QString Vdir;

    // All of khal's files live under Root. Its config names Vdir as the calendar "notes" and fixes
    // the date and time formats, so lines such as "09:00-09:30 早会" can be matched.
    bool Setup(const QString& Root) {
        Home = Root + QStringLiteral("/home");
        Vdir = Root + QStringLiteral("/calendar");
        if (!QDir().mkpath(Home + QStringLiteral("/.config/khal")) || !QDir().mkpath(Vdir))
            return false;
        QFile Config(Home + QStringLiteral("/.config/khal/config"));
        if (!Config.open(QIODevice::WriteOnly))
            return false;
        // arg() replaces only the lowest numbered marker, %1. The strftime codes %H, %M, %Y, %m
        // and %d have no digit after the '%' and are left as they are.
        Config.write(QStringLiteral("[calendars]\n[[notes]]\npath = %1\ntype = calendar\n"
                                    "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                    "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                    "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                    "local_timezone = Asia/Shanghai\n"
                                    "default_timezone = Asia/Shanghai\n"
                                    "[default]\ndefault_calendar = notes\n")
                         .arg(Vdir)
                         .toUtf8());
        return true;
    }
    // Its standard output; the test fails on a non-zero exit.
    QString Run(const QStringList& Args, QString* Err = nullptr) const {
        QProcess P;
        // HOME and the XDG paths point into Home, so khal finds its config, data and cache there.
        // Locale and zone are fixed so its output is the same on every machine.
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("HOME"), Home);
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
        Env.insert(QStringLiteral("XDG_DATA_HOME"), Home + QStringLiteral("/.local/share"));
        Env.insert(QStringLiteral("XDG_CACHE_HOME"), Home + QStringLiteral("/.cache"));
        Env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        Env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Shanghai"));
        P.setProcessEnvironment(Env);
        P.start(QStringLiteral("khal"), Args);
        // khal is given up to 60 seconds. Both this failure text and the one below start with '<',
        // which callers test for.
        if (!P.waitForFinished(60000))
            return QStringLiteral("<khal did not finish>");
        // Err is filled whether or not khal succeeded, so a test can print khal's warnings
        // alongside its output.
        if (Err)
            *Err = QString::fromUtf8(P.readAllStandardError());
        if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
            return QStringLiteral("<khal failed: %1>")
                .arg(QString::fromUtf8(P.readAllStandardError()));
        return QString::fromUtf8(P.readAllStandardOutput());
    }
};

// One .ics per event, each with the calendar's VTIMEZONE, as a vdir holds them.
bool writeVdir(const QByteArray& Ics, const QString& Vdir) {
    const QString Text = QString::fromUtf8(Ics);
    // The zone block is cut from the first BEGIN:VTIMEZONE through END:VTIMEZONE and its CRLF; 15
    // is the length of "END:VTIMEZONE\r\n".
    const QString Zone = Text.mid(Text.indexOf(QLatin1String("BEGIN:VTIMEZONE")),
                                  Text.indexOf(QLatin1String("END:VTIMEZONE\r\n")) -
                                      Text.indexOf(QLatin1String("BEGIN:VTIMEZONE")) + 15);
    int From = 0, N = 0;
    while ((From = Text.indexOf(QLatin1String("BEGIN:VEVENT"), From)) >= 0) {
        // 12 is the length of "END:VEVENT\r\n", so To points just past the event.
        const int To = Text.indexOf(QLatin1String("END:VEVENT\r\n"), From) + 12;
        // The files are numbered 1.ics, 2.ics and so on, in the order of the events.
        QFile F(QStringLiteral("%1/%2.ics").arg(Vdir).arg(++N));
        if (!F.open(QIODevice::WriteOnly))
            return false;
        F.write(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//VORN//VORNCalendar notes//ZH\r\n" +
                 Zone + Text.mid(From, To - From) + "END:VCALENDAR\r\n")
                    .toUtf8());
        From = To;
    }
    // If the export held no events, nothing is written and the result is false.
    return N > 0;
}

} // namespace

void TestNoteICal::khalListsExport() {
    if (QStandardPaths::findExecutable(QStringLiteral("khal")).isEmpty())
        QSKIP("khal is not installed (scripts/deps.sh installs it)");
    Khal K;
    // Each khal test sets up its own home and vdir under the shared temporary directory.
    QVERIFY(K.Setup(path(QStringLiteral("khal-list"))));
    const QString File = path(QStringLiteral("khal.xml"));
    writeNotes(File, {{QDate(2026, 3, 2), texts("早会", QDate(2026, 3, 2), "09:00", true), {}},
                      {QDate(2025, 3, 10), texts("生日", QDate(2025, 3, 10), "08:00", true),
                       repeat(NoteRepeat::Yearly, QDate(), 10)},
                      {QDate(2026, 3, 4), texts("周会", QDate(2026, 3, 4), "14:30", false),
                       repeat(NoteRepeat::Weekly)},
                      {QDate(2026, 1, 31), texts("月末", QDate(2026, 1, 31), "18:00", false),
                       repeat(NoteRepeat::Monthly)},
                      // 闰二月廿九: on the 29th of the ordinary second month.
                      {QDate(2023, 4, 19), texts("农历生日", QDate(2023, 4, 19), "07:45", true),
                       repeat(NoteRepeat::LunarYearly)}});
    QVERIFY(GiveNotesIdentities(File).Ok);
    // khal refuses a whole event whose rule has RSCALE: its lunar days only.
    QVERIFY(writeVdir(ExportICalendar(book(File), QDate(), QDate(), ICalLunarRules::DatesOnly),
                      K.Vdir));

    // For each day, khal's listing must contain every Want text and none of the NotWant texts.
    struct Day {
        QString Date;
        QStringList Want;
        QStringList NotWant;
    };
    const QList<Day> Days{
        {"2026-03-02", {"09:00-09:30 早会"}, {"周会", "生日"}},
        // The yearly note in its next year, the weekly one a week on.
        {"2027-03-10", {"08:00-08:30 生日"}, {"早会"}},
        {"2026-03-11", {"14:30-15:00 周会"}, {"早会"}},
        // The 31st falls on the months' last days.
        {"2026-02-28", {"18:00-18:30 月末"}, {}},
        {"2026-04-30", {"18:00-18:30 月末"}, {}},
        {"2026-05-31", {"18:00-18:30 月末"}, {}},
        {"2026-05-30", {}, {"月末"}},
        // 二月廿九 of 2026 and 2027.
        {"2026-04-16", {"07:45-08:15 农历生日"}, {}},
        {"2027-04-05", {"07:45-08:15 农历生日"}, {}},
        {"2027-04-06", {}, {"农历生日"}},
    };
    for (const Day& D : Days) {
        QString Err;
        // "1d" lists only that day.
        const QString Out = K.Run({"list", D.Date, "1d"}, &Err);
        for (const QString& Want : D.Want)
            QVERIFY2(Out.contains(Want), qPrintable(D.Date + ": " + Out + Err));
        for (const QString& Not : D.NotWant)
            QVERIFY2(!Out.contains(Not), qPrintable(D.Date + ": " + Out));
    }
}

void TestNoteICal::khalEventImports() {
    if (QStandardPaths::findExecutable(QStringLiteral("khal")).isEmpty())
        QSKIP("khal is not installed (scripts/deps.sh installs it)");
    Khal K;
    QVERIFY(K.Setup(path(QStringLiteral("khal-new"))));
    QString Err;
    // The event has a 30-minute alarm and weekly repeats, starts on 2026-03-03 at 15:20 and ends
    // at 16:00. Text after "::" becomes its description.
    const QString Out = K.Run({"new", "--alarms", "30m", "-r", "weekly", "2026-03-03", "15:20",
                               "16:00", "客户来访", "::", "带合同"},
                              &Err);
    // Run's failure texts start with '<', so this fails with khal's own output.
    QVERIFY2(!Out.startsWith(u'<'), qPrintable(Out + Err));
    const QStringList Written = QDir(K.Vdir).entryList({"*.ics"}, QDir::Files);
    // khal must write exactly one file into the vdir for the new event.
    QCOMPARE(Written.size(), 1);
    const QString File = path(QStringLiteral("from-khal.xml"));
    ICalImportReport Report;
    const StoreResult R =
        ImportICalendar(File, readBytes(K.Vdir + u'/' + Written.first()), &Report);
    QVERIFY2(R.Ok, qPrintable(R.Error));
    QCOMPARE(Report.Added, 1);
    QCOMPARE(Report.Problems, QStringList());
    // The UID is left out because khal chooses it.
    const QStringList Got = lines(File, false);
    // The alarm turns the reminder on with a lead of 30, and the weekly rule becomes a weekly
    // repeat.
    QCOMPARE(Got, QStringList{"2026-03-03|客户来访|2026-03-03 15:20|是|带合同||每周||30"});
}

int main(int argc, char** argv) {
    // The notes' local zone, for every time the tests compare.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCoreApplication App(argc, argv);
    TestNoteICal Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_noteical.moc"
