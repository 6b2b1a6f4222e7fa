#include "UReportListView.h"

#include "UReportView.h"

#include <QStyledItemDelegate>

namespace {
// Read and written only on column 0 of each row.
constexpr int SubItemCountRole = Qt::UserRole + 1;
} // namespace

// Edits the sub-item cells in place; the caption column is left alone.
class TReportListView::TSubItemDelegate : public QStyledItemDelegate {
public:
    explicit TSubItemDelegate(TReportListView* View) : QStyledItemDelegate(View), FView(View) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        // Returning nullptr means no editor opens for the caption column or a read-only column.
        if (Index.column() == 0 || FView->FReadOnlyColumns.contains(Index.column()))
            return nullptr;
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        FView->FEditor = Editor;
        return Editor;
    }
    void setModelData(QWidget* Editor, QAbstractItemModel* Model,
                      const QModelIndex& Index) const override {
        QStyledItemDelegate::setModelData(Editor, Model, Index);
        // An edited cell is a sub-item the row now has.
        const QModelIndex Caption = Index.siblingAtColumn(0);
        const int Count = Model->data(Caption, SubItemCountRole).toInt();
        // Column c holds sub-item c-1, so editing it means the row has at least c sub-items. For
        // example, a row with 2 sub-items edited in column 4 gets the count 4, and column 3 stays
        // empty.
        if (Index.column() > Count)
            Model->setData(Caption, Index.column(), SubItemCountRole);
    }

private:
    TReportListView* FView;
};

TReportListView::TReportListView(QWidget* Parent) : QTreeWidget(Parent) {
    TReportView::ApplyReportLook(this);
    setItemDelegate(new TSubItemDelegate(this));
    // The view starts with no columns; AddColumn appends them one at a time.
    setColumnCount(0);
    setHeaderLabels({});
}

void TReportListView::SetSubItemEditing(bool On) {
    setEditTriggers(On ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
}

bool TReportListView::SubItemEditing() const {
    return editTriggers() != QAbstractItemView::NoEditTriggers;
}

void TReportListView::SetBackColor(const QColor& Color) {
    QPalette Palette = palette();
    Palette.setColor(QPalette::Base, Color);
    // AlternateBase is set as well, so alternating rows, if shown, have the same colour.
    Palette.setColor(QPalette::AlternateBase, Color);
    setPalette(Palette);
}

QColor TReportListView::BackColor() const {
    return palette().color(QPalette::Base);
}

void TReportListView::AddColumn(const QString& Caption, int Width) {
    const int Column = columnCount();
    setColumnCount(Column + 1);
    headerItem()->setText(Column, Caption);
    setColumnWidth(Column, Width);
}

QTreeWidgetItem* TReportListView::AddRow() {
    auto* Row = new QTreeWidgetItem(this);
    // Every cell of the row is flagged editable; the delegate then refuses the caption and the
    // read-only columns.
    Row->setFlags(Row->flags() | Qt::ItemIsEditable);
    Row->setData(0, SubItemCountRole, 0);
    return Row;
}

void TReportListView::SetCaption(QTreeWidgetItem* Row, const QString& Caption) {
    Row->setText(0, Caption);
}

void TReportListView::AddSubItem(QTreeWidgetItem* Row, const QString& Text) {
    const int Count = SubItemCount(Row);
    // Example: with a count of 2, the text goes into column 3 and the count becomes 3.
    Row->setText(Count + 1, Text);
    Row->setData(0, SubItemCountRole, Count + 1);
}

int TReportListView::SubItemCount(const QTreeWidgetItem* Row) {
    return Row->data(0, SubItemCountRole).toInt();
}

QString TReportListView::SubItem(const QTreeWidgetItem* Row, int I) {
    return Row->text(I + 1);
}

void TReportListView::SetSubItem(QTreeWidgetItem* Row, int I, const QString& Text) {
    while (SubItemCount(Row) < I)
        AddSubItem(Row, QString());
    if (SubItemCount(Row) == I)
        AddSubItem(Row, Text);
    else
        Row->setText(I + 1, Text);
}

QTreeWidgetItem* TReportListView::FindCaption(const QString& Caption, int StartIndex) const {
    // A negative start is treated as 0. Only top-level rows are searched, and the caption must
    // match whole, ignoring case; returns nullptr when no row matches.
    for (int I = qMax(0, StartIndex); I < topLevelItemCount(); ++I) {
        QTreeWidgetItem* Row = topLevelItem(I);
        if (Row->text(0).compare(Caption, Qt::CaseInsensitive) == 0)
            return Row;
    }
    return nullptr;
}

QTreeWidgetItem* TReportListView::Selected() const {
    const QList<QTreeWidgetItem*> Rows = selectedItems();
    // Returns nullptr when nothing is selected; with several rows selected, the first one in the
    // list.
    return Rows.isEmpty() ? nullptr : Rows.first();
}

QWidget* TReportListView::CellEditor() const {
    // The recorded editor is returned only while the view is in its editing state.
    return state() == QAbstractItemView::EditingState ? FEditor.data() : nullptr;
}

void TReportListView::FinishEditing() {
    if (QWidget* Editor = CellEditor()) {
        // The typed text is committed first, so the model and the delegate's sub-item count are
        // updated before the editor closes.
        commitData(Editor);
        closeEditor(Editor, QAbstractItemDelegate::NoHint);
    }
}
