// The tax audit file's header and master files: the forms values take, what is written
// for a company with customers, one-off customers, articles and its VAT rates (checked
// against the tax authority's schema), and what stops the file without touching the path.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "output/saft/engine/Saft.h"
#include "platform/data/Cp1252.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kv;

namespace {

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

struct SaftFicheiro : kvtest::CompanyFixture {
    QString ficheiro;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString()));
        exec(Empresa());
        for (int n = 1; n <= 3; ++n)
            exec(
                QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                               "VALOR_DELTA, TOTAL, ENTIDADE_NOME, BARCODE) VALUES ('FS', 'A', 2026, %1, "
                               "'2026-03-0%1', 1, 0, 1, 10, 'Ocasional %1', 'BC-%1');")
                    .arg(n));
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
         "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras SA'", TSAFT::kEmpresaIncompleta},
        {"sem NIF", "UPDATE TAB_GERAL SET EMPRESA_NIF = ''", "UPDATE TAB_GERAL SET EMPRESA_NIF = '501234567'",
         TSAFT::kEmpresaIncompleta},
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

} // namespace
