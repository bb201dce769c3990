// Line entry of a budget through its controller, as the editor drives it: chapter codes
// and prefixes, the two level moves, codes resolved on lines, cost details and indirect
// costs (composites expanded), a code not found, the entity check, a quantity formula, a
// free line linked to an article, deleting a chapter with everything under it, the VAT
// exemption reason, the keys' rules and a type that totals only on request.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <gtest/gtest.h>

using namespace kv;

// Named: the unity build puts the other budget tests' file-local names beside these.
namespace orc_entrada_teste {

// A wall (PAR) of 2 × cement at 5.00, 1 h labour at 12.00 and 0.5 h crane at 40.00, each
// at its own price and per unit of the line; P100 a plain article, F1 one measured by the
// formula A*B; VAT 1 normal, 2 exempt.
const char* const kEmpresa =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO, OBS) VALUES (2, 'Isento', 0, 0, 0, "
    "'Artigo 9.º');\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, IVA_ISENTO_ID = 2 WHERE FILIAL = '';\n"
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('CIM', 'Cimento', 0, 'KG');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('MO', 'Pedreiro', 1, 'H');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('GRUA', 'Grua', 2, 'H');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('PAR', 'Parede', 'M2');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('P100', 'Tijolo 30x20', 'UN');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, FORMULA_ID) VALUES ('F1', 'Pintura', 'M2', 'AB');\n"
    "INSERT INTO TAB_FORMULAS (ID, CODIGO, DESIGNACAO, VARIAVEIS, FORMULA) VALUES (1, 'AB', 'Área', '2', "
    "'A*B');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1) VALUES ('P100', 0.4, 0.5, "
    "0.9);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) VALUES ('PAR', 'CIM', 'Cimento', 2, 1, -3, 5, 1, 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) VALUES ('PAR', 'MO', 'Pedreiro', 1, 1, -3, 12, 1, 2);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) VALUES ('PAR', 'GRUA', 'Grua', 0.5, 1, -3, 40, 1, 3);\n";

// Builds a new budget for entity 11 and puts the entry controllers on top of it, with every dialog
// replaced by a function that records the question and answers at once. Tests type into the line
// table, call the controller as the editor would, and then look at the tables, at the dialogs
// asked for (pedidos) and at the messages shown (avisos).
struct OrcEntradaLinhasTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TOrcEntradaLinhas> c;
    QStringList pedidos; // what the dialogs were asked
    QString escolha;     // the picker's answer
    QStringList avisos;
    std::unique_ptr<ScopedMessageSink> sink;

    void SetUp() override {
        // Stops SetUp when the company cannot be opened, as everything after this needs its
        // database.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        // Stands in for the article picker. An empty escolha means that the user chose nothing.
        entrada->EscolherArtigo = [this](const QString& codigo, const QVariant&) {
            pedidos << QStringLiteral("artigo:") + codigo;
            return escolha;
        };
        // Answers every formula with A = 3, B = 4 and a result of 12, whatever its text, and
        // returns true as an accepted dialog. The last measure is left as it came.
        entrada->EditarFormula = [this](const QString& f, double& r, double& a, double& b, double&) {
            pedidos << QStringLiteral("formula:") + f;
            a = 3;
            b = 4;
            r = a * b;
            return true;
        };
        // Records the field in lower case, so the checks do not depend on how its name is cased.
        // It accepts without writing any text.
        entrada->EditarTexto = [this](const QString& campo, const QString& caption) {
            pedidos << campo.toLower() + QLatin1Char(':') + caption;
            return true;
        };
        c = std::make_unique<TOrcEntradaLinhas>(*doc, *entrada);
        // Keeps only the text of each message and answers OK, so no test waits for a user.
        sink = std::make_unique<ScopedMessageSink>([this](MessageKind, const QString&, const QString& texto) {
            avisos << texto;
            return int(AnswerOk);
        });
    }
    void TearDown() override {
        // The sink goes first, as its function writes into this fixture. The controllers follow in
        // reverse order of construction, and the tables go last.
        sink.reset();
        c.reset();
        entrada.reset();
        if (t->Master->isEditing()) t->Master->cancel();
        doc.reset();
        delete t;
    }
    // A type flag changed and the type read again.
    void tipo(const char* atribuicoes) {
        // The argument is pasted in as the SET list, so it can change several columns, as in
        // OBRIGA_ENTIDADE = 1, DOC_ACG = 0.
        exec(dm->WorkDatabase(), QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'OR'")
                                     .arg(QString::fromLatin1(atribuicoes)));
        // The update goes straight to the database, so the open table would still hold the old
        // flags. After reopening it, the OR type has to be made the current record again.
        t->TiposDoc->close();
        t->TiposDoc->open();
        ASSERT_TRUE(t->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("OR")));
    }
    MemTable* l() const { return t->MemLinhas; }
    // A posted line with its chapter (and prefix); its Linha.
    int linha(const QString& capitulo, const QString& prefixo = QStringLiteral("A")) {
        // The prefix goes in before the chapter, so the code is entered in the tree it belongs to.
        l()->append();
        l()->setValue("PREFIXO_CAPITULO", prefixo);
        l()->setValue("CAPITULO", capitulo);
        l()->setValue("Descricao", QStringLiteral("Linha ") + capitulo);
        l()->post();
        return l()->value("Linha").toInt();
    }
    bool irPara(int linha) { return l()->locate(QStringLiteral("Linha"), linha); }
    // Counts through a table of its own attached to the cost rows, so it can count any line's rows
    // without moving the cursor the controller works with.
    int custos(int refLinha) {
        MemTable v;
        v.attachTo(t->MemCustosLinhas);
        v.open();
        int n = 0;
        for (v.first(); !v.eof(); v.next()) n += v.value("Ref_linha").toInt() == refLinha;
        return n;
    }
    // Ref_linha is set after the row's initial values, so that these cannot replace it. The line
    // is given by number and need not be the current one.
    void custo(int refLinha, double preco) {
        MemTable* k = t->MemCustosLinhas;
        k->append();
        doc->InitTblMemDocCustos(k);
        k->setValue("Ref_linha", refLinha);
        k->setValue("Qtd", 1.0);
        k->setValue("Preco", preco);
        k->post();
    }
};

// Each append proposes a prefix and a chapter from what was posted before: A and 001 in an empty
// budget, then B and 002 once a line was posted under B.
TEST_F(OrcEntradaLinhasTest, ANewLineTakesThePrefixOfTheLastPostedAndTheNextChapter) {
    l()->append();
    EXPECT_EQ(l()->value("PREFIXO_CAPITULO").toString(), "A");
    EXPECT_EQ(l()->value("CAPITULO").toString(), "001");
    l()->setValue("PREFIXO_CAPITULO", QStringLiteral("B"));
    l()->post();
    l()->append();
    EXPECT_EQ(l()->value("PREFIXO_CAPITULO").toString(), "B");
    EXPECT_EQ(l()->value("CAPITULO").toString(), "002");
    l()->setValue("PREFIXO_CAPITULO", QString());
    // The prefix was emptied by hand, and it is the post that fills it in again.
    l()->post();
    EXPECT_EQ(l()->value("PREFIXO_CAPITULO").toString(), "A") << "an empty prefix is A";
}

// Each case builds a small tree, acts on one line and checks its code and parent after the post.
// Moving down puts the line under the last chapter before it on its level; moving up gives it the
// next free code one level higher.
TEST_F(OrcEntradaLinhasTest, ChapterLevelsAndTypedCodes) {
    enum class Accao { Nenhuma, Avancar, Retroceder };
    struct Caso {
        const char* caso;
        QStringList anteriores; // posted before, in this order
        const char* prefixo;
        const char* proprio; // the line acted on: typed code, posted unless nova
        bool nova;
        Accao accao;
        const char *capitulo, *pai; // after the post
    };
    // With 001 and 002 present, 003 moves down to 002.01 and 002.01 moves up to 003. A typed 2.01
    // is padded to 002.01. The first line of a prefix has nothing above to go under and stays 001.
    // The prefix with a quote shows that it is compared as a value.
    const Caso casos[] = {
        {"avançar depois de 002", {"001", "002"}, "A", "003", false, Accao::Avancar, "002.01", "002"},
        {"retroceder 002.01", {"001", "002"}, "A", "002.01", false, Accao::Retroceder, "003", ""},
        {"2.01 escrito", {"001", "002"}, "A", "2.01", true, Accao::Nenhuma, "002.01", "002"},
        {"nova linha sob a última", {"001", "002"}, "A", "", true, Accao::Avancar, "002.01", "002"},
        {"prefixo com aspa", {"001", "002"}, "O'B", "003", false, Accao::Avancar, "002.01", "002"},
        {"primeira do prefixo", {}, "A", "001", false, Accao::Avancar, "001", ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        // Every case starts from an empty budget, or the codes left by the last one would change
        // the next free chapter.
        doc->LimparTblMemDocLinhas();
        const QString prefixo = QString::fromUtf8(k.prefixo);
        // Another tree with the same codes, which the parent must not come from.
        linha(QStringLiteral("002"), QStringLiteral("Z"));
        // Remembers the line number behind each code, because the parent is checked by number as
        // well as by code.
        QHash<QString, int> linhas;
        for (const QString& cap : k.anteriores) linhas.insert(cap, linha(cap, prefixo));
        if (k.nova) {
            l()->append();
            l()->setValue("PREFIXO_CAPITULO", prefixo);
            // With no typed code, the line keeps the chapter proposed by the append, and the move
            // starts from that.
            if (*k.proprio) l()->setValue("CAPITULO", QString::fromLatin1(k.proprio));
        } else {
            linha(QString::fromLatin1(k.proprio), prefixo);
        }
        if (k.accao == Accao::Avancar) c->AvancarCapitulo();
        if (k.accao == Accao::Retroceder) c->RetrocederCapitulo();
        // A move can leave the line being edited, and the expected code and parent are those that
        // hold after the post.
        if (l()->isEditing()) l()->post();
        EXPECT_EQ(l()->value("CAPITULO").toString(), QString::fromLatin1(k.capitulo));
        EXPECT_EQ(l()->value("PARENT_CAPITULO").toString(), QString::fromLatin1(k.pai));
        // A line at the top level has parent number -1. For the others it must be the line under
        // the same prefix, not the 002 posted under Z.
        EXPECT_EQ(l()->value("PARENT_LINHA").toInt(), *k.pai ? linhas.value(QString::fromLatin1(k.pai)) : -1);
        EXPECT_EQ(l()->value("PREFIXO_CAPITULO").toString(), prefixo);
    }
}

// One unit of PAR costs 2 × 5 + 1 × 12 + 0.5 × 40 = 42. The same composite is then entered as a
// detail of the line and as an indirect cost.
TEST_F(OrcEntradaLinhasTest, ACompositeExpandsUnderALineACostDetailAndAnIndirectCost) {
    l()->append();
    l()->setValue("Qtd", 10.0);
    l()->setValue("Codigo", QStringLiteral("PAR"));
    ASSERT_TRUE(c->CodigoDigitado(QStringLiteral("PAR")));
    EXPECT_FALSE(l()->isEditing()) << "a line that got an article is posted";
    const int linha = l()->value("Linha").toInt();
    EXPECT_EQ(custos(linha), 3);
    EXPECT_TRUE(l()->value("TEM_LINHAS").toBool());
    // The cost is in the three components, so the line has no unit cost of its own; otherwise it
    // would count twice.
    EXPECT_DOUBLE_EQ(l()->value("Custo_Un").toDouble(), 0);
    EXPECT_NEAR(l()->value("Custo_Directo").toDouble(), 42, 1e-9);
    // These columns are for the whole line of 10: cement 10 × 10 = 100, labour 12 × 10 = 120,
    // crane 20 × 10 = 200. Together they make the document's 420.
    EXPECT_NEAR(l()->value("CT_MATERIAIS").toDouble(), 100, 1e-9);
    EXPECT_NEAR(l()->value("CT_MAO_OBRA").toDouble(), 120, 1e-9);
    EXPECT_NEAR(l()->value("CT_EQUIPAMENTOS").toDouble(), 200, 1e-9);
    EXPECT_NEAR(t->Master->value("T_CUSTO_DIRECTO").toDouble(), 420, 1e-9) << "the totals moved";
    // The working state must be over once the expansion ends.
    EXPECT_FALSE(doc->IsWorking());

    for (MemTable* k : {t->MemCustosLinhas, t->MemCustosDoc}) {
        const bool indirecto = k == t->MemCustosDoc;
        SCOPED_TRACE(indirecto ? "custo indirecto" : "detalhe");
        k->append();
        doc->InitTblMemDocCustos(k);
        // An indirect cost keeps the reference it was initialised with, and its components are
        // expected to carry -1 as well.
        if (!indirecto) k->setValue("Ref_linha", linha);
        k->setValue("Codigo", QStringLiteral("PAR"));
        ASSERT_TRUE(c->ResolverArtigoLinha(k, QStringLiteral("PAR")));
        // Read after the resolving, with the cursor expected back on the composite row; its number
        // picks out the components below.
        const int pai = k->value("Linha").toInt();
        EXPECT_DOUBLE_EQ(k->value("Preco").toDouble(), 0) << "the row only groups its components";
        EXPECT_TRUE(k->value("TEM_LINHAS").toBool());
        MemTable v;
        v.attachTo(k);
        v.open();
        int componentes = 0;
        for (v.first(); !v.eof(); v.next()) {
            // The table also holds the rows of the first expansion, so only the children of this
            // composite are counted.
            if (v.value("Parent_Linha").toInt() != pai) continue;
            ++componentes;
            EXPECT_EQ(v.value("Ref_linha").toInt(), indirecto ? -1 : linha);
        }
        EXPECT_EQ(componentes, 3);
    }
}

TEST_F(OrcEntradaLinhasTest, ACodeNotFoundAndNotChosenKeepsTheCodeAndClearsCostsAndUnits) {
    l()->append();
    // Values other than zero are put in first, so that the clearing can be seen.
    l()->setValue("Custo_Un", 5.0);
    l()->setValue("Custo_Directo", 7.0);
    l()->setValue("Uni1", QStringLiteral("M2"));
    l()->setValue("Uni1Factor", 2.0);
    l()->setValue("Codigo", QStringLiteral("ZZZ"));
    // The picker is offered the code and returns nothing, as when the user closes it without
    // choosing.
    escolha.clear();
    EXPECT_FALSE(c->CodigoDigitado(QStringLiteral("ZZZ")));
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("artigo:ZZZ")}) << "the picker was offered the code";
    EXPECT_EQ(l()->value("Descricao").toString(), QString::fromUtf8("PRODUTO NÃO EXISTENTE!"));
    EXPECT_EQ(l()->value("Codigo").toString(), "ZZZ");
    for (const char* f : {"Custo_Un", "Custo_Directo", "Custo_Indirecto", "Custo_Total", "Uni1Factor"})
        EXPECT_DOUBLE_EQ(l()->value(QString::fromLatin1(f)).toDouble(), 0) << f;
    EXPECT_EQ(l()->value("Uni1").toString(), "");
    // The guard for a changed article must not stay set after a look-up that failed.
    EXPECT_FALSE(guardas.ProdutoChanged);

    // Chosen in the picker instead: the chosen article.
    escolha = QStringLiteral("P100");
    // The same unknown code is entered again on the same line; this time the picker's answer
    // replaces it.
    EXPECT_TRUE(c->CodigoDigitado(QStringLiteral("ZZZ")));
    EXPECT_EQ(l()->value("Codigo").toString(), "P100");
}

TEST_F(OrcEntradaLinhasTest, TheEntityCheckOfATypeThatAsksForOne) {
    struct Caso {
        const char* caso;
        const char* tipo;
        QVariant entidade;
        bool passa;
    };
    // Only a type that asks for an entity and has DOC_ACG at 0 refuses the line. With DOC_ACG = 1
    // a budget without an entity passes, and so does any budget when the rule is off.
    const Caso casos[] = {
        {"sem entidade", "OBRIGA_ENTIDADE = 1, DOC_ACG = 0", QVariant(), false},
        {"cliente genérico", "OBRIGA_ENTIDADE = 1, DOC_ACG = 1", QVariant(), true},
        {"com entidade", "OBRIGA_ENTIDADE = 1, DOC_ACG = 0", 11, true},
        {"tipo sem a regra", "OBRIGA_ENTIDADE = 0, DOC_ACG = 0", QVariant(), true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        ASSERT_NO_FATAL_FAILURE(tipo(k.tipo));
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), k.entidade);
        avisos.clear();
        // A refused code leaves its line open, and it has to be dropped before the next case
        // appends its own.
        if (l()->isEditing()) l()->cancel();
        l()->append();
        l()->setValue("Codigo", QStringLiteral("P100"));
        EXPECT_EQ(c->CodigoDigitado(QStringLiteral("P100")), k.passa);
        if (k.passa) {
            EXPECT_TRUE(avisos.isEmpty());
        } else {
            EXPECT_EQ(avisos, QStringList{QStringLiteral("Deve escolher uma entidade primeiro!")});
            EXPECT_EQ(l()->value("Codigo").toString(), "") << "the typed code is cleared";
        }
    }
}

// Two ways for an article to reach a line: by its code, where a formula supplies the quantity, and
// by reference, where the line keeps its own code and text and takes the article's cost.
TEST_F(OrcEntradaLinhasTest, AFormulaAsksForTheMeasuresAndAReferenceKeepsTheLinesOwnCode) {
    l()->append();
    l()->setValue("Codigo", QStringLiteral("F1"));
    ASSERT_TRUE(c->CodigoDigitado(QStringLiteral("F1")));
    // The article stores only the formula's code, AB, so the text A*B shows that the formula was
    // looked up in its table before the dialog was asked.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("formula:A*B")});
    // The dialog's result is kept beside its measures: 3 × 4 = 12.
    EXPECT_DOUBLE_EQ(l()->value("Qtd_ABC").toDouble(), 12);
    EXPECT_DOUBLE_EQ(l()->value("Qtd_A").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l()->value("Qtd_B").toDouble(), 4);

    l()->append();
    l()->setValue("Codigo", QStringLiteral("X-1"));
    escolha.clear();
    EXPECT_FALSE(c->CodigoDigitado(QStringLiteral("X-1")));
    // The failed look-up wrote its own text into the description, so the line's text is typed
    // after it.
    l()->setValue("Descricao", QStringLiteral("Parede de tijolo à vista"));
    EXPECT_TRUE(c->ResolverReferencia(QStringLiteral("P100")));
    EXPECT_EQ(l()->value("Codigo").toString(), "X-1");
    EXPECT_EQ(l()->value("Descricao").toString(), QString::fromUtf8("Parede de tijolo à vista"));
    EXPECT_EQ(l()->value("REF_ARTIGO").toString(), "P100");
    // P100 has a cost price of 0.4 and a purchase price of 0.5, and the line takes the cost price.
    EXPECT_NEAR(l()->value("Custo_Un").toDouble(), 0.4, 1e-9) << "the article's cost";
}

// The tree is 001, 002 with 002.01 and 002.01.01 below it, and 003 with 003.01. Each line except
// 003 gets two cost rows, so rows left behind or taken by mistake both show in the counts.
TEST_F(OrcEntradaLinhasTest, DeletingAChapterTakesItsWholeSubtreeAndTheirCostRows) {
    const int l001 = linha(QStringLiteral("001"));
    const int l002 = linha(QStringLiteral("002"));
    const int l00201 = linha(QStringLiteral("002.01"));
    const int l0020101 = linha(QStringLiteral("002.01.01"));
    l()->append();
    l()->setValue("CAPITULO", QStringLiteral("003"));
    // Marked by hand as having lines below it, so that the last part can see the mark removed.
    l()->setValue("TEM_LINHAS", true);
    l()->post();
    const int l003 = l()->value("Linha").toInt();
    const int l00301 = linha(QStringLiteral("003.01"));
    for (int k : {l001, l002, l00201, l0020101, l00301}) {
        custo(k, 1);
        custo(k, 2);
    }
    ASSERT_TRUE(irPara(l002));
    // Only 002 is deleted here. 002.01.01 hangs from 002.01 and not from 002 directly, so its
    // going shows that the delete reaches below the first level.
    l()->deleteRecord();
    QList<int> restam;
    for (l()->first(); !l()->eof(); l()->next()) restam << l()->value("Linha").toInt();
    // The table goes through its rows in its own order, so the numbers are sorted before they are
    // compared.
    std::sort(restam.begin(), restam.end());
    EXPECT_EQ(restam, (QList<int>{l001, l003, l00301}));
    for (int k : {l002, l00201, l0020101}) EXPECT_EQ(custos(k), 0) << "cost rows of line " << k;
    EXPECT_EQ(custos(l001), 2);
    EXPECT_EQ(custos(l00301), 2);
    EXPECT_FALSE(doc->IsWorking());

    ASSERT_TRUE(irPara(l00301));
    // 003.01 is the only line under 003, so deleting it must also correct the parent, which itself
    // stays.
    l()->deleteRecord();
    ASSERT_TRUE(irPara(l003));
    EXPECT_FALSE(l()->value("TEM_LINHAS").toBool()) << "its only line went";
    EXPECT_EQ(custos(l00301), 0);
}

// The question is asked when the line is posted, and only if the rate is zero and no reason is
// given yet. VAT 2 has rate 0 and VAT 1 has rate 23.
TEST_F(OrcEntradaLinhasTest, AnExemptLineAsksForItsReason) {
    struct Caso {
        const char* caso;
        int iva;
        const char* obs;
        bool pede;
    };
    const Caso casos[] = {
        {"taxa 0 sem motivo", 2, "", true},
        {"taxa 0 com motivo", 2, "Isento pelo artigo 9.º", false},
        {"taxa normal", 1, "", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        // Emptied for each case, or the question from the first one would still be found in the
        // later ones.
        pedidos.clear();
        l()->append();
        l()->setValue("Iva", k.iva);
        l()->setValue("IVA_OBS", QString::fromUtf8(k.obs));
        l()->post();
        EXPECT_EQ(pedidos.contains(QString::fromUtf8("iva_obs:Motivo de Isenção de IVA")), k.pede);
    }
}

// A decimal separator is dropped only in a field whose type allows no decimals. Both the comma and
// the point count as separators; digits pass, and so does a separator typed in a text field.
TEST_F(OrcEntradaLinhasTest, KeysDropSeparatorsWithoutDecimalsAndF3MultipliesByTheFactor) {
    struct Caso {
        const char* tipo;
        const char* campo;
        const char* tecla;
        bool ignorada;
    };
    const Caso casos[] = {
        {"DECIMAIS_QTD = 0", "Qtd", ",", true},      {"DECIMAIS_QTD = 0", "Qtd", ".", true},
        {"DECIMAIS_QTD = 2", "Qtd", ",", false},     {"DECIMAIS_PRECO = 0", "Preco", ",", true},
        {"DECIMAIS_PRECO = 2", "Preco", ",", false}, {"DECIMAIS_QTD = 0", "Descricao", ",", false},
        {"DECIMAIS_QTD = 0", "Qtd", "5", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + " " + k.campo);
        // Each case changes just the column it names, and the other keeps its value from the cases
        // before.
        ASSERT_NO_FATAL_FAILURE(tipo(k.tipo));
        EXPECT_EQ(c->SeparadorIgnorado(QString::fromLatin1(k.campo), QString::fromLatin1(k.tecla)),
                  k.ignorada);
    }
    l()->append();
    // The price is marked as forced so that the line keeps the typed 2.5 as the starting point;
    // times the factor 12 it becomes 30.
    l()->setValue("ForcarPV", true);
    l()->setValue("Preco", 2.5);
    l()->setValue("QtdFactor", 12.0);
    EXPECT_TRUE(c->MultiplicarPrecoPorFactor(l()));
    EXPECT_NEAR(l()->value("Preco").toDouble(), 30, 1e-9);
    // Multiplying by a factor of zero would wipe out the price, so the call refuses with false and
    // the 30 stays.
    l()->setValue("QtdFactor", 0.0);
    EXPECT_FALSE(c->MultiplicarPrecoPorFactor(l())) << "no factor leaves the price";
    EXPECT_NEAR(l()->value("Preco").toDouble(), 30, 1e-9);
}

// The same steps run for both kinds of type. The line always gets its own costs, while the
// document total waits for a recalculation when DOC_ROS is 1.
TEST_F(OrcEntradaLinhasTest, ATypeThatTotalsOnRequestKeepsItsTotalsUntilARecalculation) {
    for (bool aPedido : {false, true}) {
        SCOPED_TRACE(aPedido ? "DOC_ROS" : "sempre");
        ASSERT_NO_FATAL_FAILURE(tipo(aPedido ? "DOC_ROS = 1" : "DOC_ROS = 0"));
        // Lines, cost rows and the total are cleared by hand, so that the second pass cannot
        // inherit the 840 of the first.
        doc->LimparTblMemDocLinhas();
        doc->LimparTblMemCustosLinhas();
        t->Master->setValue(QStringLiteral("T_CUSTO_DIRECTO"), 0.0);
        l()->append();
        l()->setValue("Qtd", 10.0);
        l()->setValue("Codigo", QStringLiteral("PAR"));
        ASSERT_TRUE(c->CodigoDigitado(QStringLiteral("PAR")));
        l()->edit();
        // Doubling the quantity leaves the unit cost at 42 and doubles the amounts for the line:
        // cement 2 × 5 × 20 = 200, and all costs 42 × 20 = 840.
        l()->setValue("Qtd", 20.0);
        l()->post();
        EXPECT_NEAR(l()->value("Custo_Directo").toDouble(), 42, 1e-9) << "the line is rolled up either way";
        EXPECT_NEAR(l()->value("CT_MATERIAIS").toDouble(), 200, 1e-9);
        EXPECT_NEAR(t->Master->value("T_CUSTO_DIRECTO").toDouble(), aPedido ? 0 : 840, 1e-9);
        // An explicit recalculation brings both kinds to the same total, so the type that waits
        // loses nothing by it.
        doc->CalcularDocLinhas(false);
        EXPECT_NEAR(t->Master->value("T_CUSTO_DIRECTO").toDouble(), 840, 1e-9);
    }
}

} // namespace orc_entrada_teste
