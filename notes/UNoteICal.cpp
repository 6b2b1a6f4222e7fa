/*
 * Turns notes into iCalendar text and iCalendar text back into notes, using libical. On export,
 * noteEvent makes one VEVENT per note: a start and end, a rule from recurrenceText, RDATEs for
 * lunar repeats and a VALARM for a reminder. A calendar gets the local VTIMEZONE only when one of
 * its events has a clock time. On import, parse and calendarsOf find the events, and readEvent
 * turns each into an ICalNote plus problem lines. ImportICalendar then matches those notes to the
 * book by UID, or by day and texts, and writes them through EditNotes. Every entry point calls
 * keepErrorsNonFatal before it uses libical.
 */
#include "UNoteICal.h"

#include "UCalendar.h"
#include "UClock.h"
#include "UNotesFile.h"
#include "UXmlDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace {

// Lets a Component own a libical tree: icalcomponent_free frees the component with every child
// added to it, on any return path.
struct ComponentFree {
    void operator()(icalcomponent* C) const { icalcomponent_free(C); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

const char ProdId[] = "-//VORN//VORNCalendar notes//ZH";
// The time text of a note whose text is not the usual "yyyy-MM-dd hh:mm" of
// its own day, so that it comes back as it was.
const char TimeTextProperty[] = "X-VORN-TIME-TEXT";
// Where an export for clients that do not know RSCALE keeps a lunar rule.
const char LunarRuleProperty[] = "X-VORN-LUNAR-RRULE";
// How far ahead a lunar repeat's days are written out as RDATEs.
constexpr int LunarDatesYears = 10;
// Larger files are refused before they are parsed.
constexpr qsizetype MaxIcsBytes = 64 * 1024 * 1024;
// An event lasts this long where a client needs an end.
constexpr int EventMinutes = 30;

// The time text a note usually has. A note whose text is exactly its day and clock in this form
// needs no TimeTextProperty on export.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm");

// libical getters give null for a missing value; this maps it to a null QString, so callers only
// test isEmpty.
QString fromIcal(const char* Text) {
    return Text ? QString::fromUtf8(Text) : QString();
}

// The notes' names for the namespace of the identities made up from a
// note's day and texts (notes that have none of their own yet).
const QUuid& derivedNamespace() {
    // Fixed, so a note without an identity gets the same derived UID on every run and every
    // machine; a different namespace would give every such note new UIDs.
    static const QUuid Namespace(QStringLiteral("8d3c6f0e-4a51-5b7e-9f2d-1c0b7a6e5d43"));
    return Namespace;
}

// A stable identity for a note that has none: the same note (day, title,
// time, and which of its kind it is on that day) always gets the same one.
QString derivedUid(const TBookNote& Note, int Ordinal) {
    // The key joins the day node, each text and the ordinal with newlines. Two identical notes on
    // one day node differ only by Ordinal (0, 1, …, counted by the caller). A version 5 UUID is a
    // hash of the key, so the same key always gives the same UID.
    QByteArray Key = Note.DayNode.toUtf8();
    for (const QString& Text : Note.Texts)
        Key += '\n' + Text.toUtf8();
    Key += '\n' + QByteArray::number(Ordinal);
    return QUuid::createUuidV5(derivedNamespace(), Key).toString(QUuid::WithoutBraces);
}

// The local zone as libical knows it, or null (times are then floating).
icaltimezone* localZone() {
    // With no system zone id, timed events are written floating, with no TZID.
    const QByteArray Id = QTimeZone::systemTimeZoneId();
    if (Id.isEmpty())
        return nullptr;
    // Null when libical has no built-in zone of that id; callers then write floating times.
    return icaltimezone_get_builtin_timezone(Id.constData());
}

// The TZID written for the local zone: its location ("Asia/Shanghai"), which
// every client knows, rather than libical's own prefixed name.
QByteArray zoneName(icaltimezone* Zone) {
    // Falls back on libical's TZID when the zone has no location.
    const char* Location = icaltimezone_get_location(Zone);
    return Location ? QByteArray(Location) : QByteArray(icaltimezone_get_tzid(Zone));
}

icaltimetype toIcal(const QDate& Day, const QTime& Time) {
    // A null time has no zone, so the value is floating until setTzid adds a TZID parameter.
    // Seconds are set to 0 because notes keep minutes only.
    icaltimetype T = icaltime_null_time();
    T.year = Day.year();
    T.month = Day.month();
    T.day = Day.day();
    if (Time.isValid()) {
        T.hour = Time.hour();
        T.minute = Time.minute();
        T.second = 0;
        T.is_date = 0;
    } else {
        // An invalid Time makes a DATE value, which is how a note without a clock is written.
        T.is_date = 1;
    }
    return T;
}

// An empty Tzid leaves the value floating or a plain date; callers pass an empty one for notes
// without a clock or without a known zone.
void setTzid(icalproperty* Property, const QByteArray& Tzid) {
    if (!Tzid.isEmpty())
        icalproperty_add_parameter(Property, icalparameter_new_tzid(Tzid.constData()));
}

QString recurrenceText(const NoteExtras& Extras, const QDate& First, const QTime& Time,
                       icaltimezone* Zone) {
    QString Rule;
    switch (Extras.Repeat) {
    case NoteRepeat::None:
        return QString();
    case NoteRepeat::Daily:
        Rule = QStringLiteral("FREQ=DAILY");
        break;
    case NoteRepeat::Weekly:
        Rule = QStringLiteral("FREQ=WEEKLY");
        break;
    case NoteRepeat::Monthly:
        // Days up to the 28th exist in every month, so the plain day works.
        if (First.day() <= 28) {
            Rule = QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1").arg(First.day());
        } else {
            // The day, or the month's last day where it is shorter: the last
            // of the days from the 28th to the note's day that the month has.
            QStringList Days;
            // For a note on the 30th this writes BYMONTHDAY=28,29,30;BYSETPOS=-1: February of a
            // common year has only 28 of these, so the last is the 28th, and April has all three,
            // so it is the 30th.
            for (int D = 28; D <= First.day(); ++D)
                Days << QString::number(D);
            Rule = QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1;BYSETPOS=-1").arg(Days.join(u','));
        }
        break;
    case NoteRepeat::Yearly:
        // BYMONTHDAY=-1 is the 29th in a leap year and the 28th otherwise; a plain FREQ=YEARLY on
        // 29 February would only hit leap years.
        if (First.month() == 2 && First.day() == 29)
            // 29 February, and 28 February in a common year: February's last day.
            Rule = QStringLiteral("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1");
        else
            Rule = QStringLiteral("FREQ=YEARLY");
        break;
    case NoteRepeat::LunarYearly: {
        // RFC 7529: the lunar month and day in the Chinese calendar. A day
        // of a leap month repeats in the ordinary month of its number, so the
        // month is written without "L"; a 30th falls back on the 29th where
        // the month is short (SKIP=BACKWARD).
        int Month = 1, Day = 1;
        // Outside the lunar tables the rule falls back on lunar month 1, day 1.
        if (First.year() >= FirstLunarYear && First.year() <= LastLunarYear) {
            const LunarDate Lunar = GregorianToLunar(First.year(), First.month(), First.day());
            Month = Lunar.Month;
            Day = Lunar.Day;
        }
        Rule = QStringLiteral("RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=%1;BYMONTHDAY=%2")
                   .arg(Month)
                   .arg(Day);
        if (Day == 30)
            Rule += QStringLiteral(";SKIP=BACKWARD");
        break;
    }
    }
    // Until is a day. It becomes a DATE for a note without a clock, UTC for a zoned start and
    // floating otherwise. For example, with 09:00 in Asia/Shanghai (UTC+8), the UNTIL is 01:00Z on
    // the Until day.
    if (Extras.Until.isValid()) {
        // The end is the last day's start: in UTC where the start has a zone
        // (as RFC 5545 asks), floating or a date where the start is.
        if (!Time.isValid()) {
            Rule += QStringLiteral(";UNTIL=") + Extras.Until.toString(QStringLiteral("yyyyMMdd"));
        } else if (Zone) {
            icaltimetype End = toIcal(Extras.Until, Time);
            // End's fields are read as a time in Zone and turned into seconds since the epoch.
            const time_t Secs = icaltime_as_timet_with_zone(End, Zone);
            const QDateTime At = QDateTime::fromSecsSinceEpoch(Secs, QTimeZone::utc());
            Rule += QStringLiteral(";UNTIL=") + At.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        } else {
            Rule += QStringLiteral(";UNTIL=") +
                    QDateTime(Extras.Until, Time).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        }
    }
    return Rule;
}

icalproperty* ruleProperty(const QString& Rule) {
    const QByteArray Text = Rule.toUtf8();
    // The rscale test catches a parse that keeps the frequency but drops RSCALE. That would turn
    // the lunar month and day into a Gregorian yearly rule on the same numbers.
    const icalrecurrencetype Recur = icalrecurrencetype_from_string(Text.constData());
    if (Recur.freq != ICAL_NO_RECURRENCE &&
        (!Rule.startsWith(QLatin1String("RSCALE")) || Recur.rscale))
        return icalproperty_new_rrule(Recur);
    // A libical that does not know a part of the rule (RSCALE without ICU):
    // the property is written as text.
    return icalproperty_new_from_string(("RRULE:" + Text).constData());
}

// One note as a VEVENT, with Uid where the note has no identity.
icalcomponent* noteEvent(const TBookNote& Note, const QString& Uid, icaltimezone* Zone,
                         ICalLunarRules Lunar) {
    // The caller owns the returned event and adds it to a calendar. The note's own UID is used
    // where it has one, and Uid only otherwise.
    icalcomponent* Event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QString Id = Note.Extras.Uid.isEmpty() ? Uid : Note.Extras.Uid;
    icalcomponent_add_property(Event, icalproperty_new_uid(Id.toUtf8().constData()));
    // DTSTAMP is the moment of export in UTC with seconds, so two exports of one note differ here.
    const QDateTime Now = Clock::Now().toUTC();
    icaltimetype Stamp = toIcal(Now.date(), Now.time());
    Stamp.second = Now.time().second();
    Stamp.zone = icaltimezone_get_utc_timezone();
    icalcomponent_add_property(Event, icalproperty_new_dtstamp(Stamp));

    const QTime Time = Note.TimeOfDay();
    // Only a timed note with a known zone gets a TZID. A note without a clock is a DATE, which
    // never carries one.
    const QByteArray Tzid = Zone && Time.isValid() ? zoneName(Zone) : QByteArray();
    const icaltimetype Start = toIcal(Note.Day, Time);
    icalproperty* DtStart = icalproperty_new_dtstart(Start);
    setTzid(DtStart, Tzid);
    icalcomponent_add_property(Event, DtStart);
    // A timed note lasts EventMinutes, and the end's date moves on past midnight (23:45 gives
    // 00:15 of the next day). A dated note ends on the next day, since an all-day DTEND is
    // exclusive.
    icaltimetype End = Start;
    if (Time.isValid()) {
        const QDateTime EndAt = QDateTime(Note.Day, Time).addSecs(EventMinutes * 60);
        End = toIcal(EndAt.date(), EndAt.time());
    } else {
        End = toIcal(Note.Day.addDays(1), QTime());
    }
    icalproperty* DtEnd = icalproperty_new_dtend(End);
    setTzid(DtEnd, Tzid);
    icalcomponent_add_property(Event, DtEnd);

    icalcomponent_add_property(Event, icalproperty_new_summary(Note.Title().toUtf8().constData()));
    if (!Note.Content().isEmpty())
        icalcomponent_add_property(
            Event, icalproperty_new_description(Note.Content().toUtf8().constData()));
    // The time text is kept aside when the note has no clock, or its text is not its day and clock
    // in TimeFormat, so readEvent can restore it as it was.
    if (!Time.isValid() || Note.Time() != QDateTime(Note.Day, Time).toString(TimeFormat)) {
        icalproperty* Text = icalproperty_new_x(Note.Time().toUtf8().constData());
        icalproperty_set_x_name(Text, TimeTextProperty);
        icalcomponent_add_property(Event, Text);
    }

    // Zone is passed only for a timed note, so UNTIL is written in UTC only where DTSTART has a
    // TZID.
    const QString Rule =
        recurrenceText(Note.Extras, Note.Day, Time, Time.isValid() ? Zone : nullptr);
    if (!Rule.isEmpty()) {
        // In DatesOnly mode the lunar rule goes into an X property that clients ignore, so none of
        // them reads it as a Gregorian rule. readEvent takes it back when an event has no RRULE.
        if (Note.Extras.Repeat == NoteRepeat::LunarYearly && Lunar == ICalLunarRules::DatesOnly) {
            icalproperty* Kept = icalproperty_new_x(Rule.toUtf8().constData());
            icalproperty_set_x_name(Kept, LunarRuleProperty);
            icalcomponent_add_property(Event, Kept);
        } else {
            icalcomponent_add_property(Event, ruleProperty(Rule));
        }
    }
    if (Note.Extras.Repeat == NoteRepeat::LunarYearly) {
        // Clients that do not know RSCALE see the days themselves: every day
        // the note falls on from the export day for LunarDatesYears years
        // (as far as the lunar tables go), as RDATEs beside the rule.
        const QDate Today = Clock::Now().date();
        // The window ends at the earliest of LunarDatesYears from today, the last day of the lunar
        // tables and the note's own end.
        QDate To = Today.addYears(LunarDatesYears);
        To = qMin(To, QDate(LastLunarYear, 12, 31));
        if (Note.Extras.Until.isValid())
            To = qMin(To, Note.Extras.Until);
        // It starts at the later of today and the day after the first, since DTSTART already gives
        // the first day.
        const QDate From = qMax(Today, Note.Day.addDays(1));
        for (const QDate& Day : NoteDaysBetween(Note.Day, Note.Extras, From, To)) {
            icaldatetimeperiodtype Date{};
            Date.time = toIcal(Day, Time);
            Date.period = icalperiodtype_null_period();
            icalproperty* RDate = icalproperty_new_rdate(Date);
            setTzid(RDate, Tzid);
            // Without a clock the RDATE holds a date, so VALUE=DATE says so.
            if (!Time.isValid())
                icalproperty_add_parameter(RDate, icalparameter_new_value(ICAL_VALUE_DATE));
            icalcomponent_add_property(Event, RDate);
        }
    }

    // The alarm shows the title. LeadDay becomes a one-day duration; other leads become negative
    // seconds before the start (a lead of 10 gives -600 s). Trigger.time stays null, so the
    // duration is what is written.
    if (Note.Reminds()) {
        icalcomponent* Alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(Alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(Alarm,
                                   icalproperty_new_description(Note.Title().toUtf8().constData()));
        icaltriggertype Trigger{};
        Trigger.time = icaltime_null_time();
        Trigger.duration = Note.Extras.LeadMinutes == LeadDay
                               ? icaldurationtype_from_string("-P1D")
                               : icaldurationtype_from_int(-Note.Extras.LeadMinutes * 60);
        icalcomponent_add_property(Alarm, icalproperty_new_trigger(Trigger));
        icalcomponent_add_component(Event, Alarm);
    }
    return Event;
}

// Calendars are Gregorian; a lunar rule carries its own RSCALE.
icalcomponent* newCalendar() {
    icalcomponent* Calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(Calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(Calendar, icalproperty_new_prodid(ProdId));
    icalcomponent_add_property(Calendar, icalproperty_new_calscale("GREGORIAN"));
    return Calendar;
}

// The local zone's VTIMEZONE, named as the events name it.
void addZone(icalcomponent* Calendar, icaltimezone* Zone) {
    // Without a definition the events still name the zone by TZID, but no VTIMEZONE is written.
    icalcomponent* Definition = icaltimezone_get_component(Zone);
    if (!Definition)
        return;
    // The built-in definition belongs to libical, so a clone is added. Its TZID is renamed to
    // zoneName, the name the events' TZID parameters carry.
    icalcomponent* Copy = icalcomponent_new_clone(Definition);
    if (icalproperty* Tzid = icalcomponent_get_first_property(Copy, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(Tzid, zoneName(Zone).constData());
    icalcomponent_add_component(Calendar, Copy);
}

QByteArray calendarText(icalcomponent* Calendar) {
    // The _r variant returns a buffer the caller owns; it is copied into the QByteArray, then
    // freed with libical's own free.
    char* Text = icalcomponent_as_ical_string_r(Calendar);
    QByteArray Bytes(Text);
    icalmemory_free_buffer(Text);
    return Bytes;
}

bool fallsBetween(const TBookNote& Note, const QDate& From, const QDate& To) {
    // A note without a date is never exported.
    if (!Note.Day.isValid())
        return false;
    // With neither bound, every dated note is in range.
    if (!From.isValid() && !To.isValid())
        return true;
    // A missing bound leaves that side open.
    if (!Note.Repeats())
        return (!From.isValid() || Note.Day >= From) && (!To.isValid() || Note.Day <= To);
    // A repeating note is in range when any of its days falls between the later of From and its
    // first day, and at most 400 days on, clipped to To. A 400-day window holds at least one day
    // of every yearly repeat, lunar yearly ones included.
    const QDate Low = From.isValid() ? qMax(From, Note.Day) : Note.Day;
    // Every repeat falls within about a year of any day after its first.
    QDate High = Low.addDays(400);
    if (To.isValid())
        High = qMin(High, To);
    return !NoteDaysBetween(Note.Day, Note.Extras, Low, High).isEmpty();
}

// --- Reading ---

// What an event says, before it is compared with the file.
struct EventReading {
    // Skipped marks an event passed over without blame (one changed occurrence of a repeat).
    // Otherwise Why says why Note is empty.
    std::optional<ICalNote> Note;
    QString Why; // where Note is empty
    bool Skipped = false;
};

QString eventName(icalcomponent* Event) {
    const QString Title = fromIcal(icalcomponent_get_summary(Event)).simplified();
    // Untitled events are named by the same placeholder title that readEvent gives them.
    return Title.isEmpty() ? QStringLiteral("（无标题）") : Title;
}

// The zone a TZID names: the file's own VTIMEZONE, else libical's zone of
// that location (or of its own prefixed name).
icaltimezone* zoneOf(icalcomponent* Root, const char* Tzid) {
    // Lookup order: the file's own VTIMEZONE, then libical's zone of that location, then libical's
    // zone of its own prefixed TZID. A null result sends localTime on to Qt's zones.
    if (!Tzid)
        return nullptr;
    if (Root)
        if (icaltimezone* Zone = icalcomponent_get_timezone(Root, Tzid))
            return Zone;
    if (icaltimezone* Zone = icaltimezone_get_builtin_timezone(Tzid))
        return Zone;
    return icaltimezone_get_builtin_timezone_from_tzid(Tzid);
}

// A DATE-TIME or DATE value as local time (a date: its midnight, IsDate set).
struct LocalTime {
    QDateTime At;
    bool IsDate = false;
};

std::optional<LocalTime> localTime(icalproperty* Property, const icaltimetype& T,
                                   icalcomponent* Root, QStringList& Problems) {
    // Null or invalid values give nothing, as does a date Qt rejects.
    if (icaltime_is_null_time(T) || !icaltime_is_valid_time(T))
        return std::nullopt;
    const QDate Day(T.year, T.month, T.day);
    if (!Day.isValid())
        return std::nullopt;
    // A DATE becomes local midnight with IsDate set, so callers can tell it from a real 00:00.
    if (T.is_date)
        return LocalTime{QDateTime(Day, QTime(0, 0)), true};
    // A leap second (60) is clamped to 59 so the time stays valid.
    const QTime Time(T.hour, T.minute, qBound(0, T.second, 59));
    if (!Time.isValid())
        return std::nullopt;
    if (icaltime_is_utc(T))
        return LocalTime{QDateTime(Day, Time, QTimeZone::utc()).toLocalTime(), false};
    icalparameter* TzidParameter =
        Property ? icalproperty_get_first_parameter(Property, ICAL_TZID_PARAMETER) : nullptr;
    const char* Tzid = TzidParameter ? icalparameter_get_tzid(TzidParameter) : nullptr;
    // A time with neither UTC nor a TZID is floating and is read as local time.
    if (!Tzid)
        return LocalTime{QDateTime(Day, Time), false};
    if (icaltimezone* Zone = zoneOf(Root, Tzid)) {
        // The zone found on the value is cleared so libical reads the fields in Zone alone.
        icaltimetype Plain = T;
        Plain.zone = nullptr;
        const time_t Secs = icaltime_as_timet_with_zone(Plain, Zone);
        return LocalTime{QDateTime::fromSecsSinceEpoch(Secs, QTimeZone::utc()).toLocalTime(),
                         false};
    }
    // A TZID libical does not know may still be in Qt's zone database; only when both fail is it
    // read as local time, with a problem line.
    const QTimeZone Zone{QByteArray(Tzid)};
    if (Zone.isValid())
        return LocalTime{QDateTime(Day, Time, Zone).toLocalTime(), false};
    Problems << QStringLiteral("未知时区“%1”，按本地时间导入").arg(fromIcal(Tzid));
    return LocalTime{QDateTime(Day, Time), false};
}

int nearestLead(int Minutes) {
    // The only leads a note can have; a trigger's lead is rounded to the nearest of them. Ties
    // keep the earlier one, since the test is strict: 20 is as far from 10 as from 30 and gives
    // 10, and 7 gives 5.
    static const int Leads[] = {0, 5, 10, 30, LeadDay};
    int Best = 0;
    for (int Lead : Leads)
        if (std::abs(Lead - Minutes) < std::abs(Best - Minutes))
            Best = Lead;
    return Best;
}

QString leadText(int Minutes) {
    // Whole multiples of LeadDay are told as days, the rest as minutes.
    if (Minutes % LeadDay == 0 && Minutes != 0)
        return QStringLiteral("%1 天").arg(Minutes / LeadDay);
    return QStringLiteral("%1 分钟").arg(Minutes);
}

// The repeat of a rule with the start First, where one of ours is the same.
std::optional<NoteRepeat> repeatOf(const icalrecurrencetype& R, const QDate& First) {
    // Every note repeat fires once per period at the start's clock, so an interval over 1 has no
    // match.
    if (R.interval > 1)
        return std::nullopt;
    // libical ends each BY list with ICAL_RECURRENCE_ARRAY_MAX; count gives the entries before it.
    auto count = [](const short* List, int Size) {
        int N = 0;
        while (N < Size && List[N] != ICAL_RECURRENCE_ARRAY_MAX)
            ++N;
        return N;
    };
    const int Seconds = count(R.by_second, ICAL_BY_SECOND_SIZE);
    const int Minutes = count(R.by_minute, ICAL_BY_MINUTE_SIZE);
    const int Hours = count(R.by_hour, ICAL_BY_HOUR_SIZE);
    const int WeekDays = count(R.by_day, ICAL_BY_DAY_SIZE);
    const int MonthDays = count(R.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int YearDays = count(R.by_year_day, ICAL_BY_YEARDAY_SIZE);
    const int WeekNumbers = count(R.by_week_no, ICAL_BY_WEEKNO_SIZE);
    const int Months = count(R.by_month, ICAL_BY_MONTH_SIZE);
    const int SetPositions = count(R.by_set_pos, ICAL_BY_SETPOS_SIZE);
    // Rules that pick times within a day, days of the year or week numbers have no match.
    if (Seconds || Minutes || Hours || YearDays || WeekNumbers)
        return std::nullopt;
    const bool Lunar = R.rscale && qstricmp(R.rscale, "CHINESE") == 0;
    if (R.rscale && !Lunar && qstricmp(R.rscale, "GREGORIAN") != 0)
        return std::nullopt;
    // A lunar rule must be yearly, with at most one month and one day, and those must be the
    // start's lunar month and day. A leap month is refused, since the export writes the month
    // without "L".
    if (Lunar) {
        if (R.freq != ICAL_YEARLY_RECURRENCE || WeekDays || SetPositions || Months > 1 ||
            MonthDays > 1)
            return std::nullopt;
        if (First.year() < FirstLunarYear || First.year() > LastLunarYear)
            return std::nullopt;
        const LunarDate Lunar = GregorianToLunar(First.year(), First.month(), First.day());
        if (Months == 1 && (icalrecurrencetype_month_is_leap(R.by_month[0]) ||
                            icalrecurrencetype_month_month(R.by_month[0]) != Lunar.Month))
            return std::nullopt;
        if (MonthDays == 1 && R.by_month_day[0] != Lunar.Day)
            return std::nullopt;
        // A 30th that a short month leaves out would skip that year.
        if (Lunar.Day == 30 && R.skip != ICAL_SKIP_BACKWARD)
            return std::nullopt;
        return NoteRepeat::LunarYearly;
    }
    // Gregorian (or unnamed) scale from here.
    switch (R.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (WeekDays || MonthDays || Months || SetPositions)
            return std::nullopt;
        return NoteRepeat::Daily;
    case ICAL_WEEKLY_RECURRENCE:
        if (MonthDays || Months || SetPositions || WeekDays > 1)
            return std::nullopt;
        if (WeekDays == 1) {
            // libical: 1 = Sunday … 7 = Saturday, no position.
            if (icalrecurrencetype_day_position(R.by_day[0]) != 0)
                return std::nullopt;
            // Qt counts Monday 1 … Sunday 7; % 7 + 1 turns that into libical's Sunday 1 … Saturday
            // 7 (Sunday 7 → 1, Monday 1 → 2).
            const int Day = int(icalrecurrencetype_day_day_of_week(R.by_day[0]));
            if (Day != First.dayOfWeek() % 7 + 1)
                return std::nullopt;
        }
        return NoteRepeat::Weekly;
    case ICAL_MONTHLY_RECURRENCE: {
        if (WeekDays || Months)
            return std::nullopt;
        // Without BYMONTHDAY the day is the start's, which months shorter than it would skip, so
        // only days up to the 28th match.
        if (MonthDays == 0 && SetPositions == 0)
            return First.day() <= 28 ? std::optional(NoteRepeat::Monthly) : std::nullopt;
        if (MonthDays == 1 && SetPositions == 0) {
            const int D = R.by_month_day[0];
            // -1 is the last day of every month, which is what a 31st falls back on, so it matches
            // only a start on the 31st.
            if ((D == First.day() && D <= 28) || (D == -1 && First.day() == 31))
                return NoteRepeat::Monthly;
            return std::nullopt;
        }
        // The last of the days 28 … d that the month has.
        if (SetPositions == 1 && R.by_set_pos[0] == -1 && First.day() > 28) {
            QSet<int> Days;
            for (int I = 0; I < MonthDays; ++I)
                Days.insert(R.by_month_day[I]);
            QSet<int> Ours;
            for (int D = 28; D <= First.day(); ++D)
                Ours.insert(D);
            if (Days == Ours)
                return NoteRepeat::Monthly;
        }
        return std::nullopt;
    }
    case ICAL_YEARLY_RECURRENCE: {
        // A yearly rule may name one month, which must be the start's, and one day of the month.
        if (WeekDays || SetPositions || Months > 1 || MonthDays > 1)
            return std::nullopt;
        if (Months == 1 && R.by_month[0] != First.month())
            return std::nullopt;
        const bool LeapDay = First.month() == 2 && First.day() == 29;
        if (MonthDays == 1) {
            const int D = R.by_month_day[0];
            if (LeapDay ? D == -1 : D == First.day())
                return NoteRepeat::Yearly;
            return std::nullopt;
        }
        // A plain yearly rule on 29 February skips the common years.
        return LeapDay ? std::nullopt : std::optional(NoteRepeat::Yearly);
    }
    default:
        return std::nullopt;
    }
}

QString ruleText(icalproperty* Rule) {
    // The iCalendar text folds long lines with CRLF and a space; removing those unfolds the rule
    // for messages.
    return fromIcal(icalproperty_as_ical_string(Rule)).trimmed().remove(QLatin1String("\r\n "));
}

// The local start of an event and its repeats, alarm and texts.
EventReading readEvent(icalcomponent* Event, icalcomponent* Root) {
    // Problems gathers the event's issues as it is read; at the end each is prefixed with the
    // event's name and day.
    EventReading Reading;
    const QString Name = eventName(Event);
    QStringList Problems;

    // An event with RECURRENCE-ID changes one occurrence of a repeat, which a note cannot hold.
    if (icalcomponent_get_first_property(Event, ICAL_RECURRENCEID_PROPERTY)) {
        Reading.Why = QStringLiteral("“%1”是重复事件中单独修改的一次，无法表示，未导入").arg(Name);
        Reading.Skipped = true;
        return Reading;
    }
    icalproperty* StartProperty = icalcomponent_get_first_property(Event, ICAL_DTSTART_PROPERTY);
    if (!StartProperty) {
        Reading.Why = QStringLiteral("“%1”没有开始时间（DTSTART），未导入").arg(Name);
        return Reading;
    }
    const std::optional<LocalTime> Start =
        localTime(StartProperty, icalproperty_get_dtstart(StartProperty), Root, Problems);
    if (!Start || !Start->At.isValid()) {
        Reading.Why = QStringLiteral("“%1”的开始时间无效，未导入").arg(Name);
        return Reading;
    }
    ICalNote Note;
    // The note's day and clock come from the start in local time; seconds are dropped.
    Note.Day = Start->At.date();
    const QTime Time(Start->At.time().hour(), Start->At.time().minute());

    // Texts.
    QString Title = fromIcal(icalcomponent_get_summary(Event));
    // A title stays one line: CRs are dropped and line feeds become spaces.
    Title.remove(u'\r');
    Title.replace(u'\n', u' ');
    if (Title.trimmed().isEmpty()) {
        Title = QStringLiteral("（无标题）");
        Problems << QStringLiteral("没有标题，按“（无标题）”导入");
    }
    QString Content = fromIcal(icalcomponent_get_description(Event));
    Content.remove(u'\r');
    auto limit = [&Problems](QString& Text, const QString& What) {
        if (Text.size() > NoteTextLimit()) {
            Text.truncate(NoteTextLimit());
            Problems << QStringLiteral("%1超过 %2 个字符，已截断").arg(What).arg(NoteTextLimit());
        }
    };
    limit(Title, QStringLiteral("标题"));
    limit(Content, QStringLiteral("内容"));
    Note.Texts.Title = Title;
    Note.Texts.Content = Content;
    // The time text is the day and clock unless an export of ours kept the note's own text in
    // TimeTextProperty.
    Note.Texts.Time = QDateTime(Note.Day, Time).toString(TimeFormat);
    for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_X_PROPERTY); P;
         P = icalcomponent_get_next_property(Event, ICAL_X_PROPERTY))
        if (qstrcmp(icalproperty_get_x_name(P), TimeTextProperty) == 0)
            Note.Texts.Time = fromIcal(icalproperty_get_x(P));
    // OwnTimeText tells an all-day event of ours (a note without a clock) from a foreign one,
    // which is read as 00:00.
    const bool OwnTimeText = Note.Texts.Time != QDateTime(Note.Day, Time).toString(TimeFormat);
    if (Start->IsDate && !OwnTimeText)
        Problems << QStringLiteral("全天事件，按当天 00:00 导入，不提醒");

    // Identity.
    Note.Extras.Uid = fromIcal(icalcomponent_get_uid(Event)).trimmed();
    if (Note.Extras.Uid.isEmpty()) {
        Note.Extras.Uid = NewNoteUid();
        Problems << QStringLiteral("没有 UID，已给它新的标识");
    } else if (Note.Extras.Uid.size() > 1000) {
        Note.Extras.Uid = QUuid::createUuidV5(derivedNamespace(), Note.Extras.Uid.toUtf8())
                              .toString(QUuid::WithoutBraces);
        Problems << QStringLiteral("UID 过长，已换成由它算出的标识");
    }

    // Repeat.
    QList<std::pair<QString, icalrecurrencetype>> RuleList;
    for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_RRULE_PROPERTY); P;
         P = icalcomponent_get_next_property(Event, ICAL_RRULE_PROPERTY))
        RuleList.append({ruleText(P), icalproperty_get_rrule(P)});
    // An export for clients without RSCALE keeps the lunar rule aside.
    if (RuleList.isEmpty())
        for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_X_PROPERTY); P;
             P = icalcomponent_get_next_property(Event, ICAL_X_PROPERTY))
            if (qstrcmp(icalproperty_get_x_name(P), LunarRuleProperty) == 0 &&
                icalproperty_get_x(P))
                RuleList.append({QStringLiteral("%1:%2").arg(QLatin1String(LunarRuleProperty),
                                                             fromIcal(icalproperty_get_x(P))),
                                 icalrecurrencetype_from_string(icalproperty_get_x(P))});
    int Rules = 0;
    for (const auto& [Text, R] : std::as_const(RuleList)) {
        ++Rules;
        // A note has one repeat, so only the first rule is used.
        if (Rules > 1) {
            Problems << QStringLiteral("第二条规则 %1 无法表示，已忽略").arg(Text);
            continue;
        }
        // A rule libical could not parse has no frequency and is refused with the others.
        const std::optional<NoteRepeat> Repeat =
            R.freq == ICAL_NO_RECURRENCE ? std::nullopt : repeatOf(R, Note.Day);
        if (!Repeat) {
            Problems << QStringLiteral("%1 无法表示，按不重复导入").arg(Text);
            continue;
        }
        Note.Extras.Repeat = *Repeat;
        // UNTIL is read with DTSTART's TZID, unless it is UTC.
        if (!icaltime_is_null_time(R.until)) {
            QStringList Ignored;
            const std::optional<LocalTime> Until = localTime(StartProperty, R.until, Root, Ignored);
            if (Until) {
                // The last day whose start is not after the end.
                QDate Last = Until->At.date();
                // If UNTIL's clock is before the start's clock, that day's occurrence would come
                // after UNTIL, so the last day is the one before: a 09:00 start with UNTIL at
                // 08:00 on a day ends the day before.
                if (!Until->IsDate && Until->At.time() < Time)
                    Last = Last.addDays(-1);
                // An end before the first day is raised to it.
                Note.Extras.Until = qMax(Last, Note.Day);
            }
        } else if (R.count > 0) {
            // A count becomes the day of its last repeat.
            int Seen = 0;
            const QDate Stop = Note.Day.addYears(200);
            for (QDate D = Note.Day; D <= Stop; D = D.addDays(1)) {
                if (NoteFallsOn(Note.Day, Note.Extras, D) && ++Seen == R.count) {
                    Note.Extras.Until = D;
                    break;
                }
            }
        }
    }
    // An RDATE on a day the repeat already gives is one our lunar export wrote, and it is dropped
    // silently; the rest are counted for one message. A period RDATE is read by its start.
    int RDates = 0, Stray = 0;
    for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_RDATE_PROPERTY); P;
         P = icalcomponent_get_next_property(Event, ICAL_RDATE_PROPERTY)) {
        ++RDates;
        const icaldatetimeperiodtype Date = icalproperty_get_rdate(P);
        QStringList Ignored;
        const std::optional<LocalTime> At = localTime(
            P, icaltime_is_null_time(Date.time) ? Date.period.start : Date.time, Root, Ignored);
        // The days a lunar repeat writes out for clients without RSCALE.
        if (!At || Note.Extras.Repeat == NoteRepeat::None ||
            !NoteFallsOn(Note.Day, Note.Extras, At->At.date()))
            ++Stray;
    }
    if (Stray > 0 && RDates > 0)
        Problems << QStringLiteral("%1 个额外日期（RDATE）无法表示，已忽略").arg(Stray);
    // EXDATEs are only counted; every occurrence of the repeat stays.
    int Exceptions = 0;
    for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_EXDATE_PROPERTY); P;
         P = icalcomponent_get_next_property(Event, ICAL_EXDATE_PROPERTY))
        ++Exceptions;
    if (Exceptions > 0)
        Problems << QStringLiteral("%1 个例外日期（EXDATE）无法表示，已忽略").arg(Exceptions);
    if (icalcomponent_get_first_property(Event, ICAL_EXRULE_PROPERTY))
        Problems << QStringLiteral("例外规则（EXRULE）无法表示，已忽略");

    // Reminder: the first alarm that shows or sounds.
    int Alarms = 0;
    bool Reminds = false;
    for (icalcomponent* Alarm = icalcomponent_get_first_component(Event, ICAL_VALARM_COMPONENT);
         Alarm; Alarm = icalcomponent_get_next_component(Event, ICAL_VALARM_COMPONENT)) {
        // A missing ACTION is taken as a display alarm.
        icalproperty* Action = icalcomponent_get_first_property(Alarm, ICAL_ACTION_PROPERTY);
        const icalproperty_action Kind =
            Action ? icalproperty_get_action(Action) : ICAL_ACTION_DISPLAY;
        if (Kind != ICAL_ACTION_DISPLAY && Kind != ICAL_ACTION_AUDIO) {
            Problems << QStringLiteral("%1 提醒无法表示，已忽略")
                            .arg(fromIcal(icalproperty_enum_to_string(Kind)));
            continue;
        }
        // Only the first shown or sounded alarm sets the lead; the others are counted.
        if (++Alarms > 1)
            continue;
        Reminds = true;
        icalproperty* TriggerProperty =
            icalcomponent_get_first_property(Alarm, ICAL_TRIGGER_PROPERTY);
        // An alarm without a trigger still turns the reminder on, with the lead left unchanged.
        if (!TriggerProperty)
            continue;
        const icaltriggertype Trigger = icalproperty_get_trigger(TriggerProperty);
        qint64 Before = 0; // seconds before the start
        // An absolute trigger gives the seconds from it to the start.
        if (!icaltime_is_null_time(Trigger.time)) {
            QStringList Ignored;
            const std::optional<LocalTime> At =
                localTime(TriggerProperty, Trigger.time, Root, Ignored);
            if (At)
                Before = At->At.secsTo(Start->At);
        } else {
            // A relative trigger is negative before the start, so its negation is the seconds
            // before.
            Before = -qint64(icaldurationtype_as_int(Trigger.duration));
            icalparameter* Related =
                icalproperty_get_first_parameter(TriggerProperty, ICAL_RELATED_PARAMETER);
            // A trigger related to the end is moved back by the event's length, from DTEND or else
            // DURATION. TRIGGER;RELATED=END:-PT10M on a 30-minute event gives 600 - 1800 = -1200
            // s, after the start.
            if (Related && icalparameter_get_related(Related) == ICAL_RELATED_END) {
                icalproperty* EndProperty =
                    icalcomponent_get_first_property(Event, ICAL_DTEND_PROPERTY);
                QStringList Ignored;
                std::optional<LocalTime> End;
                if (EndProperty)
                    End =
                        localTime(EndProperty, icalproperty_get_dtend(EndProperty), Root, Ignored);
                if (End)
                    Before -= Start->At.secsTo(End->At);
                else if (icalproperty* Duration =
                             icalcomponent_get_first_property(Event, ICAL_DURATION_PROPERTY))
                    Before -= icaldurationtype_as_int(icalproperty_get_duration(Duration));
            }
        }
        if (Before < 0) {
            Problems << QStringLiteral("提醒在开始之后，按准时提醒导入");
            Before = 0;
        }
        // The lead is capped at 366 × LeadDay minutes before it is rounded to a lead a note can
        // have.
        const int Minutes = int(qMin<qint64>(Before / 60, 366 * LeadDay));
        Note.Extras.LeadMinutes = nearestLead(Minutes);
        if (Note.Extras.LeadMinutes != Minutes)
            Problems << QStringLiteral("提前 %1提醒无法表示，按提前 %2导入")
                            .arg(leadText(Minutes), leadText(Note.Extras.LeadMinutes));
    }
    if (Alarms > 1)
        Problems << QStringLiteral("另有 %1 个提醒无法表示，只按第一个导入").arg(Alarms - 1);
    // A foreign all-day event starts at an imported 00:00 that is no real time, so it never
    // reminds.
    if (Start->IsDate && !OwnTimeText && Reminds) {
        Reminds = false;
        Note.Extras.LeadMinutes = 0;
    }
    // The reminder flag is stored as text: 是 when the note reminds, 否 when not.
    Note.Texts.Flag = Reminds ? QStringLiteral("是") : QStringLiteral("否");

    // With errors non-fatal, libical puts what it could not parse into X-LIC-ERROR properties;
    // each is reported, cut to 200 characters.
    for (icalproperty* P = icalcomponent_get_first_property(Event, ICAL_XLICERROR_PROPERTY); P;
         P = icalcomponent_get_next_property(Event, ICAL_XLICERROR_PROPERTY))
        Problems << QStringLiteral("有无法解析的内容（%1），已忽略")
                        .arg(fromIcal(icalproperty_get_xlicerror(P)).simplified().left(200));

    const QString Where =
        QStringLiteral("“%1”（%2）：").arg(Name, Note.Day.toString(QStringLiteral("yyyy-MM-dd")));
    for (const QString& Problem : std::as_const(Problems))
        Note.Problems << Where + Problem;
    Reading.Note = Note;
    return Reading;
}

// The top of a parsed text: the VCALENDARs it holds (a bare VEVENT is taken
// as if it stood in one).
QList<icalcomponent*> calendarsOf(icalcomponent* Root) {
    QList<icalcomponent*> Calendars;
    if (!Root)
        return Calendars;
    // A text holding several top-level components parses as an XROOT; only its VCALENDARs are
    // taken from it.
    switch (icalcomponent_isa(Root)) {
    case ICAL_VCALENDAR_COMPONENT:
    case ICAL_VEVENT_COMPONENT:
        Calendars << Root;
        break;
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent* C = icalcomponent_get_first_component(Root, ICAL_VCALENDAR_COMPONENT);
             C; C = icalcomponent_get_next_component(Root, ICAL_VCALENDAR_COMPONENT))
            Calendars << C;
        break;
    default:
        break;
    }
    return Calendars;
}

// libical reports errors through its error state and X-LIC-ERROR properties,
// never by ending the program.
void keepErrorsNonFatal() {
    // The setting is global to libical.
    icalerror_set_errors_are_fatal(0);
}

Component parse(const QByteArray& Text) {
    keepErrorsNonFatal();
    // Oversized or blank text gives a null root, which callers read as not iCalendar.
    if (Text.size() > MaxIcsBytes || Text.trimmed().isEmpty())
        return nullptr;
    QByteArray Copy = Text;
    return Component(icalparser_parse_string(Copy.constData()));
}

// Names a component kind in a problem line; kinds without their own word use libical's name.
QString componentWord(icalcomponent_kind Kind) {
    switch (Kind) {
    case ICAL_VTODO_COMPONENT:
        return QStringLiteral("待办事项（VTODO）");
    case ICAL_VJOURNAL_COMPONENT:
        return QStringLiteral("日志（VJOURNAL）");
    case ICAL_VFREEBUSY_COMPONENT:
        return QStringLiteral("忙闲信息（VFREEBUSY）");
    case ICAL_VAVAILABILITY_COMPONENT:
        return QStringLiteral("可用时间（VAVAILABILITY）");
    default:
        return QStringLiteral("%1 组件").arg(fromIcal(icalcomponent_kind_to_string(Kind)));
    }
}

NoteTexts textsOf(const TBookNote& Note) {
    // In the order NoteTexts holds them, so they compare with an imported note's texts.
    return {Note.Title(), Note.Time(), Note.Flag(), Note.Content()};
}

bool loadBook(const QString& Path, TNoteBook& Book, QString* Failure) {
    // A missing notes file is an empty book, so an import into it adds every event.
    if (!QFileInfo::exists(Path))
        return true;
    XmlDocument Document;
    return Book.Load(Document, Path, /*SkipSeed=*/true, Failure);
}

} // namespace

QByteArray NoteToICalendar(const TBookNote& Note) {
    // Lunar repeats are written as RSCALE rules unless a caller asks otherwise.
    return NoteToICalendar(Note, ICalLunarRules::RScale);
}

QByteArray NoteToICalendar(const TBookNote& Note, ICalLunarRules Lunar) {
    // An undated note gives empty bytes.
    if (!Note.Day.isValid())
        return QByteArray();
    keepErrorsNonFatal();
    icalcomponent* Calendar = newCalendar();
    Component Owner(Calendar);
    icaltimezone* Zone = localZone();
    if (Zone && Note.TimeOfDay().isValid())
        addZone(Calendar, Zone);
    // Ordinal 0 makes this the UID ExportICalendar gives the first of identical notes without an
    // identity.
    icalcomponent_add_component(Calendar, noteEvent(Note, derivedUid(Note, 0), Zone, Lunar));
    return calendarText(Calendar);
}

std::optional<ICalNote> NoteFromICalendar(const QByteArray& Object, QString* Why) {
    const Component Root = parse(Object);
    // The first event that is not Skipped decides the result, read or not; later events are not
    // looked at.
    for (icalcomponent* Calendar : calendarsOf(Root.get())) {
        icalcomponent* Event =
            icalcomponent_isa(Calendar) == ICAL_VEVENT_COMPONENT
                ? Calendar
                : icalcomponent_get_first_component(Calendar, ICAL_VEVENT_COMPONENT);
        // A bare VEVENT root is its own calendar, so the loop stops after it.
        for (; Event; Event = Calendar == Event ? nullptr
                                                : icalcomponent_get_next_component(
                                                      Calendar, ICAL_VEVENT_COMPONENT)) {
            EventReading Reading = readEvent(Event, Calendar);
            if (Reading.Skipped)
                continue;
            if (!Reading.Note && Why)
                *Why = Reading.Why;
            return Reading.Note;
        }
    }
    // The message tells a text with no events from one that is not iCalendar at all.
    if (Why)
        *Why = Root ? QStringLiteral("其中没有事件（VEVENT）。")
                    : QStringLiteral("不是 iCalendar 数据。");
    return std::nullopt;
}

QByteArray ExportICalendar(const TNoteBook& Book, const QDate& From, const QDate& To) {
    return ExportICalendar(Book, From, To, ICalLunarRules::RScale);
}

QByteArray ExportICalendar(const TNoteBook& Book, const QDate& From, const QDate& To,
                           ICalLunarRules Lunar) {
    keepErrorsNonFatal();
    icalcomponent* Calendar = newCalendar();
    Component Owner(Calendar);
    icaltimezone* Zone = localZone();
    bool ZoneUsed = false;
    QHash<QString, int> Seen; // notes without identity, by what they read
    QList<icalcomponent*> Events;
    for (const TBookNote& Note : Book.Notes()) {
        // The ordinal is counted over every note, before the range test, so a note's derived UID
        // does not depend on From and To. GiveNotesIdentities counts in the same way, so the UIDs
        // it stores match those of earlier exports.
        int Ordinal = 0;
        if (Note.Extras.Uid.isEmpty())
            Ordinal = Seen[Note.DayNode + u'\n' + Note.Texts.join(u'\n')]++;
        if (!fallsBetween(Note, From, To))
            continue;
        ZoneUsed = ZoneUsed || (Zone && Note.TimeOfDay().isValid());
        Events << noteEvent(Note, derivedUid(Note, Ordinal), Zone, Lunar);
    }
    // Events are gathered first so the VTIMEZONE comes before them in the calendar.
    if (ZoneUsed)
        addZone(Calendar, Zone);
    for (icalcomponent* Event : std::as_const(Events))
        icalcomponent_add_component(Calendar, Event);
    return calendarText(Calendar);
}

StoreResult ImportICalendar(const QString& NotesPath, const QByteArray& Ics,
                            ICalImportReport* Report) {
    ICalImportReport Local;
    // Report is optional; the counts and problems are reset in either case.
    ICalImportReport& R = Report ? *Report : Local;
    R = {};
    // Checked before parsing, so the message can say the file is too large and not that it is no
    // iCalendar.
    if (Ics.size() > MaxIcsBytes)
        return StoreResult::Failed(
            QStringLiteral("iCalendar 文件超过 %1 MB，未导入。").arg(MaxIcsBytes / 1024 / 1024));
    const Component Root = parse(Ics);
    const QList<icalcomponent*> Calendars = calendarsOf(Root.get());
    if (Calendars.isEmpty())
        return StoreResult::Failed(
            QStringLiteral("不是完整的 iCalendar 文件（读不出 VCALENDAR），未导入。"));

    TNoteBook Book;
    QString Failure;
    if (!loadBook(NotesPath, Book, &Failure))
        return StoreResult::Failed(QStringLiteral("便签文件 %1 无法读取（%2），未导入。")
                                       .arg(NotesPath, Failure.simplified()));
    // Maps each UID in the book to a note index; with a UID given twice, the later note wins.
    QHash<QString, int> ByUid;
    for (int I = 0; I < Book.Notes().size(); ++I)
        if (!Book.Notes().at(I).Extras.Uid.isEmpty())
            ByUid.insert(Book.Notes().at(I).Extras.Uid, I);

    // The events by UID, in the file's order; a UID given twice is its last event.
    QList<ICalNote> Notes;
    // Position keeps an event's place in Notes by UID. A later event with the same UID replaces it
    // there, though the problems of both are reported.
    QHash<QString, int> Position;
    int Events = 0;
    for (icalcomponent* Calendar : Calendars) {
        QList<icalcomponent*> Children;
        if (icalcomponent_isa(Calendar) == ICAL_VEVENT_COMPONENT) {
            Children << Calendar;
        } else {
            for (icalcomponent* C = icalcomponent_get_first_component(Calendar, ICAL_ANY_COMPONENT);
                 C; C = icalcomponent_get_next_component(Calendar, ICAL_ANY_COMPONENT))
                Children << C;
        }
        for (icalcomponent* C : std::as_const(Children)) {
            const icalcomponent_kind Kind = icalcomponent_isa(C);
            // Zone definitions are read by localTime through the calendar and are not notes.
            if (Kind == ICAL_VTIMEZONE_COMPONENT)
                continue;
            if (Kind != ICAL_VEVENT_COMPONENT) {
                R.Problems << QStringLiteral("%1“%2”不是事件，无法表示，未导入")
                                  .arg(componentWord(Kind), eventName(C));
                continue;
            }
            ++Events;
            EventReading Reading = readEvent(C, Calendar);
            if (!Reading.Note) {
                R.Problems << Reading.Why;
                continue;
            }
            ICalNote& Note = *Reading.Note;
            R.Problems << Note.Problems;
            if (const auto It = Position.constFind(Note.Extras.Uid); It != Position.constEnd()) {
                R.Problems << QStringLiteral("“%1”：UID %2 在文件中出现多次，按最后一个导入")
                                  .arg(Note.Texts.Title, Note.Extras.Uid);
                Notes[*It] = Note;
            } else {
                Position.insert(Note.Extras.Uid, int(Notes.size()));
                Notes << Note;
            }
        }
    }
    // The notes without an identity, by day and texts: an event that reads
    // as one of them gives it its UID (SetByUid) rather than a twin.
    QSet<QString> Anonymous;
    // A note's day and all four texts; two notes with the same key read the same.
    auto key = [](const QDate& Day, const NoteTexts& Texts) {
        return Day.toString(Qt::ISODate) + u'\n' + Texts.Title + u'\n' + Texts.Time + u'\n' +
               Texts.Flag + u'\n' + Texts.Content;
    };
    for (const TBookNote& Had : Book.Notes())
        if (Had.Extras.Uid.isEmpty())
            Anonymous.insert(key(Had.Day, textsOf(Had)));
    QSet<QString> Twins; // the new notes of this import
    QList<NoteEdit> Edits;
    for (const ICalNote& Note : std::as_const(Notes)) {
        NoteEdit Edit;
        Edit.What = NoteEdit::Kind::SetByUid;
        if (const auto It = ByUid.constFind(Note.Extras.Uid); It != ByUid.constEnd()) {
            const TBookNote& Had = Book.Notes().at(*It);
            // An unchanged note makes no edit. The Extras comparison also covers repeat, end and
            // lead.
            if (Had.Day == Note.Day && textsOf(Had) == Note.Texts && Had.Extras == Note.Extras) {
                ++R.Unchanged;
                continue;
            }
            ++R.Updated;
        } else {
            // A new note: an Add looks at its own day only, where SetByUid
            // would search the whole file for the identity. A note of the
            // file without one that reads the same takes the UID (nothing the
            // user sees changes); a second event of this file that reads the
            // same goes through SetByUid too, since an Add would pass over it.
            const QString Key = key(Note.Day, Note.Texts);
            // Such an event is counted as unchanged, yet its SetByUid edit still gives the book's
            // anonymous note this UID.
            if (Anonymous.contains(Key)) {
                ++R.Unchanged;
            } else {
                ++R.Added;
                Edit.What = NoteEdit::Kind::Add;
            }
            // The first new event of a key keeps its kind; any later one of that key goes through
            // SetByUid.
            if (!Twins.contains(Key))
                Twins.insert(Key);
            else
                Edit.What = NoteEdit::Kind::SetByUid;
        }
        Edit.After = Note.Texts;
        Edit.Extras = Note.Extras;
        Edit.Day = Note.Day;
        Edits << Edit;
    }
    if (Events == 0 && R.Problems.isEmpty())
        R.Problems << QStringLiteral("文件中没有事件（VEVENT）");
    // With no edits nothing is written.
    if (Edits.isEmpty())
        return {};
    StoreResult Result = EditNotes(NotesPath, Edits);
    if (!Result) {
        // The counts are zeroed when writing fails, so the report claims nothing that did not
        // happen; the problems stay.
        R.Added = R.Updated = R.Unchanged = 0;
    }
    return Result;
}

StoreResult GiveNotesIdentities(const QString& NotesPath) {
    TNoteBook Book;
    QString Failure;
    if (!loadBook(NotesPath, Book, &Failure))
        return StoreResult::Failed(
            QStringLiteral("便签文件 %1 无法读取（%2）。").arg(NotesPath, Failure.simplified()));
    // Taken holds every UID in the book, so a derived UID that is already in use is replaced by a
    // new random one.
    QSet<QString> Taken;
    for (const TBookNote& Note : Book.Notes())
        Taken.insert(Note.Extras.Uid);
    QHash<QString, int> Seen;
    QList<NoteEdit> Edits;
    for (const TBookNote& Note : Book.Notes()) {
        if (!Note.Extras.Uid.isEmpty())
            continue;
        // The ordinal is counted before undated notes are passed over, just as ExportICalendar
        // counts, so a note's UID is the one its earlier exports carried.
        const int Ordinal = Seen[Note.DayNode + u'\n' + Note.Texts.join(u'\n')]++;
        if (!Note.Day.isValid())
            continue;
        // The identity an export gave it before it had one, so that a file
        // exported then and imported elsewhere still names this note.
        NoteExtras Extras = Note.Extras;
        Extras.Uid = derivedUid(Note, Ordinal);
        if (Taken.contains(Extras.Uid))
            Extras.Uid = NewNoteUid();
        Taken.insert(Extras.Uid);
        NoteEdit Edit;
        // Before and After hold the same texts, found by them; only Extras, with the new UID,
        // changes.
        Edit.What = NoteEdit::Kind::Change;
        Edit.Before = Note.Texts;
        Edit.After = textsOf(Note);
        Edit.Extras = Extras;
        Edit.Day = Note.Day;
        Edits << Edit;
    }
    if (Edits.isEmpty())
        return {};
    return EditNotes(NotesPath, Edits);
}

StoreResult ExportNotes(const QString& NotesPath, const QDate& From, const QDate& To,
                        ICalLunarRules Lunar, QByteArray* Ics) {
    Ics->clear();
    // Export needs an existing notes file, unlike import.
    if (!QFileInfo::exists(NotesPath))
        return StoreResult::Failed(QStringLiteral("便签文件 %1 不存在。").arg(NotesPath));
    StoreResult Result;
    // Identities are written first and the file is read again, so the export carries the stored
    // UIDs. Failing to store them is only a notice.
    if (const StoreResult Identities = GiveNotesIdentities(NotesPath); !Identities)
        Result.Notices << Identities.Error.simplified();
    TNoteBook Book;
    XmlDocument Document;
    QString Failure;
    if (!Book.Load(Document, NotesPath, /*SkipSeed=*/true, &Failure))
        return StoreResult::Failed(
            QStringLiteral("便签文件 %1 无法读取（%2）。").arg(NotesPath, Failure.simplified()));
    *Ics = ExportICalendar(Book, From, To, Lunar);
    return Result;
}

StoreResult ExportICalendarFile(const QString& NotesPath, const QString& IcsPath, const QDate& From,
                                const QDate& To, ICalLunarRules Lunar, int* Exported) {
    if (Exported)
        *Exported = 0;
    // The save file is opened before any export work, so an unwritable target fails at once.
    // Nothing replaces the target unless commit succeeds.
    QSaveFile File(IcsPath);
    if (!File.open(QIODevice::WriteOnly))
        return StoreResult::Failed(
            QStringLiteral("无法写入 %1（%2）。").arg(IcsPath, File.errorString()));
    QByteArray Ics;
    StoreResult Result = ExportNotes(NotesPath, From, To, Lunar, &Ics);
    if (!Result)
        return Result; // the save file is dropped unwritten
    if (File.write(Ics) != Ics.size() || !File.commit())
        return StoreResult::Failed(
            QStringLiteral("无法写入 %1（%2）。").arg(IcsPath, File.errorString()));
    if (Exported)
        *Exported = int(Ics.count("BEGIN:VEVENT\r\n"));
    return Result;
}

StoreResult ImportICalendarFile(const QString& NotesPath, const QString& IcsPath,
                                ICalImportReport* Report) {
    if (Report)
        *Report = {};
    QFile File(IcsPath);
    if (!File.open(QIODevice::ReadOnly))
        return StoreResult::Failed(
            QStringLiteral("无法读取 %1（%2）。").arg(IcsPath, File.errorString()));
    // A file larger than ImportICalendar takes is refused there; a byte more
    // is enough for it to know.
    const QByteArray Ics = File.read(MaxIcsBytes + 1);
    if (File.error() != QFileDevice::NoError)
        return StoreResult::Failed(
            QStringLiteral("无法读取 %1（%2）。").arg(IcsPath, File.errorString()));
    return ImportICalendar(NotesPath, Ics, Report);
}
