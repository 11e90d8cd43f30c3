#pragma once

#include <QFont>

// Tahoma at a height in pixels, as the windows of the program use it; where
// Tahoma is missing, the application's substitutes stand in.
inline QFont Tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
