#pragma once

// The cost details of a budget's lines and its indirect costs as the editor enters them,
// without a window: the details shown are those of the focused line, a detail typed by hand
// starts as one unit per unit of its line, a row is computed when posted, a composite's
// components follow its quantity and go with it, the focused line is rolled up after every
// change of its details, and indirect costs reach the lines only through the recalculation
// with indirect costs. Nothing happens while the budget is not being edited.

#include <QList>
#include <QString>
#include <functional>

class TOrcamento;
class TOrcEntradaLinhas;
namespace kv {
class DataSet;
class Field;
class MemTable;
} // namespace kv

class TOrcEntradaCustos {
public:
    // Hooks the document's two cost tables; the handlers come off with the object.
    TOrcEntradaCustos(TOrcamento& doc, TOrcEntradaLinhas& linhas);
    ~TOrcEntradaCustos();
    TOrcEntradaCustos(const TOrcEntradaCustos&) = delete;
    TOrcEntradaCustos& operator=(const TOrcEntradaCustos&) = delete;

    // A code typed into a cost row was found and filled it in (the window has the row
    // posted, with its composite, once the grid is done with the cell).
    std::function<void(kv::MemTable* tabela, const QString& codigo)> CodigoDigitado;

    // The cost-detail table shows the rows of the current budget line (none without one).
    void MostrarDetalhesDaLinha();
    int LinhaMostrada() const { return m_linha; }

private:
    bool ativo(kv::DataSet& t) const;
    void novo(kv::MemTable& t);
    void antesDeMudar(kv::MemTable& t, bool inserir);
    void antesDeGravar(kv::MemTable& t);
    void depoisDeGravar(kv::MemTable& t);
    void antesDeEliminar(kv::MemTable& t);
    void depoisDeEliminar(kv::MemTable& t);
    void campo(kv::MemTable& t, kv::Field& f);
    void componentesSeguem(kv::MemTable& t, double qtd, int linha);

    TOrcamento& m_doc;
    TOrcEntradaLinhas& m_linhas;
    int m_linha = -1;
    int m_compostoEliminado = -1;
    QList<std::function<void()>> m_desligar;
};
