// The settings file: start-up read and the dialog's load into the process-wide
// values, and the dialog's save with what the file then holds.
#include "../common/SmallDisk.h"
#include "UFileIO.h"
#include "USettings.h"
#include "USettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <stdexcept>

namespace {

// Tests the code that reads and writes the [NoteSet] section of Config.ini, with keys Position,
// Alarm and blend, and that sets the process-wide Position, Alarm and blend values.
// ReadNoteSettingsFile is the start-up read and also makes the data folder. LoadNoteSettingsFile
// only reads the file it is given. SaveNoteSettingsFile writes all three values and returns a
// StoreResult, and the tests check that the running values change only when it reports Ok. init
// sets all three to 77 before every test, so a row that expects the defaults 0, 0 and 10 proves
// that the read assigned them. The file helpers work on raw bytes, so byte order marks and line
// endings are compared exactly.
QByteArray readBytes(const QString& Path) {
    QFile f(Path);
    // A file that cannot be opened yields a marker text that matches no expected content, so a
    // comparison fails instead of passing against empty bytes.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void writeBytes(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    // A failed open is recorded as a test failure, but QVERIFY returns only from this helper and
    // the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readAtStartup_data();
    void readAtStartup();
    void startupCreatesDataDirOnly();
    void loadDoesNotCreateDataDir();
    void loadPicksUpHandEdit();
    void saveWritesAllThreeInOrder();
    void saveKeepsOtherLines();
    void saveAlarm_data();
    void saveAlarm();
    void saveRefused_data();
    void saveRefused();
    void saveKeepsByteOrderMark();
    void fullDiskKeepsFileAndValues_data();
    void fullDiskKeepsFileAndValues();
    void newAccountGetsItsFolders();
};

// Qt Test runs this before every test function and every data row; 77 is a value no file or
// default in these tests produces.
void TestSettingsFile::init() {
    Position = 77;
    Alarm = 77;
    blend = 77;
}

// A missing key, section or file, or an unreadable number, gives Position 0, Alarm 0 and blend 10.
// A number that is read is kept even outside the range the dialog offers. The $A row expects 10,
// which is also the default, so only the $9 row shows that a $ prefix is parsed. Lines starting
// with ; are skipped, and a section or key name matches in any case.
void TestSettingsFile::readAtStartup_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("blendValue");

    QTest::newRow("missing file") << false << QByteArray() << 0 << 0 << 10;
    QTest::newRow("empty file") << true << QByteArray() << 0 << 0 << 10;
    QTest::newRow("other section only")
        << true << QByteArray("[Other]\nPosition=3\nAlarm=1\nblend=4\n") << 0 << 0 << 10;
    QTest::newRow("all three") << true << QByteArray("[NoteSet]\nPosition=3\nAlarm=1\nblend=5\n")
                               << 3 << 1 << 5;
    QTest::newRow("letters read as default")
        << true << QByteArray("[NoteSet]\nPosition=abc\nAlarm=on\nblend=ten\n") << 0 << 0 << 10;
    QTest::newRow("0x3") << true << QByteArray("[NoteSet]\nPosition=0x3\n") << 3 << 0 << 10;
    QTest::newRow("$A") << true << QByteArray("[NoteSet]\nblend=$A\n") << 0 << 0 << 10;
    QTest::newRow("$9") << true << QByteArray("[NoteSet]\nblend=$9\n") << 0 << 0 << 9;
    QTest::newRow("Alarm 2 kept as read")
        << true << QByteArray("[NoteSet]\nAlarm=2\n") << 0 << 2 << 10;
    QTest::newRow("out-of-range numbers kept")
        << true << QByteArray("[NoteSet]\nPosition=7\nAlarm=-3\nblend=40\n") << 7 << -3 << 40;
    QTest::newRow("negative and zero")
        << true << QByteArray("[NoteSet]\nPosition=-1\nblend=0\n") << -1 << 0 << 0;
    QTest::newRow("names ignore case")
        << true << QByteArray("[noteset]\nPOSITION=1\nalarm=1\nBlend=2\n") << 1 << 1 << 2;
    QTest::newRow("comments") << true << QByteArray("; c\n[NoteSet]\n;Position=3\nAlarm=1\n") << 0
                              << 1 << 10;
    QTest::newRow("UTF-8 byte order mark")
        << true << QByteArray("\xEF\xBB\xBF[NoteSet]\r\nPosition=2\r\nAlarm=1\r\nblend=4\r\n") << 2
        << 1 << 4;
    // The length 38 is given because the bytes hold zeros, which would end a plain C string early;
    // only blend is present, so the other two keep their defaults.
    QTest::newRow("UTF-16 with its byte order mark")
        << true
        << QByteArray("\377\376[\000N\000o\000t\000e\000S\000e\000t\000]"
                      "\000\012\000b\000l\000e\000n\000d\000=\0003\000\012\000",
                      38)
        << 0 << 0 << 3;
}

void TestSettingsFile::readAtStartup() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(int, position);
    QFETCH(int, alarm);
    QFETCH(int, blendValue);
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(QStringLiteral("VORNCalendar"));
    const QString config = dataDir + QStringLiteral("/Config.ini");
    if (exists) {
        // The data folder is made here only for rows that have a file, so the missing-file row
        // also checks that the read creates the folder.
        QVERIFY(QDir().mkdir(dataDir));
        writeBytes(config, content);
    }
    ReadNoteSettingsFile(dataDir, config);
    QCOMPARE(Position, position);
    QCOMPARE(Alarm, alarm);
    QCOMPARE(blend, blendValue);
    // In every row the folder exists after the read, the file is neither created nor removed, and
    // an existing file keeps its exact bytes.
    QVERIFY(QFileInfo(dataDir).isDir());
    QCOMPARE(QFile::exists(config), exists);
    if (exists)
        QCOMPARE(readBytes(config), content);
}

void TestSettingsFile::startupCreatesDataDirOnly() {
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(QStringLiteral("VORNCalendar"));
    ReadNoteSettingsFile(dataDir, dataDir + QStringLiteral("/Config.ini"));
    QVERIFY(QFileInfo(dataDir).isDir());
    // The start-up read makes the missing folder but writes no Config.ini into it.
    QVERIFY(QDir(dataDir).isEmpty());
}

void TestSettingsFile::loadDoesNotCreateDataDir() {
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(QStringLiteral("VORNCalendar"));
    // Unlike the start-up read, a load from a folder that does not exist gives the defaults and
    // creates nothing.
    LoadNoteSettingsFile(dataDir + QStringLiteral("/Config.ini"));
    QCOMPARE(Position, 0);
    QCOMPARE(Alarm, 0);
    QCOMPARE(blend, 10);
    QVERIFY(!QFileInfo::exists(dataDir));
}

void TestSettingsFile::loadPicksUpHandEdit() {
    QTemporaryDir tmp;
    const QString config = tmp.filePath(QStringLiteral("Config.ini"));
    // As the expected bytes in saveKeepsOtherLines show, the fixture names its section NOTESET and
    // has an [Extra] section with its own blend=1, so the 5 must come from the NoteSet section.
    QVERIFY(QFile::copy(QStringLiteral(VORN_TEST_DATA "/handedited.ini"), config));
    LoadNoteSettingsFile(config);
    QCOMPARE(Position, 2);
    QCOMPARE(Alarm, 1);
    QCOMPARE(blend, 5);
}

void TestSettingsFile::saveWritesAllThreeInOrder() {
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(QStringLiteral("VORNCalendar"));
    const QString config = dataDir + QStringLiteral("/Config.ini");
    // The data folder does not exist yet, so the save has to create it. Keys are written in the
    // order Position, Alarm, blend, with LF line ends and false written as 0.
    QVERIFY(SaveNoteSettingsFile(dataDir, config, 1, false, 10).Ok);
    QCOMPARE(readBytes(config), QByteArray("[NoteSet]\nPosition=1\nAlarm=0\nblend=10\n"));
    QCOMPARE(Position, 1);
    QCOMPARE(Alarm, 0);
    QCOMPARE(blend, 10);
}

void TestSettingsFile::saveKeepsOtherLines() {
    QTemporaryDir tmp;
    const QString config = tmp.filePath(QStringLiteral("Config.ini"));
    QVERIFY(QFile::copy(QStringLiteral(VORN_TEST_DATA "/handedited.ini"), config));
    // The copy takes over the fixture's permissions, so the owner gets write access before the
    // save.
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(SaveNoteSettingsFile(tmp.path(), config, 3, true, 7).Ok);
    // Existing keys are replaced where they stand and keep their spelling, such as position and
    // ALARM. CRLF line ends, comments, the [Window] section and the blend line of [Extra] are all
    // left as they were.
    QCOMPARE(readBytes(config),
             QByteArray("; Settings of the calendar, edited by hand\r\n[Window]\r\nLeft=100\r\n"
                        "\r\n[NOTESET]\r\n; corner of the note window\r\nposition=3\r\n"
                        "ALARM=1\r\nblend=7\r\n\r\n[Extra]\r\nblend=1\r\n"));
    LoadNoteSettingsFile(config);
    QCOMPARE(Position, 3);
    QCOMPARE(Alarm, 1);
    QCOMPARE(blend, 7);
}

void TestSettingsFile::saveAlarm_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("after");
    // Keys missing from the section are appended after the existing lines, Position before blend.
    // An alarm that is on is written as 1 even over a stored 2.
    QTest::newRow("on over 2 writes 1") << QByteArray("[NoteSet]\nAlarm=2\n") << true
                                        << QByteArray("[NoteSet]\nAlarm=1\nPosition=0\nblend=4\n");
    QTest::newRow("off writes 0") << QByteArray("[NoteSet]\nAlarm=1\n") << false
                                  << QByteArray("[NoteSet]\nAlarm=0\nPosition=0\nblend=4\n");
}

void TestSettingsFile::saveAlarm() {
    QFETCH(QByteArray, before);
    QFETCH(bool, on);
    QFETCH(QByteArray, after);
    QTemporaryDir tmp;
    const QString config = tmp.filePath(QStringLiteral("Config.ini"));
    writeBytes(config, before);
    // Position 0 and blend 4 are the same in both rows; only the alarm flag varies.
    QVERIFY(SaveNoteSettingsFile(tmp.path(), config, 0, on, 4).Ok);
    QCOMPARE(readBytes(config), after);
    QCOMPARE(Alarm, on ? 1 : 0);
}

void TestSettingsFile::saveRefused_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("folder cannot be created") << "nofolder";
}

void TestSettingsFile::saveRefused() {
    QFETCH(QString, why);
    QTemporaryDir tmp;
    QString dataDir = tmp.path();
    QString config = tmp.filePath(QStringLiteral("Config.ini"));
    const QByteArray before = "[NoteSet]\nPosition=1\nAlarm=1\nblend=3\n";
    // In the read-only case the data folder is the temporary folder itself, which already exists,
    // so only the file write can fail.
    if (why == QLatin1String("readonly")) {
        writeBytes(config, before);
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::ReadGroup));
    } else {
        // The data folder's parent is a plain file, so the folder cannot be made.
        const QString blocker = tmp.filePath(QStringLiteral("blocker"));
        writeBytes(blocker, "x");
        dataDir = blocker + QStringLiteral("/VORNCalendar");
        config = dataDir + QStringLiteral("/Config.ini");
    }
    // The running values match the file, so the checks below show that a failed save changed
    // neither.
    Position = 1;
    Alarm = 1;
    blend = 3;
    const StoreResult saved = SaveNoteSettingsFile(dataDir, config, 2, false, 9);
    QVERIFY(!saved.Ok);
    // The message says which file or folder and why, in Chinese.
    QVERIFY2(saved.Error.contains(QStringLiteral("无法")), qPrintable(saved.Error));
    // The message names the config file when the file is read-only, and the data folder when the
    // folder cannot be made, both with native separators.
    QVERIFY2(saved.Error.contains(why == QLatin1String("readonly")
                                      ? QDir::toNativeSeparators(config)
                                      : QDir::toNativeSeparators(dataDir)),
             qPrintable(saved.Error));
    // Nothing of the save took effect: neither the file nor the running values.
    QCOMPARE(Position, 1);
    QCOMPARE(Alarm, 1);
    QCOMPARE(blend, 3);
    if (why == QLatin1String("readonly")) {
        QCOMPARE(readBytes(config), before);
        // Owner write access is given back before the temporary folder is removed at the end of
        // the scope.
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QVERIFY(!QFileInfo::exists(config));
    }
}

void TestSettingsFile::saveKeepsByteOrderMark() {
    // A file saved by an editor that starts with a byte order mark: its
    // section is found, and a save adds no second mark and no second section.
    QTemporaryDir tmp;
    const QString config = tmp.filePath(QStringLiteral("Config.ini"));
    writeBytes(config, "\xEF\xBB\xBF[NoteSet]\r\nPosition=2\r\nAlarm=1\r\nblend=4\r\n");
    // The section is found even with the byte order mark in front of it, and the CRLF line ends
    // are kept in the rewrite.
    QVERIFY(SaveNoteSettingsFile(tmp.path(), config, 3, false, 6).Ok);
    QCOMPARE(readBytes(config),
             QByteArray("\xEF\xBB\xBF[NoteSet]\r\nPosition=3\r\nAlarm=0\r\nblend=6\r\n"));
}

void TestSettingsFile::fullDiskKeepsFileAndValues_data() {
    QTest::addColumn<bool>("realDisk");
    // One row fills a real small disk and the other injects the error into the file writes, so the
    // check still runs where no disk can be mounted.
    QTest::newRow("full tmpfs") << true;
    QTest::newRow("injected") << false;
}

void TestSettingsFile::fullDiskKeepsFileAndValues() {
    QFETCH(bool, realDisk);
    // The disk object is made in both rows; only the real-disk row needs it mounted.
    SmallDisk disk;
    QTemporaryDir tmp;
    QString dataDir = tmp.path();
    if (realDisk) {
        if (!disk.Mounted())
            QSKIP("a real small disk needs the superuser (as in CI); the injected row covers it");
        dataDir = disk.Path();
    }
    const QString config = dataDir + QStringLiteral("/Config.ini");
    const QByteArray before = "[NoteSet]\nPosition=1\nAlarm=1\nblend=3\n";
    writeBytes(config, before);
    Position = 1;
    Alarm = 1;
    blend = 3;
    if (realDisk)
        disk.Fill();
    else
        FileIOTesting::SetWriteFault(ENOSPC, 10);
    const StoreResult saved = SaveNoteSettingsFile(dataDir, config, 2, false, 9);
    // The fault is cleared straight after the save and before any check that could return early,
    // so later tests write normally.
    FileIOTesting::SetWriteFault(0);
    QVERIFY(!saved.Ok);
    QVERIFY2(saved.Error.contains(QStringLiteral("磁盘空间不足")), qPrintable(saved.Error));
    // The old bytes are all still there: a failed save leaves no partial file behind.
    QCOMPARE(readBytes(config), before);
    QCOMPARE(Position, 1);
    QCOMPARE(Alarm, 1);
    QCOMPARE(blend, 3);
}

void TestSettingsFile::newAccountGetsItsFolders() {
    // Where ~/.local/share does not exist yet, the data folder is made with
    // its parents, and the save works at once.
    QTemporaryDir home;
    const QString dataDir = home.filePath(QStringLiteral(".local/share/VORNCalendar"));
    const QString config = dataDir + QStringLiteral("/Config.ini");
    // Neither the data folder nor its parents exist before this start-up read.
    ReadNoteSettingsFile(dataDir, config);
    QVERIFY(QFileInfo(dataDir).isDir());
    QVERIFY(SaveNoteSettingsFile(dataDir, config, 2, true, 8).Ok);
    QCOMPARE(readBytes(config), QByteArray("[NoteSet]\nPosition=2\nAlarm=1\nblend=8\n"));
    // The new file can be read and written by its owner and by nobody else.
    QCOMPARE(QFile::permissions(config),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
