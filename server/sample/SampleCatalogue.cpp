/*
 * Builds the built-in sample catalogue: six brands, eight product types, and products made from
 * standard dimension tables. families() lists each designation family with its type, prefix,
 * series, suffix, smallest bore code and old-designation rule. Sizes() walks every family across
 * its table into unbranded products rated through LoadRating. ForEachProduct gives each brand the
 * sizes a fixed hash says it carries, while ForEachGeneratedProduct cycles sizes, brands and
 * variant suffixes to reach any asked count. Both number IDs from 100001 and apply the brand's
 * designation style and rating level, and Contents picks one of the two.
 */
#include "SampleCatalogue.h"

#include "sheet/LoadRating.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// One size of a standard series: bore code, d, D, B in mm.
struct Size {
    // The bore code becomes the last two digits of a designation. For example, code 5 of Dim02
    // under series "62" gives "6205" with d 25.
    int code;
    double d;
    double D;
    double B;
};
using Series = std::vector<Size>;

// ISO 15, deep groove ball bearings and the series that share their
// dimensions (angular contact 70, 72, 73; self-aligning 12, 13; cylindrical
// roller 2, 3).
const Series Dim10 = {
    {0, 10, 26, 8},     {1, 12, 28, 8},     {2, 15, 32, 9},     {3, 17, 35, 10},
    {4, 20, 42, 12},    {5, 25, 47, 12},    {6, 30, 55, 13},    {7, 35, 62, 14},
    {8, 40, 68, 15},    {9, 45, 75, 16},    {10, 50, 80, 16},   {11, 55, 90, 18},
    {12, 60, 95, 18},   {13, 65, 100, 18},  {14, 70, 110, 20},  {15, 75, 115, 20},
    {16, 80, 125, 22},  {17, 85, 130, 22},  {18, 90, 140, 24},  {19, 95, 145, 24},
    {20, 100, 150, 24}, {21, 105, 160, 26}, {22, 110, 170, 28}, {24, 120, 180, 28},
    {26, 130, 200, 33}, {28, 140, 210, 33}, {30, 150, 225, 35}};
const Series Dim02 = {
    {0, 10, 30, 9},     {1, 12, 32, 10},    {2, 15, 35, 11},    {3, 17, 40, 12},
    {4, 20, 47, 14},    {5, 25, 52, 15},    {6, 30, 62, 16},    {7, 35, 72, 17},
    {8, 40, 80, 18},    {9, 45, 85, 19},    {10, 50, 90, 20},   {11, 55, 100, 21},
    {12, 60, 110, 22},  {13, 65, 120, 23},  {14, 70, 125, 24},  {15, 75, 130, 25},
    {16, 80, 140, 26},  {17, 85, 150, 28},  {18, 90, 160, 30},  {19, 95, 170, 32},
    {20, 100, 180, 34}, {21, 105, 190, 36}, {22, 110, 200, 38}, {24, 120, 215, 40},
    {26, 130, 230, 40}, {28, 140, 250, 42}, {30, 150, 270, 45}};
const Series Dim03 = {
    {0, 10, 35, 11},    {1, 12, 37, 12},    {2, 15, 42, 13},    {3, 17, 47, 14},
    {4, 20, 52, 15},    {5, 25, 62, 17},    {6, 30, 72, 19},    {7, 35, 80, 21},
    {8, 40, 90, 23},    {9, 45, 100, 25},   {10, 50, 110, 27},  {11, 55, 120, 29},
    {12, 60, 130, 31},  {13, 65, 140, 33},  {14, 70, 150, 35},  {15, 75, 160, 37},
    {16, 80, 170, 39},  {17, 85, 180, 41},  {18, 90, 190, 43},  {19, 95, 200, 45},
    {20, 100, 215, 47}, {21, 105, 225, 49}, {22, 110, 240, 50}, {24, 120, 260, 55},
    {26, 130, 280, 58}, {28, 140, 300, 62}, {30, 150, 320, 65}};
// Starts at code 3, so the 64 series has no sizes below a 17 mm bore.
const Series Dim04 = {{3, 17, 62, 17},   {4, 20, 72, 19},   {5, 25, 80, 21},   {6, 30, 90, 23},
                      {7, 35, 100, 25},  {8, 40, 110, 27},  {9, 45, 120, 29},  {10, 50, 130, 31},
                      {11, 55, 140, 33}, {12, 60, 150, 35}, {13, 65, 160, 37}, {14, 70, 180, 42},
                      {15, 75, 190, 45}, {16, 80, 200, 48}};
const Series Dim19 = {{0, 10, 22, 6},   {1, 12, 24, 6},   {2, 15, 28, 7},    {3, 17, 30, 7},
                      {4, 20, 37, 9},   {5, 25, 42, 9},   {6, 30, 47, 9},    {7, 35, 55, 10},
                      {8, 40, 62, 12},  {9, 45, 68, 12},  {10, 50, 72, 12},  {11, 55, 80, 13},
                      {12, 60, 85, 13}, {13, 65, 90, 13}, {14, 70, 100, 16}, {15, 75, 105, 16},
                      {16, 80, 110, 16}};
const Series Dim18 = {{0, 10, 19, 5},   {1, 12, 21, 5},   {2, 15, 24, 5},   {3, 17, 26, 5},
                      {4, 20, 32, 7},   {5, 25, 37, 7},   {6, 30, 42, 7},   {7, 35, 47, 7},
                      {8, 40, 52, 7},   {9, 45, 58, 7},   {10, 50, 65, 7},  {11, 55, 72, 9},
                      {12, 60, 78, 10}, {13, 65, 85, 10}, {14, 70, 90, 10}, {15, 75, 95, 10},
                      {16, 80, 100, 10}};
const Series Dim00 = {{1, 12, 28, 7},    {2, 15, 32, 8},    {3, 17, 35, 8},   {4, 20, 42, 8},
                      {5, 25, 47, 8},    {6, 30, 55, 9},    {7, 35, 62, 9},   {8, 40, 68, 9},
                      {9, 45, 75, 10},   {10, 50, 80, 10},  {11, 55, 90, 11}, {12, 60, 95, 11},
                      {13, 65, 100, 11}, {14, 70, 110, 13}, {15, 75, 115, 13}};
// Width series 2 in diameter series 2 and 3 (self-aligning ball 22, 23;
// cylindrical roller 22, 23; spherical roller 222, 223).
const Series Dim22 = {{0, 10, 30, 14},    {1, 12, 32, 14},   {2, 15, 35, 14},   {3, 17, 40, 16},
                      {4, 20, 47, 18},    {5, 25, 52, 18},   {6, 30, 62, 20},   {7, 35, 72, 23},
                      {8, 40, 80, 23},    {9, 45, 85, 23},   {10, 50, 90, 23},  {11, 55, 100, 25},
                      {12, 60, 110, 28},  {13, 65, 120, 31}, {14, 70, 125, 31}, {15, 75, 130, 31},
                      {16, 80, 140, 33},  {17, 85, 150, 36}, {18, 90, 160, 40}, {19, 95, 170, 43},
                      {20, 100, 180, 46}, {22, 110, 200, 53}};
const Series Dim23 = {{0, 10, 35, 17},    {1, 12, 37, 17},   {2, 15, 42, 17},   {3, 17, 47, 19},
                      {4, 20, 52, 21},    {5, 25, 62, 24},   {6, 30, 72, 27},   {7, 35, 80, 31},
                      {8, 40, 90, 33},    {9, 45, 100, 36},  {10, 50, 110, 40}, {11, 55, 120, 43},
                      {12, 60, 130, 46},  {13, 65, 140, 48}, {14, 70, 150, 51}, {15, 75, 160, 55},
                      {16, 80, 170, 58},  {17, 85, 180, 60}, {18, 90, 190, 64}, {19, 95, 200, 67},
                      {20, 100, 215, 73}, {22, 110, 240, 80}};
// Spherical roller bearings, width series 3 in diameter series 0 and 1.
const Series Dim30 = {{20, 100, 150, 37}, {22, 110, 170, 45}, {24, 120, 180, 46},
                      {26, 130, 200, 52}, {28, 140, 210, 53}, {30, 150, 225, 56},
                      {32, 160, 240, 60}};
const Series Dim31 = {{20, 100, 165, 52}, {22, 110, 180, 56}, {24, 120, 200, 62},
                      {26, 130, 210, 64}, {28, 140, 225, 68}, {30, 150, 250, 80}};
// ISO 355, tapered roller bearings; the width is the total width T.
const Series Tapered302 = {{3, 17, 40, 13.25},   {4, 20, 47, 15.25},   {5, 25, 52, 16.25},
                           {6, 30, 62, 17.25},   {7, 35, 72, 18.25},   {8, 40, 80, 19.75},
                           {9, 45, 85, 20.75},   {10, 50, 90, 21.75},  {11, 55, 100, 22.75},
                           {12, 60, 110, 23.75}, {13, 65, 120, 24.75}, {14, 70, 125, 26.25},
                           {15, 75, 130, 27.25}, {16, 80, 140, 28.25}, {17, 85, 150, 30.5},
                           {18, 90, 160, 32.5},  {19, 95, 170, 34.5},  {20, 100, 180, 37}};
const Series Tapered303 = {{2, 15, 42, 14.25},  {3, 17, 47, 15.25},  {4, 20, 52, 16.25},
                           {5, 25, 62, 18.25},  {6, 30, 72, 20.75},  {7, 35, 80, 22.75},
                           {8, 40, 90, 25.25},  {9, 45, 100, 27.25}, {10, 50, 110, 29.25},
                           {11, 55, 120, 31.5}, {12, 60, 130, 33.5}, {13, 65, 140, 36},
                           {14, 70, 150, 38},   {15, 75, 160, 40},   {16, 80, 170, 42.5}};
const Series Tapered320 = {
    {4, 20, 42, 15},   {5, 25, 47, 15},   {6, 30, 55, 17},   {7, 35, 62, 18},
    {8, 40, 68, 19},   {9, 45, 75, 20},   {10, 50, 80, 20},  {11, 55, 90, 23},
    {12, 60, 95, 23},  {13, 65, 100, 23}, {14, 70, 110, 25}, {15, 75, 115, 25},
    {16, 80, 125, 29}, {17, 85, 130, 29}, {18, 90, 140, 32}, {20, 100, 150, 32}};
const Series Tapered322 = {
    {4, 20, 47, 19.25},   {5, 25, 52, 19.25},   {6, 30, 62, 21.25},   {7, 35, 72, 24.25},
    {8, 40, 80, 24.75},   {9, 45, 85, 24.75},   {10, 50, 90, 24.75},  {11, 55, 100, 26.75},
    {12, 60, 110, 29.75}, {13, 65, 120, 32.75}, {14, 70, 125, 33.25}, {15, 75, 130, 33.25},
    {16, 80, 140, 35.25}, {17, 85, 150, 38.5},  {18, 90, 160, 42.5},  {20, 100, 180, 49}};
const Series Tapered323 = {{4, 20, 52, 22.25},   {5, 25, 62, 25.25},  {6, 30, 72, 28.75},
                           {7, 35, 80, 32.75},   {8, 40, 90, 35.25},  {9, 45, 100, 38.25},
                           {10, 50, 110, 42.25}, {11, 55, 120, 45.5}, {12, 60, 130, 48.5},
                           {13, 65, 140, 51},    {14, 70, 150, 54},   {15, 75, 160, 58}};
// ISO 104, single direction thrust ball bearings.
const Series Thrust11 = {
    {0, 10, 24, 9},    {1, 12, 26, 9},    {2, 15, 28, 9},    {3, 17, 30, 9},    {4, 20, 35, 10},
    {5, 25, 42, 11},   {6, 30, 47, 11},   {7, 35, 52, 12},   {8, 40, 60, 13},   {9, 45, 65, 14},
    {10, 50, 70, 14},  {11, 55, 78, 16},  {12, 60, 85, 17},  {13, 65, 90, 18},  {14, 70, 95, 18},
    {15, 75, 100, 19}, {16, 80, 105, 19}, {17, 85, 110, 19}, {18, 90, 120, 22}, {20, 100, 135, 25}};
const Series Thrust12 = {
    {0, 10, 26, 11},   {1, 12, 28, 11},   {2, 15, 32, 12},   {3, 17, 35, 12},   {4, 20, 40, 14},
    {5, 25, 47, 15},   {6, 30, 52, 16},   {7, 35, 62, 18},   {8, 40, 68, 19},   {9, 45, 73, 20},
    {10, 50, 78, 22},  {11, 55, 90, 25},  {12, 60, 95, 26},  {13, 65, 100, 27}, {14, 70, 105, 27},
    {15, 75, 110, 27}, {16, 80, 115, 28}, {17, 85, 125, 31}, {18, 90, 135, 35}, {20, 100, 150, 38}};
const Series Thrust13 = {{5, 25, 52, 18},   {6, 30, 60, 21},   {7, 35, 68, 24},   {8, 40, 78, 26},
                         {9, 45, 85, 28},   {10, 50, 95, 31},  {11, 55, 105, 35}, {12, 60, 110, 35},
                         {13, 65, 115, 36}, {14, 70, 125, 40}, {15, 75, 135, 44}, {16, 80, 140, 44},
                         {17, 85, 150, 49}, {18, 90, 155, 50}, {20, 100, 170, 55}};
// Needle roller bearings with inner ring, dimension series 49 and 69.
const Series Needle49 = {{0, 10, 22, 13},  {1, 12, 24, 13},  {2, 15, 28, 13},  {3, 17, 30, 13},
                         {4, 20, 37, 17},  {5, 25, 42, 17},  {6, 30, 47, 17},  {7, 35, 55, 20},
                         {8, 40, 62, 22},  {9, 45, 68, 22},  {10, 50, 72, 22}, {11, 55, 80, 25},
                         {12, 60, 85, 25}, {13, 65, 90, 25}, {14, 70, 100, 30}};
const Series Needle69 = {{4, 20, 37, 30}, {5, 25, 42, 30}, {6, 30, 47, 30}, {7, 35, 55, 36},
                         {8, 40, 62, 40}, {9, 45, 68, 40}, {10, 50, 72, 40}};

// The IDs run from 1 to 8 in an order unlike BearingKind's (ThrustBall is 7 here and fourth
// there). kindOf therefore maps through TypeKinds instead of casting.
enum TypeId {
    DeepGrooveBall = 1,
    AngularContactBall,
    SelfAligningBall,
    CylindricalRoller,
    TaperedRoller,
    SphericalRoller,
    ThrustBall,
    NeedleRoller
};

// The sample's types, by ID.
constexpr std::pair<int, BearingKind> TypeKinds[] = {
    {DeepGrooveBall, BearingKind::DeepGrooveBall},
    {AngularContactBall, BearingKind::AngularContactBall},
    {SelfAligningBall, BearingKind::SelfAligningBall},
    {CylindricalRoller, BearingKind::CylindricalRoller},
    {TaperedRoller, BearingKind::TaperedRoller},
    {SphericalRoller, BearingKind::SphericalRoller},
    {ThrustBall, BearingKind::ThrustBall},
    {NeedleRoller, BearingKind::NeedleRoller},
};

// The find_if result is dereferenced unchecked. It is only called with family.type, and every
// family in families() uses one of the eight TypeId values that TypeKinds lists.
BearingKind kindOf(int typeId) {
    return std::find_if(std::begin(TypeKinds), std::end(TypeKinds),
                        [typeId](const auto& type) { return type.first == typeId; })
        ->second;
}

// Zero-padded to two digits: 5 gives "05" and 24 gives "24". A code above 99 would give three
// digits.
QString twoDigits(int code) {
    return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
}

// A designation: prefix, series, bore code (two digits), suffix.
QString designationOf(const QString& prefix, const QString& series, int code,
                      const QString& suffix = {}) {
    // For example, prefix "NU", series "2", code 5 and suffix "E" give "NU205E".
    return prefix + series + twoDigits(code) + suffix;
}

// How the old Chinese designation is made from the bore code; empty where
// the series had none.
using OldDesignation = std::function<QString(int code)>;

// Captures prefix and suffix by value, so the function stays valid after families() returns. For
// example, oldWith("1802")(5) gives "180205".
OldDesignation oldWith(const QString& prefix, const QString& suffix = {}) {
    return [prefix, suffix](int code) { return prefix + twoDigits(code) + suffix; };
}

// One designation family: a series of one type with a prefix and suffix, made across its dimension
// table from fromCode up.
struct Family {
    int type;
    QString prefix;
    QString series;
    const Series* sizes;
    int fromCode; // the smallest bore code the family is made in
    QString suffix;
    OldDesignation old;
    // The contact angle of an angular contact ball bearing, degrees; 0 for
    // the other kinds, which have one of their own.
    double contactAngle;
};

std::vector<Family> families() {
    // An empty std::function. Sizes tests family.old before calling it, so families holding this
    // get an empty oldDesignation.
    const auto none = OldDesignation();
    std::vector<Family> list;
    // Deep groove ball bearings: open, shields, seals.
    const struct {
        QString series;
        const Series* sizes;
        QString oldSeries;
    } deepGroove[] = {{QStringLiteral("60"), &Dim10, QStringLiteral("1")},
                      {QStringLiteral("62"), &Dim02, QStringLiteral("2")},
                      {QStringLiteral("63"), &Dim03, QStringLiteral("3")}};
    const struct {
        QString suffix;
        QString oldPrefix;
    } closures[] = {{QString(), QString()},
                    {QStringLiteral("-Z"), QStringLiteral("60")},
                    {QStringLiteral("-2Z"), QStringLiteral("80")},
                    {QStringLiteral("-RS"), QStringLiteral("160")},
                    {QStringLiteral("-2RS"), QStringLiteral("180")}};
    // 3 series times 5 closures make 15 families. The closure's old prefix goes before the series'
    // old digit: "-2RS" on 62 gives "180" + "2", and code 5 gives "180205".
    for (const auto& series : deepGroove) {
        for (const auto& closure : closures) {
            list.push_back({DeepGrooveBall,
                            {},
                            series.series,
                            series.sizes,
                            0,
                            closure.suffix,
                            oldWith(closure.oldPrefix + series.oldSeries),
                            0});
        }
    }
    list.push_back(
        {DeepGrooveBall, {}, QStringLiteral("64"), &Dim04, 0, {}, oldWith(QStringLiteral("4")), 0});
    // Each thin-section or 160 series gets an open family and a -2RS family, the sealed one's old
    // designation prefixed "18".
    for (const auto& [series, sizes, old] :
         {std::tuple{QStringLiteral("619"), &Dim19, QStringLiteral("10009")},
          std::tuple{QStringLiteral("618"), &Dim18, QStringLiteral("10008")},
          std::tuple{QStringLiteral("160"), &Dim00, QStringLiteral("70001")}}) {
        list.push_back({DeepGrooveBall, {}, series, sizes, 0, {}, oldWith(old), 0});
        list.push_back({DeepGrooveBall,
                        {},
                        series,
                        sizes,
                        0,
                        QStringLiteral("-2RS"),
                        oldWith(QStringLiteral("18") + old),
                        0});
    }
    // Angular contact ball bearings: 15°, 25°, 40° contact angle.
    for (const auto& [series, sizes, old] :
         {std::tuple{QStringLiteral("70"), &Dim10, QStringLiteral("1")},
          std::tuple{QStringLiteral("72"), &Dim02, QStringLiteral("2")},
          std::tuple{QStringLiteral("73"), &Dim03, QStringLiteral("3")}}) {
        list.push_back({AngularContactBall,
                        {},
                        series,
                        sizes,
                        0,
                        QStringLiteral("C"),
                        oldWith(QStringLiteral("36") + old),
                        15});
        list.push_back({AngularContactBall,
                        {},
                        series,
                        sizes,
                        0,
                        QStringLiteral("AC"),
                        oldWith(QStringLiteral("46") + old),
                        25});
        // The 70 series gets no 40° B family, so it has two angular contact families while 72 and
        // 73 have three each.
        if (series != QLatin1String("70"))
            list.push_back({AngularContactBall,
                            {},
                            series,
                            sizes,
                            0,
                            QStringLiteral("B"),
                            oldWith(QStringLiteral("66") + old),
                            40});
    }
    // Self-aligning ball bearings, cylindrical and tapered bore.
    for (const auto& [series, sizes, old] :
         {std::tuple{QStringLiteral("12"), &Dim02, QStringLiteral("12")},
          std::tuple{QStringLiteral("13"), &Dim03, QStringLiteral("13")},
          std::tuple{QStringLiteral("22"), &Dim22, QStringLiteral("15")},
          std::tuple{QStringLiteral("23"), &Dim23, QStringLiteral("16")}}) {
        list.push_back({SelfAligningBall, {}, series, sizes, 0, {}, oldWith(old), 0});
        // The K (tapered bore) family skips bore codes below 4 and puts "11" before the series'
        // old digits.
        list.push_back({SelfAligningBall,
                        {},
                        series,
                        sizes,
                        4,
                        QStringLiteral("K"),
                        oldWith(QStringLiteral("11") + old),
                        0});
    }
    // Cylindrical roller bearings in their four rib arrangements.
    const struct {
        QString prefix;
        QString oldPrefix;
    } ribs[] = {{QStringLiteral("NU"), QStringLiteral("32")},
                {QStringLiteral("N"), QStringLiteral("2")},
                {QStringLiteral("NJ"), QStringLiteral("42")},
                {QStringLiteral("NUP"), QStringLiteral("92")}};
    for (const auto& rib : ribs) {
        for (const auto& [series, sizes, old] :
             {std::tuple{QStringLiteral("2"), &Dim02, QStringLiteral("2")},
              std::tuple{QStringLiteral("3"), &Dim03, QStringLiteral("3")},
              std::tuple{QStringLiteral("22"), &Dim22, QStringLiteral("5")},
              std::tuple{QStringLiteral("23"), &Dim23, QStringLiteral("6")}}) {
            // 4 rib forms times 4 series make 16 families, all with suffix E from code 4 up. The
            // old designation ends in E too: NU205E gives "322" + "05" + "E", that is "32205E".
            list.push_back({CylindricalRoller, rib.prefix, series, sizes, 4, QStringLiteral("E"),
                            oldWith(rib.oldPrefix + old, QStringLiteral("E")), 0});
        }
    }
    // Tapered roller bearings.
    for (const auto& [series, sizes, old] :
         {std::tuple{QStringLiteral("302"), &Tapered302,
                     OldDesignation(oldWith(QStringLiteral("72"), QStringLiteral("E")))},
          std::tuple{QStringLiteral("303"), &Tapered303,
                     OldDesignation(oldWith(QStringLiteral("73"), QStringLiteral("E")))},
          std::tuple{QStringLiteral("320"), &Tapered320,
                     OldDesignation(oldWith(QStringLiteral("20071"), QStringLiteral("E")))},
          std::tuple{QStringLiteral("322"), &Tapered322,
                     OldDesignation(oldWith(QStringLiteral("75"), QStringLiteral("E")))},
          std::tuple{QStringLiteral("323"), &Tapered323,
                     OldDesignation(oldWith(QStringLiteral("76"), QStringLiteral("E")))}}) {
        // Tapered designations take no suffix, while their old ones end in E, for example "7205E".
        list.push_back({TaperedRoller, {}, series, sizes, 0, {}, old, 0});
    }
    // Spherical roller bearings.
    for (const auto& [series, sizes, from, old] :
         {std::tuple{QStringLiteral("222"), &Dim22, 5, oldWith(QStringLiteral("35"))},
          std::tuple{QStringLiteral("223"), &Dim23, 8, oldWith(QStringLiteral("36"))},
          std::tuple{QStringLiteral("230"), &Dim30, 20, oldWith(QStringLiteral("30031"))},
          std::tuple{QStringLiteral("231"), &Dim31, 20, oldWith(QStringLiteral("30037"))}}) {
        // Only the CA family has an old designation; the E family passes none. The smallest codes
        // differ: 222 from 5, 223 from 8, 230 and 231 from 20, which is where their tables start
        // anyway.
        list.push_back({SphericalRoller, {}, series, sizes, from, QStringLiteral("CA"), old, 0});
        list.push_back({SphericalRoller, {}, series, sizes, from, QStringLiteral("E"), none, 0});
    }
    // Thrust ball bearings.
    for (const auto& [series, sizes, old] :
         {std::tuple{QStringLiteral("511"), &Thrust11, QStringLiteral("81")},
          std::tuple{QStringLiteral("512"), &Thrust12, QStringLiteral("82")},
          std::tuple{QStringLiteral("513"), &Thrust13, QStringLiteral("83")}}) {
        list.push_back({ThrustBall, {}, series, sizes, 0, {}, oldWith(old), 0});
    }
    // Needle roller bearings with inner ring.
    list.push_back({NeedleRoller,
                    QStringLiteral("NA"),
                    QStringLiteral("49"),
                    &Needle49,
                    0,
                    {},
                    oldWith(QStringLiteral("45449")),
                    0});
    // fromCode 4 equals the first code of Needle69, so every size of that table is made.
    list.push_back({NeedleRoller,
                    QStringLiteral("NA"),
                    QStringLiteral("69"),
                    &Needle69,
                    4,
                    {},
                    oldWith(QStringLiteral("63549")),
                    0});
    return list;
}

// `value` to three significant digits.
double rounded(double value) {
    // For example, 12345 gives floor(log10) 4 and scale 0.01, so round(123.45) = 123 becomes
    // 12300. For 0.04567, the floor is -2 and the scale 10000, so the result is 0.0457.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(value)));
    return std::round(value * scale) / scale;
}

// Thin-section deep groove ball bearings (series 618 and 619) hold their
// balls farther apart than the other series, in ball diameters.
constexpr double ThinSectionBallSpacing = 2.1;
// A contact seal's lip rubs on the inner ring, and limits the speed to about
// this much of an open bearing's.
constexpr double ContactSealSpeed = 0.45;

// Sample ratings by ISO 281 and ISO 76 from the internal geometry a bearing
// of the family and size usually has; mass and speed by kind and size, the
// speed lower where contact seals rub.
void rate(Product& product, const Family& family) {
    const BearingKind kind = kindOf(family.type);
    const bool thinSection = family.series == u"618" || family.series == u"619";
    // Only the 618 and 619 series pass the wider spacing; every other family passes 0.
    const LoadRating::InternalGeometry geometry =
        LoadRating::Estimate(kind, product.d, product.D, product.B, family.contactAngle,
                             thinSection ? ThinSectionBallSpacing : 0);
    // Divided by 1000 into the kN that the Product fields hold, then cut to three significant
    // digits.
    product.dynamicLoad = rounded(LoadRating::Dynamic(kind, geometry) / 1000);
    product.staticLoad = rounded(LoadRating::Static(kind, geometry) / 1000);
    // Mass is rounded to three decimals, that is to whole grams in kg.
    product.mass =
        std::round(LoadRating::Mass(kind, product.d, product.D, product.B) * 1000) / 1000;
    product.limitingSpeed = LoadRating::LimitingSpeed(kind, product.d, product.D);
    // contains("RS") matches both -RS and -2RS, while shields (-Z, -2Z) keep the open speed. For
    // example, 13000 × 0.45 = 5850, /100 = 58.5, lround gives 59, and the result is 5900.
    if (family.suffix.contains(u"RS"))
        product.limitingSpeed =
            int(std::lround(product.limitingSpeed * ContactSealSpeed / 100) * 100);
}

// Each brand's own design generation rates its bearings a little above or
// below the others; invented, as the brands are.
double ratingLevel(int brandId) {
    // Brand 11, and any ID not listed, rate at the plain level.
    switch (brandId) {
    case 12:
        return 1.05;
    case 13:
        return 0.93;
    case 14:
        return 1.03;
    case 15:
        return 0.96;
    case 16:
        return 1.06;
    default:
        return 1.0;
    }
}

// Each brand writes designations in a style of its own.
QString brandDesignation(int brandId, const QString& designation) {
    // Works on a copy; replace changes own in place and returns it. For 6205-2RS, brand 11 gives
    // "KRV-6205-2RS", 12 "6205.2RS HB", 13 "TY6205-2RS", 14 "ND6205-DD", 15 "6205 2RS/OS", and 16
    // takes the default, "S6205LLU".
    QString own = designation;
    switch (brandId) {
    case 11:
        return QStringLiteral("KRV-") + own;
    case 12:
        return own.replace(u'-', u'.') + QStringLiteral(" HB");
    case 13:
        return QStringLiteral("TY") + own;
    case 14:
        // Only the double closures are renamed. A single "-RS" or "-Z" stays as written, as in
        // "ND6205-RS".
        own.replace(QStringLiteral("-2RS"), QStringLiteral("-DD"));
        own.replace(QStringLiteral("-2Z"), QStringLiteral("-ZZ"));
        return QStringLiteral("ND") + own;
    case 15:
        return own.replace(u'-', u' ') + QStringLiteral("/OS");
    default:
        own.replace(QStringLiteral("-2RS"), QStringLiteral("LLU"));
        own.replace(QStringLiteral("-RS"), QStringLiteral("LU"));
        own.replace(QStringLiteral("-2Z"), QStringLiteral("ZZ"));
        own.replace(QStringLiteral("-Z"), QStringLiteral("Z"));
        return QStringLiteral("S") + own;
    }
}

// A size as a brand makes it: its ratings at the brand's level, its
// designation in the brand's style.
void makeAs(const Brand& brand, Product& product) {
    product.brandId = brand.id;
    product.brandDesignation = brandDesignation(brand.id, product.designation);
    // Both ratings are scaled and rounded again to three significant digits. For example, 14.0 kN
    // at brand 12's level 1.05 gives 14.7.
    product.dynamicLoad = rounded(product.dynamicLoad * ratingLevel(brand.id));
    product.staticLoad = rounded(product.staticLoad * ratingLevel(brand.id));
}

// A fixed pseudo-random choice: whether `brandId` carries `designation`.
bool carries(int brandId, const QString& designation) {
    // Mixes the brand ID and each UTF-16 unit of the designation into a 32-bit hash. One
    // designation can therefore be carried by one brand and not another, and the choice is the
    // same on every run.
    std::uint32_t hash = 2166136261u ^ std::uint32_t(brandId);
    for (const QChar c : designation)
        hash = (hash ^ c.unicode()) * 16777619u;
    // The 62 and 63 deep groove sizes are carried by every brand.
    if (designation.startsWith(u"62") || designation.startsWith(u"63"))
        return true;
    // Of the other designations, a brand carries those whose hash falls in 75 of the 100
    // remainders.
    return hash % 100 < 75;
}

} // namespace

std::vector<Brand> SampleCatalogue::Brands() {
    // IDs 11 to 16 match the cases in ratingLevel and brandDesignation. 16 takes the default
    // style, and 11 the default level.
    return {{11, QStringLiteral("Korvin")},
            {12, QStringLiteral("Hallberg")},
            {13, QStringLiteral("Taiyuan Precision")},
            {14, QStringLiteral("Nordal")},
            {15, QStringLiteral("Ostrava")},
            {16, QStringLiteral("Sakuma")}};
}

std::vector<ProductType> SampleCatalogue::Types() {
    std::vector<ProductType> types;
    // Names come from BearingKinds::TypeName, and TypeKinds holds no Other, so no type name is
    // empty.
    for (const auto& [id, kind] : TypeKinds)
        types.push_back({id, BearingKinds::TypeName(kind), kind});
    return types;
}

std::vector<Product> SampleCatalogue::Sizes() {
    std::vector<Product> sizes;
    for (const Family& family : families()) {
        for (const Size& size : *family.sizes) {
            // Sizes below the family's fromCode are skipped, so a K family leaves out codes 0 to
            // 3.
            if (size.code < family.fromCode)
                continue;
            Product product;
            product.typeId = family.type;
            product.designation =
                designationOf(family.prefix, family.series, size.code, family.suffix);
            if (family.old)
                product.oldDesignation = family.old(size.code);
            product.d = size.d;
            product.D = size.D;
            product.B = size.B;
            // Rated here before any brand is applied. brandId stays 0 and brandDesignation empty
            // until makeAs.
            rate(product, family);
            sizes.push_back(product);
        }
    }
    return sizes;
}

void SampleCatalogue::ForEachProduct(const std::function<void(const Product&)>& add) {
    // IDs are consecutive across brands in Brands() order; a size a brand does not carry takes no
    // ID.
    int id = 100001;
    const std::vector<Product> sizes = Sizes();
    for (const Brand& brand : Brands()) {
        // Taken by value, so each brand scales and renames its own copy and the unbranded sizes
        // stay unchanged for the next brand.
        for (Product product : sizes) {
            if (!carries(brand.id, product.designation))
                continue;
            product.id = id++;
            makeAs(brand, product);
            add(product);
        }
    }
}

// Unlike ForEachProduct, no size is skipped by carries: the count alone decides how many products
// there are.
void SampleCatalogue::ForEachGeneratedProduct(int count,
                                              const std::function<void(const Product&)>& add) {
    const std::vector<Product> sizes = Sizes();
    const std::vector<Brand> brands = Brands();
    // Clearance and tolerance suffixes make the designations of the copies
    // of one size differ, as real catalogues do.
    const QString variants[] = {QString(),
                                QStringLiteral("/C3"),
                                QStringLiteral("/P6"),
                                QStringLiteral("/C3P6"),
                                QStringLiteral("/C4"),
                                QStringLiteral("/P5"),
                                QStringLiteral("/HV"),
                                QStringLiteral("/C2")};
    // One round passes every size under every brand once; the variants change only after a whole
    // round.
    const std::size_t perRound = sizes.size() * brands.size();
    for (int i = 0; i < count; ++i) {
        const auto n = std::size_t(i);
        // Index i picks the size by n % S, the brand by (n / S) % brands, the variant by (n /
        // perRound) % 8, and the round by n / (perRound × 8). For example, with 6 brands, n = 6S +
        // 2 is size 2, brand 0, variant "/C3", round 0.
        Product product = sizes[n % sizes.size()];
        const Brand& brand = brands[(n / sizes.size()) % brands.size()];
        const QString& variant = variants[(n / perRound) % std::size(variants)];
        const std::size_t round = n / (perRound * std::size(variants));
        product.id = 100001 + i;
        product.designation += variant;
        // After all eight variants are used, a "-1", "-2" and so on is appended, so copies of one
        // size in later rounds still differ.
        if (round > 0)
            product.designation += QStringLiteral("-%1").arg(round);
        // The old designation takes the variant but never the round number, and stays empty where
        // the family had none.
        if (!product.oldDesignation.isEmpty())
            product.oldDesignation += variant;
        // Applied after the suffixes, so the brand designation carries the variant and the round
        // too.
        makeAs(brand, product);
        add(product);
    }
}

CatalogueContents SampleCatalogue::Contents(int generated) {
    CatalogueContents contents;
    contents.brands = Brands();
    contents.types = Types();
    const auto add = [&contents](const Product& product) { contents.products.push_back(product); };
    // A count of 0 or less gives the fixed sample. main passes 0 when --generate is absent.
    if (generated > 0)
        ForEachGeneratedProduct(generated, add);
    else
        ForEachProduct(add);
    return contents;
}
