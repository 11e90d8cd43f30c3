#pragma once

#include "app/NamedProduct.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The catalogue service page and the addresses of its six requests: five
// GETs and the list's POST. Every address is the service page followed by
// "?T=" and the operation; addresses are ASCII, ready for the request line.

// The service page the client was built for (VESZTA_SERVICE_PAGE_URL), unless
// replaced through SetServicePageUrl.
QByteArray ServicePageUrl();
// Points every later request at another service page. Tests use it to talk to
// servers on ephemeral ports.
void SetServicePageUrl(const QByteArray& url);

QByteArray BrandsAddress();
QByteArray TypesAddress();
QByteArray SearchParamAddress();
// `queryText` is a filled search template; it follows "?T=Search" directly.
QByteArray SearchAddress(QStringView queryText);
QByteArray ProductAddress(QStringView productId);
// Where a list of designations is posted.
QByteArray ListAddress();

// The product that a link in a data sheet names: the service page's file with
// "T=Product" and a decimal ID, and "Model" with the product's designation.
std::optional<NamedProduct> ProductOfLink(const QUrl& link);

// A value inserted into a query, percent-encoded as UTF-8 except for the
// characters that are safe inside a query value: A-Z a-z 0-9 - . _ ~ ! $ ' ( )
// * , / : ; ? @. So "&", "=", "#", "+", "%" and spaces cannot split or change
// the query, and non-ASCII text reaches the server intact.
QString EncodeQueryValue(QStringView value);

// The address as it goes on the wire: every character that cannot stand in a
// request line (controls, space, DEL and non-ASCII) percent-encoded as UTF-8;
// all else, "%" included, left as it is.
QByteArray EncodeAddress(QStringView address);
