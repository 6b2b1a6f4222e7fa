/*
 * Sends reminders as desktop notifications and makes sure each one is told only once.
 * TReminderNotice builds a key for each reminder and remembers it together with the day of its
 * minute. It then passes the summary and body to whichever sender was set. SendDesktopNotification
 * calls Notify on the session bus without blocking, and uses the fallback when the bus or the
 * service fails. TNotificationActions is a single listener for the whole process: it maps the ids
 * that Notify returns to callbacks and drops each mapping once an action is chosen or the
 * notification closes.
 */
#include "UReminderNotice.h"

#include "UClock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

TReminderNotice::TReminderNotice(Sender Send) : FSend(std::move(Send)) {}

namespace {
// For example, a note at "09:00" with uid "a1" gives the key "09:00\nuid:a1". Once the note is put
// off, the ISO time of the new minute is appended, so the put-off reminder is not found among the
// ones already told.
QString keyOf(const TNoteAlarm& Alarm) {
    // Two notes of the same title and minute are two reminders: a note is
    // known by its identity, or, without one, by its title and content. A
    // repeating note has one identity for all its days; its time text tells
    // the days apart. A reminder put off is told again at its new minute.
    QString key = Alarm.Time + QChar(u'\n');
    if (!Alarm.Uid.isEmpty())
        key += QStringLiteral("uid:") + Alarm.Uid;
    else
        key += Alarm.Title + QChar(u'\n') + Alarm.Content;
    if (Alarm.PutOffTo.isValid())
        key += QChar(u'\n') + Alarm.PutOffTo.toString(Qt::ISODate);
    return key;
}
} // namespace

bool TReminderNotice::Announced(const TNoteAlarm& Alarm) const {
    return FAnnounced.contains(keyOf(Alarm));
}

bool TReminderNotice::NotifyOnce(const TNoteAlarm& Alarm, bool Late) {
    const QString key = keyOf(Alarm);
    if (FAnnounced.contains(key)) {
        return false;
    }
    // Once a day, the reminders of earlier days are let go.
    const QDate today = Clock::Now().date();
    // The sweep runs at most once per date, on the first new reminder of that date. Entries dated
    // before today are erased; entries for today or later stay.
    if (FForgotBefore != today) {
        FForgotBefore = today;
        for (auto it = FAnnounced.begin(); it != FAnnounced.end();) {
            if (it.value() < today)
                it = FAnnounced.erase(it);
            else
                ++it;
        }
    }
    const QDateTime fire = Alarm.FireAt();
    // The date stored is the day of the reminder's fire time, or today when FireAt is invalid, so
    // the sweep on a later day can drop it. The key is stored before anything is sent.
    FAnnounced.insert(key, fire.isValid() ? fire.date() : today);
    // The reminder sender wins when both senders are set; when neither is set the reminder is
    // still marked as told.
    if (FSendReminder)
        FSendReminder(Alarm, Summary(Alarm), Body(Alarm, Late));
    else if (FSend)
        FSend(Summary(Alarm), Body(Alarm, Late));
    return true;
}

void TReminderNotice::Tell(const QString& Summary, const QString& Body) {
    // Tell never uses the reminder sender and stores no key, so the same message can be told any
    // number of times.
    if (FSend) {
        FSend(Summary, Body);
    }
}

QString TReminderNotice::Summary(const TNoteAlarm& Alarm) {
    return Alarm.Title;
}

QString TReminderNotice::Body(const TNoteAlarm& Alarm, bool Late) {
    QString body = QStringLiteral("便签提醒：%1").arg(Alarm.Time);
    if (Late)
        body += QStringLiteral("（已过时，刚才没能及时提醒）");
    if (!Alarm.Content.isEmpty())
        body += QLatin1Char('\n') + Alarm.Content;
    return body;
}

TNotificationActions& TNotificationActions::Instance() {
    // The instance is created on the first call, which is thread-safe as a function-local static.
    // It is never deleted, so it stays connected to the bus until the process exits.
    static TNotificationActions* actions = new TNotificationActions;
    return *actions;
}

TNotificationActions::TNotificationActions() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString iface = QStringLiteral("org.freedesktop.Notifications");
    // An empty service name matches the signal from any sender on that path and interface,
    // whatever unique bus name the notification service has.
    bus.connect(QString(), path, iface, QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(QString(), path, iface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
}

void TNotificationActions::Watch(uint Id, std::function<void(const QString&)> OnAction) {
    FActions.insert(Id, std::move(OnAction));
}

void TNotificationActions::ActionInvoked(uint Id, const QString& Key) {
    // Ids that were never registered are ignored: other programs' notifications, and ours sent
    // without OnAction or whose reply has not come yet.
    const auto found = FActions.constFind(Id);
    if (found == FActions.constEnd())
        return;
    // The callback is copied out first because remove destroys the stored function. The entry is
    // gone before the call, so a second ActionInvoked for the same id does nothing.
    const auto action = *found;
    // One choice per notification.
    FActions.remove(Id);
    if (action)
        action(Key);
}

void TNotificationActions::NotificationClosed(uint Id, uint /*Reason*/) {
    FActions.remove(Id);
}

void SendDesktopNotification(const QString& Summary, const QString& Body,
                             std::function<void(const QString&, const QString&)> Fallback,
                             const QStringList& Actions,
                             std::function<void(const QString& Key)> OnAction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus at all, the fallback runs at once and nothing is sent.
    if (!bus.isConnected()) {
        if (Fallback) {
            Fallback(Summary, Body);
        }
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Urgency 1 is "normal" in the notification specification; the value must be a byte.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // The desktop file's name, so that the desktop ties the notification to
    // the program (its icon, its settings).
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.vorn.vorncalendar"));
    // These are Notify's arguments in order: application name, replaces-id 0 (a new notification),
    // icon name, summary, body, actions, hints, and timeout -1 (the server's default).
    call << QStringLiteral("万年历") << uint(0) << QStringLiteral("vorncalendar") << Summary << Body
         << Actions << hints << int(-1);
    if (OnAction)
        TNotificationActions::Instance(); // listening before the answer comes
    // The call times out after 5000 ms. The lambda runs on the event loop once the reply or an
    // error arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [Summary, Body, Fallback, OnAction](QDBusPendingCallWatcher* Done) {
                         QDBusPendingReply<uint> reply = *Done;
                         if (reply.isError()) {
                             if (Fallback)
                                 Fallback(Summary, Body);
                         } else if (OnAction) {
                             // The value of the reply is the id that the service gave the
                             // notification; the action is keyed by it.
                             TNotificationActions::Instance().Watch(reply.value(), OnAction);
                         }
                         // deleteLater, not delete, because the watcher is the object whose signal
                         // is being handled.
                         Done->deleteLater();
                     });
}
