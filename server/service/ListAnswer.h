#pragma once

#include "CatalogueIndex.h"

#include <QByteArray>
#include <QStringList>

// The answer to a FindList request: a grid stream of the products each
// designation of the list finds, a row each, with the line's number, how the
// product answers it, its ratings and limiting speed; a line the service
// cannot read, or whose products are cut short, has a note.
namespace ListAnswer {

QByteArray Body(const CatalogueIndex& index, const QStringList& designations);

} // namespace ListAnswer
