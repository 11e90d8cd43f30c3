/*
 * Maps each BearingKind to its fixed English keyword and its standard Chinese type name through
 * the one table Names, and answers in both directions from it. namesOf finds a kind's row, while
 * the From* functions scan the rows in order for a name. OfStoredType prefers a known keyword over
 * the name, and the life exponent follows only from whether the kind has balls.
 */
#include "BearingKind.h"

#include <algorithm>

namespace {

struct KindNames {
    BearingKind kind;
    const char16_t* keyword;
    const char16_t* typeName;
};

constexpr KindNames Names[] = {
    {BearingKind::DeepGrooveBall, u"deep-groove-ball", u"深沟球轴承"},
    {BearingKind::AngularContactBall, u"angular-contact-ball", u"角接触球轴承"},
    {BearingKind::SelfAligningBall, u"self-aligning-ball", u"调心球轴承"},
    {BearingKind::ThrustBall, u"thrust-ball", u"推力球轴承"},
    {BearingKind::CylindricalRoller, u"cylindrical-roller", u"圆柱滚子轴承"},
    {BearingKind::TaperedRoller, u"tapered-roller", u"圆锥滚子轴承"},
    {BearingKind::SphericalRoller, u"spherical-roller", u"调心滚子轴承"},
    {BearingKind::NeedleRoller, u"needle-roller", u"滚针轴承"},
    {BearingKind::Other, u"other", u""},
};

// The find_if result is dereferenced unchecked, so every kind needs a row. All nine enumerators of
// BearingKind have one.
const KindNames& namesOf(BearingKind kind) {
    return *std::find_if(std::begin(Names), std::end(Names),
                         [kind](const KindNames& names) { return names.kind == kind; });
}

} // namespace

QString BearingKinds::Keyword(BearingKind kind) {
    return QString::fromUtf16(namesOf(kind).keyword);
}

std::optional<BearingKind> BearingKinds::FromKeyword(QStringView keyword) {
    for (const KindNames& names : Names) {
        // The comparison is exact and case-sensitive on UTF-16 units, so "Deep-Groove-Ball" finds
        // nothing. "other" is a keyword like the rest and gives Other.
        if (keyword == QStringView(names.keyword))
            return names.kind;
    }
    return std::nullopt;
}

BearingKind BearingKinds::FromTypeName(QStringView name) {
    for (const KindNames& names : Names) {
        // Skipping Other keeps its empty name from matching. An empty name still ends as Other
        // through the fallback below.
        if (names.kind != BearingKind::Other && name == QStringView(names.typeName))
            return names.kind;
    }
    return BearingKind::Other;
}

BearingKind BearingKinds::OfStoredType(QStringView keyword, QStringView typeName) {
    // value_or takes its argument already computed, so FromTypeName runs even when the keyword is
    // known. For example, keyword "thrust-ball" with name "滚针轴承" gives ThrustBall.
    return FromKeyword(keyword).value_or(FromTypeName(typeName));
}

QString BearingKinds::TypeName(BearingKind kind) {
    return QString::fromUtf16(namesOf(kind).typeName);
}

bool BearingKinds::HasBalls(BearingKind kind) {
    return kind == BearingKind::DeepGrooveBall || kind == BearingKind::AngularContactBall
           || kind == BearingKind::SelfAligningBall || kind == BearingKind::ThrustBall;
}

double BearingKinds::LifeExponent(BearingKind kind) {
    // 3 for the four ball kinds. 10/3, about 3.333, for every other kind, Other included.
    return HasBalls(kind) ? 3.0 : 10.0 / 3.0;
}
