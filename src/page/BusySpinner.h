#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

// A circular busy indicator: a ring of segments whose head turns one step
// every interval while the indicator is visible.
class BusySpinner : public QWidget {
    Q_OBJECT

public:
    explicit BusySpinner(QWidget* parent = nullptr);

    void setInterval(int milliseconds) { interval_ = milliseconds; }
    int step() const { return step_; }

    QColor activeColor{159, 159, 255};
    QColor inactiveColor{192, 192, 192};
    QColor transitionColor{0, 0, 160};
    QColor progressColor{128, 0, 64};

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    static constexpr int Segments = 12;
    QBasicTimer timer_;
    int interval_ = 150;
    int step_ = 0;
};
