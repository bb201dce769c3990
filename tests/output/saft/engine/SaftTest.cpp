// The tax audit file's header and master files: the forms values take, what is written
// for a company with customers, one-off customers, articles and its VAT rates (checked
// against the tax authority's schema), and what stops the file without touching the path.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "SystemFixture.h"
#include "output/OutputSql.h"
#include "output/saft/engine/Saft.h"
#include "platform/data/Cp1252.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(NamedStatements, TheOutputOnesPrepareOnANewInstallation) {
    kvtest::SystemFixture f;
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, OutputStatements(), prepared), QStringList());
    EXPECT_GT(prepared, 5);
}

TEST(SaftFormas, ValuesTakeTheFileForms) {
    const struct {
        const char* conservatoria;
        const char* registo;
        const char* companyId;
    } ids[] = {{"CRC Viseu", "123", "CRC Viseu 123"},
               {"Conservatória de Braga", "77", "Conservatoria de Braga 77"},
               {"", "", "501234567"},
               {"CRC Viseu", "", ""},
               {"CRC Viseu", "12A", ""}};
    for (const auto& c : ids)
        EXPECT_EQ(TSAFT::CompanyID(QString::fromUtf8(c.conservatoria), QString::fromUtf8(c.registo),
                                   QStringLiteral("501234567")),
                  QString::fromUtf8(c.companyId))
            << c.conservatoria;

    EXPECT_EQ(TSAFT::Texto(QString(80, QLatin1Char('x')), 60).size(), 60);
    EXPECT_EQ(TSAFT::Texto(QStringLiteral("  a\x01"
                                          "b\tc  ")),
              QStringLiteral("ab\tc"));
    const struct {
        double valor;
        const char *valor2, *numero;
    } numeros[] = {{0.1 + 0.2, "0.30", "0.30000000000000004"},
                   {23, "23.00", "23"},
                   {6.5, "6.50", "6.5"},
                   {1234.005, "1234.01", "1234.005"}};
    for (const auto& n : numeros) {
        EXPECT_EQ(TSAFT::Valor(n.valor), QLatin1String(n.valor2));
        EXPECT_EQ(TSAFT::Numero(n.valor), QLatin1String(n.numero));
    }
    EXPECT_EQ(TSAFT::Cp1252Xml(QString::fromUtf8("Ç ã € Ω")), QByteArray("\xC7 \xE3 \x80 &#937;"));
}

const QString kNomeLongo =
    QStringLiteral("Construções Três Irmãos & Filhos, Sociedade de Obras Públicas e Privadas");

QString Empresa() {
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "UPDATE TAB_GERAL SET EMPRESA_NOME = '%1', EMPRESA_NIF = '501 234 567', "
               "EMPRESA_CONSERVATORIA = 'CRC Viseu', EMPRESA_REGISTO = '123', EMPRESA_MORADA = 'Rua Direita, "
               "1', "
               "EMPRESA_LOCALIDADE = 'Viseu', EMPRESA_CODIGO_POSTAL = '3500-001', EMPRESA_TELEFONE = "
               "'232000000', "
               "EMPRESA_EMAIL = 'geral@exemplo.pt' WHERE FILIAL = '';\n"
               "INSERT INTO CLIENTES (ID, PK, NOME, NIF, MORADA, LOCALIDADE, CODPOSTAL, DISTRITO, PAIS) "
               "  VALUES (11, 'C1', 'Cliente Um', '123456789', 'Rua 1', 'Porto', '4000-001', 'Porto', "
               "'PT');\n"
               "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (12, 'C2', 'Cliente Sem Dados', 1);\n"
               "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Tubos', 'Canalização - "
               "Tubos');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, CLASSE_SAFT, FAMILIA_ID) VALUES ('T1', 'Tubo', 'P', "
               "'01');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, CLASSE_SAFT, CODIGO_BARRAS2) VALUES ('T2', 'Curva', 'P', "
               "'5601234567890');\n")
        .arg(kNomeLongo);
}

// A document line at the VAT rate of that type (0 reduced … 3 exempt), copied from `origem`
// (type, series, number, year) when given.
QString Linha(const QString& tipo, int numero, int linha, const QString& artigo, double qtd, double preco,
              double incidencia, int tipoIva,
              const QString& origem = QStringLiteral("NULL, NULL, NULL, NULL")) {
    return QStringLiteral(
               "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
               "QTD, QTD_TOTAL, PRECO, INCIDENCIA_BASE, IVA_ID, IVA_TAXA, DATA_ENTREGA, REF_DOC_TIPO_DOC, "
               "REF_DOC_SERIE, REF_DOC_NUMERO, REF_DOC_ANO) VALUES (%1, 'A', 2026, %2, %3, %4, %4, %5, %5, "
               "%6, %7, (SELECT ID FROM TAB_IVAS WHERE TIPO = %8), (SELECT TAXA FROM TAB_IVAS WHERE "
               "TIPO = %8), '2026-03-10', %9);\n")
        .arg(tipo)
        .arg(numero)
        .arg(linha)
        .arg(artigo)
        .arg(qtd)
        .arg(preco)
        .arg(incidencia)
        .arg(tipoIva)
        .arg(origem);
}

struct SaftFicheiro : kvtest::CompanyFixture {
    QString ficheiro;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString()));
        exec(Empresa());
        for (int n = 1; n <= 3; ++n)
            exec(
                QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                               "VALOR_DELTA, TOTAL, ENTIDADE_NOME, BARCODE) VALUES ('FS', 'A', 2026, %1, "
                               "'2026-03-0%1', 1, 0, 1, 10, 'Ocasional %1', 'BC-%1');\n")
                    .arg(n) +
                Linha(QStringLiteral("'FS'"), n, 1, QStringLiteral("'T1'"), 1, 10, 10, 2));
        // Outside the period: not a customer of this file.
        exec(QStringLiteral(
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "TOTAL, ENTIDADE_NOME, BARCODE) VALUES ('FS', 'A', 2026, 9, '2026-05-01', 1, 0, 1, 10, "
            "'Fora', 'BC-9');"));
        ficheiro = home.file(QStringLiteral("saft/2026-03.xml"));
    }
    // Each customer of the file: its element texts by path under it.
    QVector<QMap<QString, QString>> clientes;
    // The element texts of the file by path ("Header/CompanyID"), in order.
    QMultiMap<QString, QString> ler() {
        QFile f(ficheiro);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader r(FromCp1252(f.readAll()).remove(QStringLiteral("encoding=\"windows-1252\"")));
        QMultiMap<QString, QString> out;
        QStringList caminho;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                caminho << r.name().toString();
                if (r.name() == QLatin1String("Customer")) clientes.append(QMap<QString, QString>());
            }
            if (r.isEndElement()) caminho.removeLast();
            if (r.isCharacters() && !r.isWhitespace()) {
                out.insert(caminho.mid(1).join(QLatin1Char('/')), r.text().toString());
                const qsizetype c = caminho.indexOf(QLatin1String("Customer"));
                if (c >= 0)
                    clientes.last().insert(caminho.mid(c + 1).join(QLatin1Char('/')), r.text().toString());
            }
        }
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
        return out;
    }
};

TEST_F(SaftFicheiro, HeaderAndMasterFilesFollowTheSchema) {
    TSAFT saft(*dm);
    ASSERT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), QString()) << shown();
    const QByteArray bytes = kvtest::readFile(ficheiro);
    EXPECT_TRUE(bytes.startsWith(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!--Brontavic - Software de Gest\xE3o-->"));
    EXPECT_TRUE(bytes.contains("Constru\xE7\xF5"
                               "es Tr\xEAs"));

    const QMultiMap<QString, QString> v = ler();
    EXPECT_EQ(v.value(QStringLiteral("Header/CompanyID")), QStringLiteral("CRC Viseu 123"));
    EXPECT_EQ(v.value(QStringLiteral("Header/TaxRegistrationNumber")), QStringLiteral("501234567"));
    EXPECT_EQ(v.value(QStringLiteral("Header/CompanyName")), kNomeLongo.left(60));
    EXPECT_EQ(v.value(QStringLiteral("Header/SoftwareCertificateNumber")), QStringLiteral("0"));
    EXPECT_FALSE(v.contains(QStringLiteral("Header/Fax")));
    EXPECT_FALSE(v.contains(QStringLiteral("Header/CompanyAddress/Region")));

    // The records first (inactive ones too), then one customer per one-off document of the period.
    QMap<QString, QMap<QString, QString>> porId;
    QStringList ids;
    for (const auto& c : clientes) {
        porId.insert(c.value(QStringLiteral("CustomerID")), c);
        ids << c.value(QStringLiteral("CustomerID"));
    }
    EXPECT_EQ(ids.mid(ids.size() - 3), (QStringList{"BC-1", "BC-2", "BC-3"}));
    EXPECT_TRUE(ids.contains(QStringLiteral("C1")) && ids.contains(QStringLiteral("C2")));
    EXPECT_FALSE(ids.contains(QStringLiteral("BC-9")));
    EXPECT_EQ(porId[QStringLiteral("C1")].value(QStringLiteral("CustomerTaxID")),
              QStringLiteral("123456789"));
    // Without data: the final consumer's number, an unknown address in Portugal.
    for (const char* id : {"C2", "BC-2"}) {
        const auto& c = porId[QLatin1String(id)];
        EXPECT_EQ(c.value(QStringLiteral("CustomerTaxID")), QStringLiteral("999999990")) << id;
        for (const char* campo : {"AddressDetail", "City", "PostalCode", "Region"})
            EXPECT_EQ(c.value(QStringLiteral("BillingAddress/") + QLatin1String(campo)),
                      QStringLiteral("Desconhecido"))
                << id << campo;
        EXPECT_EQ(c.value(QStringLiteral("BillingAddress/Country")), QStringLiteral("PT")) << id;
    }
    EXPECT_EQ(porId[QStringLiteral("BC-2")].value(QStringLiteral("CompanyName")),
              QStringLiteral("Ocasional 2"));

    QStringList codigos = v.values(QStringLiteral("MasterFiles/Product/ProductNumberCode"));
    std::reverse(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, (QStringList{"*GENERICO*", "T1", "5601234567890"}));
    EXPECT_EQ(v.value(QStringLiteral("MasterFiles/Product/ProductGroup")),
              QStringLiteral("Canalização - Tubos"));
    QStringList taxas = v.values(QStringLiteral("MasterFiles/TaxTable/TaxTableEntry/TaxCode"));
    std::sort(taxas.begin(), taxas.end());
    EXPECT_EQ(taxas, (QStringList{"INT", "ISE", "NOR", "RED"}));
    EXPECT_EQ(v.values(QStringLiteral("MasterFiles/TaxTable/TaxTableEntry/TaxCountryRegion")),
              (QStringList{"PT", "PT", "PT", "PT"}));

    // The schema, with the one pattern its validator reads otherwise mended.
    QFile xsd(QStringLiteral(KV_OUTPUT_FIXTURES "/SAFTPT1.01_01.xsd"));
    ASSERT_TRUE(xsd.open(QIODevice::ReadOnly));
    const QString patched = home.file(QStringLiteral("saft-patched.xsd"));
    kvtest::writeFile(patched, xsd.readAll().replace("\\/", "/"));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--stream"),
                                              QStringLiteral("--schema"), patched, ficheiro});
    ASSERT_TRUE(xmllint.waitForFinished(60000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST_F(SaftFicheiro, WhatStopsTheFileLeavesThePathAsItWas) {
    const struct {
        const char* nome;
        const char* sql;
        const char* desfazer;
        QString mensagem;
    } casos[] = {
        {"sem nome", "UPDATE TAB_GERAL SET EMPRESA_NOME = NULL",
         "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras SA'",
         QStringLiteral("Os dados da empresa nas DEFINIÇÕES GERAIS não estão totalmente preenchidos: falta o "
                        "campo \"Nome\"!")},
        {"sem NIF", "UPDATE TAB_GERAL SET EMPRESA_NIF = ''", "UPDATE TAB_GERAL SET EMPRESA_NIF = '501234567'",
         TSAFT::EmpresaSemCampo(QStringLiteral("Contribuinte"))},
        {"NIF curto", "UPDATE TAB_GERAL SET EMPRESA_NIF = '5012'",
         "UPDATE TAB_GERAL SET EMPRESA_NIF = '501234567'",
         QStringLiteral("O NIF da empresa nas DEFINIÇÕES GERAIS não tem nove algarismos!")},
        {"código postal", "UPDATE TAB_GERAL SET EMPRESA_CODIGO_POSTAL = '3500'",
         "UPDATE TAB_GERAL SET EMPRESA_CODIGO_POSTAL = '3500-001'",
         QStringLiteral("O Código Postal da empresa nas DEFINIÇÕES GERAIS não tem a forma NNNN-NNN!")},
        {"artigo sem classe", "UPDATE ARTIGOS SET CLASSE_SAFT = NULL WHERE CODIGO = 'T2'",
         "UPDATE ARTIGOS SET CLASSE_SAFT = 'P' WHERE CODIGO = 'T2'",
         TSAFT::ProdutoSemClasse(QStringLiteral("T2"))},
        {"taxa sem região", "UPDATE TAB_IVAS SET REGIAO = NULL WHERE TIPO = 1",
         "UPDATE TAB_IVAS SET REGIAO = 'PT' WHERE TIPO = 1",
         TSAFT::IvaSemRegiao(QStringLiteral("TAXA INTERMÉDIA"), QString())},
        {"taxa de tipo 5", "UPDATE TAB_IVAS SET TIPO = 5 WHERE TIPO = 3",
         "UPDATE TAB_IVAS SET TIPO = 3 WHERE TIPO = 5",
         TSAFT::IvaSemTipo(QStringLiteral("ISENTO"), QString())},
    };
    kvtest::writeFile(ficheiro, "antigo");
    for (const auto& c : casos) {
        exec(QString::fromUtf8(c.sql) + QStringLiteral(";"));
        texts.clear();
        TSAFT saft(*dm);
        const QString problema = saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31));
        // The rate's number is the database's: compared up to it.
        EXPECT_TRUE(problema.startsWith(c.mensagem.section(QLatin1Char('/'), 0, 0)))
            << c.nome << ": " << problema.toStdString();
        EXPECT_EQ(texts, QStringList{problema}) << c.nome;
        EXPECT_EQ(kvtest::readFile(ficheiro), QByteArray("antigo")) << c.nome;
        EXPECT_EQ(QDir(QFileInfo(ficheiro).absolutePath()).entryList(QDir::Files).size(), 1) << c.nome;
        exec(QString::fromUtf8(c.desfazer) + QStringLiteral(";"));
    }
}

// Invoices of the period: a signed one with an order's two lines, a budget's line, an exempt
// line, three units for 10.00 and a line with a price and no quantity; a voided one; an
// unsigned one; a credit note in dollars; an open one, which the file leaves out.
TEST_F(SaftFicheiro, SalesInvoicesCarryTheirLinesTaxesOrdersAndTotals) {
    exec(
        QStringLiteral(
            "UPDATE TAB_IVAS SET OBS = 'Artigo 9.º do CIVA' WHERE TIPO = 3;\n"
            "INSERT INTO ENCOMENDAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, SITUACAO, "
            "SATISFEITO_MANUAL) "
            "  VALUES (1, 'ENC', 'A', 2026, 4, '2026-02-20', 1, 0, 0);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "ENTIDADE_ID, "
            "  DATA_FECHO, HASH_TEXT, HASH_VERSION, T_IVA_BASE, T_LIQUIDO_BASE, TOTAL_BASE, TOTAL, MOEDA_ID) "
            "  VALUES ('FT', 'A', 2026, 1, '2026-03-10', 0, 0, 1, 11, NULL, NULL, NULL, "
            "0.02, "
            "  0.10, 0.12, 0.12, 'EUR');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "ENTIDADE_ID, "
            "  T_LIQUIDO_BASE, TOTAL_BASE, MOEDA_ID) VALUES ('FT', 'A', 2026, 2, '2026-03-11', 0, 0, 1, 11, "
            "50, 50, "
            "  'EUR');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "ENTIDADE_ID, "
            "  T_LIQUIDO_BASE, TOTAL_BASE, MOEDA_ID) VALUES ('FT', 'A', 2026, 3, '2026-03-12', 0, 0, 1, 11, "
            "0.20, "
            "  0.20, 'EUR');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "ENTIDADE_ID, "
            "  T_LIQUIDO_BASE, TOTAL_BASE, TOTAL, MOEDA_ID) VALUES ('NC', 'A', 2026, 1, '2026-03-13', 0, 0, "
            "-1, 11, "
            "  8, 8, 9.5, 'USD');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
            "ENTIDADE_ID) "
            "  VALUES ('FT', 'A', 2026, 4, '2026-03-14', 0, 0, 1, 11);\n") +
        Linha(QStringLiteral("'FT'"), 1, 1, QStringLiteral("'T1'"), 3, 4, 10, 2,
              QStringLiteral("'ENC', 'A', 4, 2026")) +
        Linha(QStringLiteral("'FT'"), 1, 2, QStringLiteral("'T1'"), 0, 5, 0, 2,
              QStringLiteral("'ENC', 'A', 4, 2026")) +
        Linha(QStringLiteral("'FT'"), 1, 3, QStringLiteral("'T2'"), 1, 2, 2, 3) +
        Linha(QStringLiteral("'FT'"), 1, 4, QStringLiteral("'T2'"), 1, 2, 2, 2,
              QStringLiteral("'OR', 'A', 1, 2026")) +
        Linha(QStringLiteral("'FT'"), 2, 1, QStringLiteral("'T1'"), 5, 10, 50, 2) +
        Linha(QStringLiteral("'FT'"), 3, 1, QStringLiteral("'T1'"), 1, 0.2, 0.2, 2) +
        Linha(QStringLiteral("'NC'"), 1, 1, QStringLiteral("NULL"), 1, 8, 8, 2) +
        Linha(QStringLiteral("'FT'"), 4, 1, QStringLiteral("'T1'"), 1, 10, 10, 2) +
        // Closed (and the first signed) once their lines are there, as closing does.
        QStringLiteral(
            "UPDATE DOCUMENTOS SET ESTADO = 1 WHERE TIPO_DOC IN ('FT', 'NC') AND NUMERO IN (1, 3);\n"
            "UPDATE DOCUMENTOS SET ESTADO = 2 WHERE TIPO_DOC = 'FT' AND NUMERO = 2;\n"
            "UPDATE DOCUMENTOS SET DATA_FECHO = '2026-03-10 10:11:12', HASH_TEXT = 'abc=', "
            "HASH_VERSION = '1' WHERE TIPO_DOC = 'FT' AND NUMERO = 1;\n"));
    TSAFT saft(*dm);
    ASSERT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), QString()) << shown();
    EXPECT_EQ(saft.LeiturasDeReferencias(), 1);
    const QMultiMap<QString, QString> v = ler();
    const QString s = QStringLiteral("SourceDocuments/SalesInvoices/");
    auto emOrdem = [&v](const QString& caminho) {
        QStringList l = v.values(caminho);
        std::reverse(l.begin(), l.end());
        return l;
    };
    EXPECT_EQ(v.value(s + QStringLiteral("NumberOfEntries")), QStringLiteral("7"));
    // The FS of the fixture (10 each, no liquid total kept) and FT A/1 and A/3.
    EXPECT_EQ(v.value(s + QStringLiteral("TotalCredit")), QStringLiteral("0.30"));
    EXPECT_EQ(v.value(s + QStringLiteral("TotalDebit")), QStringLiteral("8.00"));
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/InvoiceNo")),
              (QStringList{"FS A/1", "FS A/2", "FS A/3", "FT A/1", "FT A/2", "FT A/3", "NC A/1"}));
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/InvoiceStatus")),
              (QStringList{"N", "N", "N", "N", "A", "N", "N"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/HashControl")), QStringList{"1"});
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Hash")).count(QStringLiteral("0")), 6);
    EXPECT_TRUE(v.values(s + QStringLiteral("Invoice/CustomerID")).contains(QStringLiteral("C1")));
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/Line/UnitPrice")).mid(3, 4),
              (QStringList{"3.33", "0.00", "2.00", "2.00"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/OrderReferences/OriginatingON")),
              (QStringList{"ENC A/4", "ENC A/4"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/OrderReferences/OrderDate")),
              (QStringList{"2026-02-20", "2026-02-20"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/TaxExemptionReason")),
              QStringList{QString::fromUtf8("Artigo 9.º do CIVA")});
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/DebitAmount")), QStringList{"8.00"});
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/DocumentTotals/Currency/CurrencyDebitAmount")),
              QStringList{"9.50"});
    EXPECT_TRUE(
        v.values(s + QStringLiteral("Invoice/Line/ProductCode")).contains(QStringLiteral("*GENERICO*")));

    QFile xsd(QStringLiteral(KV_OUTPUT_FIXTURES "/SAFTPT1.01_01.xsd"));
    ASSERT_TRUE(xsd.open(QIODevice::ReadOnly));
    const QString patched = home.file(QStringLiteral("saft-patched.xsd"));
    kvtest::writeFile(patched, xsd.readAll().replace("\\/", "/"));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--stream"),
                                              QStringLiteral("--schema"), patched, ficheiro});
    ASSERT_TRUE(xmllint.waitForFinished(60000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    // The whole file as it was once checked by hand, but for the day and the version.
    QByteArray bytes = kvtest::readFile(ficheiro);
    for (const char* tag : {"DateCreated", "ProductVersion"}) {
        const QByteArray abre = QByteArray("<") + tag + '>', fecha = QByteArray("</") + tag + '>';
        const qsizetype i = bytes.indexOf(abre), j = bytes.indexOf(fecha);
        ASSERT_TRUE(i >= 0 && j > i) << tag;
        bytes.replace(i + abre.size(), j - i - abre.size(), "*");
    }
    const QString golden = QStringLiteral(KV_OUTPUT_FIXTURES "/saft-golden.xml");
    if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) kvtest::writeFile(golden, bytes);
    EXPECT_EQ(bytes, kvtest::readFile(golden));

    // A line whose rate the file cannot name stops it, naming the document and the line.
    exec(QStringLiteral("UPDATE DOCUMENTOS_LINHAS SET IVA_ID = NULL WHERE TIPO_DOC = 'FT' AND NUMERO = 3;"));
    texts.clear();
    EXPECT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)),
              QString::fromUtf8("A linha 1 do documento FT A/3 não tem uma taxa de IVA válida!"));
}

} // namespace
