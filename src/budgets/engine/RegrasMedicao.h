#pragma once

// What typing into a measurement report does, without a window: the budget a report
// measures (only a closed, awarded version of its side) with its lines and what is left
// of each; the measured quantity, value or percentage of a line checked against what was
// left before the report (by the rule the closing applies) and the other two derived; a line that heads others
// deleted with them. The rules hook into the report's memory lines; the editor and the
// tests drive them alike.

#include "budgets/engine/AutosMedicaoCalculo.h"
#include "documents/engine/DocUtils.h"

#include <QList>
#include <QString>
#include <functional>

class TAutosMedicao;
class TMyDM;

// A budget version a report may measure: closed and awarded, of the side (customers'
// budgets for a client report), newest first.
QList<TDocItem> OrcamentosAdjudicados(TMyDM& dm, bool fornecedores);

class TRegrasMedicao {
public:
    explicit TRegrasMedicao(TAutosMedicao& doc);
    ~TRegrasMedicao();
    TRegrasMedicao(const TRegrasMedicao&) = delete;
    TRegrasMedicao& operator=(const TRegrasMedicao&) = delete;

    // How a refusal is told (a warning box by default), and what the user should know of
    // a figure taken (an information box by default).
    std::function<void(const QString&)> Avisar;
    std::function<void(const QString&)> Informar;

    static QString MensagemQuantidade();
    static QString MensagemValor();
    static QString MensagemQuantidadeAbaixo();
    static QString MensagemValorAbaixo();
    // A value typed kept while its quantity was rounded to the type's decimals.
    static QString MensagemQtdArredondada(double qtd, double valor, const TMedicaoDecimais& d);

    // The report being typed measures this budget version: its link, entity, works and
    // internal number, and the version's lines with what is left of each (all the lines
    // of an earlier choice go). A version that is not closed and awarded of the report's
    // side, or a report not being typed, changes nothing: false.
    bool EscolherOrcamento(const TDocItem& orcamento);

    // How many refusals the rules made (tests and the editor's status).
    int Recusas() const { return m_recusas; }

private:
    void MedidaAlterada(const QString& campo);
    void LembrarLinha();
    void Recusar(const QString& mensagem);

    TAutosMedicao& m_doc;
    // The measured figures of the line as last accepted: a refused one goes back to them.
    double m_qtd = 0, m_valor = 0, m_percent = 0;
    int m_delChildLinhas = -1;
    int m_recusas = 0;
    bool m_repondo = false;
    QList<std::function<void()>> m_desligar;
};
