#pragma once

// Line entry of the budget editor, without a window: chapter codes and prefixes of the
// lines, the two level moves, an article code resolved on a budget line, a cost detail
// or an indirect cost (composites expanded under the row), quantities by formula, the
// entity check, the price key and deleting a line with everything under it. The window
// drives it and supplies the dialogs through the line-entry callbacks (article picker,
// formula, long texts); the arithmetic stays the document's.

#include "invoicing/engine/EntradaLinhas.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TOrcamento;
namespace kv {
class DataSet;
class MemTable;
} // namespace kv

class TOrcEntradaLinhas {
public:
    // The handlers go on the document's memory lines now and come off with the object.
    TOrcEntradaLinhas(TOrcamento& doc, TEntradaLinhas& entrada);
    ~TOrcEntradaLinhas();
    TOrcEntradaLinhas(const TOrcEntradaLinhas&) = delete;
    TOrcEntradaLinhas& operator=(const TOrcEntradaLinhas&) = delete;

    // ---- what the window supplies
    // Around the roll-up of a line's cost details: the cost-detail grid holds its repaint.
    std::function<void(bool inicio)> CongelarCustos;
    // The line's article was filled (the window shows its stock).
    std::function<void()> LinhaPreenchida;

    // The chapter prefix of the last line posted; a new line takes it ("A" when empty).
    QString LastPrefixo;
    // The Linha of the line last posted or focused.
    int CurRecID = 0;
    // What the line had when its edit began.
    QString LastProduto;
    double LastQtdTotal = 0, LastQtd = 0;

    // ---- state
    // Lines take changes now: the master edited and the document's state not locked.
    bool Editavel() const;
    // The common guards: the document working, the lines' controls off, a search or a
    // resolution under way.
    bool Silencioso() const;
    // The type totals the budget only on request (DOC_ROS).
    bool SoRecalculaAPedido() const;

    // The current line's cost details rolled up (the cost-detail grid frozen meanwhile); the
    // totals move unless the type totals only on request.
    void RollUpLinha();

    // ---- codes
    // False (with "Deve escolher uma entidade primeiro!") when the type asks for an entity
    // and the master has none (a generic client's type passes without one).
    bool CheckEntidade(bool mostrar, const QString& codigo);
    // A code typed in the "Código" column of the current line: the entity check (a refused
    // code is cleared), then the resolution with its post and composite.
    bool CodigoDigitado(const QString& codigo);
    // A code written into the "Código" cell of a line, a cost detail or an indirect cost,
    // whatever key or click left the cell: the row filled from the article at once (the
    // entity check first on a line). What posts the row (ConcluirCodigo, or the row's own
    // post when the row was left) brings a composite's components in. An unknown code
    // stays on the row, which cannot be posted with it (RecusarCodigoPorResolver).
    bool CodigoEscrito(kv::MemTable* tabela, const QString& codigo);
    // Once the grid is done with the cell: the row still in edit is posted and its
    // composite expanded, as a code resolved by a button is.
    void ConcluirCodigo(kv::MemTable* tabela);
    // The row holds the unknown code last written into it.
    bool CodigoPorResolver(kv::DataSet* tabela) const;
    // "PRODUTO NÃO EXISTENTE!" and an abort while it does: the row stays in edit.
    void RecusarCodigoPorResolver(kv::DataSet* tabela) const;
    // What was pending for the table's row is dropped (the row cancelled or left).
    void EsquecerCodigo(kv::DataSet* tabela);
    // A code on the current row of the lines, a line's cost details or the indirect costs
    // (each table or its second cursor): the article filled in, or the picker on the code;
    // a composite brings its components under the row. Not found: "PRODUTO NÃO
    // EXISTENTE!", the code kept, the row's costs and units cleared. True when an article
    // was found.
    bool ResolverArtigoLinha(kv::MemTable* tabela, const QString& codigo);
    // "Código Artigo": the article of the reference on the current line, which keeps its own
    // code and description.
    bool ResolverReferencia(const QString& referencia);
    // The components of the composite ACodigo (the article table stands on it) as rows of
    // `tabela` under row AParentLinha of line AOwnerLinha; true when any was added.
    bool ExpandirComposto(kv::MemTable* tabela, const QString& codigo, int parentLinha, int ownerLinha);
    // The current row (APos when not negative) from the article; unless semFormula, the
    // article's quantity formula asked over the row's measures.
    bool PreencherLinha(kv::MemTable* tabela, int pos, bool semFormula, int preco);

    // ---- chapters (the current line put in edit)
    // One level down: under the last line of its prefix (a new line) or under the line
    // just before it (a posted one).
    bool AvancarCapitulo();
    // One level up: the next sibling of its parent.
    bool RetrocederCapitulo();

    // ---- keys
    // A decimal separator typed into the quantity or price column of a type without those
    // decimals is dropped.
    bool SeparadorIgnorado(const QString& campo, const QString& texto) const;
    // F3 in the price: Preco × QtdFactor on the row being edited.
    bool MultiplicarPrecoPorFactor(kv::DataSet* tabela);

    // ---- deleting
    // Every line under ALinha (at any depth) through a second cursor, each with its cost
    // details; the rows deleted.
    int EliminarFilhas(kv::MemTable* cursor, int linha);

private:
    enum class Tipo { Linha, Detalhe, Indirecto, Outra };
    Tipo tipoDe(kv::MemTable* tabela) const;
    // The row filled from the code's article (or the one picked); false, the code kept and
    // "PRODUTO NÃO EXISTENTE!" written, when there is none.
    bool preencherCodigo(kv::MemTable* tabela, const QString& codigo);
    // A row without article: no costs, no units.
    void semArtigo(kv::MemTable* tabela);
    // The row posted (when in edit) and article `artigo`'s components under it.
    void gravarEExpandir(kv::MemTable* tabela, const QString& artigo);
    void novaLinha();
    void antesDeEditar();
    void antesDeGravar();
    // Padded code, prefix, parent chapter and parent line of the row being posted.
    void capitulos(kv::MemTable* l);
    void depoisDeGravar();
    void antesDeEliminar();
    void depoisDeEliminar();
    void rollUp(bool somar);
    void eliminarCustos(const QList<int>& linhas);
    kv::MemTable* linhas() const;

    TOrcamento& m_doc;
    TEntradaLinhas& m_entrada;
    TGuardasLinha& m_guardas;
    struct Pendente {
        kv::MemTable* tabela = nullptr;
        QString codigo;
    };
    Pendente m_porExpandir; // the article whose composite waits for the row's post
    Pendente m_porResolver; // the unknown code the row was left with
    int m_delLinha = -1;
    int m_delPai = -1;
    QList<std::function<void()>> m_desligar;
};
