// "vorncal export" and "vorncal import" run as the user runs them: the files
// they write, what they print, their exit status and what they leave alone.
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "UXmlDoc.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the vorncal program at VORNCAL_PATH as a child process, with TZ fixed to Asia/Shanghai and
// a UTF-8 C locale, and checks its exit status, standard output, standard error and the files it
// writes. Before each test, init builds a fresh notes.xml through EditNotes with a weekly note and
// a yearly note. notes() reads a notes file back as one line per note, so two files can be
// compared field by field. Exports are compared with their DTSTAMP lines removed, and events()
// counts the VEVENT blocks. The refused cases check that a failing run prints nothing on standard
// output and leaves the notes file's bytes unchanged.
struct Run {
    int Status = -1;
    QString Out;
    QString Err;
    QByteArray OutBytes;
};

Run vorncal(const QStringList& Args) {
    QProcess Process;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Shanghai"));
    Env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    Process.setProcessEnvironment(Env);
    Process.start(QStringLiteral(VORNCAL_PATH), Args);
    // Standard input is closed at once, so the program sees end of input instead of waiting for
    // it.
    Process.closeWriteChannel();
    Run R;
    // After 60 seconds the process is killed and the result keeps Status -1 and empty output,
    // which fails any status check.
    if (!Process.waitForFinished(60000)) {
        Process.kill();
        return R;
    }
    // A crash also gives -1, so it can never pass as exit code 0.
    R.Status = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    R.OutBytes = Process.readAllStandardOutput();
    R.Out = QString::fromUtf8(R.OutBytes);
    R.Err = QString::fromUtf8(Process.readAllStandardError());
    return R;
}

QByteArray readBytes(const QString& Path) {
    QFile F(Path);
    // A file that cannot be opened reads as empty bytes.
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

bool writeBytes(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    // True only when the file opened and every byte was written.
    return F.open(QIODevice::WriteOnly) && F.write(Bytes) == Bytes.size();
}

// day|title|time|flag|content|uid|repeat|until|lead for every note.
QStringList notes(const QString& Path) {
    TNoteBook Book;
    XmlDocument Doc;
    (void)Book.Load(Doc, Path, true);
    QStringList Lines;
    // The fields follow the order in the comment above; field 5, the uid, is the one
    // exportThenImport reads back.
    for (const TBookNote& N : Book.Notes())
        Lines << QStringList{N.Day.toString(Qt::ISODate),
                             N.Title(),
                             N.Time(),
                             N.Flag(),
                             N.Content(),
                             N.Extras.Uid,
                             RepeatWord(N.Extras.Repeat),
                             N.Extras.Until.toString(Qt::ISODate),
                             QString::number(N.Extras.LeadMinutes)}
                     .join(u'|');
    return Lines;
}

// The text without its DTSTAMP lines, which name the moment of the export.
QByteArray withoutStamps(const QByteArray& Ics) {
    QByteArrayList Kept;
    // Splitting on \n leaves any \r on the kept lines; both sides of a comparison are treated the
    // same way.
    for (const QByteArray& Line : Ics.split('\n'))
        if (!Line.startsWith("DTSTAMP:"))
            Kept << Line;
    return Kept.join('\n');
}

int events(const QByteArray& Ics) {
    // Counts the event blocks, not the days they stand for: a repeating note is one block.
    return int(Ics.count("BEGIN:VEVENT"));
}

} // namespace

class TestVorncalICal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exportThenImport();
    void exportRange();
    void importOtherProgram();
    void refused_data();
    void refused();

private:
    QString path(const QString& Name) const { return Dir.filePath(Name); }
    // A single folder serves the whole test object. init rebuilds only notes.xml, so the other
    // files stay between test functions, and each test uses its own names.
    QTemporaryDir Dir;
    QString Notes;
};

void TestVorncalICal::init() {
    QVERIFY(Dir.isValid());
    Notes = path(QStringLiteral("notes.xml"));
    QFile::remove(Notes);
    // A is a Monday note that repeats weekly until 2026-06-01 with a 10-minute lead. B is 29
    // February 2024 and repeats yearly.
    const QDate A(2026, 3, 2), B(2024, 2, 29);
    // Both notes start with an empty uid, which the export fills in.
    const QList<NoteEdit> Edits{
        {NoteEdit::Kind::Add,
         {},
         {"早会", "2026-03-02 09:00", "是", "带电脑"},
         NoteExtras{{}, NoteRepeat::Weekly, QDate(2026, 6, 1), 10},
         A},
        {NoteEdit::Kind::Add,
         {},
         {"生日", "2024-02-29 08:00", "否", ""},
         NoteExtras{{}, NoteRepeat::Yearly, {}, 0},
         B},
    };
    const StoreResult R = EditNotes(Notes, Edits);
    QVERIFY2(R.Ok, qPrintable(R.Error));
}

void TestVorncalICal::exportThenImport() {
    const QString Ics = path(QStringLiteral("notes.ics"));
    Run R = vorncal({"export", "--file", Notes, Ics});
    QCOMPARE(R.Status, 0);
    // An export to FILE prints nothing on standard output.
    QCOMPARE(R.Out, QString());
    const QByteArray Written = readBytes(Ics);
    QCOMPARE(events(Written), 2);
    // The notes got their identities in the file, the UIDs of the export.
    const QStringList Before = notes(Notes);
    QCOMPARE(Before.size(), 2);
    for (const QString& Line : Before) {
        // Section 5 of the line is the uid the export gave the note.
        const QString Uid = Line.section(u'|', 5, 5);
        QVERIFY(!Uid.isEmpty());
        QVERIFY(Written.contains(("UID:" + Uid).toUtf8()));
    }
    // Standard output without FILE, the same events.
    R = vorncal({"export", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QCOMPARE(withoutStamps(R.OutBytes), withoutStamps(Written));

    const QString Other = path(QStringLiteral("other.xml"));
    // other.xml does not exist yet, so this import creates it.
    R = vorncal({"import", "--file", Other, Ics});
    QCOMPARE(R.Status, 0);
    // The summary counts new, updated and unchanged notes. The second run below reports both notes
    // as unchanged and leaves the file's notes as they were.
    QCOMPARE(R.Out, QStringLiteral("新增 2，更新 0，未变 0\n"));
    QCOMPARE(notes(Other), Before);
    R = vorncal({"import", "--file", Other, Ics});
    QCOMPARE(R.Status, 0);
    QCOMPARE(R.Out, QStringLiteral("新增 0，更新 0，未变 2\n"));
    QCOMPARE(notes(Other), Before);
}

void TestVorncalICal::exportRange() {
    // March 2026 holds several days of the weekly note but only one event, because the note is
    // exported once with its rule.
    Run R = vorncal({"export", "--from", "2026-03-01", "--to", "2026-03-31", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QCOMPARE(events(R.OutBytes), 1);
    QVERIFY(R.Out.contains(QStringLiteral("SUMMARY:早会")));
    // The yearly note falls on 28 February 2025.
    R = vorncal({"export", "--from", "2025-02-28", "--to", "2025-02-28", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QCOMPARE(events(R.OutBytes), 1);
    QVERIFY(R.Out.contains(QStringLiteral("SUMMARY:生日")));
    // A lunar note in the file: with --lunar-dates, no RSCALE rule at all.
    const QDate Lunar(2023, 4, 19);
    QVERIFY(EditNotes(Notes, {{NoteEdit::Kind::Add,
                               {},
                               {"农历生日", "2023-04-19 08:00", "否", ""},
                               NoteExtras{{}, NoteRepeat::LunarYearly, {}, 0},
                               Lunar}})
                .Ok);
    // Without --lunar-dates the lunar note is exported with its Chinese-calendar RRULE.
    R = vorncal({"export", "--from", "2026-04-16", "--to", "2026-04-16", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QVERIFY(R.Out.contains(QStringLiteral("RRULE:RSCALE=CHINESE")));
    R = vorncal(
        {"export", "--lunar-dates", "--from", "2026-04-16", "--to", "2026-04-16", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QCOMPARE(events(R.OutBytes), 1);
    // With --lunar-dates the rule is kept only in the X-VORN-LUNAR-RRULE line, its one remaining
    // RSCALE, and the days are listed as RDATE values.
    QCOMPARE(R.Out.count(QStringLiteral("RSCALE")), 1);
    QVERIFY(R.Out.contains(QStringLiteral("X-VORN-LUNAR-RRULE:RSCALE=CHINESE")));
    // The program runs on the real clock: its days start from today.
    const QDate Today = QDate::currentDate();
    const QList<QDate> Next = NoteDaysBetween(Lunar, NoteExtras{{}, NoteRepeat::LunarYearly, {}, 0},
                                              Today, Today.addDays(400));
    QVERIFY(!Next.isEmpty());
    // The first day from today must appear as an RDATE at 08:00 local time, the time stored with
    // the note.
    QVERIFY(R.Out.contains(QStringLiteral("RDATE;TZID=Asia/Shanghai:") +
                           Next.first().toString(QStringLiteral("yyyyMMdd'T'080000"))));
    // A range that ends before every note gives no events but still a calendar.
    R = vorncal({"export", "--to", "2023-01-01", "--file", Notes});
    QCOMPARE(R.Status, 0);
    QCOMPARE(events(R.OutBytes), 0);
    QVERIFY(R.Out.startsWith(QStringLiteral("BEGIN:VCALENDAR")));
}

void TestVorncalICal::importOtherProgram() {
    const QString Other = path(QStringLiteral("imported.xml"));
    const Run R =
        vorncal({"import", "--file", Other, QStringLiteral(ICAL_FIXTURES "/other_program.ics")});
    QCOMPARE(R.Status, 0);
    const QStringList Lines = R.Out.split(u'\n', Qt::SkipEmptyParts);
    // The summary line comes first; the seven lines are that summary and six more, one of which
    // reports the to-do item that was not imported.
    QCOMPARE(Lines.value(0), QStringLiteral("新增 6，更新 0，未变 0"));
    QCOMPARE(Lines.size(), 7);
    QVERIFY(Lines.contains(QStringLiteral("待办事项（VTODO）“交电费”不是事件，无法表示，未导入")));
    QCOMPARE(notes(Other).size(), 6);
}

// From the rows, status 1 is a file that cannot be read, written or understood, and status 2 is a
// wrong command line.
void TestVorncalICal::refused_data() {
    QTest::addColumn<QStringList>("args"); // "@" stands for the notes file, "%" for a temp folder
    QTest::addColumn<QByteArray>("input"); // written to %/in.ics first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errPart");
    QTest::newRow("garbage") << QStringList{"import", "--file", "@", "%/in.ics"}
                             << QByteArray("not a calendar\n") << 1 << "不是完整的 iCalendar 文件";
    QTest::newRow("missing file") << QStringList{"import", "--file", "@", "%/none.ics"}
                                  << QByteArray() << 1 << "无法读取 ";
    QTest::newRow("no FILE") << QStringList{"import", "--file", "@"} << QByteArray() << 2
                             << "FILE is required";
    QTest::newRow("bad date") << QStringList{"export", "--file", "@", "--from", "2026-2-1"}
                              << QByteArray() << 2 << "--from takes a date as YYYY-MM-DD";
    QTest::newRow("range backwards")
        << QStringList{"export", "--file", "@", "--from", "2026-03-10", "--to", "2026-03-01"}
        << QByteArray() << 2 << "--from is after --to";
    QTest::newRow("unknown option")
        << QStringList{"export", "-x"} << QByteArray() << 2 << "unknown option -x";
    QTest::newRow("no notes file")
        << QStringList{"export", "--file", "%/none.xml"} << QByteArray() << 1 << "不存在";
    QTest::newRow("cannot write") << QStringList{"export", "--file", "@", "%/no/such/dir/x.ics"}
                                  << QByteArray() << 1 << "无法写入";
}

void TestVorncalICal::refused() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, errPart);
    // Only the garbage row has input, so the missing-file row finds no none.ics.
    if (!input.isEmpty())
        QVERIFY(writeBytes(path(QStringLiteral("in.ics")), input));
    for (QString& Arg : args) {
        // "@" is replaced only when it is the whole argument, while "%" is replaced wherever it
        // occurs.
        if (Arg == QLatin1String("@"))
            Arg = Notes;
        Arg.replace(QLatin1String("%"), Dir.path());
    }
    // The notes file from init exists in every row, so its bytes can be compared after the run.
    const QByteArray Before = readBytes(Notes);
    const Run R = vorncal(args);
    QCOMPARE(R.Status, status);
    QVERIFY2(R.Err.contains(errPart), qPrintable(R.Err));
    // Nothing goes to standard output when the run is refused.
    QCOMPARE(R.Out, QString());
    QCOMPARE(readBytes(Notes), Before);
}

QTEST_GUILESS_MAIN(TestVorncalICal)
#include "tst_vorncal_ical.moc"
