#include "ProductPage.h"

#include "SearchQuery.h"

#include <QStringBuilder>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

QString number(double value) {
    return NumberRule::FormatGeneral(value, u".");
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Ball and roller types draw their rolling elements differently.
bool hasBalls(int typeId) {
    return typeId == 1 || typeId == 2 || typeId == 3 || typeId == 7;
}

// A half-section above and below the axis, with d, D and B dimensioned.
QString crossSection(const Product& p) {
    const double scale = 200.0 / p.D;
    const double cx = 150, cy = 150;
    const double outer = p.D / 2 * scale, inner = p.d / 2 * scale, width = p.B * scale;
    const double left = cx - width / 2;
    const double ring = (outer - inner) * 0.28;
    const double pitch = (outer + inner) / 2;
    const double element = (outer - inner - 2 * ring) * 0.9;
    const auto f = [](double v) { return QString::number(v, 'f', 1); };

    QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"340\" height=\"300\" "
        "viewBox=\"0 0 340 300\" font-family=\"sans-serif\" font-size=\"12\">"
        "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
        "stroke=\"#5b7fb5\" stroke-width=\"1.5\"/></pattern>"
        "<marker id=\"arrow\" markerWidth=\"8\" markerHeight=\"8\" refX=\"7\" refY=\"4\" "
        "orient=\"auto-start-reverse\"><path d=\"M0,0 L8,4 L0,8 z\" "
        "fill=\"#333\"/></marker></defs>");
    for (const int side : {-1, 1}) {
        const auto y = [&](double radius) { return cy + side * radius; };
        for (const auto& [from, to] :
             {std::pair{outer, outer - ring}, std::pair{inner + ring, inner}}) {
            const double top = std::min(y(from), y(to));
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                  "fill=\"url(#hatch)\" stroke=\"#1c4f9c\" stroke-width=\"1.5\"/>")
                       .arg(f(left), f(top), f(width), f(std::abs(from - to)));
        }
        if (hasBalls(p.typeId)) {
            svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#dfe8f5\" "
                                  "stroke=\"#1c4f9c\" stroke-width=\"1.5\"/>")
                       .arg(f(cx), f(y(pitch)), f(element / 2));
        } else {
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                  "fill=\"#dfe8f5\" stroke=\"#1c4f9c\" stroke-width=\"1.5\"/>")
                       .arg(f(cx - width * 0.35), f(y(pitch) - element / 2), f(width * 0.7),
                            f(element));
        }
    }
    // Axis, then the dimension lines.
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#888\" "
                          "stroke-dasharray=\"8,3,2,3\"/>")
               .arg(f(left - 30), f(cy), f(left + width + 30));
    const auto dimension = [&](double x1, double y1, double x2, double y2, const QString& label,
                               double lx, double ly) {
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#333\" "
                              "marker-start=\"url(#arrow)\" marker-end=\"url(#arrow)\"/>"
                              "<text x=\"%5\" y=\"%6\" fill=\"#222\">%7</text>")
                   .arg(f(x1), f(y1), f(x2), f(y2), f(lx), f(ly), label);
    };
    dimension(left - 40, cy - outer, left - 40, cy + outer, QStringLiteral("D ") + number(p.D), 4,
              cy - 4);
    dimension(left + width + 25, cy - inner, left + width + 25, cy + inner,
              QStringLiteral("d ") + number(p.d), left + width + 30, cy - 4);
    dimension(left, cy - outer - 14, left + width, cy - outer - 14,
              QStringLiteral("B ") + number(p.B), cx - 18, cy - outer - 20);
    svg += QStringLiteral("</svg>");
    return svg;
}

struct IconvCloser {
    void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};

} // namespace

QString ProductPage::Html(const ProductRecord& record) {
    const Product& p = record.product;
    const auto row = [](const QString& name, const QString& value) {
        return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(name, escaped(value));
    };
    const QString title = p.designation + u' ' + record.typeName;
    QString rows =
        row(QStringLiteral("品牌"), record.brandName) + row(QStringLiteral("型号"), p.designation)
        + row(QStringLiteral("旧型号"),
              p.oldDesignation.isEmpty() ? QStringLiteral("—") : p.oldDesignation)
        + row(QStringLiteral("品牌型号"), p.brandDesignation)
        + row(QStringLiteral("类型"), record.typeName)
        + row(QStringLiteral("内径 d"), number(p.d) + QStringLiteral(" mm"))
        + row(QStringLiteral("外径 D"), number(p.D) + QStringLiteral(" mm"))
        + row(QStringLiteral("宽度 B"), number(p.B) + QStringLiteral(" mm"))
        + row(QStringLiteral("基本额定动载荷 C"), number(p.dynamicLoad) + QStringLiteral(" kN"))
        + row(QStringLiteral("基本额定静载荷 C0"), number(p.staticLoad) + QStringLiteral(" kN"))
        + row(QStringLiteral("极限转速"),
              QString::number(p.limitingSpeed) + QStringLiteral(" r/min"))
        + row(QStringLiteral("重量"), number(p.mass) + QStringLiteral(" kg"))
        + row(QStringLiteral("产品编号"), QString::number(p.id));
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"gb2312\">"
               "<title>%1</title><style>"
               "body{font-family:sans-serif;margin:18px 24px;color:#222;background:#fff}"
               "h1{font-size:22px;color:#1c4f9c;margin:0 0 4px}"
               "h2{font-size:13px;font-weight:normal;color:#555;margin:0 0 14px;"
               "padding-bottom:8px;border-bottom:2px solid #1c4f9c}"
               ".sheet{display:flex;flex-wrap:wrap;gap:28px;align-items:flex-start}"
               "table{border-collapse:collapse;font-size:13px}"
               "th,td{border:1px solid #b8c4d6;padding:4px 10px;text-align:left}"
               "th{background:#eef3fa;font-weight:normal;color:#333;white-space:nowrap}"
               "td{min-width:140px}"
               ".note{font-size:12px;color:#777;margin-top:16px}"
               "@media print{body{margin:0}}"
               "</style></head><body>"
               "<h1>%2</h1><h2>%3 · %4</h2>"
               "<div class=\"sheet\"><table>%5</table>%6</div>"
               "<p "
               "class=\"note\">尺寸单位为毫米。额定载荷、极限转速和重量为样本数值，仅供参考。</p>"
               "</body></html>\n")
        .arg(escaped(title), escaped(p.designation), escaped(record.brandName),
             escaped(record.typeName), rows, crossSection(p));
}

QByteArray ProductPage::EncodeGb2312(const QString& html) {
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> descriptor(
        iconv_open("GB2312", "UTF-8"));
    if (descriptor.get() == reinterpret_cast<iconv_t>(-1))
        return html.toUtf8();
    QByteArray out;
    out.reserve(html.size() * 2);
    // Character by character, so that one GB2312 lacks becomes a reference.
    for (qsizetype i = 0; i < html.size();) {
        if (html[i].unicode() < 0x80) {
            out += char(html[i++].unicode());
            continue;
        }
        const qsizetype length = html[i].isHighSurrogate() && i + 1 < html.size() ? 2 : 1;
        QByteArray utf8 = html.sliced(i, length).toUtf8();
        char buffer[8];
        char* input = utf8.data();
        std::size_t inputLeft = std::size_t(utf8.size());
        char* output = buffer;
        std::size_t outputLeft = sizeof buffer;
        if (iconv(descriptor.get(), &input, &inputLeft, &output, &outputLeft) == std::size_t(-1)) {
            iconv(descriptor.get(), nullptr, nullptr, nullptr, nullptr);
            const char32_t code =
                length == 2 ? QChar::surrogateToUcs4(html[i], html[i + 1]) : html[i].unicode();
            out += "&#" + QByteArray::number(quint32(code)) + ';';
        } else {
            out.append(buffer, output - buffer);
        }
        i += length;
    }
    return out;
}
