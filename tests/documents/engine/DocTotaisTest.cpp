// Line and total arithmetic of documents: the pure functions and the routines over
// memory tables that carry the line, VAT-summary and master field names.
#include "documents/engine/DocTotais.h"
#include "core/common/engine/Numbers.h"

#include "platform/data/MemTable.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>

using namespace kv;

namespace {

constexpr int kIva23 = 1, kIva23Incluido = 2, kIsento = 3;

// A document bound to memory tables: master record in insert, lines, VAT summary with
// three rates (23 %, 23 % included, exempt 0 %) and a second view of it.
struct DocTotal {
    MemTable master, linhas, ivas, tempIvas, artigos;
    TDocCalcTabelas tabs;
    TDocCalcConfig cfg;
    TDocTotais t;
    int working = 0;

    DocTotal() {
        for (const char* f : {"DESCONTO_COMERCIAL",
                              "DESCONTO_FINANCEIRO",
                              "DESCONTO_FINAL",
                              "DESCONTO_PONTOS",
                              "PORTES",
                              "IRS_TAXA",
                              "P_RETENCAO",
                              "UM_EURO_PONTOS",
                              "CAMBIO",
                              "TOTAL",
                              "T_ILIQUIDO",
                              "T_DESCONTO",
                              "T_DESCONTO_FINAL",
                              "T_LIQUIDO",
                              "T_IVA",
                              "T_CUSTO",
                              "T_LUCRO",
                              "T_IRS",
                              "T_RETENCAO",
                              "T_PESO",
                              "T_VOLUME",
                              "T_ECO_VALOR",
                              "T_ECO_REEE",
                              "T_DIREITOS_AUTOR",
                              "TOTAL_BASE",
                              "PORTES_BASE",
                              "T_IRS_BASE",
                              "T_RETENCAO_BASE",
                              "T_IVA_BASE",
                              "T_ILIQUIDO_BASE",
                              "T_DESCONTO_BASE",
                              "T_DESCONTO_FINAL_BASE",
                              "T_LIQUIDO_BASE",
                              "T_LUCRO_BASE",
                              "T_CUSTO_BASE",
                              "T_ECO_VALOR_BASE",
                              "T_ECO_REEE_BASE",
                              "T_DIREITOS_AUTOR_BASE"})
            master.addField(f, FieldType::Float);
        master.addField("IVA_PORTES_ID", FieldType::Integer);
        master.addField("IRS_DEDUZIR", FieldType::SmallInt);
        master.addField("LINHAS", FieldType::Integer);
        master.addField("ENTIDADE_ID", FieldType::LargeInt);
        master.addField("CARTAO_CLIENTE", FieldType::String, 30);
        master.open();
        master.append();
        master.setValue("DESCONTO_FINAL", 0);
        master.setValue("CAMBIO", 1);

        // Upper-case names: the engine finds them whatever their case.
        for (const char* f :
             {"QTD",         "QTD_ABC",    "UNI1FACTOR",    "UNI2FACTOR",  "UNI3FACTOR",  "QTDFACTOR",
              "QTDTOTAL",    "PRECO",      "PRECO_BASE",    "DESCONTO_1",  "DESCONTO_2",  "DESCONTO_3",
              "TAXA_IVA",    "TOTAL",      "TOTAL_BASE",    "ILIQUIDO",    "VDESCO",      "VDESCOFINAL",
              "VINCIDENCIA", "VIVA",       "CUSTO_UN",      "CUSTO_TOTAL", "LUCRO_VALOR", "LUCRO_PER",
              "ECOVALOR",    "ECOREEE",    "DIREITOSAUTOR", "T_ECOVALOR",  "T_ECOREEE",   "T_DIREITOSAUTOR",
              "T_IRS",       "T_RETENCAO", "PESO_UN",       "PESO_TOTAL",  "VOLUME_UN",   "VOLUME_TOTAL"})
            linhas.addField(f, FieldType::Float);
        for (const char* f : {"UN", "UNI1", "UNI2", "UNI3"}) linhas.addField(f, FieldType::String, 5);
        linhas.addField("CODIGO", FieldType::String, 40);
        linhas.addField("IVA", FieldType::Integer);
        linhas.addField("IRS_DEDUZIR", FieldType::Boolean);
        linhas.addField("MOVIMENTA_PONTOS", FieldType::Boolean);
        linhas.addField("PONTOS_EXTRA", FieldType::Integer);
        linhas.addField("TIPO_PONTOS", FieldType::Integer);
        linhas.addField("TOTAL_PONTOS", FieldType::Integer);
        linhas.open();

        ivas.addField("ID", FieldType::Integer);
        ivas.addField("Taxa", FieldType::Float);
        ivas.addField("Incluido", FieldType::Boolean);
        ivas.addField("Incidencia", FieldType::Float);
        ivas.addField("Valor", FieldType::Float);
        ivas.open();
        for (auto [id, taxa, inc] :
             {std::tuple{kIva23, 23.0, false}, {kIva23Incluido, 23.0, true}, {kIsento, 0.0, false}}) {
            ivas.append();
            ivas.setValue("ID", id);
            ivas.setValue("Taxa", taxa);
            ivas.setValue("Incluido", inc);
            ivas.post();
        }
        tempIvas.attachTo(&ivas);
        tempIvas.open();

        artigos.addField("CODIGO", FieldType::String, 40);
        artigos.addField("IVA_COMPRA_ID", FieldType::Integer);
        artigos.open();

        tabs.Master = &master;
        tabs.Linhas = &linhas;
        tabs.Ivas = &ivas;
        tabs.TempIvas = &tempIvas;
        tabs.Artigos = &artigos;
        tabs.SetWorkingCounter(working);
        cfg.IvaIsentoId = kIsento;
    }

    void set(const QString& field, const QVariant& v) {
        if (!master.isEditing()) master.edit();
        master.setValue(field, v);
    }

    struct Linha {
        double preco, qtd, d1 = 0, d2 = 0, d3 = 0;
        int iva = kIva23;
        double custoUn = 0;
        bool pontos = false;
    };
    // The line as an editor enters it: typed values, then the line arithmetic and points.
    void add(const Linha& in) {
        linhas.append();
        linhas.setValue("UN", "UN");
        linhas.setValue("UNI1", "UN");
        linhas.setValue("UNI1FACTOR", 1);
        linhas.setValue("PRECO", in.preco);
        linhas.setValue("QTD", in.qtd);
        linhas.setValue("DESCONTO_1", in.d1);
        linhas.setValue("DESCONTO_2", in.d2);
        linhas.setValue("DESCONTO_3", in.d3);
        linhas.setValue("IVA", in.iva);
        linhas.setValue("CUSTO_UN", in.custoUn);
        linhas.setValue("MOVIMENTA_PONTOS", in.pontos);
        EXPECT_TRUE(DocCalcularLinha(tabs, cfg));
        DocCalcularLinhaPontos(tabs);
        linhas.post();
    }
    bool recalc(bool completo = true) { return DocCalcularLinhas(tabs, cfg, t, completo); }

    double ivaRow(int id, const QString& field) { return ivas.lookup("ID", id, field).toDouble(); }
};

double totalsField(const TDocTotais& t, const std::string& name) {
    const std::map<std::string, double> m = {{"TPortes", t.TPortes},
                                             {"TPortesLiquido", t.TPortesLiquido},
                                             {"TPortesIva", t.TPortesIva},
                                             {"TIncidencia", t.TIncidencia},
                                             {"TIva", t.TIva},
                                             {"TTotal", t.TTotal},
                                             {"TEurosTotal", t.TEurosTotal},
                                             {"TLiquido", t.TLiquido}};
    return m.at(name);
}

} // namespace

// Every worked example of the arithmetic, through the data-set routines on memory tables.
// Expected values are named "L.field" (the first line), "M.field" (master), "I<id>.field"
// (VAT row) or "T.member" (totals).
TEST(DocTotais, WorkedExamples) {
    struct Case {
        const char* name;
        std::function<void(DocTotal&)> setup;
        std::vector<std::pair<std::string, double>> expected;
    };
    const Case cases[] = {
        {"three line discounts, VAT not included",
         [](DocTotal& d) {
             d.add({10.00, 3, 10, 5, 1.00});
         },
         {{"L.TOTAL", 24.65},
          {"L.VDESCO", 5.35},
          {"L.VINCIDENCIA", 24.65},
          {"L.VIVA", 5.6695},
          {"L.ILIQUIDO", 30},
          {"I1.Valor", 5.67},
          {"M.T_IVA", 5.67},
          {"M.TOTAL", 30.32}}},
        {"document discounts cascade (P 0.81)",
         [](DocTotal& d) {
             d.set("DESCONTO_COMERCIAL", 10);
             d.set("DESCONTO_FINAL", 10);
             d.add({10.00, 3, 10, 5, 1.00});
         },
         {{"L.VDESCOFINAL", 4.6835},
          {"L.VINCIDENCIA", 19.9665},
          {"L.VIVA", 4.592295},
          {"L.TOTAL", 24.65},
          {"M.T_DESCONTO_FINAL", 4.68},
          {"M.TOTAL", 24.56}}},
        {"VAT included 12.30",
         [](DocTotal& d) {
             d.add({12.30, 1, 0, 0, 0, kIva23Incluido});
         },
         {{"L.VIVA", 2.30},
          {"L.VINCIDENCIA", 10.00},
          {"L.ILIQUIDO", 10.00},
          {"L.TAXA_IVA", 23},
          {"M.TOTAL", 12.30}}},
        {"carriage 12.30 included on a document without lines",
         [](DocTotal& d) {
             d.set("PORTES", 12.30);
             d.set("IVA_PORTES_ID", kIva23Incluido);
         },
         {{"T.TPortesLiquido", 10.00},
          {"T.TPortesIva", 2.30},
          {"I2.Incidencia", 10.00},
          {"I2.Valor", 2.30},
          {"M.TOTAL", 12.30},
          {"M.LINHAS", 0}}},
        {"CAMBIO 0 reads 1 and is written back",
         [](DocTotal& d) {
             d.set("CAMBIO", 0);
             d.add({10.00, 1, 0, 0, 0, kIsento});
         },
         {{"M.CAMBIO", 1}, {"M.TOTAL_BASE", 10.00}, {"L.TOTAL_BASE", 10.00}}},
        {"CAMBIO 2 halves the unrounded total",
         [](DocTotal& d) {
             d.set("CAMBIO", 2);
             d.set("PORTES", 1.00);
             d.set("IVA_PORTES_ID", kIva23Incluido);
             d.add({12.35, 1, 0, 0, 0, kIsento});
         },
         // TTotal = Round(12.35 + 0.81 - 0.813008 + 0.19, 2) + 0.813008 = 13.353008...
         {{"M.TOTAL", 13.35},
          {"M.TOTAL_BASE", 6.676504},
          {"T.TEurosTotal", 6.6765040650406504},
          {"L.PRECO_BASE", 6.175},
          {"L.TOTAL_BASE", 6.175},
          {"M.PORTES_BASE", 0.5}}},
        {"points: B 20.004 gives 20",
         [](DocTotal& d) {
             d.cfg.TDecimais = d.cfg.PDecimais = 3;
             d.set("UM_EURO_PONTOS", 1);
             d.set("CARTAO_CLIENTE", "C1");
             d.add({20.004, 1, 0, 0, 0, kIsento, 0, true});
         },
         {{"L.TOTAL_PONTOS", 20}}},
        {"points: B 20.02 gives 21",
         [](DocTotal& d) {
             d.cfg.TDecimais = d.cfg.PDecimais = 3;
             d.set("UM_EURO_PONTOS", 1);
             d.set("CARTAO_CLIENTE", "C1");
             d.add({20.02, 1, 0, 0, 0, kIsento, 0, true});
         },
         {{"L.TOTAL_PONTOS", 21}}},
        {"points: B 20 gives 20",
         [](DocTotal& d) {
             d.set("UM_EURO_PONTOS", 1);
             d.set("CARTAO_CLIENTE", "C1");
             d.add({20, 1, 0, 0, 0, kIsento, 0, true});
         },
         {{"L.TOTAL_PONTOS", 20}}},
        {"VAT-exempt entity",
         [](DocTotal& d) {
             d.cfg.IsentaIva = true;
             d.set("PORTES", 12.30);
             d.set("IVA_PORTES_ID", kIva23Incluido);
             d.add({10.00, 1});
         },
         {{"L.IVA", kIsento},
          {"L.VIVA", 0},
          {"L.TAXA_IVA", 0},
          {"M.IVA_PORTES_ID", kIsento},
          {"T.TPortesIva", 0},
          {"I1.Valor", 0},
          {"I3.Valor", 0},
          {"I3.Incidencia", 22.30},
          {"M.T_IVA", 0},
          {"M.TOTAL", 22.30}}},
        // The article's cost is in the base currency; the line's values in the document's.
        {"profit in one currency",
         [](DocTotal& d) {
             d.set("CAMBIO", 2);
             d.set("DESCONTO_FINAL", 10);
             d.add({100.00, 1, 0, 0, 0, kIsento, 20});
         },
         {{"L.VDESCOFINAL", 10}, {"L.LUCRO_VALOR", 50}, {"M.T_LUCRO", 50}, {"M.T_LUCRO_BASE", 25}}},
        {"carriage VAT on a document without a VAT summary",
         [](DocTotal& d) {
             d.tabs.Ivas = nullptr;
             d.set("PORTES", 10.00);
             d.set("IVA_PORTES_ID", kIva23);
         },
         {{"T.TPortesIva", 2.30}, {"M.T_IVA", 2.30}, {"M.TOTAL", 12.30}}},
        {"master money at 2 decimals, VAT rows and cost at the type's 4",
         [](DocTotal& d) {
             d.cfg.TDecimais = d.cfg.PDecimais = 4;
             d.add({10.1234, 1, 0, 0, 0, kIva23, 1.23456});
         },
         {{"I1.Valor", 2.3284},
          {"I1.Incidencia", 10.1234},
          {"M.T_IVA", 2.33},
          {"M.T_LIQUIDO", 10.12},
          {"M.T_ILIQUIDO", 10.12},
          {"M.TOTAL", 12.45},
          {"M.T_CUSTO", 1.2346}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocTotal d;
        c.setup(d);
        ASSERT_TRUE(d.recalc());
        d.linhas.first();
        for (const auto& [key, want] : c.expected) {
            const QString k = QString::fromStdString(key);
            const QString field = k.section('.', 1);
            double got = 0;
            if (k.startsWith("L."))
                got = d.linhas.value(field).toDouble();
            else if (k.startsWith("M."))
                got = d.master.value(field).toDouble();
            else if (k.startsWith("I"))
                got = d.ivaRow(k.mid(1).section('.', 0, 0).toInt(), field);
            else
                got = totalsField(d.t, field.toStdString());
            EXPECT_NEAR(got, want, 1e-9) << key;
        }
    }
}

// A long document: the master's total is, to the cent, what summing its lines the
// arithmetic's way gives (line bases at 4 places and VAT at 6 into their rate, the
// rates at the type's decimals, the total at 2), and the pure path agrees.
TEST(DocTotais, TwoHundredLinesTotalToTheCent) {
    DocTotal d;
    QRandomGenerator rng(29);
    const int codes[] = {kIva23, kIva23Incluido, kIsento};
    std::vector<TDocLinha> plain;
    for (int i = 0; i < 200; ++i) {
        DocTotal::Linha in{rng.bounded(1, 100000) / 100.0,     rng.bounded(1, 50) / 4.0,
                      double(rng.bounded(0, 30)),         double(rng.bounded(0, 10)),
                      rng.bounded(0, 3) == 0 ? 0.5 : 0.0, codes[rng.bounded(0, 3)]};
        if (i % 50 == 7) in.qtd = 0; // text lines
        d.add(in);
    }
    d.set("DESCONTO_FINAL", 2.5);
    ASSERT_TRUE(d.recalc());

    std::map<int, std::pair<double, double>> byRate; // incidence, VAT
    for (d.linhas.first(); !d.linhas.eof(); d.linhas.next()) {
        if (d.linhas.value("QTD").toDouble() == 0) continue;
        const int iva = d.linhas.value("IVA").toInt();
        const bool inc = iva == kIva23Incluido;
        auto& [b, v] = byRate[iva];
        b += inc ? d.linhas.value("VINCIDENCIA").toDouble()
                 : RoundToDecimals(4, d.linhas.value("VINCIDENCIA").toDouble());
        v += inc ? d.linhas.value("VIVA").toDouble() : RoundToDecimals(6, d.linhas.value("VIVA").toDouble());
    }
    double base = 0, vat = 0;
    for (const auto& [iva, sums] : byRate) {
        EXPECT_DOUBLE_EQ(d.ivaRow(iva, "Incidencia"), RoundToDecimals(2, sums.first)) << iva;
        EXPECT_DOUBLE_EQ(d.ivaRow(iva, "Valor"), RoundToDecimals(2, sums.second)) << iva;
        base += RoundToDecimals(2, sums.first);
        vat += RoundToDecimals(2, sums.second);
    }
    EXPECT_DOUBLE_EQ(d.master.value("TOTAL").toDouble(), RoundToDecimals(2, base + vat));
    EXPECT_DOUBLE_EQ(d.master.value("T_IVA").toDouble(), RoundToDecimals(2, vat));
    EXPECT_EQ(d.master.value("LINHAS").toInt(), 200);

    // The same document on plain values.
    for (d.linhas.first(); !d.linhas.eof(); d.linhas.next()) {
        TDocLinha l;
        l.Un = l.Uni1 = "UN";
        l.Uni1Factor = 1;
        l.Preco = d.linhas.value("PRECO").toDouble();
        l.Qtd = d.linhas.value("QTD").toDouble();
        l.Desconto1 = d.linhas.value("DESCONTO_1").toDouble();
        l.Desconto2 = d.linhas.value("DESCONTO_2").toDouble();
        l.TemDesconto3 = true;
        l.Desconto3 = d.linhas.value("DESCONTO_3").toDouble();
        l.Iva = d.linhas.value("IVA").toInt();
        plain.push_back(l);
    }
    std::vector<TDocIvaRow> rows = {{kIva23, 23, false}, {kIva23Incluido, 23, true}, {kIsento, 0, false}};
    TDocCabecalho c;
    c.DescontoFinal = 2.5;
    TDocTotais t = CalcDocumento(plain, &rows, c, d.cfg, true);
    const TDocMasterTotais m = CalcTotais(t, c, d.cfg);
    EXPECT_DOUBLE_EQ(m.TOTAL, d.master.value("TOTAL").toDouble());
    EXPECT_DOUBLE_EQ(m.T_LIQUIDO, d.master.value("T_LIQUIDO").toDouble());
    EXPECT_DOUBLE_EQ(m.T_DESCONTO_FINAL, d.master.value("T_DESCONTO_FINAL").toDouble());
}

// Half cents as on paper: a line whose decimal product ends in a half cent is a cent
// up, and the document's total with it, though the double of the product lies just
// below the half.
TEST(DocTotais, HalfCentProductsGoACentUp) {
    const struct {
        double qtd, preco, total;
    } casos[] = {
        {1.5, 1.15, 1.73}, {3.5, 1.15, 4.03}, {2.5, 1.43, 3.58}, {1.5, 2.05, 3.08}, {-1.5, 1.15, -1.73}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.qtd << " x " << c.preco);
        DocTotal d;
        d.add({c.preco, c.qtd, 0, 0, 0, kIsento});
        ASSERT_TRUE(d.recalc());
        d.linhas.first();
        EXPECT_EQ(d.linhas.value("TOTAL").toDouble(), c.total);
        EXPECT_EQ(d.master.value("TOTAL").toDouble(), c.total);
    }
}

// Every price from 1.01 to 19.99 at usual fractional quantities, with and without a line
// discount, against exact decimal arithmetic in whole units: the line's total is the
// cent a person works out.
TEST(DocTotais, LineTotalsEqualExactDecimalArithmetic) {
    const int milesimas[] = {100, 250, 300, 500, 750, 1250, 1500, 2500, 3500, 12500}; // quantities
    std::vector<TDocIvaRow> rows = {{kIsento, 0, false}};
    const TDocIvaLookup ivas = IvaLookup(&rows);
    const TDocCalcConfig cfg;
    int meios = 0;
    QStringList erradas;
    for (int desconto : {0, 10, 15})
        for (int centimos = 101; centimos <= 1999; ++centimos)
            for (int q : milesimas) {
                TDocLinha l;
                l.Preco = centimos / 100.0;
                l.Qtd = q / 1000.0;
                l.Desconto1 = desconto;
                l.Iva = kIsento;
                CalcLinha(l, TDocCabecalho{}, cfg, ivas);
                // In units of 1e-7: cents x thousandths x hundredths of what is left.
                const qint64 exacto = qint64(centimos) * q * (100 - desconto);
                const qint64 resto = exacto % 100000;
                const qint64 esperado = exacto / 100000 + (resto >= 50000 ? 1 : 0);
                if (resto == 50000) ++meios;
                if (l.Total != esperado / 100.0)
                    erradas << QStringLiteral("%1 x %2 -%3%: %4")
                                   .arg(l.Preco)
                                   .arg(l.Qtd)
                                   .arg(desconto)
                                   .arg(l.Total);
            }
    EXPECT_GT(meios, 5000);
    EXPECT_TRUE(erradas.isEmpty()) << erradas.size() << " of the sums differ: "
                                   << erradas.mid(0, 20).join(QStringLiteral("; ")).toStdString();
}

// Unit factor and discount fractions, where signs and zeros change the result.
TEST(DocTotais, UnitFactorAndDiscountFractions) {
    struct Case {
        const char *un, *uni1, *uni2;
        double f1, f2, want;
    };
    const Case units[] = {
        {"CX", "UN", "CX", 1, 12, 12}, // second unit
        {"KG", "UN", "CX", 1, 12, 1},  // no unit matches
        {"CX", "UN", "CX", 1, 0, 1},   // a matching unit with factor 0
        {"", "", "CX", 5, 12, 1},      // empty unit
        {"un", "UN", "CX", 3, 12, 1},  // exact and case-sensitive
    };
    for (const Case& c : units) {
        TDocLinha l;
        l.Un = c.un;
        l.Uni1 = c.uni1;
        l.Uni2 = c.uni2;
        l.Uni1Factor = c.f1;
        l.Uni2Factor = c.f2;
        EXPECT_DOUBLE_EQ(QtdFactorLinha(l), c.want) << c.un;
    }
    struct Desc {
        double d1, d2, want;
    };
    for (const Desc& c : {Desc{10, 5, 0.855}, Desc{10, -5, 0.9}, Desc{-5, 0, 1.05}}) {
        TDocLinha l;
        l.Desconto1 = c.d1;
        l.Desconto2 = c.d2;
        EXPECT_DOUBLE_EQ(PerDescoLinha(l), c.want) << c.d1 << " " << c.d2;
    }
    TDocCabecalho h;
    h.DescontoComercial = 10;
    h.DescontoFinanceiro = 10;
    h.DescontoFinal = 10;
    h.DescontoPontos = 10;
    EXPECT_NEAR(PerDescoTotal(h), 0.6561, 1e-12); // cascading, not 0.6
}

// Line cases that differ from the plain path: an included rate of 0, income-tax
// withholding only when both line and master deduct it, and what goes to the master.
// The factor a line in edit takes from its unit: the first of its article's units equal
// to it, 1 for none, a blank unit or a factor 0; a line without a unit field is refused.
TEST(DocTotais, TheLineTakesTheFactorOfTheFirstUnitEqualToItsOwn) {
    struct Case {
        const char *un, *uni1, *uni2, *uni3;
        double f1, f2, f3, want;
    };
    const Case casos[] = {
        {"CX", "UN", "CX", "PAL", 1, 12, 240, 12},   // second unit
        {"PAL", "UN", "CX", "PAL", 1, 12, 240, 240}, // third unit
        {"CX", "CX", "CX", "", 6, 12, 0, 6},         // the first of two equal ones
        {"KG", "UN", "CX", "PAL", 2, 12, 240, 1},    // none matches
        {"CX", "UN", "CX", "", 1, 0, 0, 1},          // a matching unit with factor 0
        {"", "", "CX", "", 5, 12, 0, 1},             // blank unit, though the first is blank too
        {"un", "UN", "", "", 3, 0, 0, 1},            // exact and case-sensitive
    };
    MemTable l;
    for (const char* f : {"Un", "Uni1", "Uni2", "Uni3"}) l.addField(f, FieldType::String, 10);
    for (const char* f : {"Uni1Factor", "Uni2Factor", "Uni3Factor", "QtdFactor"})
        l.addField(f, FieldType::Float);
    l.open();
    for (const Case& c : casos) {
        l.append();
        l.setValue("Un", c.un);
        l.setValue("Uni1", c.uni1);
        l.setValue("Uni2", c.uni2);
        l.setValue("Uni3", c.uni3);
        l.setValue("Uni1Factor", c.f1);
        l.setValue("Uni2Factor", c.f2);
        l.setValue("Uni3Factor", c.f3);
        l.setValue("QtdFactor", 99.0);
        DocUpdateQtdFactor(l);
        EXPECT_DOUBLE_EQ(l.value("QtdFactor").toDouble(), c.want) << c.un << " " << c.uni1;
        l.post();
    }
    MemTable semUnidade;
    for (const char* f : {"Uni1", "Uni2", "Uni3"}) semUnidade.addField(f, FieldType::String, 10);
    for (const char* f : {"Uni1Factor", "Uni2Factor", "Uni3Factor", "QtdFactor"})
        semUnidade.addField(f, FieldType::Float);
    semUnidade.open();
    semUnidade.append();
    EXPECT_ANY_THROW(DocUpdateQtdFactor(semUnidade));
}

TEST(DocTotais, RatesWithholdingAndQuantityZero) {
    const TDocCalcConfig cfg;
    std::vector<TDocIvaRow> rows = {{7, 0, true}};
    TDocLinha l;
    l.Preco = 10;
    l.Qtd = 2;
    l.Iva = 7;
    l.TemIrs = true;
    l.IrsDeduzir = true;
    CalcLinha(l, TDocCabecalho{}, cfg, IvaLookup(&rows));
    EXPECT_DOUBLE_EQ(l.VIncidencia, 20); // an included rate of 0 counts as not included
    EXPECT_DOUBLE_EQ(l.TIrs, 0);         // the master does not deduct

    TDocCabecalho c;
    c.TemIrsDeduzir = true;
    c.IrsDeduzir = true;
    c.IrsTaxa = 25;
    c.DescontoFinal = 10;
    l.Desconto1 = 10;
    l.TemDesconto3 = true;
    l.Desconto3 = 2;
    CalcLinha(l, c, cfg, IvaLookup(&rows));
    EXPECT_DOUBLE_EQ(l.TIrs, 20 * 0.9 * 0.9 * 0.25); // the amount discount does not reduce it

    // A text line counts nowhere but in LINHAS; the master's T_IRS follows its flag.
    TDocLinha texto;
    texto.Iva = 7;
    texto.VIncidencia = 99;
    std::vector<TDocLinha> doc = {l, texto};
    TDocTotais t = CalcDocumento(doc, &rows, c, cfg, false);
    EXPECT_DOUBLE_EQ(rows[0].Incidencia, RoundToDecimals(2, l.VIncidencia));
    TDocMasterTotais m = CalcTotais(t, c, cfg);
    EXPECT_DOUBLE_EQ(m.T_IRS, RoundToDecimals(2, l.TIrs));
    EXPECT_DOUBLE_EQ(m.TOTAL, RoundToDecimals(2, RoundToDecimals(2, l.VIncidencia) - l.TIrs));
    c.IrsDeduzir = false;
    m = CalcTotais(t, c, cfg);
    EXPECT_EQ(m.T_IRS, 0);
    EXPECT_EQ(m.T_IRS_BASE, 0);
}

// The routines' guards, the reload of stored totals, the entity tests and the profit.
TEST(DocTotais, DataSetRoutines) {
    DocTotal d;
    d.add({10, 2});
    // Not while the engine is working, nor on a read-only line table.
    d.working = 1;
    EXPECT_FALSE(d.recalc());
    d.working = 0;
    d.linhas.setReadOnly(true);
    EXPECT_FALSE(d.recalc());
    d.linhas.setReadOnly(false);
    EXPECT_FALSE(DocCalcularLinha(d.tabs, d.cfg)); // the line is not being edited
    ASSERT_TRUE(d.recalc(false));
    EXPECT_EQ(d.working, 0);
    EXPECT_DOUBLE_EQ(d.master.value("TOTAL").toDouble(), 24.60);

    // The stored totals come back; the base and carriage ones stay 0 until recalculated.
    d.master.post();
    TDocTotais reloaded;
    DocInitTotais(&d.master, cfgTMForte, reloaded);
    EXPECT_DOUBLE_EQ(reloaded.TTotal, 24.60);
    EXPECT_DOUBLE_EQ(reloaded.TLiquido, 20);
    EXPECT_DOUBLE_EQ(reloaded.TLucroPercent, 100); // no cost
    EXPECT_EQ(reloaded.TIncidencia, 0);
    // A master not being edited keeps its values.
    d.linhas.first();
    d.linhas.edit();
    d.linhas.setValue("QTD", 3);
    DocCalcularLinha(d.tabs, d.cfg);
    d.linhas.post();
    ASSERT_TRUE(d.recalc(false));
    EXPECT_DOUBLE_EQ(d.t.TTotal, 36.90);
    EXPECT_DOUBLE_EQ(d.master.value("TOTAL").toDouble(), 24.60);

    // Entities: the table must stand on the master's entity.
    MemTable ent;
    ent.addField("ID", FieldType::LargeInt);
    ent.addField("ISENTO_IVA", FieldType::SmallInt);
    ent.addField("ISENTO_TAXAS", FieldType::SmallInt);
    ent.open();
    for (int id : {5, 6}) {
        ent.append();
        ent.setValue("ID", id);
        ent.setValue("ISENTO_IVA", id == 6 ? 1 : 0);
        ent.setValue("ISENTO_TAXAS", id == 6 ? 1 : 0);
        ent.post();
    }
    d.set("ENTIDADE_ID", 6);
    ent.locate("ID", 5);
    EXPECT_FALSE(DocEntidadeIndicada(&d.master, &ent));
    EXPECT_FALSE(DocEntidadeIsentaIva(&d.master, &ent));
    ent.locate("ID", 6);
    EXPECT_TRUE(DocEntidadeIsentaIva(&d.master, &ent));
    EXPECT_TRUE(DocEntidadeIsentaTaxas(&d.master, &ent));
    ent.close();
    EXPECT_FALSE(DocEntidadeIsentaIva(&d.master, &ent));

    // An exempt entity keeps the carriage's VAT code when no exempt code is configured;
    // no customer card on a master that has the column, no points.
    DocTotal e;
    e.cfg.IsentaIva = true;
    e.cfg.IvaIsentoId.reset();
    e.set("PORTES", 12.30);
    e.set("IVA_PORTES_ID", kIva23Incluido);
    e.set("UM_EURO_PONTOS", 1);
    e.add({20, 1, 0, 0, 0, kIsento, 0, true});
    ASSERT_TRUE(e.recalc());
    EXPECT_EQ(e.master.value("IVA_PORTES_ID").toInt(), kIva23Incluido);
    EXPECT_EQ(e.t.TPortesIva, 0);
    e.linhas.first();
    EXPECT_EQ(e.linhas.value("TOTAL_PONTOS").toInt(), 0);

    // Profit: the purchase VAT is taken from the line's own article; an article the
    // table does not hold gives none, not the code of the row the table stood on.
    d.cfg.LucroTipo = cfgTMFraca;
    d.artigos.append();
    d.artigos.setValue("CODIGO", "A1");
    d.artigos.setValue("IVA_COMPRA_ID", kIva23Incluido);
    d.artigos.post();
    struct Lucro {
        const char* codigo;
        double lucro;
    };
    for (const Lucro& c : {Lucro{"A1", 10 - 6.15 / 1.23}, Lucro{"ZZ", 10 - 6.15}}) {
        d.linhas.first();
        d.linhas.edit();
        d.linhas.setValue("CODIGO", c.codigo);
        d.linhas.setValue("QTD", 1);
        d.linhas.setValue("CUSTO_UN", 6.15);
        DocCalcularLinha(d.tabs, d.cfg);
        EXPECT_NEAR(d.linhas.value("LUCRO_VALOR").toDouble(), c.lucro, 1e-9) << c.codigo;
        d.linhas.post();
        d.artigos.first();
    }
}
