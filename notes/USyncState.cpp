/*
 * Turns a SyncState into the JSON text of Sync.json and back, and loads or saves that file. toJson
 * and fromJson are used as a pair: SaveSyncState writes toJson's output only after fromJson and a
 * second toJson reproduce the same bytes. LoadSyncState resets the state before reading, so a
 * failed or missing file leaves an empty, account-less state. File errors arrive as FileError
 * exceptions and become a failed StoreResult.
 */
#include "USyncState.h"

#include "UFileIO.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// fromJson refuses any other value; a file without a version reads as 0 and is refused too.
constexpr int FormatVersion = 1;

// ETags go out as UTF-8 text and digests as Latin-1, the reverse of what fromJson does with them;
// invalid dates become empty strings.
QJsonObject toJson(const SyncState& S) {
    QJsonObject Account{
        {QStringLiteral("server"), S.Account.Server},
        {QStringLiteral("user"), S.Account.User},
        {QStringLiteral("calendar"), S.Account.Calendar.toString()},
        {QStringLiteral("calendarName"), S.Account.CalendarName},
        {QStringLiteral("secretStore"), S.Account.SecretStore},
    };
    // Keyed by the note's UID, each entry holding its href, ETag and digest.
    QJsonObject Items;
    for (auto It = S.Items.cbegin(); It != S.Items.cend(); ++It)
        Items.insert(It.key(), QJsonObject{
                                   {QStringLiteral("href"), It->Href},
                                   {QStringLiteral("etag"), QString::fromUtf8(It->ETag)},
                                   {QStringLiteral("digest"), QString::fromLatin1(It->Digest)},
                               });
    // Foreign and ForeignUids are written as one object per href; a href with no UID gets an empty
    // uid.
    QJsonObject Foreign;
    for (auto It = S.Foreign.cbegin(); It != S.Foreign.cend(); ++It)
        Foreign.insert(It.key(),
                       QJsonObject{{QStringLiteral("etag"), QString::fromUtf8(It.value())},
                                   {QStringLiteral("uid"), S.ForeignUids.value(It.key())}});
    return QJsonObject{
        {QStringLiteral("version"), FormatVersion},
        {QStringLiteral("account"), Account},
        {QStringLiteral("syncToken"), S.SyncToken},
        {QStringLiteral("items"), Items},
        {QStringLiteral("foreign"), Foreign},
        {QStringLiteral("lastSuccess"), S.LastSuccess.toString(Qt::ISODate)},
        {QStringLiteral("lastAttempt"), S.LastAttempt.toString(Qt::ISODate)},
        {QStringLiteral("lastError"), S.LastError},
        {QStringLiteral("lastNotices"), QJsonArray::fromStringList(S.LastNotices)},
    };
}

// Adds to the hashes and list of S without clearing them, so both callers pass a fresh SyncState;
// absent fields read as empty.
bool fromJson(const QJsonObject& O, SyncState* S) {
    if (O.value(QStringLiteral("version")).toInt() != FormatVersion)
        return false;
    const QJsonObject A = O.value(QStringLiteral("account")).toObject();
    S->Account.Server = A.value(QStringLiteral("server")).toString();
    S->Account.User = A.value(QStringLiteral("user")).toString();
    // An empty or missing calendar gives an empty QUrl, which SyncAccount::IsSet takes as no
    // account.
    S->Account.Calendar = QUrl(A.value(QStringLiteral("calendar")).toString());
    S->Account.CalendarName = A.value(QStringLiteral("calendarName")).toString();
    S->Account.SecretStore = A.value(QStringLiteral("secretStore")).toString();
    S->SyncToken = O.value(QStringLiteral("syncToken")).toString();
    const QJsonObject Items = O.value(QStringLiteral("items")).toObject();
    for (auto It = Items.constBegin(); It != Items.constEnd(); ++It) {
        const QJsonObject I = It.value().toObject();
        S->Items.insert(It.key(),
                        SyncItem{I.value(QStringLiteral("href")).toString(),
                                 I.value(QStringLiteral("etag")).toString().toUtf8(),
                                 I.value(QStringLiteral("digest")).toString().toLatin1()});
    }
    const QJsonObject Foreign = O.value(QStringLiteral("foreign")).toObject();
    for (auto It = Foreign.constBegin(); It != Foreign.constEnd(); ++It) {
        const QJsonObject F = It.value().toObject();
        S->Foreign.insert(It.key(), F.value(QStringLiteral("etag")).toString().toUtf8());
        S->ForeignUids.insert(It.key(), F.value(QStringLiteral("uid")).toString());
    }
    // An empty string gives an invalid QDateTime, the same unset time that toJson wrote as empty.
    S->LastSuccess =
        QDateTime::fromString(O.value(QStringLiteral("lastSuccess")).toString(), Qt::ISODate);
    S->LastAttempt =
        QDateTime::fromString(O.value(QStringLiteral("lastAttempt")).toString(), Qt::ISODate);
    S->LastError = O.value(QStringLiteral("lastError")).toString();
    for (const QJsonValue& V : O.value(QStringLiteral("lastNotices")).toArray())
        S->LastNotices << V.toString();
    return true;
}

} // namespace

namespace SyncFiles {
// Both files sit directly in DataDir, next to each other.
QString StatePath(const QString& DataDir) {
    return DataDir + QStringLiteral("/Sync.json");
}
QString PasswordPath(const QString& DataDir) {
    return DataDir + QStringLiteral("/SyncPassword");
}
} // namespace SyncFiles

StoreResult LoadSyncState(const QString& Path, SyncState* State) {
    *State = SyncState{};
    // A missing file succeeds with the freshly reset state, for example before any account is set
    // up.
    if (!QFileInfo::exists(Path))
        return {};
    try {
        const QByteArray Bytes = FileIO::ReadWholeFile(Path);
        QJsonParseError Error{};
        const QJsonDocument Document = QJsonDocument::fromJson(Bytes, &Error);
        // A parse error, a non-object document or a wrong version all reset State, so a
        // half-filled state is never handed back.
        if (Error.error != QJsonParseError::NoError || !Document.isObject() ||
            !fromJson(Document.object(), State)) {
            *State = SyncState{};
            return StoreResult::Failed(QStringLiteral("同步记录 %1 已损坏，无法读取（%2）")
                                           .arg(Path, Error.errorString()));
        }
    } catch (const FileError& E) {
        // Reading failed before parsing; State is already reset.
        return StoreResult::Failed(E.Message());
    }
    return {};
}

StoreResult SaveSyncState(const QString& Path, const SyncState& State) {
    try {
        // Creates the state's folder first, using FileIO's private-folder call.
        FileIO::MakePrivateDir(QFileInfo(Path).absolutePath());
        const QByteArray Bytes = QJsonDocument(toJson(State)).toJson(QJsonDocument::Indented);
        // Read back before it replaces the file: the same state must come out.
        SyncState Check;
        // Round trip: parse the new bytes, rebuild a state and serialize it again; anything but
        // identical bytes stops the save before the old file is touched.
        const QJsonDocument Back = QJsonDocument::fromJson(Bytes);
        if (!Back.isObject() || !fromJson(Back.object(), &Check) ||
            QJsonDocument(toJson(Check)).toJson(QJsonDocument::Indented) != Bytes)
            return StoreResult::Failed(
                QStringLiteral("同步记录 %1 写出后读回的内容不一致，未改动。").arg(Path));
        // Taken only after the check passes; the new file replaces the old one only once it is
        // complete on disk.
        FileIO::TFileLock Lock(Path);
        FileIO::WriteFileAtomically(Path, Bytes);
    } catch (const FileError& E) {
        return StoreResult::Failed(E.Message());
    }
    return {};
}
