#include "UReportView.h"

#include <QHeaderView>

TReportView::TReportView(QWidget* Parent) : QTreeView(Parent) {
    ApplyReportLook(this);
}

void TReportView::ApplyReportLook(QTreeView* View) {
    View->setRootIsDecorated(false);
    View->setItemsExpandable(false);
    // Every row is as high as the first: a long list is laid out without
    // asking each row for its size.
    View->setUniformRowHeights(true);
    View->setAllColumnsShowFocus(true);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->header()->setStretchLastSection(false);
    View->header()->setSectionsMovable(false);
    View->header()->setHighlightSections(false);
    View->setFrameShape(QFrame::StyledPanel);
    // Flat header and flat scroll bars. The list's own colours, dark text on
    // its light ground, whatever the desktop's theme.
    View->setStyleSheet(QStringLiteral(
        "QTreeView { color: black; }"
        " QHeaderView { background: #F4F7FA; }"
        " QHeaderView::section { background: #F4F7FA; color: black; border: none;"
        " border-right: 1px solid #C5CED8; border-bottom: 1px solid #C5CED8; padding: 2px 4px; }"
        " QScrollBar:vertical { background: #EEF2F5; width: 14px; margin: 0; }"
        " QScrollBar:horizontal { background: #EEF2F5; height: 14px; margin: 0; }"
        " QScrollBar::handle { background: #C3CDD7; min-width: 20px; min-height: 20px; }"
        " QScrollBar::handle:hover { background: #A9B6C3; }"
        " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
        " QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
}

void TReportView::SetBackColor(const QColor& Color) {
    QPalette Palette = palette();
    Palette.setColor(QPalette::Base, Color);
    Palette.setColor(QPalette::AlternateBase, Color);
    setPalette(Palette);
}

QColor TReportView::BackColor() const {
    return palette().color(QPalette::Base);
}
