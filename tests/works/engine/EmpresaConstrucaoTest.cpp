// What a company brings for construction and what the upgrade brings to one made before:
// the types every works register saves with, receipts and budgets posting into their
// works, the units and the work units of salaries; records that others refer to kept by
// the database (whatever path deletes them) and refused with the reason before any
// question, the rows of old that already point nowhere left alone.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "SchemaProbe.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "core/common/engine/Referencias.h"
#include "core/session/engine/DBSetup.h"
#include "core/session/engine/DBUpgrade.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::rows;

namespace {

QString Um(db::Database& base, const QString& sql) {
    const QStringList r = rows(base, sql);
    return r.isEmpty() ? QString() : r.first();
}

// The ready data a construction company needs, as rows of text.
void EsperarProntaParaObras(db::Database& base, const char* qual) {
    // Every works register and batch has a type to save with.
    const struct {
        const char* registo;
        const char* condicao;
    } registos[] = {{"custos", "TIPOMOV = 0"},
                    {"receitas", "TIPOMOV = 1"},
                    {"orçamentos de compra", "TIPOVALOR = 4"},
                    {"orçamentos de venda", "TIPOVALOR = 5"},
                    {"medições de clientes", "TIPOVALOR = 7"},
                    {"medições de fornecedores", "TIPOVALOR = 6"}};
    for (const auto& r : registos)
        EXPECT_NE(
            Um(base,
               QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC WHERE %1").arg(QLatin1String(r.condicao))),
            QStringLiteral("0"))
            << qual << ": " << r.registo;
    // Receipts and budgets post into their works, each as its kind.
    EXPECT_EQ(
        rows(base, QStringLiteral("SELECT CODIGO || ':' || DOC_LANCA_OBRAS || ':' || TIPOVALOR || ':' || "
                                  "TIPOMOV FROM TAB_TIPODOC WHERE CODIGO IN ('RE', 'OR', 'ORF') ORDER BY "
                                  "CODIGO")),
        QStringList({"OR:1:5:2", "ORF:1:4:2", "RE:1:3:1"}))
        << qual;
    EXPECT_EQ(
        Um(base, QStringLiteral("SELECT LIST(UN_ID, ' ') FROM (SELECT UN_ID FROM TAB_UNIDADES WHERE UN_ID IN "
                                "('M', 'M2', 'M3', 'KG', 'T', 'H', 'UN', 'VG') ORDER BY UN_ID)")),
        QStringLiteral("H KG M M2 M3 T UN VG"))
        << qual;
    EXPECT_EQ(Um(base, QStringLiteral(
                           "SELECT LIST(UN_ID || '=' || CAST(FACTOR_QTD AS INTEGER), ' ') FROM (SELECT "
                           "UN_ID, FACTOR_QTD FROM TAB_UNIDADES_TRABALHO WHERE UN_ID IN ('H', 'D', 'MES') "
                           "ORDER BY FACTOR_QTD)")),
              QStringLiteral("H=1 D=8 MES=160"))
        << qual;
    // Every reference names a table and column the company has.
    for (const QString& r :
         rows(base, QStringLiteral("SELECT TABELA || '|' || CAMPO || '|' || COALESCE(CONDICAO, "
                                   "'1 = 1') FROM REFERENCIAS"))) {
        const QStringList p = r.split(QLatin1Char('|'));
        db::Transaction tr(base, db::TransactionOptions::reading());
        EXPECT_NO_THROW(db::Query(tr, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 = ? AND (%3)")
                                          .arg(p[0].trimmed(), p[1].trimmed(), p[2])))
            << qual << ": " << r.toStdString();
    }
}

} // namespace

TEST(EmpresaConstrucao, ANewCompanyIsReadyForConstruction) {
    kvtest::SystemFixture f;
    // The ready set a new company makes (the tests' company starts without it).
    kvtest::SystemFixture::exec(f.company(), QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;"));
    EsperarProntaParaObras(f.company(), "nova");
}

TEST(EmpresaConstrucao, ACompanyOfBeforeIsUpgradedAndItsDanglingRowsStay) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(file, false);
    const QVector<DBUpdateScript> todos = readUpdateFolder(QStringLiteral(KV_TEST_DB_DIR "/updates/company"));
    const DBVersion desde{QDate(2027, 3, 20), QStringLiteral("A")};
    QVector<DBUpdateScript> antes, estes;
    for (const DBUpdateScript& s : todos) (s.version < desde ? antes : estes) << s;
    ASSERT_EQ(estes.size(), 3);
    db::Database base;
    base.attach(kvtest::localParams(file));
    {
        TDBUpgrade up;
        ASSERT_TRUE(up.Execute(base, antes)) << up.lastError()->message().toStdString();
    }
    // The company as the earlier program left it: its ready types, a work unit of its
    // own, a customer deleted under an invoice and a works under its movement.
    kvtest::SystemFixture::exec(
        base, QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                             "UPDATE TAB_TIPODOC SET DOC_LANCA_OBRAS = 0, TIPOVALOR = NULL, TIPOMOV = NULL "
                             "WHERE CODIGO IN ('RE', 'OR', 'ORF');\n"
                             "INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD) VALUES ('H', "
                             "'Hora normal', 1);\n"
                             "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, ENTIDADE_ID) "
                             "VALUES ('FT', 'A', 2026, 1, 0, 999);\n"
                             "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, '5', 'Com documento');\n"
                             "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, ENTIDADE_ID) "
                             "VALUES ('FT', 'A', 2026, 2, 0, 5);\n"));
    {
        TDBUpgrade up;
        ASSERT_TRUE(up.Execute(base, estes)) << up.lastError()->message().toStdString();
    }
    EsperarProntaParaObras(base, "actualizada");
    // The company's own unit is kept as it was named.
    EXPECT_EQ(Um(base, QStringLiteral("SELECT DESIGNACAO FROM TAB_UNIDADES_TRABALHO WHERE UN_ID = 'H'")),
              QStringLiteral("Hora normal"));
    // The invoice of a customer already gone stays; a customer with one is kept.
    EXPECT_EQ(Um(base, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ENTIDADE_ID = 999")),
              QStringLiteral("1"));
    EXPECT_TRUE(kvtest::runSql(base, QStringLiteral("DELETE FROM CLIENTES WHERE ID = 5"))
                    .contains(QStringLiteral("é usado em documentos")));
    base.detach();
}

namespace {

// Customer 11 with an invoice and a works; supplier 21 with a typed cost; article BETAO
// on an invoice line and article AREIA on nothing; works 5 with the movement, hours and
// usage; staff 1 with hours (and so his month); equipment 3 with its use; seller 4 of
// the customer; the unit "SC" of the article; customer 12 with nothing.
const char* const kReferidos =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO VENDEDORES (ID, PK, NOME) VALUES (4, '4', 'Vendedor');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, VENDEDOR_ID) VALUES (11, '11', 'Dono da Obra', 4);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, '12', 'Sem nada');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, '21', 'Betões SA');\n"
    "INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('SC', 'SACO');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('BETAO', 'Betão C25', 'SC');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('AREIA', 'Areia');\n"
    "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (5, 'Moradia', 11);\n"
    "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, ENTIDADE_ID) "
    "VALUES ('FT', 'A', 2026, 1, 0, 11);\n"
    "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, TEM_LINHAS, "
    "READ_ONLY, IS_REFERENCIA, TEM_GRELHAS, TEM_SERIES, TEM_LOTES) "
    "VALUES ('FT', 'A', 2026, 1, 1, 'BETAO', 'BETAO', 0, 0, 0, 0, 0, 0);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, TIPO_DOC, ENTIDADE_ID, TIPOVALOR, VALOR, TOTAL) "
    "VALUES (5, '2026-03-01', 'F1', 'VFA', 21, 0, 100, 100);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME) VALUES (1, '1', 'Ana');\n"
    "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, DATA, ANO, MES, HORAS) "
    "VALUES (1, 5, '2026-03-02', 2026, 3, 8);\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME) VALUES (3, 'Escavadora');\n"
    "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD) VALUES (3, 5, '2026-03-02', 4);\n";

struct Referencias : kvtest::CompanyFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kReferidos)));
        logIn(50, QStringLiteral("RUI"), true);
    }
    QString conta(const char* tabela, const char* onde) {
        return kvtest::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                        .arg(QLatin1String(tabela), QLatin1String(onde)))
            .toString();
    }
};

} // namespace

TEST_F(Referencias, ADirectDeleteOfWhatOthersUseIsRefusedNamingThem) {
    const struct {
        const char* tabela;
        const char* onde;
        const char* usadoEm; // empty: it goes
        bool inactivo;
    } casos[] = {
        {"CLIENTES", "ID = 11", "documentos, obras", true},
        {"FORNECEDORES", "ID = 21", "movimentos de obra", true},
        {"ARTIGOS", "CODIGO = 'BETAO'", "documentos", true},
        {"OBRAS", "ID = 5", "movimentos de obra, horas de pessoal, utilização de equipamentos", true},
        {"PESSOAL", "ID = 1", "horas de pessoal, vencimentos", true},
        {"EQUIPAMENTOS", "ID = 3", "utilização de equipamentos", true},
        {"VENDEDORES", "ID = 4", "clientes", true},
        {"TAB_UNIDADES", "UN_ID = 'SC'", "artigos", false},
        {"CLIENTES", "ID = 12", "", true},
        {"ARTIGOS", "CODIGO = 'AREIA'", "", true},
    };
    for (const auto& c : casos) {
        const QString r = kvtest::runSql(
            db(),
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(c.tabela), QLatin1String(c.onde)));
        const QString usado = QString::fromUtf8(c.usadoEm);
        if (usado.isEmpty()) {
            EXPECT_FALSE(r.startsWith(QStringLiteral("ERRO"))) << c.tabela << " " << r.toStdString();
            EXPECT_EQ(conta(c.tabela, c.onde), QStringLiteral("0")) << c.tabela;
            continue;
        }
        EXPECT_TRUE(
            r.contains(QStringLiteral("Este registo não pode ser eliminado: é usado em %1.").arg(usado)))
            << c.tabela << " " << r.toStdString();
        EXPECT_EQ(r.contains(QStringLiteral("\"Inactivo\"")), c.inactivo)
            << c.tabela << " " << r.toStdString();
        EXPECT_EQ(conta(c.tabela, c.onde), QStringLiteral("1")) << c.tabela;
    }
}

TEST_F(Referencias, TheRecordWindowsRefuseBeforeTheQuestion) {
    // The works' record: the reason, no question, nothing deleted.
    TFichaObras obras(*dm);
    obras.Open();
    ASSERT_TRUE(obras.Localizar(5));
    texts.clear();
    answer = kv::AnswerYes;
    EXPECT_THROW(obras.Dados().deleteRecord(), Abort);
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8(
                  "Este registo não pode ser eliminado: é usado em movimentos de obra, horas de pessoal, "
                  "utilização de equipamentos. Para deixar de o usar, marque-o como \"Inactivo\".")});
    EXPECT_EQ(conta("OBRAS", "ID = 5"), QStringLiteral("1"));

    // Any data set over a table the references name asks the same; one with no
    // references, or a row nothing uses, is free.
    FibDataSet* clientes =
        updatable(QStringLiteral("SELECT * FROM CLIENTES ORDER BY ID"), QStringLiteral("CLIENTES"));
    clientes->open();
    EXPECT_TRUE(clientes->locate(QStringLiteral("ID"), 11));
    EXPECT_TRUE(
        RecusaEliminar(db(), clientes->updateTableName(), *clientes).contains(QStringLiteral("documentos")));
    EXPECT_TRUE(clientes->locate(QStringLiteral("ID"), 12));
    EXPECT_TRUE(RecusaEliminar(db(), clientes->updateTableName(), *clientes).isEmpty());
    FibDataSet* ivas = updatable(QStringLiteral("SELECT * FROM TAB_PAISES"), QStringLiteral("TAB_PAISES"));
    ivas->open();
    EXPECT_TRUE(RecusaEliminar(db(), ivas->updateTableName(), *ivas).isEmpty());
}
