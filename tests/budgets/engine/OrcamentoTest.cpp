// The budget document in the document kit: its kind with the version in the key, the
// master and its stored details following all five key parameters, deletes of one
// version, navigation across versions, the existence check and the budget's arithmetic
// through the document's own operations.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "LockWaits.h"
#include "TestSupport.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/engine/OrcTabelas.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kv;

namespace {

// Budgets OR/A: 3/A of 2025, 7/A and 7/B of 2026 (a line, a VAT row and a cost row each),
// 8/A of 2026.
QString empresa() {
    // The customer is inserted first, since each budget below refers to it as id 11.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n");
    // The year goes both into the key and into the date, so 2025 gives 2025-05-10. The two cannot
    // drift apart when a budget is added here.
    const auto orc = [&](int ano, int numero, const char* versao) {
        s += QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                            "ENTIDADE_ID) VALUES ('OR', 'A', %1, %2, '%3', '%1-05-10', 0, 11);\n")
                 .arg(ano)
                 .arg(numero)
                 .arg(QLatin1String(versao));
    };
    // The rows belong to number 7 of 2026 whatever the version, so the version must already have
    // its master when this is called.
    const auto detalhes = [&](const char* versao) {
        const QString v = QLatin1String(versao);
        s += QStringLiteral("INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO) "
                            "VALUES ('OR', 'A', 2026, 7, '%1', 1, '001');\n"
                            "INSERT INTO ORCAMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, TAXA) "
                            "VALUES ('OR', 'A', 2026, 7, '%1', 23);\n"
                            "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA) "
                            "VALUES ('OR', 'A', 2026, 7, '%1', 1, 1);\n")
                 .arg(v);
    };
    // The budget of 2025 gives navigation a year to cross, and number 7 with two versions gives it
    // a step that changes the letter but not the number.
    orc(2025, 3, "A");
    orc(2026, 7, "A");
    detalhes("A");
    orc(2026, 7, "B");
    detalhes("B");
    orc(2026, 8, "A");
    return s;
}

// The document works on tables it does not own: the fixture holds both and has to release them in
// the right order.
struct OrcamentoTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(empresa()));
        // The budget kind is registered before MakeDocTables is asked for that kind's tables.
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        // The tables are bound first, because the line handlers, the type and the series set
        // afterwards act on what is bound.
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
    }
    void TearDown() override {
        // The document goes before the tables it is bound to, so it never outlives them. If SetUp
        // stopped early, t is still null and deleting it does nothing.
        doc.reset();
        delete t;
    }

    // Puts the master on one stored version. A pending edit is dropped and the cursor closed
    // before the five key parameters change, so that the open reads the new key. The final
    // assertion leaves only this helper, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void abrir(int ano, int numero, const char* versao) {
        FibDataSet* m = t->Master;
        m->cancel();
        m->close();
        m->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("OR"));
        m->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        m->setParam(QStringLiteral("NUMERO"), numero);
        m->setParam(QStringLiteral("ANO"), ano);
        m->setParam(QStringLiteral("VERSAO"), QString::fromLatin1(versao));
        m->open();
        ASSERT_FALSE(m->isEmpty());
    }
    // A new budget of customer 11 at that exchange rate, its master in insert.
    void novo(double cambio) {
        doc->FilterDocMaster();
        // NovoDocumento leaves the master in insert, so the customer and the rate are set on a row
        // that is not stored until the document is saved.
        ASSERT_TRUE(doc->NovoDocumento(true));
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        t->Master->setValue(QStringLiteral("CAMBIO"), cambio);
    }
    // Two cost rows of line `ref` (C1 materials, C2 labour not indexed) and one indirect row.
    void custos(int ref) {
        // The target table is a parameter because costs of a line and costs of the whole document
        // live in separate memory tables.
        const auto custo = [](MemTable* c, int r, const char* codigo, int tipo, bool indexar, double qtd,
                              double preco) {
            c->append();
            c->setValue("Ref_linha", r);
            c->setValue("Codigo", QString::fromLatin1(codigo));
            c->setValue("TIPO_CODIGO", tipo);
            c->setValue("Indexar_Qtd", indexar);
            c->setValue("Qtd", qtd);
            c->setValue("Preco", preco);
            c->post();
        };
        // The two rows differ in how their quantity counts. C1 is indexed, so its quantity is per
        // unit of the line and adds 5.00 to the unit cost. C2 is not, so its 2 × 3.00 is for the
        // whole line: over 4 units it adds 1.50 to each.
        custo(t->MemCustosLinhas, ref, "C1", 0, true, 1, 5);
        custo(t->MemCustosLinhas, ref, "C2", 1, false, 2, 3);
        // A reference of -1 ties the row to no line, which marks it as an indirect cost of the
        // document.
        custo(t->MemCustosDoc, -1, "IND", 4, false, 1, 40);
    }
    // A new budget at exchange rate 2 and that margin, saved with lines 001, 002, … of
    // computed amounts, the first with the cost rows of custos().
    void gravarComLinhas(int linhas, double margem, int& numero, int& ano) {
        // The number and year come back through references because a gtest ASSERT may only be used
        // in a function that returns void.
        ASSERT_NO_FATAL_FAILURE(novo(2));
        FibDataSet* m = t->Master;
        // The margin has to be on the master before lines are appended, since a new line takes its
        // own margin from there.
        m->setValue(QStringLiteral("MARGEM_1"), margem);
        MemTable* l = t->MemLinhas;
        // Quantity and unit cost both grow with the line: 2 at 2.50, 3 at 5.00, 4 at 7.50. No two
        // lines share amounts, so values loaded into the wrong row would be seen.
        for (int i = 1; i <= linhas; ++i) {
            l->append();
            l->setValue("CAPITULO", QStringLiteral("00%1").arg(i));
            l->setValue("Descricao", QStringLiteral("Trabalho %1").arg(i));
            l->setValue("Qtd", 1 + i);
            l->setValue("Iva", 1);
            l->setValue("Custo_Un", 2.5 * i);
            l->post();
            // The line number is read after the post, from the row that is still current, and ties
            // the cost rows to it.
            if (i == 1) custos(l->value("Linha").toInt());
        }
        doc->CalcularDocLinhas(true);
        ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
        // The number is given out by the save, so it can be read only now.
        numero = m->value(QStringLiteral("NUMERO")).toInt();
        ano = m->value(QStringLiteral("ANO")).toInt();
    }
    // The LASTCHANGE of 7's line and cost rows: version A's, then ";", then B's.
    QString carimbos() {
        // Each row's stamp is prefixed with L or C, so a line and a cost row cannot be taken for
        // each other. The semicolon lets the tests cut out one version with section(): part 0 is
        // A, part 1 is B.
        QStringList out;
        for (const char* versao : {"A", "B"})
            out << kvtest::rows(db(),
                                QStringLiteral("SELECT 'L' || LASTCHANGE FROM ORCAMENTOS_LINHAS WHERE NUMERO = 7 AND "
                                               "VERSAO = :V UNION ALL SELECT 'C' || LASTCHANGE FROM "
                                               "ORCAMENTOS_CUSTOS WHERE NUMERO = 7 AND VERSAO = :V"),
                                {{QStringLiteral("V"), QString::fromLatin1(versao)}})
                       .join(QLatin1Char(' '));
        return out.join(QLatin1Char(';'));
    }
    // The table name is pasted in, as SQL takes no parameter in that place, while the version is
    // bound. Number 7 exists in one series and one year, so the rest of the key is not needed.
    int contar(const char* tabela, const char* versao) {
        return kvtest::rows(db(),
                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO = 7 AND VERSAO = :V")
                                .arg(QLatin1String(tabela)),
                            {{QStringLiteral("V"), QString::fromLatin1(versao)}})
            .value(0)
            .toInt();
    }
};

TEST_F(OrcamentoTest, AEspecieTemAVersaoNaChaveEOsCustos) {
    // The kind is looked up for customers, yet it also answers for suppliers: the quick list and
    // the editor's access right depend on the entity asked about.
    const TDocKind* k = TDocKind::Of(tdOrcamentos, teCliente);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->TemVersao());
    EXPECT_EQ(k->Custos, "ORCAMENTOS_CUSTOS");
    EXPECT_EQ(k->ProcLocalizar, "LOCATE_DOC_ORCAMENTO");
    EXPECT_EQ(k->TipoRelatorio, 13);
    EXPECT_EQ(k->ListaRapida(teFornecedor), "V_FASTLISTORCS_FOR");
    EXPECT_EQ(k->AcessoEditor(tdOrcamentos, teFornecedor), kAcessoOrcamentosFor);
    ASSERT_NE(t->MemCustosLinhas, nullptr);
    EXPECT_NE(t->MemCustosLinhas->findField(QStringLiteral("Ref_linha")), nullptr);
    EXPECT_NE(t->MemLinhas->findField(QStringLiteral("K_Base")), nullptr);
    // The document hands out the bound tables themselves, not copies.
    EXPECT_EQ(doc->TblDocCustos(), t->Custos);
    EXPECT_EQ(doc->TblMemCustosDoc(), t->MemCustosDoc);
}

// For each stored column that a save fills, the memory field feeding it must exist and, if both
// are strings, must not be longer than the column. Otherwise a text accepted in the editor could
// fail to fit when the budget is saved.
TEST_F(OrcamentoTest, CadaCampoQueAGravacaoEscreveCabeNaColuna) {
    // Brings the budget's own column lists into the same stored-and-memory pairs as the engine's
    // maps, so the two can be joined and walked by one loop.
    const auto pares = [](const QList<TDocumento::TColunaMem>& c) {
        QList<QPair<QString, QString>> out;
        for (const TDocumento::TColunaMem& x : c) out.append({x.Stored, x.Mem});
        return out;
    };
    struct Caso {
        const char* tabela;
        FibDataSet* stored;
        MemTable* mem;
        QList<QPair<QString, QString>> mapa;
    };
    const Caso casos[] = {
        {"ORCAMENTOS_LINHAS", t->Linhas, t->MemLinhas,
         TDocumento::ColunasGravadasDaLinha() + pares(TOrcamento::ColunasDaLinha())},
        {"ORCAMENTOS_IVAS", t->Ivas, t->MemIvas, TDocumento::ColunasGravadasDoIva()},
        {"ORCAMENTOS_CUSTOS", t->Custos, t->MemCustosLinhas, pares(TOrcamento::ColunasDoCusto())},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        for (const auto& [coluna, campo] : c.mapa) {
            const Field* s = c.stored->findField(coluna);
            const Field* m = c.mem->findField(campo);
            // The budget's own columns are all there; the engine's map leaves out what a
            // budget line does not store.
            if (!s) continue;
            ASSERT_TRUE(m) << campo.toStdString() << " for " << coluna.toStdString();
            // Lengths mean something only between two strings; other pairs are checked for the
            // presence of the field alone.
            if (m->type() == FieldType::String && s->type() == FieldType::String) {
                EXPECT_LE(m->size(), s->size()) << campo.toStdString() << " -> " << coluna.toStdString();
            }
        }
    }
    // The loop above passes over columns that are not in the table, which would also hide a
    // misspelt one. This one requires each of the budget's own columns to exist in the line table
    // or the cost table.
    for (const auto& [coluna, campo] :
         pares(TOrcamento::ColunasDaLinha()) + pares(TOrcamento::ColunasDoCusto()))
        EXPECT_TRUE(t->Linhas->findField(coluna) || t->Custos->findField(coluna)) << coluna.toStdString();
}

TEST_F(OrcamentoTest, OMestreEOsDetalhesSeguemAVersao) {
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
    EXPECT_EQ(doc->DocVersao(), "B");
    // The detail cursors take the version from the master before they are opened. One row each
    // proves the filter: without the version they would find two, A's and B's.
    for (FibDataSet* ds : {t->Linhas, t->Ivas, t->Custos}) {
        EXPECT_EQ(ds->param(QStringLiteral("VERSAO")).toString(), "B") << ds->updateTableName().toStdString();
        ds->open();
        EXPECT_EQ(ds->recordCount(), 1) << ds->updateTableName().toStdString();
        ds->close();
    }
    // Deleting the rows of B leaves A's.
    ASSERT_TRUE(doc->EliminarDocLinhas());
    ASSERT_TRUE(doc->EliminarDocIvas());
    // The deletes are committed before counting, so the counts speak of what is stored.
    t->Master->updateTransaction().commit();
    EXPECT_EQ(contar("ORCAMENTOS_LINHAS", "B"), 0);
    EXPECT_EQ(contar("ORCAMENTOS_IVAS", "B"), 0);
    EXPECT_EQ(contar("ORCAMENTOS_LINHAS", "A"), 1);
    EXPECT_EQ(contar("ORCAMENTOS_IVAS", "A"), 1);
}

// Shows by time stamps that a save of B leaves A's rows alone. Counting rows would not be enough,
// since rewritten rows leave the count as it was.
TEST_F(OrcamentoTest, GravarBReescreveSoAsLinhasDeB) {
    const QString antes = carimbos();
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
    // A save writes the stored rows anew from the memory tables, so lines and costs have to be
    // loaded before it, and loaded completely.
    doc->LoadLinhas();
    doc->LoadCustos();
    ASSERT_FALSE(doc->IsLoadIncompleto());
    t->Master->edit();
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    const QString depois = carimbos();
    EXPECT_EQ(depois.section(QLatin1Char(';'), 0, 0), antes.section(QLatin1Char(';'), 0, 0)) << "A's rows untouched";
    EXPECT_NE(depois.section(QLatin1Char(';'), 1, 1), antes.section(QLatin1Char(';'), 1, 1)) << "B's rewritten";
    for (const char* tabela : {"ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS"})
        for (const char* versao : {"A", "B"}) EXPECT_EQ(contar(tabela, versao), 1) << tabela << versao;
}

TEST_F(OrcamentoTest, NavegacaoPelasVersoes) {
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "A"));
    // The step gets the version and the year by reference and writes its answer into them. The
    // number found is the return value.
    struct Caso {
        const char* passo;
        std::function<int(QString&, int&)> f;
        const char* versao; // given
        int ano;            // given
        int numero;
        const char* versaoFinal;
        int anoFinal;
    };
    TOrcamento& d = *doc;
    // An empty version is filled in with the one found, while a given one comes back unchanged. A
    // year of -1 means any year and is replaced by the year found. When nothing follows, the
    // result is 0 and both arguments stay as they were.
    const Caso casos[] = {
        {"seguinte de 7/A, versão vazia", [&](QString& v, int& a) { return d.GetNextDocNumber(v, a, 7); }, "", 2026,
         7, "B", 2026},
        {"seguinte de 7/A, versão A dada", [&](QString& v, int& a) { return d.GetNextDocNumber(v, a, 7); }, "A",
         2026, 7, "A", 2026},
        {"seguinte de 7/B", [&](QString& v, int& a) { return d.GetNextDocNumber(v, a, 7); }, "B", 2026, 8, "B", 2026},
        {"anterior de 8/A", [&](QString& v, int& a) { return d.GetPrevDocNumber(v, a, 8); }, "", 2026, 7, "B", 2026},
        {"anterior do mestre, qualquer ano", [&](QString& v, int& a) { return d.GetPrevDocNumber(v, a, {}); }, "",
         -1, 3, "A", 2025},
        {"primeiro, qualquer ano", [&](QString& v, int& a) { return d.GetFirstDocNumber(v, a); }, "", -1, 3, "A",
         2025},
        {"último, qualquer ano", [&](QString& v, int& a) { return d.GetLastDocNumber(v, a); }, "", -1, 8, "A", 2026},
        {"primeiro de 2026", [&](QString& v, int& a) { return d.GetFirstDocNumber(v, a); }, "", 2026, 7, "A", 2026},
        {"nenhum depois de 8", [&](QString& v, int& a) { return d.GetNextDocNumber(v, a, 8); }, "Z", 2026, 0, "Z",
         2026},
    };
    for (const Caso& c : casos) {
        // Fresh copies for each case, because the call overwrites them.
        QString v = QString::fromLatin1(c.versao);
        int a = c.ano;
        EXPECT_EQ(c.f(v, a), c.numero) << c.passo;
        EXPECT_EQ(v, QString::fromLatin1(c.versaoFinal)) << c.passo;
        EXPECT_EQ(a, c.anoFinal) << c.passo;
    }
}

TEST_F(OrcamentoTest, SincronizarTocaTodasAsVersoes) {
    const QString antes = carimbos();
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "A"));
    // The master stands on A, yet the stamps of B change as well: the synchronisation goes by the
    // number and not by the version.
    EXPECT_TRUE(doc->UpdateToSync());
    const QString depois = carimbos();
    EXPECT_NE(depois.section(QLatin1Char(';'), 0, 0), antes.section(QLatin1Char(';'), 0, 0)) << "A stamped again";
    EXPECT_NE(depois.section(QLatin1Char(';'), 1, 1), antes.section(QLatin1Char(';'), 1, 1)) << "B stamped again";
}

TEST_F(OrcamentoTest, ExistenciaPelaVersao) {
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
    // The number is an argument but the version comes from the master, which stands on B.
    EXPECT_TRUE(doc->CheckDocumentoExiste(7));
    EXPECT_FALSE(doc->CheckDocumentoExiste(9));
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 8, "A"));
    // The check reads the master's value as it is now, even unsaved. 8/A is stored, so with A the
    // number would be found; with C typed over it, it is free.
    t->Master->edit();
    t->Master->setValue(QStringLiteral("VERSAO"), QStringLiteral("C"));
    EXPECT_FALSE(doc->CheckDocumentoExiste(8)) << "8/C is free";
    // The typed letter must not reach the database, so the edit is dropped.
    t->Master->cancel();
}

// The next internal number is one above the one read, and both NULL and 0 count as nothing used
// yet, so they give 1. The query is closed after each call, which lets the next case put its own
// in place.
TEST_F(OrcamentoTest, NumeradorInterno) {
    struct Caso {
        const char* sql;
        int esperado;
    };
    const Caso casos[] = {{"SELECT CAST(NULL AS INTEGER) AS NUMERADOR FROM RDB$DATABASE", 1},
                          {"SELECT 0 AS NUMERADOR FROM RDB$DATABASE", 1},
                          {"SELECT 5 AS NUMERADOR FROM RDB$DATABASE", 6}};
    for (const Caso& c : casos) {
        doc->SetTblDoc_Numeradores(select(QString::fromLatin1(c.sql)));
        EXPECT_EQ(doc->GetNumeradorInterno(), c.esperado) << c.sql;
        EXPECT_FALSE(doc->TblDoc_Numeradores()->active());
    }
}

TEST_F(OrcamentoTest, UmNovoOrcamentoEAVersaoAECalculaComoOrcamento) {
    doc->FilterDocMaster();
    ASSERT_TRUE(doc->NovoDocumento(true));
    EXPECT_EQ(doc->DocVersao(), "A");
    // Set before the line is appended, because the new line copies it at that moment.
    t->Master->setValue(QStringLiteral("MARGEM_1"), 20);
    MemTable* l = t->MemLinhas;
    l->append();
    EXPECT_EQ(l->value("K_Base").toDouble(), 20);
    // A line without a chapter above it has -1 as its parent.
    EXPECT_EQ(l->value("PARENT_LINHA").toInt(), -1);
    l->setValue("Qtd", 4);
    l->setValue("Custo_Un", 10);
    l->setValue("Iva", 0);
    l->post();
    // With a unit cost of 10 and a margin of 20 %, the price is 12. Over 4 units that makes 40 of
    // direct cost, 48 net and a profit of 8.
    doc->CalcularDocLinhas(true);
    l->first();
    EXPECT_NEAR(l->value("Preco").toDouble(), 12, 0.005);
    EXPECT_NEAR(t->Master->value("T_CUSTO_DIRECTO").toDouble(), 40, 0.005);
    EXPECT_NEAR(t->Master->value("T_LIQUIDO").toDouble(), 48, 0.005);
    EXPECT_NEAR(doc->TotaisDoc().TLucro, 8, 0.005);
    t->Master->cancel();
}

} // namespace

namespace {

// A new budget of customer 11 at rate 2: 001 heads 001.01, 002 carries a summary.
// A version saved again over its stored rows, then read again through the same tables:
// every row is back, saved once, and a second save keeps them.
TEST_F(OrcamentoTest, RegravadoEReabertoTemTodasAsLinhas) {
    // The second round is the one that matters: it loads into memory tables that still hold the
    // first round's row and saves over rows this document wrote itself. Rows added without
    // emptying, in memory or in the database, would show as a count of 2.
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
        doc->LoadLinhas();
        doc->LoadCustos();
        ASSERT_FALSE(doc->IsLoadIncompleto());
        EXPECT_EQ(t->MemLinhas->recordCount(), 1) << "save " << vez;
        EXPECT_EQ(t->MemCustosLinhas->recordCount(), 1) << "save " << vez;
        t->Master->edit();
        ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
        for (const char* tabela : {"ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS"})
            EXPECT_EQ(contar(tabela, "B"), 1) << tabela << " after save " << vez;
    }
}

TEST_F(OrcamentoTest, GravaEReleAsColunasDoOrcamentoNaVersao) {
    ASSERT_NO_FATAL_FAILURE(novo(2));
    FibDataSet* m = t->Master;
    MemTable* l = t->MemLinhas;
    // Returns the line number, read after the post, so that cost rows can be tied to the line. An
    // empty summary is not set at all and is later read as an empty text.
    const auto linha = [&](const char* capitulo, double qtd, double custoUn, double kBase, const QString& sumario,
                           bool temLinhas) {
        l->append();
        l->setValue("CAPITULO", QString::fromLatin1(capitulo));
        l->setValue("Tem_Linhas", temLinhas);
        l->setValue("Qtd", qtd);
        l->setValue("Custo_Un", custoUn);
        l->setValue("K_Base", kBase);
        l->setValue("C_MATERIAIS", 0.0);
        if (!sumario.isEmpty()) l->setValue("Sumario", sumario);
        l->post();
        return l->value("Linha").toInt();
    };
    // The heading has no quantity or cost of its own; its flag says that it has lines below it.
    linha("001", 0, 0, 0, {}, true);
    const int l0101 = linha("001.01", 4, 7.5, 20, {}, false);
    linha("002", 1, 0, 0, QStringLiteral("Inclui transporte"), false);
    // Both kinds of cost row are added before the calculation, which takes those of the line into
    // its unit cost.
    custos(l0101);
    doc->CalcularDocLinhas(true);
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    const int numero = m->value(QStringLiteral("NUMERO")).toInt();
    const int ano = m->value(QStringLiteral("ANO")).toInt();
    EXPECT_EQ(m->value(QStringLiteral("VERSAO")).toString(), "A");
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT VALOR_DELTA || '|' || VERSAO FROM ORCAMENTOS WHERE "
                                                "TIPO_DOC = 'OR' AND NUMERO = :N AND ANO = :A"),
                           {{QStringLiteral("N"), m->value(QStringLiteral("NUMERO"))},
                            {QStringLiteral("A"), m->value(QStringLiteral("ANO"))}}),
              QStringList({"1|A"}));

    const QStringList guardadas = kvtest::rows(
        db(),
        QStringLiteral("SELECT VERSAO || '|' || CAPITULO || '|' || COALESCE(SUMARIO, '') || '|' || MARGEM_1 || '|' || "
                       "CUSTO_UN || '|' || TOTAL || '|' || TOTAL_BASE || '|' || FORCAR_PV FROM ORCAMENTOS_LINHAS "
                       "WHERE TIPO_DOC = 'OR' AND NUMERO = :N AND ANO = :A ORDER BY LINHA"),
        {{QStringLiteral("N"), numero}, {QStringLiteral("A"), ano}});
    ASSERT_EQ(guardadas.size(), 3) << guardadas.join('\n').toStdString();
    EXPECT_TRUE(guardadas[1].startsWith(QStringLiteral("A|001.01||20"))) << guardadas[1].toStdString();
    // Unit cost 7.50 + 5.00 + 1.50 from the cost rows, 20 % on it: 16.80 × 4 at rate 2.
    EXPECT_TRUE(guardadas[1].contains(QStringLiteral("|67.2")) && guardadas[1].contains(QStringLiteral("|33.6")))
        << "TOTAL 67.20 and TOTAL_BASE 33.60: " << guardadas[1].toStdString();
    EXPECT_TRUE(guardadas[2].startsWith(QStringLiteral("A|002|Inclui transporte|"))) << guardadas[2].toStdString();

    // Read back into memory, the stored unit cost as it was.
    ASSERT_NO_FATAL_FAILURE(abrir(ano, numero, "A"));
    doc->LoadLinhas();
    ASSERT_EQ(l->recordCount(), 3);
    l->first();
    l->next();
    EXPECT_EQ(l->value("CAPITULO").toString(), "001.01");
    EXPECT_DOUBLE_EQ(l->value("K_Base").toDouble(), 20);
    // The stored unit cost is the 7.50 that was typed. The 6.50 from the cost rows is part of the
    // price and not of this field, so loading and saving again cannot add it twice.
    EXPECT_DOUBLE_EQ(l->value("Custo_Un").toDouble(), 7.5);
    EXPECT_NEAR(l->value("Preco").toDouble(), 16.8, 0.005);
    l->next();
    EXPECT_EQ(l->value("Sumario").toString(), "Inclui transporte");

    // The cost rows: the line's in the line table, the indirect one in the document's.
    EXPECT_EQ(kvtest::rows(db(),
                           QStringLiteral("SELECT REF_LINHA || '|' || VERSAO || '|' || CODIGO FROM ORCAMENTOS_CUSTOS "
                                          "WHERE TIPO_DOC = 'OR' AND NUMERO = :N AND ANO = :A ORDER BY REF_LINHA, LINHA"),
                           {{QStringLiteral("N"), numero}, {QStringLiteral("A"), ano}}),
              QStringList({"-1|A|IND", QStringLiteral("%1|A|C1").arg(l0101), QStringLiteral("%1|A|C2").arg(l0101)}));
    // C2 is not indexed: 2 × 3.00 over the line's 4 units.
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT CAST(QTD_LINHA AS INTEGER) || '|' || CAST(TOTAL AS NUMERIC(9,2)) "
                                                "FROM ORCAMENTOS_CUSTOS WHERE CODIGO = 'C2'")),
              QStringList({"4|1.50"}));
    // The rows are shared out by their reference: the two with a line number go to the line table,
    // the one with -1 to the document table.
    doc->LoadCustos();
    EXPECT_FALSE(doc->IsLoadIncompleto());
    ASSERT_EQ(t->MemCustosLinhas->recordCount(), 2);
    ASSERT_EQ(t->MemCustosDoc->recordCount(), 1);
    t->MemCustosLinhas->first();
    EXPECT_EQ(t->MemCustosLinhas->value("Ref_linha").toInt(), l0101);
    // T_TOTAL is the cost for the whole line, so the total per unit times its 4 units.
    EXPECT_DOUBLE_EQ(t->MemCustosLinhas->value("T_TOTAL").toDouble(),
                     t->MemCustosLinhas->value("Total").toDouble() * 4);
    EXPECT_EQ(t->MemCustosDoc->value("Codigo").toString(), "IND");

    // A stored cost row that cannot be loaded: said, and the budget is not saved over.
    t->MemCustosLinhas->beforePost.add([](DataSet& d) {
        // The handler throws on C2 alone, so the load breaks off after C1 was accepted and memory
        // holds only part of the stored costs.
        if (d.value(QStringLiteral("Codigo")).toString() == QStringLiteral("C2")) throw std::runtime_error("C2");
    });
    texts.clear();
    doc->LoadCustos();
    EXPECT_TRUE(doc->IsLoadIncompleto());
    EXPECT_EQ(texts.filter(QStringLiteral("Ocorreu um erro ao carregar custos do documento!")).size(), 1) << shown();
    m->edit();
    // The save rewrites stored rows from memory, so after a partial load it would lose the rows
    // that did not arrive. It refuses, and the three stored rows remain.
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS_CUSTOS WHERE NUMERO = :N AND ANO = :A"),
                           {{QStringLiteral("N"), numero}, {QStringLiteral("A"), ano}}),
              QStringList({"3"}));
}

TEST_F(OrcamentoTest, UmCustoRecusadoNaoDeixaNada) {
    // The exception is borrowed from the schema just to make an insert fail. Only the indirect row
    // is refused, so the master, the line and the line's own costs are acceptable and must still
    // be undone.
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "CREATE TRIGGER RECUSA_CUSTO FOR ORCAMENTOS_CUSTOS ACTIVE BEFORE INSERT POSITION 9 AS\n"
                        "BEGIN\n"
                        "  IF (NEW.CODIGO = 'IND') THEN EXCEPTION E_SEM_ARMAZEM;\n"
                        "END^\n"
                        "SET TERM ; ^\n"));
    const int antes = kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS")).value(0).toInt();
    doc->FilterDocMaster();
    ASSERT_TRUE(doc->NovoDocumento(true));
    t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    MemTable* l = t->MemLinhas;
    l->append();
    l->setValue("CAPITULO", QStringLiteral("001"));
    l->setValue("Qtd", 1);
    l->post();
    custos(l->value("Linha").toInt());
    // The series counter is read before and after, since a number used up by a failed save would
    // leave a gap.
    const QString contador = QStringLiteral("SELECT COALESCE(MAX(NUMERADOR), 0) FROM TAB_TIPODOC_SERIES WHERE "
                                            "CODIGO = 'OR' AND SERIE = 'A'");
    const QStringList contadorAntes = kvtest::rows(db(), contador);
    texts.clear();
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    EXPECT_EQ(texts.filter(QStringLiteral("Ocorreu um erro ao gravar custos do documento!")).size(), 1) << shown();
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS")).value(0).toInt(), antes);
    EXPECT_EQ(kvtest::rows(db(), contador), contadorAntes) << "the counter did not move";
    // The master stays in insert with its values, so the user can correct the cause and save again
    // without typing anew.
    EXPECT_EQ(t->Master->state(), DataSetState::Insert);
    EXPECT_EQ(t->Master->value(QStringLiteral("ENTIDADE_ID")).toInt(), 11);
}

} // namespace

namespace {

// The memory cost rows: a new row's defaults, emptying both tables, and the formats of
// the four cost cursors from the type's decimals.
TEST_F(OrcamentoTest, CustosEmMemoria) {
    MemTable* c = t->MemCustosLinhas;
    // The fields get values other than the defaults first, so that the check proves they are
    // overwritten and not merely left untouched.
    c->append();
    c->setValue("Ref_linha", 4);
    c->setValue("Qtd", 9);
    doc->InitTblMemDocCustos(c);
    const std::pair<const char*, QVariant> esperados[] = {
        {"Ref_linha", -1},  {"PARENT_LINHA", -1},  {"Indexar_Qtd", false}, {"TEM_LINHAS", false},
        {"QtdFactor", 1.0}, {"Qtd", 0.0},          {"Qtd_Linha", 0.0},     {"QtdInicial", 0.0},
        {"Preco", 0.0},     {"Total_Base", 0.0},   {"Desconto_3", 0.0},    {"QtdTotal", 0.0},
        {"VIncidencia", 0.0}, {"T_DireitosAutor", 0.0}};
    for (const auto& [campo, valor] : esperados) {
        // Null is checked apart, because a null and a zero may behave alike in sums but not in the
        // stored row.
        EXPECT_FALSE(c->value(QString::fromLatin1(campo)).isNull()) << campo;
        EXPECT_EQ(c->value(QString::fromLatin1(campo)).toString(), valor.toString()) << campo;
    }
    // This row and the two line rows from custos() go into the line table, the indirect one into
    // the document table, so emptying has something to remove in both.
    c->setValue("Ref_linha", 1);
    c->post();
    custos(1);
    ASSERT_EQ(t->MemCustosDoc->recordCount(), 1);
    // The tag is just a mark: it has to be back at 0 afterwards, and the emptied table has to stay
    // open for new rows.
    t->MemCustosDoc->fieldByName(QStringLiteral("Linha")).setTag(5);
    doc->LimparTblMemCustosLinhas();
    EXPECT_EQ(c->recordCount(), 0);
    EXPECT_EQ(t->MemCustosDoc->recordCount(), 0);
    EXPECT_TRUE(t->MemCustosDoc->active());
    EXPECT_EQ(t->MemCustosDoc->fieldByName(QStringLiteral("Linha")).tag(), 0);

    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DECIMAIS_QTD = 3, DECIMAIS_PRECO = 4, DECIMAIS_TOTAIS = 1 "
                        "WHERE CODIGO = 'OR';"));
    // The decimals were changed behind the open table's back, so it is read again and the type set
    // anew before the formats are built. The three values 3, 4 and 1 differ, so a format taken
    // from the wrong setting would be seen.
    t->TiposDoc->close();
    t->TiposDoc->open();
    doc->SetTipoDoc(QStringLiteral("OR"));
    // The two temporary cost tables are handed over here, and the formats must reach them as well
    // as the main ones.
    doc->SetTblMemTempCustosLinhas(t->MemTmpCustosLinhas);
    doc->SetTblMemTempCustosDoc(t->MemTmpCustosDoc);
    doc->SetDocFieldFormats();
    // Builds the expected mask from the number of decimals: 3 gives #,##0.000.
    const auto formato = [](int n) { return QStringLiteral("#,##0.") + QString(n, QLatin1Char('0')); };
    for (MemTable* m : {t->MemCustosLinhas, t->MemTmpCustosLinhas, t->MemCustosDoc, t->MemTmpCustosDoc}) {
        ASSERT_NE(m, nullptr);
        for (const char* q : {"QtdInicial", "Qtd_Linha", "QtdFactor", "QtdTotal", "Qtd"})
            EXPECT_EQ(m->fieldByName(QString::fromLatin1(q)).displayFormat(), formato(3)) << q;
        EXPECT_EQ(m->fieldByName(QStringLiteral("Preco")).displayFormat(), formato(4));
        EXPECT_EQ(m->fieldByName(QStringLiteral("Total")).displayFormat(), formato(1));
    }
    // A line's total cost, a share of the indirect costs included, is money as its total.
    EXPECT_EQ(t->MemLinhas->fieldByName(QStringLiteral("Custo_Total")).displayFormat(), formato(1));
}

// The cost rows of another budget (a copy) come from the table given; the bound one is
// back afterwards.
TEST_F(OrcamentoTest, CustosDeOutraTabela) {
    FibDataSet* outro = select(QStringLiteral("SELECT * FROM ORCAMENTOS_CUSTOS WHERE NUMERO = 7 AND VERSAO = 'A'"));
    // Changes version A's row so that it differs from B's. The code DE_A in memory then proves
    // which table was read, and that it was read after this update.
    exec(QStringLiteral("UPDATE ORCAMENTOS_CUSTOS SET CODIGO = 'DE_A', QTD = 2, QTD_LINHA = 3 WHERE VERSAO = 'A';"));
    doc->LoadCustosFrom(outro);
    // The bound cost table is back in place after the load, so a later save reads and writes the
    // budget's own rows.
    EXPECT_EQ(doc->TblDocCustos(), t->Custos);
    EXPECT_FALSE(doc->IsWorking());
    ASSERT_EQ(t->MemCustosLinhas->recordCount(), 1);
    t->MemCustosLinhas->first();
    EXPECT_EQ(t->MemCustosLinhas->value("Codigo").toString(), "DE_A");
    // 2 per unit over 3 units of the line.
    EXPECT_DOUBLE_EQ(t->MemCustosLinhas->value("T_QTD").toDouble(), 6);
}

// A budget reopened for editing: its lines take the articles of all their codes from one
// read (the article table is not asked line by line), a bar code finds its article, the
// stored unit cost stays, and a long description and the eco taxes' base survive.
TEST_F(OrcamentoTest, ReabertoLeOsArtigosDeUmaVezEGuardaOCustoDaLinha) {
    exec(QStringLiteral(
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Cimento');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_BARRAS1) VALUES ('A2', 'Areia', '5601234');\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('A1', 7.5, 20);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('A2', 2, 3);\n"));
    // The rate of 3 does not divide the eco value evenly, which brings out the rounding of the
    // stored base.
    ASSERT_NO_FATAL_FAILURE(novo(3));
    FibDataSet* m = t->Master;
    // The description has 603 characters, the last two accented. CHAR_LENGTH counts characters and
    // not bytes, so any cut at the end would change it.
    const QString longa = QString(600, QLatin1Char('x')) + QStringLiteral("ção");
    MemTable* l = t->MemLinhas;
    const auto linha = [&](const char* codigo, double custoUn) {
        l->append();
        l->setValue("Codigo", QString::fromLatin1(codigo));
        l->setValue("REF_ARTIGO", QString::fromLatin1(codigo));
        l->setValue("Descricao", longa);
        l->setValue("Qtd", 4);
        l->setValue("Custo_Un", custoUn);
        l->setValue("EcoValor", 0.1234567);
        l->post();
    };
    // One line by article code, one by the bar code of A2 and one with a code that belongs to no
    // article.
    linha("A1", 7.5);
    linha("5601234", 2);
    linha("ZZ", 1);
    // A cost row of the first line on article A1.
    l->first();
    MemTable* c = t->MemCustosLinhas;
    c->append();
    c->setValue("Ref_linha", l->value("Linha"));
    c->setValue("Codigo", QStringLiteral("A1"));
    c->setValue("REF_ARTIGO", QStringLiteral("A1"));
    c->setValue("Qtd", 1);
    c->setValue("Preco", 5);
    c->post();
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    const int numero = m->value(QStringLiteral("NUMERO")).toInt();
    const int ano = m->value(QStringLiteral("ANO")).toInt();
    EXPECT_EQ(numero, 1) << "the first of its year";
    const QStringList eco = kvtest::rows(
        db(), QStringLiteral("SELECT ECO_VALOR_BASE, CHAR_LENGTH(DESCRICAO) FROM ORCAMENTOS_LINHAS WHERE "
                             "TIPO_DOC = 'OR' AND NUMERO = :N AND ANO = :A AND CODIGO = 'A1'"),
        {{QStringLiteral("N"), numero}, {QStringLiteral("A"), ano}});
    ASSERT_EQ(eco.size(), 1);
    EXPECT_NEAR(eco[0].section(QLatin1Char('|'), 0, 0).toDouble(), 0.041152, 1e-12)
        << "0.1234567 / 3 to 6 places: " << eco[0].toStdString();
    EXPECT_EQ(eco[0].section(QLatin1Char('|'), 1, 1), "603");

    // The article's cost changes after the save, so today's cost of 9 and the line's stored 7.50
    // can no longer be confused.
    exec(QStringLiteral("UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 9 WHERE CODIGO = 'A1';"));
    ASSERT_NO_FATAL_FAILURE(abrir(ano, numero, "A"));
    m->edit();
    int pesquisas = 0;
    // Counts the openings of the bound article table, which is where a look-up made line by line
    // would show.
    t->Artigos->afterOpen.add([&](DataSet&) { ++pesquisas; });
    doc->LoadLinhas();
    EXPECT_EQ(pesquisas, 0) << "no look-up per line";
    EXPECT_EQ(doc->TblArtigos(), t->Artigos);
    ASSERT_EQ(l->recordCount(), 3);
    struct Caso {
        const char* codigo;
        double pcusto, custoUn, pvp1;
    };
    // The bar code line gets A2's cost and price. The unknown code gets zeros for the article
    // data, yet keeps its own unit cost of 1.
    const Caso casos[] = {{"A1", 9, 7.5, 20}, {"5601234", 2, 2, 3}, {"ZZ", 0, 1, 0}};
    l->first();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(l->value("Codigo").toString(), QString::fromLatin1(c.codigo));
        EXPECT_DOUBLE_EQ(l->value("PCUSTO").toDouble(), c.pcusto);
        EXPECT_DOUBLE_EQ(l->value("Custo_Un").toDouble(), c.custoUn);
        EXPECT_DOUBLE_EQ(l->value("PVP1").toDouble(), c.pvp1);
        EXPECT_EQ(l->value("Descricao").toString(), longa);
        l->next();
    }
    // The cost rows too take their articles' data of today from one read.
    doc->LoadCustos();
    EXPECT_EQ(pesquisas, 0) << "no look-up per cost row";
    ASSERT_EQ(c->recordCount(), 1);
    c->first();
    EXPECT_DOUBLE_EQ(c->value("PCUSTO").toDouble(), 9);
    EXPECT_DOUBLE_EQ(c->value("PVP1").toDouble(), 20);
    EXPECT_DOUBLE_EQ(c->value("Preco").toDouble(), 5) << "the stored price stays";
    // Another line refreshed afterwards looks its article up as before.
    EXPECT_TRUE(doc->LocateArtigo(QStringLiteral("A2"), false));
    m->cancel();
}

// An open budget loads with the values its line arithmetic gives: a full recalculation
// afterwards changes nothing, and a stored result that is not the arithmetic's (a total
// written over, amounts left empty) is put right by the load, not kept.
TEST_F(OrcamentoTest, ReabertoTemOsValoresDoCalculo) {
    int numero = 0, ano = 0;
    ASSERT_NO_FATAL_FAILURE(gravarComLinhas(3, 15, numero, ano));
    FibDataSet* m = t->Master;
    MemTable* l = t->MemLinhas;
    // Only the second line is spoilt, with one wrong result and two empty ones, so the load has to
    // correct both kinds.
    exec(QStringLiteral("UPDATE ORCAMENTOS_LINHAS SET TOTAL = 999, VALOR_IVA = NULL, VALOR_DESCO = NULL WHERE CAPITULO = '002';"));

    // Every computed field of each line, null told apart from 0.
    QStringList campos{QStringLiteral("Preco"),         QStringLiteral("Total"),        QStringLiteral("Total_Base"),
                       QStringLiteral("VIva"),          QStringLiteral("VIncidencia"),  QStringLiteral("Iliquido"),
                       QStringLiteral("QtdTotal"),      QStringLiteral("QtdFactor"),    QStringLiteral("Custo_Total"),
                       QStringLiteral("Lucro_Valor"),   QStringLiteral("Lucro_Per"),    QStringLiteral("Custo_Directo"),
                       QStringLiteral("Custo_Indirecto"), QStringLiteral("Preco_Base")};
    // The amounts by category are added from the shared list of suffixes, so a new category is
    // covered without changing this test.
    for (const char* p : {"C_", "CT_", "V_", "VT_", "CP_"})
        for (const char* sufixo : kSufixosCategoria) campos << QString::fromLatin1(p) + QString::fromLatin1(sufixo);
    const auto valores = [&] {
        QStringList out;
        for (int r = 0; r < l->recordCount(); ++r)
            for (const QString& c : campos) {
                // Reads by row and field index, which leaves the current row where it was.
                const QVariant v = l->rowValue(r, l->fieldByName(c).index());
                // Seventeen digits tell any two different doubles apart, so the later comparison
                // is exact and not within a tolerance.
                out << c + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 17));
            }
        return out;
    };

    ASSERT_NO_FATAL_FAILURE(abrir(ano, numero, "A"));
    m->edit();
    doc->LoadLinhas();
    doc->LoadCustos();
    ASSERT_FALSE(doc->IsLoadIncompleto());
    ASSERT_EQ(l->recordCount(), 3);
    // Taken before the recalculation, as the picture of what the load alone produced.
    const QStringList carregados = valores();
    ASSERT_TRUE(l->locate(QStringLiteral("CAPITULO"), QStringLiteral("002")));
    EXPECT_NE(l->value("Total").toDouble(), 999) << "the total the arithmetic gives, not the one written over";
    EXPECT_FALSE(l->value("VIva").isNull()) << "the VAT amount worked out again";
    EXPECT_FALSE(l->value("VDesco").isNull()) << "no discount is 0, not empty";
    EXPECT_DOUBLE_EQ(l->value("VDesco").toDouble(), 0);
    doc->CalcularDocLinhas(true);
    // Equal in all three lines, the spoilt one included: the load has already done what the full
    // calculation does.
    EXPECT_EQ(valores(), carregados);
    m->cancel();
}

// An open budget's lines and cost rows are read through selects of only the columns the
// load takes: what they load is what a read of every stored column loads, field for field.
TEST_F(OrcamentoTest, ACargaDasColunasQueTomaIgualALeituraDeTodas) {
    int numero = 0, ano = 0;
    ASSERT_NO_FATAL_FAILURE(gravarComLinhas(2, 10, numero, ano));
    FibDataSet* m = t->Master;
    // Columns the editor seldom writes, stored by other means.
    exec(QStringLiteral(
        "UPDATE ORCAMENTOS_LINHAS SET OBS = 'nota', IVA_OBS = 'isento', USER1C = 'u1', USER2N = 4.5, "
        "USER3D = '2026-02-03', PESO_UN = 1.25, VOLUME_TOTAL = 3, READ_ONLY = 1, CAPITULO_CLIENTE = 'C-7', "
        "PREFIXO_CAPITULO = 'P', SUMARIO = 'resumo', IGNORA_CI = 1, MARGEM_2 = 3;\n"
        "UPDATE ORCAMENTOS_CUSTOS SET OBS = 'custo', UNIDADE = 'kg', QTD_A = 2, DESCONTO_1 = 5, ECO_VALOR = 0.5, "
        "CAPITULO = '001';\n"));

    // Every field of every row of the three memory tables, null told apart.
    const auto carregado = [&] {
        // Each value is written with its table and field name, so a difference names the place
        // where it lies.
        QStringList out;
        for (MemTable* tabela : {t->MemLinhas, t->MemCustosLinhas, t->MemCustosDoc})
            for (int r = 0; r < tabela->recordCount(); ++r)
                for (int i = 0; i < tabela->fieldCount(); ++i) {
                    const QVariant v = tabela->rowValue(r, i);
                    out << tabela->objectName() + QLatin1Char('.') + tabela->field(i).name() + QLatin1Char('=') +
                               (v.isNull() ? QStringLiteral("null") : v.toString());
                }
        return out;
    };
    // Counts openings of the two bound tables. It must stay at 0 for the first load, which is how
    // the test knows the narrower selects were used.
    int abertas = 0;
    for (FibDataSet* st : {t->Linhas, t->Custos}) st->afterOpen.add([&](DataSet&) { ++abertas; });
    ASSERT_NO_FATAL_FAILURE(abrir(ano, numero, "A"));
    m->edit();
    doc->LoadLinhas();
    doc->LoadCustos();
    ASSERT_FALSE(doc->IsLoadIncompleto());
    EXPECT_EQ(abertas, 0) << "read through selects of their own";
    EXPECT_FALSE(t->Linhas->active());
    const QStringList estreita = carregado();
    // Two of the rarely written columns are looked for by name. Without this, a column missing
    // from both loads would pass the comparison unseen.
    EXPECT_TRUE(estreita.contains(QStringLiteral("MemDocLinhas.OBS=nota")));
    EXPECT_TRUE(estreita.contains(QStringLiteral("MemDocLinhas.Sumario=resumo")));

    // The bound tables already open are read as they are, every column.
    t->Linhas->open();
    // With the bound tables open, the same two calls take the other way and read them directly,
    // which gives the full picture to compare with.
    t->Custos->open();
    doc->LoadLinhas();
    doc->LoadCustos();
    ASSERT_FALSE(doc->IsLoadIncompleto());
    EXPECT_EQ(carregado().join(QLatin1Char('\n')).toStdString(), estreita.join(QLatin1Char('\n')).toStdString());
    m->cancel();
}

// A failing existence check stops the numbering of a typed number with its error:
// nothing is stored and the master keeps what was typed.
TEST_F(OrcamentoTest, UmaVerificacaoDeExistenciaQueFalhaParaANumeracao) {
    // Manual numbering makes the save look whether a typed number is taken. The procedure it asks
    // keeps its parameters but now does nothing except fail.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET NUMERADOR_MANUAL = 1 WHERE CODIGO = 'OR';\n"
                        "SET TERM ^ ;\n"
                        "ALTER PROCEDURE LOCATE_DOC_ORCAMENTO (TIPO VARCHAR(5), NUMERO INTEGER, ANO INTEGER, "
                        "SERIE VARCHAR(3), VERSAO CHAR(1) = NULL) RETURNS (ID BIGINT) AS\n"
                        "BEGIN\n"
                        "  EXCEPTION E_SEM_ARMAZEM;\n"
                        "END^\n"
                        "SET TERM ; ^\n"));
    // The type was changed directly in the database, so its row is read again before the type is
    // set.
    t->TiposDoc->close();
    t->TiposDoc->open();
    doc->SetTipoDoc(QStringLiteral("OR"));
    const int antes = kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS")).value(0).toInt();
    doc->FilterDocMaster();
    ASSERT_TRUE(doc->NovoDocumento(true));
    t->Master->setValue(QStringLiteral("NUMERO"), 40);
    texts.clear();
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    // The user must be told why: an error in the check is neither a free number nor a taken one,
    // and the save may not go on as if it were either.
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS")).value(0).toInt(), antes);
    EXPECT_EQ(t->Master->state(), DataSetState::Insert);
    EXPECT_EQ(t->Master->value(QStringLiteral("NUMERO")).toInt(), 40);
    t->Master->cancel();
}

// Two users saving new budgets at once: the second waits for the first one's counter and
// takes the next number.
TEST_F(OrcamentoTest, DoisPostosGravamAoMesmoTempo) {
    // The second user gets a data module, tables and a document of its own, opened on the same
    // company.
    auto dm2 = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm2->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm2->InitEmpresa(kvtest::SystemFixture::companyName())) << shown();
    std::unique_ptr<TDocTables> t2(MakeDocTables(*dm2, tdOrcamentos, teCliente));
    t2->Open();
    auto doc2 = std::make_unique<TOrcamento>(*dm2);
    doc2->Bind(*t2);
    doc2->InstallLineHandlers();
    doc2->SetTipoDoc(QStringLiteral("OR"));
    doc2->SetSerie(QStringLiteral("A"));
    // Both budgets are in insert before either is saved, so neither has a number yet.
    for (TOrcamento* d : {doc.get(), doc2.get()}) {
        d->FilterDocMaster();
        ASSERT_TRUE(d->NovoDocumento(true));
        d->TblDocMaster()->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    }
    // A third connection watches the other two, so that watching does not depend on a connection
    // that may be waiting.
    db::Database observador;
    observador.attach(kvtest::localParams(sys.companyFile()));
    bool segundo = false;
    bool esperou = false;
    std::thread outro;
    // The hook runs inside the first save while its transaction is still open. It starts the
    // second save there and holds the first one back until the second is seen at the numbering
    // statement. The overlap is therefore certain and does not hang on timing.
    doc->GravacaoExtra = [&](db::Transaction&) {
        outro = std::thread([&] { segundo = doc2->SaveDocumento(false, true, true, true); });
        esperou = kvtest::waitForStatementElsewhere(observador, QStringLiteral("NUMERAR_DOCUMENTO"));
    };
    const bool primeiro = doc->SaveDocumento(false, true, true, true);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    doc->GravacaoExtra = {};
    // If the hook never ran there is no thread to join. If it did, the thread must end before its
    // result is read, and a thread destroyed without a join would end the program.
    if (outro.joinable()) outro.join();
    EXPECT_TRUE(esperou) << "the second save waited on the counter";
    EXPECT_TRUE(primeiro) << shown();
    EXPECT_TRUE(segundo) << shown();
    // The first save keeps the number it had taken, and the waiting one gets the next, with no gap
    // and no repetition.
    EXPECT_EQ(t->Master->value(QStringLiteral("NUMERO")).toInt(), 1);
    EXPECT_EQ(t2->Master->value(QStringLiteral("NUMERO")).toInt(), 2);
    // The document goes before its tables, as in TearDown, and both go before the data module they
    // were made with.
    doc2.reset();
    t2.reset();
}

} // namespace
