#pragma once

#include "model/BearingKind.h"

#include <QString>

// A proportionate half-section of a bearing as SVG: the section above the
// axis and its mirror below, drawn as an engineer recognises the kind, with
// the bore d, the outside diameter D and the width B (T for a tapered roller
// bearing) dimensioned. The same kind and dimensions always give the same
// drawing.
namespace BearingDrawing {

QString Svg(BearingKind kind, double d, double D, double B);

} // namespace BearingDrawing
