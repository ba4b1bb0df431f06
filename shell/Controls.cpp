/*
 * Supplies the wizard's fonts and text colours and three custom widgets: a picture canvas, a
 * turning wheel and a list that can hold on to its selection. Both font functions share one helper
 * and differ in their fallback size. The canvas and the wheel draw from stored state and ask for a
 * repaint when it changes. The list's mouse handlers consult one predicate before they pass an
 * event on to Qt.
 */
#include "shell/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTreeWidget>

namespace shell {

namespace {
QFont face(int size, int fallback, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(size > 0 ? size : fallback);
    font.setBold(bold);
    return font;
}
} // namespace

QFont systemFont(int size, bool bold)
{
    return face(size, kSystemFontSize, bold);
}

QFont smallSystemFont(int size, bool bold)
{
    return face(size, kSmallSystemFontSize, bold);
}

void setTextColor(QWidget* control, const QColor& color)
{
    QPalette p = control->palette();
    // The Disabled group is left out, so a disabled control keeps the dimmed colour of its style.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(group, role, color);
    control->setPalette(p);
}

QColor textColor(const QWidget* control)
{
    return control->palette().color(QPalette::Active, QPalette::WindowText);
}

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_backdrop.isNull())
        painter.drawPixmap(0, 0, m_backdrop);
    if (m_paint)
        m_paint(painter);
}

BusyWheel::BusyWheel(QWidget* parent) : QWidget(parent)
{
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_turn.setInterval(80);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void BusyWheel::showEvent(QShowEvent*)
{
    m_turn.start();
}

void BusyWheel::hideEvent(QHideEvent*)
{
    m_turn.stop();
}

void BusyWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal outer = qMin(width(), height()) / 2.0 - 1;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 12; ++i) {
        // The spoke at the wheel's step is darkest; the others fade behind it.
        const int age = (m_step - i + 12) % 12;
        // Adding 12 keeps the age from going negative. At step 2, spoke 2 has age 0 and alpha 255,
        // spoke 1 has age 1 and alpha 237, and spoke 3 has age 11 and alpha 57.
        QPen pen(QColor(60, 60, 60, 255 - age * 18), 2.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}

bool ListBox::keepsSelection(const QMouseEvent& event) const
{
    // With nothing chosen yet the click must reach the tree, or no row could ever be picked.
    if (!m_selectionRequired || selectedItems().isEmpty())
        return false;
    QTreeWidgetItem* item = itemAt(event.position().toPoint());
    // A null item is a click beside the rows, which the tree would answer by clearing the
    // selection; a control-click would deselect the chosen row.
    return !item || (item->isSelected() && event.modifiers().testFlag(Qt::ControlModifier));
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    if (!keepsSelection(*event))
        QTreeWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!keepsSelection(*event))
        QTreeWidget::mouseReleaseEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The list takes the double-click first (as a press when it lands on
    // another row than the first click), so the handler sees the row the
    // user ends on. Only this reports it: itemDoubleClicked stays unbound, or
    // a double-click on a row would be reported twice.
    if (!keepsSelection(*event))
        QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit rowAreaDoubleClicked();
}

} // namespace shell
