// The budget document in the document kit: its kind with the version in the key, the
// master and its stored details following all five key parameters, deletes of one
// version, navigation across versions, the existence check and the budget's arithmetic
// through the document's own operations.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Budgets OR/A: 3/A of 2025, 7/A and 7/B of 2026 (a line, a VAT row and a cost row each),
// 8/A of 2026.
QString empresa() {
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n");
    const auto orc = [&](int ano, int numero, const char* versao) {
        s += QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                            "ENTIDADE_ID) VALUES ('OR', 'A', %1, %2, '%3', '%1-05-10', 0, 11);\n")
                 .arg(ano)
                 .arg(numero)
                 .arg(QLatin1String(versao));
    };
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
    orc(2025, 3, "A");
    orc(2026, 7, "A");
    detalhes("A");
    orc(2026, 7, "B");
    detalhes("B");
    orc(2026, 8, "A");
    return s;
}

struct OrcamentoTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(empresa()));
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
    }
    void TearDown() override {
        doc.reset();
        delete t;
    }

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
    // Two cost rows of line `ref` (C1 materials, C2 labour not indexed) and one indirect row.
    void custos(int ref) {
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
        custo(t->MemCustosLinhas, ref, "C1", 0, true, 1, 5);
        custo(t->MemCustosLinhas, ref, "C2", 1, false, 2, 3);
        custo(t->MemCustosDoc, -1, "IND", 4, false, 1, 40);
    }
    // The LASTCHANGE of 7's line and cost rows: version A's, then ";", then B's.
    QString carimbos() {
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
    EXPECT_EQ(doc->TblDocCustos(), t->Custos);
    EXPECT_EQ(doc->TblMemCustosDoc(), t->MemCustosDoc);
}

TEST_F(OrcamentoTest, CadaCampoQueAGravacaoEscreveCabeNaColuna) {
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
            if (m->type() == FieldType::String && s->type() == FieldType::String)
                EXPECT_LE(m->size(), s->size()) << campo.toStdString() << " -> " << coluna.toStdString();
        }
    }
    for (const auto& [coluna, campo] : pares(TOrcamento::ColunasDaLinha()) + pares(TOrcamento::ColunasDoCusto()))
        EXPECT_TRUE(t->Linhas->findField(coluna) || t->Custos->findField(coluna)) << coluna.toStdString();
}

TEST_F(OrcamentoTest, OMestreEOsDetalhesSeguemAVersao) {
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
    EXPECT_EQ(doc->DocVersao(), "B");
    for (FibDataSet* ds : {t->Linhas, t->Ivas, t->Custos}) {
        EXPECT_EQ(ds->param(QStringLiteral("VERSAO")).toString(), "B") << ds->updateTableName().toStdString();
        ds->open();
        EXPECT_EQ(ds->recordCount(), 1) << ds->updateTableName().toStdString();
        ds->close();
    }
    // Deleting the rows of B leaves A's.
    ASSERT_TRUE(doc->EliminarDocLinhas());
    ASSERT_TRUE(doc->EliminarDocIvas());
    t->Master->updateTransaction().commit();
    EXPECT_EQ(contar("ORCAMENTOS_LINHAS", "B"), 0);
    EXPECT_EQ(contar("ORCAMENTOS_IVAS", "B"), 0);
    EXPECT_EQ(contar("ORCAMENTOS_LINHAS", "A"), 1);
    EXPECT_EQ(contar("ORCAMENTOS_IVAS", "A"), 1);
}

TEST_F(OrcamentoTest, GravarBReescreveSoAsLinhasDeB) {
    const QString antes = carimbos();
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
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
    EXPECT_TRUE(doc->UpdateToSync());
    const QString depois = carimbos();
    EXPECT_NE(depois.section(QLatin1Char(';'), 0, 0), antes.section(QLatin1Char(';'), 0, 0)) << "A stamped again";
    EXPECT_NE(depois.section(QLatin1Char(';'), 1, 1), antes.section(QLatin1Char(';'), 1, 1)) << "B stamped again";
}

TEST_F(OrcamentoTest, ExistenciaPelaVersao) {
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 7, "B"));
    EXPECT_TRUE(doc->CheckDocumentoExiste(7));
    EXPECT_FALSE(doc->CheckDocumentoExiste(9));
    ASSERT_NO_FATAL_FAILURE(abrir(2026, 8, "A"));
    t->Master->edit();
    t->Master->setValue(QStringLiteral("VERSAO"), QStringLiteral("C"));
    EXPECT_FALSE(doc->CheckDocumentoExiste(8)) << "8/C is free";
    t->Master->cancel();
}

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
    t->Master->setValue(QStringLiteral("MARGEM_1"), 20);
    MemTable* l = t->MemLinhas;
    l->append();
    EXPECT_EQ(l->value("K_Base").toDouble(), 20);
    EXPECT_EQ(l->value("PARENT_LINHA").toInt(), -1);
    l->setValue("Qtd", 4);
    l->setValue("Custo_Un", 10);
    l->setValue("Iva", 0);
    l->post();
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
TEST_F(OrcamentoTest, GravaEReleAsColunasDoOrcamentoNaVersao) {
    doc->FilterDocMaster();
    ASSERT_TRUE(doc->NovoDocumento(true));
    FibDataSet* m = t->Master;
    m->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    m->setValue(QStringLiteral("CAMBIO"), 2);
    MemTable* l = t->MemLinhas;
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
    linha("001", 0, 0, 0, {}, true);
    const int l0101 = linha("001.01", 4, 7.5, 20, {}, false);
    linha("002", 1, 0, 0, QStringLiteral("Inclui transporte"), false);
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
    doc->LoadCustos();
    EXPECT_FALSE(doc->IsLoadIncompleto());
    ASSERT_EQ(t->MemCustosLinhas->recordCount(), 2);
    ASSERT_EQ(t->MemCustosDoc->recordCount(), 1);
    t->MemCustosLinhas->first();
    EXPECT_EQ(t->MemCustosLinhas->value("Ref_linha").toInt(), l0101);
    EXPECT_DOUBLE_EQ(t->MemCustosLinhas->value("T_TOTAL").toDouble(),
                     t->MemCustosLinhas->value("Total").toDouble() * 4);
    EXPECT_EQ(t->MemCustosDoc->value("Codigo").toString(), "IND");

    // A stored cost row that cannot be loaded: said, and the budget is not saved over.
    t->MemCustosLinhas->beforePost.add([](DataSet& d) {
        if (d.value(QStringLiteral("Codigo")).toString() == QStringLiteral("C2")) throw std::runtime_error("C2");
    });
    texts.clear();
    doc->LoadCustos();
    EXPECT_TRUE(doc->IsLoadIncompleto());
    EXPECT_EQ(texts.filter(QStringLiteral("Ocorreu um erro ao carregar custos do documento!")).size(), 1) << shown();
    m->edit();
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS_CUSTOS WHERE NUMERO = :N AND ANO = :A"),
                           {{QStringLiteral("N"), numero}, {QStringLiteral("A"), ano}}),
              QStringList({"3"}));
}

TEST_F(OrcamentoTest, UmCustoRecusadoNaoDeixaNada) {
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
    texts.clear();
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    EXPECT_EQ(texts.filter(QStringLiteral("Ocorreu um erro ao gravar custos do documento!")).size(), 1) << shown();
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS")).value(0).toInt(), antes);
    EXPECT_EQ(t->Master->state(), DataSetState::Insert);
    EXPECT_EQ(t->Master->value(QStringLiteral("ENTIDADE_ID")).toInt(), 11);
}

} // namespace
