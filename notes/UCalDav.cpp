/*
 * Speaks CalDAV over HTTP. TCalDavClient builds PROPFIND, REPORT and MKCALENDAR requests, sends
 * them through one QNetworkAccessManager made on first use, and blocks in a local event loop until
 * the answers come, following redirects itself. Discover walks from a server address to the user's
 * principal, home set and event calendars. ListETags, SyncCollection and MultiGet list and fetch
 * the objects of one calendar. Each multistatus answer goes through ParseMultiStatus, which
 * flattens it into entries and per-href property maps, while two process-wide hooks set through
 * CalDavTesting see every request before it is sent and every reply before redirects are followed.
 */
#include "UCalDav.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Namespace URIs are compared against the reader's namespaceUri, so elements match whatever
// prefixes the server chose.
const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
// Counted per request: once a request has followed five redirects, a further redirect answer is
// returned to the caller as it came.
constexpr int MaxRedirects = 5;
constexpr int InFlight = 6; // connections QNetworkAccessManager opens to one server

// The content type of every PROPFIND, REPORT and MKCALENDAR body sent here.
const QByteArray XmlContent = QByteArrayLiteral("application/xml; charset=utf-8");

// Escapes text placed inside an XML element and encodes it as UTF-8, e.g. a display name "A & B"
// becomes "A &amp; B".
QByteArray xmlEscape(const QString& Text) {
    return Text.toHtmlEscaped().toUtf8();
}

// Takes the second word of the status line as the code; a line with fewer than two words, or with
// a non-numeric second word, gives 0.
int statusOf(const QString& Line) {
    // "HTTP/1.1 404 Not Found"
    const QStringList Parts = Line.simplified().split(u' ');
    return Parts.size() >= 2 ? Parts.at(1).toInt() : 0;
}

// An href may be a full URL or a path relative to the URL that was asked; both resolve against
// Base.
QUrl resolved(const QUrl& Base, const QString& Href) {
    return Base.resolved(QUrl(Href));
}

// A collection's URL ends with a slash, so that its members resolve inside it.
QUrl asCollection(QUrl Url) {
    QString Path = Url.path();
    if (!Path.endsWith(u'/'))
        Url.setPath(Path + u'/');
    return Url;
}

bool sameServer(const QUrl& A, const QUrl& B) {
    return A.scheme() == B.scheme() && A.host().compare(B.host(), Qt::CaseInsensitive) == 0 &&
           A.port(A.scheme() == QLatin1String("https") ? 443 : 80) ==
               B.port(B.scheme() == QLatin1String("https") ? 443 : 80);
}

// The property elements in Props must use the d and c prefixes declared here. Depth 0 asks about
// the URL alone, and Depth 1 also asks about its direct members.
DavRequest propfind(const QUrl& Url, int Depth, const QByteArray& Props) {
    DavRequest R;
    R.Verb = "PROPFIND";
    R.Url = Url;
    R.Body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>" +
             Props + "</d:prop></d:propfind>";
    R.Headers = {{"Depth", QByteArray::number(Depth)}, {"Content-Type", XmlContent}};
    return R;
}

// Only the XML declaration is added, so Body must declare its own namespaces.
DavRequest report(const QUrl& Url, int Depth, const QByteArray& Body) {
    DavRequest R;
    R.Verb = "REPORT";
    R.Url = Url;
    R.Body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Body;
    R.Headers = {{"Depth", QByteArray::number(Depth)}, {"Content-Type", XmlContent}};
    return R;
}

// Function-local statics, shared by every client in the process and empty until set.
std::function<void(const DavRequest&, DavReply&)>& afterReplyHook() {
    static std::function<void(const DavRequest&, DavReply&)> Hook;
    return Hook;
}

std::function<void(const DavRequest&)>& beforeSendHook() {
    static std::function<void(const DavRequest&)> Hook;
    return Hook;
}

// Joins the distinct messages of the SSL errors with "; " for the certificate refusal message.
QString sslText(const QList<QSslError>& Errors) {
    QStringList Lines;
    for (const QSslError& E : Errors)
        Lines << E.errorString();
    Lines.removeDuplicates();
    return Lines.join(QStringLiteral("; "));
}

} // namespace

// The header is built once. When user and password are both empty no Authorization is sent, and
// e.g. user "a" with password "b" gives "Basic " followed by the base64 of "a:b".
TCalDavClient::TCalDavClient(QString User, QString Password, int TimeoutMs)
    : FTimeoutMs(TimeoutMs) {
    if (!User.isEmpty() || !Password.isEmpty())
        FAuthorization = "Basic " + (User + u':' + Password).toUtf8().toBase64();
}

TCalDavClient::~TCalDavClient() = default;

QNetworkAccessManager& TCalDavClient::manager() {
    // Made on first use, in the thread that uses it.
    if (!FManager) {
        FManager = std::make_unique<QNetworkAccessManager>();
        // SendAll follows redirects itself, so it can count them and keep the credentials off
        // other servers.
        FManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *FManager;
}

// One request through SendAll; value(0) is its only reply.
DavReply TCalDavClient::Send(const DavRequest& Request) {
    return SendAll({Request}).value(0);
}

// At most InFlight requests run at a time, and the call blocks until all have finished. Each reply
// lands at its request's index, whatever order the answers come in.
QList<DavReply> TCalDavClient::SendAll(const QList<DavRequest>& Requests) {
    QList<DavReply> Replies(Requests.size());
    // Only the URL of Current[I] changes as redirects are followed; Requests keeps the first URL
    // for the same-server check.
    QList<DavRequest> Current = Requests; // the URL each stands at after redirects
    QList<int> Redirects(Requests.size(), 0);
    QEventLoop Loop;
    // Next is the index of the first request not yet started; Running counts the replies still
    // awaited.
    int Next = 0, Running = 0;

    // Held in a std::function so the finished handler can call it again, for a redirect or for the
    // next waiting request.
    std::function<void(int)> start = [&](int I) {
        const DavRequest& R = Current.at(I);
        if (beforeSendHook())
            beforeSendHook()(R);
        QNetworkRequest N(R.Url);
        N.setRawHeader("User-Agent", "vorncalendar");
        // Credentials go to the server the user named, never to another one
        // a redirect points at.
        if (!FAuthorization.isEmpty() && sameServer(R.Url, Requests.at(I).Url))
            N.setRawHeader("Authorization", FAuthorization);
        for (const auto& [Name, Value] : R.Headers)
            N.setRawHeader(Name, Value);
        // sendCustomRequest carries verbs such as PROPFIND, REPORT and MKCALENDAR, which have no
        // method of their own on the manager.
        QNetworkReply* Reply = manager().sendCustomRequest(N, R.Verb, R.Body);
        ++Running;
        // Shared with the handlers, so the finished handler can tell a timeout or a refused
        // certificate from other answers with status 0.
        auto SslErrors = std::make_shared<QString>();
        auto TimedOut = std::make_shared<bool>(false);
        // Parented to the reply, so the timer is deleted with it.
        auto* Timer = new QTimer(Reply);
        Timer->setSingleShot(true);
        QObject::connect(Timer, &QTimer::timeout, Reply, [Reply, TimedOut] {
            *TimedOut = true;
            Reply->abort();
        });
        // The timeout counts from the last sign of activity, not from the start: e.g. with 30000
        // ms, an answer that delivers a chunk every 10 s never times out.
        Timer->start(FTimeoutMs);
        // Any data that arrives keeps a slow but living answer going.
        QObject::connect(Reply, &QNetworkReply::downloadProgress, Timer,
                         [Timer, this] { Timer->start(FTimeoutMs); });
        QObject::connect(Reply, &QNetworkReply::uploadProgress, Timer,
                         [Timer, this] { Timer->start(FTimeoutMs); });
        // A certificate the system does not trust is refused: the errors are
        // not ignored, so the connection ends.
        QObject::connect(
            Reply, &QNetworkReply::sslErrors, Reply,
            [SslErrors](const QList<QSslError>& Errors) { *SslErrors = sslText(Errors); });
        QObject::connect(
            Reply, &QNetworkReply::finished, &Loop, [&, I, Reply, SslErrors, TimedOut] {
                --Running;
                DavReply& Out = Replies[I];
                // Reset first so that an earlier hop's Error, ETag or Location does not carry
                // over.
                Out = DavReply{};
                Out.Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                Out.Body = Reply->readAll();
                Out.ETag = Reply->rawHeader("ETag");
                Out.Location = Reply->rawHeader("Location");
                const QUrl Url = Current.at(I).Url;
                // Status 0 means no HTTP answer came. The cause is tested in a fixed order: a
                // timeout comes first because the abort it triggers would otherwise look like
                // another error; then a refused certificate, an unknown host, a refused
                // connection, a failed handshake, and anything else with Qt's error text.
                if (Out.Status == 0) {
                    if (*TimedOut)
                        Out.Error = QStringLiteral("服务器 %1 没有回应（等了 %2 秒）")
                                        .arg(Url.host())
                                        .arg(FTimeoutMs / 1000);
                    else if (!SslErrors->isEmpty())
                        Out.Error = QStringLiteral("服务器 %1 的证书不可信，已拒绝连接（%2）")
                                        .arg(Url.host(), *SslErrors);
                    else if (Reply->error() == QNetworkReply::HostNotFoundError)
                        Out.Error = QStringLiteral("找不到服务器 %1").arg(Url.host());
                    else if (Reply->error() == QNetworkReply::ConnectionRefusedError)
                        Out.Error =
                            QStringLiteral("无法连接服务器 %1（连接被拒绝）").arg(Url.authority());
                    else if (Reply->error() == QNetworkReply::SslHandshakeFailedError)
                        Out.Error = QStringLiteral("与服务器 %1 的加密连接失败（%2）")
                                        .arg(Url.host(), Reply->errorString());
                    else
                        Out.Error = QStringLiteral("无法连接服务器 %1（%2）")
                                        .arg(Url.authority(), Reply->errorString());
                }
                // deleteLater, because the reply is still emitting this signal.
                Reply->deleteLater();
                // The hook sees the reply before the redirect check and may change it, e.g. its
                // Status or Location.
                if (afterReplyHook())
                    afterReplyHook()(Current.at(I), Out);
                // A redirect needs one of these codes and a Location. The same verb and body go to
                // the new URL, 303 included.
                const bool Moved = Out.Status == 301 || Out.Status == 302 || Out.Status == 303 ||
                                   Out.Status == 307 || Out.Status == 308;
                if (Moved && !Out.Location.isEmpty() && Redirects[I] < MaxRedirects) {
                    ++Redirects[I];
                    Current[I].Url = Url.resolved(QUrl(QString::fromUtf8(Out.Location)));
                    // The redirect takes this request's own slot again; Running goes back to its
                    // count before this reply, and no waiting request starts.
                    start(I);
                    return;
                }
                // A finished request frees a slot for the next waiting one. The loop ends only
                // when none is waiting and none is running.
                if (Next < Current.size())
                    start(Next++);
                else if (Running == 0)
                    Loop.quit();
            });
    };
    // With no requests the loop would never be quit, so it is not entered.
    if (Requests.isEmpty())
        return Replies;
    // Starts up to InFlight requests; the rest begin one by one as earlier ones finish.
    while (Next < Requests.size() && Running < InFlight)
        start(Next++);
    Loop.exec();
    return Replies;
}

// Status 0 returns the network message SendAll already wrote. 401, 403, 404 and 507 have their own
// messages, any other 5xx gets a server-error message with its code, and every other code gets an
// unexpected-answer message with the code.
QString TCalDavClient::Describe(const DavReply& Reply, const QUrl& Url) {
    if (Reply.Status == 0)
        return Reply.Error;
    if (Reply.Status == 401)
        return QStringLiteral("服务器 %1 拒绝了登录：用户名或密码不对").arg(Url.host());
    if (Reply.Status == 403)
        return QStringLiteral("服务器 %1 不允许这样做（403，没有权限）").arg(Url.host());
    if (Reply.Status == 404)
        return QStringLiteral("服务器 %1 上没有 %2（404）").arg(Url.host(), Url.path());
    if (Reply.Status == 507)
        return QStringLiteral("服务器 %1 的空间不足（507）").arg(Url.host());
    if (Reply.Status >= 500)
        return QStringLiteral("服务器 %1 出错（%2）").arg(Url.host()).arg(Reply.Status);
    return QStringLiteral("服务器 %1 的回答出乎意料（%2）").arg(Url.host()).arg(Reply.Status);
}

// On success returns the calendars found, their URLs ending in a slash, and sets *Home to the
// home-set URL, or to an empty URL when only the first answer's calendars are known. On failure
// returns nullopt and sets *Why.
std::optional<QList<DavCalendar>> TCalDavClient::Discover(const QUrl& Given, QUrl* Home,
                                                          QString* Why) {
    QUrl Address = Given;
    if (Address.scheme().isEmpty())
        Address = QUrl(QStringLiteral("https://") + Given.toString());
    if (!Address.isValid() || Address.host().isEmpty()) {
        *Why = QStringLiteral("服务器地址“%1”无效").arg(Given.toString());
        return std::nullopt;
    }
    const QByteArray PrincipalProps =
        "<d:current-user-principal/><d:resourcetype/><d:displayname/><c:calendar-home-set/>";

    // The principal: from the address itself, or from the well-known place
    // where the address is only a host.
    QUrl Start = Address;
    if (Address.path().isEmpty() || Address.path() == QLatin1String("/"))
        Start = Address.resolved(QUrl(QStringLiteral("/.well-known/caldav")));
    DavRequest First = propfind(Start, 0, PrincipalProps);
    DavReply Reply = Send(First);
    // When the well-known place fails, the address itself is asked once, except after 401 (the
    // credentials were refused) and after status 0 (the server was not reached).
    if (!Reply.Ok() && Start != Address && Reply.Status != 401 && Reply.Status != 0) {
        Start = Address;
        First.Url = Address;
        Reply = Send(First);
    }
    // Only a 207 multistatus is usable. A reply that Ok() accepts but that is no 207 gets the
    // not-a-CalDAV-server message; any other reply gets Describe's message.
    if (Reply.Status != 207) {
        *Why = Reply.Ok() ? QStringLiteral("%1 不是 CalDAV 服务器").arg(Start.toString())
                          : Describe(Reply, Start);
        return std::nullopt;
    }
    DavMultiStatus Status = ParseMultiStatus(Reply.Body);
    QList<DavCalendar> Calendars;
    QUrl Principal;
    QUrl HomeSet;
    // The first answer may already describe a calendar, when the address pointed at one, and may
    // name the principal and the home set; every href resolves against the URL asked.
    for (auto It = Status.Properties.cbegin(); It != Status.Properties.cend(); ++It) {
        const QHash<QString, QString>& P = It.value();
        if (P.contains(QStringLiteral("calendar")))
            Calendars << DavCalendar{asCollection(resolved(Start, It.key())),
                                     P.value(QStringLiteral("displayname"))};
        if (P.contains(QStringLiteral("current-user-principal")))
            Principal = resolved(Start, P.value(QStringLiteral("current-user-principal")));
        if (P.contains(QStringLiteral("calendar-home-set")))
            HomeSet = resolved(Start, P.value(QStringLiteral("calendar-home-set")));
    }
    // With no home set in the first answer, a second PROPFIND asks the principal for it.
    if (HomeSet.isEmpty() && Principal.isValid() && !Principal.isEmpty()) {
        Reply = Send(propfind(Principal, 0, "<c:calendar-home-set/>"));
        if (Reply.Status != 207) {
            *Why = Describe(Reply, Principal);
            return std::nullopt;
        }
        Status = ParseMultiStatus(Reply.Body);
        for (auto It = Status.Properties.cbegin(); It != Status.Properties.cend(); ++It)
            if (It.value().contains(QStringLiteral("calendar-home-set")))
                HomeSet =
                    resolved(Principal, It.value().value(QStringLiteral("calendar-home-set")));
    }
    // With no home set anywhere, the calendars from the first answer are still returned when there
    // are any.
    if (HomeSet.isEmpty()) {
        if (!Calendars.isEmpty()) {
            *Home = QUrl();
            return Calendars;
        }
        *Why = QStringLiteral("服务器 %1 没有告诉这个用户的日历在哪里（calendar-home-set）")
                   .arg(Address.host());
        return std::nullopt;
    }
    HomeSet = asCollection(HomeSet);
    *Home = HomeSet;
    // Depth 1 lists the home set and its direct members; only members whose resourcetype says
    // calendar are kept below.
    Reply = Send(propfind(
        HomeSet, 1, "<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>"));
    if (Reply.Status != 207) {
        *Why = Describe(Reply, HomeSet);
        return std::nullopt;
    }
    Status = ParseMultiStatus(Reply.Body);
    QList<DavCalendar> InHome;
    for (auto It = Status.Properties.cbegin(); It != Status.Properties.cend(); ++It) {
        const QHash<QString, QString>& P = It.value();
        if (!P.contains(QStringLiteral("calendar")))
            continue;
        // A collection that declares its kinds of objects must take events.
        const QString Kinds = P.value(QStringLiteral("components"));
        // e.g. components "VTODO" is skipped, while "VEVENT VTODO" and an empty set are kept.
        if (!Kinds.isEmpty() && !Kinds.split(u' ').contains(QStringLiteral("VEVENT")))
            continue;
        QUrl Url = asCollection(resolved(HomeSet, It.key()));
        QString Name = P.value(QStringLiteral("displayname"));
        // A calendar without a display name is named by the last segment of its path: since the
        // path ends with a slash, "/cal/work/" gives "work".
        if (Name.isEmpty())
            Name = Url.path().section(u'/', -2, -2);
        InHome << DavCalendar{Url, Name};
    }
    // Sorted by URL, so the order does not depend on the hash's iteration order.
    std::sort(InHome.begin(), InHome.end(),
              [](const DavCalendar& A, const DavCalendar& B) { return A.Url < B.Url; });
    // Calendars from the first answer keep their place and take the home set's name for the same
    // URL; the rest are appended, so no home-set calendar is added a second time.
    for (const DavCalendar& C : std::as_const(InHome)) {
        bool Listed = false;
        for (DavCalendar& Had : Calendars)
            if (Had.Url == C.Url) {
                Had.Name = C.Name;
                Listed = true;
            }
        if (!Listed)
            Calendars << C;
    }
    return Calendars;
}

// Creates an event calendar under Home with display name Name and returns its URL and name, or
// nullopt with *Why.
std::optional<DavCalendar> TCalDavClient::MakeCalendar(const QUrl& Home, const QString& Name,
                                                       QString* Why) {
    // A fresh name for the collection's path; the user sees its display name.
    const QString Path = QStringLiteral("vorncalendar-%1/")
                             .arg(QString::number(QDateTime::currentMSecsSinceEpoch(), 36));
    DavRequest R;
    R.Verb = "MKCALENDAR";
    // The path segment is the current time in milliseconds written in base 36, set under Home; its
    // trailing slash makes the URL a collection.
    R.Url = asCollection(Home).resolved(QUrl(Path));
    R.Body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
             "<d:set><d:prop><d:displayname>" +
             xmlEscape(Name) +
             "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
             "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    R.Headers = {{"Content-Type", XmlContent}};
    const DavReply Reply = Send(R);
    if (!Reply.Ok()) {
        *Why = QStringLiteral("无法新建日历“%1”：%2").arg(Name, Describe(Reply, R.Url));
        return std::nullopt;
    }
    return DavCalendar{R.Url, Name};
}

// Lists each object of the calendar with its ETag through a Depth 1 PROPFIND; returns nullopt with
// *Why when the answer is no 207.
std::optional<QList<DavEntry>> TCalDavClient::ListETags(const QUrl& Calendar, QString* Why) {
    const DavReply Reply =
        Send(propfind(asCollection(Calendar), 1, "<d:getetag/><d:resourcetype/>"));
    if (Reply.Status != 207) {
        *Why = Describe(Reply, Calendar);
        return std::nullopt;
    }
    const DavMultiStatus Status = ParseMultiStatus(Reply.Body);
    // Compared by path, so that an href given as a path or as a full URL both match the calendar
    // itself.
    const QString Self = asCollection(Calendar).path();
    QList<DavEntry> Entries;
    for (const DavEntry& E : Status.Entries) {
        // The collection itself and any sub-collection are no objects.
        if (QUrl(E.Href).path() == Self || E.Href.endsWith(u'/'))
            continue;
        Entries << E;
    }
    return Entries;
}

// Asks for the changes since Token with a sync-collection REPORT. On success *NewToken takes the
// server's new token, and the entries come as the server lists them, each with its own status and
// ETag.
std::optional<QList<DavEntry>> TCalDavClient::SyncCollection(const QUrl& Calendar,
                                                             const QString& Token,
                                                             QString* NewToken, bool* TokenRefused,
                                                             QString* Why) {
    *TokenRefused = false;
    const DavReply Reply =
        Send(report(asCollection(Calendar), 0,
                    "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlEscape(Token) +
                        "</d:sync-token><d:sync-level>1</d:sync-level>"
                        "<d:prop><d:getetag/></d:prop></d:sync-collection>"));
    // *TokenRefused marks the codes listed here, where the token or the report itself was refused,
    // apart from other failures such as 401 or 500.
    if (Reply.Status != 207) {
        // A token the server no longer knows (403/409 valid-sync-token), or
        // no such report at all (400, 403, 405, 501).
        if (Reply.Status == 400 || Reply.Status == 403 || Reply.Status == 405 ||
            Reply.Status == 409 || Reply.Status == 412 || Reply.Status == 501 ||
            Reply.Status == 415)
            *TokenRefused = true;
        *Why = Describe(Reply, Calendar);
        return std::nullopt;
    }
    const DavMultiStatus Status = ParseMultiStatus(Reply.Body);
    // A 207 that does not parse as a multistatus, or that carries no new token, counts as refused
    // too, since there is no token to go on from.
    if (!Status.Ok || Status.SyncToken.isEmpty()) {
        *TokenRefused = true;
        *Why = QStringLiteral("服务器的同步报告不完整");
        return std::nullopt;
    }
    *NewToken = Status.SyncToken;
    const QString Self = asCollection(Calendar).path();
    QList<DavEntry> Entries;
    for (const DavEntry& E : Status.Entries)
        if (QUrl(E.Href).path() != Self && !E.Href.endsWith(u'/'))
            Entries << E;
    return Entries;
}

// Fetches the ETags and calendar data of the given objects in one calendar-multiget REPORT; each
// href is sent as given, escaped for XML.
std::optional<QList<DavEntry>> TCalDavClient::MultiGet(const QUrl& Calendar,
                                                       const QStringList& Hrefs, QString* Why) {
    QByteArray Body = "<c:calendar-multiget xmlns:d=\"DAV:\" "
                      "xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                      "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    for (const QString& Href : Hrefs)
        Body += "<d:href>" + xmlEscape(Href) + "</d:href>";
    Body += "</c:calendar-multiget>";
    const DavReply Reply = Send(report(asCollection(Calendar), 1, Body));
    if (Reply.Status != 207) {
        *Why = Describe(Reply, Calendar);
        return std::nullopt;
    }
    const DavMultiStatus Status = ParseMultiStatus(Reply.Body);
    if (!Status.Ok) {
        *Why = QStringLiteral("服务器 %1 的回答读不懂").arg(Calendar.host());
        return std::nullopt;
    }
    return Status.Entries;
}

// Entries come in document order, and Properties are keyed by href. Only propstat blocks with a
// 2xx status give their ETag, calendar data and properties, so a property reported with 404 is
// absent. Ok is false when no DAV multistatus element was seen or the XML has an error, a body cut
// off before its end included.
DavMultiStatus ParseMultiStatus(const QByteArray& Body) {
    DavMultiStatus Out;
    QXmlStreamReader X(Body);
    // Where the reader stands: response > propstat > prop > property.
    DavEntry Entry;
    QHash<QString, QString> Props, PropstatProps;
    bool InResponse = false, InPropstat = false, InProp = false;
    // A propstat without a status of its own counts as 200.
    int PropstatStatus = 200;
    QByteArray PropstatETag, PropstatData;
    // Non-empty while inside a property whose value lies in child elements.
    QString Property; // the property element being read
    bool SawMultiStatus = false;

    while (!X.atEnd()) {
        X.readNext();
        if (X.isStartElement()) {
            const QString Ns = X.namespaceUri().toString();
            const QString Name = X.name().toString();
            if (Ns == Dav && Name == QLatin1String("multistatus")) {
                SawMultiStatus = true;
            } else if (Ns == Dav && Name == QLatin1String("response")) {
                InResponse = true;
                Entry = DavEntry{};
                Props.clear();
            } else if (InResponse && !InPropstat && Ns == Dav && Name == QLatin1String("href")) {
                // The response's own href and status, not those inside a propstat.
                Entry.Href = X.readElementText().trimmed();
            } else if (InResponse && !InPropstat && Ns == Dav && Name == QLatin1String("status")) {
                Entry.Status = statusOf(X.readElementText());
            } else if (InResponse && Ns == Dav && Name == QLatin1String("propstat")) {
                InPropstat = true;
                PropstatStatus = 200;
                PropstatProps.clear();
                PropstatETag.clear();
                PropstatData.clear();
            } else if (InPropstat && !InProp && Ns == Dav && Name == QLatin1String("prop")) {
                InProp = true;
            } else if (InPropstat && !InProp && Ns == Dav && Name == QLatin1String("status")) {
                PropstatStatus = statusOf(X.readElementText());
            } else if (InProp && Property.isEmpty()) {
                if (Ns == Dav && Name == QLatin1String("getetag")) {
                    PropstatETag = X.readElementText().trimmed().toUtf8();
                } else if (Ns == CalDav && Name == QLatin1String("calendar-data")) {
                    PropstatData = X.readElementText().toUtf8();
                } else if (Ns == Dav && Name == QLatin1String("displayname")) {
                    PropstatProps.insert(QStringLiteral("displayname"),
                                         X.readElementText().trimmed());
                } else {
                    Property = Name; // resourcetype, principal, home set, component set
                }
            } else if (!Property.isEmpty()) {
                // Inside a remembered property: a calendar element under resourcetype marks a
                // calendar, an href gives the property's value (e.g. the principal or home-set
                // URL), and each comp of the component set adds its name uppercased, giving e.g.
                // "VEVENT VTODO".
                if (Property == QLatin1String("resourcetype") && Ns == CalDav &&
                    Name == QLatin1String("calendar"))
                    PropstatProps.insert(QStringLiteral("calendar"), QStringLiteral("1"));
                else if (Ns == Dav && Name == QLatin1String("href"))
                    PropstatProps.insert(Property, X.readElementText().trimmed());
                else if (Property == QLatin1String("supported-calendar-component-set") &&
                         Name == QLatin1String("comp")) {
                    QString& Kinds = PropstatProps[QStringLiteral("components")];
                    Kinds += (Kinds.isEmpty() ? QString() : QStringLiteral(" ")) +
                             X.attributes().value(QStringLiteral("name")).toString().toUpper();
                }
            } else if (!InResponse && Ns == Dav && Name == QLatin1String("sync-token")) {
                // The sync token stands outside any response, at the multistatus level.
                Out.SyncToken = X.readElementText().trimmed();
            }
        } else if (X.isEndElement()) {
            const QString Ns = X.namespaceUri().toString();
            const QString Name = X.name().toString();
            // The remembered property ends when an element of its name closes.
            if (!Property.isEmpty() && Name == Property) {
                Property.clear();
            } else if (InProp && Ns == Dav && Name == QLatin1String("prop")) {
                InProp = false;
            } else if (InPropstat && Ns == Dav && Name == QLatin1String("propstat")) {
                InPropstat = false;
                // What a failed propstat reported, e.g. 404 for a property the server lacks, is
                // dropped.
                if (PropstatStatus >= 200 && PropstatStatus < 300) {
                    if (!PropstatETag.isEmpty())
                        Entry.ETag = PropstatETag;
                    if (!PropstatData.isEmpty())
                        Entry.CalendarData = PropstatData;
                    for (auto It = PropstatProps.cbegin(); It != PropstatProps.cend(); ++It)
                        Props.insert(It.key(), It.value());
                }
            } else if (InResponse && Ns == Dav && Name == QLatin1String("response")) {
                InResponse = false;
                // A response without an href is left out of both Entries and Properties; responses
                // with the same href merge their properties, and a later value wins.
                if (!Entry.Href.isEmpty()) {
                    Out.Entries << Entry;
                    QHash<QString, QString>& Into = Out.Properties[Entry.Href];
                    for (auto It = Props.cbegin(); It != Props.cend(); ++It)
                        Into.insert(It.key(), It.value());
                }
            }
        }
    }
    Out.Ok = SawMultiStatus && !X.hasError();
    return Out;
}

// Replaces the hook for every client in the process; an empty function turns it off.
void CalDavTesting::SetBeforeSendHook(std::function<void(const DavRequest&)> Hook) {
    beforeSendHook() = std::move(Hook);
}

void CalDavTesting::SetAfterReplyHook(std::function<void(const DavRequest&, DavReply&)> Hook) {
    afterReplyHook() = std::move(Hook);
}
