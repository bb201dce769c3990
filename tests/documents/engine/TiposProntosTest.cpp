// The document types, series, warehouse and final consumer a new company starts with,
// the same set given by the upgrade to a company without types, and the signing key of
// a first run: an invoice can be closed right after the program is installed.
#include "MessageLog.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "core/session/engine/ChaveLocal.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/TiposDocumento.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "platform/data/Cp1252.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QDate>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv;
using namespace kv::db;

namespace {

QStringList linhas(Database& db, const QString& sql) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    q.execute();
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.columnCount(); ++i) cols << q.value(i).toString();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Code, category, side, SAF-T class, stock, current account, automatic posting, sign,
// works posting, value kind, movement kind, due date, generic client, negative stock.
const QString kColunas = QStringLiteral(
    "SELECT CODIGO, TIPO_DOC, DESTINO, COALESCE(CLASSE_SAFT, '-'), TIPO_STK, TIPO_CC, AUTO_CC, SINAL, "
    "DOC_LANCA_OBRAS, COALESCE(TIPOVALOR, -9), COALESCE(TIPOMOV, -9), DOC_ADV, DOC_ACG, STK_MOV_NEG FROM "
    "TAB_TIPODOC WHERE TIPO_DOC NOT IN (6, 7) ORDER BY CODIGO");
const QStringList kTipos = {
    "AUF|8|1|-|0|-1|0|1|1|6|-9|0|0|0",  "AUT|8|0|-|0|-1|0|1|1|7|-9|0|0|0",
    "ENC|4|0|-|0|-1|0|1|0|-9|-9|0|0|0", "ENF|4|1|-|0|-1|0|1|0|-9|-9|0|0|0",
    "FR|0|0|FR|-1|2|1|1|1|2|1|0|1|1",
    "FS|0|0|FS|-1|2|1|1|1|2|1|0|1|1",   "FT|0|0|FT|-1|0|1|1|1|2|1|1|0|1",
    "GR|5|0|-|-1|-1|0|1|0|-9|-9|0|0|1", "GT|5|0|-|-1|-1|0|1|0|-9|-9|0|0|1",
    "NC|0|0|NC|1|1|1|-1|0|-9|-9|0|0|0", "ND|0|0|ND|0|0|1|1|0|-9|-9|1|0|0",
    "OR|1|0|-|0|-1|0|1|1|5|2|0|0|0",    "ORF|1|1|-|0|-1|0|1|1|4|2|0|0|0",
    "PG|2|1|-|0|0|1|-1|0|-9|-9|0|0|0",
    "RE|2|0|-|0|1|1|-1|1|3|1|0|0|0",    "VFA|0|1|-|1|1|1|1|1|0|0|1|0|0",
};

// What every type of the set shares, and its counter (the stock documents' ready types
// come with their own script).
const QString kComuns = QStringLiteral(
    "SELECT COUNT(*) FROM TAB_TIPODOC T JOIN TAB_TIPODOC_SERIES S ON S.CODIGO = T.CODIGO AND S.SERIE = 'A' "
    "AND "
    "S.ANO = EXTRACT(YEAR FROM CURRENT_DATE) AND S.NUMERADOR = 1 WHERE T.INACTIVO = 0 AND T.DOC_EMISSAO = 1 "
    "AND "
    "T.DOC_SERIES = 1 AND T.DECIMAIS_PRECO = 2 AND T.DECIMAIS_QTD = 2 AND T.DECIMAIS_TOTAIS = 2 AND "
    "T.NUMERADOR_MANUAL = 0 AND T.PRINT_NAO_FECHA = 0 AND T.ARMAZEM_ID = 1 AND T.TIPO_DOC NOT IN (6, 7)");

// A new company also gets the production and inventory types the later kinds ship (the
// set's own upgrade gives the twelve alone; their upgrade adds them after).
const QStringList kProducaoInventario = {QStringLiteral("INV|11|0|-|1|-1|0|1|0|-9|-9|0|0|0"),
                                         QStringLiteral("OP|9|0|-|1|-1|0|1|0|-9|-9|0|0|0")};

void expectReadySet(Database& company, bool comProducao = false) {
    QStringList tipos = kTipos;
    if (comProducao) {
        tipos << kProducaoInventario;
        // In the database's order: by code ("OR" before "ORF").
        std::sort(tipos.begin(), tipos.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('|'), 0, 0) < b.section(QLatin1Char('|'), 0, 0);
        });
    }
    EXPECT_EQ(linhas(company, kColunas).join(QLatin1Char(' ')).toStdString(), tipos.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(linhas(company, kComuns), QStringList{QString::number(tipos.size())});
    EXPECT_EQ(linhas(company, QStringLiteral("SELECT SERIE_ID FROM TAB_GERAL WHERE FILIAL = ''")),
              QStringList{"A"});
    EXPECT_EQ(linhas(company, QStringLiteral("SELECT NOME FROM CLIENTES WHERE NIF = '999999990'")),
              QStringList{"CONSUMIDOR FINAL"});
}

struct PrimeiraExecucao : ::testing::Test, kvtest::MessageLog {
    kvtest::TempDir home;

    std::unique_ptr<TMyDM> iniciar() {
        auto dm = std::make_unique<TMyDM>();
        EXPECT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
        return dm;
    }
    QString chave() const { return home.file(QString::fromLatin1(kChaveLocalFicheiro)); }
};

TEST_F(PrimeiraExecucao, AnInvoiceClosesAndPostsRightAfterTheFirstRun) {
    std::unique_ptr<TMyDM> dm = iniciar();
    ASSERT_TRUE(dm->InitEmpresa(kv::kFirstCompanyName)) << shown();
    expectReadySet(dm->WorkDatabase(), true);
    EXPECT_EQ(dm->Serie(), QStringLiteral("A"));
    QStringList tipos;
    ASSERT_TRUE(CarregarTiposDocumento(dm->WorkDatabase(), 1, 0, 0, tipos));
    EXPECT_EQ(tipos, QStringList({"FR=FACTURA-RECIBO", "FS=FACTURA SIMPLIFICADA", "FT=FACTURA",
                                  "NC=NOTA DE CRÉDITO", "ND=NOTA DE DÉBITO"}));

    // The key: the owner's alone, named by the settings.
    ASSERT_TRUE(QFileInfo::exists(chave()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chave()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dm->Settings()->ReadString(QStringLiteral("Certificacao"), QStringLiteral("Ficheiro_Chave")),
              QString::fromLatin1(kChaveLocalFicheiro));
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // An invoice to the final consumer.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(), QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Tijolo');"));
    const QVariant consumidor =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM CLIENTES WHERE NIF = '999999990'"));
    {
        QObject owner;
        TDocTables* t = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        t->Open();
        TDocumento doc(*dm);
        doc.Bind(*t);
        doc.InstallLineHandlers();
        doc.SetTipoDoc(QStringLiteral("FT"));
        doc.SetSerie(dm->Serie());
        doc.FilterDocMaster();
        ASSERT_TRUE(doc.NovoDocumento(true));
        t->Master->setValue("ENTIDADE_ID", consumidor);
        doc.SetEntidade(consumidor);
        MemTable* l = t->MemLinhas;
        l->setValue("Codigo", QStringLiteral("A1"));
        l->setValue("REF_ARTIGO", QStringLiteral("A1"));
        l->setValue("Qtd", 3.0);
        l->setValue("Preco", 2.5);
        l->post();
        // A fresh installation names no issuer: nothing is signed until the company's name
        // and NIF are filled in.
        EXPECT_FALSE(TDocPostings(doc, *dm).Fechar().Gravado);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(kEmissorEmFalta)});
        texts.clear();
        kvtest::SystemFixture::exec(
            dm->WorkDatabase(),
            QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras SA', EMPRESA_NIF = '505956985';"));
        texts.clear();
        titles.clear();
        const TResultadoLancamentos r = TDocPostings(doc, *dm).Fechar();
        EXPECT_TRUE(r.Completo()) << shown();
        // Signed with the key the program made: said once, in the program.
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(kAvisoChaveLocal)});
        EXPECT_EQ(titles, QStringList{QString::fromUtf8("Informação")});
        EXPECT_TRUE(
            dm->Settings()->ReadBool(QStringLiteral("Certificacao"), QStringLiteral("Aviso_Chave_Local")));
        texts.clear();
        AvisarChaveLocalUmaVez(*dm->Settings());
        EXPECT_TRUE(texts.isEmpty()) << shown();
        EXPECT_EQ(t->Master->value("NUMERO").toInt(), 1);
        EXPECT_EQ(t->Master->value("ANO").toInt(), QDate::currentDate().year());
        EXPECT_EQ(t->Master->value("SERIE").toString(), QStringLiteral("A"));
    }
    {
        Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
        const TVerificacaoCadeia v =
            VerificarCadeia(tr, QStringLiteral("FT"), QStringLiteral("A"), QDate::currentDate().year(),
                            *ChaveAssinaturaDasDefinicoes(*dm));
        EXPECT_TRUE(v.IsOk());
        EXPECT_EQ(v.Assinados, 1);
    }
    EXPECT_EQ(linhas(dm->WorkDatabase(), QStringLiteral("SELECT ENTIDADE_ID, TOTAL FROM CONTAS_CORRENTES_CLI")),
              QStringList{consumidor.toString() + QStringLiteral("|9.23")});
}

TEST_F(PrimeiraExecucao, TheKeyIsMadeOnceAndAKeyOfTheSettingsIsKept) {
    iniciar().reset();
    const QByteArray primeira = kvtest::readFile(chave());
    ASSERT_FALSE(primeira.isEmpty());
    iniciar().reset();
    EXPECT_EQ(kvtest::readFile(chave()), primeira);

    // Another installation whose settings name a key of its own.
    kvtest::TempDir outra;
    kvtest::writeFile(outra.file(QStringLiteral("Kelvamar.ini")),
                      "[Certificacao]\nFicheiro_Chave=a-minha.pem\nVersao_Chave=3\n");
    auto dm = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm->InitializeDataModule({}, outra.path())) << shown();
    EXPECT_EQ(dm->Settings()->ReadString(QStringLiteral("Certificacao"), QStringLiteral("Ficheiro_Chave")),
              QStringLiteral("a-minha.pem"));
    EXPECT_EQ(dm->Settings()->ReadInteger(QStringLiteral("Certificacao"), QStringLiteral("Versao_Chave"), 0),
              3);
    EXPECT_FALSE(QFileInfo::exists(outra.file(QString::fromLatin1(kChaveLocalFicheiro))));
    // Its documents are signed with its own key: nothing to say of them.
    EXPECT_FALSE(ChaveLocalEmUso(*dm->Settings()));
    texts.clear();
    AvisarChaveLocalUmaVez(*dm->Settings());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The upgrade gives the set to a company without types and leaves one with types as it is.
TEST(TiposProntos, TheUpgradeGivesTheSetOnlyToACompanyWithoutTypes) {
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2026-12-31_H.sql")));
    const QString encomendas = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-15_A.sql")));
    ASSERT_FALSE(upgrade.isEmpty());
    ASSERT_FALSE(encomendas.isEmpty());
    {
        kvtest::SystemFixture sys; // the tests' company has no type
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        kvtest::SystemFixture::exec(sys.company(), encomendas);
        // A later upgrade brings the suppliers' budget type to a set made without it.
        kvtest::SystemFixture::exec(
            sys.company(),
            QString::fromUtf8(kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-16_A.sql"))));
        // And the measurement report types of both sides.
        kvtest::SystemFixture::exec(
            sys.company(),
            QString::fromUtf8(kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-27_A.sql"))));
        // And receipts and budgets posting into their works.
        kvtest::SystemFixture::exec(
            sys.company(),
            QString::fromUtf8(kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-03-20_C.sql"))));
        expectReadySet(sys.company());
    }
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('XF', 'Minha factura', 0, 0);"));
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT CODIGO FROM TAB_TIPODOC")), QStringList{"XF"});
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES")),
              QStringList{"0"});
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), QStringList{"0"});
}

// A company with types but none for supplier orders is given one, with its counter in
// series A when the company has that series; one that has such a type keeps its types.
TEST(TiposProntos, TheUpgradeGivesASupplierOrderTypeOnlyWhereThereIsNone) {
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-15_A.sql")));
    ASSERT_FALSE(upgrade.isEmpty());
    const QString tipos = QStringLiteral("SELECT CODIGO, TIPO_DOC, DESTINO FROM TAB_TIPODOC ORDER BY CODIGO");
    {
        kvtest::SystemFixture sys;
        kvtest::SystemFixture::exec(
            sys.company(), QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n"
                                          "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                          "VALUES ('XF', 'Minha factura', 0, 0);"));
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        EXPECT_EQ(linhas(sys.company(), tipos), (QStringList{"ENF|4|1", "XF|0|0"}));
        EXPECT_EQ(linhas(sys.company(),
                       QStringLiteral("SELECT SERIE, ANO, NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'ENF'")),
                  QStringList{QStringLiteral("A|%1|1").arg(QDate::currentDate().year())});
        // Run again: nothing more.
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES")),
                  QStringList{"1"});
    }
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('EF', 'Minha encomenda', 4, 1);"));
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    EXPECT_EQ(linhas(sys.company(), tipos), QStringList{"EF|4|1"});
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES")), QStringList{"0"});
}

// A company with types but none for one side's measurement reports is given that side's.
TEST(TiposProntos, TheUpgradeGivesMeasurementReportTypesOnlyToASideWithNone) {
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-27_A.sql")));
    ASSERT_FALSE(upgrade.isEmpty());
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n"
                                      "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('AM', 'Meu auto', 8, 0);"));
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT CODIGO, DESTINO, DOC_LANCA_OBRAS, COALESCE(TIPOVALOR, -9) "
                                                 "FROM TAB_TIPODOC ORDER BY CODIGO")),
              (QStringList{"AM|0|0|-9", "AUF|1|1|6"}));
    EXPECT_EQ(linhas(sys.company(), QStringLiteral("SELECT CODIGO, SERIE, NUMERADOR FROM TAB_TIPODOC_SERIES")),
              QStringList{"AUF|A|1"});
}

// A company with types but none of productions is given the ready one with its template;
// the ready one without a template gets it; a company's own production type is kept.
TEST(TiposProntos, TheUpgradeGivesAProductionTypeOnlyWhereThereIsNone) {
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-02-07_A.sql")));
    ASSERT_FALSE(upgrade.isEmpty());
    const QString producoes = QStringLiteral(
        "SELECT CODIGO, TIPO_STK, COALESCE(FORMULARIO1, '-') FROM TAB_TIPODOC WHERE TIPO_DOC = 9 ORDER BY CODIGO");
    const struct {
        const char* caso;
        const char* antes;
        QStringList depois;
    } casos[] = {
        {"sem produções", "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('XF', 'F', 0, 0);",
         {"OP|1|Producao.xml"}},
        {"a pronta sem modelo",
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('OP', 'O', 9, 0, 1);",
         {"OP|1|Producao.xml"}},
        {"uma sua", "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('PR', 'P', 9, 0, 1);",
         {"PR|1|-"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        kvtest::SystemFixture sys;
        kvtest::SystemFixture::exec(sys.company(),
                                    QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n") +
                                        QString::fromUtf8(c.antes));
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        EXPECT_EQ(linhas(sys.company(), producoes), c.depois);
    }
    // A company without types gets the set, the production order among it, from the
    // procedure the upgrade left.
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    EXPECT_TRUE(linhas(sys.company(), producoes).isEmpty());
    kvtest::SystemFixture::exec(sys.company(), QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;"));
    EXPECT_EQ(linhas(sys.company(), producoes), QStringList{"OP|1|Producao.xml"});
}

// Every class offered to a type is one the tax audit file accepts.
TEST(TiposProntos, TheAuditClassesAreThoseOfTheAuditFile) {
    // Published in Windows-1252: read as text, without the declaration that names it.
    QString texto = kv::FromCp1252(kvtest::readFile(QStringLiteral(KV_ENGINE_FIXTURES "/SAFTPT1.01_01.xsd")));
    ASSERT_FALSE(texto.isEmpty());
    texto.remove(0, texto.indexOf(QLatin1String("?>")) + 2);
    QXmlStreamReader r(texto);
    QStringList aceites;
    bool dentro = false; // inside the element InvoiceType
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("element"))
            dentro = r.attributes().value(QLatin1String("name")) == QLatin1String("InvoiceType");
        if (dentro && r.isStartElement() && r.name() == QLatin1String("enumeration"))
            aceites << r.attributes().value(QLatin1String("value")).toString();
        if (r.isEndElement() && r.name() == QLatin1String("element")) dentro = false;
    }
    ASSERT_FALSE(aceites.isEmpty()) << r.errorString().toStdString();
    QStringList classes;
    for (const LookupItem& i : ClassesSaftDocumento().items()) classes << i.value.toString();
    EXPECT_EQ(classes, aceites);
    EXPECT_EQ(ClassesSaftDocumento().textOf(QStringLiteral("FR")), QStringLiteral("Factura-Recibo"));
    EXPECT_EQ(ClassesSaftDocumento().textOf(QStringLiteral("FS")), QStringLiteral("Factura Simplificada"));
}

} // namespace
