/*
 * Turns the formulas of a workbook that use custom functions into INI text and sets them again
 * from such text. Writing walks each sheet, picks formulas by their text and numbers their
 * sections in one run across all sheets. Reading counts sections from 0 until one has no keys,
 * checks each address and hands the joined text to the engine, so every formula set also becomes
 * part of the calculation. The two directions share the section names, the key names and the shape
 * of the first line, and have to change together.
 */
#include "output/spreadsheet/engine/SheetCompanion.h"

#include "platform/data/Cp1252.h"
#include "platform/data/MyIniFile.h"

namespace kv {

namespace sheet_companion {

bool isCustom(const QString& name, const FunctionRegistry& functions) {
    if (name.isEmpty() || functions.isNative(name)) return false;
    return functions.find(name) != nullptr;
}

[[noreturn]] void invalid(const QString& fileName) {
    throw SpreadsheetError(QStringLiteral("Ficheiro inválido: %1").arg(fileName).toStdString());
}

} // namespace sheet_companion

bool HasCustomFunction(const QString& formula, const FunctionRegistry& functions) {
    QString text = formula.trimmed();
    if (text.startsWith(u'=')) text.remove(0, 1);
    qsizetype open = text.indexOf(u'(');
    if (open < 0) return false;
    if (sheet_companion::isCustom(text.left(open), functions)) return true;
    // Each round looks at the text between two neighbouring "(". In "SUM(A1,FOO(2))" the first
    // name, SUM, is native; the next piece is "A1,FOO", which is no native name, so it is cut
    // after its last comma and FOO is looked up.
    for (qsizetype next = text.indexOf(u'(', open + 1); next >= 0;
         open = next, next = text.indexOf(u'(', open + 1)) {
        QString candidate = text.mid(open + 1, next - open - 1);
        if (!functions.isNative(candidate)) candidate = candidate.mid(candidate.lastIndexOf(u',') + 1);
        if (sheet_companion::isCustom(candidate, functions)) return true;
    }
    return false;
}

QByteArray WriteCompanion(const Workbook& workbook, const FunctionRegistry& functions) {
    TMyIniFile ini;
    int counter = 0;
    for (int s = 0; s < workbook.sheets.size(); ++s) {
        const Sheet& sheet = workbook.sheets[s];
        // By column, then row, as the file has always been written.
        std::map<int, std::map<int, QString>> byColumn;
        sheet.forEachEntry([&](int row, int column, const SheetCellData& d) {
            if (!d.formula.isEmpty() && HasCustomFunction(d.formula, functions))
                byColumn[column][row] = d.formula;
        });
        for (const auto& [column, rows] : byColumn)
            for (const auto& [row, formula] : rows) {
                // The counter runs on across sheets without gaps, because ReadCompanion stops at
                // the first number that has no section.
                const QString section = QStringLiteral("Custom Function%1").arg(counter++);
                const QStringList lines = formula.split(u'\n');
                for (qsizetype k = 0; k < lines.size(); ++k) {
                    // The formula text is put in last, so a "%1" inside it is not taken for a
                    // place to fill.
                    const QString value =
                        k == 0 ? QStringLiteral("%1, %2, %3 %4").arg(s).arg(column).arg(row).arg(lines[0])
                               : lines[k];
                    ini.WriteString(section, QStringLiteral("Line %1").arg(k), value);
                }
            }
    }
    if (counter == 0) return {};
    const QString text = ini.SaveToString();
    for (const QChar c : text)
        if (Cp1252Byte(c.unicode()) < 0 || c.isSurrogate()) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return ToCp1252(text);
}

void ReadCompanion(const QByteArray& bytes, SheetCalc& calc, const QString& fileName) {
    using sheet_companion::invalid;
    // The size is tested before the bytes are decoded and parsed.
    if (bytes.size() > kCompanionMaxBytes) invalid(fileName);
    const TMyIniFile ini = TMyIniFile::FromString(DecodeTextFile(bytes));
    const Workbook& book = calc.workbook();
    for (int n = 0;; ++n) {
        const QString section = QStringLiteral("Custom Function%1").arg(n);
        const qsizetype count = ini.ReadSection(section).size();
        if (count == 0) return;
        if (count > kCompanionMaxLines) invalid(fileName);
        QStringList lines;
        for (qsizetype k = 0; k < count; ++k)
            lines << ini.ReadString(section, QStringLiteral("Line %1").arg(k), QStringLiteral("    "));
        const QString first = lines[0];
        // Each search passes a miss on as -1, so the one test of equals covers all three. For "0,
        // 2, 4 =FOO(1)" comma1 is 1, comma2 is 4 and equals is 8, which gives sheet 0, column 2,
        // row 4, that is C5.
        const qsizetype comma1 = first.indexOf(QStringLiteral(", "));
        const qsizetype comma2 = comma1 < 0 ? -1 : first.indexOf(QStringLiteral(", "), comma1 + 2);
        const qsizetype equals = comma2 < 0 ? -1 : first.indexOf(u'=', comma2 + 2);
        if (equals < 0) invalid(fileName);
        bool okSheet = false, okColumn = false, okRow = false;
        const int sheet = first.left(comma1).trimmed().toInt(&okSheet);
        const int column = first.mid(comma1 + 2, comma2 - comma1 - 2).trimmed().toInt(&okColumn);
        const int row = first.mid(comma2 + 2, equals - comma2 - 2).trimmed().toInt(&okRow);
        if (!okSheet || !okColumn || !okRow || sheet < 0 || sheet >= book.sheets.size() || column < 0 ||
            column >= kSheetMaxColumns || row < 0 || row >= kSheetMaxRows)
            invalid(fileName);
        // The address is cut off and the "=" kept, since setInput takes a text without it for a
        // plain value.
        lines[0] = first.mid(equals);
        try {
            calc.setInput(sheet, row, column, lines.join(u'\n'));
        } catch (const FormulaError&) {
            invalid(fileName);
        } catch (const SpreadsheetError&) {
            invalid(fileName);
        }
    }
}

} // namespace kv
