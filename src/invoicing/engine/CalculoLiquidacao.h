#pragma once

// The working area of a settlement without its window: the entity's open items loaded
// as lines (in the settlement's currency, withholding left open, a payment's signs
// reversed), a line settled or cleared, every line toggled, a partial amount, an amount
// spread from the oldest item, an advance, the financial discount, the header's amounts,
// and the amount a new payment method proposes. The editor shows these lines and header.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace kv {
class DataSet;
}

struct TLinhaLiquidacao {
    bool check = false;
    QString tipo, serie, numero, moeda;
    QDate data, vencimento;
    double total = 0, saldo = 0, totalMoeda = 0, saldoMoeda = 0;
    double liquidado = 0, liquidadoMoeda = 0;
    double imposto = 0, impostoMoeda = 0;
    double cambio = 1;
    qint64 ccId = 0;
    int tipoValor = 0;
    QVariant entidade, obra, vendedor, refNumero;
    int refAno = 0, refPrestacao = 0;
    bool ccOk = false;
};

struct TCabecalhoLiquidacao {
    double iliquido = 0, iliquidoBase = 0;
    double desconto = 0; // percent
    double totalDesconto = 0, totalDescontoBase = 0;
    double total = 0, totalBase = 0;
    double imposto = 0, impostoBase = 0;
    double cambio = 1;
    bool provisorio = false;
    bool provisorioPermitido = true; // "Liquidação Provisória?" enabled
};

class TCalculoLiquidacao {
public:
    // Payments (`pagamentos`) show the supplier's items with their signs reversed;
    // `decimais` are the type's total decimals; `cambioEm` the rate of a currency on a
    // date (0 or none: 1).
    TCalculoLiquidacao(bool pagamentos, int decimais, const QString& moeda,
                       std::function<double(const QString& moeda, const QDate& data)> cambioEm);

    // The open items of the query's rows (those with a provisional balance), oldest first
    // as read; lines, methods and amounts start again. Each currency's rate is read once
    // per date.
    void Carregar(const kv::DataSet& abertos);
    // A stored settlement's items (the rows of its items table), every one selected, as
    // they were settled; the header's amounts are left as they are.
    void CarregarLiquidados(const kv::DataSet& itens);
    // Selects a line (its whole balance) or clears it.
    void Alternar(int linha);
    void SeleccionarTodas();
    // A part of a selected line's balance (its sign the item's; never more than it owes);
    // false when the line is not selected.
    bool Parcial(int linha, double valor);
    // Spreads an amount from the oldest line on; answers what is left over (shown as
    // "O valor indicado ultrapassa o saldo total em: "). Nothing without lines.
    double Automatica(double valor);
    // An advance: no lines, no methods, the amount as the total, not provisional.
    void Adiantamento(double valor);
    void SetDescontoPercent(double percent);
    // A discount amount: its percent of what is settled (0 when nothing is).
    void SetDescontoValor(double valor);
    // The header from the selected lines: what is settled, the discount, the total, and
    // the settled items' tax pro rata to the part settled.
    void CalcularTotais();
    // What a new payment method proposes: the total less the methods there.
    double ValorProposto(const QVector<double>& metodos) const;

    QVector<TLinhaLiquidacao> Linhas;
    TCabecalhoLiquidacao Cabecalho;
    // Rates read by the last load (tests: once per currency and date).
    int LeiturasDeCambio() const { return m_leituras; }

private:
    double rt(double v) const;
    double divisor() const { return Cabecalho.cambio == 0 ? 1 : Cabecalho.cambio; }

    bool m_pagamentos;
    int m_decimais;
    QString m_moeda;
    std::function<double(const QString&, const QDate&)> m_cambioEm;
    int m_leituras = 0;
};
