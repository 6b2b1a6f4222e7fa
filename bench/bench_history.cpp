// The note history on a large notes file: 50,000 notes over ten years (every
// hundredth repeating). Prints the time from creating the dialog to its first
// painted list (median of several openings), the resident memory the open
// dialog adds, the time each key typed into the search box takes until the
// list is painted again, and a sort by the title column.
// Goals: opening at most 100 ms, at most 30 MB, a keystroke at most 30 ms.
//
// In the program the history shares the main window's reader of the notes
// file, which has read the file for the month page since start-up; that is
// what the goals are measured on. The history that reads the file itself
// (no main window; or the file changed since the reader last read it) is
// measured too, for comparison.
// Run on a display or with QT_QPA_PLATFORM=offscreen: bench_history [NOTES]
#include "NotesFixture.h"
#include "UApplication.h"
#include "UNoteHis.h"
#include "UNoteHistoryModel.h"
#include "UReportView.h"
#include "URoundEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double residentMb() {
    long Size = 0, Resident = 0;
    if (FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Size, &Resident) != 2)
            Resident = 0;
        std::fclose(F);
    }
    return double(Resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the heap holds in use, in MB: a figure that grows with what is
// allocated even where freed memory is used again and the resident size
// stays.
double heapInUseMb() {
    const struct mallinfo2 Info = mallinfo2();
    return double(Info.uordblks + Info.hblkhd) / (1024.0 * 1024.0);
}

// Notes when the widget has been painted since the last reset.
// The list's first paint after a change: the benchmark's own event loop runs
// until it comes (or five seconds have passed).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* W) { W->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            FLoop.quit();
        }
        return false;
    }
    void Wait() {
        if (FPainted)
            return;
        QTimer::singleShot(5000, &FLoop, &QEventLoop::quit);
        FLoop.exec();
    }

private:
    QEventLoop FLoop;
    bool FPainted = false;
};

double median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

double ms(const QElapsedTimer& T) {
    return double(T.nsecsElapsed()) / 1e6;
}

// Creates and shows a history of Path; the milliseconds until its list was
// first painted.
TfrmNoteHis* openHistory(const QString& Path, TNoteBookReader* Reader, double* Took) {
    QElapsedTimer T;
    T.start();
    auto* Dialog = new TfrmNoteHis(Path, Reader);
    PaintWatch Watch(Dialog->alvNotes->viewport());
    Dialog->show();
    Watch.Wait();
    *Took = ms(T);
    return Dialog;
}

void closeHistory(TfrmNoteHis* Dialog) {
    Dialog->close(); // deletes itself on closing
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One key into the search box; the milliseconds until the list was painted.
double typeKey(TfrmNoteHis* Dialog, int Key, const QString& Text) {
    PaintWatch Watch(Dialog->alvNotes->viewport());
    QElapsedTimer T;
    T.start();
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Dialog->edSearch, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Dialog->edSearch, &Release);
    Watch.Wait();
    return ms(T);
}

} // namespace

int main(int argc, char** argv) {
    const int Notes = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir Dir;
    const QString Small = Dir.filePath(QStringLiteral("small.xml"));
    const QString Large = Dir.filePath(QStringLiteral("Notes.xml"));
    // The files are written by a child process, so that the memory that
    // building them takes is not counted here.
    const pid_t Writer = fork();
    if (Writer == 0) {
        WriteBenchNotesFile(Small, QDate(2024, 1, 1), 10, 20);
        const int Made = WriteBenchNotesFile(Large, QDate(2015, 1, 1), 3652, Notes, 100);
        std::printf("notes: %d over 3652 days (every 100th repeating), %lld bytes\n", Made,
                    QFileInfo(Large).size());
        std::fflush(stdout);
        _exit(0);
    }
    int Status = 0;
    waitpid(Writer, &Status, 0);

    TApplication::InstallFontSubstitutions();
    QApplication App(argc, argv);
    // The running program has drawn its windows before: the widgets' code,
    // style and fonts are loaded once with a small history.
    double Took = 0;
    closeHistory(openHistory(Small, nullptr, &Took));
    std::printf("small history, first opening (loads widgets and fonts): %.1f ms\n", Took);

    // The main window's reader has the notes since start-up.
    const double Start = residentMb();
    TNoteBookReader Reader;
    QElapsedTimer T;
    T.start();
    (void)Reader.Book(Large);
    std::printf("the main window's reading of the notes file: %.1f ms, +%.1f MB\n", ms(T),
                residentMb() - Start);

    const double Before = residentMb();
    const double HeapBefore = heapInUseMb();
    TfrmNoteHis* Dialog = openHistory(Large, &Reader, &Took);
    const double Open = residentMb();
    const double HeapOpen = heapInUseMb();
    std::printf("first opening: %.1f ms, %d rows\n", Took, Dialog->Model()->rowCount());
    std::printf("resident memory: %.1f MB before, %.1f MB with the history open: %+.1f MB "
                "(goal: at most 30 MB); heap in use %+.1f MB\n",
                Before, Open, Open - Before, HeapOpen - HeapBefore);
    closeHistory(Dialog);
    std::printf("after closing it: %+.1f MB resident, %+.1f MB heap in use\n",
                residentMb() - Before, heapInUseMb() - HeapBefore);

    constexpr int Openings = 7;
    std::vector<double> Times;
    for (int I = 0; I < Openings; ++I) {
        closeHistory(openHistory(Large, &Reader, &Took));
        Times.push_back(Took);
    }
    std::printf("opening, create to painted list: median %.1f ms of %d, least %.1f, most %.1f "
                "(goal: at most 100 ms)\n",
                median(Times), Openings, *std::min_element(Times.begin(), Times.end()),
                *std::max_element(Times.begin(), Times.end()));

    Times.clear();
    const double OwnBefore = residentMb();
    for (int I = 0; I < 3; ++I) {
        Dialog = openHistory(Large, nullptr, &Took);
        if (I == 0)
            std::printf("opening with a reader of its own: %+.1f MB resident while open\n",
                        residentMb() - OwnBefore);
        closeHistory(Dialog);
        Times.push_back(Took);
    }
    std::printf("opening with a reader of its own, the file walked anew: median %.1f ms of 3\n",
                median(Times));

    // Typing "第12" (every note holds 第, fewer and fewer the rest), then
    // back to nothing, letters that are found nowhere, and 电话 (in every
    // note's content).
    Dialog = openHistory(Large, &Reader, &Took);
    struct Key {
        int Code;
        QString Text;
    };
    const Key Backspace{Qt::Key_Backspace, QString()};
    const std::vector<Key> Keys = {{0, QStringLiteral("第")},
                                   {Qt::Key_1, QStringLiteral("1")},
                                   {Qt::Key_2, QStringLiteral("2")},
                                   Backspace,
                                   Backspace,
                                   Backspace,
                                   {Qt::Key_X, QStringLiteral("x")},
                                   {Qt::Key_Y, QStringLiteral("Y")},
                                   Backspace,
                                   Backspace,
                                   {0, QStringLiteral("电")},
                                   {0, QStringLiteral("话")},
                                   Backspace,
                                   Backspace};
    std::vector<double> Strokes;
    for (const Key& K : Keys) {
        const double Stroke = typeKey(Dialog, K.Code, K.Text);
        Strokes.push_back(Stroke);
        std::printf("  search \"%s\": %d rows, %.1f ms\n", qPrintable(Dialog->edSearch->text()),
                    Dialog->Model()->rowCount(), Stroke);
    }
    std::printf("search keystroke, key to painted list: median %.1f ms, most %.1f ms "
                "(goal: at most 30 ms)\n",
                median(Strokes), *std::max_element(Strokes.begin(), Strokes.end()));

    T.restart();
    Dialog->alvNotes->sortByColumn(TNoteHistoryModel::TitleColumn, Qt::AscendingOrder);
    const double ByTitle = ms(T);
    T.restart();
    Dialog->alvNotes->sortByColumn(TNoteHistoryModel::DayColumn, Qt::AscendingOrder);
    std::printf("sort by title: %.1f ms; back by date: %.1f ms\n", ByTitle, ms(T));
    closeHistory(Dialog);
    return 0;
}
