/*
 * Opens and saves workbooks as files or as blob bytes, choosing the reader from the leading bytes
 * of the content. Both ways in go through readByContent(), blobs by way of a temporary file, and
 * the callers replace its reason with a message of their own. On saving, the workbook is written
 * before its companion; on opening, the engine is rebuilt from the workbook before the companion
 * is applied. The two files are tied only by name, through companionName().
 */
#include "output/spreadsheet/engine/SheetFiles.h"

#include "output/spreadsheet/engine/SheetCompanion.h"
#include "output/spreadsheet/engine/SheetXlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace kv {

namespace sheet_files {

// The workbook of a file by its first bytes; throws SpreadsheetError with the reader's reason.
Workbook readByContent(const QString& fileName, const WorkbookLimits& limits) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw SpreadsheetError(
            QStringLiteral("O ficheiro não abre (%1).").arg(f.errorString()).toStdString());
    // Eight bytes cover both four-byte signatures. An empty or very short file gives a shorter
    // head, matches neither and is refused at the end.
    const QByteArray head = f.read(8);
    f.close();
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return Workbook::ReadXlsxWhole(fileName, limits, &MoveFormula);
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4))) return Workbook::ReadXls(fileName, limits);
    throw SpreadsheetError("O ficheiro não é um livro de cálculo.");
}

// Only the last extension is replaced: "contas.2.xlsx" gives "contas.2.xli" in the same folder.
QString companionName(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".xli"));
}

[[noreturn]] void invalidFile(const QString& fileName) {
    throw SpreadsheetError(QStringLiteral("Ficheiro inválido: %1").arg(fileName).toStdString());
}

} // namespace sheet_files

void OpenWorkbookFile(const QString& fileName, SheetCalc& calc, const WorkbookLimits& limits) {
    using namespace sheet_files;
    // Read into a local first, so the engine's workbook is replaced only once the whole file has
    // been accepted.
    Workbook read;
    try {
        read = readByContent(fileName, limits);
    } catch (const SpreadsheetError&) {
        invalidFile(fileName);
    }
    calc.workbook() = read;
    calc.rebuild();
    const QString companion = companionName(fileName);
    if (!QFileInfo::exists(companion)) return;
    QFile f(companion);
    // The size is checked before opening and the read is capped as well, so a file that grows in
    // between yields at most one byte over the limit.
    if (f.size() > kCompanionMaxBytes || !f.open(QIODevice::ReadOnly)) invalidFile(fileName);
    ReadCompanion(f.read(kCompanionMaxBytes + 1), calc, fileName);
}

QString SaveWorkbookFile(const Workbook& workbook, const QString& fileName,
                         const FunctionRegistry& functions) {
    QString name = fileName;
    if (QFileInfo(name).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
        name = QFileInfo(name).dir().filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xlsx"));
    WriteWorkbookXlsx(workbook, name);
    QSaveFile companion(sheet_files::companionName(name));
    if (!companion.open(QIODevice::WriteOnly) || companion.write(WriteCompanion(workbook, functions)) < 0 ||
        !companion.commit())
        throw SpreadsheetError(
            QStringLiteral("Não foi possível gravar o ficheiro %1.").arg(companion.fileName()).toStdString());
    return name;
}

Workbook WorkbookFromBlob(const QByteArray& bytes, const QString& tempFolder, const WorkbookLimits& limits) {
    if (bytes.isEmpty()) {
        Workbook book;
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        return book;
    }
    QDir().mkpath(tempFolder);
    // The file is deleted when this object goes out of scope, so it has to live until
    // readByContent() has returned.
    QTemporaryFile file(QDir(tempFolder).filePath(QStringLiteral("folha-XXXXXX")));
    if (!file.open() || file.write(bytes) != bytes.size())
        throw SpreadsheetError(QStringLiteral("Não foi possível ler a folha de cálculo (%1).")
                                   .arg(file.errorString())
                                   .toStdString());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Closing flushes the buffered bytes; the reader opens the file again by name and could
    // otherwise find it short.
    file.close();
    try {
        return sheet_files::readByContent(file.fileName(), limits);
    } catch (const SpreadsheetError&) {
        throw SpreadsheetError("Formato de dados inválido");
    }
}

QByteArray WorkbookToBlob(const Workbook& workbook, const QString& tempFolder) {
    return WorkbookXlsxBytes(workbook, tempFolder);
}

QString OpenWorkbookFilter() {
    return QStringLiteral("Microsoft Excel 97 ou posterior (*.xlsx *.xls)");
}
QString SaveWorkbookFilter() {
    return QStringLiteral("Microsoft Excel 97 ou posterior (*.xlsx)");
}

} // namespace kv
