#pragma once

#include "model/BearingKind.h"

// Basic load ratings by ISO 281 (dynamic) and ISO 76 (static) from a
// bearing's internal geometry, and that geometry as estimated from the
// boundary dimensions where the maker's own is not at hand.
namespace LoadRating {

// All lengths in mm, the angle in degrees.
struct InternalGeometry {
    int rows = 1;               // i
    int elements = 0;           // Z, in each row
    double elementDiameter = 0; // D_w, or D_we of a roller
    double rollerLength = 0;    // L_we; 0 for balls
    double pitchDiameter = 0;   // D_pw
    double contactAngle = 0;    // α; 90 for a thrust bearing
};

// The geometry a bearing of this kind and size is usually made with: the
// rolling elements' diameter and number from the section height and the
// pitch diameter. `contactAngle` is the angular contact ball bearing's (15,
// 25 or 40); the other kinds have one of their own. `ballSpacing`, the room
// a deep groove ball bearing's ball takes round the pitch circle in ball
// diameters, is the usual one when 0.
InternalGeometry Estimate(BearingKind kind, double d, double D, double B, double contactAngle = 40,
                          double ballSpacing = 0);

// C in N, by ISO 281: C_r for radial bearings, C_a for thrust bearings.
double Dynamic(BearingKind kind, const InternalGeometry& geometry);
// C0 in N, by ISO 76.
double Static(BearingKind kind, const InternalGeometry& geometry);

// The mass in kg: the steel of the section by how much of it a bearing of
// the kind fills.
double Mass(BearingKind kind, double d, double D, double B);
// The limiting speed in r/min, by the kind's speed factor over the pitch
// diameter, to a hundred.
int LimitingSpeed(BearingKind kind, double d, double D);

} // namespace LoadRating
