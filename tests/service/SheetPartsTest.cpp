// The data sheet's parts in process: load ratings against makers' published
// figures, and the drawing of every kind at every proportion.

#include "sheet/BearingDrawing.h"
#include "sheet/LoadRating.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Deep groove ball bearings with their makers' internal geometry (balls of
// 5/16", 3/8" and 13/32"), rated by ISO 281 and ISO 76 as the makers' own
// tables publish them: b_m 1.3, f_c and f_0 read from the standards' tables.
TEST(LoadRating, DeepGrooveBallBearingsRateAsTheirMakersPublish) {
    const struct {
        const char* designation;
        LoadRating::InternalGeometry geometry;
        double dynamicKn;
        double staticKn;
    } bearings[] = {
        {"6205", {.elements = 9, .elementDiameter = 7.938, .pitchDiameter = 38.5}, 14.0, 7.85},
        {"6206", {.elements = 9, .elementDiameter = 9.525, .pitchDiameter = 46.0}, 19.5, 11.3},
        {"6305", {.elements = 8, .elementDiameter = 10.319, .pitchDiameter = 43.5}, 20.6, 11.2},
    };
    for (const auto& b : bearings) {
        SCOPED_TRACE(b.designation);
        const double dynamic = LoadRating::Dynamic(BearingKind::DeepGrooveBall, b.geometry) / 1000;
        const double stat = LoadRating::Static(BearingKind::DeepGrooveBall, b.geometry) / 1000;
        EXPECT_NEAR(dynamic, b.dynamicKn, 0.015 * b.dynamicKn);
        EXPECT_NEAR(stat, b.staticKn, 0.015 * b.staticKn);
    }
}

// The corners of every shape of a drawing's section: path points, circles',
// rectangles' and ellipses' extremes, in the drawing's pixels.
struct Bounds {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    void add(double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

Bounds sectionBounds(const QString& svg) {
    const QString section =
        QRegularExpression(u"<g id=\"section\">(.*?)</g>"_s).match(svg).captured(1);
    Bounds bounds;
    const QString number = u"(-?[0-9.]+)"_s;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(u"[ML]%1,%1|A[0-9.]+,[0-9.]+ 0 0 [01] %1,%1"_s.arg(number))
             .globalMatch(section)) {
        const int at = m.captured(1).isEmpty() ? 3 : 1;
        bounds.add(m.captured(at).toDouble(), m.captured(at + 1).toDouble());
    }
    for (const QRegularExpressionMatch& m :
         QRegularExpression(u"<circle cx=\"%1\" cy=\"%1\" r=\"%1\""_s.arg(number))
             .globalMatch(section)) {
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble(),
                     r = m.captured(3).toDouble();
        bounds.add(x - r, y - r);
        bounds.add(x + r, y + r);
    }
    for (const QRegularExpressionMatch& m :
         QRegularExpression(u"<rect x=\"%1\" y=\"%1\" width=\"%1\" height=\"%1\""_s.arg(number))
             .globalMatch(section)) {
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        bounds.add(x, y);
        bounds.add(x + m.captured(3).toDouble(), y + m.captured(4).toDouble());
    }
    // A barrel tilted any way stays within the circle of its longer half.
    for (const QRegularExpressionMatch& m :
         QRegularExpression(u"<ellipse cx=\"%1\" cy=\"%1\" rx=\"%1\" ry=\"%1\""_s.arg(number))
             .globalMatch(section)) {
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        const double r = std::max(m.captured(3).toDouble(), m.captured(4).toDouble());
        bounds.add(x - r, y - r);
        bounds.add(x + r, y + r);
    }
    return bounds;
}

TEST(BearingDrawing, EveryKindStaysAboveItsAxisAndInsideItsFrameAtAnyProportion) {
    // The drawing is 340 by 300 pixels, its axis at y = 150.
    const struct {
        const char* what;
        double d, D, B;
    } sizes[] = {
        {"6205", 25, 52, 15},
        {"thin section", 25, 37, 7},
        {"wide", 100, 215, 73},
        {"miniature", 1, 3, 1},
        {"longer than round", 20, 26, 40},
        {"large", 1000, 1420, 308},
        {"tapered width", 25, 52, 16.25},
    };
    for (const BearingKind kind : BearingKinds::All) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(BearingKinds::Keyword(kind).toStdString() + ' ' + size.what);
            const QString svg = BearingDrawing::Svg(kind, size.d, size.D, size.B);
            EXPECT_FALSE(svg.contains(u"nan"_s, Qt::CaseInsensitive));
            EXPECT_FALSE(svg.contains(u"inf"_s, Qt::CaseInsensitive));
            const Bounds b = sectionBounds(svg);
            EXPECT_GE(b.left, 0);
            EXPECT_LE(b.right, 340);
            EXPECT_GE(b.top, 0);
            EXPECT_LE(b.bottom, 150.05);
            // At least one rolling element, in the elements' fill.
            EXPECT_GT(svg.count(u"fill=\"#dfe8f5\""_s), 0);
            EXPECT_EQ(svg, BearingDrawing::Svg(kind, size.d, size.D, size.B));
        }
    }
}

} // namespace
