#include "ServiceAddress.h"

#include "config/BuildConfig.h"
#include "protocol/Service.h"

#include <QUrlQuery>

#include <algorithm>

// The service page the client is built for. A build for another address
// links a definition of its own, which takes this one's place.
extern "C" __attribute__((weak)) const char VesztaServicePage[] = VESZTA_SERVICE_PAGE_URL;

namespace {

QByteArray& servicePage() {
    static QByteArray url(VesztaServicePage);
    return url;
}

bool isKeptInValue(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("-._~!$'()*,/:;?@").contains(c);
}

bool isKeptInAddress(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f;
}

template <typename Keep>
QByteArray percentEncode(QStringView text, Keep keep) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (keep(c)) {
            out += c;
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += Hex[u >> 4];
            out += Hex[u & 0x0f];
        }
    }
    return out;
}

QByteArray request(QStringView operation, QStringView inserted = {}) {
    QString address = QString::fromUtf8(ServicePageUrl());
    address += u'?' + Protocol::Operation.toString() + u'=';
    address += operation;
    address += inserted;
    return EncodeAddress(address);
}

} // namespace

QByteArray ServicePageUrl() {
    return servicePage();
}

void SetServicePageUrl(const QByteArray& url) {
    servicePage() = url;
}

QByteArray BrandsAddress() {
    return request(Protocol::Operations::GetBrands);
}

QByteArray TypesAddress() {
    return request(Protocol::Operations::GetTypes);
}

QByteArray SearchParamAddress() {
    return request(Protocol::Operations::GetSearchParam);
}

QByteArray SearchAddress(QStringView queryText) {
    return request(Protocol::Operations::Search, queryText);
}

QByteArray ProductAddress(QStringView productId) {
    return request(Protocol::Operations::Product, u'&' + Protocol::Parameters::ProductId.toString()
                                                      + u'=' + EncodeQueryValue(productId));
}

QByteArray ListAddress() {
    return request(Protocol::Operations::FindList);
}

std::optional<NamedProduct> ProductOfLink(const QUrl& link) {
    const QUrlQuery query(link);
    NamedProduct product{
        query.queryItemValue(Protocol::Parameters::ProductId.toString(), QUrl::FullyDecoded),
        query.queryItemValue(Protocol::Parameters::Model.toString(), QUrl::FullyDecoded)};
    const bool decimal = !product.id.isEmpty()
                         && std::all_of(product.id.cbegin(), product.id.cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (link.fileName() != QUrl(QString::fromUtf8(ServicePageUrl())).fileName()
        || query.queryItemValue(Protocol::Operation.toString()) != Protocol::Operations::Product
        || !decimal)
        return std::nullopt;
    return product;
}

QString EncodeQueryValue(QStringView value) {
    return QString::fromLatin1(percentEncode(value, isKeptInValue));
}

QByteArray EncodeAddress(QStringView address) {
    return percentEncode(address, isKeptInAddress);
}
