#include "wizard/UnitList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace wizard::unitlist {

namespace {

const char* const kHeadings[ColumnCount] = {"No",
                                            "Host Name",
                                            "IP",
                                            "MAC",
                                            "Gateway",
                                            "Netmask",
                                            "Broadcast Address",
                                            "DNS",
                                            "LAN Port",
                                            "Model Name",
                                            "Firmware Version",
                                            "Mode",
                                            "IP Value",
                                            "Index Value"};
const int kWidths[ColumnCount] = {30, 90, 90, 120, 90, 90, 115, 90, 90, 95, 130, 90, 0, 0};
constexpr int kCentredColumns = 11; // "No" to "Firmware Version"

// A row whose key columns sort by value, not by text: "IP Value" holds the
// address as a signed number, so text order would put 192.168.x before 10.x
// and reverse the order within a network; "Index Value" passes 999.
class UnitRow : public QTreeWidgetItem
{
public:
    explicit UnitRow(const QStringList& cells) : QTreeWidgetItem(cells, QTreeWidgetItem::UserType) {}

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == IPValue)
            return quint32(text(column).toInt()) < quint32(other.text(column).toInt());
        if (column == IndexValue)
            return text(column).toLongLong() < other.text(column).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

// Once a row is chosen, a click beside the rows, or a control-click on the
// chosen row, leaves it chosen: the list always keeps its selection.
class KeepSelection : public QObject
{
public:
    explicit KeepSelection(QTreeWidget* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, event);
        if (m_list->selectedItems().isEmpty())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* item = m_list->itemAt(mouse->position().toPoint());
        return !item || (item->isSelected() && mouse->modifiers().testFlag(Qt::ControlModifier));
    }

private:
    QTreeWidget* m_list;
};

// A thin rule under and beside every cell, the lists' cell borders.
void drawCellBorders(QTreeWidget* list)
{
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #C8C8C8;"
                                       " border-bottom: 1px solid #C8C8C8; }"
                                       " QTreeView::item:selected { background: palette(highlight);"
                                       " color: palette(highlighted-text); }"));
}

} // namespace

void setUp(QTreeWidget* list)
{
    list->setHeaderHidden(false);
    clear(list);
    list->setEnabled(false);
    list->setColumnCount(ColumnCount);
    QStringList headings;
    for (const char* h : kHeadings)
        headings << QString::fromLatin1(h);
    list->setHeaderLabels(headings);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->viewport()->installEventFilter(new KeepSelection(list));
    drawCellBorders(list);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    for (int column = 0; column < ColumnCount; ++column)
        list->setColumnWidth(column, kWidths[column]);
    list->setColumnHidden(IPValue, true);
    list->setColumnHidden(IndexValue, true);
    for (int column = 0; column < kCentredColumns; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
}

void setUpDisks(QTreeWidget* list)
{
    list->setHeaderHidden(false);
    list->clear();
    list->setColumnCount(5);
    list->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Capacity"), QStringLiteral("Model"),
                           QStringLiteral("Version"), QStringLiteral("Status")});
    const int widths[] = {30, 50, 136, 120, 90};
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    drawCellBorders(list);
    for (int column = 0; column < 5; ++column) {
        list->setColumnWidth(column, widths[column]);
        list->header()->setSectionResizeMode(column, QHeaderView::Interactive);
        list->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void clear(QTreeWidget* list)
{
    list->clear();
}

int append(QTreeWidget* list, const QStringList& cells)
{
    if (list->topLevelItemCount() >= kMaxRows)
        return -1;
    auto* item = new UnitRow(cells.mid(0, ColumnCount));
    for (int column = 0; column < kCentredColumns; ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    list->addTopLevelItem(item);
    return list->topLevelItemCount() - 1;
}

void setCells(QTreeWidget* list, int row, const QStringList& cells)
{
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    if (!item)
        return;
    for (int column = 0; column < ColumnCount && column < cells.size(); ++column)
        item->setText(column, cells[column]);
}

int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

QString cell(const QTreeWidget* list, int row, int column)
{
    const QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    return item ? item->text(column) : QString();
}

void sortBy(QTreeWidget* list, int column, Qt::SortOrder order)
{
    list->sortItems(column, order);
}

} // namespace wizard::unitlist
