// The notes file that the benchmarks work on: the seed, then one day node per
// day with two or three notes each (Chinese titles and contents, every third
// note without the reminder flag), as years of use would leave it.
#pragma once

#include "UComm.h"
#include "UNotesFile.h"
#include "UXmlDoc.h"

#include <QDate>
#include <QString>

// Writes Notes notes over Days day nodes from First on to Path; returns the
// number of notes written. The last day's notes are timed 08:00, 09:00, ...
// Every RepeatEvery-th note (none when 0) repeats, the kinds in turn:
// yearly, lunar yearly, monthly, weekly, daily until a month later.
inline int WriteBenchNotesFile(const QString& Path, const QDate& First, int Days, int Notes,
                               int RepeatEvery = 0) {
    XmlDocument doc;
    BuildSeedDocument(doc);
    const XmlNode root = doc.DocumentElement();
    int made = 0;
    for (int d = 0; d < Days; ++d) {
        const QDate date = First.addDays(d);
        const XmlNode day = root.AddChild(DayNodeName(date));
        const int count = (Notes - made) / (Days - d) + ((Notes - made) % (Days - d) > 0 ? 1 : 0);
        for (int k = 0; k < count; ++k, ++made) {
            const QString texts[4] = {
                QStringLiteral("便签%1").arg(made),
                date.toString(QStringLiteral("yyyy-MM-dd")) +
                    QStringLiteral(" %1:00").arg(8 + k, 2, 10, QLatin1Char('0')),
                (made % 3) ? QStringLiteral("是") : QStringLiteral("否"),
                QStringLiteral("今天要做的事情：开会、买菜、给家里打电话。第%1条").arg(made)};
            XmlNode title;
            for (int f = 0; f < 4; ++f) {
                const XmlNode field = day.AddChild(NoteFieldName(f));
                field.SetText(texts[f]);
                if (f == 0)
                    title = field;
            }
            if (RepeatEvery > 0 && made % RepeatEvery == 0) {
                static const char* const kinds[] = {"每年", "农历每年", "每月", "每周", "每天"};
                const int kind = (made / RepeatEvery) % 5;
                title.SetAttribute(QStringLiteral("重复"), QString::fromUtf8(kinds[kind]));
                if (kind == 4)
                    title.SetAttribute(QStringLiteral("截止"),
                                       date.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")));
            }
        }
    }
    doc.Save(Path);
    return made;
}
