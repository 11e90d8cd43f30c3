/*
 * Draws the spinner as twelve rounded bars around the widget's centre, coloured by their distance
 * behind step_. The step advances on a timer that runs only while the widget is shown, so a hidden
 * spinner neither ticks nor repaints.
 */
#include "BusySpinner.h"

#include <QPainter>
#include <QTimerEvent>

BusySpinner::BusySpinner(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 pixels keep the antialiased bars inside the widget; for example, a 40×30 widget gets a
    // radius of 13.
    const double radius = std::min(width(), height()) / 2.0 - 2;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < Segments; ++i) {
        // The head of the turning run, the segment before it, and a tail of three.
        const int behind = (step_ - i + Segments) % Segments;
        const QColor color = behind == 0   ? progressColor
                             : behind == 1 ? transitionColor
                             : behind <= 4 ? activeColor
                                           : inactiveColor;
        painter.save();
        painter.rotate(360.0 * i / Segments);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(-radius * 0.12, -radius, radius * 0.24, radius * 0.45),
                                radius * 0.1, radius * 0.1);
        painter.restore();
    }
}

void BusySpinner::showEvent(QShowEvent*) {
    // Restarting here with interval_ means a setInterval call takes effect the next time the
    // spinner is shown.
    timer_.start(interval_, this);
}

void BusySpinner::hideEvent(QHideEvent*) {
    timer_.stop();
}

void BusySpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId())
        return QWidget::timerEvent(event);
    step_ = (step_ + 1) % Segments;
    update();
}
