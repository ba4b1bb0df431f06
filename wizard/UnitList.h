#pragma once

#include <QString>
#include <QStringList>

class QTreeWidget;

namespace shell {
class ListBox;
}

// The unit list: one row per unit that answered a discovery, 14 text cells,
// the last two hidden sort keys.
namespace wizard::unitlist {

enum Column {
    No = 0,
    HostName = 1,
    IP = 2,
    MAC = 3,
    Gateway = 4,
    Netmask = 5,
    Broadcast = 6,
    DNS = 7,
    LanPort = 8,
    ModelName = 9,
    FirmwareVersion = 10,
    Mode = 11,
    IPValue = 12,
    IndexValue = 13,
    ColumnCount = 14
};

// Headings, widths, alignment and selection of the unit list; every cell
// shows its text on one line, control characters as spaces.
void setUp(shell::ListBox* list);
// Headings and widths of the disk list.
void setUpDisks(QTreeWidget* list);

// The most units listed at once: every host on the LAN can answer a
// discovery, and a flood of made-up units must not grow the list without end.
constexpr int kMaxRows = 5000;

// Deletes every row.
void clear(QTreeWidget* list);
// Appends one row of cells (missing cells are empty) and returns its index;
// -1, and nothing added, when the list holds kMaxRows already.
int append(QTreeWidget* list, const QStringList& cells);
// Sets the cells of a row, one text per column; extra texts are dropped.
void setCells(QTreeWidget* list, int row, const QStringList& cells);
// The selected row, -1 when none.
int selectedRow(const QTreeWidget* list);
QString cell(const QTreeWidget* list, int row, int column);

// Sorts by a column; the two key columns compare as numbers: "IP Value" as
// the address read as an unsigned 32-bit number, "Index Value" by its value.
void sortBy(QTreeWidget* list, int column, Qt::SortOrder order);

} // namespace wizard::unitlist
