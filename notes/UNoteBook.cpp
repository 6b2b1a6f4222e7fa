/*
 * Builds an in-memory list of notes from a notes document and indexes it by day, so that a day's
 * own notes and the repeating notes that fall on it are found without walking the document again.
 * Read fills the list through WalkNotes and then calls index, and Load wraps Read between loading
 * a document tree and discarding it. TNoteBookReader keeps one book for the last path asked for.
 * It rebuilds the book only when the file's stat status differs from the last reading and the
 * bytes read then differ too.
 */
#include "UNoteBook.h"

#include "UNotesFile.h"
#include "UXmlDoc.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// A 16-character text with a space at index 10 keeps its five characters from index 11; a shorter
// text is taken whole as the clock. Anything that is not five characters with a colon at index 2
// is rejected before parsing, so a malformed text gives an invalid QTime instead of a partial
// match.
QTime TBookNote::TimeOfDay() const {
    const QString time = Time();
    const QString clock = time.size() == 16 && time.at(10) == u' ' ? time.mid(11) : time;
    if (clock.size() != 5 || clock.at(2) != u':')
        return QTime();
    return QTime::fromString(clock, QStringLiteral("hh:mm"));
}

void TNoteBook::Clear() {
    FNotes.clear();
    FByDay.clear();
    FRepeating.clear();
}

// Clearing first means that after a failed walk the book holds only the notes the walk delivered.
// index runs whether or not the walk succeeded, so those partial notes are still found by day.
bool TNoteBook::Read(const XmlDocument& Document, bool SkipSeed, QString* Failure) {
    Clear();
    const bool Ok = WalkNotes(
        Document, QString(), SkipSeed,
        [this](const NoteRecord& Note) {
            TBookNote n;
            n.DayNode = Note.DayNode;
            n.Day = DayNodeDate(Note.DayNode);
            n.Texts = Note.Texts;
            n.Extras = Note.Extras;
            FNotes.append(std::move(n));
            // As every reader that takes all four fields: a group that lacks
            // one is kept, and ends the walk.
            (void)Note.Content();
        },
        nullptr, Failure);
    index();
    return Ok;
}

// An exception from Document.Load leaves the book empty and puts its message in Failure.
// Document.New() runs after Read, so the loaded tree lives only while the notes are copied out.
bool TNoteBook::Load(XmlDocument& Document, const QString& Path, bool SkipSeed, QString* Failure) {
    Clear();
    try {
        Document.Load(Path);
    } catch (const std::exception& E) {
        if (Failure)
            *Failure = QString::fromUtf8(E.what());
        return false;
    }
    const bool Ok = Read(Document, SkipSeed, Failure);
    Document.New();
    return Ok;
}

// Each note's index goes into FByDay under its own date, and a repeating note with a valid day
// also goes into FRepeating. A note whose Day is invalid stays in FNotes but is reached through
// neither index.
void TNoteBook::index() {
    FByDay.clear();
    FRepeating.clear();
    for (int i = 0; i < FNotes.size(); ++i) {
        const TBookNote& n = FNotes[i];
        if (n.Day.isValid())
            FByDay[n.Day].append(i);
        if (n.Repeats() && n.Day.isValid())
            FRepeating.append(i);
    }
}

// Starts from the notes stored under Day. It then appends each repeating note that NoteFallsOn
// places on Day, unless Day is that note's own day, where FByDay already lists it.
QList<int> TNoteBook::NotesOn(const QDate& Day) const {
    QList<int> notes = FByDay.value(Day);
    for (int i : FRepeating) {
        const TBookNote& n = FNotes[i];
        if (n.Day != Day && NoteFallsOn(n.First(), n.Extras, Day))
            notes.append(i);
    }
    return notes;
}

bool TNoteBook::HasNotesOn(const QDate& Day) const {
    // The seed document's example note is no note of the user's.
    if (Day == QDate(2000, 1, 1)) {
        // On the seed day, a note counts only if it stands in a day node other than the seed one.
        for (int i : FByDay.value(Day))
            if (FNotes[i].DayNode != SeedDayNodeName())
                return true;
    } else if (FByDay.contains(Day)) {
        return true;
    }
    // This returns at the first hit without building a list, which is why it is cheaper than
    // NotesOn.
    for (int i : FRepeating) {
        const TBookNote& n = FNotes[i];
        if (NoteFallsOn(n.First(), n.Extras, Day))
            return true;
    }
    return false;
}

namespace {
// What stat() says of the file that matters for a change, as bytes to compare.
QByteArray fileStatus(const QString& Path) {
#ifndef Q_OS_UNIX
    // Without the nanosecond times the bytes are read on every call.
    Q_UNUSED(Path);
    return {};
#else
    // A failing stat returns an empty array, and Book treats an empty status as unknown, so the
    // bytes are always read again.
    struct stat st {};
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return {};
    const long long fields[] = {static_cast<long long>(st.st_dev),
                                static_cast<long long>(st.st_ino),
                                static_cast<long long>(st.st_size),
                                static_cast<long long>(st.st_mtim.tv_sec),
                                static_cast<long long>(st.st_mtim.tv_nsec),
                                static_cast<long long>(st.st_ctim.tv_sec),
                                static_cast<long long>(st.st_ctim.tv_nsec)};
    // The seven values are packed as raw bytes so that two readings compare with one QByteArray
    // equality.
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
#endif
}
} // namespace

const TNoteBook& TNoteBookReader::Book(const QString& Path) {
    const QByteArray status = fileStatus(Path);
    // The first level of the cache: on the same path with a known and unchanged status, neither a
    // read nor a walk happens.
    if (FValid && Path == FPath && !status.isEmpty() && status == FStatus)
        return FBook;
    QFile file(Path);
    QByteArray bytes;
    const bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        bytes = file.readAll();
        ++FReadCount;
    }
    // The status is taken before the read: a change during the read is
    // seen next time.
    FStatus = status;
    // The second level: the status changed but the bytes did not, so FStatus is updated and the
    // book is kept without a walk.
    if (FValid && readable && Path == FPath && bytes == FBytes)
        return FBook;
    // From here on every outcome, including an unreadable file, counts as a new version and a
    // walk.
    ++FVersion;
    ++FWalkCount;
    FPath = Path;
    FFailure.clear();
    if (!readable) {
        FBook.Clear();
        FValid = false;
        // The book is marked not valid, so the next call reads the file again even if its status
        // looks unchanged.
        FOk = !file.exists(); // no file yet: no notes, and nothing wrong
        if (file.exists())
            FFailure = QStringLiteral("无法读取文件 %1").arg(Path);
        FBytes.clear();
        return FBook;
    }
    XmlDocument document;
    try {
        document.LoadFromBytes(bytes, Path);
        FOk = FBook.Read(document, false, &FFailure);
    } catch (const std::exception& E) {
        FBook.Clear();
        FOk = false;
        FFailure = QString::fromUtf8(E.what());
    }
    // This is set even when the walk failed. Unchanged bytes of a broken file are then not walked
    // again, and the earlier FOk and FFailure stay as they were.
    FValid = true;
    FBytes = std::move(bytes);
    return FBook;
}
