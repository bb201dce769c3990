/*
 * Computes the money of a commercial document: line values, VAT per code, profit, points and the
 * totals kept on the master. The first half is arithmetic on plain structures; the second half
 * reads data set fields into those structures, runs the same arithmetic and writes the results
 * back. A recalculation clears the totals, adds carriage, computes and sums the lines, closes the
 * VAT rows and then derives the master's columns, and that order matters because later steps read
 * what earlier ones left in TDocTotais. Hooks in TDocCalcTabelas can take the place of single
 * steps. Field lookups are cached per thread, keyed by the table and its field list stamp.
 */
#include "documents/engine/DocTotais.h"
#include "core/common/engine/Numbers.h"

#include "documents/engine/DocFields.h"
#include "platform/data/DataSet.h"

#include <array>
#include <cmath>
#include <optional>

using kv::RoundToDecimals;

// ---------------------------------------------------------------- pure arithmetic

double QtdFactorLinha(const TDocLinha& l) {
    // The first unit equal to the line's own decides, so with the same unit in two places the
    // earlier factor is used. A line in "CX" with Uni2 "CX" and Uni2Factor 12 gets 12.
    double f = 1;
    if (l.Un == l.Uni1)
        f = l.Uni1Factor;
    else if (l.Un == l.Uni2)
        f = l.Uni2Factor;
    else if (l.Un == l.Uni3)
        f = l.Uni3Factor;
    // A blank unit could match a blank Uni1, and a factor of 0 would wipe out the quantity; both
    // give 1.
    if (l.Un.isEmpty() || f == 0) f = 1;
    return f;
}

// A QtdABC of 0 stands for not used. Otherwise it multiplies: Qtd 3 with QtdABC 2.5 gives 7.5.
double QtdGeralLinha(const TDocLinha& l) {
    return l.QtdABC != 0 ? l.Qtd * l.QtdABC : l.Qtd;
}

// The share of the price that is left after the percentage discounts, which compound: 10 and 5
// give 0.9 × 0.95 = 0.855, not 0.85. Desconto2 counts when positive, while a negative Desconto1
// raises the price.
double PerDescoLinha(const TDocLinha& l) {
    double k = 1 - l.Desconto1 / 100;
    if (l.Desconto2 > 0) k *= 1 - l.Desconto2 / 100;
    return k;
}

// Document discounts compound in the same way, each on what the one before left. The result is the
// share kept, 1 when there is no discount.
double PerDescoTotal(const TDocCabecalho& c) {
    double p = 1;
    if (c.DescontoComercial != 0) p *= 1 - c.DescontoComercial / 100;
    if (c.DescontoFinanceiro != 0) p *= 1 - c.DescontoFinanceiro / 100;
    p *= 1 - c.DescontoFinal / 100;
    if (c.DescontoPontos != 0) p *= 1 - c.DescontoPontos / 100;
    return p;
}

// Fills the computed members of l from its typed ones and rounds the typed quantity, price and
// Desconto3 in place. It must run before the profit, points and summing functions, which read its
// results. c.Cambio must not be 0, as the base values are divided by it.
void CalcLinha(TDocLinha& l, const TDocCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas) {
    const int td = cfg.TDecimais;
    l.QtdFactor = QtdFactorLinha(l);
    // QtdTotal and CustoTotal come from the quantity before it is rounded, the money below from
    // the rounded one. With 2 quantity decimals, 1.234 at factor 10 gives a QtdTotal of 12.34
    // while the price is multiplied by 1.23.
    l.QtdTotal = QtdGeralLinha(l) * l.QtdFactor;
    l.CustoTotal = l.CustoUn * QtdGeralLinha(l);
    l.Qtd = RoundToDecimals(cfg.QDecimais, l.Qtd);
    l.Preco = RoundToDecimals(cfg.PDecimais, l.Preco);
    const double q = QtdGeralLinha(l);

    if (cfg.IsentaTaxas) {
        l.TEcoValor = l.TEcoREEE = l.TDireitosAutor = 0;
    } else {
        l.TEcoValor = l.EcoValor * q;
        l.TEcoREEE = l.EcoREEE * q;
        l.TDireitosAutor = l.DireitosAutor * q;
    }
    // These charges join the taxable value after the discounts, so no discount reduces them.
    const double eco = l.TEcoValor + l.TEcoREEE + l.TDireitosAutor;
    l.VDescoFinal = 0;
    l.VDesco = 0;

    // Swapped before the lookup, so the rate found is that of the exempt code. Without a
    // configured code the line keeps its own.
    if (cfg.IsentaIva && cfg.IvaIsentoId) l.Iva = *cfg.IvaIsentoId;
    double taxaPct = 0;
    bool incluido = false;
    if (ivas) {
        // When the code is not found, TaxaIva keeps what it held but the line is computed at rate
        // 0.
        if (const std::optional<TDocIvaTaxa> taxa = ivas(l.Iva)) {
            l.TaxaIva = taxa->Taxa;
            taxaPct = taxa->Taxa;
            // A rate of 0 is treated as not included, since there is no VAT to take out of the
            // price.
            incluido = taxa->Incluido && taxa->Taxa > 0;
        }
    }
    const double r = taxaPct / 100;

    double total = l.Preco * q;
    const double g = total;
    l.Iliquido = g;
    const double k = PerDescoLinha(l);
    if (k != 1) total *= k;
    // Desconto3 is an amount for the whole line, not a percentage, and comes off after the
    // percentages.
    if (l.TemDesconto3 && l.Desconto3 != 0) {
        l.Desconto3 = RoundToDecimals(td, l.Desconto3);
        total -= l.Desconto3;
    }
    const double n = RoundToDecimals(td, total);
    // Taken as the difference of two rounded values, so gross less discount matches the net. With
    // 2 decimals, 9.99 less 10% is 8.991: the net is 8.99 and the discount 1.00.
    l.VDesco = RoundToDecimals(td, g) - n;
    const double p = PerDescoTotal(c);
    // The line's part of the document discounts, left unrounded: a net of 27 with a kept share of
    // 0.95 gives 1.35.
    if (p != 1) l.VDescoFinal = n * (1 - p);

    if (!incluido) {
        l.VIncidencia = n + eco - l.VDescoFinal;
        // VAT is worked out before VIncidencia is rounded to 4 decimals below, and stays unrounded
        // until it is summed. Net 27 less 1.35 gives 25.65, and at 23% a VAT of 5.8995.
        l.VIva = l.VIncidencia * r;
        l.Iliquido = RoundToDecimals(4, l.Iliquido);
        l.VIncidencia = RoundToDecimals(4, l.VIncidencia);
    } else {
        // The price includes VAT: the gross value is re-expressed without it, and the
        // eco values are part of the VAT-inclusive amount.
        const double x = RoundToDecimals(td, g - l.VDesco - l.VDescoFinal + eco);
        // The base is what remains of x after the VAT, so the two add back to x. If 123 contains
        // 23 of VAT, VIncidencia is 100.
        l.VIva = RoundToDecimals(6, x - PrecoSemIvaTaxa(taxaPct, true, x));
        l.VIncidencia = RoundToDecimals(6, x - l.VIva);
        // Discounts are added back and the eco charges taken off, so that Iliquido less both
        // discounts plus those charges gives VIncidencia again.
        l.Iliquido = RoundToDecimals(6, x - l.VIva + l.VDesco + l.VDescoFinal - eco);
    }
    // Done after both branches, so an exempt document has no VAT even when no exempt code is
    // configured and the line kept its own rate.
    if (cfg.IsentaIva) l.VIva = 0;

    // Needs the flag on the line and on the document. The base is the gross value through the
    // percentage discounts: 100 × 0.9 × 0.95 at 25% withholds 21.375.
    if (l.TemIrs) l.TIrs = l.IrsDeduzir && c.IrsDeduzir ? l.Iliquido * k * p * c.IrsTaxa / 100 : 0;
    if (l.TemRetencao && c.TemTRetencao)
        l.TRetencao = c.PRetencao > 0 ? l.Iliquido * k * p * c.PRetencao / 100 : 0;
    if (l.TemPeso) {
        l.VolumeTotal = l.VolumeUn * q;
        l.PesoTotal = l.PesoUn * q;
    }
    // The rate counts document currency per unit of base currency: a price of 110 at a rate of 1.1
    // is 100 in base.
    l.PrecoBase = l.Preco / c.Cambio;
    // Total is net of the line's own discounts, but still without the document discounts, the eco
    // charges and any separate VAT.
    l.Total = RoundToDecimals(td, total);
    l.TotalBase = l.Total / c.Cambio;
}

namespace {

// With no lookup, no code or an unknown code the value comes back as it was.
double semIva(const TDocIvaLookup& ivas, std::optional<int> ivaId, double valor) {
    if (!ivas || !ivaId) return valor;
    const std::optional<TDocIvaTaxa> taxa = ivas(*ivaId);
    return taxa ? PrecoSemIvaTaxa(taxa->Taxa, taxa->Incluido, valor) : valor;
}

} // namespace

// Uses Total, VDescoFinal and CustoTotal, so CalcLinha must have run on the line before.
void CalcLinhaLucro(TDocLinha& l, double cambio, std::optional<int> ivaCompra, const TDocCalcConfig& cfg,
                    const TDocIvaLookup& ivas) {
    double v = l.Total - l.VDescoFinal;
    // The cost is multiplied by the rate to bring it to the document's currency: 50 at 1.1 becomes
    // 55. A rate of 0 or less leaves it unchanged.
    double custo = l.CustoTotal * (cambio > 0 ? cambio : 1);
    // Cost and sale each lose VAT under their own code, the purchase code for the one and the
    // line's for the other. With LucroIgnoraIva both are compared as they stand.
    if (!cfg.LucroIgnoraIva) {
        custo = semIva(ivas, ivaCompra, custo);
        v = semIva(ivas, l.Iva, v);
    }
    l.LucroValor = v - custo;
    l.LucroPer = CalcMargemLucro(cfg.LucroTipo, custo, v);
}

void CalcLinhaPontos(TDocLinha& l, double cambio, double umEuroPontos) {
    // A line that moves no points loses its typed extra and type as well, not just the total.
    if (!l.MovimentaPontos) {
        l.PontosExtra = 0;
        l.TipoPontos = 0;
        l.TotalPontos = 0;
        return;
    }
    const double u = umEuroPontos;
    // Points are earned on the value with VAT, in base currency; cambio must not be 0 here either.
    const double b = (l.VIncidencia + l.VIva) / cambio;
    double pt = u * b;
    const double e = l.PontosExtra;
    if (e > 0) {
        switch (l.TipoPontos) {
        case 0:
            // Type 0 gives the extra per unit: 10 basic points, an extra of 2 and a QtdTotal of 4
            // make 18.
            pt += e * l.QtdTotal;
            break;
        case 1:
            // Type 1 gives the extra as a multiple of the basic points: 10 with an extra of 2 make
            // 30.
            pt += e * u * b;
            break;
        case 2:
            pt += (1 + e / 100) * u * b;
            break;
        default:
            break;
        }
    }
    // Halves to the even neighbour (the default rounding mode), not away from zero.
    l.TotalPontos = static_cast<int>(std::nearbyint(pt + 0.49));
}

// Splits carriage into net and VAT. Without a known rate the whole amount is net and carries no
// VAT.
void CalcPortes(TDocTotais& t, double portes, std::optional<TDocIvaTaxa> taxa) {
    t.TPortes = portes;
    t.TPortesLiquido = portes;
    t.TPortesIva = 0;
    if (!taxa) return;
    const double r = taxa->Taxa / 100;
    if (taxa->Incluido && r != 0) {
        t.TPortesLiquido = PrecoSemIvaTaxa(taxa->Taxa, true, portes);
        // The VAT is the difference, so net and VAT add back exactly to the carriage typed.
        t.TPortesIva = t.TPortes - t.TPortesLiquido;
    } else {
        t.TPortesLiquido = t.TPortes;
        // Here VAT comes on top: carriage of 10 at 23% stays 10 net and brings 2.30 of VAT, which
        // TPortes does not include.
        t.TPortesIva = r * t.TPortes;
    }
}

// For an exempt document the VAT is cleared in the totals too, so that row and totals agree.
void SomarPortesIvas(TDocIvaRow& row, TDocTotais& t, bool isentaIva) {
    row.Incidencia += t.TPortesLiquido;
    if (isentaIva) {
        row.Valor = 0;
        t.TPortesIva = 0;
    } else {
        row.Valor += t.TPortesIva;
    }
}

// CalcLinha already rounded the values of a line with VAT included to 6 decimals, whereas VIva of
// the other lines arrives unrounded and is rounded here.
void SomarLinhaIvas(TDocIvaRow& row, const TDocLinha& l, bool isentaIva) {
    row.Incidencia += row.Incluido ? l.VIncidencia : RoundToDecimals(4, l.VIncidencia);
    if (isentaIva)
        row.Valor = 0;
    else
        row.Valor += row.Incluido ? l.VIva : RoundToDecimals(6, l.VIva);
}

// VIva is left out on purpose: TIva is built from the VAT rows in FecharTotais. Values behind a
// Tem flag are added when the line has the fields for them.
void SomarLinhaTotais(TDocTotais& t, const TDocLinha& l) {
    t.TIncidencia += RoundToDecimals(6, l.VIncidencia);
    t.TCusto += l.CustoTotal;
    t.TDesco += l.VDesco;
    t.TDescoFinal += l.VDescoFinal;
    t.TIliquido += l.Iliquido;
    t.TLucro += l.LucroValor;
    if (l.TemIrs) t.TIRS += l.TIrs;
    if (l.TemRetencao) t.TRetencao += l.TRetencao;
    t.TEcoValor += l.TEcoValor;
    t.TEcoREEE += l.TEcoREEE;
    t.TDireitosAutor += l.TDireitosAutor;
    if (l.TemPeso) {
        t.TPeso += l.PesoTotal;
        t.TVolume += l.VolumeTotal;
    }
}

namespace {

// The pointer leads into the vector itself and holds while no row is added or removed.
TDocIvaRow* findRow(std::vector<TDocIvaRow>* ivas, int id) {
    if (!ivas) return nullptr;
    for (TDocIvaRow& r : *ivas)
        if (r.Id == id) return &r;
    return nullptr;
}

} // namespace

void SomarLinha(TDocTotais& t, std::vector<TDocIvaRow>* ivas, const TDocLinha& l, bool isentaIva) {
    // A line without quantity adds nothing at all, not even cost or profit it may still hold.
    if (l.Qtd == 0) return;
    // A code without a row leaves no trace in the VAT summary, and FecharTotais rebuilds the
    // taxable total from that summary, so a code in use needs its row.
    if (TDocIvaRow* row = findRow(ivas, l.Iva)) SomarLinhaIvas(*row, l, isentaIva);
    SomarLinhaTotais(t, l);
}

// Call it once per accumulation: TIva is added to, not set, so a second call on the same totals
// would double the VAT.
void FecharTotais(TDocTotais& t, std::vector<TDocIvaRow>* ivas, int td) {
    if (ivas) {
        // The sum gathered line by line is dropped for the sum of the rounded rows, so the total
        // equals the summary shown. Two rows of 10.004 at 2 decimals give 20.00, where the raw sum
        // would give 20.01.
        t.TIncidencia = 0;
        t.TDesco = RoundToDecimals(td, t.TDesco);
        t.TDescoFinal = RoundToDecimals(td, t.TDescoFinal);
        for (TDocIvaRow& r : *ivas) {
            r.Valor = RoundToDecimals(td, r.Valor);
            r.Incidencia = RoundToDecimals(td, r.Incidencia);
            t.TIncidencia += r.Incidencia;
            t.TIva += r.Valor;
        }
        // Carriage that SomarPortesIvas put into a row is taken out again, because CalcTotais adds
        // it to the total on its own.
        t.TIncidencia -= t.TPortesLiquido;
    }
    // With no taxable value, the net falls back to gross less discounts.
    t.TLiquido = t.TIncidencia != 0 ? t.TIncidencia : t.TIliquido - t.TDesco - t.TDescoFinal;
}

// Completes t as well as returning the master's columns: TTotal, the rounded TCusto, the margin
// and the base currency totals are set here. They are assigned, not accumulated, so it can be
// called again on the same t.
TDocMasterTotais CalcTotais(TDocTotais& t, const TDocCabecalho& c, const TDocCalcConfig& cfg) {
    if (cfg.IsentaIva) t.TIva = 0;
    if (cfg.IsentaTaxas) t.TEcoValor = t.TEcoREEE = t.TDireitosAutor = 0;
    // Carriage enters net and after the rounding; its VAT is already within TIva when it had a
    // row. The IRS withheld lowers the total, the other retention does not: 100 + 23 - 25 with 10
    // of carriage gives 108.
    t.TTotal = RoundToDecimals(2, t.TIncidencia + t.TIva - t.TIRS) + t.TPortesLiquido;
    t.TCusto = RoundToDecimals(cfg.TDecimais, t.TCusto);

    // Money columns of the master at 2 decimals whatever the type's total decimals.
    TDocMasterTotais m;
    m.T_IRS = c.IrsDeduzir ? RoundToDecimals(2, t.TIRS) : 0;
    m.T_RETENCAO = c.PRetencao > 0 ? RoundToDecimals(2, t.TRetencao) : 0;
    m.TOTAL = RoundToDecimals(2, t.TTotal);
    m.T_CUSTO = t.TCusto;
    m.T_IVA = RoundToDecimals(2, t.TIva);
    m.T_LIQUIDO = RoundToDecimals(2, t.TLiquido);
    m.T_ILIQUIDO = RoundToDecimals(2, t.TIliquido);
    m.T_DESCONTO = RoundToDecimals(2, t.TDesco);
    m.T_DESCONTO_FINAL = RoundToDecimals(2, t.TDescoFinal);
    m.T_LUCRO = t.TLucro;
    m.T_PESO = t.TPeso;
    m.T_VOLUME = t.TVolume;
    m.T_ECO_VALOR = t.TEcoValor;
    m.T_ECO_REEE = t.TEcoREEE;
    m.T_DIREITOS_AUTOR = t.TDireitosAutor;
    // The margin is worked out from the rounded columns, so it agrees with the figures stored
    // beside it.
    t.TLucroPercent = CalcMargemLucro(cfg.LucroTipo, m.T_CUSTO, m.T_LIQUIDO);

    // Base currency from the unrounded totals.
    const double cambio = c.Cambio;
    // Without a usable rate TemBase stays false, which makes escreverTotais leave the base columns
    // as they are.
    if (!(cambio > 0)) return m;
    t.TEurosCusto = t.TCusto / cambio;
    t.TEurosTotal = t.TTotal / cambio;
    const auto base = [cambio](double x) { return RoundToDecimals(6, x / cambio); };
    m.TemBase = true;
    m.TOTAL_BASE = RoundToDecimals(6, t.TEurosTotal);
    m.PORTES_BASE = base(c.Portes);
    m.T_IRS_BASE = c.IrsDeduzir ? base(t.TIRS) : 0;
    m.T_RETENCAO_BASE = c.PRetencao > 0 ? base(t.TRetencao) : 0;
    m.T_IVA_BASE = base(t.TIva);
    m.T_ILIQUIDO_BASE = base(t.TIliquido);
    m.T_DESCONTO_BASE = base(t.TDesco);
    m.T_DESCONTO_FINAL_BASE = base(t.TDescoFinal);
    m.T_LIQUIDO_BASE = base(t.TLiquido);
    m.T_LUCRO_BASE = base(t.TLucro);
    m.T_CUSTO_BASE = RoundToDecimals(6, t.TEurosCusto);
    m.T_ECO_VALOR_BASE = base(t.TEcoValor);
    m.T_ECO_REEE_BASE = base(t.TEcoREEE);
    m.T_DIREITOS_AUTOR_BASE = base(t.TDireitosAutor);
    return m;
}

// The function returned keeps the pointer, so the rows must outlive it. For null rows it is an
// empty function, which callers test before calling.
TDocIvaLookup IvaLookup(const std::vector<TDocIvaRow>* ivas) {
    if (!ivas) return {};
    return [ivas](int id) -> std::optional<TDocIvaTaxa> {
        for (const TDocIvaRow& r : *ivas)
            if (r.Id == id) return TDocIvaTaxa{r.Taxa, r.Incluido};
        return std::nullopt;
    };
}

namespace {

// Totals and VAT sums cleared, carriage added: the start of every recalculation.
void iniciarTotais(TDocTotais& t, std::vector<TDocIvaRow>* ivas, const TDocCabecalho& c,
                   const TDocCalcConfig& cfg, const TDocIvaLookup& lookup) {
    t.Clear();
    // Id, rate and the included mark stay; just the two sums start again.
    if (ivas)
        for (TDocIvaRow& r : *ivas) r.Incidencia = r.Valor = 0;
    if (!c.TemPortes) return;
    const std::optional<int> id = c.IvaPortesId;
    CalcPortes(t, c.Portes, id && lookup ? lookup(*id) : std::nullopt);
    // Without a VAT summary the carriage's VAT has no row to go to: it joins the VAT total.
    if (!ivas) {
        if (cfg.IsentaIva) t.TPortesIva = 0;
        // FecharTotais leaves TIva alone when there are no rows, so this amount survives to the
        // total.
        t.TIva += t.TPortesIva;
        return;
    }
    if (!id) return;
    if (TDocIvaRow* row = findRow(ivas, *id)) SomarPortesIvas(*row, t, cfg.IsentaIva);
}

// The carriage of an exempt entity goes under the exempt code (when one is configured).
void ivaPortesIsento(TDocCabecalho& c, const TDocCalcConfig& cfg) {
    if (c.IvaPortesId && cfg.IsentaIva && cfg.IvaIsentoId) c.IvaPortesId = cfg.IvaIsentoId;
}

} // namespace

// The whole recalculation in memory. With completo false the lines are summed with the values they
// already hold. TTotal and the master's columns are not set here: they need CalcTotais afterwards.
TDocTotais CalcDocumento(std::vector<TDocLinha>& linhas, std::vector<TDocIvaRow>* ivas,
                         const TDocCabecalho& cab, const TDocCalcConfig& cfg, bool completo) {
    // Worked on a copy, so the change of the carriage's code to the exempt one does not reach the
    // caller's header.
    TDocCabecalho c = cab;
    ivaPortesIsento(c, cfg);
    TDocTotais t;
    const TDocIvaLookup lookup = IvaLookup(ivas);
    iniciarTotais(t, ivas, c, cfg, lookup);
    for (TDocLinha& l : linhas) {
        if (completo) {
            CalcLinha(l, c, cfg, lookup);
            // No purchase VAT code is known here, so the cost is compared as it stands. Profit and
            // points come after CalcLinha because they read its results.
            CalcLinhaLucro(l, c.Cambio, std::nullopt, cfg, lookup);
            if (c.PontosPermitidos) CalcLinhaPontos(l, c.Cambio, c.UmEuroPontos);
        }
        SomarLinha(t, ivas, l, cfg.IsentaIva);
    }
    FecharTotais(t, ivas, cfg.TDecimais);
    return t;
}

// ---------------------------------------------------------------- over data sets

namespace {

// A missing optional field reads as 0, and likewise as false in flag.
double num(const kv::Field* f) {
    return f ? f->value().toDouble() : 0;
}
bool flag(const kv::Field* f) {
    return f && f->value().toBool();
}

kv::Field* need(kv::DataSet& ds, const char* name) {
    // fieldByName is reached just for a missing field, so that the error names it.
    if (kv::Field* f = ds.findField(name)) return f;
    return &ds.fieldByName(QLatin1String(name));
}
kv::Field* opt(kv::DataSet& ds, const char* name) {
    return ds.findField(name);
}

void setOpt(kv::DataSet& ds, const char* name, const QVariant& v) {
    if (kv::Field* f = opt(ds, name)) f->setValue(v);
}

// Writes the arithmetic's results; with soAlterados, only into a field that does not
// already hold that value.
struct Escrita {
    bool soAlterados;
    template <typename T> void operator()(kv::Field* f, T v) const {
        if (soAlterados)
            kv::docfields::SetSeDifere(f, v);
        else
            f->setValue(v);
    }
};

// The fields of a memory line, looked up once per walk. Optional ones may be null.
struct LinhaCampos {
    // These pointers belong to the data set and hold as long as its field list does. They read and
    // write whichever row the cursor is on.
    kv::Field *qtd, *qtdABC, *un, *uni1, *uni2, *uni3, *uni1Factor, *uni2Factor, *uni3Factor, *qtdFactor,
        *qtdTotal;
    kv::Field *preco, *precoBase, *desconto1, *desconto2, *desconto3, *iva, *taxaIva, *total, *totalBase;
    kv::Field *iliquido, *vDesco, *vDescoFinal, *vIncidencia, *vIva, *custoUn, *custoTotal, *lucroValor,
        *lucroPer;
    kv::Field *ecoValor, *ecoREEE, *direitosAutor, *tEcoValor, *tEcoREEE, *tDireitosAutor;
    kv::Field *irsDeduzir, *tIrs, *tRetencao, *pesoUn, *pesoTotal, *volumeUn, *volumeTotal;
    kv::Field *movimentaPontos, *pontosExtra, *tipoPontos, *totalPontos;

    // Fields taken with need are required and stop the construction when missing; those taken with
    // opt stay null, and each use has to allow for that.
    explicit LinhaCampos(kv::DataSet& ds)
        : qtd(need(ds, "Qtd")), qtdABC(opt(ds, "Qtd_ABC")), un(need(ds, "Un")), uni1(need(ds, "Uni1")),
          uni2(need(ds, "Uni2")), uni3(need(ds, "Uni3")), uni1Factor(need(ds, "Uni1Factor")),
          uni2Factor(need(ds, "Uni2Factor")), uni3Factor(need(ds, "Uni3Factor")),
          qtdFactor(need(ds, "QtdFactor")), qtdTotal(need(ds, "QtdTotal")), preco(need(ds, "Preco")),
          precoBase(need(ds, "Preco_Base")), desconto1(need(ds, "Desconto_1")),
          desconto2(need(ds, "Desconto_2")), desconto3(opt(ds, "Desconto_3")), iva(need(ds, "Iva")),
          taxaIva(need(ds, "Taxa_Iva")), total(need(ds, "Total")), totalBase(need(ds, "Total_Base")),
          iliquido(need(ds, "Iliquido")), vDesco(need(ds, "VDesco")), vDescoFinal(need(ds, "VDescoFinal")),
          vIncidencia(need(ds, "VIncidencia")), vIva(need(ds, "VIva")), custoUn(need(ds, "Custo_Un")),
          custoTotal(need(ds, "Custo_Total")), lucroValor(need(ds, "Lucro_Valor")),
          lucroPer(need(ds, "Lucro_Per")), ecoValor(need(ds, "EcoValor")), ecoREEE(need(ds, "EcoREEE")),
          direitosAutor(need(ds, "DireitosAutor")), tEcoValor(need(ds, "T_EcoValor")),
          tEcoREEE(need(ds, "T_EcoREEE")), tDireitosAutor(need(ds, "T_DireitosAutor")),
          irsDeduzir(opt(ds, "IRS_DEDUZIR")), tIrs(opt(ds, "T_IRS")), tRetencao(opt(ds, "T_RETENCAO")),
          pesoUn(opt(ds, "PESO_UN")), pesoTotal(opt(ds, "PESO_TOTAL")), volumeUn(opt(ds, "VOLUME_UN")),
          volumeTotal(opt(ds, "VOLUME_TOTAL")), movimentaPontos(opt(ds, "MOVIMENTA_PONTOS")),
          pontosExtra(opt(ds, "PONTOS_EXTRA")), tipoPontos(opt(ds, "TIPO_PONTOS")),
          totalPontos(opt(ds, "TOTAL_PONTOS")) {}

    // Withheld tax and weight are handled as groups: if one field of the group is missing, the
    // line is treated as having none of them.
    bool temIrs() const { return irsDeduzir && tIrs; }
    bool temPeso() const { return pesoUn && pesoTotal && volumeUn && volumeTotal; }

    // Takes the stored results along with the typed values, so the lines can be summed without
    // computing them again.
    TDocLinha read() const {
        TDocLinha l;
        l.Qtd = num(qtd);
        l.QtdABC = num(qtdABC);
        l.Un = un->value().toString();
        l.Uni1 = uni1->value().toString();
        l.Uni2 = uni2->value().toString();
        l.Uni3 = uni3->value().toString();
        l.Uni1Factor = num(uni1Factor);
        l.Uni2Factor = num(uni2Factor);
        l.Uni3Factor = num(uni3Factor);
        l.Preco = num(preco);
        l.Desconto1 = num(desconto1);
        l.Desconto2 = num(desconto2);
        l.TemDesconto3 = desconto3 != nullptr;
        l.Desconto3 = num(desconto3);
        l.Iva = iva->value().toInt();
        l.TaxaIva = num(taxaIva);
        l.CustoUn = num(custoUn);
        l.EcoValor = num(ecoValor);
        l.EcoREEE = num(ecoREEE);
        l.DireitosAutor = num(direitosAutor);
        l.TemIrs = temIrs();
        l.IrsDeduzir = flag(irsDeduzir);
        l.TemRetencao = tRetencao != nullptr;
        l.TemPeso = temPeso();
        l.PesoUn = num(pesoUn);
        l.VolumeUn = num(volumeUn);
        l.MovimentaPontos = flag(movimentaPontos);
        l.PontosExtra = num(pontosExtra);
        l.TipoPontos = tipoPontos ? tipoPontos->value().toInt() : 0;
        // computed, as stored
        l.QtdFactor = num(qtdFactor);
        l.QtdTotal = num(qtdTotal);
        l.PrecoBase = num(precoBase);
        l.Total = num(total);
        l.TotalBase = num(totalBase);
        l.Iliquido = num(iliquido);
        l.VDesco = num(vDesco);
        l.VDescoFinal = num(vDescoFinal);
        l.VIncidencia = num(vIncidencia);
        l.VIva = num(vIva);
        l.CustoTotal = num(custoTotal);
        l.LucroValor = num(lucroValor);
        l.LucroPer = num(lucroPer);
        l.TEcoValor = num(tEcoValor);
        l.TEcoREEE = num(tEcoREEE);
        l.TDireitosAutor = num(tDireitosAutor);
        l.TIrs = num(tIrs);
        l.TRetencao = num(tRetencao);
        l.PesoTotal = num(pesoTotal);
        l.VolumeTotal = num(volumeTotal);
        l.TotalPontos = totalPontos ? totalPontos->value().toInt() : 0;
        return l;
    }

    // What CalcLinha computes, and the typed values it rounds.
    void writeLinha(const TDocLinha& l, bool soAlterados = false) const {
        // Profit and points are not written here; they have their own steps after this one.
        const Escrita e{soAlterados};
        e(qtdFactor, l.QtdFactor);
        e(qtdTotal, l.QtdTotal);
        e(custoTotal, l.CustoTotal);
        e(qtd, l.Qtd);
        e(preco, l.Preco);
        e(tEcoValor, l.TEcoValor);
        e(tEcoREEE, l.TEcoREEE);
        e(tDireitosAutor, l.TDireitosAutor);
        // Written back because an exempt document may have changed the line's code.
        e(iva, l.Iva);
        e(taxaIva, l.TaxaIva);
        if (desconto3) e(desconto3, l.Desconto3);
        e(vDesco, l.VDesco);
        e(vDescoFinal, l.VDescoFinal);
        e(vIncidencia, l.VIncidencia);
        e(vIva, l.VIva);
        e(iliquido, l.Iliquido);
        // TemIrs and TemPeso stand in for the null checks, so l must come from a table with the
        // same optional fields as this one.
        if (l.TemIrs) e(tIrs, l.TIrs);
        if (tRetencao && l.TemRetencao) e(tRetencao, l.TRetencao);
        if (l.TemPeso) {
            e(volumeTotal, l.VolumeTotal);
            e(pesoTotal, l.PesoTotal);
        }
        e(precoBase, l.PrecoBase);
        e(total, l.Total);
        e(totalBase, l.TotalBase);
    }
};

// The fields of a line table as last found: a load computes each of thousands of lines
// through here. A field list's stamp is never another's, and the fields stay while it
// holds, so a stamp seen before gives the same fields. A copy: a nested step may look up
// other tables meanwhile.
LinhaCampos camposDe(kv::DataSet& ds) {
    // A match needs both the table's address and its stamp: the address alone could belong to a
    // table whose fields have been rebuilt since.
    struct Vistos {
        const kv::DataSet* ds = nullptr;
        quint64 stamp = 0;
        std::optional<LinhaCampos> campos;
    };
    // Four tables are remembered per thread; a fifth takes over the slot filled longest ago.
    thread_local std::array<Vistos, 4> vistos;
    thread_local size_t seguinte = 0;
    for (const Vistos& v : vistos)
        if (v.campos && v.ds == &ds && v.stamp == ds.fieldListStamp()) return *v.campos;
    Vistos& v = vistos[seguinte++ % vistos.size()];
    // Emptied before the lookup, so if a required field is missing and the construction throws,
    // the slot is left without fields and cannot match later.
    v.campos.reset();
    v.campos.emplace(ds);
    v.ds = &ds;
    v.stamp = ds.fieldListStamp();
    return *v.campos;
}

// The rate of a code from the VAT summary table, as the line arithmetic reads it: the
// table's cursor goes to the row of that code.
TDocIvaLookup locatingLookup(kv::DataSet* ivas) {
    if (!ivas || !ivas->active()) return {};
    return [ivas](int id) -> std::optional<TDocIvaTaxa> {
        kv::Field& fid = ivas->fieldByName(QStringLiteral("ID"));
        if (ivas->isEmpty()) return std::nullopt;
        // The search is skipped when the cursor is already on the code, the usual case for
        // consecutive lines with the same VAT. The null test matters for code 0, since an empty ID
        // also reads as 0.
        if (fid.value().toInt() != id || fid.isNull()) ivas->locate(QStringLiteral("ID"), id);
        // Checked again because the search may have found nothing and left the cursor on another
        // row.
        if (fid.isNull() || fid.value().toInt() != id) return std::nullopt;
        return TDocIvaTaxa{ivas->value(QStringLiteral("Taxa")).toDouble(),
                           ivas->value(QStringLiteral("Incluido")).toBool()};
    };
}

// The rate of a code from a VAT view, without moving its cursor.
TDocIvaLookup viewLookup(kv::DataSet* ivas) {
    if (!ivas) return {};
    return [ivas](int id) -> std::optional<TDocIvaTaxa> {
        TDocIvaTaxa t;
        if (!FindTaxaIva(id, *ivas, &t.Taxa, &t.Incluido)) return std::nullopt;
        return t;
    };
}

// Profit of the current line of Linhas (its fields in f).
void calcularLinhaLucro(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, const LinhaCampos& f) {
    // Works on the row being edited and reads the totals from its fields, so the line arithmetic
    // must have been written there first.
    kv::DataSet* ds = tabs.Linhas;
    kv::DataSet* artigos = tabs.Artigos;
    if (!ds || !ds->isEditing() || !artigos) return;
    TTabelasEmTrabalho w(tabs);
    // The purchase VAT code of the line's own article; none when it is not at hand (an
    // article the table does not hold must not lend the code of the row it stood on).
    std::optional<int> ivaCompra;
    if (artigos->active()) {
        const QString codigo = ds->value(QStringLiteral("CODIGO")).toString();
        bool found = !artigos->isEmpty() && artigos->value(QStringLiteral("CODIGO")).toString() == codigo;
        // The caller's own way of finding an article has precedence over a plain search in the
        // table.
        if (!found)
            found = tabs.LocateArtigo ? tabs.LocateArtigo(codigo)
                                      : artigos->locate(QStringLiteral("CODIGO"), codigo);
        const kv::Field* iva = opt(*artigos, "IVA_COMPRA_ID");
        if (found && iva && !iva->isNull()) ivaCompra = iva->value().toInt();
    }
    TDocLinha l = f.read();
    CalcLinhaLucro(l, DocCambio(tabs.Master), ivaCompra, cfg,
                   viewLookup(tabs.TempIvas ? tabs.TempIvas : tabs.Ivas));
    f.lucroValor->setValue(l.LucroValor);
    f.lucroPer->setValue(l.LucroPer);
}

// The line arithmetic on ds (its fields in f), then the profit of Linhas' current line.
void calcularLinha(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, const LinhaCampos& f,
                   kv::DataSet& ds, const TDocCabecalho& c) {
    TTabelasEmTrabalho w(tabs);
    std::optional<kv::ControlsDisabled> ivasQuiet;
    // locatingLookup moves the cursor of the VAT table, so its controls are silenced while the
    // line is computed.
    if (tabs.Ivas) ivasQuiet.emplace(*tabs.Ivas);
    TDocLinha l = f.read();
    // A cost supplied by the caller replaces the stored unit cost for this computation. It reaches
    // the record through Custo_Total; Custo_Un itself is not rewritten.
    if (tabs.CustoUn) l.CustoUn = tabs.CustoUn(ds);
    CalcLinha(l, c, cfg, locatingLookup(tabs.Ivas));
    // Written before the profit step, which reads the fields anew and would otherwise work with
    // the previous totals.
    f.writeLinha(l);
    // A hook of the caller goes first. When the line computed belongs to another table, the profit
    // is still that of the current row of Linhas, with that table's own fields.
    if (tabs.CalcularLinhaLucro)
        tabs.CalcularLinhaLucro();
    else if (&ds == tabs.Linhas)
        calcularLinhaLucro(tabs, cfg, f);
    else if (tabs.Linhas && tabs.Linhas->isEditing() && tabs.Artigos)
        calcularLinhaLucro(tabs, cfg, camposDe(*tabs.Linhas));
}

void calcularLinhaPontos(const TDocCalcTabelas& tabs, const TDocCabecalho& c, const LinhaCampos& f) {
    kv::DataSet* ds = tabs.Linhas;
    if (!ds || !ds->isEditing() || !c.PontosPermitidos || !f.movimentaPontos) return;
    TTabelasEmTrabalho w(tabs);
    // Only what the points are worked out from: a load passes here at every line.
    TDocLinha l;
    l.MovimentaPontos = flag(f.movimentaPontos);
    l.VIncidencia = num(f.vIncidencia);
    l.VIva = num(f.vIva);
    l.PontosExtra = num(f.pontosExtra);
    l.TipoPontos = f.tipoPontos ? f.tipoPontos->value().toInt() : 0;
    l.QtdTotal = num(f.qtdTotal);
    CalcLinhaPontos(l, c.Cambio, c.UmEuroPontos);
    // Extra and type are written back too, as CalcLinhaPontos clears them on a line that moves no
    // points.
    if (f.pontosExtra) f.pontosExtra->setValue(l.PontosExtra);
    if (f.tipoPontos) f.tipoPontos->setValue(l.TipoPontos);
    if (f.totalPontos) f.totalPontos->setValue(l.TotalPontos);
}

void escreverTotais(const TDocCalcTabelas& tabs, const TDocCabecalho& c, const TDocCalcConfig& cfg,
                    TDocTotais& t) {
    // Runs before the check on the master, so the totals in t are completed even when there is no
    // record open to receive them.
    const TDocMasterTotais m = CalcTotais(t, c, cfg);
    kv::DataSet* master = tabs.Master;
    if (!master || !master->isEditing()) return;
    kv::DataSet& ds = *master;
    // The withholding columns are written when the master has the field that governs them,
    // IRS_DEDUZIR or P_RETENCAO; otherwise they keep their content.
    if (c.TemIrsDeduzir) setOpt(ds, "T_IRS", m.T_IRS);
    if (c.TemPRetencao) setOpt(ds, "T_RETENCAO", m.T_RETENCAO);
    setOpt(ds, "TOTAL", m.TOTAL);
    // Counts the rows of the line table, including those without quantity that the sums leave out.
    if (tabs.Linhas && tabs.Linhas->active()) setOpt(ds, "LINHAS", tabs.Linhas->recordCount());
    setOpt(ds, "T_CUSTO", m.T_CUSTO);
    setOpt(ds, "T_IVA", m.T_IVA);
    setOpt(ds, "T_LIQUIDO", m.T_LIQUIDO);
    setOpt(ds, "T_ILIQUIDO", m.T_ILIQUIDO);
    setOpt(ds, "T_DESCONTO", m.T_DESCONTO);
    setOpt(ds, "T_DESCONTO_FINAL", m.T_DESCONTO_FINAL);
    setOpt(ds, "T_LUCRO", m.T_LUCRO);
    if (opt(ds, "T_PESO")) {
        setOpt(ds, "T_PESO", m.T_PESO);
        setOpt(ds, "T_VOLUME", m.T_VOLUME);
    }
    if (opt(ds, "T_ECO_VALOR")) {
        setOpt(ds, "T_ECO_VALOR", m.T_ECO_VALOR);
        setOpt(ds, "T_ECO_REEE", m.T_ECO_REEE);
        setOpt(ds, "T_DIREITOS_AUTOR", m.T_DIREITOS_AUTOR);
    }
    if (!m.TemBase) return;
    setOpt(ds, "TOTAL_BASE", m.TOTAL_BASE);
    setOpt(ds, "PORTES_BASE", m.PORTES_BASE);
    if (c.TemIrsDeduzir) setOpt(ds, "T_IRS_BASE", m.T_IRS_BASE);
    if (c.TemPRetencao) setOpt(ds, "T_RETENCAO_BASE", m.T_RETENCAO_BASE);
    setOpt(ds, "T_IVA_BASE", m.T_IVA_BASE);
    setOpt(ds, "T_ILIQUIDO_BASE", m.T_ILIQUIDO_BASE);
    setOpt(ds, "T_DESCONTO_BASE", m.T_DESCONTO_BASE);
    setOpt(ds, "T_DESCONTO_FINAL_BASE", m.T_DESCONTO_FINAL_BASE);
    setOpt(ds, "T_LIQUIDO_BASE", m.T_LIQUIDO_BASE);
    setOpt(ds, "T_LUCRO_BASE", m.T_LUCRO_BASE);
    setOpt(ds, "T_CUSTO_BASE", m.T_CUSTO_BASE);
    if (opt(ds, "T_ECO_VALOR_BASE")) {
        setOpt(ds, "T_ECO_VALOR_BASE", m.T_ECO_VALOR_BASE);
        setOpt(ds, "T_ECO_REEE_BASE", m.T_ECO_REEE_BASE);
        setOpt(ds, "T_DIREITOS_AUTOR_BASE", m.T_DIREITOS_AUTOR_BASE);
    }
}

} // namespace

// Answers 1 when there is no master, no CAMBIO field or a rate of 0, so callers can divide by the
// result.
double DocCambio(kv::DataSet* master) {
    // Asked for every line a load fills.
    thread_local kv::docfields::CamposFixos<1> campoCambio({"CAMBIO"});
    kv::Field* f = master && master->active() ? campoCambio.de(master)[0] : nullptr;
    if (!f) return 1;
    const double cambio = f->value().toDouble();
    if (cambio != 0) return cambio;
    // Reading has a side effect here: on a master being edited a rate of 0 is replaced by 1 in the
    // record.
    if (master->isEditing()) f->setValue(1.0);
    return 1;
}

void DocSetCambio(kv::DataSet* master, double cambio) {
    if (master && master->active() && master->isEditing()) setOpt(*master, "CAMBIO", cambio);
}

// Takes a picture of the header once, so a walk over the lines does not look its fields up again.
// The Tem members record which optional fields exist, apart from the values they hold.
// DESCONTO_FINAL is the one field required.
TDocCabecalho DocCabecalho(kv::DataSet& master) {
    TDocCabecalho c;
    c.DescontoComercial = num(opt(master, "DESCONTO_COMERCIAL"));
    c.DescontoFinanceiro = num(opt(master, "DESCONTO_FINANCEIRO"));
    c.DescontoFinal = num(need(master, "DESCONTO_FINAL"));
    c.DescontoPontos = num(opt(master, "DESCONTO_PONTOS"));
    const kv::Field* irs = opt(master, "IRS_DEDUZIR");
    c.TemIrsDeduzir = irs != nullptr;
    c.IrsDeduzir = flag(irs);
    c.IrsTaxa = num(opt(master, "IRS_TAXA"));
    const kv::Field* pRetencao = opt(master, "P_RETENCAO");
    c.TemPRetencao = pRetencao != nullptr;
    c.PRetencao = num(pRetencao);
    c.TemTRetencao = opt(master, "T_RETENCAO") != nullptr;
    const kv::Field* portes = opt(master, "PORTES");
    c.TemPortes = portes != nullptr;
    c.Portes = num(portes);
    const kv::Field* ivaPortes = opt(master, "IVA_PORTES_ID");
    // A null code stays without value, which is not the same as code 0: the carriage then has no
    // VAT row.
    if (ivaPortes && !ivaPortes->isNull()) c.IvaPortesId = ivaPortes->value().toInt();
    c.Cambio = DocCambio(&master);
    c.UmEuroPontos = num(opt(master, "UM_EURO_PONTOS"));
    const kv::Field* cartao = opt(master, "CARTAO_CLIENTE");
    // Without a CARTAO_CLIENTE field points are allowed; where the field exists, a blank card
    // rules them out.
    c.PontosPermitidos = !cartao || !cartao->value().toString().trimmed().isEmpty();
    return c;
}

// Sets the profit options and the exempt code and leaves the other members of cfg as the caller
// had them.
void DocCalcConfigFrom(TDocCalcConfig& cfg, kv::DataSet& tabGeral) {
    const MargensConfig m = MargensConfigFrom(tabGeral);
    cfg.LucroIgnoraIva = m.lucroIgnoraIva;
    cfg.LucroTipo = m.lucroTipo;
    const kv::Field* isento = opt(tabGeral, "IVA_ISENTO_ID");
    cfg.IvaIsentoId =
        isento && !isento->isNull() ? std::optional<int>(isento->value().toInt()) : std::nullopt;
}

// Tells whether the entity table stands on the row of the master's entity. The exemptions below
// depend on it: without the check, another entity's exemption could be applied to the document.
bool DocEntidadeIndicada(kv::DataSet* master, kv::DataSet* entidades) {
    if (!master || !entidades || !master->active() || !entidades->active() || entidades->isEmpty())
        return false;
    thread_local kv::docfields::CamposFixos<1> noMaster({"ENTIDADE_ID"});
    thread_local kv::docfields::CamposFixos<1> naEntidade({"ID"});
    const kv::Field* entidade = noMaster.de(master)[0];
    const kv::Field* id = naEntidade.de(entidades)[0];
    if (!entidade || !id || entidade->isNull() || id->isNull()) return false;
    // A typed id is an entity only as a whole number that is the row's.
    bool okEntidade = false, okId = false;
    // Compared through text because the conversion then rejects a value such as "12a" or "12.5"
    // instead of cutting it down to 12.
    const qint64 e = entidade->value().toString().trimmed().toLongLong(&okEntidade);
    const qint64 i = id->value().toString().trimmed().toLongLong(&okId);
    return okEntidade && okId && e == i;
}

bool DocEntidadeIsentaIva(kv::DataSet* master, kv::DataSet* entidades) {
    return DocEntidadeIndicada(master, entidades) && flag(opt(*entidades, "ISENTO_IVA"));
}

bool DocEntidadeIsentaTaxas(kv::DataSet* master, kv::DataSet* entidades) {
    return DocEntidadeIndicada(master, entidades) && flag(opt(*entidades, "ISENTO_TAXAS"));
}

void DocUpdateQtdFactor(kv::DataSet& linha) {
    if (!linha.isEditing()) return;
    // Only the unit fields, found once per field list: every typed or loaded line passes
    // here, twice, and the second time its factor stands (not written again).
    enum { Un, Uni1, Uni2, Uni3, Uni1Factor, Uni2Factor, Uni3Factor, QtdFactor, Campos };
    // The names must keep the order of the enum, and the three units and three factors must stay
    // consecutive, as the loop below reaches them by adding 0 to 2.
    static constexpr std::array<const char*, Campos> kNomes{
        "Un", "Uni1", "Uni2", "Uni3", "Uni1Factor", "Uni2Factor", "Uni3Factor", "QtdFactor"};
    thread_local kv::docfields::CamposFixos<Campos> campos(kNomes);
    const std::array<kv::Field*, Campos>& c = campos.de(&linha);
    // A missing one is refused by name, as before.
    const auto campo = [&](int i) { return c[i] ? c[i] : need(linha, kNomes[i]); };
    std::array<kv::Field*, Campos> f{};
    // All eight are checked up front, so a missing field is reported even when this line would not
    // have needed it.
    for (int i = 0; i < Campos; ++i) f[i] = campo(i);
    // Only what QtdFactorLinha looks at is read: no unit gives 1 whatever the rest holds,
    // and of the factors only that of the first unit equal to the line's.
    TDocLinha l;
    l.Un = f[Un]->value().toString();
    if (!l.Un.isEmpty()) {
        QString* unidades[] = {&l.Uni1, &l.Uni2, &l.Uni3};
        double* factores[] = {&l.Uni1Factor, &l.Uni2Factor, &l.Uni3Factor};
        for (int i = 0; i < 3; ++i) {
            *unidades[i] = f[Uni1 + i]->value().toString();
            // With a line in "CX" and Uni2 "CX", Uni1 and Uni2 are read but just Uni2Factor; the
            // rest stays at its defaults, which QtdFactorLinha does not reach.
            if (*unidades[i] == l.Un) {
                *factores[i] = num(f[Uni1Factor + i]);
                break;
            }
        }
    }
    kv::docfields::SetSeDifere(f[QtdFactor], QtdFactorLinha(l));
}

// Answers false without touching anything when the row is not being edited. linha may be a table
// other than Linhas; the header still comes from Master.
bool DocCalcularLinha(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, kv::DataSet* linha) {
    kv::DataSet* ds = linha ? linha : tabs.Linhas;
    if (!ds || !ds->isEditing()) return false;
    const TDocCabecalho c =
        tabs.Master && tabs.Master->active() ? DocCabecalho(*tabs.Master) : TDocCabecalho{};
    calcularLinha(tabs, cfg, camposDe(*ds), *ds, c);
    return true;
}

void DocCalcularLinhaLucro(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg) {
    if (tabs.Linhas && tabs.Linhas->isEditing()) calcularLinhaLucro(tabs, cfg, camposDe(*tabs.Linhas));
}

void DocCalcularLinhaPontos(const TDocCalcTabelas& tabs) {
    if (!tabs.Linhas || !tabs.Linhas->isEditing()) return;
    DocCalcularLinhaPontos(tabs, tabs.Master && tabs.Master->active() ? DocCabecalho(*tabs.Master)
                                                                        : TDocCabecalho{});
}

// For callers that already hold the header, which saves reading it again at each line.
void DocCalcularLinhaPontos(const TDocCalcTabelas& tabs, const TDocCabecalho& c) {
    // Without points the line's fields are not even looked up (a load passes here per line).
    if (!tabs.Linhas || !tabs.Linhas->isEditing() || !c.PontosPermitidos) return;
    calcularLinhaPontos(tabs, c, camposDe(*tabs.Linhas));
}

// Recalculates the document over its data sets, leaving the sums in t. With completo the lines are
// computed and stored again; otherwise their stored values are just summed. False means nothing
// was done: work already under way, or a line table that is missing, closed or read-only.
bool DocCalcularLinhas(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, TDocTotais& t, bool completo) {
    if (tabs.IsWorking && tabs.IsWorking()) return false;
    kv::DataSet* linhas = tabs.Linhas;
    if (!linhas || !linhas->active() || linhas->readOnly()) return false;
    // A closed VAT table is treated as no table, which sends the carriage's VAT straight into the
    // VAT total.
    kv::DataSet* ivasDs = tabs.Ivas && tabs.Ivas->active() ? tabs.Ivas : nullptr;

    const kv::ControlsDisabled linhasQuiet(*linhas);
    std::optional<kv::ControlsDisabled> ivasQuiet;
    if (ivasDs) ivasQuiet.emplace(*ivasDs);
    TTabelasEmTrabalho w(tabs);

    TDocCabecalho c = tabs.Master && tabs.Master->active() ? DocCabecalho(*tabs.Master) : TDocCabecalho{};
    // The exempt code is applied when it can also be stored, so the record and the computation use
    // the same one.
    if (c.TemPortes && c.IvaPortesId && cfg.IsentaIva && cfg.IvaIsentoId && tabs.Master->isEditing()) {
        tabs.Master->setValue(QStringLiteral("IVA_PORTES_ID"), *cfg.IvaIsentoId);
        c.IvaPortesId = cfg.IvaIsentoId;
    }

    // The VAT rows are summed in memory and written back once.
    std::vector<TDocIvaRow> rows;
    if (ivasDs) {
        ivasDs->checkBrowseMode();
        for (ivasDs->first(); !ivasDs->eof(); ivasDs->next()) {
            TDocIvaRow r;
            r.Id = ivasDs->value(QStringLiteral("ID")).toInt();
            r.Taxa = ivasDs->value(QStringLiteral("Taxa")).toDouble();
            r.Incluido = ivasDs->value(QStringLiteral("Incluido")).toBool();
            // The rows keep the table's order, and the write-back below relies on it, matching
            // them by position and not by ID.
            rows.push_back(r);
        }
    }
    std::vector<TDocIvaRow>* ivas = ivasDs ? &rows : nullptr;
    // Without a summary table the carriage's rate comes from TempIvas.
    iniciarTotais(t, ivas, c, cfg, ivas ? IvaLookup(ivas) : viewLookup(tabs.TempIvas));

    const kv::Bookmark where = linhas->bookmark();
    // Looked up once for the whole walk, so the line table's field list must not change while it
    // runs.
    const LinhaCampos f(*linhas);
    for (linhas->first(); !linhas->eof(); linhas->next()) {
        if (completo) {
            linhas->edit();
            if (tabs.CalcularLinha)
                tabs.CalcularLinha();
            else
                calcularLinha(tabs, cfg, f, *linhas, c);
            // Points follow the line step because they are earned on its taxable value and VAT.
            if (tabs.CalcularLinhaPontos)
                tabs.CalcularLinhaPontos();
            else
                calcularLinhaPontos(tabs, c, f);
            linhas->post();
        }
        // Read back from the record after the post, so whatever a hook wrote is what gets summed.
        SomarLinha(t, ivas, f.read(), cfg.IsentaIva);
    }
    // The walk ends past the last line; the cursor returns to where it was if that row still
    // exists.
    if (where && linhas->bookmarkValid(where)) linhas->gotoBookmark(where);

    FecharTotais(t, ivas, cfg.TDecimais);
    if (ivasDs) {
        size_t i = 0;
        for (ivasDs->first(); !ivasDs->eof() && i < rows.size(); ivasDs->next(), ++i) {
            try {
                ivasDs->edit();
                ivasDs->setValue(QStringLiteral("Incidencia"), rows[i].Incidencia);
                ivasDs->setValue(QStringLiteral("Valor"), rows[i].Valor);
                ivasDs->post();
            } catch (const std::exception&) {
                // A VAT row that cannot be posted keeps what it had; the totals go on.
                ivasDs->cancel();
            }
        }
        ivasDs->first();
    }
    if (tabs.CalcularTotais)
        tabs.CalcularTotais();
    else
        escreverTotais(tabs, c, cfg, t);
    return true;
}

// Derives and writes the master's columns from sums already in t, without walking the lines.
void DocCalcularTotais(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, TDocTotais& t) {
    const TDocCabecalho c =
        tabs.Master && tabs.Master->active() ? DocCabecalho(*tabs.Master) : TDocCabecalho{};
    escreverTotais(tabs, c, cfg, t);
}

// Loads t from the columns stored on the master, so the totals are at hand without walking the
// lines. The taxable total and the carriage are not loaded, so t needs DocCalcularLinhas before
// the total can be derived from it again.
void DocInitTotais(kv::DataSet* master, int lucroTipo, TDocTotais& t) {
    if (!master || !master->active()) return;
    kv::DataSet& m = *master;
    t.Clear();
    t.TIliquido = num(opt(m, "T_ILIQUIDO"));
    t.TDesco = num(opt(m, "T_DESCONTO"));
    t.TDescoFinal = num(opt(m, "T_DESCONTO_FINAL"));
    t.TLiquido = num(opt(m, "T_LIQUIDO"));
    t.TIva = num(opt(m, "T_IVA"));
    t.TTotal = num(opt(m, "TOTAL"));
    t.TLucro = num(opt(m, "T_LUCRO"));
    t.TEurosTotal = num(opt(m, "TOTAL_BASE"));
    t.TEurosCusto = num(opt(m, "T_CUSTO_BASE"));
    t.TCusto = num(opt(m, "T_CUSTO"));
    t.TLucroPercent = CalcMargemLucro(lucroTipo, t.TCusto, t.TLiquido);
    t.TPeso = num(opt(m, "T_PESO"));
    t.TVolume = num(opt(m, "T_VOLUME"));
    // One base column stands for the whole group of eco columns; without it the three values stay
    // cleared.
    if (opt(m, "T_ECO_VALOR_BASE")) {
        t.TEcoValor = num(opt(m, "T_ECO_VALOR"));
        t.TEcoREEE = num(opt(m, "T_ECO_REEE"));
        t.TDireitosAutor = num(opt(m, "T_DIREITOS_AUTOR"));
    }
    t.TIRS = num(opt(m, "T_IRS"));
    t.TRetencao = num(opt(m, "T_RETENCAO"));
}

// Keeps LinhaCampos out of the header; callers see just the reader's methods.
struct TDocLeitorLinha::Campos {
    explicit Campos(kv::DataSet& ds) : f(ds) {}
    LinhaCampos f;
};

// The fields are looked up once here, so the reader is for use while the table lives and keeps its
// field list. It follows the table's cursor: Ler and the writers act on the current row.
TDocLeitorLinha::TDocLeitorLinha(kv::DataSet& linhas) : m(std::make_unique<Campos>(linhas)) {}
// Defined here because deleting Campos needs its full type, which the header does not have.
TDocLeitorLinha::~TDocLeitorLinha() = default;

TDocLinha TDocLeitorLinha::Ler() const {
    return m->f.read();
}

// The row must already be in edit state. With soAlterados, fields that hold the same value are not
// set again.
void TDocLeitorLinha::Escrever(const TDocLinha& l, bool soAlterados) const {
    m->f.writeLinha(l, soAlterados);
}

// Separate from Escrever, which does not cover the two profit fields.
void TDocLeitorLinha::EscreverLucro(const TDocLinha& l, bool soAlterados) const {
    const Escrita e{soAlterados};
    e(m->f.lucroValor, l.LucroValor);
    e(m->f.lucroPer, l.LucroPer);
}
