#include "wizard/UnitList.h"

#include "shell/Controls.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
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

// Units send their texts as they like: a line end or another control
// character in a host name would break its cell over two lines and make the
// row taller than the others. The list shows each such character, and each
// line or paragraph separator, as a space; the cells keep the texts as
// received, since the pages take their values from there.
class OneLineCells : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        QString text = QStyledItemDelegate::displayText(value, locale);
        for (QChar& c : text) {
            const QChar::Category category = c.category();
            if (category == QChar::Other_Control || category == QChar::Separator_Line ||
                category == QChar::Separator_Paragraph)
                c = QLatin1Char(' ');
        }
        return text;
    }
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

void setUp(shell::ListBox* list)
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
    list->setSelectionRequired(true);
    list->setItemDelegate(new OneLineCells(list));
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
