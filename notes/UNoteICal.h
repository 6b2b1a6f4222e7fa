// The notes as iCalendar (RFC 5545) objects, through libical: one note is one
// VEVENT, for export to a file, import from one, and a sync that moves one
// object at a time.
//
// A note's UID is its identity (the 标识 attribute). An export first gives
// every note without one an identity (GiveNotesIdentities, written into the
// notes file), so that a second export names the same notes with the same
// UIDs; import and sync find notes by UID and change them in place
// (NoteEdit::Kind::SetByUid).
//
// libical's time zones are loaded on first use and are not safe to load from
// two threads at once: call these from one thread.
#pragma once

#include "UNoteBook.h"
#include "UNoteRepeat.h"
#include "UNoteStore.h"
#include "UStoreResult.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// How a lunar repeat is written. RScale: an RFC 7529 rule
// (RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=m;BYMONTHDAY=d, SKIP=BACKWARD for a
// 30th) and, beside it, the note's days of the next ten years (up to 2050) as
// RDATEs. DatesOnly: the RDATEs alone, the rule kept in X-VORN-LUNAR-RRULE,
// for clients that refuse a rule they do not know (khal 0.10, python's
// dateutil and what is built on it skip or reject the whole event); import
// reads either back as the lunar repeat.
enum class ICalLunarRules { RScale, DatesOnly };

// One note as an iCalendar object: a whole VCALENDAR (VERSION, PRODID)
// holding one VEVENT. A note without an identity gets the UID made from its
// day node and texts, the one GiveNotesIdentities gives it (for the first of
// notes that read the same on a day); give notes identities first where the
// UID must last. A note whose day node names no date gives an empty result.
QByteArray NoteToICalendar(const TBookNote& Note);
QByteArray NoteToICalendar(const TBookNote& Note, ICalLunarRules Lunar);

// What an iCalendar object says as a note, or why it cannot be one.
struct ICalNote {
    QDate Day;         // local day of DTSTART
    NoteTexts Texts;   // title (SUMMARY), time "yyyy-MM-dd hh:mm" local, flag 是/否 (a
                       // VALARM with ACTION:DISPLAY or AUDIO present), content (DESCRIPTION)
    NoteExtras Extras; // Uid = UID, Repeat from RRULE, Until, LeadMinutes from the alarm's TRIGGER
    // What was not representable and is not carried, in Chinese for the user
    // (e.g. "RRULE:FREQ=WEEKLY;BYDAY=MO,WE 无法表示，按不重复导入").
    QStringList Problems;
};
// The first VEVENT of Object (a VCALENDAR, or a bare VEVENT). An event
// without a UID gets a new one. nullopt, with Why, when the object holds no
// VEVENT with a usable start.
std::optional<ICalNote> NoteFromICalendar(const QByteArray& Object, QString* Why);

// Whole files: every note of Book that falls on a day from From to To (an
// invalid date leaves that end open), as one VCALENDAR.
QByteArray ExportICalendar(const TNoteBook& Book, const QDate& From, const QDate& To);
QByteArray ExportICalendar(const TNoteBook& Book, const QDate& From, const QDate& To,
                           ICalLunarRules Lunar);

struct ICalImportReport {
    int Added = 0;
    int Updated = 0;
    int Unchanged = 0;
    QStringList Problems; // one line each, in Chinese, naming the event
};
// Every VEVENT of Ics becomes a note of the notes file at NotesPath (one save
// through EditNotes); a note with the event's UID is changed, not doubled.
// Components that cannot be notes (VTODO, VJOURNAL, …) are reported.
StoreResult ImportICalendar(const QString& NotesPath, const QByteArray& Ics,
                            ICalImportReport* Report);

// Gives every note without an identity one (one save through EditNotes), so
// that an export's UIDs stay stable. Nothing is written when all have one.
StoreResult GiveNotesIdentities(const QString& NotesPath);

// An export as the program and vorncal run it: GiveNotesIdentities, then
// ExportICalendar of the notes file at NotesPath into Ics. A failure to give
// identities does not stop it (the UIDs are then made from each note's day
// and texts) and is one of the result's Notices; a notes file that is
// missing or cannot be read is a failure, and Ics stays empty.
StoreResult ExportNotes(const QString& NotesPath, const QDate& From, const QDate& To,
                        ICalLunarRules Lunar, QByteArray* Ics);
// The same into the file IcsPath, written whole or not at all. The file is
// opened first, so that an export that cannot be written changes nothing,
// not even the notes' identities. Exported, when given, receives the number
// of events written.
StoreResult ExportICalendarFile(const QString& NotesPath, const QString& IcsPath,
                                const QDate& From = QDate(), const QDate& To = QDate(),
                                ICalLunarRules Lunar = ICalLunarRules::RScale,
                                int* Exported = nullptr);
// ImportICalendar of the file IcsPath; a file that cannot be read is a
// failure that names it.
StoreResult ImportICalendarFile(const QString& NotesPath, const QString& IcsPath,
                                ICalImportReport* Report);
