// "vorncal notes": what it prints for the walk's cases, its exit status and
// its one line on stderr.
#include "UClock.h"
#include "UNoteBook.h"
#include "UNotesFile.h"
#include "UXmlDoc.h"
#include "vorncal_notes.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same; changeRefusedLeavesFile compares these bytes before and after a refused
// command.
QByteArray readBytes(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every note of the file as "day|title|time|flag|content".
QStringList allNotes(const QString& Path) {
    // Each record adds one entry, in the order ReadNotes reports them; whatever ReadNotes returns
    // is discarded, so a file that fails partway still yields the notes read before the fault.
    QStringList Notes;
    XmlDocument Doc;
    (void)ReadNotes(Doc, Path, false, true, [&Notes](const NoteRecord& N) {
        // mid(4) drops the first four characters of the day node's name, so a node
        // "Date2024-05-09" gives "2024-05-09"; a note with empty content ends in "|" after the
        // joined texts.
        Notes << N.DayNode.mid(4) + QLatin1Char('|') + N.Texts.join(QLatin1Char('|'));
    });
    return Notes;
}

} // namespace

// Calls RunNotesCommand in-process with string-backed streams, except twoWritersAtOnceLoseNothing,
// which starts the built program.
class TestVorncalNotes : public QObject {
    Q_OBJECT

private slots:
    // Pins "now" to Thursday 2024-05-09 10:00, so an add without --date lands on 9 May and --today
    // picks the notes of 9 May.
    void init() {
        Clock::SetNowFunction([] { return QDateTime(QDate(2024, 5, 9), QTime(10, 0)); });
    }
    // Clears the function installed by init after every row, so the pinned time does not outlive
    // the test.
    void cleanup() { Clock::SetNowFunction({}); }
    void run_data();
    void run();
    void onlyReads();
    void change_data();
    void change();
    void changeRefusedLeavesFile_data();
    void changeRefusedLeavesFile();
    void twoWritersAtOnceLoseNothing();
    void repeatingDays_data();
    void repeatingDays();
};

void TestVorncalNotes::repeatingDays_data() {
    // A file that holds, through "notes add": 生日 on 2024-02-29 08:00 every
    // year with a reminder 10 minutes ahead, 周会 on 2024-05-06 14:00 every
    // week until 2024-05-20, and 早会 on 2024-05-09. Then one listing.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPart");
    // 2024-05-13 is the Monday one week after 2024-05-06. The time column shows the note's stored
    // date, not the day it repeats on.
    QTest::newRow("a day of the weekly note")
        << QStringList{"--date", "2024-05-13"} << 0 << "周会\t2024-05-06 14:00\t否\t\n"
        << "";
    // Thursday 9 May is not a Monday for 周会 and not 29 February for 生日, so only the note stored on
    // that day is listed.
    QTest::newRow("its own day, beside another note")
        << QStringList{"--date", "2024-05-09"} << 0 << "早会\t2024-05-09 09:00\t否\t\n"
        << "";
    // 2025 has no 29 February, and the yearly note is listed on 28 February; its --remind shows as
    // 是 and its content 蛋糕.
    QTest::newRow("29 February in a common year")
        << QStringList{"--date", "2025-02-28"} << 0 << "生日\t2024-02-29 08:00\t是\t蛋糕\n"
        << "";
    // 27 May is past --until 2024-05-20: nothing is printed, yet the status is still 0.
    QTest::newRow("past the weekly note's end") << QStringList{"--date", "2024-05-27"} << 0 << ""
                                                << "";
    // Both ends are included, days come in order, and each line gets the day and a tab before the
    // usual four fields.
    QTest::newRow("a range, each line led by its day")
        << QStringList{"--from", "2024-05-06", "--to", "2024-05-13"} << 0
        << "2024-05-06\t周会\t2024-05-06 14:00\t否\t\n"
           "2024-05-09\t早会\t2024-05-09 09:00\t否\t\n"
           "2024-05-13\t周会\t2024-05-06 14:00\t否\t\n"
        << "";
    // Status 2 marks a usage error; nothing goes to stdout and only the message fragment is
    // checked.
    QTest::newRow("--from without --to") << QStringList{"--from", "2024-05-06"} << 2 << ""
                                         << "--from 与 --to 须同时给出";
    QTest::newRow("range backwards")
        << QStringList{"--from", "2024-05-07", "--to", "2024-05-06"} << 2 << ""
        << "--from 晚于 --to";
    QTest::newRow("--today and --date") << QStringList{"--today", "--date", "2024-05-06"} << 2 << ""
                                        << "不能同时使用";
    // Month and day need two digits each, so "2024-5-6" is refused with the same message used for
    // dates that do not exist.
    QTest::newRow("bad date") << QStringList{"--date", "2024-5-6"} << 2 << ""
                              << "--date 需要 YYYY-MM-DD 格式的日期，而不是 2024-5-6";
}

void TestVorncalNotes::repeatingDays() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, errPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    // The three adds build the file used by every row; "每周" is accepted as the weekly repeat, and
    // 早会 has no --date, so it goes to the pinned day.
    for (const QStringList& add :
         {QStringList{"add", "--title", "生日", "--time", "08:00", "--date", "2024-02-29",
                      "--remind", "--content", "蛋糕", "--repeat", "yearly", "--lead", "10"},
          QStringList{"add", "--title", "周会", "--time", "14:00", "--date", "2024-05-06",
                      "--repeat", "每周", "--until", "2024-05-20"},
          QStringList{"add", "--title", "早会", "--time", "09:00"}})
        QCOMPARE(RunNotesCommand(add + QStringList{"--file", path}, o, e), 0);
    // None of the adds writes anything to stderr.
    QCOMPARE(errText, QString());
    // What the file holds of the repeats.
    TNoteBook book;
    XmlDocument doc;
    QVERIFY(book.Load(doc, path, true));
    QCOMPARE(book.Notes().size(), 3);
    // Notes come back in the order they were added, so index 0 is 生日, 1 is 周会 and 2 is 早会.
    QCOMPARE(book.Notes().at(0).Extras.Repeat, NoteRepeat::Yearly);
    QCOMPARE(book.Notes().at(0).Extras.LeadMinutes, 10);
    // The yearly note was given an identity on add; only that note's Uid is checked.
    QVERIFY(!book.Notes().at(0).Extras.Uid.isEmpty());
    QCOMPARE(book.Notes().at(1).Extras.Repeat, NoteRepeat::Weekly);
    QCOMPARE(book.Notes().at(1).Extras.Until, QDate(2024, 5, 20));
    // A note added without --repeat, --lead or --until keeps extras equal to a default NoteExtras.
    QCOMPARE(book.Notes().at(2).Extras, NoteExtras());

    // The listing takes the file as a plain argument rather than --file; o still holds everything
    // the adds printed, so comparing outText also shows that the adds printed nothing.
    QCOMPARE(RunNotesCommand(args + QStringList{path}, o, e), status);
    QCOMPARE(outText, out);
    if (errPart.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(errPart), qPrintable(errText));
}

void TestVorncalNotes::change_data() {
    // Each row runs its commands in turn on a file that holds, on 9 May,
    // 早会 at 09:00; the last command's status and the notes left count.
    // "@" in a command stands for the file.
    QTest::addColumn<QList<QStringList>>("commands");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("errPart");
    // The note change() adds before every row; --remind makes its flag 是 and its content is 带电脑.
    const QString Early = QStringLiteral("2024-05-09|早会|2024-05-09 09:00|是|带电脑");
    // With no --date the new note goes to the pinned 9 May and is listed after the earlier note of
    // that day.
    QTest::newRow("add to today") << QList<QStringList>{{"add", "--title", "午饭", "--time",
                                                         "12:30"}}
                                  << 0 << QStringList{Early, "2024-05-09|午饭|2024-05-09 12:30|否|"}
                                  << QString();
    // "9:05" is accepted and stored as 09:05; the content is listed as 蛋糕蜡烛, without the line
    // break given in the command.
    QTest::newRow("add with everything, to another day")
        << QList<QStringList>{{"add", "--title", "生日", "--time", "9:05", "--date", "2024-06-01",
                               "--remind", "--content", "蛋糕\n蜡烛"}}
        << 0 << QStringList{Early, "2024-06-01|生日|2024-06-01 09:05|是|蛋糕蜡烛"} << QString();
    // Adding with a title the day already holds replaces that note instead of adding one: time
    // 10:00, flag 否 because --remind is absent, content 改.
    QTest::newRow("add over a title in other case updates it")
        << QList<QStringList>{{"add", "--title", "早会", "--time", "10:00", "--content", "改"}} << 0
        << QStringList{"2024-05-09|早会|2024-05-09 10:00|否|改"} << QString();
    QTest::newRow("delete") << QList<QStringList>{{"delete", "--title", "早会"}} << 0
                            << QStringList() << QString();
    // A title the day does not hold gives status 1 and leaves the note in place.
    QTest::newRow("delete of a note not there")
        << QList<QStringList>{{"delete", "--title", "晚饭"}} << 1 << QStringList{Early}
        << QStringLiteral("没有标题为“晚饭”的便签");
    // The delete is bound to its --date, so only the note added on 10 May goes and the 9 May note
    // stays; status is that of the second command.
    QTest::newRow("delete on another day")
        << QList<QStringList>{{"add", "--title", "早会", "--time", "08:00", "--date", "2024-05-10"},
                              {"delete", "--title", "早会", "--date", "2024-05-10"}}
        << 0 << QStringList{Early} << QString();
    // These rows end in status 2 and leave the file as it was, holding only Early.
    QTest::newRow("no title") << QList<QStringList>{{"add", "--time", "08:00"}} << 2
                              << QStringList{Early}
                              << QStringLiteral("缺少 --title T（标题不能为空）");
    QTest::newRow("no time") << QList<QStringList>{{"add", "--title", "x"}} << 2
                             << QStringList{Early} << QStringLiteral("缺少 --time HH:MM");
    // Hours run 00 to 23, so 24:00 is refused.
    QTest::newRow("hour 24") << QList<QStringList>{{"add", "--title", "x", "--time", "24:00"}} << 2
                             << QStringList{Early}
                             << QStringLiteral(
                                    "--time 需要 HH:MM 格式的时刻（00:00 至 23:59），而不是 24:00");
    // 2024-02-30 has the right shape but no such day exists, and it gets the same message as a
    // malformed date.
    QTest::newRow("no such date")
        << QList<QStringList>{{"add", "--title", "x", "--time", "08:00", "--date", "2024-02-30"}}
        << 2 << QStringList{Early}
        << QStringLiteral("--date 需要 YYYY-MM-DD 格式的日期，而不是 2024-02-30");
    // --remind belongs to add, so delete reports it as an unknown option.
    QTest::newRow("unknown option")
        << QList<QStringList>{{"delete", "--title", "早会", "--remind"}} << 2 << QStringList{Early}
        << QStringLiteral("未知选项 --remind");
    QTest::newRow("unknown repeat")
        << QList<QStringList>{{"add", "--title", "x", "--time", "08:00", "--repeat", "hourly"}} << 2
        << QStringList{Early}
        << QStringLiteral(
               "--repeat 只能是 none、daily、weekly、monthly、yearly 或 lunar，而不是 hourly");
    QTest::newRow("until without repeat")
        << QList<QStringList>{{"add", "--title", "x", "--time", "08:00", "--until", "2024-06-01"}}
        << 2 << QStringList{Early} << QStringLiteral("--until 须与 --repeat 同时使用");
    QTest::newRow("until before the day")
        << QList<QStringList>{{"add", "--title", "x", "--time", "08:00", "--repeat", "daily",
                               "--until", "2024-05-08"}}
        << 2 << QStringList{Early} << QStringLiteral("--until 早于便签所在的日期");
    // --lead takes only the listed values, so 15 is refused.
    QTest::newRow("lead not one of ours")
        << QList<QStringList>{{"add", "--title", "x", "--time", "08:00", "--lead", "15"}} << 2
        << QStringList{Early} << QStringLiteral("--lead 只能是 0、5、10、30 或 1d，而不是 15");
    // "@" puts the file before --title, so --title comes last and has no value.
    QTest::newRow("value missing") << QList<QStringList>{{"add", "--file", "@", "--title"}} << 2
                                   << QStringList{Early} << QStringLiteral("--title 后面缺少值");
}

void TestVorncalNotes::change() {
    QFETCH(QList<QStringList>, commands);
    QFETCH(int, status);
    QFETCH(QStringList, notes);
    QFETCH(QString, errPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    // Creates the file with one note on the pinned day before the row's commands run.
    QCOMPARE(RunNotesCommand({"add", "--file", path, "--title", "早会", "--time", "09:00",
                              "--remind", "--content", "带电脑"},
                             o, e),
             0);
    // Only the last command's status is compared; earlier ones are not checked.
    int last = -1;
    // The command is taken by value so the replacement does not change the fetched row.
    for (QStringList command : commands) {
        // "@" stands for the file; without it, the file is given last.
        if (command.contains(QStringLiteral("@")))
            command.replaceInStrings(QRegularExpression(QStringLiteral("^@$")), path);
        else
            command << "--file" << path;
        errText.clear();
        last = RunNotesCommand(command, o, e);
    }
    QCOMPARE(last, status);
    QCOMPARE(allNotes(path), notes);
    QCOMPARE(outText, QString());
    if (errPart.isEmpty()) {
        QCOMPARE(errText, QString());
    } else {
        QVERIFY2(errText.contains(errPart), qPrintable(errText));
        // A runtime failure, status 1, reports itself in exactly one line.
        if (status == 1)
            QCOMPARE(errText.count(QLatin1Char('\n')), 1);
    }
}

void TestVorncalNotes::changeRefusedLeavesFile_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("errPart");
    // Mode 0600 keeps the file writable, so the refusal comes from the content being unreadable.
    QTest::newRow("damaged file") << "truncated.xml" << false << QStringLiteral("已损坏");
    // two_days.xml is well-formed and mode 0444 takes away write permission.
    QTest::newRow("read-only file") << "two_days.xml" << true << QStringLiteral("没有写入权限");
}

void TestVorncalNotes::changeRefusedLeavesFile() {
    QFETCH(QString, fixture);
    QFETCH(bool, readOnly);
    QFETCH(QString, errPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QVERIFY(QFile::copy(QStringLiteral(VORN_TEST_DATA "/") + fixture, path));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), readOnly ? 0444 : 0600) == 0);
    const QByteArray before = readBytes(path);
    // Both commands would change the file: b1 is a note of two_days.xml, so the delete is refused
    // for the file's state and not because the title is missing.
    for (const QStringList& command : {QStringList{"add", "--title", "x", "--time", "08:00"},
                                       QStringList{"delete", "--title", "b1"}}) {
        QString outText, errText;
        QTextStream o(&outText), e(&errText);
        QCOMPARE(RunNotesCommand(command + QStringList{"--file", path}, o, e), 1);
        QVERIFY2(errText.contains(errPart), qPrintable(errText));
        QCOMPARE(errText.count(QLatin1Char('\n')), 1);
        // The refused command leaves the file byte for byte as it was.
        QCOMPARE(readBytes(path), before);
    }
}

void TestVorncalNotes::twoWritersAtOnceLoseNothing() {
    // Two scripts add fifty notes each to the same file at the same time,
    // through the real program: every one of the hundred is in the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QList<QProcess*> writers;
    for (const char* who : {"A", "B"}) {
        auto* p = new QProcess(this);
        p->setProgram(QStringLiteral("/bin/sh"));
        // sh takes the words after the script as $0 and $1, so $0 is the program and $1 the notes
        // file; %1 turns titles into A1..A50 or B1..B50, and "|| exit 1" ends the loop at its
        // first failed add with a nonzero exit.
        p->setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("for i in $(seq 1 50); do \"$0\" notes add --file \"$1\" "
                            "--date 2024-05-09 --title %1$i --time 08:00 || exit 1; done")
                 .arg(QLatin1String(who)),
             QStringLiteral(VORNCAL_PROGRAM), path});
        writers << p;
    }
    // Both processes are started before either is waited for, so their adds overlap.
    for (QProcess* p : writers)
        p->start();
    for (QProcess* p : writers) {
        // Each writer gets up to 120000 ms, two minutes, to finish its fifty adds.
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 p->readAllStandardError().constData());
    }
    const QStringList notes = allNotes(path);
    // Exactly 100 notes means no add was lost and none doubled; the loop below checks each title
    // by name.
    QCOMPARE(notes.size(), 100);
    for (const char* who : {"A", "B"})
        for (int i = 1; i <= 50; ++i)
            QVERIFY2(notes.contains(QStringLiteral("2024-05-09|%1%2|2024-05-09 08:00|否|")
                                        .arg(QLatin1String(who))
                                        .arg(i)),
                     qPrintable(QStringLiteral("%1%2 is missing").arg(QLatin1String(who)).arg(i)));
}

void TestVorncalNotes::run_data() {
    QTest::addColumn<QStringList>("args"); // "@" stands for the fixture folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPart");

    // The whole file in file order: two notes on 7 May, then b1 on 9 May.
    QTest::newRow("all") << QStringList{"@two_days.xml"} << 0
                         << QStringLiteral(
                                "a1\t2024-05-07 08:00\t是\t甲\na2\t2024-05-07 09:00\t否\t乙\n"
                                "b1\t2024-05-09 10:00\t是\t丙\n")
                         << QString();
    // With the clock pinned to 9 May, --today keeps only b1.
    QTest::newRow("today") << QStringList{"--today", "@two_days.xml"} << 0
                           << QStringLiteral("b1\t2024-05-09 10:00\t是\t丙\n") << QString();
    // Options may follow the file argument.
    QTest::newRow("option after file")
        << QStringList{"@two_days.xml", "--today"} << 0
        << QStringLiteral("b1\t2024-05-09 10:00\t是\t丙\n") << QString();
    // This fixture lists no lines and still exits with 0.
    QTest::newRow("seed only") << QStringList{"@seed_only.xml"} << 0 << QString() << QString();
    // Backslash, tab and CR LF inside a field are printed as \\, \t and \r\n, so every note stays
    // on one line with its fields split by real tabs.
    QTest::newRow("escapes") << QStringList{"@escapes.xml"} << 0
                             << QStringLiteral("a\\\\b\tx\\ty\t是\tl1\\r\\nl2\n") << QString();
    // Notes read before the fault are still printed; the last one lacks its content field, and the
    // status is 1.
    QTest::newRow("short group")
        << QStringList{"@shifted.xml"} << 1
        << QStringLiteral("完整\t2024-05-08 08:00\t是\t一\n后来\t2024-05-09 09:00\t否\n")
        << QStringLiteral("缺少内容");
    QTest::newRow("not well-formed")
        << QStringList{"@truncated.xml"} << 1 << QString() << QStringLiteral("已损坏（第 3 行");
    QTest::newRow("no such file") << QStringList{"@missing.xml"} << 1 << QString()
                                  << QStringLiteral("不存在");
    QTest::newRow("unknown option")
        << QStringList{"--all"} << 2 << QString() << QStringLiteral("未知选项 --all");
    QTest::newRow("two files") << QStringList{"@a.xml", "@b.xml"} << 2 << QString()
                               << QStringLiteral("只能给出一个文件 FILE");
}

void TestVorncalNotes::run() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, errPart);
    // The reference edits this row's copy of the arguments, mapping "@name" to the name inside the
    // fixture folder.
    for (QString& a : args) {
        if (a.startsWith(QLatin1Char('@')))
            a = QStringLiteral(VORN_TEST_DATA "/") + a.mid(1);
    }
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    QCOMPARE(RunNotesCommand(args, o, e), status);
    QCOMPARE(outText, out);
    if (errPart.isEmpty()) {
        QCOMPARE(errText, QString());
    } else {
        QVERIFY2(errText.contains(errPart), qPrintable(errText));
        if (status == 1)
            QCOMPARE(errText.count(QLatin1Char('\n')), 1); // one line
    }
}

void TestVorncalNotes::onlyReads() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.xml"));
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    // Listing a path that does not exist fails with status 1.
    QCOMPARE(RunNotesCommand({path}, o, e), 1);
    QVERIFY(!QFile::exists(path)); // no seed document is written
}

QTEST_GUILESS_MAIN(TestVorncalNotes)
#include "tst_vorncal_notes.moc"
