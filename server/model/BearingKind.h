#pragma once

#include <QString>

#include <optional>

// What a product type is made as: its rolling elements and how they carry
// the load. A sheet draws a product by its type's kind, and rates its life
// by it.
enum class BearingKind {
    DeepGrooveBall,
    AngularContactBall,
    SelfAligningBall,
    ThrustBall,
    CylindricalRoller,
    TaperedRoller,
    SphericalRoller,
    NeedleRoller,
    Other,
};

namespace BearingKinds {

inline constexpr BearingKind All[] = {
    BearingKind::DeepGrooveBall,  BearingKind::AngularContactBall, BearingKind::SelfAligningBall,
    BearingKind::ThrustBall,      BearingKind::CylindricalRoller,  BearingKind::TaperedRoller,
    BearingKind::SphericalRoller, BearingKind::NeedleRoller,       BearingKind::Other,
};

// The fixed English keyword of a kind in catalogue files and stores, such as
// "deep-groove-ball".
QString Keyword(BearingKind kind);
std::optional<BearingKind> FromKeyword(QStringView keyword);

// The kind of a type by its standard Chinese name, such as "深沟球轴承";
// Other for any other name.
BearingKind FromTypeName(QStringView name);
// The kind of a stored type: its keyword where the store has a known one,
// otherwise the kind its name says (stores from before kinds have none).
BearingKind OfStoredType(QStringView keyword, QStringView typeName);
// The standard Chinese name of a kind; empty for Other.
QString TypeName(BearingKind kind);

// Whether the rolling elements are balls; otherwise rollers.
bool HasBalls(BearingKind kind);
// The exponent p of the rating life L10 = (C / P)^p: 3 for ball bearings,
// 10/3 for roller bearings.
double LifeExponent(BearingKind kind);

} // namespace BearingKinds
