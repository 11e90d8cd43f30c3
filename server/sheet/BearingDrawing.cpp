#include "BearingDrawing.h"

#include "protocol/NumberRule.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Width = 340;
constexpr double Height = 300;
constexpr double AxisX = 170;
constexpr double AxisY = 150;
// The outside diameter, or the width when it is the larger, spans this.
constexpr double Span = 200;

QString f(double value) {
    return QString::number(value, 'f', 1);
}

QString number(double value) {
    return NumberRule::FormatGeneral(value, u".");
}

// The section above the axis, in pixels: x along the axis, radii from it.
struct Section {
    double left;
    double right;
    double bore;    // radius of the bore
    double outside; // radius of the outside diameter
    double mid() const { return (left + right) / 2; }
    double width() const { return right - left; }
    double height() const { return outside - bore; }
    double pitch() const { return (bore + outside) / 2; }
};

// An outline in section coordinates (x, radius), as an SVG path.
class Outline {
public:
    Outline& move(double x, double radius) { return add(u'M', x, radius); }
    Outline& line(double x, double radius) { return add(u'L', x, radius); }
    // A circular arc of radius `r` to (x, radius); `clockwise` as drawn on
    // the page, where radii grow upwards.
    Outline& arc(double r, bool clockwise, double x, double radius) {
        path_ << QStringLiteral("A%1,%1 0 0 %2 %3,%4")
                     .arg(f(r), clockwise ? QStringLiteral("1") : QStringLiteral("0"), f(x),
                          f(AxisY - radius));
        return *this;
    }
    QString path(const QString& style) const {
        return QStringLiteral("<path d=\"%1 Z\" %2/>").arg(path_.join(u' '), style);
    }

private:
    Outline& add(QChar command, double x, double radius) {
        path_ << command + f(x) + u',' + f(AxisY - radius);
        return *this;
    }
    QStringList path_;
};

const QString Ring = QStringLiteral("fill=\"url(#hatch)\" stroke=\"#1c4f9c\" stroke-width=\"1.5\"");
const QString Element = QStringLiteral("fill=\"#dfe8f5\" stroke=\"#1c4f9c\" stroke-width=\"1.5\"");

QString ball(double x, double radius, double diameter) {
    return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" %4/>")
        .arg(f(x), f(AxisY - radius), f(diameter / 2), Element);
}

QString roller(double x, double radius, double length, double diameter, double corner) {
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>")
        .arg(f(x - length / 2), f(AxisY - radius - diameter / 2), f(length), f(diameter), f(corner),
             Element);
}

// Where a spherical outer raceway of radius `sphere` about the axis meets
// the ring's faces, `half` a section's width from its middle. A section
// wider than the sphere, which no bearing is, still gets an outer ring:
// held at `lowest`, the rolling elements' centres.
double sphericalFaceAt(double sphere, double half, double lowest) {
    return std::max(std::sqrt(std::max(sphere * sphere - half * half, 0.0)), lowest);
}

// The radius of a ring's groove for a ball, a little larger than the ball's.
double grooveRadius(double ballDiameter) {
    return 0.52 * ballDiameter;
}

// Half the width of the opening that a groove of radius `groove` round a
// ball centred at `centre` cuts in a ring face at `face`, across the face.
double grooveHalfChord(double groove, double face, double centre) {
    return std::sqrt(std::max(groove * groove - (face - centre) * (face - centre), 0.0));
}

QString deepGrooveBall(const Section& s) {
    const double ballDiameter = std::min(0.6 * s.height(), 0.8 * s.width());
    const double groove = grooveRadius(ballDiameter);
    const double outerFace = s.pitch() + 0.3 * ballDiameter;
    const double innerFace = s.pitch() - 0.3 * ballDiameter;
    const double g = grooveHalfChord(groove, outerFace, s.pitch());
    const double x = s.mid();
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, outerFace)
               .line(x + g, outerFace)
               .arc(groove, false, x - g, outerFace)
               .line(s.left, outerFace)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, innerFace)
                 .line(x + g, innerFace)
                 .arc(groove, true, x - g, innerFace)
                 .line(s.left, innerFace)
                 .path(Ring)
           + ball(x, s.pitch(), ballDiameter);
}

// One shoulder high and the other low on each ring, the two rings'
// opposite; the load runs at 40° through the ball.
QString angularContactBall(const Section& s) {
    const double ballDiameter = std::min(0.6 * s.height(), 0.8 * s.width());
    const double groove = grooveRadius(ballDiameter);
    const double pitch = s.pitch();
    const double high = 0.3 * ballDiameter;
    const double low = 0.48 * ballDiameter;
    const double gHigh = grooveHalfChord(groove, pitch + high, pitch);
    const double gLow = grooveHalfChord(groove, pitch + low, pitch);
    const double x = s.mid();
    const double angle = 40 * std::numbers::pi / 180;
    const double reach = 0.62 * s.height();
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, pitch + high)
               .line(x + gHigh, pitch + high)
               .arc(groove, false, x - gLow, pitch + low)
               .line(s.left, pitch + low)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, pitch - low)
                 .line(x + gLow, pitch - low)
                 .arc(groove, true, x - gHigh, pitch - high)
                 .line(s.left, pitch - high)
                 .path(Ring)
           + ball(x, pitch, ballDiameter)
           + QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#c0392b\" "
                            "stroke-dasharray=\"6,2,1,2\"/>")
                 .arg(f(x - reach * std::sin(angle)), f(AxisY - pitch + reach * std::cos(angle)),
                      f(x + reach * std::sin(angle)), f(AxisY - pitch - reach * std::cos(angle)));
}

// Two rows of balls in a spherical outer raceway centred on the axis.
QString selfAligningBall(const Section& s) {
    const double ballDiameter = std::min(0.45 * s.height(), 0.42 * s.width());
    const double groove = grooveRadius(ballDiameter);
    const double offset = 0.525 * ballDiameter;
    const double pitch = s.pitch();
    const double x = s.mid();
    const double sphere = std::hypot(offset, pitch + ballDiameter / 2);
    const double sphereAt = sphericalFaceAt(sphere, s.width() / 2, pitch);
    const double innerFace = pitch - 0.3 * ballDiameter;
    const double g = grooveHalfChord(groove, innerFace, pitch);
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, sphereAt)
               .arc(sphere, false, s.left, sphereAt)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, innerFace)
                 .line(x + offset + g, innerFace)
                 .arc(groove, true, x + offset - g, innerFace)
                 .line(x - offset + g, innerFace)
                 .arc(groove, true, x - offset - g, innerFace)
                 .line(s.left, innerFace)
                 .path(Ring)
           + ball(x - offset, pitch, ballDiameter) + ball(x + offset, pitch, ballDiameter);
}

// A roller of `diameter` at `pitch` between two ribs of the outer ring,
// `rib` wide and reaching down to `ribFace`, on an inner ring without any;
// `corner` rounds the roller's ends.
QString betweenRibs(const Section& s, double diameter, double pitch, double rib, double ribFace,
                    double corner) {
    const double length = s.width() - 2 * rib - 0.04 * s.width();
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, ribFace)
               .line(s.right - rib, ribFace)
               .line(s.right - rib, pitch + diameter / 2)
               .line(s.left + rib, pitch + diameter / 2)
               .line(s.left + rib, ribFace)
               .line(s.left, ribFace)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, pitch - diameter / 2)
                 .line(s.left, pitch - diameter / 2)
                 .path(Ring)
           + roller(s.mid(), pitch, length, diameter, corner);
}

// Rollers between the two ribs of the outer ring; the inner ring has none.
QString cylindricalRoller(const Section& s) {
    return betweenRibs(s, 0.5 * s.height(), s.pitch(), 0.13 * s.width(), s.pitch(), 2);
}

// An inclined roller between the cup above and the cone below, the cone's
// rib at the roller's large end.
QString taperedRoller(const Section& s) {
    const double slope = std::tan(12 * std::numbers::pi / 180);
    const double length = 0.55 * s.width();
    const double small = 0.36 * s.height();
    const double large = 0.44 * s.height();
    const double x = s.mid();
    const double pitch = s.pitch() - 0.03 * s.height();
    const double cos = 1 / std::sqrt(1 + slope * slope);
    const double sin = slope * cos;
    // The roller's ends, each centre with the half diameter across the axis
    // of the roller.
    const auto end = [&](double along, double halfDiameter, int side) {
        return std::pair{x + along - side * sin * halfDiameter,
                         pitch + along * slope + side * cos * halfDiameter};
    };
    const auto [smallOutX, smallOut] = end(-length / 2, small / 2, 1);
    const auto [largeOutX, largeOut] = end(length / 2, large / 2, 1);
    const auto [smallInX, smallIn] = end(-length / 2, small / 2, -1);
    const auto [largeInX, largeIn] = end(length / 2, large / 2, -1);
    const auto along = [](double x1, double r1, double x2, double r2, double at) {
        return r1 + (r2 - r1) * (at - x1) / (x2 - x1);
    };
    const double cupLeft = s.left + 0.12 * s.width();
    const double rib = largeInX + 1;
    const double ribTop = along(smallInX, smallIn, largeInX, largeIn, rib) + 0.35 * large;
    return Outline()
               .move(cupLeft, s.outside)
               .line(s.right, s.outside)
               .line(s.right, along(smallOutX, smallOut, largeOutX, largeOut, s.right))
               .line(cupLeft, along(smallOutX, smallOut, largeOutX, largeOut, cupLeft))
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, ribTop)
                 .line(rib, ribTop)
                 .line(rib, along(smallInX, smallIn, largeInX, largeIn, rib))
                 .line(s.left, along(smallInX, smallIn, largeInX, largeIn, s.left))
                 .path(Ring)
           + Outline()
                 .move(smallOutX, smallOut)
                 .line(largeOutX, largeOut)
                 .line(largeInX, largeIn)
                 .line(smallInX, smallIn)
                 .path(Element);
}

// Two rows of barrel rollers, inclined, in a spherical outer raceway; the
// inner ring has a raceway for each row and a rib between them.
QString sphericalRoller(const Section& s) {
    const double x = s.mid();
    const double offset = 0.24 * s.width();
    const double halfLength = 0.2 * s.width();
    const double halfDiameter = 0.2 * s.height();
    const double centre = s.pitch() + 0.03 * s.height();
    const double distance = std::hypot(offset, centre);
    const double sphere = distance + halfDiameter;
    const double sphereAt = sphericalFaceAt(sphere, s.width() / 2, centre);
    const double tilt = std::atan(offset / centre);
    // Where the right roller meets its inner raceway, and the raceway's slope.
    const double contactX = x + offset - halfDiameter * offset / distance;
    const double contact = centre - halfDiameter * centre / distance;
    const double slope = std::tan(tilt);
    const double ribHalf = 0.05 * s.width();
    const double raceAtRib = contact + slope * (contactX - (x + ribHalf));
    const double raceAtEdge = contact - slope * (s.right - contactX);
    const auto barrel = [&](double at, double degrees) {
        return QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" "
                              "transform=\"rotate(%5 %1 %2)\" %6/>")
            .arg(f(at), f(AxisY - centre), f(halfLength), f(halfDiameter), f(degrees), Element);
    };
    const double degrees = tilt * 180 / std::numbers::pi;
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, sphereAt)
               .arc(sphere, false, s.left, sphereAt)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, raceAtEdge)
                 .line(x + ribHalf, raceAtRib)
                 .line(x + ribHalf, raceAtRib + 0.3 * halfDiameter)
                 .line(x - ribHalf, raceAtRib + 0.3 * halfDiameter)
                 .line(x - ribHalf, raceAtRib)
                 .line(s.left, raceAtEdge)
                 .path(Ring)
           + barrel(x - offset, -degrees) + barrel(x + offset, degrees);
}

// Long, thin needles under the lips of a thick outer ring, on a thin inner
// ring.
QString needleRoller(const Section& s) {
    const double diameter = 0.28 * s.height();
    const double pitch = s.bore + 0.4 * s.height();
    return betweenRibs(s, diameter, pitch, 0.1 * s.width(), pitch + 0.15 * diameter, diameter / 2);
}

// A ball between two washers across the axis: the shaft washer on the bore,
// the housing washer in the outside diameter.
QString thrustBall(const Section& s) {
    const double ballDiameter = std::min(0.62 * s.width(), 0.55 * s.height());
    const double groove = 0.54 * ballDiameter;
    const double x = s.mid();
    const double pitch = s.pitch();
    const double shaftFace = x - 0.35 * ballDiameter;
    const double housingFace = x + 0.35 * ballDiameter;
    const double g = grooveHalfChord(groove, housingFace, x);
    const double clearance = 0.06 * s.height();
    return Outline()
               .move(s.left, s.bore)
               .line(shaftFace, s.bore)
               .line(shaftFace, pitch - g)
               .arc(groove, true, shaftFace, pitch + g)
               .line(shaftFace, s.outside - clearance)
               .line(s.left, s.outside - clearance)
               .path(Ring)
           + Outline()
                 .move(s.right, s.bore + clearance)
                 .line(housingFace, s.bore + clearance)
                 .line(housingFace, pitch - g)
                 .arc(groove, false, housingFace, pitch + g)
                 .line(housingFace, s.outside)
                 .line(s.right, s.outside)
                 .path(Ring)
           + ball(x, pitch, ballDiameter);
}

// Two rings and the space between them, for a kind not known.
QString plain(const Section& s) {
    const double ring = 0.28 * s.height();
    return Outline()
               .move(s.left, s.outside)
               .line(s.right, s.outside)
               .line(s.right, s.outside - ring)
               .line(s.left, s.outside - ring)
               .path(Ring)
           + Outline()
                 .move(s.left, s.bore)
                 .line(s.right, s.bore)
                 .line(s.right, s.bore + ring)
                 .line(s.left, s.bore + ring)
                 .path(Ring)
           + roller(s.mid(), s.pitch(), 0.7 * s.width(), s.height() - 2 * ring - 4, 2);
}

QString section(BearingKind kind, const Section& s) {
    switch (kind) {
    case BearingKind::DeepGrooveBall:
        return deepGrooveBall(s);
    case BearingKind::AngularContactBall:
        return angularContactBall(s);
    case BearingKind::SelfAligningBall:
        return selfAligningBall(s);
    case BearingKind::ThrustBall:
        return thrustBall(s);
    case BearingKind::CylindricalRoller:
        return cylindricalRoller(s);
    case BearingKind::TaperedRoller:
        return taperedRoller(s);
    case BearingKind::SphericalRoller:
        return sphericalRoller(s);
    case BearingKind::NeedleRoller:
        return needleRoller(s);
    case BearingKind::Other:
        break;
    }
    return plain(s);
}

} // namespace

QString BearingDrawing::Svg(BearingKind kind, double d, double D, double B) {
    const double scale = Span / std::max(D, B);
    const Section s{AxisX - B * scale / 2, AxisX + B * scale / 2, d / 2 * scale, D / 2 * scale};

    QString svg =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
            "viewBox=\"0 0 %1 %2\" font-family=\"sans-serif\" font-size=\"12\">"
            "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
            "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
            "stroke=\"#5b7fb5\" stroke-width=\"1.5\"/></pattern>"
            "<marker id=\"arrow\" markerWidth=\"8\" markerHeight=\"8\" refX=\"7\" refY=\"4\" "
            "orient=\"auto-start-reverse\"><path d=\"M0,0 L8,4 L0,8 z\" "
            "fill=\"#333\"/></marker></defs>")
            .arg(f(Width), f(Height));
    // The section above the axis, and below it in its mirror.
    svg += QStringLiteral("<g id=\"section\">") + section(kind, s) + QStringLiteral("</g>");
    svg += QStringLiteral("<use href=\"#section\" transform=\"matrix(1 0 0 -1 0 %1)\"/>")
               .arg(f(2 * AxisY));
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#888\" "
                          "stroke-dasharray=\"8,3,2,3\"/>")
               .arg(f(s.left - 30), f(AxisY), f(s.right + 30));
    const auto dimension = [&](double x1, double y1, double x2, double y2, const QString& label,
                               double labelX, double labelY) {
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#333\" "
                              "marker-start=\"url(#arrow)\" marker-end=\"url(#arrow)\"/>"
                              "<text x=\"%5\" y=\"%6\" fill=\"#222\">%7</text>")
                   .arg(f(x1), f(y1), f(x2), f(y2), f(labelX), f(labelY), label);
    };
    const QString width =
        kind == BearingKind::TaperedRoller ? QStringLiteral("T ") : QStringLiteral("B ");
    dimension(s.left - 40, AxisY - s.outside, s.left - 40, AxisY + s.outside,
              QStringLiteral("D ") + number(D), std::max(s.left - 84, 2.0), AxisY - 4);
    dimension(s.right + 25, AxisY - s.bore, s.right + 25, AxisY + s.bore,
              QStringLiteral("d ") + number(d), s.right + 30, AxisY - 4);
    dimension(s.left, AxisY - s.outside - 14, s.right, AxisY - s.outside - 14, width + number(B),
              AxisX - 18, AxisY - s.outside - 20);
    svg += QStringLiteral("</svg>");
    return svg;
}
