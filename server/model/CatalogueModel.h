#pragma once

#include "BearingKind.h"

#include <QString>

// What a catalogue is made of: its products, each of a brand and a product
// type.

// A bearing as the catalogue lists it.
struct Product {
    int id = 0;
    int brandId = 0;
    int typeId = 0;
    QString designation;      // GB/T 272, e.g. "6205-2RS"
    QString oldDesignation;   // the old Chinese designation, e.g. "180205"; may be empty
    QString brandDesignation; // the brand's own, e.g. "KRV-6205-2RS"
    double d = 0;             // bore, mm
    double D = 0;             // outside diameter, mm
    double B = 0;             // width, mm (total width T for tapered roller bearings)
    double dynamicLoad = 0;   // basic dynamic load rating C, kN
    double staticLoad = 0;    // basic static load rating C0, kN
    int limitingSpeed = 0;    // r/min
    double mass = 0;          // kg
};

struct Brand {
    int id;
    QString name;
};

struct ProductType {
    int id;
    QString name;
    BearingKind kind = BearingKind::Other;
};

// A product with the names of its brand and type, and its type's kind.
struct ProductRecord {
    Product product;
    QString brandName;
    QString typeName;
    BearingKind kind = BearingKind::Other;
};
