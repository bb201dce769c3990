// Spreadsheet rows into the lines of a new budget, without a window: the sheet is built
// here with its rows marked as the window's buttons mark them, and the editor's code
// resolution is a stub that notes the codes.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "budgets/engine/OrcCapitulos.h"
#include "budgets/engine/OrcImportar.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Spreadsheet.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <new>

using namespace kv;

namespace {

// Runs an import from end to end in memory: folha builds the sheet and its marks, imp turns them
// into lines of doc, and linhas and paisCoerentes read those lines back from t->MemLinhas. The
// document is a new one in edit, since the import refuses a budget that is not being changed.
struct OrcImportarTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    TImportOrcLinhas imp;
    // The codes handed to ResolverCodigo, in order and with repeats, so a test can tell how often
    // and for which rows it was called.
    QStringList resolvidos;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                                       "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n")));
        RegistarOrcamentos();
        // Owned by the fixture and deleted in TearDown. It is opened before doc is bound to it.
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        // Type and series are set before the master is filtered and the new document asked for, as
        // both steps work for the series chosen here.
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        // Leaves the master in insert, which both the client set below and the import need.
        ASSERT_TRUE(doc->NovoDocumento(true));
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        imp.Documento = doc.get();
        // Answers false, as for a code that was not resolved; the line then keeps what the sheet
        // gave it.
        imp.ResolverCodigo = [this](const QString& codigo) {
            resolvidos << codigo;
            return false;
        };
    }
    void TearDown() override {
        // The document is bound to the tables, so it goes before them.
        doc.reset();
        delete t;
    }

    // One sheet row as the cases write it: the mark is one of the im constants, and the cells run
    // from column A rightwards.
    struct Linha {
        int marca; // 0: none
        QVariantList celulas;
    };
    // The rows from the sheet's first, their cells from column A; the marks beside.
    static Sheet folha(const QList<Linha>& linhas, QHash<int, int>& marcas) {
        Sheet s;
        marcas.clear();
        for (int r = 0; r < linhas.size(); ++r) {
            // Rows and columns count from zero here, so {"Muros", "2.1"} as the first row fills A1
            // and B1. A short row leaves its further cells unset.
            for (int c = 0; c < linhas[r].celulas.size(); ++c) s.setCell(r, c, linhas[r].celulas[c]);
            // An unmarked row gets no key at all, rather than a key with the value 0.
            if (linhas[r].marca) marcas.insert(r, linhas[r].marca);
        }
        return s;
    }
    // A line put in without the import. Its prefix stays blank, which is why these lines show as
    // "|001||N|Antes|" in the expected lists.
    void existente(const QString& capitulo, const QString& descricao) {
        MemTable* l = t->MemLinhas;
        l->append();
        l->setValue("CAPITULO", capitulo);
        l->setValue("Descricao", descricao);
        l->post();
    }
    // Each line as "prefix|code|parent code|has lines|description|summary".
    QStringList linhas() const {
        QStringList out;
        // Lines come out in the order of the table's current index, so callers set one first when
        // they want them by code. The cursor is left past the end.
        MemTable* l = t->MemLinhas;
        for (l->first(); !l->eof(); l->next())
            out << QStringList({l->value("PREFIXO_CAPITULO").toString(), l->value("CAPITULO").toString(),
                                l->value("PARENT_CAPITULO").toString(),
                                l->value("TEM_LINHAS").toBool() ? "S" : "N", l->value("Descricao").toString(),
                                l->value("Sumario").toString()})
                       .join(QLatin1Char('|'));
        return out;
    }
    // Every line's PARENT_LINHA is the Linha of the line of its parent code and prefix.
    void paisCoerentes() const {
        MemTable* l = t->MemLinhas;
        // Two passes, because a parent may come after its children in the table: the first notes
        // the Linha of each prefix and code, the second compares.
        QHash<QString, int> porCodigo;
        for (l->first(); !l->eof(); l->next())
            porCodigo.insert(l->value("PREFIXO_CAPITULO").toString() + "|" + l->value("CAPITULO").toString(),
                             l->value("Linha").toInt());
        for (l->first(); !l->eof(); l->next()) {
            const QString pai = l->value("PARENT_CAPITULO").toString();
            // -1 stands both for a line without a parent code and for one whose parent has no line
            // in the same prefix. C|002.02 has parent code 002, but 002 exists only under E, so -1
            // is expected.
            const int esperado =
                pai.isEmpty() ? -1 : porCodigo.value(l->value("PREFIXO_CAPITULO").toString() + "|" + pai, -1);
            EXPECT_EQ(l->value("PARENT_LINHA").toInt(), esperado)
                << l->value("CAPITULO").toString().toStdString();
        }
    }
};

TEST_F(OrcImportarTest, MarksOpenChaptersAndAddTextAndUnmarkedRowsContinueTheCodes) {
    const QString descricao = QStringLiteral("Descrição=A");
    // In the chapters case, Fundações opens 001, Escavação becomes 001.01 and the unmarked Betão
    // continues as 001.02. Estrutura opens 002, followed by 002.01 and 002.02; the ignored row
    // uses up no number, so Lajes is 002.03. A chapter cell overrides this: "2.1" gives 002.01
    // with either chapter mark or with none.
    const struct {
        const char* caso;
        QStringList existentes; // codes already in the budget, described "Antes"
        // Each link is a field's caption and a column letter: "Capítulo=B" takes the chapter from
        // the row's second cell.
        QStringList ligacoes;
        // Used for rows with no prefix cell of their own; left empty, the lines get A. Numbering
        // looks beyond the prefix: with a blank-prefixed 001 in the budget, the first row under B
        // becomes 002.
        QString prefixo;
        // Decides the fate of a row whose linked cells are empty. With the description linked to
        // A, {"", "fora"} counts as empty although B has text: it is skipped when true and gives a
        // bare 001 when false.
        bool ignorarVazias;
        QList<Linha> linhas;
        // Text rows add no line of their own. A summary row takes its text from the summary's
        // column if one is linked, otherwise from the description's, and joins it with a line
        // break. With no imported line before it, it is dropped and the budget's existing 001
        // stays untouched.
        QStringList esperadas;
    } casos[] = {
        {"descrição a mais",
         {},
         {descricao},
         {},
         true,
         {{0, {"Betão"}}, {0, {"Aço"}}, {imSoDescricao, {"em varão"}}},
         {"A|001||N|Betão|", "A|002||N|Aço\r\nem varão|"}},
        {"capítulos e sub-capítulos",
         {},
         {descricao},
         {},
         true,
         {{imCapitulo, {"Fundações"}},
          {imSubCapitulo, {"Escavação"}},
          {0, {"Betão"}},
          {imCapitulo, {"Estrutura"}},
          {imSubCapitulo, {"Pilares"}},
          {0, {"Vigas"}},
          {imIgnorar, {"x"}},
          {0, {"Lajes"}}},
         {"A|001||S|Fundações|", "A|001.01|001|N|Escavação|", "A|001.02|001|N|Betão|", "A|002||S|Estrutura|",
          "A|002.01|002|N|Pilares|", "A|002.02|002|N|Vigas|", "A|002.03|002|N|Lajes|"}},
        {"capítulo da célula, sem marca",
         {},
         {descricao, "Capítulo=B"},
         {},
         true,
         {{0, {"Muros", "2.1"}}},
         {"A|002.01|002|N|Muros|"}},
        {"capítulo da célula, marca 4",
         {},
         {descricao, "Capítulo=B"},
         {},
         true,
         {{imCapitulo, {"Muros", "2.1"}}},
         {"A|002.01|002|N|Muros|"}},
        {"capítulo da célula, marca 3",
         {},
         {descricao, "Capítulo=B"},
         {},
         true,
         {{imSubCapitulo, {"Muros", "2.1"}}},
         {"A|002.01|002|N|Muros|"}},
        {"prefixo das definições",
         {"001"},
         {descricao},
         "B",
         true,
         {{0, {"Pintura"}}},
         {"|001||N|Antes|", "B|002||N|Pintura|"}},
        {"prefixo da célula e sub-capítulo no prefixo",
         {"001"},
         {descricao, "Prefixo do Capítulo=B"},
         "C",
         true,
         {{imCapitulo, {"Redes", "E"}}, {imSubCapitulo, {"Águas", "E"}}, {0, {"Esgotos"}}},
         // The unmarked row continues after the last code, in the settings' prefix,
         // where 002 has no line.
         {"|001||N|Antes|", "C|002.02|002|N|Esgotos|", "E|002||S|Redes|", "E|002.01|002|N|Águas|"}},
        {"só sumário sem ligação ao sumário",
         {},
         {descricao},
         {},
         true,
         {{0, {"Terras"}}, {imSoSumario, {"Inclui transporte"}}, {imSoSumario, {"e licenças"}}},
         {"A|001||N|Terras|Inclui transporte\r\ne licenças"}},
        {"só sumário com ligação ao sumário",
         {},
         {descricao, "Sumário=B"},
         {},
         true,
         {{0, {"Terras", "Geral"}}, {imSoSumario, {"ignorada", "Inclui transporte"}}},
         {"A|001||N|Terras|Geral\r\nInclui transporte"}},
        {"células vazias ignoradas", {}, {descricao}, {}, true, {{0, {"", "fora"}}}, {}},
        {"células vazias sem ignorar", {}, {descricao}, {}, false, {{0, {"", "fora"}}}, {"A|001||N||"}},
        {"marca 5 na primeira linha",
         {"001"},
         {descricao},
         {},
         true,
         {{imSoDescricao, {"nada"}}, {imSoSumario, {"nada"}}},
         {"|001||N|Antes|"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The same document serves all the cases, so its lines are emptied before each.
        doc->LimparTblMemDocLinhas();
        for (const QString& codigo : c.existentes) existente(codigo, QStringLiteral("Antes"));
        // Fresh settings each time, so that no link or prefix of the previous case stays behind.
        imp.Settings = TImportFromExcelSettings();
        imp.Settings.Items = c.ligacoes;
        imp.Settings.user1C = c.prefixo;
        imp.Settings.ignoraLinhasVazias = c.ignorarVazias;
        QHash<int, int> marcas;
        const Sheet s = folha(c.linhas, marcas);
        // True even when no line comes in, as in the case of empty cells ignored: an import with
        // nothing to add is not a failure.
        ASSERT_TRUE(imp.ImportarLinhas(s, marcas));
        EXPECT_EQ(imp.ErrorCount, 0);
        // Ordered by code, as the editor shows them.
        t->MemLinhas->setIndexFieldNames(QStringLiteral("PREFIXO_CAPITULO;CAPITULO;Linha"));
        EXPECT_EQ(linhas(), c.esperadas);
        // The index is dropped again so that the next case's import does not run on a sorted
        // table.
        t->MemLinhas->setIndexFieldNames(QString());
        paisCoerentes();
        EXPECT_FALSE(t->MemLinhas->controlsDisabled());
    }
    // None of these cases links the code column, so the resolver must never have been asked.
    EXPECT_TRUE(resolvidos.isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// A sheet numbered as people number (1, 1.1, 1.2, 2, 2.1, rows without a chapter) takes the
// editor's form: in order, never repeating a code a line has, and a line edited later keeps
// its code, prefix and parent.
TEST_F(OrcImportarTest, SheetCodesTakeTheEditorsFormAndAreNeverRepeated) {
    // "1.1" becomes 001.01. The two blank chapters after "2.1" continue as 002.02 and 002.03. In
    // "2,10" the comma separates like a point and the 10 stays ten, giving 002.10 and not 002.01.
    const QList<Linha> folhaNumerada = {{0, {"Fundações", "1"}}, {0, {"Escavação", "1.1"}},
                                        {0, {"Aterro", "1.2"}},  {0, {"Estrutura", "2"}},
                                        {0, {"Pilares", "2.1"}}, {0, {"Vigas", ""}},
                                        {0, {"Lajes", ""}},      {0, {"Cobertura", "2,10"}}};
    // In the second case 001 and 001.01 are taken. Fundações, written 1, moves to 002; Escavação,
    // written 1.1, follows its chapter to 002.01; Aterro repeats 1.1 and gets the next free code,
    // 002.02.
    const struct {
        const char* caso;
        QStringList existentes; // lines typed before, in the editor's prefix
        QList<Linha> linhas;
        QStringList esperadas;
    } casos[] = {
        {"orçamento vazio",
         {},
         folhaNumerada,
         {"A|001||S|Fundações|", "A|001.01|001|N|Escavação|", "A|001.02|001|N|Aterro|", "A|002||S|Estrutura|",
          "A|002.01|002|N|Pilares|", "A|002.02|002|N|Vigas|", "A|002.03|002|N|Lajes|",
          "A|002.10|002|N|Cobertura|"}},
        {"capítulo já escrito no orçamento",
         {"001", "001.01"},
         {{0, {"Fundações", "1"}}, {0, {"Escavação", "1.1"}}, {0, {"Aterro", "1.1"}}},
         {"A|001||S|Antes|", "A|001.01||N|Antes|", "A|002||S|Fundações|", "A|002.01|002|N|Escavação|",
          "A|002.02|002|N|Aterro|"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        doc->LimparTblMemDocLinhas();
        MemTable* l = t->MemLinhas;
        for (const QString& codigo : c.existentes) {
            l->append();
            // The prefix the import uses when none is set. With it these codes clash with the
            // sheet's, which is what the case is about.
            l->setValue("PREFIXO_CAPITULO", QStringLiteral("A"));
            l->setValue("CAPITULO", codigo);
            l->setValue("Descricao", QStringLiteral("Antes"));
            // Set by hand because these lines do not pass through the import: 001 has a line below
            // it when 001.01 is there too. No parent code is written, so 001.01 is expected with
            // an empty one.
            l->setValue("TEM_LINHAS", codigo == QLatin1String("001") && c.existentes.size() > 1);
            l->post();
        }
        imp.Settings = TImportFromExcelSettings();
        imp.Settings.Items = QStringList{QStringLiteral("Descrição=A"), QStringLiteral("Capítulo=B")};
        imp.Settings.ignoraLinhasVazias = true;
        QHash<int, int> marcas;
        const Sheet s = folha(c.linhas, marcas);
        ASSERT_TRUE(imp.ImportarLinhas(s, marcas));
        EXPECT_EQ(imp.ErrorCount, 0);
        l->setIndexFieldNames(QStringLiteral("PREFIXO_CAPITULO;CAPITULO;Linha"));
        EXPECT_EQ(linhas(), c.esperadas);
        // What the editor does to a line it posts leaves each as it is.
        for (l->first(); !l->eof(); l->next())
            EXPECT_EQ(ForcarCapituloMestre(l->value("CAPITULO").toString()), l->value("CAPITULO").toString());
        l->setIndexFieldNames(QString());
        paisCoerentes();
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(OrcImportarTest, CodesPricesAndTheBudgetsStateDecideWhatComesInAndWhatStays) {
    QHash<int, int> marcas;
    // One article row and one summary row. The second belongs to the line of the first, so the two
    // give a single line.
    const Sheet s =
        folha({{0, {"P100", "Cimento", 4, 12.5}}, {imSoSumario, {"", "Entregue em obra"}}}, marcas);
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Descrição=B"),
                          QStringLiteral("Quantidade=C"), QStringLiteral("Preço=D")};
    ASSERT_TRUE(imp.ImportarLinhas(s, marcas));
    // The summary row's code cell is empty and must not reach the resolver.
    EXPECT_EQ(resolvidos, QStringList{QStringLiteral("P100")}) << "once, as if typed";
    MemTable* l = t->MemLinhas;
    ASSERT_EQ(l->recordCount(), 1);
    l->first();
    // A price from the sheet marks the line as having a forced price; the recalculation below
    // relies on that mark.
    EXPECT_TRUE(l->value("ForcarPV").toBool());
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 4);
    EXPECT_EQ(l->value("Sumario").toString(), QStringLiteral("Entregue em obra"));
    // Asks for the complete recalculation, the one that could replace the sheet's price. The
    // cursor is put back on the line afterwards before its values are read.
    doc->CalcularDocLinhas(true);
    l->first();
    EXPECT_DOUBLE_EQ(l->value("Preco").toDouble(), 12.5)
        << "the forced price outlives a complete recalculation";
    // 4 units at 12.5.
    EXPECT_DOUBLE_EQ(l->value("Total").toDouble(), 50);

    // Saved and read again, the summary is there.
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    const QVariant numero = t->Master->value(QStringLiteral("NUMERO"));
    // Checks the stored rows and not the table in memory. The row had no chapter, so its line was
    // numbered 001.
    EXPECT_EQ(kvtest::rows(db(),
                           QStringLiteral("SELECT CAPITULO || '|' || SUMARIO || '|' || FORCAR_PV FROM "
                                          "ORCAMENTOS_LINHAS WHERE TIPO_DOC = 'OR' AND NUMERO = :N"),
                           {{QStringLiteral("N"), numero}}),
              QStringList{QStringLiteral("001|Entregue em obra|1")});
    FibDataSet* m = t->Master;
    // Read while the budget is still open, since the parameters below need it after the close.
    const QVariant ano = m->value(QStringLiteral("ANO"));
    m->cancel();
    m->close();
    // The five values that pick out one version of one budget. Reopening by them and calling
    // LoadLinhas fills the lines from the database, so the summary found next is the saved one.
    for (const auto& [p, v] : {std::pair<const char*, QVariant>{"TIPO_DOC", QStringLiteral("OR")},
                               {"SERIE", QStringLiteral("A")},
                               {"NUMERO", numero},
                               {"ANO", ano},
                               {"VERSAO", QStringLiteral("A")}})
        m->setParam(QString::fromLatin1(p), v);
    m->open();
    doc->LoadLinhas();
    l->first();
    EXPECT_EQ(l->value("Sumario").toString(), QStringLiteral("Entregue em obra"));

    // A budget not being changed takes nothing.
    if (t->Master->isEditing()) t->Master->cancel();
    // Emptied so that the last check speaks of the refused import alone.
    resolvidos.clear();
    const int antes = l->recordCount();
    // The same sheet that came in before is now refused. The resolver is not called either, so the
    // refusal comes before any row is worked on.
    EXPECT_FALSE(imp.ImportarLinhas(s, marcas));
    EXPECT_EQ(l->recordCount(), antes);
    EXPECT_TRUE(resolvidos.isEmpty());
}

// A budget's quantities and descriptions from text cells: read as typed into the line,
// or the row reported with its row and column; the lines read are there.
TEST_F(OrcImportarTest, TextCellsAreReadAsTypedOrReportedWithTheirCell) {
    // A point or a comma can be the decimal mark: "1,234.5" and "1.234,5" both give 1234.5, and
    // "-2,5" gives -2.5. Exponents are read, while letters inside a number, a currency sign, NaN
    // and inf are refused rather than read in part or as zero.
    const struct {
        const char* texto;
        QVariant qtd; // invalid: refused
    } casos[] = {
        {"1e3", 1000.0}, {"1.5E2", 150.0}, {"12abc3", {}}, {"1,234.5", 1234.5}, {"abc", {}},
        {"NaN", {}},     {"inf", {}},      {"-2,5", -2.5}, {"1.234,5", 1234.5}, {"3 €", {}},
    };
    QList<Linha> linhasFolha;
    // The same text goes in as description and as quantity, so each line that comes in says which
    // case it was.
    for (const auto& c : casos)
        linhasFolha << Linha{0, {QString::fromUtf8(c.texto), QString::fromUtf8(c.texto)}};
    // A description longer than the budget's lines hold (1,024 characters).
    linhasFolha << Linha{0, {QString(3000, QLatin1Char('d')), QStringLiteral("1")}};
    QHash<int, int> marcas;
    const Sheet s = folha(linhasFolha, marcas);
    imp.Settings.Items = {QStringLiteral("Descrição=A"), QStringLiteral("Quantidade=B")};
    // Refused rows do not make the import fail: it returns true and leaves the refusals in Erros
    // and ErrorCount.
    ASSERT_TRUE(imp.ImportarLinhas(s, marcas));
    QStringList lidas, recusas;
    // Sheet rows are reported counting from 1: "12abc3" has index 2 and is expected as "Linha 3,
    // coluna B: ".
    for (int r = 0; r < int(std::size(casos)); ++r) {
        if (casos[r].qtd.isValid())
            lidas << QStringLiteral("%1=%2")
                         .arg(QString::fromUtf8(casos[r].texto))
                         .arg(casos[r].qtd.toDouble());
        else
            recusas << QStringLiteral("Linha %1, coluna B: ").arg(r + 1);
    }
    // The long description follows the ten cases, hence row 11. Its quantity is a good 1, so the
    // fault reported is column A's. It is added last because the refusals are compared in row
    // order.
    recusas << QStringLiteral(
        "Linha 11, coluna A: O texto de \"Descrição\" tem 3000 caracteres, mais do que os "
        "1024 que o campo guarda.");
    QStringList obtidas;
    MemTable* l = t->MemLinhas;
    for (l->first(); !l->eof(); l->next())
        obtidas
            << QStringLiteral("%1=%2").arg(l->value("Descricao").toString()).arg(l->value("Qtd").toDouble());
    EXPECT_EQ(obtidas, lidas);
    // Counts the lines that came in: five of the eleven rows, with six refused.
    EXPECT_EQ(imp.RecordCount, lidas.size());
    EXPECT_EQ(imp.ErrorCount, recusas.size());
    // Asserted, not just expected, because the loop below indexes Erros by the length of the other
    // list.
    ASSERT_EQ(imp.Erros.size(), recusas.size());
    // For the quantities the expected text stops after the cell, so the comparison is by
    // beginning; the wording of the reason is left open.
    for (int i = 0; i < recusas.size(); ++i)
        EXPECT_TRUE(imp.Erros[i].startsWith(recusas[i])) << imp.Erros[i].toStdString();
    paisCoerentes();
}

// A failure that is no row's own takes back every line the import added, the chapter
// below a line already there included.
TEST_F(OrcImportarTest, AFailureOfNoRowLeavesTheBudgetAsItWas) {
    existente(QStringLiteral("001"), QStringLiteral("Antes"));
    // Taken with the has-lines flag and the parent code in each string, so a trace left on 001 by
    // the chapter put below it would show, not just an extra line.
    const QStringList antes = linhas();
    QHash<int, int> marcas;
    // The first row goes in as 001.01, below the line already there. The other two have no chapter
    // cell and carry codes for the resolver.
    const Sheet s =
        folha({{0, {"Fundações", "", "001.01"}}, {0, {"Betão", "P100"}}, {0, {"Aço", "P200"}}}, marcas);
    imp.Settings.Items = {QStringLiteral("Descrição=A"), QStringLiteral("Código=B"),
                          QStringLiteral("Capítulo=C")};
    // P100 passes and P200 fails, so the failure strikes with lines already added and there is
    // something to take back. Running out of memory says nothing about the row being read, so it
    // must not end up as that row's error.
    imp.ResolverCodigo = [this](const QString& codigo) -> bool {
        resolvidos << codigo;
        if (codigo == QLatin1String("P200")) throw std::bad_alloc();
        return false;
    };
    // The exception does not reach the caller: the import answers false and tells the user in a
    // message.
    EXPECT_FALSE(imp.ImportarLinhas(s, marcas));
    // Both codes were asked for, which shows that the import got as far as the third row before it
    // stopped.
    EXPECT_EQ(resolvidos, QStringList({"P100", "P200"}));
    EXPECT_EQ(linhas(), antes);
    // The count goes back to zero along with the lines, although rows had been read before the
    // failure.
    EXPECT_EQ(imp.RecordCount, 0);
    EXPECT_EQ(texts,
              QStringList{QStringLiteral("A importação foi interrompida e nenhuma linha foi importada.\r"
                                         "Não há memória para a concluir.")});
    // The way out through a failure must also leave the controls enabled, or the lines on screen
    // would no longer follow the table.
    EXPECT_FALSE(t->MemLinhas->controlsDisabled());
}

} // namespace
