/*
 * Turns a text or a row of digits into a list of modules, true for a bar, and paints that list as
 * black rectangles. The two coders build their lists from tables of widths or bit patterns and
 * answer an empty list for input they cannot code. The painter picks the coder by the type's name,
 * gives up before drawing when the list is empty, and shares the rectangle's width evenly among
 * the modules.
 */
#include "platform/report/Barcode.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

namespace kv::report {

namespace {

// Bar and space widths of the 107 symbols of code 128 (106 is the stop).
const char* const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Widths alternate between bar and space, beginning with a bar: "212222" gives 11 modules.
// Starting again with a bar for the next symbol works because six widths end in a space; the stop
// has seven and so closes with a bar.
void appendWidths(QVector<bool>& out, const char* widths) {
    bool bar = true;
    for (const char* w = widths; *w; ++w) {
        for (int i = 0; i < *w - '0'; ++i) out << bar;
        bar = !bar;
    }
}

const char* const kEanL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                             "0110001", "0101111", "0111011", "0110111", "0001011"};
// Indexed by the first digit, which gets no bars of its own: the mix of L and G codes over the
// next six digits carries it.
const char* const kEanParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

void appendBits(QVector<bool>& out, const QString& bits) {
    for (QChar c : bits) out << (c == QLatin1Char('1'));
}

} // namespace

QVector<bool> Code128Modules(const QString& text) {
    if (text.isEmpty()) return {};
    QVector<bool> out;
    const int start = 104;
    appendWidths(out, kCode128[start]);
    int sum = start;
    int pos = 1;
    for (QChar c : text) {
        const int u = c.unicode();
        if (u < 32 || u > 126) return {};
        const int v = u - 32;
        appendWidths(out, kCode128[v]);
        // The check symbol weighs each value by its position. For "A" the value is 33, the sum 104
        // + 33 = 137 and the check 137 % 103 = 34; with the stop that makes 11 + 11 + 11 + 13 = 46
        // modules.
        sum += v * pos++;
    }
    appendWidths(out, kCode128[sum % 103]);
    appendWidths(out, kCode128[106]);
    return out;
}

QVector<bool> Ean13Modules(const QString& digits, QString* fullCode) {
    if (digits.size() != 12 && digits.size() != 13) return {};
    // isDigit also accepts the digits of other scripts, which would index the tables past their
    // ends.
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9') return {};
    int sum = 0;
    // For "123456789012" the weighted sum is 92, so the check digit is 10 - 2 = 8. The outer % 10
    // turns the 10 of a sum ending in 0 into 0.
    for (int i = 0; i < 12; ++i) sum += (digits[i].unicode() - '0') * (i % 2 ? 3 : 1);
    const int check = (10 - sum % 10) % 10;
    QString code = digits.left(12) + QChar('0' + check);
    if (digits.size() == 13 && digits != code) return {};
    if (fullCode) *fullCode = code;
    QVector<bool> out;
    appendBits(out, QStringLiteral("101"));
    const char* parity = kEanParity[code[0].unicode() - '0'];
    for (int i = 1; i <= 6; ++i) {
        const QString l = QString::fromLatin1(kEanL[code[i].unicode() - '0']);
        if (parity[i - 1] == 'L') {
            appendBits(out, l);
        } else { // G: the right-hand code read backwards
            // Exchanged and reversed in one go: the L code 0001101 becomes 0100111.
            QString g;
            for (qsizetype k = l.size() - 1; k >= 0; --k) g += l[k] == QLatin1Char('1') ? u'0' : u'1';
            appendBits(out, g);
        }
    }
    appendBits(out, QStringLiteral("01010"));
    for (int i = 7; i <= 12; ++i) {
        QString r = QString::fromLatin1(kEanL[code[i].unicode() - '0']);
        for (QChar& c : r) c = c == QLatin1Char('1') ? u'0' : u'1';
        appendBits(out, r);
    }
    appendBits(out, QStringLiteral("101"));
    return out;
}

bool PaintBarcode(QPainter& painter, const QRectF& rect, const QString& type, const QString& value,
                  bool showText, const QFont& font) {
    QString shown = value;
    // Spaces around an EAN value are dropped, while code 128 encodes them. The text shown gains
    // the check digit when 12 digits were given.
    const QVector<bool> modules =
        type == QLatin1String("ean13") ? Ean13Modules(value.trimmed(), &shown) : Code128Modules(value);
    if (modules.isEmpty()) return false;
    QRectF bars = rect;
    if (showText) {
        const double textHeight = QFontMetricsF(font).height();
        bars.setHeight(std::max(rect.height() - textHeight, rect.height() / 2));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), bars.bottom(), rect.width(), rect.bottom() - bars.bottom()),
                         Qt::AlignHCenter | Qt::AlignTop, shown);
    }
    const double module = bars.width() / modules.size();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Neighbouring bars are painted as one rectangle, so that no seam shows between them when a
    // module's width is not a whole number of pixels.
    for (int i = 0; i < modules.size();) {
        if (!modules[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < modules.size() && modules[j]) ++j;
        painter.drawRect(QRectF(bars.left() + i * module, bars.top(), (j - i) * module, bars.height()));
        i = j;
    }
    painter.restore();
    return true;
}

} // namespace kv::report
