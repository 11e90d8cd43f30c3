#pragma once

#include <QImage>
#include <QLabel>

// Whether a label shows its text in the window-text colour, as it is drawn
// now (disabled or not): some of its pixels have exactly that colour.
inline bool DrawnInWindowText(QLabel& label) {
    const QImage image = label.grab().toImage();
    const QRgb text = label.palette().color(QPalette::Active, QPalette::WindowText).rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == text)
                return true;
        }
    }
    return false;
}
