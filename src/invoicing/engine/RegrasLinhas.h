#pragma once

// The invoicing editors' rules for the lines of a document, without a window: which
// lines may be inserted, changed or deleted, what a posted line links and drops, the
// check that follows each post. They hook into the memory line table of a document whose
// kit tables are bound; the line dialogs come through the line-entry rules' callbacks and
// the check's box through ReportValidation.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDocumento;
class TEntradaLinhas;
namespace kv {
class DataSet;
}

// A line typed into a document made from another is tied to the origin's line of its
// article; nothing without an origin, an article, or when the line is tied already.
void LigarLinhaAOrigem(TDocumento& doc, kv::DataSet* linha);

// Which rules reach a family's lines: the invoicing editors take them all; a family
// without lots, serial numbers or stock checks on its lines (orders) keeps only the
// read-only refusals, the composite and grid rules and the exemption reason.
struct TAlcanceRegrasLinhas {
    bool recusaManual = true; // OBRIGA_GUIA_REMESSA / OBRIGA_ENCOMENDA
    bool ligarOrigem = true;  // a typed line tied to the origin document's line
    bool lotesSeries = true;  // the lot and serial-number dialogs after a post
    bool verificacoes = true; // warehouse, stock, cost and discount checks
};

class TRegrasLinhas {
public:
    using Alcance = TAlcanceRegrasLinhas;
    static Alcance Encomendas() { return {false, false, false, false}; }

    // What the editor knows of the user and the type (the editor fills them).
    bool ModoClientes = true;
    bool User_MSN = false; // may move stock below zero
    bool User_VAC = false; // may sell below cost

    TRegrasLinhas(TDocumento& documento, TEntradaLinhas& entrada, Alcance alcance = Alcance());
    ~TRegrasLinhas();
    TRegrasLinhas(const TRegrasLinhas&) = delete;
    TRegrasLinhas& operator=(const TRegrasLinhas&) = delete;

    // The line check of the current line: the flags below and the messages in their
    // order; shown together under "Irregularidades na linha do documento" by
    // ValidarLinha, which leaves the line as it is.
    QStringList IrregularidadesDaLinha();
    void ValidarLinha();
    bool LinhaSemArmazem = false, LinhaSemStock = false, LinhaAbaixoCusto = false,
         LinhaDescontoAcimaMaximo = false;
    double LinhaPrecoLiquido = 0, LinhaDescontoPercent = 0;

    // The formula button: the quantity formula of the line's article over its measures,
    // the line recalculated; nothing without an article, a formula or its row.
    void Formula();

    // How many times the rules acted (a load must leave it unchanged).
    int Execucoes() const { return m_execucoes; }

    // The type's refusal of lines typed by hand (orders or delivery notes required), its
    // warning shown; an import is refused whatever the origin (qualquerOrigem).
    bool RecusaManual(bool qualquerOrigem);

private:
    bool Silencioso() const;
    void NovaLinha();
    void AntesDeInserir();
    void AntesDeEditar();
    void AntesDeGravar();
    void DepoisDeGravar();
    void AntesDeCancelar();
    void AntesDeEliminar();
    void DepoisDeEliminar();
    void EliminarDetalhes(int linha);

    TDocumento& m_doc;
    TEntradaLinhas& m_entrada;
    const Alcance m_alcance;
    QString m_lastProduto, m_lastLote;
    QVariant m_lastArmazem;
    double m_lastQtd = -1;
    int m_delChildLinhas = -1;
    int m_execucoes = 0;
    QList<std::pair<int, int>> m_ganchos; // event, id
};
