#pragma once

// The references of articles with size/colour grids (ARTIGOS_GRELHAS): the data of the
// reference card and the import of references from a spreadsheet.

#include "core/common/engine/ImportFromExcel.h"

#include <QString>
#include <memory>

class TMyDM;

namespace kv {
class FibDataSet;
class MemTable;
} // namespace kv

// The menu id of the articles: the card opens with it, the import writes with its
// create and change rights.
inline constexpr int kMenuFichaReferencias = 10400;

// Makes `ds` the card's data set: the live references of the article in parameter
// CODIGO with the article's name and the names of both sizes; only changes are written.
void SetupFichaReferenciasDataSet(kv::FibDataSet& ds);

// The import table's columns, in the order the settings window lists them.
namespace ImportGrelhasCampos {
inline const QString Codigo = QStringLiteral("Código");
inline const QString Cor = QStringLiteral("Cor");
inline const QString Tamanho = QStringLiteral("Tamanho");
inline const QString CodigoBarras1 = QStringLiteral("Código Barras 1");
inline const QString CodigoBarras2 = QStringLiteral("Código Barras 2");
inline const QString CodigoBarras3 = QStringLiteral("Código Barras 3");
inline const QString Observacao = QStringLiteral("Observação");
inline const QString Ordem = QStringLiteral("Ordem");
} // namespace ImportGrelhasCampos

// The grid import: the sheet rows go into a memory table, then AfterImportRows writes
// each row as the reference (article, colour, size), live, in one transaction. A new
// reference gets REFERENCIA = article + colour + size; an existing one keeps its own.
// A row the database refuses is an error; with errors the user decides whether the
// other rows are kept ("Houve erros, quer guardar os dados?"). RecordCount and
// ErrorCount are then the rows written and refused (no rows written when nothing was
// kept). Nothing is written without the right to create and to change articles.
class TImportGrelhas : public TSpreadsheetImport {
public:
    explicit TImportGrelhas(TMyDM& dm);
    ~TImportGrelhas() override;

    kv::MemTable& Tabela() const { return *m_tabela; }
    // Empties and opens the import table.
    void Reset();
    void AfterImportRows() override;

private:
    TMyDM& m_dm;
    std::unique_ptr<kv::MemTable> m_tabela;
};
