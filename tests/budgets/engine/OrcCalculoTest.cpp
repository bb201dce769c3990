// The arithmetic of budgets: single rules on the pure functions, a three-line budget
// with cost rows and indirect costs over memory tables, and the editor's step after one
// change against a complete recalculation from scratch.
#include "budgets/engine/OrcCalculo.h"
#include "core/common/engine/Numbers.h"
#include "documents/engine/DocKind.h"

#include "platform/data/MemTable.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace kv;

namespace {

// Both codes have a rate of 23 %; they differ in whether a price under them already contains the
// VAT.
constexpr int kIva23 = 1, kIva23Incluido = 2;
// The category numbers serve both as TIPO_CODIGO of a cost row and as index into the per-category
// arrays C, V and CP of a line.
constexpr int kMat = 0, kMao = 1, kOutros = 4;

// What a line and a cost row are typed with.
struct LinhaDada {
    double qtd = 0, kBase = 0, kExtra = 0, custoUn = 0, custoExtra = 0;
    // With forcarPV the typed price is kept and the margins do not touch it; otherwise the price
    // is calculated and `preco` is overwritten.
    bool forcarPV = false;
    double preco = 0;
};
struct CustoDado {
    int refLinha = 0;
    // Without a value the field is left Null in the table, which counts as the category "others".
    std::optional<int> tipo;
    // An indexed row's quantity is per unit of the line and grows with it; otherwise it is for the
    // whole line.
    bool indexar = false;
    double qtd = 0, preco = 0, qtdLinha = 0;
};

// L1 with three cost rows (materials indexed, labour not indexed, a Null category),
// L2 priced at cost with an extra cost, L3 with a forced price.
const std::vector<LinhaDada> kTresLinhas = {
    {4, 20, 0, 0, 0, false, 0}, {5, 0, 0, 2, 1, false, 0}, {2, 20, 0, 10, 0, true, 50}};
// On L1, with quantity 4, the indexed materials cost 2 x 5 = 10 per unit and 40 in all. The labour
// is not indexed, so 10 x 5 = 50 is the whole amount and 50 / 4 = 12.5 the share of one unit. The
// last row gives 2.5 and 10.
const std::vector<CustoDado> kCustosL1 = {
    {1, kMat, true, 2, 5}, {1, kMao, false, 10, 5}, {1, std::nullopt, true, 1, 2.5}};

const char* const kMasterCampos[] = {
    "DESCONTO_FINAL", "CAMBIO", "TOTAL", "T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA",
    "T_CUSTO", "T_LUCRO", "TOTAL_BASE", "T_IVA_BASE", "T_ILIQUIDO_BASE", "T_LIQUIDO_BASE", "T_CUSTO_BASE",
    "T_LUCRO_BASE", "T_DESCONTO_BASE", "T_DESCONTO_FINAL_BASE", "T_CUSTO_DIRECTO", "T_CUSTO_DIRECTO_BASE",
    "T_CUSTO_INDIRECTO", "T_CUSTO_INDIRECTO_BASE"};

// A budget over memory tables: master in insert, lines, cost rows of the lines, indirect
// rows, a VAT summary with 23 % (sales) and 23 % included (purchases).
struct Orcamento {
    MemTable master, linhas, custos, custosDoc, ivas;
    // Holds pointers to the tables above, so the struct has to stay where it was built.
    TOrcCalcTabelas tabs;
    TDocCalcConfig cfg;
    // Shared with the engine through SetWorkingCounter. Above zero it marks changes as the
    // engine's own, and calculations asked for meanwhile are refused.
    int working = 0;
    int alheias = 0; // field changes the editor's handlers would see
    // Declared last so that it is destroyed first, before the tables it works on.
    std::unique_ptr<TOrcCalculo> calc;

    // Builds an empty budget ready to calculate: fields defined, tables open, one master record in
    // insert, and the engine connected to all of it.
    Orcamento() {
        for (const char* f : kMasterCampos) master.addField(f, FieldType::Float);
        for (const char* p : {"CT_", "VT_"})
            for (const char* s : kSufixosCategoria) {
                // Each category has a cost and a sale total, each of them once more with _BASE.
                master.addField(QString::fromLatin1(p) + QString::fromLatin1(s), FieldType::Float);
                master.addField(QString::fromLatin1(p) + QString::fromLatin1(s) + "_BASE", FieldType::Float);
            }
        master.addField("FORCAR_PRECO", FieldType::Boolean);
        master.addField("PRECO_VENDA", FieldType::Integer);
        master.addField("LINHAS", FieldType::Integer);
        master.open();
        // The master stays in insert for the life of the struct, so totals can be written to it at
        // any time.
        master.append();
        master.setValue("DESCONTO_FINAL", 0);
        // A rate of 1 keeps the budget's amounts equal to the company's.
        master.setValue("CAMBIO", 1);
        master.setValue("FORCAR_PRECO", false);

        DefineMemOrcLinhas(linhas);
        linhas.setIndexName("LINHA");
        linhas.open();
        DefineMemOrcCustos(custos);
        custos.open();
        DefineMemOrcCustos(custosDoc);
        custosDoc.open();
        DefineMemDocIvas(ivas);
        ivas.open();
        for (auto [id, incluido] : {std::pair{kIva23, false}, {kIva23Incluido, true}}) {
            ivas.append();
            ivas.setValue("ID", id);
            ivas.setValue("Taxa", 23);
            ivas.setValue("Incluido", incluido);
            ivas.post();
        }
        tabs.Doc.Master = &master;
        tabs.Doc.Linhas = &linhas;
        tabs.Doc.Ivas = &ivas;
        tabs.Doc.SetWorkingCounter(working);
        tabs.Custos = &custos;
        tabs.CustosDoc = &custosDoc;
        calc = std::make_unique<TOrcCalculo>(tabs, cfg);
        // Attached only after the initial values are written. The handler counts a change when the
        // working counter is zero, that is, when an editor would take it for something the user
        // typed and react to it.
        for (DataSet* ds : std::initializer_list<DataSet*>{&master, &linhas, &custos, &custosDoc})
            ds->onFieldChange.add([this](Field&) {
                if (working == 0) ++alheias;
            });
    }

    int addLinha(const LinhaDada& s) {
        linhas.append();
        linhas.setValue("Qtd", s.qtd);
        linhas.setValue("K_Base", s.kBase);
        linhas.setValue("K_Extra", s.kExtra);
        linhas.setValue("Custo_Un", s.custoUn);
        linhas.setValue("Custo_Extra", s.custoExtra);
        linhas.setValue("ForcarPV", s.forcarPV);
        linhas.setValue("Preco", s.preco);
        linhas.setValue("Iva", kIva23);
        linhas.post();
        // The line number is not set above but read back from the posted row. Cost rows refer to
        // their line by it, and the tests rely on 1, 2, 3 in order of insertion.
        return linhas.value("Linha").toInt();
    }
    void addCusto(MemTable& t, const CustoDado& s) {
        t.append();
        t.setValue("Ref_linha", s.refLinha);
        // Skipped for an empty type, so that the field stays Null and does not become 0, which is
        // materials.
        if (s.tipo) t.setValue("TIPO_CODIGO", *s.tipo);
        t.setValue("Indexar_Qtd", s.indexar);
        t.setValue("Qtd", s.qtd);
        t.setValue("Preco", s.preco);
        t.setValue("Qtd_Linha", s.qtdLinha);
        t.setValue("Iva", kIva23);
        t.post();
    }
    // An indirect cost belongs to no line, hence -1, and has quantity 1 so that its total is the
    // amount given.
    void addIndirecto(double valor) { addCusto(custosDoc, {-1, kOutros, false, 1, valor}); }
    void tresLinhas() {
        for (const LinhaDada& s : kTresLinhas) addLinha(s);
        for (const CustoDado& s : kCustosL1) addCusto(custos, s);
    }

    double m(const char* campo) { return master.value(campo).toDouble(); }
    // Moves the cursor of the lines to row n, which must exist. The result of locate is not
    // checked, so with a wrong number the value would come from another row.
    double linha(int n, const char* campo) {
        linhas.locate("Linha", n);
        return linhas.value(campo).toDouble();
    }
};

// Half a cent of tolerance: amounts count as equal when they round to the same cent, whatever the
// noise in the doubles.
#define EXPECT_CENT(actual, expected) EXPECT_NEAR((actual), (expected), 0.005)

// Follows one budget through a full calculation, the spread of its indirect costs and a second
// full calculation that must bring back the first result.
TEST(OrcCalculo, TresLinhasComCustosEIndirectos) {
    Orcamento o;
    o.tresLinhas();
    // Typing the rows in has already raised the counter, so it is cleared before the engine runs.
    o.alheias = 0;
    ASSERT_TRUE(o.calc->CalcularDocLinhas(true));

    // The cost rows: per unit of the line, and for the line's whole quantity.
    const double totais[] = {10, 12.5, 2.5}, tTotais[] = {40, 50, 10};
    int i = 0;
    for (o.custos.first(); !o.custos.eof(); o.custos.next(), ++i) {
        EXPECT_CENT(o.custos.value("Total").toDouble(), totais[i]) << i;
        EXPECT_CENT(o.custos.value("T_TOTAL").toDouble(), tTotais[i]) << i;
        // Qtd_Linha was added as 0; the calculation copies the quantity of the owner line into it,
        // for rows that are not indexed too.
        EXPECT_CENT(o.custos.value("Qtd_Linha").toDouble(), 4) << i;
    }
    struct Campo {
        int linha;
        const char* campo;
        double esperado;
    };
    // L1 costs 25 per unit, and its 20 % margin gives 30, with each category raised alike: 10 to
    // 12, 12.5 to 15, 2.5 to 3. CT_ and VT_ are those values times the quantity 4, and CP_ is the
    // share in the direct cost, 10 / 25 = 40 %. L2 has no margin and sells at 2 + 1 = 3. L3 is
    // forced to 50 over a cost of 10, a profit of 40 or 400 %.
    const Campo linhas[] = {
        {1, "C_MATERIAIS", 10},       {1, "C_MAO_OBRA", 12.5},   {1, "C_OUTROS", 2.5},
        {1, "Custo_Directo", 25},     {1, "Preco", 30},          {1, "V_MATERIAIS", 12},
        {1, "V_MAO_OBRA", 15},        {1, "V_OUTROS", 3},        {1, "CT_MATERIAIS", 40},
        {1, "CT_MAO_OBRA", 50},       {1, "CT_OUTROS", 10},      {1, "VT_MATERIAIS", 48},
        {1, "VT_MAO_OBRA", 60},       {1, "VT_OUTROS", 12},      {1, "CP_MATERIAIS", 40},
        {1, "CP_MAO_OBRA", 50},       {1, "CP_OUTROS", 10},      {1, "Lucro_Valor", 5},
        {1, "Lucro_Per", 20},         {1, "Custo_Total", 100},   {2, "Preco", 3},
        {2, "Total", 15},             {3, "Preco", 50},          {3, "Lucro_Valor", 40},
        {3, "Lucro_Per", 400},        {3, "Custo_Directo", 0},
    };
    for (const Campo& c : linhas) EXPECT_CENT(o.linha(c.linha, c.campo), c.esperado) << c.linha << " " << c.campo;

    // The three lines add up to a cost of 100 + 15 + 20 = 135 and a net value of 120 + 15 + 100 =
    // 235. VAT is 23 % of that, 54.05, and the profit 235 - 135 = 100.
    const std::pair<const char*, double> master[] = {
        {"CT_MATERIAIS", 40}, {"CT_MAO_OBRA", 50}, {"CT_OUTROS", 10}, {"CT_EQUIPAMENTOS", 0},
        {"VT_MATERIAIS", 48}, {"T_CUSTO_DIRECTO", 135}, {"T_LIQUIDO", 235}, {"T_IVA", 54.05},
        {"TOTAL", 289.05}, {"T_CUSTO", 135}, {"T_LUCRO", 100}, {"T_CUSTO_INDIRECTO", 0}};
    for (auto [campo, esperado] : master) EXPECT_CENT(o.m(campo), esperado) << campo;
    // The margin is taken over the cost and not over the sale: 100 / 135.
    EXPECT_NEAR(o.calc->Totais().TLucroPercent, 74.07, 0.005); // "MARGEM %:"
    EXPECT_EQ(o.master.value("LINHAS").toInt(), 3);

    // 47.00 of indirect costs spread by each line's net value.
    o.addIndirecto(47);
    o.alheias = 0;
    ASSERT_TRUE(o.calc->CalcularDocLinhasCI());
    // The net values 120, 15 and 100 of 235 take 24, 3 and 20 of the 47, which per unit is 6, 0.6
    // and 10. The share enters the cost before the margin, (25 + 6) x 1.2 = 37.2, but the forced
    // price of L3 stays at 50.
    const double partes[] = {6, 0.6, 10}, precos[] = {37.2, 3.6, 50}, qtds[] = {4, 5, 2};
    double repartido = 0;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_CENT(o.linha(n, "Custo_Indirecto"), partes[n - 1]) << n;
        EXPECT_CENT(o.linha(n, "Preco"), precos[n - 1]) << n;
        // The shares are stored per unit, so they have to be multiplied by the quantity to give
        // back the whole amount.
        repartido += o.linha(n, "Custo_Indirecto") * qtds[n - 1];
    }
    EXPECT_CENT(repartido, 47);
    EXPECT_CENT(o.m("T_CUSTO_INDIRECTO"), 47);
    // 37.2 x 4 + 3.6 x 5 + 50 x 2. The cost below grows by the 47 only, from 135 to 182.
    EXPECT_CENT(o.m("T_LIQUIDO"), 266.8);
    EXPECT_CENT(o.m("T_CUSTO"), 182);

    // A complete recalculation takes the spread back out.
    ASSERT_TRUE(o.calc->CalcularDocLinhas(true));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(o.linha(n, "Custo_Indirecto"), 0) << n;
    EXPECT_CENT(o.m("T_CUSTO_INDIRECTO"), 0);
    EXPECT_CENT(o.m("T_LIQUIDO"), 235);
    EXPECT_EQ(o.alheias, 0) << "the editor's handlers saw the engine's own edits";
}

// With every price forced to 0 the net total is 0 and cannot serve as the base of the spread. The
// direct costs 100, 15 and 20 of 135 take its place: 20, 3 and 4 of the 27, which per unit is 5,
// 0.6 and 2.
TEST(OrcCalculo, SemValorLiquidoOIndirectoVaiPeloCustoDirecto) {
    Orcamento o;
    for (LinhaDada s : kTresLinhas) {
        s.forcarPV = true;
        s.preco = 0;
        o.addLinha(s);
    }
    for (const CustoDado& s : kCustosL1) o.addCusto(o.custos, s);
    o.addIndirecto(27);
    ASSERT_TRUE(o.calc->CalcularDocLinhasCI());
    EXPECT_CENT(o.m("T_LIQUIDO"), 0);
    const double partes[] = {5, 0.6, 2};
    for (int n = 1; n <= 3; ++n) EXPECT_CENT(o.linha(n, "Custo_Indirecto"), partes[n - 1]) << n;
    EXPECT_CENT(o.m("T_CUSTO_INDIRECTO"), 27);
}

// The last resort of the spread: with neither net value nor cost to go by, the 10 is split evenly,
// but only between the two lines that have a quantity.
TEST(OrcCalculo, RepartirSemValorNemCustoDaPartesIguais) {
    std::vector<TOrcLinha> linhas(3);
    const double qtds[] = {2, 0, 5};
    for (size_t i = 0; i < 3; ++i) {
        linhas[i].Doc.Qtd = qtds[i];
        linhas[i].Doc.QtdTotal = qtds[i];
    }
    const std::vector<double> partes = OrcRepartirIndirectos(linhas, 10, 0, 2);
    EXPECT_CENT(partes[0], 2.5); // 5 over 2 units
    EXPECT_EQ(partes[1], 0);     // no quantity, no share
    EXPECT_CENT(partes[2], 1);   // 5 over 5 units
    // With nothing to spread the result still has one entry per line, all of them exactly zero.
    EXPECT_EQ(OrcRepartirIndirectos(linhas, 0, 100, 2), std::vector<double>(3, 0.0));
}

// A line of one unit at a unit cost, VAT 23 % not included.
TOrcLinha linhaSimples(double custoUn, double kBase, double kExtra = 0) {
    // IvaCompra is left at its default, as for a line without an article, so no VAT is taken out
    // of the cost unless a case sets it.
    TOrcLinha l;
    l.Doc.Qtd = 1;
    l.Doc.Iva = kIva23;
    l.Doc.CustoUn = custoUn;
    l.KBase = kBase;
    l.KExtra = kExtra;
    return l;
}

// One rule per case, each on a line built for it, so that a failure names the rule that broke.
TEST(OrcCalculo, RegrasSimples) {
    std::vector<TDocIvaRow> ivas = {{kIva23, 23, false}, {kIva23Incluido, 23, true}};
    // The lookup is built from the address of `ivas`, which therefore has to stay alive as long as
    // the cases run.
    const TDocIvaLookup lookup = IvaLookup(&ivas);
    // Takes the line by value and returns the changed copy, so that a case can look at the price,
    // the V_ values or the flag.
    const auto preco = [](TOrcLinha l, int tipo, TOrcCabecalho c = {}) {
        TDocCalcConfig cfg;
        cfg.LucroTipo = tipo;
        OrcCalcPreco(l, c, cfg);
        return l;
    };
    // The five sale prices, the purchase price and the cost all differ, so the result shows which
    // one was taken. The typed 99 must never survive: a column that matches no price leaves the
    // calculated 10 + 20 % = 12.
    const auto forcado = [&](int coluna) {
        TOrcLinha l = linhaSimples(10, 20);
        l.PCompra = 7;
        l.PCusto = 8;
        l.PVP = {11, 12, 13, 14, 15};
        l.Doc.Preco = 99;
        TOrcCabecalho c;
        c.ForcarPreco = true;
        c.PrecoVenda = coluna;
        return preco(l, cfgTMFraca, c);
    };
    // The purchase cost of 123 contains 23 % VAT. Taken out, it leaves 100 and a profit of 150 -
    // 100 = 50; with LucroIgnoraIva the 123 counts in full and the profit is 27.
    const auto lucro = [&](bool ignoraIva) {
        TOrcLinha l = linhaSimples(123, 0);
        l.IvaCompra = kIva23Incluido;
        l.ForcarPV = true;
        l.Doc.Preco = 150;
        TDocCalcConfig cfg;
        cfg.LucroIgnoraIva = ignoraIva;
        OrcCalcLinha(l, {}, cfg, lookup);
        return l.Doc.LucroValor;
    };
    // Gives the percentage of a category when the stored direct cost may be zero, where a plain
    // division would fail.
    const auto cp = [&](double c, double directo) {
        TOrcLinha l = linhaSimples(0, 0);
        l.C[kMat] = c;
        l.CustoDirecto = directo;
        OrcCalcLinha(l, {}, TDocCalcConfig{}, lookup);
        return l.CP[kMat];
    };
    struct Caso {
        const char* regra;
        std::function<double()> valor;
        double esperado;
    };
    // Two margins combine on what the first leaves over: 100 - 90 x 0.9 = 19. The same 19 gives
    // three prices for a cost of 100: 119 over the cost, 100 / 0.81 = 123.46 over the price, and
    // 1900 as a coefficient. Categories outside 0 to 4, and Null, fall into 4.
    const Caso casos[] = {
        {"k de 10 e 10", [] { return MargemCombinada(10, 10); }, 19},
        {"K_Extra 0 ignorado", [] { return MargemCombinada(20, 0); }, 20},
        {"K_Extra negativo ignorado", [] { return MargemCombinada(20, -5); }, 20},
        {"sobre o custo", [&] { return preco(linhaSimples(100, 10, 10), cfgTMFraca).Doc.Preco; }, 119},
        // 3.50 x 1.15 is 4.025 on paper: a cent up.
        {"3.50 a 15 % sobre o custo", [&] { return preco(linhaSimples(3.5, 15), cfgTMFraca).Doc.Preco; },
         4.03},
        {"sobre o preço", [&] { return preco(linhaSimples(100, 10, 10), cfgTMForte).Doc.Preco; }, 123.46},
        {"coeficiente", [&] { return preco(linhaSimples(100, 10, 10), cfgTMCoeficiente).Doc.Preco; }, 1900},
        {"k ≥ 100 sobre o preço: preço 0",
         [&] {
             // A margin of 100 % over the price would divide by zero, so the price is set to 0.
             // The old price of 5 shows that it is really written and not just left alone.
             TOrcLinha l = linhaSimples(100, 100);
             l.Doc.Preco = 5;
             return preco(l, cfgTMForte).Doc.Preco;
         },
         0},
        {"k ≥ 100 sobre o preço: V_ 0",
         [&] {
             // The sale value of a category must follow the price to 0; it starts at 9 so that a
             // value left over would be seen.
             TOrcLinha l = linhaSimples(100, 100);
             l.C[kMao] = 40;
             l.V[kMao] = 9;
             return preco(l, cfgTMForte).V[kMao];
         },
         0},
        {"sem quantidade o preço fica",
         [&] {
             // With no quantity nothing is priced: the 7 stays where cost and margin would give
             // 120.
             TOrcLinha l = linhaSimples(100, 20);
             l.Doc.Qtd = 0;
             l.Doc.Preco = 7;
             return preco(l, cfgTMFraca).Doc.Preco;
         },
         7},
        {"k 0: preço = custo unitário",
         [&] {
             // The unit cost is the line's own cost plus the extra one, 10 + 2.5, and without a
             // margin it becomes the price.
             TOrcLinha l = linhaSimples(10, 0);
             l.CustoExtra = 2.5;
             return preco(l, cfgTMFraca).Doc.Preco;
         },
         12.5},
        {"k 0: V_ como estavam",
         [&] {
             // Without a margin the V_ values are not recalculated: the 9 remains and is not
             // replaced by the cost of 4.
             TOrcLinha l = linhaSimples(10, 0);
             l.C[kMat] = 4;
             l.V[kMat] = 9;
             return preco(l, cfgTMFraca).V[kMat];
         },
         9},
        {"PRECO_VENDA 3", [&] { return forcado(3).Doc.Preco; }, 13},
        {"PRECO_VENDA 3 marca", [&] { return double(forcado(3).ForcarPV); }, 1},
        {"PRECO_VENDA 7 só marca: o preço vem do custo", [&] { return forcado(7).Doc.Preco; }, 12},
        {"PRECO_VENDA 7 marca", [&] { return double(forcado(7).ForcarPV); }, 1},
        {"PRECO_VENDA -2", [&] { return forcado(-2).Doc.Preco; }, 7},
        {"PRECO_VENDA -1", [&] { return forcado(-1).Doc.Preco; }, 8},
        {"TIPO_CODIGO 0", [] { return double(CategoriaCusto(0)); }, 0},
        {"TIPO_CODIGO 1", [] { return double(CategoriaCusto(1)); }, 1},
        {"TIPO_CODIGO 2", [] { return double(CategoriaCusto(2)); }, 2},
        {"TIPO_CODIGO 3", [] { return double(CategoriaCusto(3)); }, 3},
        {"TIPO_CODIGO 4", [] { return double(CategoriaCusto(4)); }, 4},
        {"TIPO_CODIGO 9", [] { return double(CategoriaCusto(9)); }, 4},
        {"TIPO_CODIGO Null", [] { return double(CategoriaCusto(std::nullopt)); }, 4},
        {"CP_ com Custo_Directo 0", [&] { return cp(30, 0); }, 100},
        {"CP_ sem custos", [&] { return cp(0, 0); }, 0},
        {"IVA de compra incluído sai do custo", [&] { return lucro(false); }, 50},
        {"LUCRO_IGNORA_IVA", [&] { return lucro(true); }, 27},
        {"sem artigo não há IVA de compra",
         [&] {
             TOrcLinha l = linhaSimples(123, 0);
             l.ForcarPV = true;
             l.Doc.Preco = 150;
             OrcCalcLinha(l, {}, TDocCalcConfig{}, lookup);
             return l.Doc.LucroValor;
         },
         27},
        {"Custo_Un e Custo_Extra no custo directo",
         [&] {
             // Without any cost rows the direct cost still comes from the line itself: 5 x (2 + 1)
             // = 15. The null pointer stands for a budget without indirect costs.
             std::vector<TOrcLinha> v = {linhaSimples(2, 0)};
             v[0].Doc.Qtd = 5;
             v[0].CustoExtra = 1;
             std::vector<TOrcCusto> nenhum;
             return OrcCalcDocumento(v, nenhum, nullptr, &ivas, {}, TDocCalcConfig{}).Custos.TCustoDirecto;
         },
         15},
    };
    for (const Caso& c : casos) EXPECT_CENT(c.valor(), c.esperado) << c.regra;
}

// The three conditions under which the engine must return false and leave the tables as they are:
// no lines, a calculation already under way, and lines that are read-only.
TEST(OrcCalculo, NadaEnquantoTrabalhaEmLinhasSoDeLeituraOuVazias) {
    Orcamento vazio;
    EXPECT_FALSE(vazio.calc->CalcularDocLinhas(true));
    EXPECT_FALSE(vazio.calc->CalcularDocLinhasCI());

    Orcamento o;
    o.tresLinhas();
    // Raised by hand to imitate a call from within the engine's own writes. It has to come down
    // again, or the read-only case below would be refused for the wrong reason.
    ++o.working;
    EXPECT_FALSE(o.calc->CalcularDocLinhas(true));
    EXPECT_FALSE(o.calc->UpdateCustosDaLinha(1));
    --o.working;
    o.linhas.setReadOnly(true);
    EXPECT_FALSE(o.calc->CalcularDocLinhas(true));
    // Neither refused call may have written a total or a price.
    EXPECT_EQ(o.m("TOTAL"), 0);
    EXPECT_EQ(o.linha(1, "Preco"), 0);
}

// ---- the editor's step against a complete recalculation from scratch

// The typed values of the tables as plain values, the cost rows in line order.
void lerEntradas(Orcamento& o, std::vector<TOrcLinha>& linhas, std::vector<TOrcCusto>& custos) {
    // The vectors are emptied first so that a caller may pass used ones.
    linhas.clear();
    custos.clear();
    for (o.linhas.first(); !o.linhas.eof(); o.linhas.next()) {
        TOrcLinha l;
        l.Linha = o.linhas.value("Linha").toInt();
        l.Doc.Qtd = o.linhas.value("Qtd").toDouble();
        l.Doc.Iva = o.linhas.value("Iva").toInt();
        l.Doc.CustoUn = o.linhas.value("Custo_Un").toDouble();
        // The price is an input as well: it stands unchanged on a line that is forced or has no
        // quantity.
        l.Doc.Preco = o.linhas.value("Preco").toDouble();
        l.KBase = o.linhas.value("K_Base").toDouble();
        l.KExtra = o.linhas.value("K_Extra").toDouble();
        l.CustoExtra = o.linhas.value("Custo_Extra").toDouble();
        l.ForcarPV = o.linhas.value("ForcarPV").toBool();
        linhas.push_back(l);
    }
    for (o.custos.first(); !o.custos.eof(); o.custos.next()) {
        TOrcCusto r;
        r.RefLinha = o.custos.value("Ref_linha").toInt();
        if (!o.custos.value("TIPO_CODIGO").isNull()) r.TipoCodigo = o.custos.value("TIPO_CODIGO").toInt();
        r.IndexarQtd = o.custos.value("Indexar_Qtd").toBool();
        r.Doc.Qtd = o.custos.value("Qtd").toDouble();
        r.Doc.Preco = o.custos.value("Preco").toDouble();
        r.Doc.Iva = o.custos.value("Iva").toInt();
        custos.push_back(r);
    }
}

// Makes random edits and after each one compares the totals kept by the editor's partial step with
// a calculation from nothing but the typed values. It would catch drift that builds up when totals
// are adjusted by differences.
TEST(OrcCalculo, PassoDoEditorIgualAoRecalculoCompleto) {
    Orcamento o;
    // The fixed seed repeats the same run of edits, so a failing step can be reproduced with the
    // same standard library.
    std::mt19937 rng(157);
    const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const auto centimos = [&](int a, int b) { return entre(a, b) / 100.0; };
    // The ranges take in the edge cases on purpose: zero quantities, zero and negative extra
    // margins, about one forced price in ten lines, and lines without cost rows.
    for (int i = 0; i < 300; ++i) {
        LinhaDada s{centimos(0, 2000), double(entre(0, 40)), double(entre(-5, 15)), centimos(0, 900),
                    centimos(0, 300), entre(0, 9) == 0, centimos(0, 9000)};
        const int linha = o.addLinha(s);
        for (int k = entre(0, 5); k > 0; --k) {
            // -1 stands for a Null category and 5 is turned into 9, a code outside the known ones;
            // both must end up among the others.
            const int tipo = entre(-1, 5);
            o.addCusto(o.custos, {linha, tipo < 0 ? std::nullopt : std::optional<int>(tipo == 5 ? 9 : tipo),
                                  entre(0, 1) == 1, centimos(1, 5000), centimos(1, 20000)});
        }
    }
    ASSERT_TRUE(o.calc->CalcularDocLinhas(true));

    TDocCalcConfig cfg;
    std::vector<TDocIvaRow> ivas = {{kIva23, 23, false}, {kIva23Incluido, 23, true}};
    // Returns false at the first total that differs, after reporting it, so that the caller can
    // stop there. Carrying on would only repeat the same difference at every later step.
    const auto confere = [&](int passo) {
        std::vector<TOrcLinha> linhas;
        std::vector<TOrcCusto> custos;
        lerEntradas(o, linhas, custos);
        // The default header carries no final discount, matching the master set up in the struct.
        // The indirect costs are left out, as none are added in this test.
        const TOrcTotais t = OrcCalcDocumento(linhas, custos, nullptr, &ivas, {}, cfg);
        const std::pair<const char*, double> campos[] = {
            {"TOTAL", t.Master.TOTAL},
            {"T_LIQUIDO", t.Master.T_LIQUIDO},
            {"T_IVA", t.Master.T_IVA},
            {"T_CUSTO", t.Master.T_CUSTO},
            {"T_LUCRO", t.Master.T_LUCRO},
            {"T_ILIQUIDO", t.Master.T_ILIQUIDO},
            {"T_CUSTO_DIRECTO", t.Custos.TCustoDirecto},
            {"CT_MATERIAIS", t.Custos.CT[0]},
            {"CT_MAO_OBRA", t.Custos.CT[1]},
            {"CT_EQUIPAMENTOS", t.Custos.CT[2]},
            {"CT_SUB_EMPREITADAS", t.Custos.CT[3]},
            {"CT_OUTROS", t.Custos.CT[4]},
            {"VT_MATERIAIS", t.Custos.VT[0]},
            {"VT_OUTROS", t.Custos.VT[4]},
        };
        for (auto [campo, esperado] : campos) {
            EXPECT_CENT(o.m(campo), esperado) << campo << " after step " << passo;
            if (std::abs(o.m(campo) - esperado) >= 0.005) return false;
        }
        return true;
    };
    // Step -1 is the state before any edit; a failure here lies in the full calculation and not in
    // the partial steps.
    ASSERT_TRUE(confere(-1));

    o.alheias = 0;
    for (int passo = 0; passo < 200; ++passo) {
        // 0 to 2 change a cost row, 3 a line's quantity, 4 a margin, and 5 deletes the line's cost
        // rows. Once no cost rows are left, 0 to 2 go to the other branch and change a margin.
        const int accao = entre(0, 5);
        if (accao <= 2 && !o.custos.isEmpty()) {
            // A cost row's price, quantity or category, posted as the editor's grid does.
            o.custos.setRecNo(entre(0, o.custos.recordCount() - 1));
            // The owner line is read before the edit, since it is the one to be recalculated
            // afterwards.
            const int ref = o.custos.value("Ref_linha").toInt();
            o.custos.edit();
            if (accao == 0)
                o.custos.setValue("Preco", centimos(1, 20000));
            else if (accao == 1)
                o.custos.setValue("Qtd", centimos(0, 5000));
            else
                o.custos.setValue("TIPO_CODIGO", entre(0, 4));
            o.custos.post();
            // Read after the post, because the test's own edit is rightly counted as foreign; only
            // the engine's writes must add nothing.
            const int antes = o.alheias;
            ASSERT_TRUE(o.calc->UpdateCustosDaLinha(ref));
            EXPECT_EQ(o.alheias, antes);
        } else {
            o.linhas.setRecNo(entre(0, o.linhas.recordCount() - 1));
            const int linha = o.linhas.value("Linha").toInt();
            if (accao == 5) {
                const int antes = o.alheias;
                // No update is called after this: the deletion has to bring the line and the
                // totals up to date by itself, which the check at the end of the step verifies.
                o.calc->DeleteCustosDaLinha(linha);
                EXPECT_EQ(o.alheias, antes);
            } else {
                o.linhas.edit();
                if (accao == 3)
                    o.linhas.setValue("Qtd", centimos(0, 2000));
                else
                    o.linhas.setValue(entre(0, 1) ? "K_Base" : "K_Extra", double(entre(-5, 40)));
                o.linhas.post();
                const int antes = o.alheias;
                // -1 is passed after a change to the current line itself, where the other branch
                // passes the number of a cost row's owner.
                ASSERT_TRUE(o.calc->UpdateCustosDaLinha(-1));
                EXPECT_EQ(o.alheias, antes);
                EXPECT_EQ(o.linhas.value("Linha").toInt(), linha) << "the editor's cursor moved";
            }
        }
        // Checked after every step and not just at the end, so that the first edit to go wrong is
        // the one reported.
        ASSERT_TRUE(confere(passo));
    }

    // The memory tables' complete recalculation agrees with the pure one.
    ASSERT_TRUE(o.calc->CalcularDocLinhas(true));
    // 200 is the label after the last step, 199, and marks the final full calculation in a
    // message.
    ASSERT_TRUE(confere(200));
}

} // namespace
