// The report-style list over a model: one row per item, whole-row selection,
// a flat header and flat scroll bars, the look of TReportListView. For lists
// too long to hold an item per row; the model gives the columns and the
// texts, and sorting is the model's own (sort()).
#pragma once

#include <QTreeView>

class TReportView : public QTreeView {
    Q_OBJECT
public:
    explicit TReportView(QWidget* Parent = nullptr);

    // The colour behind the rows.
    void SetBackColor(const QColor& Color);
    QColor BackColor() const;

    // The look both report lists share: no tree decoration, rows of one
    // height, whole-row single selection, nothing edited in place, a fixed
    // flat header, flat scroll bars, dark text on the list's own ground.
    static void ApplyReportLook(QTreeView* View);
};
