// Today's reminders as the timer sees them: which notes take which slot, when
// a reminder is due, that a change to the file counts at once although an
// unchanged file is not walked again, and one desktop notice per reminder.
#include "UClock.h"
#include "UNoteAlarms.h"
#include "UReminderNotice.h"
#include "UXmlDoc.h"

#include <QtTest>

namespace {

// The four texts of one note in the order MakeNotes writes them: title, time, flag, content.
struct Note {
    QString title, time, flag, content;
};

// A notes file with the given notes in one day node (today, 2026-12-10, unless
// told), after the seed day node and a day node of yesterday.
QByteArray MakeNotes(const QList<Note>& notes, const QString& day = "Date2026-12-10") {
    // Yesterday's note carries today's 09:00 as its time, so the alarm tests show that the day
    // node, not the time text, decides which day a note belongs to.
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><便签列表>"
                  "<Date2000-01-01><标题>示例</标题><日期>2000-01-01 08:00</日期><提醒>是</提醒>"
                  "<内容>seed</内容></Date2000-01-01>"
                  "<Date2026-12-09><标题>昨天</标题><日期>2026-12-10 09:00</日期><提醒>是</提醒>"
                  "<内容>other day</内容></Date2026-12-09>";
    // The day string becomes the element name, so it must already start with "Date".
    xml += "<" + day + ">";
    for (const Note& n : notes) {
        // Texts go in unescaped, so callers pass only text without markup characters.
        xml += "<标题>" + n.title + "</标题><日期>" + n.time + "</日期><提醒>" + n.flag +
               "</提醒><内容>" + n.content + "</内容>";
    }
    xml += "</" + day + "></便签列表>";
    return xml.toUtf8();
}

// True only when the file opened and every byte was written; Truncate drops the file's earlier
// content.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Needs seconds in the text; other shapes give an invalid QDateTime.
QDateTime At(const QString& text) {
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

QStringList Describe(const TNoteAlarms& alarms) {
    QStringList slotTexts;
    for (const TNoteAlarm& alarm : alarms) {
        // A slot with both title and time empty shows as ""; one with only an empty title shows as
        // "|time".
        slotTexts << (alarm.Title.isEmpty() && alarm.Time.isEmpty()
                          ? QString()
                          : alarm.Title + "|" + alarm.Time);
    }
    return slotTexts;
}

} // namespace

// Lets TNoteAlarm be a QTest data column in noticePerNote_data.
Q_DECLARE_METATYPE(TNoteAlarm)

class TestNoteAlarms : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { Clock::SetNowFunction({}); }
    void alarmSlots_data();
    void alarmSlots();
    void dueDuringItsMinute_data();
    void dueDuringItsMinute();
    void shortGroupKeepsEarlierSlots();
    void changesCountAtOnce();
    void newDayWalksAgain();
    void noticeOncePerReminder();
    void noticePerNote_data();
    void noticePerNote();
    void earlierDaysForgotten();

private:
    QTemporaryDir dir;
    QString path;
};

void TestNoteAlarms::init() {
    // 08:30 on the day MakeNotes treats as today by default, before every note time used below.
    Clock::SetNowFunction([] { return At("2026-12-10 08:30:00"); });
    QVERIFY(dir.isValid());
    // The directory is a member that lives as long as the test object, so every test reuses one
    // Notes.xml path and each writes the file afresh.
    path = dir.filePath("Notes.xml");
}

void TestNoteAlarms::alarmSlots_data() {
    QTest::addColumn<QList<Note>>("notes");
    QTest::addColumn<QStringList>("expected"); // slot i as "title|time", "" for an empty slot

    // Slot i belongs to the day's note at position i; the unflagged note at 0 leaves slot 0 empty,
    // and the table holds ten slots here.
    QTest::newRow("first without flag, second with")
        << QList<Note>{{"买菜", "2026-12-10 08:00", "否", "a"},
                       {"开会", "2026-12-10 09:00", "是", "b"}}
        << QStringList{"", "开会|2026-12-10 09:00", "", "", "", "", "", "", "", ""};
    // The flag must equal 是 exactly: a trailing space or "Yes" leaves the slot empty.
    QTest::newRow("the flag must be exactly 是")
        << QList<Note>{{"a", "2026-12-10 08:00", "是 ", "x"}, {"b", "2026-12-10 08:00", "Yes", "x"}}
        << QStringList(10, QString());
    QTest::newRow("no notes today") << QList<Note>{} << QStringList(10, QString());

    QList<Note> twelve;
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        // Note i gets hour i + 8 padded to two digits, so n0 is 08:00 and n11 is 19:00.
        const QString time = QString("2026-12-10 %1:00").arg(i + 8, 2, 10, QChar('0'));
        twelve.append({QString("n%1").arg(i), time, i % 2 ? "是" : "否", ""});
        expected << (i % 2 ? QString("n%1|%2").arg(i).arg(time) : QString());
    }
    // Odd positions are flagged; n11 at position 11 is flagged, so the table holds twelve entries,
    // the last being "n11|2026-12-10 19:00".
    QTest::newRow("a flagged note at position 11 grows the table") << twelve << expected;
}

void TestNoteAlarms::alarmSlots() {
    QFETCH(QList<Note>, notes);
    QFETCH(QStringList, expected);
    QVERIFY(Write(path, MakeNotes(notes)));
    XmlDocument doc;
    TNoteAlarms alarms;
    QVERIFY(LoadNoteAlarms(doc, path, alarms));
    // Yesterday's note at today's 09:00 takes no slot, since only today's day node is read.
    QCOMPARE(Describe(alarms), expected);
}

void TestNoteAlarms::dueDuringItsMinute_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("slot");
    // -1 means no slot is due; a reminder counts only from :00 to :59 of its minute.
    QTest::newRow("a second before") << "2026-12-10 08:59:59" << -1;
    // Slot 1 and not 0, because 晨跑 at position 0 is not flagged.
    QTest::newRow("first second") << "2026-12-10 09:00:00" << 1;
    QTest::newRow("last second") << "2026-12-10 09:00:59" << 1;
    QTest::newRow("next minute") << "2026-12-10 09:01:00" << -1;
    // The time text holds the date, so the same clock time the next day matches nothing.
    QTest::newRow("same time next day") << "2026-12-11 09:00:00" << -1;
    // The flagged note with an empty title at 10:00 is never due.
    QTest::newRow("empty title at 10:00") << "2026-12-10 10:00:30" << -1;
    // 午饭 and 电话 both fall at 11:00 in slots 3 and 4, and the lower one is returned.
    QTest::newRow("two at 11:00: the lower slot") << "2026-12-10 11:00:10" << 3;
}

void TestNoteAlarms::dueDuringItsMinute() {
    QFETCH(QString, now);
    QFETCH(int, slot);
    QVERIFY(Write(path, MakeNotes({{"晨跑", "2026-12-10 09:00", "否", ""},
                                   {"开会", "2026-12-10 09:00", "是", ""},
                                   {"", "2026-12-10 10:00", "是", "no title"},
                                   {"午饭", "2026-12-10 11:00", "是", ""},
                                   {"电话", "2026-12-10 11:00", "是", ""}})));
    XmlDocument doc;
    TNoteAlarms alarms;
    QVERIFY(LoadNoteAlarms(doc, path, alarms));
    // The table is built at init's 08:30 and only then is the clock moved to the row's time, so
    // each row checks finding alone.
    Clock::SetNowFunction([now] { return At(now); });
    // The minute text is the first 16 characters of "yyyy-MM-dd HH:mm:ss", the seconds cut off.
    QCOMPARE(CurrentMinuteText(), now.left(16));
    QCOMPARE(FindDueAlarm(alarms, CurrentMinuteText()), slot);
}

void TestNoteAlarms::shortGroupKeepsEarlierSlots() {
    // The second note's last two children are no note fields: its group of two
    // texts lacks the flag, the walk fails there, and the first note stays taken.
    QByteArray bytes = MakeNotes({{"开会", "2026-12-10 09:00", "是", ""}});
    // Swaps the closing tag to append the broken note after 开会 in the same day node.
    bytes.replace(
        QString("</Date2026-12-10>").toUtf8(),
        QString("<标题>坏</标题><日期>x</日期><备注>?</备注><备注>c</备注></Date2026-12-10>")
            .toUtf8());
    QVERIFY(Write(path, bytes));
    XmlDocument doc;
    TNoteAlarms alarms;
    QVERIFY(!LoadNoteAlarms(doc, path, alarms));
    // The table keeps its full size even though the load failed.
    QCOMPARE(alarms.size(), NoteAlarmSlots);
    QCOMPARE(alarms[0].Title, QString("开会"));
    QCOMPARE(alarms[1].Title, QString());
}

void TestNoteAlarms::changesCountAtOnce() {
    const QByteArray original = MakeNotes({{"开会", "2026-12-10 09:00", "是", ""}});
    QVERIFY(Write(path, original));
    // Kept so the file's time stamp can be set back after it is rewritten.
    const QDateTime stamp = QFileInfo(path).lastModified();
    XmlDocument doc;
    TNoteAlarmReader reader;
    TNoteAlarms alarms;
    QVERIFY(reader.Load(doc, path, alarms));
    QCOMPARE(alarms[0].Title, QString("开会"));
    // A second load of the unchanged file still succeeds, and the count shows it reused the
    // earlier walk.
    QVERIFY(reader.Load(doc, path, alarms));
    QCOMPARE(reader.WalkCount(), 1); // unchanged: not walked again
    QCOMPARE(alarms[0].Title, QString("开会"));

    // Same size and time stamp, the flag turned to 否: the next call sees it.
    QByteArray changed = original;
    const QByteArray yes = QString("是").toUtf8(), no = QString("否").toUtf8();
    // The last 是 is the flag of today's note, since today's node closes the file; 是 and 否 are both
    // three bytes in UTF-8, so the size stays the same.
    changed.replace(changed.lastIndexOf(yes), yes.size(), no);
    QVERIFY(Write(path, changed));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Size and time stamp match the first version, so neither can be what tells the reader the
    // file changed.
    QCOMPARE(QFileInfo(path).size(), qint64(original.size()));
    QCOMPARE(QFileInfo(path).lastModified(), stamp);
    QVERIFY(reader.Load(doc, path, alarms));
    QCOMPARE(reader.WalkCount(), 2);
    QCOMPARE(alarms[0].Title, QString());

    // The note deleted, then a broken file, then no file at all.
    QVERIFY(Write(path, MakeNotes({})));
    QVERIFY(reader.Load(doc, path, alarms));
    QCOMPARE(alarms, TNoteAlarms(NoteAlarmSlots));
    // An unclosed document that cannot be read.
    QVERIFY(Write(path, QString("<便签列表><Date2026-12-10>").toUtf8()));
    QVERIFY(!reader.Load(doc, path, alarms));
    // Failing again shows a failed read is not kept as a result.
    QVERIFY(!reader.Load(doc, path, alarms));
    QVERIFY(QFile::remove(path));
    QVERIFY(!reader.Load(doc, path, alarms));
    // With the file gone the table is reset to empty slots, so no reminder from before stays due.
    QCOMPARE(alarms, TNoteAlarms(NoteAlarmSlots));
}

void TestNoteAlarms::newDayWalksAgain() {
    QVERIFY(Write(path, MakeNotes({{"开会", "2026-12-11 09:00", "是", ""}}, "Date2026-12-11")));
    XmlDocument doc;
    TNoteAlarmReader reader;
    TNoteAlarms alarms;
    QVERIFY(reader.Load(doc, path, alarms));
    // The note sits in tomorrow's day node and takes no slot today.
    QCOMPARE(alarms[0].Title, QString()); // tomorrow's note
    // Only the clock moves past midnight; the file is untouched, yet the next load gives the new
    // day's slot.
    Clock::SetNowFunction([] { return At("2026-12-11 00:00:01"); });
    QVERIFY(reader.Load(doc, path, alarms));
    QCOMPARE(alarms[0].Title, QString("开会"));
}

void TestNoteAlarms::noticeOncePerReminder() {
    QStringList sent;
    TReminderNotice notice(
        [&](const QString& summary, const QString& body) { sent << summary + "|" + body; });
    const TNoteAlarm meeting{"开会", "2026-12-10 09:00"};
    // Only the first call for an alarm sends; the 59 repeats that follow send nothing.
    QVERIFY(notice.NotifyOnce(meeting));
    for (int tick = 0; tick < 59; ++tick) {
        QVERIFY(!notice.NotifyOnce(meeting));
    }
    // A different time or a different title counts as a new reminder and is sent, the body being
    // 便签提醒： followed by the time.
    QVERIFY(notice.NotifyOnce({"开会", "2026-12-10 10:00"}));
    QVERIFY(notice.NotifyOnce({"电话", "2026-12-10 09:00"}));
    QCOMPARE(sent,
             (QStringList{"开会|便签提醒：2026-12-10 09:00", "开会|便签提醒：2026-12-10 10:00",
                          "电话|便签提醒：2026-12-10 09:00"}));
}

// Which of two reminders of one minute are told: a note is known by its
// identity, else by its title and content.
void TestNoteAlarms::noticePerNote_data() {
    QTest::addColumn<TNoteAlarm>("first");
    QTest::addColumn<TNoteAlarm>("second");
    QTest::addColumn<bool>("secondTold");
    const auto alarm = [](const char* Title, const char* Content, const char* Uid,
                          const char* Time = "2026-12-10 09:00") {
        // Builds an alarm from title, time and content, then sets its identity; an empty Uid
        // stands for a note with no identity.
        TNoteAlarm a{QString::fromUtf8(Title), QString::fromUtf8(Time), QString::fromUtf8(Content)};
        a.Uid = QString::fromUtf8(Uid);
        return a;
    };
    // With no identity, a different content makes a different note, so both are told.
    QTest::newRow("one title, other contents")
        << alarm("开会", "三楼", "") << alarm("开会", "五楼", "") << true;
    QTest::newRow("one title and content, two identities")
        << alarm("开会", "三楼", "a1") << alarm("开会", "三楼", "b2") << true;
    // The same identity is one note even after a rename, so the second is not told.
    QTest::newRow("one identity, renamed meanwhile")
        << alarm("开会", "三楼", "a1") << alarm("例会", "三楼", "a1") << false;
    // The same identity at another time is a new reminder.
    QTest::newRow("one identity, the next day's repeat")
        << alarm("开会", "三楼", "a1") << alarm("开会", "三楼", "a1", "2026-12-11 09:00") << true;
    QTest::newRow("the same note")
        << alarm("开会", "三楼", "") << alarm("开会", "三楼", "") << false;
}

void TestNoteAlarms::noticePerNote() {
    QFETCH(TNoteAlarm, first);
    QFETCH(TNoteAlarm, second);
    QFETCH(bool, secondTold);
    QStringList sent;
    TReminderNotice notice([&](const QString& summary, const QString&) { sent << summary; });
    QVERIFY(notice.NotifyOnce(first));
    QCOMPARE(notice.NotifyOnce(second), secondTold);
    QCOMPARE(sent.size(), secondTold ? 2 : 1);
    QVERIFY(notice.Announced(first));
    // The second counts as announced even when no notice was sent for it, because it matched the
    // first.
    QVERIFY(notice.Announced(second));
}

// Days of reminders kept running do not pile up: what was told on an earlier
// day is let go, what was told today is still known.
void TestNoteAlarms::earlierDaysForgotten() {
    QStringList sent;
    TReminderNotice notice([&](const QString& summary, const QString&) { sent << summary; });
    QDate day(2026, 12, 1);
    for (int i = 0; i < 30; ++i, day = day.addDays(1)) {
        const QString date = day.toString(Qt::ISODate);
        // The clock moves to 09:00 of each day before that day's reminders.
        Clock::SetNowFunction([date] { return At(date + " 09:00:00"); });
        QVERIFY(notice.NotifyOnce({"开会", date + " 09:00"}));
        QVERIFY(notice.NotifyOnce({"午饭", date + " 12:00"}));
        QVERIFY(!notice.NotifyOnce({"开会", date + " 09:00"}));
        // Only the current day's two reminders are remembered; the day before is let go.
        QVERIFY(notice.RememberedCount() <= 2);
    }
    // Thirty days times two reminders, with no repeat ever sent twice, gives 60 notices.
    QCOMPARE(sent.size(), 60);
}

QTEST_GUILESS_MAIN(TestNoteAlarms)
#include "tst_notealarms.moc"
