/*
 * Works out how much of each open item a settlement pays, and the header totals that follow.
 * Carregar turns the open items into Linhas, with amounts both in base and in the settlement
 * currency; Alternar, Parcial and Automatica then set the settled part of each line and end in
 * CalcularTotais, which rebuilds the header from the ticked lines. Adiantamento skips the lines
 * and writes the header directly. CarregarLiquidados fills Linhas from a stored settlement and
 * leaves the header as it is.
 */
#include "invoicing/engine/CalculoLiquidacao.h"

#include "core/common/engine/Numbers.h"
#include "platform/data/DataSet.h"

#include <QHash>
#include <QPair>

#include <cmath>

namespace {

// Base amounts keep six decimals whatever the settlement currency uses, so dividing by a rate
// loses little.
double R6Liquidacao(double v) {
    return kv::RoundToDecimals(6, v);
}

// The magnitude with the sign of `como`.
double ComSinal(double valor, double como) {
    // The sign of `valor` is ignored: 30 against -100 gives -30, and -30 against 100 gives 30. A
    // zero `como` counts as positive.
    return como < 0 ? -std::abs(valor) : std::abs(valor);
}

} // namespace

// `cambioEm` may be empty, in which case Carregar takes every rate as 1.
TCalculoLiquidacao::TCalculoLiquidacao(bool pagamentos, int decimais, const QString& moeda,
                                       std::function<double(const QString&, const QDate&)> cambioEm)
    : m_pagamentos(pagamentos), m_decimais(decimais), m_moeda(moeda), m_cambioEm(std::move(cambioEm)) {}

double TCalculoLiquidacao::rt(double v) const {
    return kv::RoundToDecimals(m_decimais, v);
}

void TCalculoLiquidacao::Carregar(const kv::DataSet& abertos) {
    Linhas.clear();
    // These two are the caller's settings, not results, so they are carried over the reset of the
    // header.
    const bool provisorioPermitido = Cabecalho.provisorioPermitido;
    const double cambio = Cabecalho.cambio;
    Cabecalho = TCabecalhoLiquidacao{};
    Cabecalho.cambio = cambio;
    Cabecalho.provisorioPermitido = provisorioPermitido;
    m_leituras = 0;
    if (!abertos.active()) return;
    const auto col = [&abertos](const char* nome) { return abertos.fieldIndex(QString::fromLatin1(nome)); };
    const int cId = col("ID"), cData = col("DATA"), cVenc = col("DATA_VENCIMENTO"), cDoc = col("DOCUMENTO"),
              cTipo = col("TIPO_DOC"), cSerie = col("SERIE"), cMoeda = col("MOEDA"),
              cTipoValor = col("TIPOVALOR"), cObra = col("OBRA_ID"), cTotal = col("TOTAL"),
              cSaldoProv = col("SALDO_PROVISORIO"), cRetencao = col("RETENCAO"), cImposto = col("IMPOSTO"),
              cEntidade = col("ENTIDADE_ID"), cVendedor = col("VENDEDOR_ID"), cCambio = col("CAMBIO"),
              cTotalMoeda = col("TOTAL_MOEDA"), cImpostoMoeda = col("IMPOSTO_MOEDA"),
              cPrestacao = col("PRESTACAO"), cRefAno = col("REF_DOC_ANO"), cAno = col("ANO"),
              cRefNumero = col("REF_DOC_NUMERO");
    // A column the data set lacks reads as null, which then becomes 0 or an empty text instead of
    // an error.
    const auto v = [&abertos](int r, int c) { return c < 0 ? QVariant() : abertos.rowValue(r, c); };
    // The settlement currency's rate, once per date.
    QHash<QDate, double> taxas;
    // Forty items spread over three dates cost three calls to m_cambioEm, and m_leituras counts
    // just those. A rate of 0 is replaced by 1 so that converted amounts do not vanish.
    const auto taxa = [&](const QDate& d) {
        auto it = taxas.constFind(d);
        if (it != taxas.constEnd()) return it.value();
        ++m_leituras;
        double t = m_cambioEm ? m_cambioEm(m_moeda, d) : 1.0;
        if (t == 0) t = 1;
        taxas.insert(d, t);
        return t;
    };
    for (int r = 0; r < abertos.recordCount(); ++r) {
        const double saldoProvisorio = v(r, cSaldoProv).toDouble();
        // Half a unit of the sixth decimal: a smaller balance is rounding residue, and the item
        // counts as closed.
        if (std::abs(saldoProvisorio) < 0.0000005) continue;
        TLinhaLiquidacao l;
        l.data = v(r, cData).toDate();
        l.vencimento = v(r, cVenc).toDate();
        l.numero = v(r, cDoc).toString();
        l.tipo = v(r, cTipo).toString();
        l.serie = v(r, cSerie).toString();
        l.moeda = v(r, cMoeda).toString();
        l.tipoValor = v(r, cTipoValor).toInt();
        l.obra = v(r, cObra);
        l.total = v(r, cTotal).toDouble();
        l.saldo = saldoProvisorio;
        // The withholding stays open on the item until a later settlement.
        const double retencao = v(r, cRetencao).toDouble();
        // A balance of 1000 with 115 withheld opens at 885. One of 100 stays at 100, since taking
        // off 115 would turn its sign.
        if (retencao > 0 && l.saldo > retencao) l.saldo -= retencao;
        l.imposto = v(r, cImposto).toDouble();
        l.entidade = v(r, cEntidade);
        l.vendedor = v(r, cVendedor);
        // An item in another currency is converted from its base amounts at the rate of its own
        // date: 100 at 1.0835 gives 108.35. One already in the settlement currency keeps its
        // stored rate and amounts, and only the balance is worked out, because the withholding may
        // have reduced it.
        if (l.moeda != m_moeda) {
            const double t = taxa(l.data);
            l.cambio = t;
            l.totalMoeda = rt(l.total * t);
            l.saldoMoeda = rt(l.saldo * t);
            l.impostoMoeda = rt(l.imposto * t);
        } else {
            l.cambio = v(r, cCambio).isNull() ? 1.0 : v(r, cCambio).toDouble();
            l.totalMoeda = v(r, cTotalMoeda).toDouble();
            l.saldoMoeda = rt(l.cambio * l.saldo);
            l.impostoMoeda = v(r, cImpostoMoeda).toDouble();
        }
        // Payments turn the sign of totals and balances together, after the withholding test,
        // which works on the sign as stored.
        if (m_pagamentos) {
            l.total = -l.total;
            l.saldo = -l.saldo;
            l.totalMoeda = -l.totalMoeda;
            l.saldoMoeda = -l.saldoMoeda;
        }
        l.ccId = v(r, cId).toLongLong();
        l.refPrestacao = v(r, cPrestacao).toInt();
        // The year of the referenced document comes first; the item's own year stands in when
        // there is none.
        l.refAno = v(r, cRefAno).isNull() ? v(r, cAno).toInt() : v(r, cRefAno).toInt();
        l.refNumero = v(r, cRefNumero);
        Linhas << l;
    }
}

void TCalculoLiquidacao::Alternar(int linha) {
    if (linha < 0 || linha >= Linhas.size()) return;
    TLinhaLiquidacao& l = Linhas[linha];
    if (l.check) {
        l.liquidadoMoeda = 0;
        l.liquidado = 0;
    } else {
        // The whole balance, in both currencies exactly.
        l.liquidadoMoeda = l.saldoMoeda;
        l.liquidado = l.saldo;
    }
    // The tick follows the amount, so a line with nothing to settle never shows as ticked.
    l.check = l.liquidado != 0;
    CalcularTotais();
}

void TCalculoLiquidacao::SeleccionarTodas() {
    // Each line is toggled, so one that was ticked before comes out unticked, and the totals are
    // rebuilt after every toggle.
    for (int i = 0; i < Linhas.size(); ++i) Alternar(i);
}

bool TCalculoLiquidacao::Parcial(int linha, double valor) {
    // Only a ticked line takes a partial amount; the caller gets false and nothing changes
    // otherwise.
    if (linha < 0 || linha >= Linhas.size() || !Linhas[linha].check) return false;
    TLinhaLiquidacao& l = Linhas[linha];
    // The user types a magnitude and the line gives the sign. For a credit with -80 open, 30
    // settles -30, while 100 is held to the full -80.
    double parte = ComSinal(valor, l.totalMoeda);
    if (std::abs(parte) >= std::abs(l.saldoMoeda)) {
        // The whole balance: no residue of a conversion is left open.
        l.liquidadoMoeda = l.saldoMoeda;
        l.liquidado = l.saldo;
    } else {
        l.liquidadoMoeda = parte;
        l.liquidado = parte / divisor();
    }
    CalcularTotais();
    return true;
}

double TCalculoLiquidacao::Automatica(double valor) {
    if (Linhas.isEmpty()) return 0;
    double resto = valor;
    for (int i = 0; i < Linhas.size() && resto > 0; ++i) {
        TLinhaLiquidacao& l = Linhas[i];
        // Lines are served in order. With 100 against balances of 60, -20 and 80, the first takes
        // 60 and leaves 40, the credit raises that to 60, and the third is settled for 60 of its
        // 80.
        const double parte = ComSinal(std::min(resto, l.saldoMoeda), l.saldoMoeda);
        // A part equal to the balance but for rounding is settled with the stored base balance,
        // since dividing it could leave a residue open.
        if (std::abs(parte - l.saldoMoeda) < 0.0000005) {
            l.liquidadoMoeda = l.saldoMoeda;
            l.liquidado = l.saldo;
        } else {
            l.liquidadoMoeda = parte;
            l.liquidado = parte / divisor();
        }
        l.check = l.liquidadoMoeda != 0;
        // A credit settled in full gives its amount back to what is left.
        resto -= parte;
    }
    CalcularTotais();
    // What no line could absorb goes back to the caller: 200 against 60, -20 and 80 leaves 80.
    return resto > 0 ? rt(resto) : 0;
}

// The totals are written by hand because there are no lines to add up; running CalcularTotais
// afterwards would bring them back to 0. Carregar preserves provisorioPermitido, so the false set
// here lasts until the caller sets it again.
void TCalculoLiquidacao::Adiantamento(double valor) {
    Linhas.clear();
    Cabecalho.iliquido = Cabecalho.iliquidoBase = 0;
    Cabecalho.desconto = Cabecalho.totalDesconto = Cabecalho.totalDescontoBase = 0;
    Cabecalho.imposto = Cabecalho.impostoBase = 0;
    Cabecalho.provisorio = false;
    Cabecalho.provisorioPermitido = false;
    Cabecalho.total = valor;
    Cabecalho.totalBase = valor / divisor();
}

void TCalculoLiquidacao::SetDescontoPercent(double percent) {
    Cabecalho.desconto = percent;
    CalcularTotais();
}

void TCalculoLiquidacao::SetDescontoValor(double valor) {
    // Nothing settled yet: no percent can be taken from it.
    Cabecalho.desconto = Cabecalho.iliquido == 0 ? 0 : valor / Cabecalho.iliquido * 100;
    CalcularTotais();
}

void TCalculoLiquidacao::CalcularTotais() {
    TCabecalhoLiquidacao& c = Cabecalho;
    double iliquido = 0, iliquidoBase = 0, imposto = 0, impostoBase = 0;
    for (const TLinhaLiquidacao& l : std::as_const(Linhas)) {
        if (!l.check) continue;
        iliquido += l.liquidadoMoeda;
        iliquidoBase += l.liquidado;
        // The item's tax, for the part of it settled now.
        if (l.total != 0) {
            const double parte = l.liquidado / l.total;
            imposto += l.impostoMoeda * parte;
            impostoBase += l.imposto * parte;
        }
    }
    const double d = divisor();
    c.iliquido = rt(iliquido);
    c.iliquidoBase = R6Liquidacao(iliquidoBase);
    c.imposto = rt(imposto);
    c.impostoBase = R6Liquidacao(impostoBase);
    // The total is what is settled less the discount as shown, so the money and the
    // discount add up to the items to the cent.
    c.totalDesconto = rt(c.desconto / 100 * c.iliquido);
    c.totalDescontoBase = R6Liquidacao(c.totalDesconto / d);
    c.total = rt(c.iliquido - c.totalDesconto);
    // Derived from the rounded total through divisor(), while iliquidoBase adds up the lines' own
    // base amounts, so the two can differ when the items carry other rates.
    c.totalBase = R6Liquidacao(c.total / d);
}

double TCalculoLiquidacao::ValorProposto(const QVector<double>& metodos) const {
    double soma = 0;
    for (double m : metodos) soma += m;
    // Both sides are rounded first, so a sum such as 0.1 + 0.2 leaves no stray fraction. It goes
    // negative once the methods exceed the total.
    return rt(Cabecalho.total) - rt(soma);
}

// Amounts are taken as stored, with no conversion and no change of sign for payments. Every row is
// ticked, since being in the settlement means it was settled.
void TCalculoLiquidacao::CarregarLiquidados(const kv::DataSet& itens) {
    Linhas.clear();
    if (!itens.active()) return;
    const auto col = [&itens](const char* nome) { return itens.fieldIndex(QString::fromLatin1(nome)); };
    const int cData = col("REF_DATA"), cRefNumero = col("REF_NUMERO"), cRefAno = col("REF_ANO"),
              cPrestacao = col("REF_PRESTACAO"), cDoc = col("REF_DOCUMENTO"), cTipo = col("REF_TIPO_DOC"),
              cSerie = col("REF_SERIE"), cValor = col("REF_VALOR"), cValorBase = col("REF_VALOR_BASE"),
              cTipoValor = col("REF_TIPOVALOR"), cCc = col("CC_ID"), cObra = col("OBRA_ID"),
              cSaldo = col("REF_SALDO"), cSaldoBase = col("REF_SALDO_BASE"), cLiq = col("LIQUIDADO"),
              cLiqBase = col("LIQUIDADO_BASE"), cImposto = col("REF_IMPOSTO"),
              cImpostoBase = col("REF_IMPOSTO_BASE"), cCcOk = col("CC_OK"), cEntidade = col("ENTIDADE_ID"),
              cVendedor = col("VENDEDOR_ID");
    const auto v = [&itens](int r, int c) { return c < 0 ? QVariant() : itens.rowValue(r, c); };
    for (int r = 0; r < itens.recordCount(); ++r) {
        TLinhaLiquidacao l;
        l.check = true;
        l.data = v(r, cData).toDate();
        l.refNumero = v(r, cRefNumero);
        l.refAno = v(r, cRefAno).toInt();
        l.refPrestacao = v(r, cPrestacao).toInt();
        l.numero = v(r, cDoc).toString();
        l.tipo = v(r, cTipo).toString();
        l.serie = v(r, cSerie).toString();
        l.totalMoeda = v(r, cValor).toDouble();
        l.total = v(r, cValorBase).toDouble();
        l.tipoValor = v(r, cTipoValor).toInt();
        l.ccId = v(r, cCc).toLongLong();
        l.obra = v(r, cObra);
        l.saldoMoeda = v(r, cSaldo).toDouble();
        l.saldo = v(r, cSaldoBase).toDouble();
        l.liquidadoMoeda = v(r, cLiq).toDouble();
        l.liquidado = v(r, cLiqBase).toDouble();
        l.impostoMoeda = v(r, cImposto).toDouble();
        l.imposto = v(r, cImpostoBase).toDouble();
        l.ccOk = v(r, cCcOk).toBool();
        l.entidade = v(r, cEntidade);
        l.vendedor = v(r, cVendedor);
        // The rate and the due date are the items', not kept with the settlement.
        l.cambio = 0;
        Linhas << l;
    }
}
