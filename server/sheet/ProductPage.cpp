/*
 * Builds the HTML sheet for one catalogued product and encodes it for sending. `html` assembles
 * the data table, the bearing drawing, the table of the same bearing from other brands and the
 * rating-life calculator, each from its own helper. `Sheet` decides the encoding first, so that
 * the meta charset passed into `html` matches the bytes that go out. When a GB2312 converter can
 * be opened, the text is converted one character at a time, and each character GB2312 cannot carry
 * becomes a numeric character reference; otherwise the whole sheet goes out as UTF-8.
 */
#include "ProductPage.h"

#include "BearingDrawing.h"
#include "protocol/NumberRule.h"
#include "protocol/Service.h"

#include <QUrl>

#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <memory>

namespace {

// Every figure on the sheet goes through here with "." as the separator. That includes C and p
// written into the calculator's data attributes, which its script reads back with parseFloat, and
// parseFloat only understands a point.
QString number(double value) {
    return NumberRule::FormatGeneral(value, u".");
}

// Escapes <, >, & and the double quote, so the result can stand both in element text and inside a
// double-quoted attribute such as the link's href.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// A rating, a speed or a mass, "—" where the catalogue has none.
QString rating(double value) {
    // Zero and negative values both read as absent, so a catalogue gap stored as 0 prints as the
    // dash rather than as a figure.
    return value > 0 ? number(value) : QStringLiteral("—");
}

// The basic rating life of a bearing rated `other` beside one rated `rated`
// under the same load, as a percentage: (C_other / C)^p.
QString lifeRatio(double other, double rated, BearingKind kind) {
    // Guards against dividing by a missing rating and against raising a missing one to a power,
    // either of which would print a meaningless percentage.
    if (other <= 0 || rated <= 0)
        return QStringLiteral("—");
    // For example, another brand's C of 30 kN beside this one's 25 kN with an exponent of 3 gives
    // 1.2³ × 100 = 172.8, shown as "172.8%".
    const double ratio = std::pow(other / rated, BearingKinds::LifeExponent(kind)) * 100;
    return QString::number(ratio, 'f', 1) + u'%';
}

// The service page's own address for a product, relative to the sheet, so
// that it works wherever the sheet is shown; the designation comes along
// for the tab it opens in the client.
QString productLink(const Product& product) {
    using namespace Protocol;
    // Gives PageName?<operation>=<product>&<id>=<number>&<model>=<designation>. The designation is
    // percent-encoded so that an & or = in it cannot split the query; the numeric id needs no
    // encoding.
    return QString(PageName) + u'?' + Operation.toString() + u'=' + Operations::Product.toString()
           + u'&' + Parameters::ProductId.toString() + u'=' + QString::number(product.id) + u'&'
           + Parameters::Model.toString() + u'='
           + QString::fromLatin1(QUrl::toPercentEncoding(product.designation));
}

QString equivalentsTable(const ProductRecord& record, const std::vector<ProductRecord>& same) {
    // With no other brand, a sentence stands in for the table, so the section heading in `html`
    // never sits over an empty table.
    if (same.empty())
        return QStringLiteral("<p>本目录中没有其他品牌的同一轴承。</p>");
    QString rows = QStringLiteral(
        "<tr><th>品牌</th><th>品牌型号</th><th>C (kN)</th><th>C<sub>0</sub> (kN)</th>"
        "<th>极限转速 (r/min)</th><th>重量 (kg)</th><th>额定寿命之比</th></tr>");
    // Both the brand and its designation link to that product's own page. Each life ratio uses
    // this record's kind for the exponent, as the rows are the same bearing.
    for (const ProductRecord& other : same) {
        const Product& p = other.product;
        // The link is escaped as well, so the &s between its query parameters are written as &amp;
        // inside the href attribute.
        const QString link = escaped(productLink(p));
        rows += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td><a href=\"%1\">%3</a></td>"
                               "<td>%4</td><td>%5</td><td>%6</td><td>%7</td><td>%8</td></tr>")
                    .arg(link, escaped(other.brandName), escaped(p.brandDesignation),
                         rating(p.dynamicLoad), rating(p.staticLoad), rating(p.limitingSpeed),
                         rating(p.mass),
                         lifeRatio(p.dynamicLoad, record.product.dynamicLoad, record.kind));
    }
    return QStringLiteral("<table class=\"same\">") + rows + QStringLiteral("</table>")
           + QStringLiteral(
               "<p class=\"note\">额定寿命之比：同一当量载荷下该轴承的基本额定寿命与本品之比，"
               "即 (C<sub>其他</sub> / C)<sup>p</sup>，球轴承 p = 3，滚子轴承 p = 10/3。</p>");
}

// The rating-life calculator: ISO 281's L10 = (C / P)^p in millions of
// revolutions and L10h = 10^6 L10 / (60 n) in hours, p = 3 for ball and 10/3
// for roller bearings; a bearing of no known kind asks which it has. Its
// script needs nothing from outside and holds only what GB2312 can carry,
// since a script is not read for character references. On paper the sheet
// shows the last complete result as text, or nothing of the calculator.
QString lifeCalculator(const ProductRecord& record) {
    // For the Other kind no exponent is written, so data-p stays empty. The select below then
    // supplies p, and its empty first option yields NaN, so the script asks for a choice instead
    // of computing.
    const bool known = record.kind != BearingKind::Other;
    const QString exponent = known ? number(BearingKinds::LifeExponent(record.kind)) : QString();
    // The roller option's value is formatted by `number` from the same exponent function, so the
    // select and data-p carry p in the same form.
    const QString elements =
        known ? QString()
              : QStringLiteral("<label>滚动体 <select id=\"elements\"><option value=\"\">请选择"
                               "</option><option value=\"3\">球（p = 3）</option>"
                               "<option value=\"%1\">滚子（p = 10/3）</option></select></label>")
                    .arg(number(BearingKinds::LifeExponent(BearingKind::CylindricalRoller)));
    return QStringLiteral(
               "<div class=\"calculator\" id=\"calculator\"><h3>额定寿命计算（ISO 281）</h3>"
               "<form class=\"life\" id=\"life\" data-c=\"%1\" data-p=\"%2\" "
               "onsubmit=\"return false\">%3"
               "<label>当量动载荷 P <input id=\"load\" size=\"8\" inputmode=\"decimal\"> kN</label>"
               "<label>转速 n <input id=\"speed\" size=\"8\" inputmode=\"decimal\"> r/min</label>"
               "<output id=\"result\" for=\"load speed\"></output></form>"
               "<p class=\"printed\" id=\"printed\"></p></div>"
               "<script>\n"
               "function lifeNumber(text) {\n"
               "  text = String(text).replace(/^\\s+|\\s+$/g, '');\n"
               "  if (!/^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$/.test(text)) return null;\n"
               "  return parseFloat(text);\n"
               "}\n"
               "// Three significant digits; below 0.01 and from a million on as a power of\n"
               "// ten, so that every size reads alike.\n"
               "function lifeFormat(value) {\n"
               "  if (value >= 0.01 && value < 1e6)\n"
               "    return value >= 100 ? String(Math.round(value)) : "
               "String(Number(value.toPrecision(3)));\n"
               "  var parts = value.toExponential(2).split('e');\n"
               "  return String(Number(parts[0])) + ' \\u00d7 10<sup>' + Number(parts[1]) + "
               "'</sup>';\n"
               "}\n"
               "// A result, or why there is none: above or below what can be reckoned.\n"
               "function lifeValue(value, name) {\n"
               "  if (!isFinite(value)) return {message: name + ' 超出可计算的范围（上溢）。'};\n"
               "  if (!(value > 0)) return {message: name + ' 小于可计算的最小值（下溢）。'};\n"
               "  return {text: lifeFormat(value)};\n"
               "}\n"
               "// C in kN, p the exponent (none when the kind is not known), and the load\n"
               "// P (kN) and speed n (r/min) as typed.\n"
               "function ratingLife(c, p, load, speed) {\n"
               "  if (!(c > 0)) return {message: '本品没有额定动载荷 C，无法计算寿命。'};\n"
               "  if (!(p > 0)) return {message: '请选择滚动体：球（p = 3）或滚子（p = "
               "10/3）。'};\n"
               "  var result = {exponent: p === 3 ? '3' : '10/3'};\n"
               "  var P = lifeNumber(load), n = lifeNumber(speed);\n"
               "  if (String(load).replace(/\\s/g, '') === '') result.message = '请输入当量动载荷 "
               "P。';\n"
               "  else if (P === null) result.message = '当量动载荷 P 的格式不正确。';\n"
               "  else if (P <= 0) result.message = '当量动载荷 P 须大于 0。';\n"
               "  else if (!isFinite(P)) result.message = '当量动载荷 P 超出可计算的范围。';\n"
               "  if (result.message) return result;\n"
               "  var l10 = Math.pow(c / P, p), life = lifeValue(l10, 'L10');\n"
               "  if (life.message) { result.message = life.message; return result; }\n"
               "  result.l10 = life.text;\n"
               "  if (String(speed).replace(/\\s/g, '') === '') result.message = '请输入转速 "
               "n。';\n"
               "  else if (n === null) result.message = '转速 n 的格式不正确。';\n"
               "  else if (n <= 0) result.message = '转速 n 须大于 0。';\n"
               "  else if (!isFinite(n)) result.message = '转速 n 超出可计算的范围。';\n"
               "  else {\n"
               "    var hours = lifeValue(l10 * 1e6 / (60 * n), 'L10h');\n"
               "    if (hours.message) result.message = hours.message; else result.l10h = "
               "hours.text;\n"
               "  }\n"
               "  return result;\n"
               "}\n"
               "(function () {\n"
               "  if (typeof document === 'undefined') return;\n"
               "  var form = document.getElementById('life');\n"
               "  var load = document.getElementById('load'), speed = "
               "document.getElementById('speed');\n"
               "  var elements = document.getElementById('elements');\n"
               "  var out = document.getElementById('result');\n"
               "  var printed = document.getElementById('printed');\n"
               "  var calculator = document.getElementById('calculator');\n"
               "  function show() {\n"
               "    var p = elements ? parseFloat(elements.value) : "
               "parseFloat(form.getAttribute('data-p'));\n"
               "    var r = ratingLife(parseFloat(form.getAttribute('data-c')), p, load.value, "
               "speed.value);\n"
               "    var text = [];\n"
               "    if (r.exponent) text.push('p = ' + r.exponent);\n"
               "    if (r.l10 !== undefined)\n"
               "      text.push('L<sub>10</sub> = ' + r.l10 + ' \\u00d7 10<sup>6</sup> 转');\n"
               "    if (r.l10h !== undefined) text.push('L<sub>10h</sub> = ' + r.l10h + ' h');\n"
               "    if (r.message) text.push(r.message);\n"
               "    out.innerHTML = text.join('；');\n"
               "    var done = r.l10h !== undefined;\n"
               "    printed.innerHTML = done ? 'P = ' + lifeNumber(load.value) + ' kN，n = '\n"
               "        + lifeNumber(speed.value) + ' r/min：' + text.join('；') : '';\n"
               "    calculator.className = done ? 'calculator done' : 'calculator';\n"
               "  }\n"
               "  load.oninput = show;\n"
               "  speed.oninput = show;\n"
               "  if (elements) elements.onchange = show;\n"
               "  show();\n"
               "})();\n"
               "</script>")
        .arg(number(record.product.dynamicLoad), exponent, elements);
}

// Deleter that lets the unique_ptr in `Sheet` close the converter on each way out of that
// function.
struct IconvCloser {
    void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};

// The sheet's HTML, its meta element naming `charset`.
QString html(const ProductRecord& record, const std::vector<ProductRecord>& same,
             const char* charset) {
    const Product& p = record.product;
    // Only the value is escaped; every name passed in is a literal written in this file.
    const auto row = [](const QString& name, const QString& value) {
        return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(name, escaped(value));
    };
    // A tapered roller bearing's third dimension is its total width T, so both the label and the
    // drawing's dimension follow the kind.
    const bool tapered = record.kind == BearingKind::TaperedRoller;
    // Built from raw catalogue text and escaped only where it is inserted, once.
    const QString title = record.brandName + u' ' + p.designation + u' ' + record.typeName;
    QString rows =
        row(QStringLiteral("品牌"), record.brandName) + row(QStringLiteral("型号"), p.designation)
        + row(QStringLiteral("旧型号"),
              p.oldDesignation.isEmpty() ? QStringLiteral("—") : p.oldDesignation)
        + row(QStringLiteral("品牌型号"), p.brandDesignation)
        + row(QStringLiteral("类型"), record.typeName)
        + row(QStringLiteral("内径 d"), number(p.d) + QStringLiteral(" mm"))
        + row(QStringLiteral("外径 D"), number(p.D) + QStringLiteral(" mm"))
        + row(tapered ? QStringLiteral("总宽度 T") : QStringLiteral("宽度 B"),
              number(p.B) + QStringLiteral(" mm"))
        + row(QStringLiteral("基本额定动载荷 C"), rating(p.dynamicLoad) + QStringLiteral(" kN"))
        + row(QStringLiteral("基本额定静载荷 C0"), rating(p.staticLoad) + QStringLiteral(" kN"))
        + row(QStringLiteral("极限转速"),
              p.limitingSpeed > 0 ? QString::number(p.limitingSpeed) + QStringLiteral(" r/min")
                                  : QStringLiteral("—"))
        + row(QStringLiteral("重量"), rating(p.mass) + QStringLiteral(" kg"))
        + row(QStringLiteral("产品编号"), QString::number(p.id));
    // The multi-argument arg fills %1 to %9 in a single pass, so a %n appearing inside catalogue
    // text or inside the inserted HTML is left as it stands. The rows, the SVG, the equivalents
    // table and the calculator are already HTML and go in unescaped.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"%9\">"
               "<title>%1</title><style>"
               "body{font-family:sans-serif;margin:18px 24px;color:#222;background:#fff}"
               "h1{font-size:22px;color:#1c4f9c;margin:0 0 4px}"
               "h2{font-size:13px;font-weight:normal;color:#555;margin:0 0 14px;"
               "padding-bottom:8px;border-bottom:2px solid #1c4f9c}"
               // Chinese text is set in its font's own weight: a bold the
               // font lacks is drawn, not written, and printers' filters
               // lose it as text.
               "h3{font-size:15px;font-weight:normal;color:#1c4f9c;margin:18px 0 8px}"
               ".sheet{display:flex;flex-wrap:wrap;gap:28px;align-items:flex-start}"
               "table{border-collapse:collapse;font-size:13px}"
               "th,td{border:1px solid #b8c4d6;padding:4px 10px;text-align:left}"
               "th{background:#eef3fa;font-weight:normal;color:#333;white-space:nowrap}"
               ".data td{min-width:140px}"
               ".same td{white-space:nowrap}"
               "a{color:#1c4f9c}"
               ".life{font-size:13px;display:flex;flex-wrap:wrap;gap:8px 18px;align-items:center}"
               ".life input{font:inherit;width:7em}"
               ".life output{color:#1c4f9c}"
               ".note{font-size:12px;color:#777;margin-top:10px}"
               ".printed{display:none;font-size:13px;color:#1c4f9c}"
               // On paper: the last complete result as text, else no calculator.
               "@media print{body{margin:0}a{color:#222;text-decoration:none}"
               ".life{display:none}.printed{display:block}.calculator:not(.done){display:none}}"
               "</style></head><body>"
               "<h1>%2</h1><h2>%3 · %4</h2>"
               "<div class=\"sheet\"><table class=\"data\">%5</table>%6</div>"
               "<h3>其他品牌的同一轴承</h3>%7%8"
               "<p "
               "class=\"note\">尺寸单位为毫米。额定载荷、极限转速和重量为样本数值，仅供参考。</p>"
               "</body></html>\n")
        .arg(escaped(title), escaped(p.designation), escaped(record.brandName),
             escaped(record.typeName), rows, BearingDrawing::Svg(record.kind, p.d, p.D, p.B),
             equivalentsTable(record, same), lifeCalculator(record), QString::fromLatin1(charset));
}

} // namespace

ProductPage::EncodedSheet ProductPage::Sheet(const ProductRecord& record,
                                             const std::vector<ProductRecord>& same) {
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> descriptor(
        iconv_open("GB2312", "UTF-8"));
    // Without a GB2312 converter the sheet goes out as UTF-8, and its meta element then names
    // utf-8, so it still decodes correctly.
    if (descriptor.get() == reinterpret_cast<iconv_t>(-1))
        return {"text/html; charset=utf-8", html(record, same, "utf-8").toUtf8()};
    // The meta element names gb2312 to match the bytes the loop below produces.
    const QString text = html(record, same, "gb2312");
    QByteArray out;
    // Reserves two bytes per UTF-16 unit, the size of a GB2312 character; ASCII takes fewer bytes
    // and references take more, and the array grows when needed.
    out.reserve(text.size() * 2);
    // Character by character, so that one GB2312 lacks becomes a reference.
    for (qsizetype i = 0; i < text.size();) {
        // ASCII is the same byte in GB2312, so it skips the converter.
        if (text[i].unicode() < 0x80) {
            out += char(text[i++].unicode());
            continue;
        }
        // A surrogate pair is converted, and if need be referenced, as one code point; a high
        // surrogate in the last position is taken alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Converting a single character at a time keeps a failure to that one character, and eight
        // bytes hold any one character's output.
        QByteArray utf8 = text.sliced(i, length).toUtf8();
        char buffer[8];
        char* input = utf8.data();
        std::size_t inputLeft = std::size_t(utf8.size());
        char* output = buffer;
        std::size_t outputLeft = sizeof buffer;
        if (iconv(descriptor.get(), &input, &inputLeft, &output, &outputLeft) == std::size_t(-1)) {
            // Resets the converter's shift state after the failed call, so the next character
            // starts clean.
            iconv(descriptor.get(), nullptr, nullptr, nullptr, nullptr);
            // For example, U+1F600, held as two surrogates, becomes "&#128512;"; browsers read
            // such references in text and attributes but not inside the script.
            const char32_t code =
                length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            out += "&#" + QByteArray::number(quint32(code)) + ';';
        } else {
            // Appends exactly the bytes the converter wrote, the distance the output pointer
            // moved.
            out.append(buffer, output - buffer);
        }
        // Steps past both halves of a pair, so its low surrogate is never converted on its own.
        i += length;
    }
    return {"text/html; charset=gb2312", out};
}
