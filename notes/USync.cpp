/*
 * Runs one two-way sync of the notes file with a CalDAV calendar, and holds the helpers that set
 * up, clear and describe the sync account. RunSync takes a lock file, loads the state and drives a
 * SyncRun. Run gives every note an identity and loads the book. It lists what changed remotely and
 * fetches only hrefs whose ETag is new. It then alternates applyRemote and push until a push
 * brings nothing back, for at most MaxRounds rounds. All steps share the SyncState S, which
 * checkpoint saves after each apply and each push batch; FByUid must be rebuilt by loadBook after
 * every write to the notes file. Errors travel as SyncFailure and become a StoreResult and
 * LastError in RunSync.
 */
#include "USync.h"

#include "UClock.h"
#include "UFileIO.h"
#include "UNoteICal.h"
#include "UXmlDoc.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Example: 250 hrefs to fetch go out as three multigets of 100, 100 and 50.
constexpr int FetchBatch = 100; // hrefs per calendar-multiget
constexpr int PushBatch = 60;   // requests between two saves of the state
// Bounds the apply/push loop in Run: events still coming back after the fourth push are not
// applied in this run.
constexpr int MaxRounds = 4;

// Reduces an href, whether an absolute URL or a bare path, to its decoded path. Hrefs from
// listings, multigets and push requests then compare equal as keys of Items, Foreign and the
// lookups built from them.
QString decodedPath(const QString& Href) {
    return QUrl(Href).path();
}

// Keeps the calendar's scheme, host and port, takes Path as already decoded, and drops any query
// or fragment the calendar URL had.
QUrl urlOf(const QUrl& Calendar, const QString& Path) {
    QUrl U = Calendar;
    U.setPath(Path, QUrl::DecodedMode);
    U.setQuery(QString());
    U.setFragment(QString());
    return U;
}

// Packs the note's four texts in the order NoteTexts, NoteDigest and the edits use.
NoteTexts textsOf(const TBookNote& Note) {
    return {Note.Title(), Note.Time(), Note.Flag(), Note.Content()};
}

// The UID of an object that reads as no note (for the record only).
QString uidOf(const QByteArray& Object) {
    // Takes the first line starting with UID, with any parameters before the colon, after
    // unfolding continuation lines (CRLF plus space) so a folded UID reads whole; empty when there
    // is no such line.
    static const QRegularExpression Line(QStringLiteral("^UID[^:]*:(.*)$"),
                                         QRegularExpression::MultilineOption);
    const QString Text = QString::fromUtf8(Object).replace(QStringLiteral("\r\n "), QString());
    return Line.match(Text).captured(1).trimmed();
}

// Only for the notices: a note without a title is named by a fixed placeholder.
QString titleOr(const QString& Title) {
    return Title.isEmpty() ? QStringLiteral("（无标题）") : Title;
}

// Carries the user-facing text from fail() up to RunSync's catch, which turns it into LastError
// and a failed StoreResult.
struct SyncFailure {
    QString Why;
};

// One run's working set. R and S are references to objects owned by RunSync, so a SyncRun must not
// outlive that call; FClient is built from the account's user, the password and the timeout.
class SyncRun {
public:
    SyncRun(const QString& NotesPath, const QString& StatePath, const QString& Password,
            SyncReport& Report, const SyncOptions& Options, SyncState& State)
        : FNotesPath(NotesPath), FStatePath(StatePath), R(Report), FOptions(Options), S(State),
          FClient(State.Account.User, Password, Options.TimeoutMs) {}

    // Throws SyncFailure with the user's text.
    void Run();

private:
    // Every error inside the run leaves through here, so a step after a failed one never runs.
    [[noreturn]] void fail(const QString& Why) { throw SyncFailure{Why}; }

    void loadBook();
    void checkpoint();
    void listRemote(QList<DavEntry>* Changed, QStringList* Removed, QString* NewToken);
    QList<DavEntry> fetch(const QStringList& Hrefs);
    void applyRemote(const QList<DavEntry>& Entries, const QStringList& Removed);
    // Sends this machine's changes; the events found changed meanwhile come
    // back in Entries and Removed for another round.
    void push(QList<DavEntry>* Entries, QStringList* Removed);
    DavEntry getOne(const QString& Href, bool* Gone);

    QString FNotesPath, FStatePath;
    SyncReport& R;
    SyncOptions FOptions;
    // The caller's state, changed in place as the run goes; checkpoint and RunSync both save it.
    SyncState& S;
    TCalDavClient FClient;
    TNoteBook FBook;
    QHash<QString, int> FByUid; // notes of the book by identity
};

// Rebuilds FBook and FByUid from the notes file; a missing file gives an empty book. Only notes
// with a valid day and a UID are indexed, and for a repeated UID the first note's index is kept.
// Push skips any note whose index is not the one in FByUid, so later duplicates are neither sent
// nor matched.
void SyncRun::loadBook() {
    FBook.Clear();
    FByUid.clear();
    if (QFileInfo::exists(FNotesPath)) {
        XmlDocument Document;
        QString Why;
        if (!FBook.Load(Document, FNotesPath, /*SkipSeed=*/true, &Why))
            fail(QStringLiteral("便签文件 %1 无法读取（%2）").arg(FNotesPath, Why.simplified()));
    }
    for (int I = 0; I < FBook.Notes().size(); ++I) {
        const TBookNote& N = FBook.Notes().at(I);
        if (N.Day.isValid() && !N.Extras.Uid.isEmpty() && !FByUid.contains(N.Extras.Uid))
            FByUid.insert(N.Extras.Uid, I);
    }
}

// Saves S at this point of the run; a failed save ends the run rather than letting later steps
// build on state that is not on disk.
void SyncRun::checkpoint() {
    const StoreResult Saved = SaveSyncState(FStatePath, S);
    if (!Saved)
        fail(Saved.Error);
}

// Fills Changed with entries still present and Removed with gone hrefs, both as decoded paths, and
// NewToken with the token to keep. Full says whether the listing covers the whole calendar, as
// opposed to a delta since the old token.
void SyncRun::listRemote(QList<DavEntry>* Changed, QStringList* Removed, QString* NewToken) {
    const QUrl& Calendar = S.Account.Calendar;
    QString Why;
    bool Full = true;
    std::optional<QList<DavEntry>> Entries;
    if (FOptions.UseSyncCollection) {
        bool Refused = false;
        // A failure without Refused ends the run; a refusal with a stored token retries from no
        // token, and a refusal without one falls through to ListETags below.
        Entries = FClient.SyncCollection(Calendar, S.SyncToken, NewToken, &Refused, &Why);
        if (!Entries && !Refused)
            fail(Why);
        if (!Entries && !S.SyncToken.isEmpty()) {
            // The server forgot the token: everything from the start.
            Entries = FClient.SyncCollection(Calendar, QString(), NewToken, &Refused, &Why);
            if (!Entries && !Refused)
                fail(Why);
        } else if (Entries) {
            // A report from a token is a delta: an href missing from it says nothing, so only a
            // report from no token counts as full.
            Full = S.SyncToken.isEmpty();
        }
    }
    if (!Entries) {
        // The empty token is what Run stores, so the next run starts the report from the beginning
        // again.
        NewToken->clear();
        Entries = FClient.ListETags(Calendar, &Why);
        if (!Entries)
            fail(Why);
        Full = true;
    }
    QSet<QString> Present;
    for (DavEntry E : std::as_const(*Entries)) {
        E.Href = decodedPath(E.Href);
        // A 404 status in the listing marks a member removed from the server.
        if (E.Status == 404) {
            *Removed << E.Href;
            continue;
        }
        Present.insert(E.Href);
        Changed->append(E);
    }
    // In a full listing, any known or foreign href that is absent is gone. Example: Items holds
    // /cal/a.ics and the listing has only /cal/b.ics, so /cal/a.ics goes to Removed.
    if (Full) {
        for (const SyncItem& Item : std::as_const(S.Items))
            if (!Present.contains(Item.Href))
                *Removed << Item.Href;
        for (auto It = S.Foreign.cbegin(); It != S.Foreign.cend(); ++It)
            if (!Present.contains(It.key()))
                *Removed << It.key();
    }
}

// Fetches in FetchBatch slices, and any failed slice ends the run. Entries with status 404 are
// kept, and Run moves them to Removed.
QList<DavEntry> SyncRun::fetch(const QStringList& Hrefs) {
    QList<DavEntry> Out;
    for (qsizetype I = 0; I < Hrefs.size(); I += FetchBatch) {
        QString Why;
        const std::optional<QList<DavEntry>> Got =
            FClient.MultiGet(S.Account.Calendar, Hrefs.mid(I, FetchBatch), &Why);
        if (!Got)
            fail(Why);
        for (DavEntry E : *Got) {
            E.Href = decodedPath(E.Href);
            Out << E;
        }
    }
    return Out;
}

// A single GET, used after a 412 answer. A 404 or 410 is reported through Gone instead of failing,
// and the body becomes the entry's calendar data.
DavEntry SyncRun::getOne(const QString& Href, bool* Gone) {
    DavRequest Get{"GET", urlOf(S.Account.Calendar, Href), {}, {}};
    const DavReply Reply = FClient.Send(Get);
    *Gone = Reply.Status == 404 || Reply.Status == 410;
    if (!Reply.Ok() && !*Gone)
        fail(TCalDavClient::Describe(Reply, Get.Url));
    return DavEntry{Href, Reply.Status, Reply.ETag, Reply.Body};
}

// Merges the fetched events and the removed hrefs into the notes file with a single EditNotes
// call, then records in S.Items what both sides now agree on. Per event it decides between
// foreign, already equal, take the server's version, or conflict. UidOfHref maps each synced href
// back to its note's identity.
void SyncRun::applyRemote(const QList<DavEntry>& Entries, const QStringList& Removed) {
    QHash<QString, QString> UidOfHref;
    for (auto It = S.Items.cbegin(); It != S.Items.cend(); ++It)
        UidOfHref.insert(It->Href, It.key());

    QList<NoteEdit> Edits;
    QHash<QString, SyncItem> Taken; // identity -> its event, once the notes file has it
    QSet<QString> Seen;
    for (const DavEntry& E : Entries) {
        // Run has already moved these hrefs into Removed, which is handled below.
        if (E.Status == 404) {
            continue;
        }
        QString Why;
        const std::optional<ICalNote> Note = NoteFromICalendar(E.CalendarData, &Why);
        // A series with days changed on their own is several VEVENTs of one
        // UID: a note would keep only the first.
        const bool Series = E.CalendarData.count("BEGIN:VEVENT") > 1;
        // An event is kept foreign when it does not parse, has problems, or is a series. Its ETag
        // lets Run skip it until it changes. Its UID in ForeignUids keeps push from ever sending a
        // note of that UID. If the href was synced before, its Item is dropped and the user told.
        if (!Note || !Note->Problems.isEmpty() || Series) {
            // Kept on the server as it is; its note (if it was one) stays
            // here but is no longer sent.
            S.Foreign.insert(E.Href, E.ETag);
            // uidOf is needed only when the data did not parse at all.
            S.ForeignUids.insert(E.Href, Note ? Note->Extras.Uid : uidOf(E.CalendarData));
            const QString Uid = UidOfHref.value(E.Href);
            if (!Uid.isEmpty()) {
                S.Items.remove(Uid);
                R.Notices << QStringLiteral("服务器上的事件“%1”已改成便签无法表示的样子，"
                                            "本机的便签不再与它同步")
                                 .arg(Note ? titleOr(Note->Texts.Title) : E.Href);
            }
            continue;
        }
        // An event that reads as a note again stops being foreign.
        S.Foreign.remove(E.Href);
        S.ForeignUids.remove(E.Href);
        const QString Uid = Note->Extras.Uid;
        // Only the first event of a UID in this batch counts; another href carrying the same UID
        // is passed over.
        if (Seen.contains(Uid))
            continue;
        Seen.insert(Uid);
        // Three digests meet here: Remote (the event), Here (the local note, empty when there is
        // none) and Item->Digest (what both sides last agreed on).
        const QByteArray Remote = NoteDigest(Note->Day, Note->Texts, Note->Extras);
        const auto Item = S.Items.constFind(Uid);
        const bool Known = Item != S.Items.constEnd();
        const int Local = FByUid.value(Uid, -1);
        const QByteArray Here = Local >= 0 ? NoteDigest(FBook.Notes().at(Local)) : QByteArray();

        NoteEdit Take;
        Take.What = NoteEdit::Kind::SetByUid;
        Take.Day = Note->Day;
        Take.After = Note->Texts;
        Take.Extras = Note->Extras;

        if (Local >= 0 && Here == Remote) {
            Taken.insert(Uid, SyncItem{E.Href, E.ETag, Remote}); // both sides agree
            continue;
        }
        // Example: last agreed D0, local D0, remote D1 gives not changed here, so the server's
        // version is taken; with local D2 it is a conflict. For an unknown UID, any local note
        // with a differing digest counts as changed here.
        const bool ChangedHere = Known ? (Local < 0 || Here != Item->Digest) : Local >= 0;
        if (!ChangedHere) {
            Edits << Take;
            Taken.insert(Uid, SyncItem{E.Href, E.ETag, Remote});
            ++R.Downloaded;
            continue;
        }
        ++R.Conflicts;
        // Local is negative here only for a known item whose note was deleted on this machine.
        if (Local < 0) {
            // Deleted here, changed there: the change is kept.
            Edits << Take;
            Taken.insert(Uid, SyncItem{E.Href, E.ETag, Remote});
            R.Notices << QStringLiteral(
                             "便签“%1”在本机删除后又在服务器上改过，已按服务器上的版本保留")
                             .arg(titleOr(Note->Texts.Title));
            continue;
        }
        // Changed on both sides: the server's version keeps the identity,
        // this machine's stays beside it as a new note.
        const TBookNote& Mine = FBook.Notes().at(Local);
        // The local copy goes in as an added note with the same day, texts and extras under a
        // fresh UID. With no Item, push later sends it as a new event.
        NoteEdit Keep;
        Keep.What = NoteEdit::Kind::Add;
        Keep.Day = Mine.Day;
        Keep.After = textsOf(Mine);
        NoteExtras Extras = Mine.Extras;
        Extras.Uid = NewNoteUid();
        Keep.Extras = Extras;
        Edits << Take << Keep;
        Taken.insert(Uid, SyncItem{E.Href, E.ETag, Remote});
        R.Notices << QStringLiteral("便签“%1”在本机和服务器上都改过，两个版本都已保留")
                         .arg(titleOr(Mine.Title()));
    }
    // Removals: a foreign href is simply forgotten. A href with no Item, or whose UID was just
    // taken from another event, is skipped.
    for (const QString& Href : Removed) {
        if (S.Foreign.remove(Href)) {
            S.ForeignUids.remove(Href);
            continue;
        }
        const QString Uid = UidOfHref.value(Href);
        if (Uid.isEmpty() || Taken.contains(Uid))
            continue;
        // The Item is removed in either case. An unchanged note is deleted here; a changed one,
        // now without an Item, is sent by push as a new event.
        const SyncItem Item = S.Items.take(Uid);
        const int Local = FByUid.value(Uid, -1);
        if (Local < 0)
            continue; // gone on both sides
        if (NoteDigest(FBook.Notes().at(Local)) == Item.Digest) {
            Edits << NoteEdit{NoteEdit::Kind::RemoveByUid, {Uid}, {}, std::nullopt, {}};
            ++R.DeletedHere;
        } else {
            // Deleted there, changed here: the note stays and goes up anew.
            ++R.Conflicts;
            R.Notices << QStringLiteral("便签“%1”在服务器上删除后又在本机改过，已保留本机的版本")
                             .arg(titleOr(FBook.Notes().at(Local).Title()));
        }
    }
    // Every decision above goes into this one write; the reload is needed because the write
    // changes the note indices in FByUid.
    if (!Edits.isEmpty()) {
        const StoreResult Written = EditNotes(FNotesPath, Edits);
        if (!Written)
            fail(Written.Error);
        R.Notices << Written.Notices;
        loadBook();
    }
    // What the notes file holds now is what both sides agree on.
    for (auto It = Taken.cbegin(); It != Taken.cend(); ++It) {
        SyncItem Item = It.value();
        const int Local = FByUid.value(It.key(), -1);
        // If the note cannot be found after the write, the event's own digest stands.
        if (Local >= 0)
            Item.Digest = NoteDigest(FBook.Notes().at(Local));
        S.Items.insert(It.key(), Item);
    }
}

// Builds a job list of PUTs and DELETEs. A PUT goes for each indexed, non-foreign note whose
// digest differs from its Item or that has no Item. A DELETE goes for each Item whose UID no note
// holds any more. The jobs go out in PushBatch slices through SendAll, whose replies are read by
// the request's position.
void SyncRun::push(QList<DavEntry>* Entries, QStringList* Removed) {
    // UIDs of events kept foreign; their notes are never sent.
    const QSet<QString> ForeignUids(S.ForeignUids.cbegin(), S.ForeignUids.cend());
    struct Job {
        DavRequest Request;
        QString Uid;
        QByteArray Digest;
        bool Delete = false;
        bool Create = false;
        QString Title;
    };
    QList<Job> Jobs;
    for (const TBookNote& Note : FBook.Notes()) {
        const QString& Uid = Note.Extras.Uid;
        if (!Note.Day.isValid() || Uid.isEmpty() || ForeignUids.contains(Uid) ||
            FByUid.value(Uid) != &Note - FBook.Notes().constData())
            continue;
        const QByteArray Digest = NoteDigest(Note);
        const auto Item = S.Items.constFind(Uid);
        // Unchanged since both sides last agreed: nothing to send.
        if (Item != S.Items.constEnd() && Item->Digest == Digest)
            continue;
        Job J;
        J.Uid = Uid;
        J.Digest = Digest;
        J.Title = Note.Title();
        J.Request.Verb = "PUT";
        // A lunar repeat goes as its days with the rule in an X- property:
        // servers and clients that check rules (Radicale, khal, python's
        // dateutil and what is built on it) refuse RSCALE outright.
        J.Request.Body = NoteToICalendar(Note, ICalLunarRules::DatesOnly);
        J.Request.Headers = {{"Content-Type", "text/calendar; charset=utf-8"}};
        // A new event is stored under the calendar path, a slash, the percent-encoded UID and
        // .ics; with a calendar path /cal/notes and UID x1 that is /cal/notes/x1.ics.
        if (Item == S.Items.constEnd()) {
            J.Create = true;
            const QString Path = S.Account.Calendar.path(QUrl::FullyDecoded);
            J.Request.Url =
                urlOf(S.Account.Calendar, (Path.endsWith(u'/') ? Path : Path + u'/') +
                                              QString::fromLatin1(QUrl::toPercentEncoding(Uid)) +
                                              QStringLiteral(".ics"));
            // Makes the server refuse with 412 when something is already stored at that href.
            J.Request.Headers << qMakePair(QByteArray("If-None-Match"), QByteArray("*"));
        } else {
            J.Request.Url = urlOf(S.Account.Calendar, Item->Href);
            // Refused with 412 if the event changed since that ETag; with no ETag known the
            // request goes unconditional.
            if (!Item->ETag.isEmpty())
                J.Request.Headers << qMakePair(QByteArray("If-Match"), Item->ETag);
        }
        Jobs << J;
    }
    // An Item whose UID no note holds any more was deleted here, so its event is deleted there.
    for (auto It = S.Items.cbegin(); It != S.Items.cend(); ++It) {
        if (FByUid.contains(It.key()))
            continue;
        Job J;
        J.Uid = It.key();
        J.Delete = true;
        J.Request.Verb = "DELETE";
        J.Request.Url = urlOf(S.Account.Calendar, It->Href);
        if (!It->ETag.isEmpty())
            J.Request.Headers << qMakePair(QByteArray("If-Match"), It->ETag);
        Jobs << J;
    }

    for (qsizetype First = 0; First < Jobs.size(); First += PushBatch) {
        const QList<Job> Batch = Jobs.mid(First, PushBatch);
        QList<DavRequest> Requests;
        for (const Job& J : Batch)
            Requests << J.Request;
        const QList<DavReply> Replies = FClient.SendAll(Requests);
        QString Failed;
        QStringList WithoutETag; // events stored by a server that did not name their ETag
        for (qsizetype I = 0; I < Batch.size(); ++I) {
            const Job& J = Batch.at(I);
            const DavReply& Reply = Replies.at(I);
            const QString Href = J.Request.Url.path(QUrl::FullyDecoded);
            // No answer, 401 or a server error: the first is remembered, the other replies of the
            // batch are still taken, and the run fails only after the checkpoint below so their
            // results are kept.
            if (Reply.Status == 0 || Reply.Status == 401 || Reply.Status >= 500) {
                if (Failed.isEmpty())
                    Failed = TCalDavClient::Describe(Reply, J.Request.Url);
                continue;
            }
            if (J.Delete) {
                // Deleted, or already gone: the Item is forgotten.
                if (Reply.Ok() || Reply.Status == 404 || Reply.Status == 410) {
                    S.Items.remove(J.Uid);
                    ++R.DeletedThere;
                } else if (Reply.Status == 412) {
                    // Changed there since: fetched, and brought back here.
                    bool Gone = false;
                    // The event comes back to applyRemote; with the note missing here and the Item
                    // still known, it is kept as the server has it.
                    const DavEntry E = getOne(Href, &Gone);
                    if (Gone)
                        S.Items.remove(J.Uid);
                    else
                        Entries->append(E);
                } else {
                    // Refused otherwise: the Item stays, so a later run tries again.
                    R.Notices << QStringLiteral("服务器没有删除事件 %1（%2）")
                                     .arg(Href, TCalDavClient::Describe(Reply, J.Request.Url));
                }
                continue;
            }
            if (Reply.Ok()) {
                // The Item records the digest that was sent, so the next push sees the note as
                // unchanged.
                S.Items.insert(J.Uid, SyncItem{Href, Reply.ETag, J.Digest});
                if (Reply.ETag.isEmpty())
                    WithoutETag << Href;
                ++R.Uploaded;
            } else if (Reply.Status == 412) {
                bool Gone = false;
                // Gone: applyRemote's removal path handles it as deleted there. Present:
                // applyRemote compares it with the note in the next round.
                const DavEntry E = getOne(Href, &Gone);
                if (Gone)
                    Removed->append(Href);
                else
                    Entries->append(E);
            } else {
                R.Notices << QStringLiteral("服务器不接受便签“%1”（%2）")
                                 .arg(titleOr(J.Title),
                                      TCalDavClient::Describe(Reply, J.Request.Url));
            }
        }
        // The next change of these must still be conditional: their ETags
        // are asked for.
        if (Failed.isEmpty() && !WithoutETag.isEmpty()) {
            QHash<QString, QByteArray> Tags;
            for (const DavEntry& E : fetch(WithoutETag))
                Tags.insert(E.Href, E.ETag);
            // Every Item lacking an ETag is filled, not only this batch's; an href missing from
            // the multiget's answer is left with an empty ETag.
            for (SyncItem& Item : S.Items)
                if (Item.ETag.isEmpty())
                    Item.ETag = Tags.value(Item.Href);
        }
        // Saved after each batch, even a failed one, so a cut-off run does not send the same
        // requests again.
        checkpoint();
        if (!Failed.isEmpty())
            fail(Failed);
    }
}

// Identities are written into the notes file first so that every note can be indexed by UID before
// the remote side is read.
void SyncRun::Run() {
    const StoreResult Ids = GiveNotesIdentities(FNotesPath);
    if (!Ids)
        fail(Ids.Error);
    loadBook();

    QList<DavEntry> Listed;
    QStringList Removed;
    QString NewToken;
    listRemote(&Listed, &Removed, &NewToken);

    // Only what is new to this machine is fetched: an ETag seen before is
    // this machine's own change coming back, or nothing new.
    QHash<QString, QByteArray> Known;
    for (const SyncItem& Item : std::as_const(S.Items))
        Known.insert(Item.Href, Item.ETag);
    QStringList ToFetch;
    for (const DavEntry& E : std::as_const(Listed)) {
        const auto Had = Known.constFind(E.Href);
        // An empty ETag can't show sameness, so such an entry is always fetched.
        if (Had != Known.constEnd() && !E.ETag.isEmpty() && *Had == E.ETag)
            continue;
        // A foreign event with an unchanged ETag is not read again.
        if (S.Foreign.contains(E.Href) && !E.ETag.isEmpty() && S.Foreign.value(E.Href) == E.ETag)
            continue;
        ToFetch << E.Href;
    }
    QList<DavEntry> Entries = fetch(ToFetch);
    // Hrefs the multiget answers with 404 disappeared between listing and fetch.
    for (const DavEntry& E : std::as_const(Entries))
        if (E.Status == 404)
            Removed << E.Href;

    for (int Round = 0; Round < MaxRounds; ++Round) {
        applyRemote(Entries, Removed);
        // The new token is taken only after the first apply has written the listing's changes, and
        // saved by the checkpoint just after. A run cut off earlier keeps the old token and sees
        // the same changes again.
        if (Round == 0)
            S.SyncToken = NewToken;
        checkpoint();
        Entries.clear();
        Removed.clear();
        push(&Entries, &Removed);
        // Nothing came back from the server's refusals: both sides agree.
        if (Entries.isEmpty() && Removed.isEmpty())
            break;
    }
    R.Foreign = int(S.Foreign.size());
}

} // namespace

// SHA-1 in hex over eight parts, each followed by a separator byte so the split between neighbours
// counts. A title of ab with a time of c differs from a title of a with a time of bc. The UID is
// left out.
QByteArray NoteDigest(const QDate& Day, const NoteTexts& Texts, const NoteExtras& Extras) {
    QCryptographicHash Hash(QCryptographicHash::Sha1);
    for (const QString& Part :
         {Day.toString(Qt::ISODate), Texts.Title, Texts.Time, Texts.Flag, Texts.Content,
          RepeatWord(Extras.Repeat), Extras.Until.toString(Qt::ISODate),
          QString::number(Extras.LeadMinutes)}) {
        Hash.addData(Part.toUtf8());
        Hash.addData(QByteArrayView("\x1f", 1));
    }
    return Hash.result().toHex();
}

QByteArray NoteDigest(const TBookNote& Note) {
    return NoteDigest(Note.Day, textsOf(Note), Note.Extras);
}

// Report may be null, in which case a local report is filled; either way it starts from zero.
StoreResult RunSync(const QString& NotesPath, const QString& StatePath, const QString& Password,
                    SyncReport* Report, const SyncOptions& Options) {
    SyncReport Local;
    SyncReport& R = Report ? *Report : Local;
    R = {};
    // One run at a time, in this program and any other.
    std::unique_ptr<FileIO::TFileLock> Running;
    try {
        FileIO::MakePrivateDir(QFileInfo(StatePath).absolutePath());
        // The lock file beside the state file is held by Running until the function returns; a
        // FileError while making the directory or taking the lock ends at once with the busy
        // message.
        Running = std::make_unique<FileIO::TFileLock>(StatePath + QStringLiteral(".run"), 0);
    } catch (const FileError&) {
        return StoreResult::Failed(QStringLiteral("另一个同步正在进行，请稍后再试"));
    }
    SyncState State;
    StoreResult Loaded = LoadSyncState(StatePath, &State);
    if (!Loaded)
        return Loaded;
    if (!State.Account.IsSet())
        return StoreResult::Failed(QStringLiteral("还没有设置同步（服务器和日历）"));
    // Set before the run and saved with either outcome.
    State.LastAttempt = Clock::Now();
    SyncRun Run(NotesPath, StatePath, Password, R, Options, State);
    StoreResult Result;
    // On failure State still holds what the run reached, and it is saved below.
    try {
        Run.Run();
        State.LastSuccess = Clock::Now();
        State.LastError.clear();
        State.LastNotices = R.Notices;
        Result.Notices = R.Notices;
    } catch (const SyncFailure& F) {
        State.LastError = F.Why;
        State.LastNotices = R.Notices;
        Result = StoreResult::Failed(F.Why);
        Result.Notices = R.Notices;
    }
    // Saved in both outcomes; a failed save is returned only when the run itself succeeded,
    // otherwise the run's error is the one reported.
    const StoreResult Saved = SaveSyncState(StatePath, State);
    if (Result && !Saved)
        return Saved;
    return Result;
}

// Picks the first calendar whose display name or URL text equals CalendarName. Without one, a
// calendar is made under the discovered home; without a home that is an error.
std::optional<SyncAccount> FindSyncCalendar(const QString& Server, const QString& User,
                                            const QString& Password, const QString& CalendarName,
                                            bool* Made, QString* Why) {
    *Made = false;
    TCalDavClient Client(User, Password);
    QUrl Home;
    const std::optional<QList<DavCalendar>> Calendars =
        Client.Discover(QUrl::fromUserInput(Server), &Home, Why);
    if (!Calendars)
        return std::nullopt;
    std::optional<DavCalendar> Chosen;
    for (const DavCalendar& C : *Calendars)
        if (!Chosen && (C.Name == CalendarName || C.Url.toString() == CalendarName))
            Chosen = C;
    if (!Chosen) {
        if (Home.isEmpty()) {
            *Why = QStringLiteral("服务器上没有日历“%1”，也无法新建").arg(CalendarName);
            return std::nullopt;
        }
        Chosen = Client.MakeCalendar(Home, CalendarName, Why);
        if (!Chosen)
            return std::nullopt;
        *Made = true;
    }
    SyncAccount Account;
    Account.Server = Server;
    Account.User = User;
    Account.Calendar = Chosen->Url;
    Account.CalendarName = Chosen->Name;
    return Account;
}

StoreResult SetSyncAccount(const QString& StatePath, const SyncAccount& Account) {
    SyncState State;
    const StoreResult Loaded = LoadSyncState(StatePath, &State);
    // A state that cannot be read is started afresh: it only remembers what
    // the next run finds out again.
    const SyncAccount& Had = State.Account;
    // Same server, user and calendar keep the items and token; only the account record is
    // replaced.
    if (!Loaded || Had.Server != Account.Server || Had.User != Account.User ||
        Had.Calendar != Account.Calendar)
        State = SyncState{};
    State.Account = Account;
    return SaveSyncState(StatePath, State);
}

StoreResult ClearSyncAccount(const QString& StatePath) {
    return SaveSyncState(StatePath, SyncState{});
}

// Precedence: not set up, then the last error, then never succeeded, then the time of the last
// success in local time.
QString SyncStatusText(const SyncState& State) {
    if (!State.Account.IsSet())
        return QStringLiteral("未设置同步");
    if (!State.LastError.isEmpty())
        return QStringLiteral("同步失败：%1").arg(State.LastError);
    if (!State.LastSuccess.isValid())
        return QStringLiteral("尚未同步");
    return QStringLiteral("最后同步：%1")
        .arg(State.LastSuccess.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}
