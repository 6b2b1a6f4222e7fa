// A small CalDAV (RFC 4791) client for the sync: requests to one server with
// one user's credentials, the discovery of the user's calendars, and the
// reports the sync reads a calendar with.
//
// Every call blocks its thread until the answer is in (or the time limit is
// up), running a local event loop of its own QNetworkAccessManager: the sync
// runs on a thread of its own, and vorncal has nothing else to do meanwhile.
// No window ever waits on it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One answer. Status is the HTTP status, 0 when no answer came; Error then
// says why, in Chinese (the server could not be reached, did not answer in
// time, its certificate was refused, …).
struct DavReply {
    int Status = 0;
    QByteArray Body;
    QByteArray ETag;
    QByteArray Location;
    QString Error;
    bool Ok() const { return Status >= 200 && Status < 300; }
};

struct DavRequest {
    QByteArray Verb;
    QUrl Url;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
};

// A calendar collection as the server lists it.
struct DavCalendar {
    QUrl Url;
    QString Name; // its display name, or the last part of its path
    friend bool operator==(const DavCalendar&, const DavCalendar&) = default;
};

// One entry of a multistatus answer.
struct DavEntry {
    QString Href; // as the server gives it (a path)
    int Status = 200;
    QByteArray ETag;
    QByteArray CalendarData;
};

class TCalDavClient {
public:
    TCalDavClient(QString User, QString Password, int TimeoutMs = 30000);
    ~TCalDavClient();
    TCalDavClient(const TCalDavClient&) = delete;
    TCalDavClient& operator=(const TCalDavClient&) = delete;

    // One request; redirects are followed (keeping the verb, and the
    // credentials only on the same server).
    DavReply Send(const DavRequest& Request);
    // Several requests at once (a few connections in parallel); the answers
    // in the order of the requests.
    QList<DavReply> SendAll(const QList<DavRequest>& Requests);

    // The calendars of the user at Address: an address that is only a host
    // (or whose path is "/") is looked up through /.well-known/caldav (RFC
    // 6764); then the user's principal (current-user-principal), its
    // calendar-home-set and the calendar collections in it. An address that
    // is itself a calendar is listed first. Home is set to the calendar home.
    // nullopt with Why when the server refused or did not answer.
    std::optional<QList<DavCalendar>> Discover(const QUrl& Address, QUrl* Home, QString* Why);
    // Makes the calendar Name in Home (MKCALENDAR), for events.
    std::optional<DavCalendar> MakeCalendar(const QUrl& Home, const QString& Name, QString* Why);

    // The hrefs and ETags of every object of Calendar (PROPFIND, depth 1).
    std::optional<QList<DavEntry>> ListETags(const QUrl& Calendar, QString* Why);
    // What changed in Calendar since Token (RFC 6578 sync-collection; an
    // empty Token lists everything): entries with Status 404 were removed.
    // NewToken is the token to give next time. nullopt with Why on failure;
    // *TokenRefused is set when the server refused the token or does not
    // offer the report (then list the ETags instead).
    std::optional<QList<DavEntry>> SyncCollection(const QUrl& Calendar, const QString& Token,
                                                  QString* NewToken, bool* TokenRefused,
                                                  QString* Why);
    // The objects at Hrefs with their ETags (calendar-multiget).
    std::optional<QList<DavEntry>> MultiGet(const QUrl& Calendar, const QStringList& Hrefs,
                                            QString* Why);

    // Why a reply failed, in Chinese, for the user.
    static QString Describe(const DavReply& Reply, const QUrl& Url);

private:
    QNetworkAccessManager& manager();

    QByteArray FAuthorization;
    int FTimeoutMs;
    std::unique_ptr<QNetworkAccessManager> FManager;
};

// Parses a WebDAV multistatus body: per response its href, status, getetag
// and calendar-data; Properties also collects, per href, the other
// properties asked for (displayname, the hrefs inside current-user-principal
// and calendar-home-set, and "calendar" when resourcetype holds a calendar).
struct DavMultiStatus {
    QList<DavEntry> Entries;
    QHash<QString, QHash<QString, QString>> Properties;
    QString SyncToken;
    bool Ok = false;
};
DavMultiStatus ParseMultiStatus(const QByteArray& Body);

namespace CalDavTesting {
// Called just before each request goes out: lets tests stop the server in
// the middle of a sync. An empty function removes the hook.
void SetBeforeSendHook(std::function<void(const DavRequest&)> Hook);
// Called with each answer before it is looked at: lets tests play a server
// that answers differently (for example without ETags).
void SetAfterReplyHook(std::function<void(const DavRequest&, DavReply&)> Hook);
} // namespace CalDavTesting
