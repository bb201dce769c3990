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

    // The targets, in the settings windows' order, of the document lines and of the
    // stock-document and inventory lines.
    static const QList<TAlvoImportacao>& AlvosDocumento();
    static const QList<TAlvoImportacao>& AlvosInventario();
    static QStringList Captions(const QList<TAlvoImportacao>& alvos);

    // The loop over the document's memory lines (opened when closed, their controls off
    // while it runs). Rows marked imIgnorar are skipped; a row whose linked cells are all
    // empty adds nothing with ignoraLinhasVazias, an empty line without it; a line whose
    // cell or record is refused is dropped and counted in ErrorCount (its reason, with
    // its row and column, in Erros), the others in RecordCount. False without a document,
    // and with a warning when nothing is linked.
    // An import is whole or nothing: more than kLinhasMaximo lines are refused before any
    // is added, and a failure that is not a row's own (memory, the database gone) takes
    // back every line it added, with an error message, and answers false.
    bool ImportarLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks);

    // The most lines one import adds to a document (as the text file import), and the
    // rows a sheet read for a line import may reach: those lines and a row of headers.
    static constexpr int kLinhasMaximo = 10000;
    static constexpr int kLinhasFolha = kLinhasMaximo + 1;
    // "O ficheiro tem demasiadas linhas (máximo 10000)."
    static QString LinhasDemasiadas();

protected:
    // The rows of the settings' range that would become lines: not marked to be skipped
    // (nor, `soTexto`, to add text to the line before), and with a linked cell of `alvos`
    // filled unless empty rows are kept. Counting stops past `limite`.
    int LinhasAImportar(const kv::Sheet& sheet, const QHash<int, int>& marks,
                        const QList<TAlvoImportacao>& alvos, bool soTexto, int limite) const;
    // The rows of the settings' range, each given to `linha` with its mark (those marked
    // imIgnorar left out), then `fim`. A row's own failure is counted in ErrorCount and
    // the run goes on; any other takes back everything the run changed in the
    // document's memory tables, reports why, and answers false.
    bool CorrerLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks, kv::MemTable& l,
                      const std::function<void(int row, int marca)>& linha,
                      const std::function<void()>& fim = {});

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
