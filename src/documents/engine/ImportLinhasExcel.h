#pragma once

// Spreadsheet rows as lines of an open document: each linked cell into the field of its
// target, the code resolved as if it had been typed (by the editor, through a callback),
// the quantity the sheet gave kept through that resolution. No window here: the import
// windows drive it, and so do the tests.

#include "core/common/engine/ImportFromExcel.h"

#include <QList>
#include <QString>
#include <functional>

class TDocumento;
namespace kv {
class MemTable;
}

// A target of the settings window and the memory-line field it feeds.
struct TAlvoImportacao {
    QString alvo;
    QString campo;
};

class TImportDocLinhas : public TSpreadsheetImport {
public:
    TDocumento* Documento = nullptr;
    // The editor's resolution of a code in the line being added (its ProdutoChanged);
    // unset, the code stays as the sheet gave it.
    std::function<bool(const QString& codigo)> ResolverCodigo;
    // The rows the lines refused, each with its reason ("Linha 4: O armazém 99 não existe!").
    QStringList Erros;

    // The targets, in the settings windows' order, of the document lines and of the
    // stock-document and inventory lines.
    static const QList<TAlvoImportacao>& AlvosDocumento();
    static const QList<TAlvoImportacao>& AlvosInventario();
    static QStringList Captions(const QList<TAlvoImportacao>& alvos);

    // The loop over the document's memory lines (opened when closed, their controls off
    // while it runs). Rows marked imIgnorar are skipped; a row whose linked cells are all
    // empty adds nothing with ignoraLinhasVazias, an empty line without it; a line the
    // table refuses is dropped and counted in ErrorCount, the others in RecordCount.
    // False without a document, and with a warning when nothing is linked.
    bool ImportarLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks);

protected:
    // Each link whose target is in `alvos` into the current line's field (a field the
    // lines lack takes nothing); how many cells gave a value.
    int EscreverCelulas(const kv::Sheet& sheet, int row, kv::MemTable& linhas,
                        const QList<TAlvoImportacao>& alvos) const;
    // The editor's resolution of the line's code, then the quantity the line had back on
    // that line (an associated article may have added a line after it). The line is
    // still being edited afterwards.
    void ResolverMantendoQtd(kv::MemTable& linhas);
    // The field a target feeds; empty for a target not in `alvos`.
    static QString Campo(const QList<TAlvoImportacao>& alvos, const QString& alvo);
};
