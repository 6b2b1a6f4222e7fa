// The sync with a CalDAV server on 10,000 notes over 3,650 day nodes (one in
// fifty repeating), against a Radicale of its own on 127.0.0.1: the first
// sync (every note goes up), a second machine's first sync (every note comes
// down), and an incremental sync of one changed note on each side (the
// change going up, then coming down), each the median of a few runs.
//
// usage: bench_sync [NOTES] [RUNS]     (needs radicale on the PATH)
#include "../tests/common/RadicaleServer.h"
#include "NotesFixture.h"
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "USync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool setUp(const RadicaleServer& Server, const QString& Dir) {
    const QString Why = Server.SetUpSync(Dir);
    if (!Why.isEmpty())
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(Why));
    return Why.isEmpty();
}

// Milliseconds of one sync, or -1.
double timedSync(const QString& Dir, SyncReport* Report) {
    QElapsedTimer T;
    T.start();
    const StoreResult R = RunSync(Dir + QStringLiteral("/Notes.xml"), SyncFiles::StatePath(Dir),
                                  RadicaleServer::Password(), Report);
    const double Ms = T.nsecsElapsed() / 1e6;
    if (!R.Ok) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(R.Error));
        return -1;
    }
    return Ms;
}

// Changes the content of the first note of the notes file in Dir.
bool changeOne(const QString& Dir, int Round) {
    const QString Path = Dir + QStringLiteral("/Notes.xml");
    TNoteBook Book;
    XmlDocument Document;
    if (!Book.Load(Document, Path, true) || Book.IsEmpty())
        return false;
    const TBookNote& N = Book.Notes().first();
    NoteTexts After{N.Title(), N.Time(), N.Flag(), QStringLiteral("改过第 %1 次").arg(Round)};
    return EditNotes(Path, {{NoteEdit::Kind::Change, N.Texts, After, std::nullopt, N.Day}}).Ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    const int Notes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int Runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir Dir;
    RadicaleServer Server;
    if (!Server.Start(Dir.filePath(QStringLiteral("radicale")))) {
        std::fprintf(stderr, "radicale did not start\n");
        return 1;
    }
    const QString A = Dir.filePath(QStringLiteral("a")), B = Dir.filePath(QStringLiteral("b"));
    QDir().mkpath(A);
    QDir().mkpath(B);
    const int Made =
        WriteBenchNotesFile(A + QStringLiteral("/Notes.xml"), QDate(2017, 1, 1), 3650, Notes, 50);
    if (!setUp(Server, A) || !setUp(Server, B))
        return 1;
    std::printf("notes: %d over 3,650 day nodes, one in fifty repeating\n", Made);

    SyncReport Report;
    const double Up = timedSync(A, &Report);
    if (Up < 0)
        return 1;
    std::printf("first sync, every note up:        %8.0f ms (%d events made)\n", Up,
                Report.Uploaded);
    const double Down = timedSync(B, &Report);
    if (Down < 0)
        return 1;
    std::printf("second machine's first sync, down:%8.0f ms (%d notes made)\n", Down,
                Report.Downloaded);

    std::vector<double> Ups, Downs, Idle;
    for (int I = 0; I < Runs; ++I) {
        if (!changeOne(A, I))
            return 1;
        const double U = timedSync(A, &Report);
        if (U < 0 || Report.Uploaded != 1)
            return 1;
        Ups.push_back(U);
        const double D = timedSync(B, &Report);
        if (D < 0 || Report.Downloaded != 1)
            return 1;
        Downs.push_back(D);
        const double N = timedSync(B, &Report);
        if (N < 0)
            return 1;
        Idle.push_back(N);
    }
    std::printf("incremental, one change going up: %8.1f ms median of %d\n", median(Ups), Runs);
    std::printf("incremental, one change coming down:%6.1f ms median of %d\n", median(Downs), Runs);
    std::printf("a sync with nothing to do:        %8.1f ms median of %d\n", median(Idle), Runs);
    return 0;
}
