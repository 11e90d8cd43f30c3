#include "LoadRating.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <span>

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// A factor tabled at evenly spaced values of γ from `first`, read between
// them in a straight line, as the standards read their tables; held at the
// ends.
struct Table {
    double first;
    double step;
    std::span<const double> values;

    double at(double gamma) const {
        const double place = std::clamp((gamma - first) / step, 0.0, double(values.size() - 1));
        const auto below = std::size_t(place);
        if (below + 1 >= values.size())
            return values.back();
        return values[below] + (values[below + 1] - values[below]) * (place - double(below));
    }
};

// ISO 281, f_c of single row radial ball bearings (angular contact ones
// too), at γ = D_w cos α / D_pw from 0.01 to 0.40.
constexpr double RadialBallFc[] = {29.1, 35.8, 40.3, 43.8, 46.7, 49.1, 51.1, 52.8, 54.3, 55.5,
                                   56.6, 57.5, 58.2, 58.8, 59.3, 59.6, 59.8, 59.9, 60.0, 59.9,
                                   59.8, 59.6, 59.3, 59.0, 58.6, 58.2, 57.7, 57.1, 56.6, 56.0,
                                   55.3, 54.6, 53.9, 53.2, 52.4, 51.7, 50.9, 50.0, 49.2, 48.4};
// ISO 281, f_c of radial roller bearings, at γ = D_we cos α / D_pw from
// 0.01 to 0.30.
constexpr double RadialRollerFc[] = {52.1, 60.8, 66.5, 70.7, 74.1, 76.9, 79.2, 81.2, 82.8, 84.2,
                                     85.4, 86.4, 87.1, 87.7, 88.2, 88.5, 88.7, 88.8, 88.8, 88.7,
                                     88.5, 88.2, 87.9, 87.5, 87.0, 86.4, 85.8, 85.2, 84.5, 83.8};
// ISO 281, f_c of thrust ball bearings with α = 90°, at γ = D_w / D_pw from
// 0.01 to 0.34.
constexpr double ThrustBallFc[] = {36.7, 45.2,  51.1,  55.7,  59.5,  62.9,  65.8, 68.5, 71.0,
                                   73.3, 75.4,  77.4,  79.3,  81.1,  82.7,  84.4, 85.9, 87.4,
                                   88.8, 90.2,  91.5,  92.8,  94.1,  95.3,  96.4, 97.6, 98.7,
                                   99.8, 100.8, 101.9, 102.9, 103.9, 104.8, 105.8};
// ISO 76, f_0 of radial groove ball bearings, at γ from 0 to 0.40.
constexpr double RadialBallF0[] = {14.7, 14.9, 15.1, 15.3, 15.5, 15.7, 15.9, 16.1, 16.3, 16.5, 16.4,
                                   16.1, 15.9, 15.6, 15.4, 15.2, 14.9, 14.7, 14.4, 14.2, 14.0, 13.7,
                                   13.5, 13.2, 13.0, 12.8, 12.5, 12.3, 12.1, 11.8, 11.6, 11.4, 11.2,
                                   10.9, 10.7, 10.5, 10.3, 10.0, 9.8,  9.6,  9.4};
// f_0 of self-aligning ball bearings as ISO 76 works it out (Hertz contact
// on the spherical outer raceway at 4 600 MPa), at γ from 0 to 0.40 in
// steps of 0.05.
constexpr double SelfAligningBallF0[] = {1.9, 2.1, 2.3, 2.6, 2.8, 3.0, 3.3, 3.5, 3.8};
// ISO 76, f_0 of thrust ball bearings, at γ = D_w cos α / D_pw from 0 to
// 0.35.
constexpr double ThrustBallF0[] = {61.6, 60.8, 59.9, 59.1, 58.3, 57.5, 56.7, 55.9, 55.1,
                                   54.3, 53.5, 52.7, 51.9, 51.2, 50.4, 49.6, 48.8, 48.0,
                                   47.3, 46.5, 45.7, 45.0, 44.2, 43.5, 42.7, 41.9, 41.2,
                                   40.5, 39.7, 39.0, 38.2, 37.5, 36.8, 36.0, 35.3, 34.6};

// ISO 281's f_c of self-aligning ball bearings, from the expression its
// table is worked out by: the spherical outer raceway's conformity is
// (1 + γ) / 2γ, the inner raceway's 0.53.
double selfAligningBallFc(double gamma) {
    const double inner = 0.53;
    const double outer = (1 + gamma) / (2 * gamma);
    const double conformity = inner * (2 * outer - 1) / (outer * (2 * inner - 1));
    const double bracket =
        1.04 * std::pow((1 - gamma) / (1 + gamma), 1.72) * std::pow(conformity, 0.41);
    return 40.2 * std::pow(1 + std::pow(bracket, 10.0 / 3), -0.3) * std::pow(gamma, 0.3)
           * std::pow(1 - gamma, 1.39) / std::cbrt(1 + gamma)
           * std::pow(2 * inner / (2 * inner - 1), 0.41);
}

// What a kind of bearing is rated and reckoned by.
struct KindFactors {
    BearingKind kind;
    double ratingFactor; // ISO 281's b_m, for today's steel and making
    double filled;       // how much of the section's ring of steel it fills
    double speedFactor;  // n · D_pw at the limiting speed, greased, mm·r/min
};
constexpr KindFactors Factors[] = {
    {BearingKind::DeepGrooveBall, 1.3, 0.68, 700'000},
    {BearingKind::AngularContactBall, 1.3, 0.68, 550'000},
    {BearingKind::SelfAligningBall, 1.3, 0.70, 650'000},
    {BearingKind::ThrustBall, 1.3, 0.74, 280'000},
    {BearingKind::CylindricalRoller, 1.1, 0.70, 600'000},
    {BearingKind::TaperedRoller, 1.1, 0.72, 450'000},
    {BearingKind::SphericalRoller, 1.15, 0.78, 500'000},
    {BearingKind::NeedleRoller, 1.1, 0.76, 400'000},
    {BearingKind::Other, 1.3, 0.70, 400'000},
};

const KindFactors& factorsOf(BearingKind kind) {
    return *std::find_if(std::begin(Factors), std::end(Factors),
                         [kind](const KindFactors& factors) { return factors.kind == kind; });
}

// Balls above an inch in diameter rate by a lower power of it.
double ballTerm(double diameter) {
    return diameter <= 25.4 ? std::pow(diameter, 1.8) : 3.647 * std::pow(diameter, 1.4);
}

bool isRoller(BearingKind kind) {
    return !BearingKinds::HasBalls(kind) && kind != BearingKind::Other;
}

// As many elements as fit round the pitch circle with `spacing` times
// their diameter each.
int elementsRound(double pitchDiameter, double elementDiameter, double spacing) {
    return std::max(
        3, int(std::lround(std::numbers::pi * pitchDiameter / (spacing * elementDiameter))));
}

} // namespace

LoadRating::InternalGeometry LoadRating::Estimate(BearingKind kind, double d, double D, double B,
                                                  double contactAngle, double ballSpacing) {
    const double section = (D - d) / 2;
    InternalGeometry g;
    g.pitchDiameter = (d + D) / 2;
    switch (kind) {
    case BearingKind::AngularContactBall:
        g.elementDiameter = 0.6 * section;
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.25);
        g.contactAngle = contactAngle;
        break;
    case BearingKind::SelfAligningBall:
        g.rows = 2;
        g.elementDiameter = std::min(0.6 * section, B / 2.2);
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.15);
        g.contactAngle = 12;
        break;
    case BearingKind::ThrustBall:
        g.elementDiameter = std::min(0.7 * section, 0.55 * B);
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.15);
        g.contactAngle = 90;
        break;
    case BearingKind::CylindricalRoller:
        g.elementDiameter = 0.54 * section;
        g.rollerLength = 0.6 * B;
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.25);
        break;
    case BearingKind::TaperedRoller:
        g.elementDiameter = 0.48 * section;
        g.rollerLength = 0.6 * B;
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.2);
        g.contactAngle = 14;
        break;
    case BearingKind::SphericalRoller:
        g.rows = 2;
        g.elementDiameter = 0.5 * section;
        g.rollerLength = B / 2.6;
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.2);
        g.contactAngle = 10;
        break;
    case BearingKind::NeedleRoller:
        // Thin needles on a thin inner ring.
        g.elementDiameter = 0.35 * section;
        g.pitchDiameter = d + 0.6 * section + g.elementDiameter;
        g.rollerLength = 0.7 * B;
        g.elements = elementsRound(g.pitchDiameter, g.elementDiameter, 1.6);
        break;
    case BearingKind::DeepGrooveBall:
    case BearingKind::Other:
        g.elementDiameter = 0.6 * section;
        g.elements =
            elementsRound(g.pitchDiameter, g.elementDiameter, ballSpacing > 0 ? ballSpacing : 1.7);
        break;
    }
    return g;
}

double LoadRating::Dynamic(BearingKind kind, const InternalGeometry& g) {
    const double bm = factorsOf(kind).ratingFactor;
    const double cosine = std::cos(radians(g.contactAngle));
    if (kind == BearingKind::ThrustBall) {
        const double gamma = g.elementDiameter / g.pitchDiameter;
        const double fc = Table{0.01, 0.01, ThrustBallFc}.at(gamma);
        return bm * fc * std::pow(g.elements, 2.0 / 3) * ballTerm(g.elementDiameter);
    }
    const double gamma = g.elementDiameter * cosine / g.pitchDiameter;
    if (isRoller(kind)) {
        const double fc = Table{0.01, 0.01, RadialRollerFc}.at(gamma);
        return bm * fc * std::pow(g.rows * g.rollerLength * cosine, 7.0 / 9)
               * std::pow(g.elements, 0.75) * std::pow(g.elementDiameter, 29.0 / 27);
    }
    const double fc = kind == BearingKind::SelfAligningBall
                          ? selfAligningBallFc(gamma)
                          : Table{0.01, 0.01, RadialBallFc}.at(gamma);
    return bm * fc * std::pow(g.rows * cosine, 0.7) * std::pow(g.elements, 2.0 / 3)
           * ballTerm(g.elementDiameter);
}

double LoadRating::Static(BearingKind kind, const InternalGeometry& g) {
    const double angle = radians(g.contactAngle);
    const double squared = g.elementDiameter * g.elementDiameter;
    if (kind == BearingKind::ThrustBall) {
        const double gamma = g.elementDiameter * std::cos(angle) / g.pitchDiameter;
        return Table{0, 0.01, ThrustBallF0}.at(gamma) * g.elements * squared * std::sin(angle);
    }
    const double cosine = std::cos(angle);
    const double gamma = g.elementDiameter * cosine / g.pitchDiameter;
    if (isRoller(kind))
        return 44 * (1 - gamma) * g.rows * g.elements * g.rollerLength * g.elementDiameter * cosine;
    const double f0 = kind == BearingKind::SelfAligningBall
                          ? Table{0, 0.05, SelfAligningBallF0}.at(gamma)
                          : Table{0, 0.01, RadialBallF0}.at(gamma);
    return f0 * g.rows * g.elements * squared * cosine;
}

double LoadRating::Mass(BearingKind kind, double d, double D, double B) {
    constexpr double Steel = 7.85e-6; // kg/mm³
    return std::numbers::pi / 4 * (D * D - d * d) * B * Steel * factorsOf(kind).filled;
}

int LoadRating::LimitingSpeed(BearingKind kind, double d, double D) {
    return int(std::lround(factorsOf(kind).speedFactor / ((d + D) / 2) / 100) * 100);
}
