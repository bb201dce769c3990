/*
 * Computes a budget: cost rows, line prices, margins and categories, the spread of indirect costs
 * and the document totals. The first half is arithmetic on plain structs; TOrcCalculo, in the
 * second half, reads those structs from the tables, calls the arithmetic and writes the results
 * back. Work runs from cost rows to lines to totals, since a line's direct cost is the sum of its
 * cost rows. TOrcCalculo sums the document from m_cache, a copy of the lines, which must therefore
 * be refreshed after a line changes and before somarEEscrever runs.
 */
#include "budgets/engine/OrcCalculo.h"

#include "documents/engine/DocFields.h"

#include "core/common/engine/Numbers.h"
#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"

using kv::RoundToDecimals;

// ---------------------------------------------------------------- pure arithmetic

int CategoriaCusto(std::optional<int> tipoCodigo) {
    // A missing type and any number outside 0 to 3 fall into category 4, so the result always lies
    // between 0 and 4 and can index the category arrays.
    if (!tipoCodigo || *tipoCodigo < 0 || *tipoCodigo > 3) return 4;
    return *tipoCodigo;
}

// The margins are chained, not added: 20 and 10 leave 0.8 × 0.9 = 0.72 and give 28, not 30. An
// extra margin of zero or less is ignored.
double MargemCombinada(double kBase, double kExtra) {
    double r = 1 - kBase / 100;
    if (kExtra > 0) r *= 1 - kExtra / 100;
    return (1 - r) * 100;
}

// Doc.CustoUn here is the line's own unit cost without the other three. It must not already hold
// this sum, or they would count twice.
double OrcCustoUn(const TOrcLinha& l) {
    return l.Doc.CustoUn + l.CustoDirecto + l.CustoIndirecto + l.CustoExtra;
}

void OrcCalcPreco(TOrcLinha& l, const TOrcCabecalho& c, const TDocCalcConfig& cfg) {
    const double k = MargemCombinada(l.KBase, l.KExtra);
    const double custo = OrcCustoUn(l);
    // The quantity as the engine is about to compute it, not the one last stored: a
    // line typed a moment ago is priced at once.
    const double qtdTotal = QtdGeralLinha(l.Doc) * QtdFactorLinha(l.Doc);
    // Without a forced price there are three cases. A margin and a quantity give a rounded sale
    // price; no margin makes the price the plain unit cost, unrounded, and leaves V as it was; a
    // margin with quantity 0 changes neither price nor V.
    if (!l.ForcarPV) {
        if (k != 0 && qtdTotal != 0) {
            l.Doc.Preco = RoundToDecimals(cfg.PDecimais, CalcPrecoVenda(cfg.LucroTipo, custo, k));
            // Each category is priced with the same margin from its own C. The line's own,
            // indirect and extra costs enter the price but no category, so the V values need not
            // add up to it.
            for (int i = 0; i < kCategoriasCusto; ++i)
                l.V[i] = RoundToDecimals(cfg.PDecimais, CalcPrecoVenda(cfg.LucroTipo, l.C[i], k));
        } else if (k == 0) {
            l.Doc.Preco = custo;
        }
    }
    // The header's choice of price column comes last and so overrides the price computed above. It
    // also marks the line as forced, and a later calculation keeps that price even when the header
    // no longer forces one.
    if (!c.ForcarPreco || !c.PrecoVenda) return;
    l.ForcarPV = true;
    const int coluna = *c.PrecoVenda;
    // -2 takes the purchase price, -1 the cost price and 1 to 5 the matching PVP, 1 being PVP[0].
    // Any other number leaves the price as it is.
    if (coluna == -2)
        l.Doc.Preco = l.PCompra;
    else if (coluna == -1)
        l.Doc.Preco = l.PCusto;
    else if (coluna >= 1 && coluna <= 5)
        l.Doc.Preco = l.PVP[static_cast<size_t>(coluna - 1)];
}

namespace {

// Without a lookup, a VAT id or a rate for that id, the value comes back unchanged.
double semIva(const TDocIvaLookup& ivas, std::optional<int> ivaId, double valor) {
    if (!ivas || !ivaId) return valor;
    const std::optional<TDocIvaTaxa> taxa = ivas(*ivaId);
    return taxa ? PrecoSemIvaTaxa(taxa->Taxa, taxa->Incluido, valor) : valor;
}

} // namespace

void OrcCalcLinhaLucro(TOrcLinha& l, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas) {
    TDocLinha& d = l.Doc;
    // The net total after the final discount, brought to one unit: a total of 200 with a discount
    // of 20 and a quantity of 9 gives 20, and against a unit cost of 15 the profit is 5. With
    // quantity 0 the total is not divided.
    double p = d.Total - d.VDescoFinal;
    if (d.QtdTotal != 0) p /= QtdGeralLinha(d);
    double custo = OrcCustoUn(l);
    // Cost and price each lose VAT by their own id, the purchase one for the cost and the line's
    // for the price, so that two net figures are compared.
    if (!cfg.LucroIgnoraIva) {
        custo = semIva(ivas, l.IvaCompra, custo);
        p = semIva(ivas, d.Iva, p);
    }
    d.LucroValor = p - custo;
    d.LucroPer = CalcMargemLucro(cfg.LucroTipo, custo, p);
}

// The steps depend on each other: the price must stand before CalcLinha computes the line from it,
// and the profit reads the line's total and final discount afterwards.
void OrcCalcLinha(TOrcLinha& l, const TOrcCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas) {
    OrcCalcPreco(l, c, cfg);
    TDocLinha& d = l.Doc;
    // CalcLinha must see the full unit cost, so it replaces the line's own cost during that call.
    // It is put back at once, because OrcCalcLinhaLucro calls OrcCustoUn again and would otherwise
    // add direct, indirect and extra cost a second time.
    const double custoUn = d.CustoUn;
    d.CustoUn = OrcCustoUn(l);
    CalcLinha(d, c.Doc, cfg, ivas);
    d.CustoUn = custoUn;
    OrcCalcLinhaLucro(l, cfg, ivas);
    const double q = QtdGeralLinha(d);
    // C and V are per unit, CT and VT for the whole line and left unrounded; CP is the category's
    // share of the direct cost, to two decimals.
    for (int i = 0; i < kCategoriasCusto; ++i) {
        l.CT[i] = l.C[i] * q;
        l.VT[i] = l.V[i] * q;
        l.CP[i] = RoundToDecimals(2, CalcPercentagem(l.C[i], l.CustoDirecto));
    }
}

void OrcCalcCusto(TOrcCusto& r, const TDocCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas) {
    TDocLinha& d = r.Doc;
    CalcLinha(d, c, cfg, ivas);
    // The total of a row that is not indexed stands for the whole line, so it is brought to one
    // unit here: 100 on a line of 4 gives 25, and the multiplication below makes TTotal 100 again.
    // A line quantity of 0 skips the division.
    if (!r.IndexarQtd && r.QtdLinha != 0) {
        d.Total /= r.QtdLinha;
        d.TotalBase /= r.QtdLinha;
    }
    const double ql = r.QtdLinha;
    // The T figures are the row's figures times the line quantity, so QtdLinha must be set before
    // this call.
    r.TQtd = d.Qtd * ql;
    r.TQtdA = r.QtdA * ql;
    r.TQtdB = r.QtdB * ql;
    r.TQtdC = r.QtdC * ql;
    r.TQtdABC = d.QtdABC * ql;
    r.TQtdTotal = d.QtdTotal * ql;
    r.TTotal = d.Total * ql;
    r.TTotalBase = d.TotalBase * ql;
    r.TPreco = d.Preco * ql;
    r.TPrecoBase = d.PrecoBase * ql;
}

void OrcAplicarCustos(TOrcLinha& l, const TCategorias& somas, int td) {
    double directo = 0;
    for (int i = 0; i < kCategoriasCusto; ++i) {
        l.C[i] = RoundToDecimals(td, somas[i]);
        directo += somas[i];
    }
    l.CustoDirecto = RoundToDecimals(td, directo);
}

void OrcSomarLinha(TOrcSomas& s, const TOrcLinha& l) {
    const double q = QtdGeralLinha(l.Doc);
    for (int i = 0; i < kCategoriasCusto; ++i) {
        s.CT[i] += l.CT[i];
        s.VT[i] += l.VT[i];
    }
    // The line's own and extra costs belong to no category and are gathered apart. The indirect
    // cost is left out, since OrcCustosMaster receives it as a total of its own.
    s.Extra += (l.Doc.CustoUn + l.CustoExtra) * q;
    s.Lucro += l.Doc.LucroValor * q;
}

TOrcMasterCustos OrcCustosMaster(const TOrcSomas& s, double indirecto, double cambio, int td) {
    // Written as a negation so that zero, negative and NaN rates all become 1 and the division
    // below is always defined.
    if (!(cambio > 0)) cambio = 1;
    // Base figures are the document's divided by the rate, to six decimals: 100 at a rate of 1.25
    // is 80.
    const auto base = [cambio](double x) { return RoundToDecimals(6, x / cambio); };
    TOrcMasterCustos m;
    // Own and extra costs count as direct cost in the total although no category shows them.
    double directo = s.Extra;
    for (int i = 0; i < kCategoriasCusto; ++i) {
        m.CT[i] = RoundToDecimals(td, s.CT[i]);
        m.CTBase[i] = base(s.CT[i]);
        m.VT[i] = RoundToDecimals(td, s.VT[i]);
        m.VTBase[i] = base(s.VT[i]);
        directo += s.CT[i];
    }
    m.TCustoDirecto = RoundToDecimals(td, directo);
    m.TCustoDirectoBase = base(m.TCustoDirecto);
    m.TCustoIndirecto = RoundToDecimals(td, indirecto);
    m.TCustoIndirectoBase = base(indirecto);
    return m;
}

// Gives the indirect cost per unit for each line, in the order of `linhas`. Weights come from the
// net value, then from the total cost, then from equal shares, whichever first has something to
// divide by.
std::vector<double> OrcRepartirIndirectos(const std::vector<TOrcLinha>& linhas, double indirecto,
                                          double tLiquido, int td) {
    const size_t n = linhas.size();
    std::vector<double> partes(n, 0.0);
    if (indirecto == 0 || n == 0) return partes;
    std::vector<double> pesos(n, 0.0);
    if (tLiquido != 0) {
        // A line with 100 of a net total of 400 has weight 0.25; of an indirect cost of 100 it
        // takes 25, which is 5 per unit at a quantity of 5.
        for (size_t i = 0; i < n; ++i) pesos[i] = linhas[i].Doc.VIncidencia / tLiquido;
    } else {
        // No net value to weigh by: the direct cost, else equal shares. Weight 1 for
        // every line would spread the total once per line.
        double custo = 0;
        for (const TOrcLinha& l : linhas) custo += l.Doc.CustoTotal;
        if (custo != 0) {
            for (size_t i = 0; i < n; ++i) pesos[i] = linhas[i].Doc.CustoTotal / custo;
        } else {
            // Only lines with a quantity share equally. When there are none, the loop below
            // divides nothing and the weights stay 0.
            int comQtd = 0;
            for (const TOrcLinha& l : linhas)
                if (l.Doc.QtdTotal != 0) ++comQtd;
            for (size_t i = 0; i < n; ++i)
                if (linhas[i].Doc.QtdTotal != 0) pesos[i] = 1.0 / comQtd;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const TDocLinha& d = linhas[i].Doc;
        double parte = indirecto * pesos[i];
        // CustoIndirecto is a unit cost, so the line's share is divided by its quantity; at
        // quantity 0 it stays whole. Rounding may lose a little: a share of 10 over 3 units
        // becomes 3.33, which multiplies back to 9.99.
        if (d.QtdTotal != 0) parte /= QtdGeralLinha(d);
        partes[i] = RoundToDecimals(td, parte);
    }
    return partes;
}

TOrcTotais OrcSomarDocumento(const std::vector<TOrcLinha>& linhas, std::vector<TDocIvaRow>* ivas,
                             const TDocCabecalho& c, const TDocCalcConfig& cfg, double indirecto) {
    TOrcTotais r;
    TDocTotais& t = r.Doc;
    // SomarLinha adds to these rows, so they start from zero. Without this the second summing in
    // OrcCalcDocumento would double the VAT.
    if (ivas)
        for (TDocIvaRow& row : *ivas) row.Incidencia = row.Valor = 0;
    TOrcSomas s;
    for (const TOrcLinha& l : linhas) {
        SomarLinha(t, ivas, l.Doc, cfg.IsentaIva);
        OrcSomarLinha(s, l);
    }
    FecharTotais(t, ivas, cfg.TDecimais);
    // The margin of the budget is the lines' unit profit times their quantity.
    t.TLucro = s.Lucro;
    // Comes after the totals are closed and TLucro is replaced, so that the master is worked out
    // from the final sums.
    r.Master = CalcTotais(t, c, cfg);
    r.Custos = OrcCustosMaster(s, indirecto, c.Cambio, cfg.TDecimais);
    return r;
}

// Two passes: the lines are first computed without indirect cost, which gives the net total to
// weigh by, then each gets its share and is computed again. A null `indirectos` ends after the
// first pass, with the indirect cost of every line at 0.
TOrcTotais OrcCalcDocumento(std::vector<TOrcLinha>& linhas, std::vector<TOrcCusto>& custos,
                            std::vector<TOrcCusto>* indirectos, std::vector<TDocIvaRow>* ivas,
                            const TOrcCabecalho& c, const TDocCalcConfig& cfg) {
    const int td = cfg.TDecimais;
    const TDocIvaLookup lookup = IvaLookup(ivas);
    // From line number to index. Should a number occur twice, the later line replaces the earlier
    // and receives all its cost rows.
    QHash<int, int> posicao;
    posicao.reserve(static_cast<int>(linhas.size()));
    for (size_t i = 0; i < linhas.size(); ++i) posicao.insert(linhas[i].Linha, static_cast<int>(i));

    std::vector<TCategorias> somas(linhas.size(), TCategorias{});
    for (TOrcCusto& r : custos) {
        const auto it = posicao.constFind(r.RefLinha);
        // A row that refers to no line in the list is neither computed nor added.
        if (it == posicao.constEnd()) continue;
        const TOrcLinha& l = linhas[static_cast<size_t>(*it)];
        // Taken from the line each time, so a quantity changed on the line reaches its cost rows
        // whatever they had stored.
        r.QtdLinha = QtdGeralLinha(l.Doc);
        OrcCalcCusto(r, c.Doc, cfg, lookup);
        somas[static_cast<size_t>(*it)][static_cast<size_t>(CategoriaCusto(r.TipoCodigo))] += r.Doc.Total;
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
        TOrcLinha& l = linhas[i];
        // Cleared so that a share from an earlier calculation cannot raise the prices from which
        // the new weights come.
        l.CustoIndirecto = 0;
        OrcAplicarCustos(l, somas[i], td);
        OrcCalcLinha(l, c, cfg, lookup);
    }
    TOrcTotais t = OrcSomarDocumento(linhas, ivas, c.Doc, cfg, 0);
    if (!indirectos) return t;

    double soma = 0;
    for (TOrcCusto& r : *indirectos) {
        OrcCalcCusto(r, c.Doc, cfg, lookup);
        soma += r.Doc.Total;
    }
    const double indirecto = RoundToDecimals(td, soma);
    // When the sum rounds to 0 the lines of the first pass stand, and only the totals are built
    // again.
    if (indirecto != 0) {
        const std::vector<double> partes = OrcRepartirIndirectos(linhas, indirecto, t.Master.T_LIQUIDO, td);
        for (size_t i = 0; i < linhas.size(); ++i) {
            linhas[i].CustoIndirecto = partes[i];
            // The share raises the unit cost, and through the margin usually the price, so the
            // whole line is computed again. The weights are not: they keep to the net total of the
            // first pass.
            OrcCalcLinha(linhas[i], c, cfg, lookup);
        }
    }
    return OrcSomarDocumento(linhas, ivas, c.Doc, cfg, indirecto);
}

// ---------------------------------------------------------------- over memory tables

namespace {

QString nome(const char* prefixo, int categoria) {
    return QString::fromLatin1(prefixo) + QString::fromLatin1(kSufixosCategoria[categoria]);
}

double num(const kv::Field* f) {
    return f ? f->value().toDouble() : 0;
}

// Null stays apart from 0, which matters for a cost type: 0 is the first category, while none goes
// to the last.
std::optional<int> inteiro(const kv::Field* f) {
    if (!f || f->isNull()) return std::nullopt;
    return f->value().toInt();
}

// A column that the table does not have is skipped without an error.
void setOpt(kv::DataSet& ds, const QString& name, const QVariant& v) {
    if (kv::Field* f = ds.findField(name)) f->setValue(v);
}

// The fields of a budget line table, looked up once.
struct CamposLinha {
    kv::DataSet& ds;
    // Identifies the field list that these pointers were taken from; TOrcCalculo::Campos compares
    // it to know when they must be looked up again.
    quint64 stamp;
    TDocLeitorLinha doc;
    kv::Field *linha, *codigo, *kBase, *kExtra, *forcarPV, *directo, *indirecto, *extra, *pCompra, *pCusto,
        *ivaCompra;
    std::array<kv::Field*, kCategoriasCusto> pvp{}, c{}, ct{}, v{}, vt{}, cp{};

    // Fields taken with fieldByName are required of the table. Those taken with findField may be
    // null, and read and write allow for that.
    explicit CamposLinha(kv::DataSet& d)
        : ds(d), stamp(d.fieldListStamp()), doc(d), linha(&d.fieldByName(QStringLiteral("Linha"))),
          codigo(d.findField(QStringLiteral("CODIGO"))), kBase(&d.fieldByName(QStringLiteral("K_Base"))),
          kExtra(&d.fieldByName(QStringLiteral("K_Extra"))), forcarPV(d.findField(QStringLiteral("ForcarPV"))),
          directo(&d.fieldByName(QStringLiteral("Custo_Directo"))),
          indirecto(&d.fieldByName(QStringLiteral("Custo_Indirecto"))),
          extra(&d.fieldByName(QStringLiteral("Custo_Extra"))), pCompra(d.findField(QStringLiteral("PCOMPRA"))),
          pCusto(d.findField(QStringLiteral("PCUSTO"))), ivaCompra(d.findField(QStringLiteral("IVA_COMPRA_ID"))) {
        for (int i = 0; i < kCategoriasCusto; ++i) {
            // Index 0 is PVP1, which matches the header's price column 1.
            pvp[i] = d.findField(QStringLiteral("PVP%1").arg(i + 1));
            c[i] = &d.fieldByName(nome("C_", i));
            ct[i] = &d.fieldByName(nome("CT_", i));
            v[i] = &d.fieldByName(nome("V_", i));
            vt[i] = &d.fieldByName(nome("VT_", i));
            cp[i] = &d.fieldByName(nome("CP_", i));
        }
    }

    TOrcLinha read() const {
        TOrcLinha l;
        l.Doc = doc.Ler();
        l.Linha = linha->value().toInt();
        l.KBase = num(kBase);
        l.KExtra = num(kExtra);
        l.ForcarPV = forcarPV && forcarPV->value().toBool();
        l.CustoDirecto = num(directo);
        l.CustoIndirecto = num(indirecto);
        l.CustoExtra = num(extra);
        l.PCompra = num(pCompra);
        l.PCusto = num(pCusto);
        // A line without an article has no purchase VAT to take out of its cost.
        if (codigo && !codigo->value().toString().trimmed().isEmpty()) l.IvaCompra = inteiro(ivaCompra);
        for (int i = 0; i < kCategoriasCusto; ++i) {
            l.PVP[i] = num(pvp[i]);
            l.C[i] = num(c[i]);
            l.CT[i] = num(ct[i]);
            l.V[i] = num(v[i]);
            l.VT[i] = num(vt[i]);
            l.CP[i] = num(cp[i]);
        }
        return l;
    }

    // Only what changed: a loaded line's stored results mostly stand.
    void write(const TOrcLinha& l) const {
        using kv::docfields::SetSeDifere;
        // Only results are written. The margins, the extra cost and the list prices are input to
        // the arithmetic and stay untouched.
        doc.Escrever(l.Doc, true);
        doc.EscreverLucro(l.Doc, true);
        if (forcarPV) SetSeDifere(forcarPV, l.ForcarPV);
        SetSeDifere(directo, l.CustoDirecto);
        SetSeDifere(indirecto, l.CustoIndirecto);
        for (int i = 0; i < kCategoriasCusto; ++i) {
            SetSeDifere(c[i], l.C[i]);
            SetSeDifere(ct[i], l.CT[i]);
            SetSeDifere(v[i], l.V[i]);
            SetSeDifere(vt[i], l.VT[i]);
            SetSeDifere(cp[i], l.CP[i]);
        }
    }
};

// The fields of a cost row table (or a cursor of it).
struct CamposCusto {
    TDocLeitorLinha doc;
    kv::Field *refLinha, *tipo, *indexar, *qtdLinha, *capitulo, *qtdA, *qtdB, *qtdC;
    kv::Field *tQtd, *tQtdA, *tQtdB, *tQtdC, *tQtdABC, *tQtdTotal, *tTotal, *tTotalBase, *tPreco, *tPrecoBase;

    explicit CamposCusto(kv::DataSet& d)
        : doc(d), refLinha(f(d, "Ref_linha")), tipo(f(d, "TIPO_CODIGO")), indexar(f(d, "Indexar_Qtd")),
          qtdLinha(f(d, "Qtd_Linha")), capitulo(f(d, "CAPITULO")), qtdA(f(d, "Qtd_A")), qtdB(f(d, "Qtd_B")),
          qtdC(f(d, "Qtd_C")), tQtd(f(d, "T_QTD")), tQtdA(f(d, "T_QTD_A")), tQtdB(f(d, "T_QTD_B")),
          tQtdC(f(d, "T_QTD_C")), tQtdABC(f(d, "T_QTD_ABC")), tQtdTotal(f(d, "T_QTD_TOTAL")),
          tTotal(f(d, "T_TOTAL")), tTotalBase(f(d, "T_TOTAL_BASE")), tPreco(f(d, "T_PRECO")),
          tPrecoBase(f(d, "T_PRECO_BASE")) {}

    // Every field is required here, so this struct fits only tables that have the full set of cost
    // columns.
    static kv::Field* f(kv::DataSet& d, const char* n) { return &d.fieldByName(QLatin1String(n)); }

    TOrcCusto read() const {
        TOrcCusto r;
        r.Doc = doc.Ler();
        r.RefLinha = refLinha->isNull() ? -1 : refLinha->value().toInt();
        r.TipoCodigo = inteiro(tipo);
        r.IndexarQtd = indexar->value().toBool();
        r.QtdLinha = num(qtdLinha);
        r.QtdA = num(qtdA);
        r.QtdB = num(qtdB);
        r.QtdC = num(qtdC);
        return r;
    }

    void write(const TOrcCusto& r) const {
        // Written without comparing with what is stored, unlike the lines. CAPITULO is not part of
        // the struct; the walks that know the line set it themselves.
        doc.Escrever(r.Doc);
        qtdLinha->setValue(r.QtdLinha);
        tQtd->setValue(r.TQtd);
        tQtdA->setValue(r.TQtdA);
        tQtdB->setValue(r.TQtdB);
        tQtdC->setValue(r.TQtdC);
        tQtdABC->setValue(r.TQtdABC);
        tQtdTotal->setValue(r.TQtdTotal);
        tTotal->setValue(r.TTotal);
        tTotalBase->setValue(r.TTotalBase);
        tPreco->setValue(r.TPreco);
        tPrecoBase->setValue(r.TPrecoBase);
    }
};

// Read by row index without moving the cursor. The order is that of the table, and somarEEscrever
// relies on it when it writes the sums back by position.
std::vector<TDocIvaRow> lerIvas(kv::DataSet* ivas) {
    std::vector<TDocIvaRow> rows;
    if (!ivas || !ivas->active()) return rows;
    const int id = ivas->fieldByName(QStringLiteral("ID")).index();
    const int taxa = ivas->fieldByName(QStringLiteral("Taxa")).index();
    const int incluido = ivas->fieldByName(QStringLiteral("Incluido")).index();
    const int n = ivas->recordCount();
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TDocIvaRow r;
        r.Id = ivas->rowValue(i, id).toInt();
        r.Taxa = ivas->rowValue(i, taxa).toDouble();
        r.Incluido = ivas->rowValue(i, incluido).toBool();
        rows.push_back(r);
    }
    return rows;
}

// The cursor of a table goes back to its row at the end of a walk.
class ManterCursor {
public:
    explicit ManterCursor(kv::DataSet& ds) : m_ds(ds), m_where(ds.bookmark()) {}
    ~ManterCursor() {
        // The row may be gone by the end of the walk, so the bookmark is tested before it is used.
        if (m_where && m_ds.bookmarkValid(m_where)) m_ds.gotoBookmark(m_where);
    }
    ManterCursor(const ManterCursor&) = delete;
    ManterCursor& operator=(const ManterCursor&) = delete;

private:
    kv::DataSet& m_ds;
    kv::Bookmark m_where;
};

} // namespace

struct TOrcCalculo::Campos {
    std::unique_ptr<CamposLinha> linhas;
    // Looks the fields up again when the table is another one or its field list has changed. That
    // destroys the previous set, so a reference obtained earlier must not be used after a call for
    // a different table.
    CamposLinha& de(kv::DataSet& ds) {
        if (!linhas || &linhas->ds != &ds || linhas->stamp != ds.fieldListStamp())
            linhas = std::make_unique<CamposLinha>(ds);
        return *linhas;
    }
};

TOrcCalculo::TOrcCalculo(const TOrcCalcTabelas& tabs, const TDocCalcConfig& cfg)
    : m_tabs(tabs), m_cfg(cfg), m_campos(std::make_unique<Campos>()) {
    if (m_tabs.Custos) {
        // A cursor of its own, in line order: a line's cost rows are found by search and
        // the editor's cursor does not move.
        m_custosPorLinha = std::make_unique<kv::MemTable>();
        m_custosPorLinha->attachTo(m_tabs.Custos);
    }
    // Hooks through which the general document code gets budget costs and line calculation. Both
    // capture this, so they are usable only as long as this object lives.
    m_tabs.Doc.CustoUn = [this](kv::DataSet& ds) { return GetCustoUn(ds); };
    m_tabs.Doc.CalcularLinha = [this] { CalcularDocLinhaChanges(); };
}

TOrcCalculo::~TOrcCalculo() = default;

// Answers null when there is no cost table or it is closed, which callers take as a line without
// cost rows.
kv::MemTable* TOrcCalculo::cursorCustos() {
    kv::MemTable* cur = m_custosPorLinha.get();
    if (!cur || !m_tabs.Custos->active()) return nullptr;
    // Closing the table (emptying it for a new budget) lets its views go.
    if (!cur->active() || cur->attachedTo() != m_tabs.Custos) {
        if (cur->active()) cur->close();
        cur->attachTo(m_tabs.Custos);
        cur->open();
        // The order has to be set again after each opening: recalcularCustosDaLinha reads the rows
        // of a line as one unbroken run.
        cur->setIndexFieldNames(QString::fromLatin1(kCamposCustosPorLinha));
    }
    return cur;
}

bool TOrcCalculo::working() const {
    // Without a callback the tables count as not being worked on.
    return m_tabs.Doc.IsWorking && m_tabs.Doc.IsWorking();
}

TOrcLinha TOrcCalculo::lerLinha(kv::DataSet& ds) const {
    return m_campos->de(ds).read();
}

void TOrcCalculo::escreverLinha(kv::DataSet& ds, const TOrcLinha& l) const {
    m_campos->de(ds).write(l);
}

TOrcCabecalho TOrcCalculo::cabecalho() const {
    // The stored header is used only between FixarCabecalho(true) and (false). A header read while
    // the master is closed is the default one and is not stored.
    if (m_fixo && m_cabecalhoFixo) return *m_cabecalhoFixo;
    TOrcCabecalho c;
    kv::DataSet* m = m_tabs.Doc.Master;
    if (!m || !m->active()) return c;
    c.Doc = DocCabecalho(*m);
    const kv::Field* forcar = m->findField(QStringLiteral("FORCAR_PRECO"));
    c.ForcarPreco = forcar && forcar->value().toBool();
    c.PrecoVenda = inteiro(m->findField(QStringLiteral("PRECO_VENDA")));
    if (m_fixo) m_cabecalhoFixo = c;
    return c;
}

TDocIvaLookup TOrcCalculo::lookupIvas() const {
    if (m_fixo && m_ivasFixas) return *m_ivasFixas;
    // The second cursor is closed whenever the VAT rows are filled again: the rows then.
    kv::DataSet* temp = m_tabs.Doc.TempIvas;
    // The lookup shares ownership of this copy, so it stays usable after the function returns and
    // does not follow later changes to the VAT table.
    auto rows = std::make_shared<std::vector<TDocIvaRow>>(
        lerIvas(temp && temp->active() ? temp : m_tabs.Doc.Ivas));
    TDocIvaLookup lookup = [rows](int id) -> std::optional<TDocIvaTaxa> {
        for (const TDocIvaRow& r : *rows)
            if (r.Id == id) return TDocIvaTaxa{r.Taxa, r.Incluido};
        return std::nullopt;
    };
    if (m_fixo) m_ivasFixas = lookup;
    return lookup;
}

// Switching either way drops what was stored, so the first use afterwards reads the tables afresh.
// While it is on, changes to the header or the VAT rows are not seen by the calculations.
void TOrcCalculo::FixarCabecalho(bool fixo) {
    m_fixo = fixo;
    m_cabecalhoFixo.reset();
    m_ivasFixas.reset();
}

void TOrcCalculo::CalcularDocLinhaPontos() {
    kv::DataSet* ds = m_tabs.Doc.Linhas;
    if (!ds || !ds->isEditing()) return;
    DocCalcularLinhaPontos(m_tabs.Doc, cabecalho().Doc);
}

double TOrcCalculo::GetCustoUn(kv::DataSet& ds) const {
    if (!ds.active()) return 0;
    // A table without a direct cost column is no budget line table; its stored unit cost is the
    // answer.
    if (!ds.findField(QStringLiteral("Custo_Directo"))) return ds.value(QStringLiteral("Custo_Un")).toDouble();
    return OrcCustoUn(lerLinha(ds));
}

void TOrcCalculo::CalcularDocLinhaChanges(kv::DataSet* ds) {
    if (!ds) ds = m_tabs.Doc.Linhas;
    // Results go into the fields of the row being edited; the row is not posted here, so that
    // stays with whoever opened the edit.
    if (!ds || !ds->isEditing()) return;
    TTabelasEmTrabalho w(m_tabs.Doc);
    const TOrcCabecalho c = cabecalho();
    // Without margin columns the row gets the general document line calculation, with no
    // categories and no budget price.
    if (!ds->findField(QStringLiteral("K_Base"))) {
        const TDocLeitorLinha f(*ds);
        TDocLinha d = f.Ler();
        CalcLinha(d, c.Doc, m_cfg, lookupIvas());
        f.Escrever(d);
        return;
    }
    TOrcLinha l = lerLinha(*ds);
    OrcCalcLinha(l, c, m_cfg, lookupIvas());
    escreverLinha(*ds, l);
}

void TOrcCalculo::CalcularDocLinhaLucro() {
    kv::DataSet* ds = m_tabs.Doc.Linhas;
    if (!ds || !ds->isEditing()) return;
    TTabelasEmTrabalho w(m_tabs.Doc);
    TOrcLinha l = lerLinha(*ds);
    OrcCalcLinhaLucro(l, m_cfg, lookupIvas());
    // Only the profit fields are written; the rest of the line was read just to work them out.
    m_campos->de(*ds).doc.EscreverLucro(l.Doc);
}

void TOrcCalculo::CalcularDocCustosChanges(kv::DataSet* ds) {
    if (!ds) ds = m_tabs.Custos;
    // Works on any table with the cost columns. The line quantity is the one stored in the row,
    // unlike in the walks that take it from the line.
    if (!ds || !ds->isEditing()) return;
    TTabelasEmTrabalho w(m_tabs.Doc);
    const CamposCusto f(*ds);
    TOrcCusto r = f.read();
    OrcCalcCusto(r, cabecalho().Doc, m_cfg, lookupIvas());
    f.write(r);
}

// The cost rows of one line through the cursor by line: QtdLinha and CAPITULO from the
// line, each row computed and posted, its Total added to its category.
void TOrcCalculo::recalcularCustosDaLinha(int linha, double qtd, const QString& capitulo, TCategorias& somas) {
    // Cleared before the first exit, so that a line without cost rows gets zeros and not the
    // caller's old sums.
    somas = TCategorias{};
    kv::MemTable* cur = cursorCustos();
    if (!cur) return;
    if (!cur->locate(QStringLiteral("Ref_linha"), linha)) return;
    const CamposCusto f(*cur);
    const TDocCabecalho c = cabecalho().Doc;
    const TDocIvaLookup ivas = lookupIvas();
    // The walk ends at the first row of another line, which is enough because the cursor is in
    // line order.
    for (; !cur->eof() && !f.refLinha->isNull() && f.refLinha->value().toInt() == linha; cur->next()) {
        cur->edit();
        TOrcCusto r = f.read();
        r.QtdLinha = qtd;
        f.capitulo->setValue(capitulo);
        OrcCalcCusto(r, c, m_cfg, ivas);
        f.write(r);
        cur->post();
        somas[static_cast<size_t>(CategoriaCusto(r.TipoCodigo))] += r.Doc.Total;
    }
}

// The current line of Linhas: its categories from the sums, then the line arithmetic.
void TOrcCalculo::calcularLinhaComCustos(const TCategorias& somas, bool zerarIndirecto, const TOrcCabecalho& c,
                                         const TDocIvaLookup& ivas) {
    kv::DataSet& ds = *m_tabs.Doc.Linhas;
    TOrcLinha l = lerLinha(ds);
    // A full recalculation drops the old share of indirect cost; the update of a single line keeps
    // it.
    if (zerarIndirecto) l.CustoIndirecto = 0;
    OrcAplicarCustos(l, somas, m_cfg.TDecimais);
    OrcCalcLinha(l, c, m_cfg, ivas);
    escreverLinha(ds, l);
}

// Fills m_cache in the order the table shows its lines. CalcularDocLinhasCI depends on that order
// when it pairs shares with rows by position.
void TOrcCalculo::lerCache() {
    kv::DataSet& ds = *m_tabs.Doc.Linhas;
    m_cache.clear();
    m_posicao.clear();
    const ManterCursor cursor(ds);
    const CamposLinha& f = m_campos->de(ds);
    for (ds.first(); !ds.eof(); ds.next()) {
        m_posicao.insert(f.linha->value().toInt(), static_cast<int>(m_cache.size()));
        m_cache.push_back(f.read());
    }
    m_cacheValida = true;
}

double TOrcCalculo::indirectoDoMaster() const {
    kv::DataSet* m = m_tabs.Doc.Master;
    // Without an active master or without the column, the indirect cost counts as 0.
    const kv::Field* f = m && m->active() ? m->findField(QStringLiteral("T_CUSTO_INDIRECTO")) : nullptr;
    return num(f);
}

// The sums from the computed lines into the VAT rows and the master.
void TOrcCalculo::somarEEscrever(double indirecto) {
    kv::DataSet* ivasDs = m_tabs.Doc.Ivas && m_tabs.Doc.Ivas->active() ? m_tabs.Doc.Ivas : nullptr;
    std::vector<TDocIvaRow> rows = lerIvas(ivasDs);
    kv::DataSet* master = m_tabs.Doc.Master;
    const TDocCabecalho c = master && master->active() ? DocCabecalho(*master) : TDocCabecalho{};
    const TOrcTotais t = OrcSomarDocumento(m_cache, ivasDs ? &rows : nullptr, c, m_cfg, indirecto);
    // Kept before the test on the master below, so that the sums are at hand, T_LIQUIDO for the
    // spread among them, even when the master is not in edit and nothing is written to it.
    m_totais = t.Doc;
    m_master = t.Master;
    if (ivasDs) {
        const kv::ControlsDisabled quiet(*ivasDs);
        const ManterCursor cursor(*ivasDs);
        size_t i = 0;
        // Table and rows advance together, a failed row included, so that each sum lands on the
        // VAT row it was read from.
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
    }
    if (!master || !master->active() || !master->isEditing()) return;
    DocCalcularTotais(m_tabs.Doc, m_cfg, m_totais);
    const TOrcMasterCustos& k = t.Custos;
    kv::DataSet& m = *master;
    for (int i = 0; i < kCategoriasCusto; ++i) {
        setOpt(m, nome("CT_", i), k.CT[i]);
        setOpt(m, nome("CT_", i) + QStringLiteral("_BASE"), k.CTBase[i]);
        setOpt(m, nome("VT_", i), k.VT[i]);
        setOpt(m, nome("VT_", i) + QStringLiteral("_BASE"), k.VTBase[i]);
    }
    setOpt(m, QStringLiteral("T_CUSTO_DIRECTO"), k.TCustoDirecto);
    setOpt(m, QStringLiteral("T_CUSTO_DIRECTO_BASE"), k.TCustoDirectoBase);
    setOpt(m, QStringLiteral("T_CUSTO_INDIRECTO"), k.TCustoIndirecto);
    setOpt(m, QStringLiteral("T_CUSTO_INDIRECTO_BASE"), k.TCustoIndirectoBase);
}

bool TOrcCalculo::UpdateCustosDaLinha(int linha, bool somar) {
    kv::DataSet* ds = m_tabs.Doc.Linhas;
    if (working() || !ds || !ds->active() || ds->isEmpty()) return false;
    if (ds->isEditing()) return false; // the user's edit is posted first
    const ManterCursor cursor(*ds);
    const CamposLinha& f = m_campos->de(*ds);
    // -1 stands for the current line. Any other number is searched for, and the cursor returns to
    // its row at the end.
    if (linha == -1) {
        if (f.linha->isNull()) return false;
        linha = f.linha->value().toInt();
    }
    if (f.linha->value().toInt() != linha && !ds->locate(QStringLiteral("Linha"), linha)) return false;

    TTabelasEmTrabalho w(m_tabs.Doc);
    const kv::ControlsDisabled linhasQuiet(*ds);
    TCategorias somas{};
    {
        std::optional<kv::ControlsDisabled> custosQuiet;
        if (m_tabs.Custos) custosQuiet.emplace(*m_tabs.Custos);
        // The quantity must be known before the cost rows, which need it, and the line is opened
        // only after them, because its costs are their sums.
        TDocLinha d = f.doc.Ler();
        const kv::Field* cap = ds->findField(QStringLiteral("CAPITULO"));
        recalcularCustosDaLinha(linha, QtdGeralLinha(d), cap ? cap->value().toString() : QString(), somas);
    }
    ds->edit();
    try {
        calcularLinhaComCustos(somas, false, cabecalho(), lookupIvas());
        ds->post();
    } catch (...) {
        // The line is taken out of edit before the error goes on, as otherwise it would stay half
        // written and open.
        ds->cancel();
        throw;
    }
    // The totals are summed from the cache, so the new line has to be in it first. With `somar`
    // false the totals stay as they were.
    actualizarCache();
    if (somar) somarEEscrever(indirectoDoMaster());
    return true;
}

// The current line (just posted) into the cache; the whole cache again when the lines
// no longer match it.
void TOrcCalculo::actualizarCache() {
    kv::DataSet& ds = *m_tabs.Doc.Linhas;
    const CamposLinha& f = m_campos->de(ds);
    const int linha = f.linha->value().toInt();
    const auto it = m_posicao.constFind(linha);
    // The number of lines is compared too, because after a deletion the current line may still be
    // found in a cache that holds one line too many.
    if (!m_cacheValida || it == m_posicao.constEnd() || static_cast<int>(m_cache.size()) != ds.recordCount() ||
        m_cache[static_cast<size_t>(*it)].Linha != linha) {
        lerCache();
        return;
    }
    m_cache[static_cast<size_t>(*it)] = f.read();
}

void TOrcCalculo::DeleteCustosDaLinha(int linha) {
    kv::DataSet* ds = m_tabs.Doc.Linhas;
    if (working() || !ds || !ds->active()) return;
    const CamposLinha& f = m_campos->de(*ds);
    // Acts only when the cursor already stands on the line asked for; it does not search.
    if (ds->isEmpty() || f.linha->isNull() || f.linha->value().toInt() != linha) return;
    TTabelasEmTrabalho w(m_tabs.Doc);
    const bool editava = ds->isEditing();
    if (!editava) ds->edit();
    // Zeroed by hand because OrcCalcPreco leaves V alone for a forced price or a margin of 0, and
    // the old category values would otherwise survive without their costs.
    f.directo->setValue(0.0);
    for (int i = 0; i < kCategoriasCusto; ++i) {
        f.c[i]->setValue(0.0);
        f.ct[i]->setValue(0.0);
        f.v[i]->setValue(0.0);
        f.vt[i]->setValue(0.0);
    }
    calcularLinhaComCustos(TCategorias{}, false, cabecalho(), lookupIvas());
    // A line that was already being edited is left open for its editor to post.
    if (!editava) ds->post();
    // Every deletion removes the row just found, so the search finds the next one until the line
    // has none.
    if (kv::MemTable* cur = cursorCustos()) {
        const kv::ControlsDisabled quiet(*m_tabs.Custos);
        while (cur->locate(QStringLiteral("Ref_linha"), linha)) cur->deleteRecord();
    }
    // A line still being typed moves the sums when the editor posts it.
    if (editava) return;
    actualizarCache();
    somarEEscrever(indirectoDoMaster());
}

bool TOrcCalculo::CalcularDocLinhas(bool completo) {
    kv::DataSet* ds = m_tabs.Doc.Linhas;
    if (working() || !ds || !ds->active() || ds->readOnly() || ds->isEmpty()) return false;
    {
        TTabelasEmTrabalho w(m_tabs.Doc);
        ds->checkBrowseMode();
        const kv::ControlsDisabled linhasQuiet(*ds);
        const ManterCursor cursor(*ds);
        // Without `completo` the lines are not recalculated: their stored figures are read into
        // the cache and summed.
        if (completo) {
            const CamposLinha& f = m_campos->de(*ds);
            // Each line's quantity and chapter, then every cost row once (in line order),
            // then every line with the sums of its rows.
            struct Dados {
                double qtd;
                QString capitulo;
            };
            QHash<int, Dados> dados;
            const kv::Field* cap = ds->findField(QStringLiteral("CAPITULO"));
            for (ds->first(); !ds->eof(); ds->next())
                dados.insert(f.linha->value().toInt(),
                             {QtdGeralLinha(f.doc.Ler()), cap ? cap->value().toString() : QString()});
            QHash<int, TCategorias> somas;
            if (kv::MemTable* cur = cursorCustos()) {
                const kv::ControlsDisabled custosQuiet(*m_tabs.Custos);
                const CamposCusto fc(*cur);
                const TDocCabecalho c = cabecalho().Doc;
                const TDocIvaLookup ivas = lookupIvas();
                for (cur->first(); !cur->eof(); cur->next()) {
                    if (fc.refLinha->isNull()) continue;
                    const int ref = fc.refLinha->value().toInt();
                    const auto it = dados.constFind(ref);
                    // Rows of a line that is not in the table are passed over and keep their
                    // stored figures.
                    if (it == dados.constEnd()) continue;
                    cur->edit();
                    TOrcCusto r = fc.read();
                    r.QtdLinha = it->qtd;
                    fc.capitulo->setValue(it->capitulo);
                    OrcCalcCusto(r, c, m_cfg, ivas);
                    fc.write(r);
                    cur->post();
                    somas[ref][static_cast<size_t>(CategoriaCusto(r.TipoCodigo))] += r.Doc.Total;
                }
            }
            const TOrcCabecalho c = cabecalho();
            const TDocIvaLookup ivas = lookupIvas();
            for (ds->first(); !ds->eof(); ds->next()) {
                ds->edit();
                try {
                    // A line without cost rows is not in the hash, and value() then gives zeros,
                    // so its direct cost falls to 0 and does not keep the stored one.
                    calcularLinhaComCustos(somas.value(f.linha->value().toInt()), true, c, ivas);
                    ds->post();
                } catch (const std::exception&) {
                    // A line that cannot be written keeps what it had; the roll-up goes on.
                    ds->cancel();
                }
            }
        }
        lerCache();
        // The full recalculation has just removed the indirect cost from the lines, so the master
        // shows 0 too; otherwise the master's own figure is kept.
        somarEEscrever(completo ? 0 : indirectoDoMaster());
    }
    return true;
}

bool TOrcCalculo::CalcularDocLinhasCI() {
    // Needed first: it leaves the lines without indirect cost in m_cache and their net total in
    // m_master, the two things the spread starts from.
    if (!CalcularDocLinhas(true)) return false;
    TTabelasEmTrabalho w(m_tabs.Doc);
    double soma = 0;
    if (kv::MemTable* doc = m_tabs.CustosDoc; doc && doc->active()) {
        const kv::ControlsDisabled quiet(*doc);
        const ManterCursor cursor(*doc);
        const CamposCusto f(*doc);
        const TDocCabecalho c = cabecalho().Doc;
        const TDocIvaLookup ivas = lookupIvas();
        for (doc->first(); !doc->eof(); doc->next()) {
            doc->edit();
            TOrcCusto r = f.read();
            OrcCalcCusto(r, c, m_cfg, ivas);
            f.write(r);
            doc->post();
            soma += r.Doc.Total;
        }
    }
    const double indirecto = RoundToDecimals(m_cfg.TDecimais, soma);
    if (indirecto != 0) {
        kv::DataSet& ds = *m_tabs.Doc.Linhas;
        const kv::ControlsDisabled quiet(ds);
        const ManterCursor cursor(ds);
        // All shares are worked out before the first line changes, so none of them is weighed by a
        // price that already includes indirect cost.
        const std::vector<double> partes =
            OrcRepartirIndirectos(m_cache, indirecto, m_master.T_LIQUIDO, m_cfg.TDecimais);
        const CamposLinha& f = m_campos->de(ds);
        const TOrcCabecalho c = cabecalho();
        const TDocIvaLookup ivas = lookupIvas();
        size_t i = 0;
        // Share i belongs to the i-th row, as the cache was read in this same order.
        for (ds.first(); !ds.eof() && i < partes.size(); ds.next(), ++i) {
            ds.edit();
            try {
                TOrcLinha l = f.read();
                l.CustoIndirecto = partes[i];
                OrcCalcLinha(l, c, m_cfg, ivas);
                f.write(l);
                ds.post();
            } catch (const std::exception&) {
                ds.cancel();
            }
            // Read back from the table after the post or the cancel, so that the final sums match
            // what the line really holds, also when it could not be written.
            m_cache[i] = f.read();
        }
    }
    // Runs with an indirect cost of 0 as well. The total written is the sum of the document's cost
    // rows, not the sum of the rounded shares.
    somarEEscrever(indirecto);
    return true;
}
