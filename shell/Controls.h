#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QLabel;
class QMouseEvent;
class QPainter;

namespace shell {

// The one face behind the designs' "System" font, so that layouts look the
// same on every machine: DejaVu Sans, which every Qt desktop has through
// fontconfig. Sizes are pixels (the designs' points at 72 dpi); 0 takes the
// default size.
constexpr int kSystemFontSize = 11;
constexpr int kSmallSystemFontSize = 10;
QFont systemFont(int size = 0, bool bold = false);
QFont smallSystemFont(int size = 0, bool bold = false);

// Text colour of a label, button or field: written and read in one place.
void setTextColor(QWidget* control, const QColor& color);
QColor textColor(const QWidget* control);

// A canvas: an optional backdrop picture drawn at the top left, then the
// paint hook (the window's Paint handler), if any. Takes no focus.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    void setBackdrop(const QPixmap& picture);
    QPixmap backdrop() const { return m_backdrop; }
    void setPaintHandler(std::function<void(QPainter&)> handler) { m_paint = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
    std::function<void(QPainter&)> m_paint;
};

// The indeterminate progress wheel: turns by itself while it is visible.
class BusyWheel : public QWidget
{
    Q_OBJECT
public:
    explicit BusyWheel(QWidget* parent = nullptr);
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_turn;
    int m_step = 0;
};

// A multi-column list box. Its row area's mouse handling is its own: every
// left double-click there, on a row or beside the rows, is one rowAreaDoubleClicked;
// with a required selection, once a row is chosen a click beside the rows,
// or a control-click on the chosen row, leaves it chosen. A disabled list
// takes no mouse event at all.
class ListBox : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

    void setSelectionRequired(bool required) { m_selectionRequired = required; }

signals:
    void rowAreaDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool keepsSelection(const QMouseEvent& event) const;

    bool m_selectionRequired = false;
};

} // namespace shell
