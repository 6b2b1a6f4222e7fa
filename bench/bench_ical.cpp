// iCalendar export and import of a large notes file: giving every note an
// identity, the export, an import into an empty file and the import of the
// same file again (every note unchanged). Prints milliseconds per step.
#include "NotesFixture.h"
#include "UNoteBook.h"
#include "UNoteICal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    const int Notes = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir Dir;
    const QString From = Dir.filePath(QStringLiteral("from.xml"));
    const QString To = Dir.filePath(QStringLiteral("to.xml"));
    const int Made = WriteBenchNotesFile(From, QDate(2016, 1, 1), 3650, Notes);
    std::printf("notes: %d\n", Made);

    QElapsedTimer T;
    T.start();
    StoreResult R = GiveNotesIdentities(From);
    std::printf("identities: %lld ms (%s)\n", T.elapsed(), R.Ok ? "ok" : qPrintable(R.Error));

    T.restart();
    TNoteBook Book;
    XmlDocument Doc;
    (void)Book.Load(Doc, From, true);
    const QByteArray Ics = ExportICalendar(Book, QDate(), QDate());
    std::printf("export: %lld ms, %lld bytes\n", T.elapsed(), qint64(Ics.size()));

    for (const char* Step : {"import into an empty file", "import again (unchanged)"}) {
        T.restart();
        ICalImportReport Report;
        R = ImportICalendar(To, Ics, &Report);
        std::printf("%s: %lld ms (%s; added %d, updated %d, unchanged %d)\n", Step, T.elapsed(),
                    R.Ok ? "ok" : qPrintable(R.Error), Report.Added, Report.Updated,
                    Report.Unchanged);
    }
    return 0;
}
