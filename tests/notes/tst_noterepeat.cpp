// The days a repeating note falls on: every kind on the days where it is
// easy to get wrong (the 29th of February, the ends of months, a lunar 30th
// in a month of 29 days, a birthday in a leap month, the end of a repeat),
// and the attribute words that stand for each kind in the notes file.
#include "UNoteRepeat.h"

#include <QtTest>

Q_DECLARE_METATYPE(NoteRepeat)

class TestNoteRepeat : public QObject {
    Q_OBJECT
private slots:
    void fallsOn_data();
    void fallsOn();
    void daysBetween();
    void words();
};

void TestNoteRepeat::fallsOn_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<NoteRepeat>("repeat");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("falls");
    const QDate none;
    const QDate leapDay(2024, 2, 29);
    QTest::newRow("yearly 29 Feb: 28 Feb of a common year")
        << leapDay << NoteRepeat::Yearly << none << QDate(2025, 2, 28) << true;
    QTest::newRow("yearly 29 Feb: not 1 March")
        << leapDay << NoteRepeat::Yearly << none << QDate(2025, 3, 1) << false;
    QTest::newRow("yearly 29 Feb: 29 Feb of a leap year")
        << leapDay << NoteRepeat::Yearly << none << QDate(2028, 2, 29) << true;
    QTest::newRow("yearly 29 Feb: not 28 Feb of a leap year")
        << leapDay << NoteRepeat::Yearly << none << QDate(2028, 2, 28) << false;
    QTest::newRow("yearly: not the year before")
        << QDate(2024, 5, 9) << NoteRepeat::Yearly << none << QDate(2023, 5, 9) << false;

    const QDate jan31(2024, 1, 31);
    QTest::newRow("monthly 31st: 29 Feb") << jan31 << NoteRepeat::Monthly << none
                                          << QDate(2024, 2, 29) << true;
    QTest::newRow("monthly 31st: not 28 Feb of a leap year")
        << jan31 << NoteRepeat::Monthly << none << QDate(2024, 2, 28) << false;
    QTest::newRow("monthly 31st: 30 April") << jan31 << NoteRepeat::Monthly << none
                                            << QDate(2024, 4, 30) << true;
    QTest::newRow("monthly 31st: 31 March, not the 30th")
        << jan31 << NoteRepeat::Monthly << none << QDate(2024, 3, 30) << false;
    QTest::newRow("monthly 30th: 28 Feb of a common year")
        << QDate(2025, 1, 30) << NoteRepeat::Monthly << none << QDate(2025, 2, 28) << true;

    const QDate thursday(2024, 5, 9);
    QTest::newRow("weekly: a week later") << thursday << NoteRepeat::Weekly << none
                                          << QDate(2024, 5, 16) << true;
    QTest::newRow("weekly: not the Friday") << thursday << NoteRepeat::Weekly << none
                                            << QDate(2024, 5, 17) << false;
    QTest::newRow("weekly: not a week before")
        << thursday << NoteRepeat::Weekly << none << QDate(2024, 5, 2) << false;

    QTest::newRow("daily: on its end") << thursday << NoteRepeat::Daily << QDate(2024, 5, 12)
                                       << QDate(2024, 5, 12) << true;
    QTest::newRow("daily: not after its end") << thursday << NoteRepeat::Daily
                                              << QDate(2024, 5, 12) << QDate(2024, 5, 13) << false;
    QTest::newRow("yearly: not after its end") << thursday << NoteRepeat::Yearly
                                               << QDate(2026, 5, 8) << QDate(2026, 5, 9) << false;
    QTest::newRow("not repeating: its own day only")
        << thursday << NoteRepeat::None << none << QDate(2024, 5, 10) << false;

    // 2025-04-27 is the third lunar month's 30th. 2026's third month has a
    // 30th (2026-05-16); 2027's has 29 days, its last 2027-05-05.
    const QDate lunar30(2025, 4, 27);
    QTest::newRow("lunar 30th: the 30th where there is one")
        << lunar30 << NoteRepeat::LunarYearly << none << QDate(2026, 5, 16) << true;
    QTest::newRow("lunar 30th: not the 29th then")
        << lunar30 << NoteRepeat::LunarYearly << none << QDate(2026, 5, 15) << false;
    QTest::newRow("lunar 30th: the 29th of a short month")
        << lunar30 << NoteRepeat::LunarYearly << none << QDate(2027, 5, 5) << true;
    QTest::newRow("lunar 30th: not the 28th of a short month")
        << lunar30 << NoteRepeat::LunarYearly << none << QDate(2027, 5, 4) << false;
    // 2023-03-22 is the first of the leap second month; it repeats on the
    // ordinary second month's first: 2024-03-10.
    const QDate leapMonth(2023, 3, 22);
    QTest::newRow("leap-month birthday: the ordinary month next year")
        << leapMonth << NoteRepeat::LunarYearly << none << QDate(2024, 3, 10) << true;
    QTest::newRow("leap-month birthday: not the ordinary month before it")
        << leapMonth << NoteRepeat::LunarYearly << none << QDate(2023, 2, 20) << false;
    QTest::newRow("lunar: the fourth month's 2nd a year on")
        << QDate(2024, 5, 9) << NoteRepeat::LunarYearly << none << QDate(2025, 4, 29) << true;
    QTest::newRow("lunar: beyond the tables") << QDate(2050, 1, 1) << NoteRepeat::LunarYearly
                                              << none << QDate(2051, 1, 20) << false;
}

void TestNoteRepeat::fallsOn() {
    QFETCH(QDate, first);
    QFETCH(NoteRepeat, repeat);
    QFETCH(QDate, until);
    QFETCH(QDate, day);
    QFETCH(bool, falls);
    NoteExtras extras;
    extras.Repeat = repeat;
    extras.Until = until;
    QCOMPARE(NoteFallsOn(first, extras, day), falls);
    // Its own first day always.
    QVERIFY(NoteFallsOn(first, extras, first));
}

void TestNoteRepeat::daysBetween() {
    NoteExtras monthly;
    monthly.Repeat = NoteRepeat::Monthly;
    monthly.Until = QDate(2024, 6, 30);
    QCOMPARE(NoteDaysBetween(QDate(2024, 1, 31), monthly, QDate(2024, 1, 1), QDate(2024, 12, 31)),
             (QList<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31),
                           QDate(2024, 4, 30), QDate(2024, 5, 31), QDate(2024, 6, 30)}));
    NoteExtras weekly;
    weekly.Repeat = NoteRepeat::Weekly;
    // A range that starts before the first day.
    QCOMPARE(NoteDaysBetween(QDate(2024, 5, 9), weekly, QDate(2024, 5, 1), QDate(2024, 5, 20)),
             (QList<QDate>{QDate(2024, 5, 9), QDate(2024, 5, 16)}));
}

void TestNoteRepeat::words() {
    for (NoteRepeat r : {NoteRepeat::None, NoteRepeat::Daily, NoteRepeat::Weekly,
                         NoteRepeat::Monthly, NoteRepeat::Yearly, NoteRepeat::LunarYearly})
        QCOMPARE(RepeatFromWord(RepeatWord(r)), std::optional<NoteRepeat>(r));
    QCOMPARE(RepeatWord(NoteRepeat::LunarYearly), QStringLiteral("农历每年"));
    // A word this version does not know is no repeat it could misread.
    QCOMPARE(RepeatFromWord(QStringLiteral("每小时")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestNoteRepeat)
#include "tst_noterepeat.moc"
