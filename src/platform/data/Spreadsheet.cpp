/*
 * Reads .xls, .xlsx and .csv files into sheets of typed cells, and writes a sheet as .csv.
 * Workbook::Read picks the reader by the file's suffix; each reader checks sizes before it
 * allocates, and failures found on the way are raised as SpreadsheetError. An .xlsx is read in
 * several passes over its zip: the workbook's own parts, the sheets, then the shared texts that
 * cells were left waiting for. A Sheet keeps its entries in numbered slots, with pages of rows
 * listing column and slot in column order, so cells can be moved without copying their contents.
 */
#include "platform/data/Spreadsheet.h"

#include "platform/data/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <cmath>
#include <freexl.h>
#include <functional>
#include <memory>
#include <utility>

namespace kv {

namespace {

// Being marked as not returning, it can end a branch or a function that has a value to give. The
// message is handed on as UTF-8.
[[noreturn]] void fail(const QString& text) {
    throw SpreadsheetError(text.toStdString());
}

// The cells of a whole workbook are held at once: bounded like a sheet's.
void checkWorkbookCells(qsizetype cells) {
    // Callers add a sheet's count before asking, so the total may pass the limit by one sheet's
    // cells before the reading is refused.
    if (cells > kSheetMaxCells)
        fail(QStringLiteral("O livro de cálculo é demasiado grande para importar (mais de %1 células com "
                            "conteúdo).")
                 .arg(QLocale(QLocale::Portuguese).toString(qlonglong(kSheetMaxCells))));
}

// An empty text counts as no value, but a text of spaces, a zero and a false are values.
bool isEmptyValue(const SheetCell& v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Whole numbers as integers, so a cell reads alike whatever the file stored.
SheetCell number(double v) {
    // Below 1e15 a double holds whole numbers exactly, so 3.0 becomes the integer 3 without loss.
    // Infinite and undefined values stay doubles.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return qlonglong(v);
    return v;
}

// A serial day number of the workbook's calendar as a date, a time or both.
SheetCell serialDate(double serial, bool date1904) {
    // The whole part counts days and the fraction is the time of day: 45000.75 in the 1900
    // calendar is 15 March 2023 at 18:00. Serial 1 is 1 January 1900 and serial 61 is 1 March
    // 1900, each from its own base date.
    const double days = std::floor(serial);
    // The 1900 calendar counts a 29 February 1900 that never was (day 60): the days
    // before it are counted from one day later.
    const QDate base = date1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    // Rounded to whole seconds, because a time such as 08:20 has no exact binary fraction and
    // would otherwise read a moment early or late.
    const qint64 msecs = qint64(std::llround((serial - days) * 86400.0)) * 1000;
    // Day 0 of the 1900 calendar is no real date, so 0.25 is the time 06:00 alone.
    if (days == 0 && !date1904 && msecs > 0) return QTime(0, 0).addMSecs(int(msecs));
    // A fraction that rounds up to a whole day is the next day; the time of day is built
    // as it reads, never by adding a span to midnight, which a summer-time change moves.
    const QDate d = base.addDays(qint64(days) + msecs / 86400000);
    const int ofDay = int(msecs % 86400000);
    // Midnight is dropped: a serial without a fraction is a plain date, as in the .xls and .csv
    // readers.
    if (ofDay == 0) return d;
    return QDateTime(d, QTime(0, 0).addMSecs(ofDay));
}

// ---- .xls -----------------------------------------------------------------------------------

struct FreeXlHandle {
    const void* h = nullptr;
    // Closes the workbook on each way out of ReadXls, a thrown error included.
    ~FreeXlHandle() {
        if (h) freexl_close(h);
    }
};

// Types not named here give an invalid cell, which Sheet::setCell treats as empty.
SheetCell xlsCell(const FreeXL_CellValue& c) {
    switch (c.type) {
    case FREEXL_CELL_INT:
        return qlonglong(c.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return number(c.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return c.value.text_value ? QString::fromUtf8(c.value.text_value) : QString();
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(c.value.text_value), QStringLiteral("yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt = QDateTime::fromString(QString::fromLatin1(c.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A date stored with a midnight time reads as the date alone, in line with serialDate.
        if (dt.time() == QTime(0, 0)) return dt.date();
        return dt;
    }
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(c.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return {};
    }
}

// ---- .xlsx ----------------------------------------------------------------------------------

QString megabytes(qint64 bytes) {
    // At least 1, so that a limit below one megabyte is not shown as 0; fractions are cut, 3.9
    // giving 3.
    return QString::number(std::max<qint64>(1, bytes / (1024 * 1024)));
}

// One part of the zip, read as it is inflated: never beyond `cap` bytes (what the archive
// declares for it, within the limit). The XML reader above it sees the end of the data
// on a failure, which is kept here for the caller to raise (nothing is thrown through
// the reader).
class PartDevice : public QIODevice {
public:
    // The archive is borrowed from XlsxArchive::walk, which frees it after the part is done.
    // `declared` chooses only the message given when the part runs past `cap`.
    PartDevice(archive* a, const QString& path, qint64 cap, bool declared)
        : m_a(a), m_path(path), m_cap(cap), m_declared(declared) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The archive can only be read forwards, so the device offers no seeking.
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_end; }
    // A nominal amount while data may remain: the real one is not known before the part is
    // inflated.
    qint64 bytesAvailable() const override { return m_end ? 0 : 64 * 1024; }
    // Raises what stopped the reading, if anything did.
    void check() const {
        if (!m_failure.isEmpty()) fail(m_failure);
    }
    const QString& path() const { return m_path; }
    QByteArray readWhole() {
        QByteArray out;
        char buffer[64 * 1024];
        qint64 n = 0;
        while ((n = read(buffer, sizeof buffer)) > 0) out.append(buffer, n);
        // read() reports a failure simply as the end of the data; without this a part cut short
        // would be returned as if it were whole.
        check();
        return out;
    }

protected:
    // The end is remembered in m_end, so after the last block or a failure the archive is not
    // asked again.
    qint64 readData(char* data, qint64 max) override {
        if (m_end) return -1;
        const la_ssize_t n = archive_read_data(m_a, data, size_t(std::min<qint64>(max, 1 << 20)));
        if (n <= 0) {
            if (n < 0)
                m_failure = QStringLiteral("O livro de cálculo está danificado (%1).")
                                .arg(QString::fromUtf8(archive_error_string(m_a)));
            m_end = true;
            return -1;
        }
        m_inflated += n;
        // Counted after inflating, so the block that passes the limit is thrown away and the
        // reading stops there. With a cap of 1000 bytes, a part of exactly 1000 is accepted and
        // byte 1001 fails it.
        if (m_inflated > m_cap) {
            // A part that inflates beyond what the archive says of it is not what it claims.
            m_failure = m_declared
                            ? QStringLiteral("O livro de cálculo está danificado (a parte \"%1\" é maior "
                                             "do que o arquivo declara).")
                                  .arg(m_path)
                            : QStringLiteral("O livro de cálculo é demasiado grande para importar (a "
                                             "parte \"%1\" tem mais de %2 MB).")
                                  .arg(m_path, megabytes(m_cap));
            m_end = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    archive* m_a;
    QString m_path;
    qint64 m_cap;
    bool m_declared;
    qint64 m_inflated = 0;
    bool m_end = false;
    QString m_failure;
};

// The zip of a workbook. Its parts' sizes are read from the archive's directory first,
// without inflating anything, so that a part (or all the parts read) declaring more than
// the limits is refused before it is inflated; a part is then read only up to the size
// it declares.
class XlsxArchive {
public:
    // The pass without a `read` function only lists the archive and fills m_declared, which
    // checkDeclared needs. A file that cannot be opened as a zip therefore fails on construction.
    XlsxArchive(const QString& fileName, const WorkbookLimits& limits) : m_file(fileName), m_limits(limits) {
        walk([](const QString&) { return false; }, {});
    }

    // Refuses the parts (those the archive holds) when one of them, or all of them
    // together, declare more than the limits.
    void checkDeclared(const QStringList& parts) const {
        // A part the archive does not hold counts as 0 here; whether it may be missing is decided
        // by the reader that needs it.
        qint64 total = 0;
        for (const QString& part : parts) {
            const qint64 size = m_declared.value(part, 0);
            if (size > m_limits.partBytes)
                fail(QStringLiteral("O livro de cálculo é demasiado grande para importar (a parte \"%1\" tem "
                                    "mais de %2 MB).")
                         .arg(part, megabytes(m_limits.partBytes)));
            total += size;
        }
        if (total > m_limits.workbookBytes)
            fail(QStringLiteral(
                     "O livro de cálculo é demasiado grande para importar (as partes a ler têm mais "
                     "de %1 MB).")
                     .arg(megabytes(m_limits.workbookBytes)));
    }

    // One pass over the archive: each part `wanted` names is given to `read`, as it is
    // inflated; the others are skipped unread.
    void walk(const std::function<bool(const QString&)>& wanted,
              const std::function<void(PartDevice&)>& read) {
        // Each walk opens the file afresh, because the archive cannot be rewound. The pointer
        // frees it when a callback throws as well.
        std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
        archive_read_support_format_zip(a.get());
        if (archive_read_open_filename(a.get(), QFile::encodeName(m_file).constData(), 64 * 1024) !=
            ARCHIVE_OK)
            fail(QStringLiteral("O ficheiro não é um livro de cálculo (%1).")
                     .arg(QString::fromUtf8(archive_error_string(a.get()))));
        // An empty `read` asks for the listing, and then `wanted` is not consulted.
        const bool listing = !read;
        archive_entry* entry = nullptr;
        int r = ARCHIVE_OK;
        while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
            const QString path = QString::fromUtf8(archive_entry_pathname(entry));
            if (listing) {
                // Unknown sizes count as the limit: the part is read up to it.
                const qint64 size =
                    archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : m_limits.partBytes;
                // If a path occurs twice, the larger size counts.
                m_declared.insert(path, std::max(m_declared.value(path, 0), size));
            }
            if (listing || !wanted(path)) {
                archive_read_data_skip(a.get());
                continue;
            }
            const bool declared = archive_entry_size_is_set(entry);
            // The part may inflate to what it declares or to the limit, whichever is smaller. When
            // the limit is the smaller one, or no size is given, the message says the part is too
            // large rather than that it belies its declaration.
            const qint64 cap = declared ? std::min<qint64>(archive_entry_size(entry), m_limits.partBytes)
                                        : m_limits.partBytes;
            PartDevice part(a.get(), path, cap, declared && archive_entry_size(entry) <= m_limits.partBytes);
            read(part);
            // A callback may have taken a failed read for the end of the data; this raises the
            // failure before the next part is touched.
            part.check();
        }
        // A complete archive ends with ARCHIVE_EOF; any other result means a header could not be
        // read.
        if (r != ARCHIVE_EOF)
            fail(QStringLiteral("O livro de cálculo está danificado (%1).")
                     .arg(QString::fromUtf8(archive_error_string(a.get()))));
    }

    // The parts named, each whole (the workbook's own small parts).
    QHash<QString, QByteArray> readWhole(const QStringList& parts) {
        // The first entry of a path wins. Parts that are absent are absent from the result too, so
        // value() gives the caller an empty array.
        QHash<QString, QByteArray> out;
        walk([&](const QString& path) { return parts.contains(path) && !out.contains(path); },
             [&](PartDevice& part) { out.insert(part.path(), part.readWhole()); });
        return out;
    }

private:
    QString m_file;
    WorkbookLimits m_limits;
    QHash<QString, qint64> m_declared;
};

// A shared text a cell names, until the texts are read: the texts part is read after
// the sheets, and only up to the last text a cell uses.
struct PendingText {
    // The text's place in the shared list, from 0. The struct itself is stored as the cell's value
    // until readXlsx puts the text in its place.
    int index = -1;
};

// Where such a cell stands. The list of these saves searching the whole sheet for cells still
// waiting.
struct PendingCell {
    int row, column, index;
};

// The shared texts of the indexes given (sorted, each once), read up to the last of them.
QHash<int, QString> sharedStrings(PartDevice& part, const std::vector<int>& needed) {
    QHash<int, QString> out;
    // `next` walks along `needed` while `index` counts the <si> elements, so one pass is enough.
    // With 0 and 3 needed, texts 1 and 2 are skipped and the reading stops after the fourth <si>.
    // An index beyond the end of the list is simply missing from the result, for the caller to
    // notice.
    if (needed.empty()) return out;
    QXmlStreamReader r(&part);
    QString current;
    // Above 0 inside an <rPh>, whose text tells how to pronounce the cell's text and is no part of
    // it.
    int phonetic = 0;
    int index = -1;
    auto next = needed.begin();
    while (!r.atEnd() && next != needed.end()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si")) {
                ++index;
                current.clear();
            } else if (r.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (r.name() == QLatin1String("t") && phonetic == 0) {
                // A text with mixed formatting is split over several <t> elements, so the pieces
                // are added up until </si>.
                if (index == *next)
                    current += r.readElementText();
                else
                    r.skipCurrentElement();
            }
        } else if (r.isEndElement()) {
            // The text is stored at its end element, which also records a text without any <t> as
            // empty rather than as missing.
            if (r.name() == QLatin1String("si") && index == *next) {
                out.insert(index, current);
                ++next;
            } else if (r.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    // The device's own failure goes first: the XML error it causes would say less.
    part.check();
    // Having stopped early because each needed text was found is no error, even though the
    // document was not read to its end.
    if (next != needed.end() && r.hasError())
        fail(QStringLiteral("O livro de cálculo está danificado (textos)."));
    return out;
}

// Whether a number format shows a date or time: a built-in date format, or a format
// with day, month, year, hour or second letters outside quotes and brackets.
bool isDateFormat(int id, const QString& code) {
    // These numbers are the built-in date and time formats, which a file may use without giving
    // their text.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
    // What is left of the format without quoted text, escaped characters and bracketed parts. From
    // `0.00" dias"` remains "0.00", which is a number; `[h]:mm` loses its bracket but is still a
    // time because of "mm".
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            --bracket;
        } else if (bracket == 0) {
            plain += c.toLower();
        }
    }
    // A format holding General is a number format whatever other letters stand beside it.
    if (plain.contains(QLatin1String("general"))) return false;
    return plain.contains(QRegularExpression(QStringLiteral("[dmyhs]")));
}

// For each cell style (the "s" of a cell), whether it shows a date.
QVector<bool> dateStyles(const QByteArray& xml) {
    QVector<bool> out;
    if (xml.isEmpty()) return out;
    QHash<int, QString> formats;
    QXmlStreamReader r(xml);
    // The <xf> elements also occur in <cellStyleXfs>, but a cell's "s" counts only those inside
    // <cellXfs>. Taking in the others would shift the numbering.
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("numFmt")) {
                formats.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                               r.attributes().value(QLatin1String("formatCode")).toString());
            } else if (r.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && r.name() == QLatin1String("xf")) {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                out << isDateFormat(id, formats.value(id));
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// The built-in number formats the files name by number alone.
QString builtinNumberFormat(int id) {
    // Formats without an entry here are shown as General, so xlsxStyles gets a usable text for any
    // number.
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 14:
        return QStringLiteral("dd-mm-yyyy");
    case 22:
        return QStringLiteral("dd-mm-yyyy hh:mm");
    default:
        return QStringLiteral("General");
    }
}

// Six digits have no alpha and are made opaque: "FF0000" gives 0xFFFF0000. Eight digits are kept
// as they are, and a colour given other than by "rgb" leaves the fallback.
quint32 argbOf(const QXmlStreamAttributes& a, quint32 fallback) {
    bool ok = false;
    const quint32 v = a.value(QLatin1String("rgb")).toUInt(&ok, 16);
    if (!ok) return fallback;
    return a.value(QLatin1String("rgb")).size() <= 6 ? (v | 0xFF000000) : v;
}

// The sheet knows fewer kinds of line than the file: medium becomes thick, while dashed, dotted
// and other unlisted kinds become thin.
LineStyle lineOf(QStringView style) {
    if (style.isEmpty() || style == QLatin1String("none")) return LineStyle::None;
    if (style == QLatin1String("double")) return LineStyle::Double;
    if (style == QLatin1String("thick") || style == QLatin1String("medium")) return LineStyle::Thick;
    return LineStyle::Thin;
}

// Each cell format of styles.xml as a style: its font, fill, left and top lines (the
// right and bottom ones belong to the neighbours), alignment, number format and
// hiding. At most Workbook::kMaxStyles.
QVector<CellStyle> xlsxStyles(const QByteArray& xml) {
    QVector<CellStyle> out;
    if (xml.isEmpty()) return out;
    // The defaults also serve a cell format that names a font the file does not define.
    struct Font {
        QString name = QStringLiteral("Arial");
        double size = 10;
        quint32 color = 0xFF000000;
        bool bold = false, italic = false, underline = false, strike = false;
    };
    QHash<int, QString> formats;
    QVector<Font> fonts;
    QVector<quint32> fills;
    QVector<QPair<LineStyle, LineStyle>> borders; // left, top
    QXmlStreamReader r(xml);
    // The list being read. Fonts, fills and borders come before the cell formats in the file, and
    // an <xf> names them by their position, so each one must be appended even when nothing in it
    // is understood.
    QString section;
    auto tooMany = [] {
        fail(QStringLiteral("O livro de cálculo tem demasiados estilos (mais de %1).")
                 .arg(Workbook::kMaxStyles));
    };
    while (!r.atEnd()) {
        r.readNext();
        // Leaving the list matters: later parts of the file have <font> and <fill> elements of
        // their own, which must not be added to the lists.
        if (r.isEndElement() &&
            (r.name() == QLatin1String("fonts") || r.name() == QLatin1String("fills") ||
             r.name() == QLatin1String("borders") || r.name() == QLatin1String("cellXfs")))
            section.clear();
        if (!r.isStartElement()) continue;
        const auto name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (name == QLatin1String("fonts") || name == QLatin1String("fills") ||
            name == QLatin1String("borders") || name == QLatin1String("cellXfs")) {
            section = name.toString();
        } else if (name == QLatin1String("numFmt")) {
            formats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                           a.value(QLatin1String("formatCode")).toString());
        } else if (section == QLatin1String("fonts")) {
            if (name == QLatin1String("font")) {
                if (fonts.size() >= Workbook::kMaxStyles) tooMany();
                fonts.append(Font());
            } else if (!fonts.isEmpty()) {
                Font& f = fonts.last();
                // An element without "val" switches the property on, so <b/> is bold and only
                // val="0" turns it off. Underlining is different: its "val" names a kind, and
                // "none" is the one that means no line.
                const bool off = a.value(QLatin1String("val")) == QLatin1String("0");
                if (name == QLatin1String("b"))
                    f.bold = !off;
                else if (name == QLatin1String("i"))
                    f.italic = !off;
                else if (name == QLatin1String("strike"))
                    f.strike = !off;
                else if (name == QLatin1String("u"))
                    f.underline = a.value(QLatin1String("val")) != QLatin1String("none");
                else if (name == QLatin1String("sz"))
                    f.size = a.value(QLatin1String("val")).toDouble();
                else if (name == QLatin1String("name"))
                    f.name = a.value(QLatin1String("val")).toString();
                else if (name == QLatin1String("color"))
                    f.color = argbOf(a, f.color);
            }
        } else if (section == QLatin1String("fills")) {
            if (name == QLatin1String("fill")) {
                if (fills.size() >= Workbook::kMaxStyles) tooMany();
                // 0 stands for no fill until a foreground colour is met.
                fills.append(0);
            } else if (name == QLatin1String("fgColor") && !fills.isEmpty()) {
                fills.last() = argbOf(a, 0);
            }
        } else if (section == QLatin1String("borders")) {
            if (name == QLatin1String("border")) {
                if (borders.size() >= Workbook::kMaxStyles) tooMany();
                borders.append({LineStyle::None, LineStyle::None});
            } else if (!borders.isEmpty() && name == QLatin1String("left")) {
                borders.last().first = lineOf(a.value(QLatin1String("style")));
            } else if (!borders.isEmpty() && name == QLatin1String("top")) {
                borders.last().second = lineOf(a.value(QLatin1String("style")));
            }
        } else if (section == QLatin1String("cellXfs")) {
            if (name == QLatin1String("xf")) {
                if (out.size() >= Workbook::kMaxStyles) tooMany();
                CellStyle st;
                // value() gives a default font, no fill and no lines for a number outside the
                // lists, so a wrong reference costs only the look of the cell.
                const Font f = fonts.value(a.value(QLatin1String("fontId")).toInt());
                st.fontName = f.name;
                st.fontSize = f.size;
                st.color = f.color;
                st.bold = f.bold;
                st.italic = f.italic;
                st.underline = f.underline;
                st.strikeOut = f.strike;
                st.fill = fills.value(a.value(QLatin1String("fillId")).toInt());
                const auto lines = borders.value(a.value(QLatin1String("borderId")).toInt());
                st.left = lines.first;
                st.top = lines.second;
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // A format defined in the file goes before the built-in one of the same number.
                st.numberFormat = formats.contains(id) ? formats.value(id) : builtinNumberFormat(id);
                out.append(st);
            } else if (name == QLatin1String("alignment") && !out.isEmpty()) {
                // The element is a child of the <xf> just appended, hence the last style. Values
                // without a case here fall back to General.
                const QStringView h = a.value(QLatin1String("horizontal"));
                out.last().align = h == QLatin1String("left")      ? HAlign::Left
                                   : h == QLatin1String("center")  ? HAlign::Center
                                   : h == QLatin1String("right")   ? HAlign::Right
                                   : h == QLatin1String("fill")    ? HAlign::Fill
                                   : h == QLatin1String("justify") ? HAlign::Justify
                                                                   : HAlign::General;
            } else if (name == QLatin1String("protection") && !out.isEmpty()) {
                out.last().hidden = a.value(QLatin1String("hidden")) == QLatin1String("1");
            }
        }
    }
    if (r.hasError()) fail(QStringLiteral("O livro de cálculo está danificado (%1).").arg(r.errorString()));
    return out;
}

// "B12" → column 1 (row part ignored); -1 without letters.
int refColumn(QStringView ref) {
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) ++i;
    // The letters are judged by ColumnIndex, so more than three, or letters outside A to Z, give
    // -1 as well.
    return i ? ColumnIndex(ref.left(i).toString()) : -1;
}

int refRow(QStringView ref) {
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) ++i;
    bool ok = false;
    // The digits after the letters count from 1, so "B12" gives 11. Without a readable number the
    // result is -1.
    const int row = ref.mid(i).toInt(&ok);
    return ok ? row - 1 : -1;
}

// The sheet of a part, read as it is inflated. A shared text is left as a PendingText
// and listed in `pending`; with maxRows, content beyond it stops the reading at once.
Sheet readXlsxSheet(PartDevice& part, std::vector<PendingCell>& pending, const QVector<bool>& dates,
                    bool date1904, int maxRows, const QVector<quint32>* styleOf = nullptr,
                    const Workbook::FormulaMover* mover = nullptr, const QStringList& sheetNames = {}) {
    // Shared formulas: the text is on the first cell, the others name it by number.
    struct Shared {
        // The cell the formula was written for, since its references are relative to that place.
        int row, column;
        QString text;
    };
    QHash<int, Shared> sharedTexts;
    struct SharedUse {
        int row, column, index;
    };
    // Filled while reading and worked off after the last cell, when the formulas' texts are known.
    QVector<SharedUse> sharedUses;
    Sheet sheet;
    QXmlStreamReader r(&part);
    // Both start before the first cell because rows and cells may leave out their reference; such
    // a one comes straight after the one before it.
    int row = -1;
    int col = -1;
    QString type;
    int style = 0;
    QString value;
    QString formula;
    bool haveValue = false;
    // "B2:C3" as a range; an invalid one for anything else.
    auto rangeOf = [](QStringView ref) {
        const qsizetype colon = ref.indexOf(u':');
        const QStringView a = colon < 0 ? ref : ref.left(colon), b = colon < 0 ? ref : ref.mid(colon + 1);
        // "B2:C3" gives rows 1 to 2 and columns 1 to 2; a lone "B2" is a range of one cell.
        CellRange range{refRow(a), refColumn(a), refRow(b), refColumn(b)};
        return range.isValid() && range.bottom < kSheetMaxRows && range.right < kSheetMaxColumns
                   ? range
                   : CellRange();
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            if (name == QLatin1String("row")) {
                const QXmlStreamAttributes attrs = r.attributes();
                const int rr = attrs.value(QLatin1String("r")).toInt();
                // A missing number reads as 0, and the row then follows the previous one.
                row = rr > 0 ? rr - 1 : row + 1;
                col = -1;
                // Heights and hiding are noted only within the sheet's limits; a cell with content
                // beyond them is refused later, by setCell.
                if (row >= 0 && row < kSheetMaxRows) {
                    if (attrs.value(QLatin1String("customHeight")) == QLatin1String("1"))
                        sheet.rowHeights[row] = attrs.value(QLatin1String("ht")).toDouble();
                    if (attrs.value(QLatin1String("hidden")) == QLatin1String("1"))
                        sheet.hiddenRows.insert(row);
                }
            } else if (name == QLatin1String("col")) {
                const QXmlStreamAttributes attrs = r.attributes();
                // The file counts columns from 1 with both ends included. The last is held to the
                // sheet's limit, so that a huge "max" cannot make the loop run on.
                const int first = attrs.value(QLatin1String("min")).toInt() - 1;
                const int last =
                    std::min(attrs.value(QLatin1String("max")).toInt() - 1, kSheetMaxColumns - 1);
                const bool hidden = attrs.value(QLatin1String("hidden")) == QLatin1String("1");
                bool sized = false;
                // A file width of 9.140625 is 63.98 pixels; less 5 and divided by 7 that is 8.426,
                // kept as 8.43.
                const double width = attrs.value(QLatin1String("width")).toDouble(&sized);
                for (int c = std::max(first, 0); c <= last; ++c) {
                    // The file's width holds the cell's padding (5 of the 7 pixels of a digit).
                    if (sized)
                        sheet.columnWidths[c] = std::max(0.0, std::round((width * 7 - 5) / 7 * 100) / 100);
                    if (hidden) sheet.hiddenColumns.insert(c);
                }
            } else if (name == QLatin1String("pageMargins")) {
                // Inches in the file, millimetres in the sheet.
                const QXmlStreamAttributes attrs = r.attributes();
                // 0.75 inches become 19.05 mm. A missing, negative or absurdly large margin leaves
                // the one the sheet already has.
                auto mm = [&](const char* key, double fallback) {
                    bool ok = false;
                    const double inches = attrs.value(QLatin1String(key)).toDouble(&ok);
                    return ok && inches >= 0 && inches < 100 ? std::round(inches * 25.4 * 100) / 100
                                                             : fallback;
                };
                sheet.page.marginLeft = mm("left", sheet.page.marginLeft);
                sheet.page.marginRight = mm("right", sheet.page.marginRight);
                sheet.page.marginTop = mm("top", sheet.page.marginTop);
                sheet.page.marginBottom = mm("bottom", sheet.page.marginBottom);
                sheet.page.marginHeader = mm("header", sheet.page.marginHeader);
                sheet.page.marginFooter = mm("footer", sheet.page.marginFooter);
            } else if (name == QLatin1String("pageSetup")) {
                const int paper = r.attributes().value(QLatin1String("paperSize")).toInt();
                // Other numbers, and a missing attribute that reads as 0, leave the sheet's own
                // paper size.
                if (paper > 0 && paper < 256) sheet.page.paperSize = paper;
                sheet.page.landscape =
                    r.attributes().value(QLatin1String("orientation")) == QLatin1String("landscape");
            } else if (name == QLatin1String("mergeCell")) {
                const CellRange range = rangeOf(r.attributes().value(QLatin1String("ref")));
                if (range.isValid()) sheet.merges.append(range);
            } else if (name == QLatin1String("sheetView")) {
                // A missing attribute means that grid and headers are shown and formulas are not,
                // hence the different comparisons.
                sheet.view.showGrid =
                    r.attributes().value(QLatin1String("showGridLines")) != QLatin1String("0");
                sheet.view.showHeaders =
                    r.attributes().value(QLatin1String("showRowColHeaders")) != QLatin1String("0");
                sheet.view.showFormulas =
                    r.attributes().value(QLatin1String("showFormulas")) == QLatin1String("1");
            } else if (name == QLatin1String("f")) {
                // A formula's text (an array formula's as its first cell's); a shared one's
                // other cells carry none and keep their value.
                const bool shared = r.attributes().value(QLatin1String("t")) == QLatin1String("shared");
                // Ties the cells of one shared formula together; it has meaning only when the type
                // is "shared".
                const int index = r.attributes().value(QLatin1String("si")).toInt();
                formula = r.readElementText();
                if (shared && row >= 0 && col >= 0) {
                    if (!formula.isEmpty())
                        sharedTexts.insert(index, {row, col, formula});
                    else if (sharedUses.size() < kSheetMaxCells)
                        sharedUses.append({row, col, index});
                }
                // The limit holds for shared formulas as well, before they are moved to other
                // cells.
                if (formula.size() > 8192)
                    fail(QStringLiteral("O livro de cálculo tem uma fórmula com mais de 8192 caracteres."));
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes attrs = r.attributes();
                const QStringView ref = attrs.value(QLatin1String("r"));
                const int c = ref.isEmpty() ? -1 : refColumn(ref);
                // The cell's own reference decides both column and row; without one the cell
                // follows its left neighbour in the current row.
                col = c >= 0 ? c : col + 1;
                if (!ref.isEmpty() && refRow(ref) >= 0) row = refRow(ref);
                type = attrs.value(QLatin1String("t")).toString();
                style = attrs.value(QLatin1String("s")).toInt();
                // Cleared for each cell, or a cell without <v> or <f> would take over those of the
                // cell before it.
                value.clear();
                formula.clear();
                haveValue = false;
            } else if (name == QLatin1String("v")) {
                value = r.readElementText();
                haveValue = true;
            } else if (name == QLatin1String("is")) {
                // Inline text: every <t> of it, phonetic runs left out.
                QString text;
                // Depth 1 is the <is> itself. Reading a text and skipping an element consume their
                // own end tags, so only other elements, such as a run <r>, raise the count. In
                // <is><r><t>A</t></r></is> it goes 1, 2, 1, 0.
                int depth = 1;
                while (depth > 0 && !r.atEnd()) {
                    r.readNext();
                    if (r.isStartElement()) {
                        if (r.name() == QLatin1String("rPh"))
                            r.skipCurrentElement();
                        else if (r.name() == QLatin1String("t"))
                            text += r.readElementText();
                        else
                            ++depth;
                    } else if (r.isEndElement()) {
                        --depth;
                    }
                }
                value = text;
                haveValue = true;
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            // Read whole, a cell keeps its style, a blank one too (its lines and fill).
            if (styleOf && style > 0 && style < styleOf->size() && row >= 0 && col >= 0 &&
                (*styleOf)[style] != 0)
                sheet.setStyle(row, col, (*styleOf)[style]);
            // A cell without a value stops here, with at most its style kept.
            if (!haveValue || row < 0 || col < 0) continue;
            // Rows count from 0, so a limit of 100 lets rows 0 to 99 through. Only cells that
            // carry a value are measured against it.
            if (maxRows > 0 && row >= maxRows) throw SpreadsheetRowsError(maxRows);
            SheetCell cell;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0)
                    fail(
                        QStringLiteral("O livro de cálculo está danificado (texto %1 em falta).").arg(value));
                // As many as the cells a sheet may hold: the same cell written again and
                // again must not grow the list without end.
                if (qsizetype(pending.size()) >= kSheetMaxCells) checkWorkbookCells(kSheetMaxCells + 1);
                pending.push_back({row, col, i});
                // The place is held by the index itself, which lets readXlsx tell whether the cell
                // still waits for this very text.
                cell = QVariant::fromValue(PendingText{i});
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") ||
                       type == QLatin1String("e")) {
                cell = value;
            } else if (type == QLatin1String("b")) {
                cell = value.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
                // Midnight gives a plain date, the same rule as in serialDate.
                cell = dt.time() == QTime(0, 0) ? SheetCell(dt.date()) : SheetCell(dt);
            } else {
                bool ok = false;
                const double d = value.toDouble(&ok);
                // Text that is no number is kept as text instead of failing the workbook.
                if (!ok) {
                    cell = value;
                } else if (style >= 0 && style < dates.size() && dates.at(style)) {
                    cell = serialDate(d, date1904);
                } else {
                    // Digits alone stay exact (long codes) when they fit.
                    bool whole = false;
                    // A code such as 12345678901234567 has more digits than a double keeps, so it
                    // is read as an integer directly. "1.50" is not whole text and goes through
                    // number().
                    const qlonglong ll = value.toLongLong(&whole);
                    cell = whole ? SheetCell(ll) : number(d);
                }
            }
            // The limits on place and number of cells are enforced inside setCell.
            sheet.setCell(row, col, cell);
            if (!formula.isEmpty()) sheet.setFormula(row, col, u'=' + formula);
        }
    }
    // Comes before the XML error, which may only be the consequence of a part that broke off.
    part.check();
    if (r.hasError()) fail(QStringLiteral("O livro de cálculo está danificado (%1).").arg(r.errorString()));
    if (mover && *mover)
        for (const SharedUse& use : sharedUses) {
            // A use whose first cell was not found keeps its value and gets no formula.
            const auto it = sharedTexts.constFind(use.index);
            if (it == sharedTexts.cend()) continue;
            const QString text =
                (*mover)(u'=' + it->text, it->row, it->column, use.row, use.column, sheetNames);
            // setFormula would create an entry, so a formula is set only where the sheet already
            // has one.
            if (!text.isEmpty() && sheet.find(use.row, use.column))
                sheet.setFormula(use.row, use.column, text);
        }
    return sheet;
}

// A relationship's target as a path in the package; a target that leaves the package
// is a damaged workbook.
QString joinPath(const QString& base, const QString& target) {
    // With base "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/styles.xml" is taken from the root. The result has no leading slash, like the paths in
    // the zip.
    const bool absolute = target.startsWith(QLatin1Char('/'));
    QStringList parts = absolute ? QStringList() : base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                fail(QStringLiteral(
                    "O livro de cálculo está danificado (uma ligação aponta para fora do livro)."));
            parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// ---- .csv -----------------------------------------------------------------------------------

// A number in the locale whose decimal separator is given: the other of "," and "."
// groups thousands, in threes; no leading zeros but a lone one, so codes stay text.
bool isNumberText(const QString& text, QChar decimalSeparator) {
    // With the comma as decimal sign "1.234,5" and "0,5" are numbers, while "007" and "12.34" are
    // not. The whole part has at most 15 digits, which a double still holds.
    static const QRegularExpression comma(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14}|[1-9][0-9]{0,2}(\\.[0-9]{3}){1,4})(,[0-9]+)?$"));
    static const QRegularExpression point(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14}|[1-9][0-9]{0,2}(,[0-9]{3}){1,4})(\\.[0-9]+)?$"));
    return (decimalSeparator == QLatin1Char(',') ? comma : point).match(text).hasMatch();
}

// Only the first line is counted, leaving out what stands in quotes. "a;b,c;d" has two semicolons
// and one comma, so the semicolon wins; it also wins ties and files of a single column.
QChar detectSeparator(const QString& text) {
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolons;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tabs;
    }
    if (tabs > semicolons && tabs > commas) return QLatin1Char('\t');
    if (commas > semicolons) return QLatin1Char(',');
    return QLatin1Char(';');
}

} // namespace

// ---- Sheet ----------------------------------------------------------------------------------

namespace {
// Atomic, so that sheets made in different threads get different ids. The first id is 1.
std::atomic<quint64> g_sheetIds{0};

// The rule the setters share: an entry exists as long as it has a value, a formula or a style.
// When the last of the three goes, the setter erases the entry.
bool keepsEntry(const SheetCellData& d) {
    return !isEmptyValue(d.value) || !d.formula.isEmpty() || d.style != 0;
}

// Looks at the upper limits only; entry deals with negative places before calling it.
void checkCellPlace(int row, int column) {
    if (row >= kSheetMaxRows || column >= kSheetMaxColumns)
        fail(QStringLiteral("O livro de cálculo está danificado (a célula %1%2 está fora dos limites de uma "
                            "folha).")
                 .arg(column < 26 * 26 * 26 ? ColumnLetters(column) : QStringLiteral("?"))
                 .arg(qint64(row) + 1));
}
} // namespace

// ---- a row's cells ----

Sheet::Row::Row(const Row& other) : m_size(other.m_size), m_capacity(kInline) {
    // Short rows live inside the object and longer ones in an array of their own. The copy gets an
    // array of just the size needed, not the spare capacity of the other row.
    if (m_size > kInline) {
        m_heap = new RowCell[m_size];
        m_capacity = m_size;
    }
    std::copy(other.begin(), other.end(), begin());
}

Sheet::Row& Sheet::Row::operator=(const Row& other) {
    if (this != &other) {
        // Drops the old array first, which leaves an empty row with inline room whatever size the
        // other has.
        release();
        if (other.m_size > kInline) {
            m_heap = new RowCell[other.m_size];
            m_capacity = other.m_size;
        }
        std::copy(other.begin(), other.end(), begin());
        m_size = other.m_size;
    }
    return *this;
}

// A capacity above kInline is the sign that m_heap belongs to this row and must be freed.
// Resetting it keeps a second call from freeing the array again.
void Sheet::Row::release() {
    if (m_capacity > kInline) delete[] m_heap;
    m_capacity = kInline;
    m_size = 0;
}

// Relies on the cells being sorted by column. When the column is absent, the result is the place
// where it would have to go.
const Sheet::RowCell* Sheet::Row::lowerBound(int column) const {
    return std::lower_bound(begin(), end(), column,
                            [](const RowCell& c, int column) { return c.column < column; });
}

void Sheet::Row::insert(const RowCell* at, RowCell cell) {
    // Taken as a number first, because growing the row replaces the array `at` points into.
    const quint32 k = quint32(at - begin());
    if (m_size == m_capacity) {
        const quint32 capacity = m_capacity * 2;
        auto* grown = new RowCell[capacity];
        std::copy(begin(), end(), grown);
        if (m_capacity > kInline) delete[] m_heap;
        m_heap = grown;
        m_capacity = capacity;
    }
    RowCell* cells = begin();
    // Copied from the back, as the two ranges overlap. Putting column 5 into 1, 4, 6 gives k = 2:
    // the 6 moves one place on and the 5 takes its old place.
    std::copy_backward(cells + k, cells + m_size, cells + m_size + 1);
    cells[k] = cell;
    ++m_size;
}

void Sheet::Row::erase(const RowCell* at) {
    RowCell* cells = begin();
    const quint32 k = quint32(at - cells);
    std::copy(cells + k + 1, cells + m_size, cells + k);
    // A row that becomes empty gives its array back, so emptied rows hold no memory of their own.
    if (--m_size == 0) release();
}

// ---- Sheet ----

Sheet::Sheet() : m_id(++g_sheetIds) {}
// The slot numbers in the copied pages stay good because the store and its free list are copied
// with them. The copy has an id of its own, so the two can be told apart.
Sheet::Sheet(const Sheet& other)
    : name(other.name), merges(other.merges), columnWidths(other.columnWidths), rowHeights(other.rowHeights),
      hiddenRows(other.hiddenRows), hiddenColumns(other.hiddenColumns), printArea(other.printArea),
      page(other.page), view(other.view), m_pages(other.m_pages), m_store(other.m_store),
      m_freeSlots(other.m_freeSlots), m_cells(other.m_cells), m_id(++g_sheetIds) {}

// The copy is made in full before anything is replaced, so running out of memory leaves this sheet
// as it was.
Sheet& Sheet::operator=(const Sheet& other) {
    if (this != &other) {
        Sheet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Goes through rows, and columns within a row, in ascending order. The visitor must not add or
// remove cells, as that changes the lists being walked.
template <typename Visit> void Sheet::visitAll(Visit&& visit) const {
    for (const auto& [page, p] : m_pages)
        for (int k = 0; k < kPageRows; ++k)
            for (const RowCell& c : p.rows[k]) visit(page * kPageRows + k, c.column, m_store[c.slot]);
}

// Null both for a page that does not exist and for an empty row, so callers need to test only
// once.
const Sheet::Row* Sheet::findRow(int row) const {
    if (row < 0) return nullptr;
    const auto p = m_pages.find(row / kPageRows);
    if (p == m_pages.end()) return nullptr;
    const Row& r = p->second.rows[row % kPageRows];
    return r.empty() ? nullptr : &r;
}

// Freed slots are used again before the store grows. They are blank, because freeSlot clears them.
quint32 Sheet::newSlot() {
    if (!m_freeSlots.empty()) {
        const quint32 slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    m_store.emplace_back();
    return quint32(m_store.size() - 1);
}

// Clearing the entry releases its texts at once, even if the slot is not used again. The last slot
// is cut off the store; others wait in m_freeSlots.
void Sheet::freeSlot(quint32 slot) {
    m_store[slot] = SheetCellData();
    if (slot + 1 == m_store.size())
        m_store.pop_back();
    else
        m_freeSlots.push_back(slot);
}

// The last page has at least one row in use, since erase drops a page that has none, so only that
// page is searched. Entries with just a style or a formula count as well.
int Sheet::rowCount() const {
    if (m_pages.empty()) return 0;
    const auto& [page, p] = *m_pages.rbegin();
    for (int k = kPageRows; k-- > 0;)
        if (!p.rows[k].empty()) return page * kPageRows + k + 1;
    return 0;
}

// The cells of a row are sorted, so looking at the last one of each row is enough.
int Sheet::columnCount() const {
    int n = 0;
    for (const auto& [page, p] : m_pages)
        for (const Row& r : p.rows)
            if (!r.empty()) n = std::max(n, (r.end() - 1)->column + 1);
    return n;
}

// Only the cells go; merges, sizes, hidden rows and page settings remain.
void Sheet::clear() {
    m_pages.clear();
    m_store.clear();
    m_freeSlots.clear();
    m_cells = 0;
    ++m_layout;
}

// The visitor may change the value in place but must not add or erase cells. Entries with only a
// style or a formula are passed over.
void Sheet::forEachCell(const std::function<void(int, int, SheetCell&)>& visit) {
    visitAll([&](int row, int column, const SheetCellData& data) {
        if (!isEmptyValue(data.value)) visit(row, column, const_cast<SheetCellData&>(data).value);
    });
}

void Sheet::forEachEntry(const std::function<void(int, int, const SheetCellData&)>& visit) const {
    visitAll(visit);
}

void Sheet::forEachInRange(const CellRange& range,
                           const std::function<void(int, int, const SheetCellData&)>& visit) const {
    // Starts at the page holding the top row, and in each row at the first column within the
    // range, so the cost follows what is there and not the size of the range. Its last row and
    // column are included.
    if (!range.isValid()) return;
    for (auto p = m_pages.lower_bound(range.top / kPageRows);
         p != m_pages.end() && p->first * kPageRows <= range.bottom; ++p) {
        const int first = p->first * kPageRows;
        for (int k = std::max(0, range.top - first); k < kPageRows && first + k <= range.bottom; ++k) {
            const Row& r = p->second.rows[k];
            for (auto c = r.lowerBound(range.left); c != r.end() && c->column <= range.right; ++c)
                visit(first + k, c->column, m_store[c->slot]);
        }
    }
}

// Null when the place has no entry, which is also the answer for negative rows.
const SheetCellData* Sheet::find(int row, int column) const {
    const Row* r = findRow(row);
    if (!r) return nullptr;
    const RowCell* c = r->lowerBound(column);
    return c != r->end() && c->column == column ? &m_store[c->slot] : nullptr;
}

SheetCellData* Sheet::find(int row, int column) {
    // One search serves both forms; taking the const away is allowed because this sheet is not
    // const.
    return const_cast<SheetCellData*>(std::as_const(*this).find(row, column));
}

// Gives an invalid value both for a missing entry and for one with only a style or a formula.
SheetCell Sheet::cell(int row, int column) const {
    const SheetCellData* d = find(row, column);
    return d ? d->value : SheetCell();
}

QString Sheet::formula(int row, int column) const {
    const SheetCellData* d = find(row, column);
    return d ? d->formula : QString();
}

quint32 Sheet::style(int row, int column) const {
    const SheetCellData* d = find(row, column);
    return d ? d->style : 0;
}

// Finds the entry or makes a blank one. The caller has to put something in it, or the sheet would
// hold an entry that keepsEntry rejects.
SheetCellData& Sheet::entry(int row, int column) {
    // A negative place is reported through the same error, by asking for a row that is certainly
    // past the limit.
    if (row < 0 || column < 0) checkCellPlace(kSheetMaxRows, 0);
    checkCellPlace(row, column);
    // An existing entry is returned before the cells are counted, so a full sheet can still be
    // changed.
    if (const Row* r = findRow(row)) {
        const RowCell* c = r->lowerBound(column);
        if (c != r->end() && c->column == column) return m_store[c->slot];
    }
    if (m_cells >= kSheetMaxCells)
        fail(QStringLiteral("A folha é demasiado grande para importar (mais de %1 células com conteúdo).")
                 .arg(QLocale(QLocale::Portuguese).toString(qlonglong(kSheetMaxCells))));
    Page& p = m_pages[row / kPageRows];
    Row& r = p.rows[row % kPageRows];
    // `used` counts the page's rows that have cells, so it must be raised while the row is still
    // empty.
    if (r.empty()) ++p.used;
    const quint32 slot = newSlot();
    r.insert(r.lowerBound(column), {column, slot});
    ++m_cells;
    // Changes when entries appear, vanish or move, not when the contents of an existing one are
    // altered.
    ++m_layout;
    return m_store[slot];
}

void Sheet::erase(int row, int column) {
    if (row < 0) return;
    const auto p = m_pages.find(row / kPageRows);
    if (p == m_pages.end()) return;
    Row& r = p->second.rows[row % kPageRows];
    const RowCell* c = r.lowerBound(column);
    if (c == r.end() || c->column != column) return;
    // The slot is read before the row closes the gap, after which `c` would stand for the next
    // cell.
    freeSlot(c->slot);
    r.erase(c);
    --m_cells;
    ++m_layout;
    // An empty page has to go, because rowCount takes the last page for one with content.
    if (r.empty() && --p->second.used == 0) m_pages.erase(p);
}

// An empty value clears the value alone; a formula or a style keeps the entry alive. Negative
// places are ignored here, while places beyond the limits raise an error in entry.
void Sheet::setCell(int row, int column, const SheetCell& value) {
    if (row < 0 || column < 0) return;
    if (isEmptyValue(value)) {
        SheetCellData* d = find(row, column);
        if (!d) return;
        d->value = SheetCell();
        if (!keepsEntry(*d)) erase(row, column);
        return;
    }
    entry(row, column).value = value;
}

// Stores the text as given, without working anything out; the readers put the leading "=" before
// it. An empty text removes the formula by the same rule as setCell.
void Sheet::setFormula(int row, int column, const QString& text) {
    if (row < 0 || column < 0) return;
    if (text.isEmpty()) {
        SheetCellData* d = find(row, column);
        if (!d) return;
        d->formula.clear();
        if (!keepsEntry(*d)) erase(row, column);
        return;
    }
    entry(row, column).formula = text;
}

void Sheet::setStyle(int row, int column, quint32 style) {
    if (row < 0 || column < 0) return;
    // Style 0 is the plain look, which a place without an entry has anyway, so no entry is made
    // for it.
    if (style == 0) {
        SheetCellData* d = find(row, column);
        if (!d) return;
        d->style = 0;
        if (!keepsEntry(*d)) erase(row, column);
        return;
    }
    entry(row, column).style = style;
}

// The entries stay where they are; only the rows' lists are made again. Two cells moved
// to one place: the later one (by row, then column) stays.
void Sheet::remapCells(const std::function<bool(int&, int&)>& move) {
    struct Moved {
        int row, column;
        quint32 slot;
    };
    std::vector<Moved> moved;
    // Each entry lands in one of two lists, moved or gone, so that no slot is lost or used twice.
    moved.reserve(std::size_t(m_cells));
    std::vector<quint32> gone;
    for (const auto& [page, p] : m_pages)
        for (int k = 0; k < kPageRows; ++k)
            for (const RowCell& c : p.rows[k]) {
                int r = page * kPageRows + k, col = c.column;
                // A refused cell and one sent outside the sheet are both dropped, without an
                // error.
                if (!move(r, col) || r < 0 || col < 0 || r >= kSheetMaxRows || col >= kSheetMaxColumns)
                    gone.push_back(c.slot);
                else
                    moved.push_back({r, col, c.slot});
            }
    // Stable, so that cells sent to one place keep the order of their old rows and columns, on
    // which the choice below rests.
    std::stable_sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    m_pages.clear();
    qsizetype kept = 0;
    for (std::size_t k = 0; k < moved.size(); ++k) {
        const Moved& m = moved[k];
        // Only the last of a run of equal places is kept. If rows 5 and 6 both go to row 5, the
        // cell that came from row 6 stays.
        if (k + 1 < moved.size() && moved[k + 1].row == m.row && moved[k + 1].column == m.column) {
            gone.push_back(m.slot);
            continue;
        }
        Page& p = m_pages[m.row / kPageRows];
        Row& r = p.rows[m.row % kPageRows];
        if (r.empty()) ++p.used;
        // The cells arrive sorted, so each belongs at the end of its row and needs no search.
        r.append({m.column, m.slot});
        ++kept;
    }
    // From the highest slot down, so that slots at the end of the store are cut off one after
    // another. Of slots 3 and 4 in a store of five, both are removed; in ascending order 3 would
    // stay on the free list.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (const quint32 slot : gone) freeSlot(slot);
    m_cells = kept;
    ++m_layout;
}

// Text for people and for .csv files: the decimal separator is the caller's, while the forms of
// dates and times are fixed.
QString Sheet::CellText(const SheetCell& v, QChar decimalSeparator) {
    if (isEmptyValue(v)) return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("VERDADEIRO") : QStringLiteral("FALSO");
    case QMetaType::Double: {
        // 15 significant digits hide binary remainders: 0.1 + 0.2 reads 0.3.
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), decimalSeparator);
        return s;
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    default:
        // Error cells are a type of their own and have no fixed type number to switch on; whole
        // numbers also end here.
        if (IsErrorCell(v)) return CellErrorText(v.value<CellError>());
        return v.toString();
    }
}

// ---- Workbook -------------------------------------------------------------------------------

Workbook Workbook::Read(const QString& fileName, const WorkbookLimits& limits) {
    // The suffix alone picks the reader, without a look at the contents. Lack of memory is turned
    // into a SpreadsheetError, and the errors the readers raise pass through unchanged.
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable())
        fail(QStringLiteral("O ficheiro \"%1\" não existe ou não pode ser lido.").arg(fileName));
    const QString ext = info.suffix().toLower();
    try {
        if (ext == QLatin1String("xls")) return ReadXls(fileName, limits);
        if (ext == QLatin1String("xlsx")) return ReadXlsx(fileName, limits);
        if (ext == QLatin1String("csv") || ext == QLatin1String("txt")) return ReadCsv(fileName, limits);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Não há memória para ler o ficheiro \"%1\".").arg(info.fileName()));
    }
    fail(QStringLiteral("O ficheiro \"%1\" não é de um tipo que se possa importar (.xls, .xlsx ou .csv).")
             .arg(info.fileName()));
}

// The sheets' declared sizes, read from the file before the binary reader opens it:
// that reader allocates every cell a sheet declares when the file is opened (the
// dimensions record), so a few kilobytes declaring 65,536 × 256 cells per sheet would
// take gigabytes. The compound file is followed to its workbook stream, and the stream's
// dimension records are added up; a file this cannot follow is refused as damaged.
class XlsDeclaredCells {
public:
    // Keeps only a reference: the bytes must outlive this object.
    explicit XlsDeclaredCells(const QByteArray& file) : m_file(file) {}

    // The most rows a sheet declares (after count()).
    qint64 rows() const { return m_rows; }

    // The cells the sheets declare.
    qint64 count() {
        // Checks for the header's length and the compound file signature, so the fixed header
        // places can be read without further tests.
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) damaged();
        // The sector size as a power of two: 9 is 512 bytes and 12 is 4096; nothing else is
        // accepted.
        const int shift = u16(30);
        if (shift != 9 && shift != 12) damaged();
        m_sectorSize = 1 << shift;
        m_sectors = (m_file.size() - 512 + m_sectorSize - 1) / m_sectorSize;
        readFat();
        // The directory is itself a chain of sectors, starting at the sector named in the header.
        // The allocation table has to be read first, as it holds the links.
        const QByteArray dir = chain(u32(48), m_fat);
        qint64 total = 0;
        bool found = false;
        for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
            // The name is UTF-16 and its length in bytes includes the closing zero: "Workbook" has
            // 18 bytes, and 18 / 2 - 1 gives 8 characters. The length is held to the 64 bytes the
            // field has.
            const int nameBytes = std::min<int>(64, qFromLittleEndian<quint16>(dir.constData() + at + 64));
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at),
                                                    std::max(0, nameBytes / 2 - 1));
            // Type 2 is a stream. Newer files call it "Workbook" and older ones "Book"; if both
            // are there, their cells are added up.
            if (dir.at(at + 66) != 2 || (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0 &&
                                         name.compare(QLatin1String("Book"), Qt::CaseInsensitive) != 0))
                continue;
            const quint32 start = qFromLittleEndian<quint32>(dir.constData() + at + 116);
            const quint32 size = qFromLittleEndian<quint32>(dir.constData() + at + 120);
            // The header gives the size below which a stream is kept in the mini stream instead of
            // in sectors of its own.
            const QByteArray stream = size < u32(56) ? miniStream(dir, start) : chain(start, m_fat);
            total += dimensions(stream.left(size));
            found = true;
        }
        // Without a workbook stream nothing is known of the sheets' sizes, so the file is refused
        // and not counted as 0.
        if (!found) damaged();
        return total;
    }

private:
    static constexpr quint32 kEndOfChain = 0xFFFFFFFE;

    [[noreturn]] static void damaged() {
        fail(QStringLiteral("O ficheiro não é um livro de cálculo .xls válido."));
    }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(m_file.constData() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_file.constData() + at); }
    QByteArray sector(quint32 n) const {
        // Each sector number from the file passes this test before it becomes an offset.
        if (n >= quint32(m_sectors)) damaged();
        return m_file.mid(512 + qsizetype(n) * m_sectorSize, m_sectorSize);
    }

    void readFat() {
        QVector<quint32> fatSectors;
        // The header has room for the first 109 sectors of the allocation table.
        for (int i = 0; i < 109; ++i) fatSectors << u32(76 + 4 * i);
        // Further places of the allocation table, in a chain of their own.
        quint32 next = u32(68);
        for (qsizetype steps = 0; next < quint32(m_sectors); ++steps) {
            // A chain cannot be longer than the file has sectors, so more steps mean that it runs
            // in a circle.
            if (steps > m_sectors) damaged();
            const QByteArray s = sector(next);
            // The last number of such a sector is the link to the next one: 512 bytes hold 127
            // places and the link.
            const int n = m_sectorSize / 4 - 1;
            for (int i = 0; i < n; ++i) fatSectors << qFromLittleEndian<quint32>(s.constData() + 4 * i);
            next = qFromLittleEndian<quint32>(s.constData() + 4 * n);
        }
        for (quint32 f : fatSectors) {
            // Unused places carry numbers beyond the file's sectors and are passed over.
            if (f >= quint32(m_sectors)) continue;
            const QByteArray s = sector(f);
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_fat << qFromLittleEndian<quint32>(s.constData() + 4 * i);
        }
    }

    // The sectors of a chain, each once: a loop or a link out of the file is damage.
    QByteArray chain(quint32 start, const QVector<quint32>& table, int unit = 0,
                     const QByteArray* from = nullptr) const {
        // With `from`, the links count pieces of `unit` bytes inside that array; without it they
        // count sectors of the file. A start equal to kEndOfChain gives an empty result.
        QByteArray out;
        const qsizetype limit = table.size();
        for (qsizetype steps = 0; start != kEndOfChain; ++steps) {
            if (steps > limit || start >= quint32(table.size())) damaged();
            if (from) {
                // The piece must lie wholly inside the mini stream, or mid() would quietly return
                // less.
                if (qsizetype(start + 1) * unit > from->size()) damaged();
                out += from->mid(qsizetype(start) * unit, unit);
            } else {
                out += sector(start);
            }
            start = table.at(start);
        }
        return out;
    }

    // A small stream lives in the root's mini stream, in 64-byte pieces.
    QByteArray miniStream(const QByteArray& dir, quint32 start) const {
        // The first directory entry is the root, and its start leads to the mini stream. The
        // header names the start of the table that links the pieces.
        const QByteArray root = chain(qFromLittleEndian<quint32>(dir.constData() + 116), m_fat);
        const QByteArray miniFatBytes = chain(u32(60), m_fat);
        QVector<quint32> miniFat;
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat << qFromLittleEndian<quint32>(miniFatBytes.constData() + i);
        return chain(start, miniFat, 64, &root);
    }

    // Each dimensions record (one per sheet): the last row and column, after.
    qint64 dimensions(const QByteArray& stream) {
        // A record is a type and a length of two bytes each, followed by the data. The size
        // declared is last row times last column, both already one past the end, so a sheet
        // declared to row 100 and column 5 counts 500 cells.
        qint64 cells = 0;
        for (qsizetype at = 0; at + 4 <= stream.size();) {
            const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
            const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
            const char* data = stream.constData() + at + 4;
            // A record that runs past the stream ends the scan, and what was counted so far
            // stands.
            if (at + 4 + length > stream.size()) break;
            // The longer form has row numbers of 32 bits and the shorter one of 16, which moves
            // the places of the fields.
            if (type == 0x0200 && length >= 14) {
                cells += qint64(qFromLittleEndian<quint32>(data + 4)) * qFromLittleEndian<quint16>(data + 10);
                m_rows = std::max<qint64>(m_rows, qFromLittleEndian<quint32>(data + 4));
            } else if (type == 0x0200 && length >= 10) {
                cells += qint64(qFromLittleEndian<quint16>(data + 2)) * qFromLittleEndian<quint16>(data + 6);
                m_rows = std::max<qint64>(m_rows, qFromLittleEndian<quint16>(data + 2));
            }
            at += 4 + length;
        }
        return cells;
    }

    const QByteArray& m_file;
    qint64 m_rows = 0;
    int m_sectorSize = 512;
    qsizetype m_sectors = 0;
    QVector<quint32> m_fat;
};

// The declared sizes are checked before freexl opens the file. The block around that check also
// lets go of the file's bytes before the library makes its own copy of the cells.
Workbook Workbook::ReadXls(const QString& fileName, const WorkbookLimits& limits) {
    {
        QFile file(fileName);
        // Tested before readAll, which would take the whole file into memory.
        if (file.size() > limits.partBytes)
            fail(QStringLiteral("O livro de cálculo é demasiado grande para importar (mais de %1 MB).")
                     .arg(std::max<qint64>(1, limits.partBytes / (1024 * 1024))));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("O ficheiro \"%1\" não pode ser lido.").arg(fileName));
        const QByteArray bytes = file.readAll();
        XlsDeclaredCells declared(bytes);
        if (declared.count() > kSheetMaxCells)
            fail(
                QStringLiteral("O livro de cálculo é demasiado grande para importar (as folhas declaram mais "
                               "de %1 células).")
                    .arg(QLocale(QLocale::Portuguese).toString(qlonglong(kSheetMaxCells))));
        if (limits.maxRows > 0 && declared.rows() > limits.maxRows)
            throw SpreadsheetRowsError(limits.maxRows);
    }
    FreeXlHandle x;
    const int rc = freexl_open(QFile::encodeName(fileName).constData(), &x.h);
    if (rc != FREEXL_OK)
        fail(QStringLiteral("O ficheiro não é um livro de cálculo .xls válido (%1).").arg(rc));
    unsigned int info = 0;
    // An encrypted file can be opened but its cells mean nothing, so it is refused with a message
    // of its own.
    if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        fail(QStringLiteral("O livro de cálculo está protegido por palavra-passe."));
    unsigned int count = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        fail(QStringLiteral("O ficheiro não é um livro de cálculo .xls válido."));
    Workbook book;
    qsizetype cells = 0;
    for (unsigned short s = 0; s < count; ++s) {
        Sheet sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, s, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        if (freexl_select_active_worksheet(x.h, s) != FREEXL_OK)
            fail(QStringLiteral("A folha %1 do livro de cálculo não pode ser lida.").arg(s + 1));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
            fail(QStringLiteral("A folha %1 do livro de cálculo não pode ser lida.").arg(s + 1));
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                // A cell the library cannot give is left empty and the rest of the sheet is still
                // read.
                if (freexl_get_cell_value(x.h, r, c, &cell) != FREEXL_OK) continue;
                sheet.setCell(int(r), int(c), xlsCell(cell));
            }
        // What the sheet declares may understate what it holds.
        if (limits.maxRows > 0 && sheet.rowCount() > limits.maxRows)
            throw SpreadsheetRowsError(limits.maxRows);
        // The limit holds for the sheets together, while setCell applies the same number to each
        // sheet alone.
        cells += sheet.cellCount();
        checkWorkbookCells(cells);
        book.sheets << sheet;
    }
    return book;
}

Workbook Workbook::ReadXlsx(const QString& fileName, const WorkbookLimits& limits) {
    // The plain reading, for values: no cell styles, and shared formulas are not moved to the
    // cells that use them.
    return readXlsx(fileName, limits, false, {});
}

// Keeps the styles as well, and with a mover gives the cells of a shared formula a text of their
// own.
Workbook Workbook::ReadXlsxWhole(const QString& fileName, const WorkbookLimits& limits,
                                 const FormulaMover& mover) {
    return readXlsx(fileName, limits, true, mover);
}

Workbook Workbook::readXlsx(const QString& fileName, const WorkbookLimits& limits, bool whole,
                            const FormulaMover& mover) {
    const QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    // The workbook's own parts first; then the sheets it names; the texts the sheets use last.
    const QStringList common = {QStringLiteral("xl/workbook.xml"),
                                QStringLiteral("xl/_rels/workbook.xml.rels"),
                                QStringLiteral("xl/styles.xml")};
    XlsxArchive zip(fileName, limits);
    // Before anything is inflated, the parts with fixed names are checked. The sheets' names are
    // not known until the workbook part is read, so the full check follows later.
    zip.checkDeclared(common + QStringList{sharedPart});
    QHash<QString, QByteArray> parts = zip.readWhole(common);
    const QByteArray workbook = parts.value(QStringLiteral("xl/workbook.xml"));
    if (workbook.isEmpty())
        fail(QStringLiteral("O ficheiro não é um livro de cálculo .xlsx (falta o livro)."));
    // From relationship id to path in the zip; the workbook names its sheets by these ids.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader r(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                targets.insert(
                    r.attributes().value(QLatin1String("Id")).toString(),
                    joinPath(QStringLiteral("xl"), r.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    const QVector<bool> dates = dateStyles(parts.value(QStringLiteral("xl/styles.xml")));
    bool date1904 = false;
    int activeSheet = 0;
    QHash<int, QString> printAreas;          // by sheet, "Folha1!$A$1:$D$10"
    QVector<QPair<QString, QString>> sheets; // name, part
    {
        QXmlStreamReader r(workbook);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            if (r.name() == QLatin1String("workbookPr")) {
                const QString v = r.attributes().value(QLatin1String("date1904")).toString();
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (r.name() == QLatin1String("sheet")) {
                QString rid;
                // The attribute is "r:id", and its prefix may differ between files, so the local
                // name is compared. "sheetId" is another name and is not caught.
                for (const QXmlStreamAttribute& a : r.attributes())
                    if (a.name() == QLatin1String("id")) rid = a.value().toString();
                QString part = targets.value(rid);
                // A sheet without a usable relationship is looked for under the usual name for its
                // position: the second one is sheet2.xml.
                if (part.isEmpty()) part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheets.size() + 1);
                sheets.append({r.attributes().value(QLatin1String("name")).toString(), part});
            } else if (r.name() == QLatin1String("workbookView")) {
                activeSheet = r.attributes().value(QLatin1String("activeTab")).toInt();
            } else if (r.name() == QLatin1String("definedName") &&
                       r.attributes().value(QLatin1String("name")) == QLatin1String("_xlnm.Print_Area")) {
                const int sheet = r.attributes().value(QLatin1String("localSheetId")).toInt();
                printAreas.insert(sheet, r.readElementText());
            }
        }
        if (r.hasError())
            fail(QStringLiteral("O livro de cálculo está danificado (%1).").arg(r.errorString()));
    }
    Workbook book;
    // From a cell's "s" to the style's number in the book. The two differ, since addStyle gives
    // equal styles one number.
    QVector<quint32> styleOf;
    if (whole)
        for (const CellStyle& st : xlsxStyles(parts.value(QStringLiteral("xl/styles.xml"))))
            styleOf.append(book.addStyle(st));
    // The XML is no longer needed, and letting it go makes room before the sheets are read.
    parts.clear();
    QStringList sheetParts;
    for (const auto& sheet : sheets)
        if (!sheetParts.contains(sheet.second)) sheetParts << sheet.second;
    // Now with the sheets, so the total covers the parts this reading will inflate.
    zip.checkDeclared(common + sheetParts + QStringList{sharedPart});
    QStringList names;
    for (const auto& named : sheets) names << named.first;
    struct ReadSheet {
        Sheet sheet;
        std::vector<PendingCell> pending;
    };
    // Keyed by path because the zip may hold the sheets in any order; the workbook's order is
    // restored further down.
    std::map<QString, ReadSheet> read;
    qsizetype cells = 0;
    zip.walk([&](const QString& path) { return sheetParts.contains(path) && !read.count(path); },
             [&](PartDevice& part) {
                 ReadSheet rs;
                 rs.sheet = readXlsxSheet(part, rs.pending, dates, date1904, limits.maxRows,
                                          whole ? &styleOf : nullptr, whole ? &mover : nullptr, names);
                 // Added up after each sheet, so too large a book stops the walk before the next
                 // part is inflated.
                 cells += rs.sheet.cellCount();
                 checkWorkbookCells(cells);
                 read.emplace(part.path(), std::move(rs));
             });
    // The shared texts the cells name, read up to the last of them.
    std::vector<int> needed;
    for (const auto& [part, rs] : read)
        for (const PendingCell& p : rs.pending) needed.push_back(p.index);
    // sharedStrings needs the indexes ascending and without repeats: 7, 2, 7 becomes 2, 7.
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    QHash<int, QString> strings;
    if (!needed.empty())
        zip.walk([&](const QString& path) { return path == sharedPart; },
                 [&](PartDevice& part) { strings = sharedStrings(part, needed); });
    for (auto& [part, rs] : read)
        for (const PendingCell& p : rs.pending) {
            SheetCellData* d = rs.sheet.find(p.row, p.column);
            // A cell written again afterwards keeps its last value.
            if (!d || d->value.metaType() != QMetaType::fromType<PendingText>() ||
                d->value.value<PendingText>().index != p.index)
                continue;
            const auto text = strings.constFind(p.index);
            // The list of texts was shorter than the cell claims, or the part is absent.
            if (text == strings.cend())
                fail(QStringLiteral("O livro de cálculo está danificado (texto %1 em falta).").arg(p.index));
            // An empty text goes through setCell too, which removes the entry unless a style or a
            // formula holds it.
            rs.sheet.setCell(p.row, p.column, *text);
        }
    for (const auto& [name, part] : sheets) {
        const auto it = read.find(part);
        if (it == read.end())
            fail(QStringLiteral("O livro de cálculo está danificado (falta a folha \"%1\").").arg(name));
        // Moved, not copied: a sheet may be large and the one in `read` is not used again.
        Sheet sheet = std::move(it->second.sheet);
        read.erase(it);
        sheet.name = name;
        book.sheets << sheet;
    }
    if (book.sheets.isEmpty()) fail(QStringLiteral("O livro de cálculo não tem folhas."));
    // A tab number outside the sheets opens the first one.
    book.activeSheet = activeSheet >= 0 && activeSheet < book.sheets.size() ? activeSheet : 0;
    for (auto it = printAreas.cbegin(); it != printAreas.cend(); ++it) {
        if (it.key() < 0 || it.key() >= book.sheets.size()) continue;
        // The text after the sheet's name, "$" marks dropped: one range.
        QString ref = it.value().mid(it.value().lastIndexOf(u'!') + 1);
        // "Folha1!$A$1:$D$10" is now "A1:D10", which gives rows 0 to 9 and columns 0 to 3. Text
        // that makes no valid range leaves the sheet without a print area.
        ref.remove(u'$');
        const qsizetype colon = ref.indexOf(u':');
        const QStringView a = QStringView(ref).left(colon < 0 ? ref.size() : colon);
        const QStringView b = colon < 0 ? a : QStringView(ref).mid(colon + 1);
        const CellRange range{refRow(a), refColumn(a), refRow(b), refColumn(b)};
        if (range.isValid()) book.sheets[it.key()].printArea = range;
    }
    return book;
}

Workbook Workbook::ReadCsv(const QString& fileName, const WorkbookLimits& limits) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("O ficheiro \"%1\" não pode ser lido.").arg(fileName));
    // Tested on the file's size, before its contents are taken into memory.
    if (f.size() > limits.textBytes)
        fail(QStringLiteral("O ficheiro é demasiado grande para importar (mais de %1 MB).")
                 .arg(std::max<qint64>(1, limits.textBytes / (1024 * 1024))));
    return ReadCsvText(f.readAll(), QFileInfo(fileName).completeBaseName(), limits.maxRows);
}

Workbook Workbook::ReadCsvText(const QByteArray& bytes, const QString& sheetName, int maxRows) {
    // A zero byte does not occur in the text files meant here, so its presence marks a binary
    // file.
    if (bytes.contains('\0'))
        fail(QStringLiteral("O ficheiro não é um ficheiro de texto separado por vírgulas."));
    const QString text = DecodeTextFile(bytes);
    const QChar sep = detectSeparator(text);
    Sheet sheet;
    sheet.name = sheetName;
    int row = 0, col = 0;
    QString field;
    bool quoted = false, wasQuoted = false;
    // The texts first; their values once each column's numbers are known.
    auto put = [&] {
        // A blank field is not stored, though the row and column still move on, so the fields
        // after it keep their places. For the same reason blank lines at the end do not count
        // against maxRows.
        if (!field.trimmed().isEmpty()) {
            if (maxRows > 0 && row >= maxRows) throw SpreadsheetRowsError(maxRows);
            sheet.setCell(row, col, field);
        }
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one: "a""b" reads a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quote opens a quoted field only at its start; in 5" it is an ordinary character.
            // Separators and line ends inside the quotes belong to the field.
            quoted = wasQuoted = true;
        } else if (c == sep) {
            put();
            ++col;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR and LF together are one line end, and either alone is one too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            put();
            ++row;
            col = 0;
        } else {
            field += c;
        }
    }
    // The last line may have no line end, so its last field is stored here.
    if (!field.isEmpty() || wasQuoted) put();

    // Where commas separate fields, the point is taken as decimal sign; in other files the comma
    // is.
    const QChar fileDecimal = sep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QChar otherDecimal = fileDecimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    // Per column: does every number-like text read in the file's locale, in the other?
    std::map<int, std::pair<bool, bool>> reads;
    sheet.forEachCell([&](int, int column, SheetCell& value) {
        static const QRegularExpression numberLike(QStringLiteral("^-?[0-9][0-9.,]*$"));
        const QString t = value.toString().trimmed();
        // Headings, dates and other texts have no say in the choice of the column's decimal sign.
        if (!numberLike.match(t).hasMatch()) return;
        // Both start as true and a single text that does not fit turns one off for the whole
        // column.
        auto& [inFile, inOther] = reads.try_emplace(column, true, true).first->second;
        inFile = inFile && isNumberText(t, fileDecimal);
        inOther = inOther && isNumberText(t, otherDecimal);
    });
    sheet.forEachCell([&](int, int column, SheetCell& value) {
        const auto r = reads.find(column);
        // The other sign is used only if the file's own fails and the other fits the whole column.
        // In a semicolon file, "1.234" and "2.5" do not both read with a comma, so 1.234 is a
        // decimal; "1.234" alone is one thousand two hundred and thirty-four.
        const bool other = r != reads.end() && !r->second.first && r->second.second;
        value = CsvValue(value.toString(), other ? otherDecimal : fileDecimal);
    });
    Workbook book;
    book.sheets << sheet;
    return book;
}

// Tries a number, then a date, and otherwise returns the text as it came, outer spaces included.
// With a null separator either sign may mark decimals and thousands are not recognised.
SheetCell Workbook::CsvValue(const QString& raw, QChar decimalSeparator) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    static const QRegularExpression integer(QStringLiteral("^-?(0|[1-9][0-9]{0,14})$"));
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+[.,][0-9]+$"));
    if (!decimalSeparator.isNull()) {
        if (isNumberText(text, decimalSeparator)) {
            QString t = text;
            // The grouping sign goes first: "1.234,50" becomes "1234,50", then "1234.50", which
            // number() reads as 1234.5.
            t.remove(decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','));
            // Whole numbers are converted directly, without passing through a double.
            if (integer.match(t).hasMatch()) return t.toLongLong();
            t.replace(decimalSeparator, QLatin1Char('.'));
            return number(t.toDouble());
        }
    } else if (integer.match(text).hasMatch()) {
        return text.toLongLong();
    } else if (decimal.match(text).hasMatch()) {
        QString t = text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return number(t.toDouble());
    }
    // Day first when the year comes last, so 03/04/2024 is 3 April.
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{4})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression ymd(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    QRegularExpressionMatch m = dmy.match(text);
    int d = 0, mo = 0, y = 0;
    if (m.hasMatch()) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
    } else if ((m = ymd.match(text)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    }
    if (m.hasMatch()) {
        const QDate date(y, mo, d);
        // A day that does not exist, such as 31-02-2024, stays text.
        if (!date.isValid()) return raw;
        if (m.captured(4).isEmpty()) return date;
        // Seconds left out are captured as an empty text, which reads as 0.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid()) return raw;
        if (time == QTime(0, 0)) return date;
        return QDateTime(date, time);
    }
    return raw;
}

// Each line has as many fields as the widest row, so a missing cell still gets its separator. The
// semicolon is also what detectSeparator prefers on the way back.
void Workbook::WriteCsv(const Sheet& sheet, const QString& fileName) {
    QString text;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            QString t = sheet.text(r, c);
            // A field holding the separator, a quote or a line end is quoted, and quotes inside
            // are doubled: a"b is written "a""b".
            if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) ||
                t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            fields << t;
        }
        text += fields.join(QLatin1Char(';')) + QLatin1String("\r\n");
    }
    QFile f(fileName);
    // The three bytes are the UTF-8 mark, by which spreadsheet programs know the encoding. The
    // flush brings out write errors that buffering would hide until the file is closed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("\xEF\xBB\xBF") < 0 ||
        f.write(text.toUtf8()) < 0 || !f.flush())
        fail(QStringLiteral("O ficheiro \"%1\" não pode ser escrito.").arg(fileName));
}

QString Workbook::FileFilter() {
    return QStringLiteral("Folhas de cálculo (*.xls *.xlsx *.csv);;Microsoft Excel 97 ou posterior (*.xls);;"
                          "Livro do Excel (*.xlsx);;Texto separado por vírgulas (*.csv)");
}

// ---- errors and styles ----------------------------------------------------------------------

SpreadsheetRowsError::SpreadsheetRowsError(int maxRows)
    : SpreadsheetError(
          QStringLiteral("O ficheiro tem demasiadas linhas (máximo %1).").arg(maxRows).toStdString()),
      m_maxRows(maxRows) {}

QString CellErrorText(CellError error) {
    switch (error) {
    case CellError::Div0:
        return QStringLiteral("#DIV/0!");
    case CellError::Value:
        return QStringLiteral("#VALUE!");
    case CellError::Ref:
        return QStringLiteral("#REF!");
    case CellError::Name:
        return QStringLiteral("#NAME?");
    case CellError::NA:
        return QStringLiteral("#N/A");
    case CellError::Num:
        return QStringLiteral("#NUM!");
    }
    // Reached by a number that is none of the enumerators.
    return QStringLiteral("#VALUE!");
}

// Compares against CellErrorText itself, so both directions use the same spellings. Case does not
// matter, and a text that is no error gives CellError(0).
CellError CellErrorFromText(QStringView text) {
    for (int e = int(CellError::Div0); e <= int(CellError::Num); ++e)
        if (text.compare(CellErrorText(CellError(e)), Qt::CaseInsensitive) == 0) return CellError(e);
    return CellError(0);
}

// Used by the style index of Workbook. Styles that compare equal must hash alike, so a field left
// out of the comparison must not be added here.
size_t qHash(const CellStyle& s, size_t seed) {
    return qHashMulti(seed, s.fontName, s.fontSize, s.color, s.bold, s.italic, s.underline, s.strikeOut,
                      int(s.align), int(s.left), int(s.top), s.fill, s.numberFormat, s.hidden);
}

// A number outside the list gives the plain style, a static object, so the reference returned is
// good in that case too.
const CellStyle& Workbook::style(quint32 index) const {
    static const CellStyle plain;
    return index < quint32(styles.size()) ? styles[index] : plain;
}

quint32 Workbook::addStyle(const CellStyle& style) {
    // `styles` can also be changed from outside this method; a different count shows it, and the
    // index is made again. Replacing a style without changing the count goes unnoticed.
    if (m_styleIndex.size() != styles.size()) {
        m_styleIndex.clear();
        for (qsizetype i = 0; i < styles.size(); ++i) m_styleIndex.insert(styles[i], quint32(i));
    }
    // An equal style already in the list is reused, so the limit counts different styles only.
    if (const auto it = m_styleIndex.constFind(style); it != m_styleIndex.cend()) return *it;
    if (styles.size() >= kMaxStyles)
        fail(QStringLiteral("O livro de cálculo tem demasiados estilos (mais de %1).").arg(kMaxStyles));
    styles.append(style);
    m_styleIndex.insert(style, quint32(styles.size() - 1));
    return quint32(styles.size() - 1);
}

// These colours have no alpha byte, unlike the values argbOf returns for six digits.
std::array<quint32, 56> Workbook::DefaultPalette() {
    return {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
            0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
            0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
            0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
            0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
            0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
            0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
}

// Letters count from 1 without a zero digit, hence the n - 1 at each step. For column 27, n is 28:
// 27 % 26 gives B, then n is 1 and gives A, so "AB".
QString ColumnLetters(int column) {
    if (column < 0) return {};
    QString out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar('A' + (n - 1) % 26));
    return out;
}

// The reverse of ColumnLetters: "AB" is 1 * 26 + 2 = 28, less one is 27. Case and outer spaces do
// not matter; with at most three letters the sum cannot overflow.
int ColumnIndex(const QString& letters) {
    const QString t = letters.trimmed().toUpper();
    if (t.isEmpty() || t.size() > 3) return -1;
    int n = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return -1;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n - 1;
}

} // namespace kv
