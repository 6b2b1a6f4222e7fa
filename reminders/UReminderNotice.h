// Tells the desktop that a reminder has come due, so that it is seen even on
// another workspace: once per reminder, not on every tick of its minute.
#pragma once

#include "UNoteAlarms.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TReminderNotice {
public:
    // Shows one notification with a summary and a body.
    using Sender = std::function<void(const QString& Summary, const QString& Body)>;

    explicit TReminderNotice(Sender Send);

    // Where set, a reminder is sent through this one, which also knows the
    // reminder (to offer putting it off); everything else through Send.
    using ReminderSender =
        std::function<void(const TNoteAlarm& Alarm, const QString& Summary, const QString& Body)>;
    void SetReminderSender(ReminderSender Send) { FSendReminder = std::move(Send); }

    // Sends the notification for Alarm unless this reminder has been
    // announced before: the same note (by its identity where it has one,
    // else by its title and content) at the same time. Returns whether it
    // sent one. Late says that its minute had passed before it could be
    // told. The reminders of days before today are forgotten, as they can
    // never come due again.
    bool NotifyOnce(const TNoteAlarm& Alarm, bool Late = false);
    // Whether this reminder was told already.
    bool Announced(const TNoteAlarm& Alarm) const;
    // How many reminders are remembered as told.
    qsizetype RememberedCount() const { return FAnnounced.size(); }

    // Sends a notification that is not a reminder (the notes file cannot be
    // read, say).
    void Tell(const QString& Summary, const QString& Body);

    // The note's title; the body gives its time and its content, and says
    // when the reminder comes late.
    static QString Summary(const TNoteAlarm& Alarm);
    static QString Body(const TNoteAlarm& Alarm, bool Late = false);

private:
    Sender FSend;
    ReminderSender FSendReminder;
    // The reminders told, each with the day of its minute.
    QHash<QString, QDate> FAnnounced;
    QDate FForgotBefore;
};

// The key of the notification action that puts a reminder off, and its text.
inline const QString PutOffActionKey = QStringLiteral("put-off");
inline const QString PutOffActionText = QStringLiteral("稍后提醒");

// Sends a notification through org.freedesktop.Notifications on the session
// bus, without waiting for the answer. When the service is missing or
// answers with an error, Fallback is called with the same texts (the tray
// icon's message balloon).
// Actions are pairs of key and text; OnAction is called with the key of the
// one the user chose (while the program runs).
void SendDesktopNotification(const QString& Summary, const QString& Body,
                             std::function<void(const QString&, const QString&)> Fallback,
                             const QStringList& Actions = {},
                             std::function<void(const QString& Key)> OnAction = {});

// Listens for the notification service's ActionInvoked and NotificationClosed
// signals and calls the action of the notification they name.
class TNotificationActions : public QObject {
    Q_OBJECT
public:
    static TNotificationActions& Instance();
    void Watch(uint Id, std::function<void(const QString&)> OnAction);

public slots:
    void ActionInvoked(uint Id, const QString& Key);
    void NotificationClosed(uint Id, uint Reason);

private:
    TNotificationActions();
    QHash<uint, std::function<void(const QString&)>> FActions;
};
