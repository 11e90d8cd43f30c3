#pragma once

#include <QString>

// A product as the client names it: its ID for the service, its designation
// for the tab that shows it.
struct NamedProduct {
    QString id;
    QString designation;
};
