// The tax audit file's header and master files: the forms values take, what is written
// for a company with customers, one-off customers, articles and its VAT rates (checked
// against the tax authority's schema), and what stops the file without touching the path.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "SystemFixture.h"
#include "output/OutputSql.h"
#include "output/saft/engine/Saft.h"
#include "output/saft/engine/SaftEsquema.h"
#include "platform/data/Cp1252.h"
#include "platform/data/FibDataSet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Exports a tax audit file from a small company and checks it from several sides: element texts
// read back by path, the published schema through xmllint and the program's own validator, a
// stored copy of the whole file, and sums made separately in the database. SQL helpers fill
// documents and lines, CreateFile writes the file, and ler and Facturas parse it into maps.
// CreateFile returns an empty text on success; otherwise it returns the problem, which is also
// shown to the user, and leaves the target path with its old content. Other tests here cover value
// forms, countries and the preparation of the named statements.
TEST(NamedStatements, TheOutputOnesPrepareOnANewInstallation) {
    kvtest::SystemFixture f;
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, OutputStatements(), prepared), QStringList());
    // Without this an empty list of statements would pass, having nothing that could fail to
    // prepare.
    EXPECT_GT(prepared, 5);
}

TEST(SaftFormas, ValuesTakeTheFileForms) {
    // Registry and number together give one text with the accents removed. With both empty the tax
    // number takes their place. One without the other, or a number with a letter in it as in 12A,
    // gives an empty result, which stands for an incomplete or wrong entry.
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
    // The literal is split in two because b is a hexadecimal digit and would otherwise be read as
    // part of the escape. Outer blanks and the control character go, while the tab in the middle
    // stays.
    EXPECT_EQ(TSAFT::Texto(QStringLiteral("  a\x01"
                                          "b\tc  ")),
              QStringLiteral("ab\tc"));
    // Two forms of the same number. valor2 is an amount with two decimals and half a cent going
    // up, so 1234.005 gives 1234.01. numero has as many digits as it takes to read the same double
    // back, which is why 0.1 + 0.2 shows its long tail.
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
    // Letters of the code page become one byte each, the euro sign being 0x80. The omega is not in
    // it and is written as a numeric reference, so the character is kept in a file that cannot
    // hold it directly.
    EXPECT_EQ(TSAFT::Cp1252Xml(QString::fromUtf8("Ç ã € Ω")), QByteArray("\xC7 \xE3 \x80 &#937;"));
}

// 72 characters long, so it has to be cut to the 60 that the name may take. The ampersand tests
// the XML escaping and the accents test the encoding.
const QString kNomeLongo =
    QStringLiteral("Construções Três Irmãos & Filhos, Sociedade de Obras Públicas e Privadas");

QString Empresa() {
    // The data is uneven on purpose. The tax number has spaces that must not reach the file, and
    // no fax or region is given. Customer C2 is inactive and has just a name. Article T1 has a
    // family and no barcode, T2 the reverse, so the product code and the group take different
    // routes for each.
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
    // Type, article and origin go into the statement as they are, so callers pass them with their
    // own quotes, or NULL for none. The article fills two columns from one marker. The origin is
    // ordered type, series, number, year, to match the last four columns. The rate's ID and
    // percentage come from sub-selects by rate type, which need one row for that type.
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
        // Three closed FS documents dated the first to the third of March, each with one line of
        // 10 at rate type 2. They have a name but no customer ID, which is what makes them one-off
        // customers. They are present in the tests built on this fixture, so counts and totals
        // below include them: 3 documents and 30.00.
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
    // What xmllint says of the file against the published schema, with the one pattern its
    // validator reads otherwise mended as the schema's notes say: empty when valid.
    QString xmllint(const QString& xml) {
        QFile xsd(QStringLiteral(KV_SAFT_XSD));
        EXPECT_TRUE(xsd.open(QIODevice::ReadOnly));
        const QString patched = home.file(QStringLiteral("saft-patched.xsd"));
        // The published schema is left as it is on disk; the mended copy goes into the test's own
        // folder.
        kvtest::writeFile(patched, xsd.readAll().replace("\\/", "/"));
        QProcess p;
        // The stream option validates while reading, without building the document in memory
        // first, and noout keeps the file's content out of the output.
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--stream"),
                                            QStringLiteral("--schema"), patched, xml});
        EXPECT_TRUE(p.waitForFinished(60000));
        // xmllint ends with 0 for a valid file. Otherwise its error text is returned, so a failed
        // comparison with an empty string prints the reason.
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
    }
    // The files in the file's folder, hidden ones too: nothing is left behind.
    QStringList naPasta() {
        return QDir(QFileInfo(ficheiro).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    }
    // Each customer of the file: its element texts by path under it.
    QVector<QMap<QString, QString>> clientes;
    // The element texts of the file by path ("Header/CompanyID"), in order.
    QMultiMap<QString, QString> ler() {
        QFile f(ficheiro);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are decoded to a QString before parsing, so the declaration's encoding no
        // longer describes them and is taken out.
        QXmlStreamReader r(FromCp1252(f.readAll()).remove(QStringLiteral("encoding=\"windows-1252\"")));
        QMultiMap<QString, QString> out;
        QStringList caminho;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                // The stack of open elements: a name is pushed at its start and popped at its end,
                // so while text is read it holds the full path down to that text.
                caminho << r.name().toString();
                // A new map at each Customer start, filled by the texts that follow. The list is
                // added to and not cleared, so a second call in one test would bring the same
                // customers in again.
                if (r.name() == QLatin1String("Customer")) clientes.append(QMap<QString, QString>());
            }
            if (r.isEndElement()) caminho.removeLast();
            // The blanks between elements that only indent the file are skipped.
            if (r.isCharacters() && !r.isWhitespace()) {
                // The root's name is dropped, so paths begin at Header or MasterFiles. A QMultiMap
                // gives the values of one key with the latest first, which is why callers that
                // care about order reverse the list.
                out.insert(caminho.mid(1).join(QLatin1Char('/')), r.text().toString());
                const qsizetype c = caminho.indexOf(QLatin1String("Customer"));
                // Inside a customer the text is stored a second time, by its path below Customer,
                // as in BillingAddress/City. That keeps one customer's fields together, which the
                // flat map cannot do.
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
    // Compared as bytes, since the point is the encoding: 0xE3 is one byte for ã, where UTF-8
    // would need two.
    const QByteArray bytes = kvtest::readFile(ficheiro);
    EXPECT_TRUE(bytes.startsWith(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!--Brontavic - Software de Gest\xE3o-->"));
    // Split after the second escape because the e that follows is a hexadecimal digit and would be
    // taken into it.
    EXPECT_TRUE(bytes.contains("Constru\xE7\xF5"
                               "es Tr\xEAs"));

    const QMultiMap<QString, QString> v = ler();
    EXPECT_EQ(v.value(QStringLiteral("Header/CompanyID")), QStringLiteral("CRC Viseu 123"));
    EXPECT_EQ(v.value(QStringLiteral("Header/TaxRegistrationNumber")), QStringLiteral("501234567"));
    // Cut by characters before the escaping, so the ampersand counts as one.
    EXPECT_EQ(v.value(QStringLiteral("Header/CompanyName")), kNomeLongo.left(60));
    // No certificate is set in this company, and the element is then written as 0. The fax and the
    // region, also unset, are left out altogether.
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
    // The last three are compared by position, which also checks that the one-off customers come
    // after the recorded ones and in document order.
    EXPECT_EQ(ids.mid(ids.size() - 3), (QStringList{"FS A/1-2026", "FS A/2-2026", "FS A/3-2026"}));
    EXPECT_TRUE(ids.contains(QStringLiteral("C1")) && ids.contains(QStringLiteral("C2")));
    EXPECT_FALSE(ids.contains(QStringLiteral("FS A/9-2026")));
    EXPECT_EQ(porId[QStringLiteral("C1")].value(QStringLiteral("CustomerTaxID")),
              QStringLiteral("123456789"));
    // Without data: the final consumer's number, an unknown address in Portugal.
    for (const char* id : {"C2", "FS A/2-2026"}) {
        const auto& c = porId[QLatin1String(id)];
        EXPECT_EQ(c.value(QStringLiteral("CustomerTaxID")), QStringLiteral("999999990")) << id;
        for (const char* campo : {"AddressDetail", "City", "PostalCode", "Region"})
            EXPECT_EQ(c.value(QStringLiteral("BillingAddress/") + QLatin1String(campo)),
                      QStringLiteral("Desconhecido"))
                << id << campo;
        EXPECT_EQ(c.value(QStringLiteral("BillingAddress/Country")), QStringLiteral("PT")) << id;
    }
    EXPECT_EQ(porId[QStringLiteral("FS A/2-2026")].value(QStringLiteral("CompanyName")),
              QStringLiteral("Ocasional 2"));

    QStringList codigos = v.values(QStringLiteral("MasterFiles/Product/ProductNumberCode"));
    // Back to file order. The two general articles come first, then T1 by its own code, having no
    // barcode, and T2 by its barcode.
    std::reverse(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, (QStringList{"*GENERICO*", "*PORTES*", "T1", "5601234567890"}));
    // The family's full text is used, not the short one, which is Tubos.
    EXPECT_EQ(v.value(QStringLiteral("MasterFiles/Product/ProductGroup")),
              QStringLiteral("Canalização - Tubos"));
    QStringList taxas = v.values(QStringLiteral("MasterFiles/TaxTable/TaxTableEntry/TaxCode"));
    // Sorted, so the order of the rates in the file is not part of the check.
    std::sort(taxas.begin(), taxas.end());
    EXPECT_EQ(taxas, (QStringList{"INT", "ISE", "NOR", "RED"}));
    EXPECT_EQ(v.values(QStringLiteral("MasterFiles/TaxTable/TaxTableEntry/TaxCountryRegion")),
              (QStringList{"PT", "PT", "PT", "PT"}));

    EXPECT_EQ(xmllint(ficheiro), QString());
}

TEST_F(SaftFicheiro, WhatStopsTheFileLeavesThePathAsItWas) {
    // Each case spoils one setting, and desfazer puts it right again so that the next case fails
    // for its own reason alone. The undo of the last case looks for type 5, so it relies on no
    // other rate having that type.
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
    // A file already at the path makes damage visible: after each refused export it must still
    // hold this text.
    kvtest::writeFile(ficheiro, "antigo");
    for (const auto& c : casos) {
        exec(QString::fromUtf8(c.sql) + QStringLiteral(";"));
        // Cleared so that the comparison below proves one message for this export, equal to the
        // text returned.
        texts.clear();
        TSAFT saft(*dm);
        const QString problema = saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31));
        // The rate's number is the database's: compared up to it.
        EXPECT_TRUE(problema.startsWith(c.mensagem.section(QLatin1Char('/'), 0, 0)))
            << c.nome << ": " << problema.toStdString();
        EXPECT_EQ(texts, QStringList{problema}) << c.nome;
        EXPECT_EQ(kvtest::readFile(ficheiro), QByteArray("antigo")) << c.nome;
        // The folder, hidden files included, holds just the old file, so a refused export leaves
        // no half-written one beside it.
        EXPECT_EQ(naPasta(), QStringList{QStringLiteral("2026-03.xml")}) << c.nome;
        exec(QString::fromUtf8(c.desfazer) + QStringLiteral(";"));
    }
}

// Invoices of the period: a signed one with an order's two lines, a budget's line, an exempt
// line, three units for 10.00 and a line with a price and no quantity; a voided one; an
// unsigned one; a credit note in dollars; an open one, which the file leaves out.
TEST_F(SaftFicheiro, SalesInvoicesCarryTheirLinesTaxesOrdersAndTotals) {
    // Documents go in open, then get their lines, and are closed or voided by the updates at the
    // end. FT A/4 is in none of those updates and stays open. FT A/1 carries three references to
    // an origin: two to order ENC A/4 and one to a budget, of which just the order may appear in
    // the file.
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
    // Two lines point to the same order and one to a budget, yet a single read serves them, so
    // references are not fetched line by line.
    EXPECT_EQ(saft.LeiturasDeReferencias(), 1);
    const QMultiMap<QString, QString> v = ler();
    const QString s = QStringLiteral("SourceDocuments/SalesInvoices/");
    // The map returns the latest value first, and this turns the values of one path back into file
    // order.
    auto emOrdem = [&v](const QString& caminho) {
        QStringList l = v.values(caminho);
        std::reverse(l.begin(), l.end());
        return l;
    };
    // The fixture's three FS documents, FT A/1 to A/3 and NC A/1. The voided one is counted as an
    // entry although the totals leave it out.
    EXPECT_EQ(v.value(s + QStringLiteral("NumberOfEntries")), QStringLiteral("7"));
    // The lines of the fixture's FS (10 each), FT A/1 (14) and A/3 (0.20); not the voided A/2.
    EXPECT_EQ(v.value(s + QStringLiteral("TotalCredit")), QStringLiteral("44.20"));
    EXPECT_EQ(v.value(s + QStringLiteral("TotalDebit")), QStringLiteral("8.00"));
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/InvoiceNo")),
              (QStringList{"FS A/1", "FS A/2", "FS A/3", "FT A/1", "FT A/2", "FT A/3", "NC A/1"}));
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/InvoiceStatus")),
              (QStringList{"N", "N", "N", "N", "A", "N", "N"}));
    // One document is signed, so one control value appears. The other six have 0 as their hash:
    // three FS, FT A/2, FT A/3 and the credit note.
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/HashControl")), QStringList{"1"});
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Hash")).count(QStringLiteral("0")), 6);
    EXPECT_TRUE(v.values(s + QStringLiteral("Invoice/CustomerID")).contains(QStringLiteral("C1")));
    // The first three prices belong to the FS documents and are skipped. Then come the lines of FT
    // A/1: 10.00 over 3 units is 3.333, as 3 x 3.333 = 9.999 rounds to 10.00. No quantity gives
    // 0.00 although the line has a price of 5, and the last two are 2.00 for one unit.
    EXPECT_EQ(emOrdem(s + QStringLiteral("Invoice/Line/UnitPrice")).mid(3, 4),
              (QStringList{"3.333", "0.00", "2.00", "2.00"}));
    // Two, not three: the line made from a budget has no order reference.
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/OrderReferences/OriginatingON")),
              (QStringList{"ENC A/4", "ENC A/4"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/OrderReferences/OrderDate")),
              (QStringList{"2026-02-20", "2026-02-20"}));
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/TaxExemptionReason")),
              QStringList{QString::fromUtf8("Artigo 9.º do CIVA")});
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/Line/DebitAmount")), QStringList{"8.00"});
    // The credit note is in dollars: the line and the totals use the base amount of 8, and the
    // currency part the 9.50 of the document itself.
    EXPECT_EQ(v.values(s + QStringLiteral("Invoice/DocumentTotals/Currency/CurrencyDebitAmount")),
              QStringList{"9.50"});
    // The credit note's line was stored without an article, and the general one stands in for it.
    EXPECT_TRUE(
        v.values(s + QStringLiteral("Invoice/Line/ProductCode")).contains(QStringLiteral("*GENERICO*")));

    EXPECT_EQ(xmllint(ficheiro), QString());

    // The whole file as it was once checked by hand, but for the day and the version.
    QByteArray bytes = kvtest::readFile(ficheiro);
    // These two texts change with the day and the build, so they are replaced by an asterisk
    // before the comparison. Just the text between the tags is exchanged, at the first place where
    // the tag is found.
    for (const char* tag : {"DateCreated", "ProductVersion"}) {
        const QByteArray abre = QByteArray("<") + tag + '>', fecha = QByteArray("</") + tag + '>';
        const qsizetype i = bytes.indexOf(abre), j = bytes.indexOf(fecha);
        ASSERT_TRUE(i >= 0 && j > i) << tag;
        bytes.replace(i + abre.size(), j - i - abre.size(), "*");
    }
    const QString golden = QStringLiteral(KV_OUTPUT_FIXTURES "/saft-golden.xml");
    // With the variable set, the stored copy is rewritten from this run, and the comparison after
    // it then passes by itself. A change to the stored copy therefore has to be read before it is
    // kept.
    if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) kvtest::writeFile(golden, bytes);
    EXPECT_EQ(bytes, kvtest::readFile(golden));

    // A line whose rate the file cannot name stops it, naming the document and the line.
    exec(QStringLiteral("UPDATE DOCUMENTOS_LINHAS SET IVA_ID = NULL WHERE TIPO_DOC = 'FT' AND NUMERO = 3;"));
    texts.clear();
    EXPECT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)),
              QString::fromUtf8("A linha 1 do documento FT A/3 não tem uma taxa de IVA válida!"));
}

TEST(SaftFormas, UnitPricesKeysAndCountriesTakeTheFileForms) {
    // Quantity x UnitPrice - SettlementAmount gives the line's amount to the cent, with
    // no more decimals than that needs.
    const struct {
        // Traced: 97.87 over 25 needs four decimals, since 25 x 3.915 = 97.875 would round to
        // 97.88. 100 over 7 stops at 14.286, as 7 x 14.286 = 100.002 is 100.00. With a discount
        // the price is worked out before it, so 9 and 1 over 4 units is 2.50. Two decimals are the
        // least written.
        double qtd, valor, desconto;
        const char* preco;
    } precos[] = {{25, 97.87, 0, "3.9148"}, {3, 10, 0, "3.333"},   {2, 10, 0, "5.00"},     {4, 9, 1, "2.50"},
                  {0, 5, 0, "0.00"},        {7, 100, 0, "14.286"}, {1.5, 3.1, 0.2, "2.20"}};
    for (const auto& p : precos) {
        const QString preco = TSAFT::PrecoUnitario(p.qtd, p.valor, p.desconto);
        EXPECT_EQ(preco, QLatin1String(p.preco)) << p.qtd << " x " << p.valor;
        // With no quantity no price can give the amount back, so the row with 0 checks just the
        // 0.00.
        if (p.qtd != 0) {
            EXPECT_EQ(TSAFT::Valor(p.qtd * preco.toDouble() - p.desconto), TSAFT::Valor(p.valor)) << p.preco;
        }
    }
    // Type, series, number and year together, so that documents of different years do not share a
    // customer. A series that is just a dash is kept as it is.
    EXPECT_EQ(TSAFT::ClienteOcasional(QStringLiteral("FS"), QStringLiteral("A"), 12, 2026),
              QStringLiteral("FS A/12-2026"));
    EXPECT_EQ(TSAFT::ClienteOcasional(QStringLiteral("FS"), QStringLiteral("-"), 3, 2026),
              QStringLiteral("FS -/3-2026"));

    // The countries the program knows are those the schema's Country pattern lists.
    const QString esquema = FromCp1252(EsquemaSaft());
    // Takes the alternatives of the pattern from the schema text itself, so the program's list of
    // countries is compared with its source and not with another copy typed here. The blanks
    // between the elements may vary.
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("<xs:element name=\"Country\">\\s*<xs:simpleType>\\s*<xs:restriction "
                           "base=\"xs:string\">\\s*<xs:pattern value=\"([^\"]*)\""))
            .match(esquema);
    ASSERT_TRUE(m.hasMatch());
    QStringList doEsquema = m.captured(1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // The pattern also allows this word for an unknown country. It is not a code, so it is taken
    // out before the lists are compared, which is done in order as well as content.
    doEsquema.removeAll(QStringLiteral("Desconhecido"));
    EXPECT_EQ(doEsquema, TSAFT::PaisesIso());
    for (const char* c : {"PT", "ES", "XK"}) EXPECT_TRUE(TSAFT::PaisIso(QLatin1String(c))) << c;
    // Three letters, a pair that is no country, a sign, lower case and nothing at all. The check
    // is on the exact code and does not change the letter case first.
    for (const char* c : {"PRT", "ZZ", "P<", "pt", ""}) EXPECT_FALSE(TSAFT::PaisIso(QLatin1String(c))) << c;
    // The one pattern libxml2 refuses is mended in what the validator reads, and only that.
    EXPECT_FALSE(EsquemaSaft().contains("\\/"));
    QFile publicado(QStringLiteral(KV_SAFT_XSD));
    ASSERT_TRUE(publicado.open(QIODevice::ReadOnly));
    // Apart from the mended pattern the built-in schema must equal the published one byte for
    // byte, so neither can be changed alone.
    EXPECT_EQ(publicado.readAll().replace("\\/", "/"), EsquemaSaft());
    // What libxml2 reads leaves out only the three constraints kept per invoice and line.
    for (const char* c :
         {"InvoiceNoConstraint", "InvoiceCustomerIDConstraint", "InvoiceProductCodeConstraint"})
        EXPECT_FALSE(EsquemaValidador().contains(c)) << c;
    // The quotes around the first two names matter: without them a constraint whose longer name
    // ends in the same words would also count as found.
    for (const char* c : {"\"CustomerIDConstraint\"", "\"ProductCodeConstraint\"", "SupplierIDConstraint"})
        EXPECT_TRUE(EsquemaValidador().contains(c)) << c;
    // A constraint opens three elements: itself, its selector and its field. Three constraints
    // left out make 9, so a larger difference would mean that something else was lost. Closing
    // tags start with a slash and are not counted.
    EXPECT_EQ(EsquemaValidador().count("<xs:"), EsquemaSaft().count("<xs:") - 9);
}

// A new company has the ISO countries; an existing one with none gets them by its upgrade,
// and one that keeps countries of its own keeps them as they are.
struct PaisesEmpresa : kvtest::CompanyFixture {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openCompany(QString())); }
    QStringList paises() {
        QStringList out;
        // Read in ID order, which the program's own list has to follow for the comparisons below
        // to hold.
        auto* ds = select(QStringLiteral("SELECT ID FROM TAB_PAISES ORDER BY ID"));
        ds->open();
        for (ds->first(); !ds->eof(); ds->next()) out << ds->value(QStringLiteral("ID")).toString();
        return out;
    }
};

TEST_F(PaisesEmpresa, ANewCompanyHasTheIsoCountriesAndTheUpgradeGivesThemToOneWithNone) {
    EXPECT_EQ(paises(), TSAFT::PaisesIso());
    EXPECT_EQ(kvtest::scalar(db(), QStringLiteral("SELECT DESIGNACAO FROM TAB_PAISES WHERE ID = 'PT'")),
              QStringLiteral("Portugal"));
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-02_A.sql")));
    // An empty script would change nothing, and the checks after it would then say nothing about
    // the upgrade.
    ASSERT_FALSE(upgrade.isEmpty());
    // Stands for an older company that has no countries: the upgrade must then fill in the full
    // list.
    exec(QStringLiteral("DELETE FROM TAB_PAISES;"));
    exec(upgrade);
    EXPECT_EQ(paises(), TSAFT::PaisesIso());
    // One country with a name of the company's own. After the upgrade the table must still hold
    // that single row, so the script fills an empty table and does not add to one in use.
    exec(QStringLiteral(
        "DELETE FROM TAB_PAISES; INSERT INTO TAB_PAISES (ID, DESIGNACAO) VALUES ('PT', 'Nosso');"));
    exec(upgrade);
    EXPECT_EQ(paises(), QStringList{QStringLiteral("PT")});
}

// One invoice of the file, its fields and its lines' fields by path under them.
struct Factura {
    // Paths start below Invoice, as in DocumentTotals/NetTotal. Texts that belong to a line are
    // not found here.
    QMap<QString, QString> campos;
    // In file order, with paths that start below Line, such as Tax/TaxCode.
    QVector<QMap<QString, QString>> linhas;
};

QVector<Factura> Facturas(const QString& ficheiro) {
    // The same walk with a stack of names as in ler, but grouped by invoice and line, so that
    // values of one line can be set against each other. The flat map would mix those of different
    // documents.
    QVector<Factura> out;
    QXmlStreamReader r(
        FromCp1252(kvtest::readFile(ficheiro)).remove(QStringLiteral("encoding=\"windows-1252\"")));
    QStringList caminho;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            caminho << r.name().toString();
            if (r.name() == QLatin1String("Invoice")) out.append(Factura());
            // Tested together with Invoice so that an element of that name elsewhere in the file
            // does not add a line to an invoice.
            if (r.name() == QLatin1String("Line") && caminho.contains(QLatin1String("Invoice")))
                out.last().linhas.append(QMap<QString, QString>());
        }
        if (r.isEndElement()) caminho.removeLast();
        if (r.isCharacters() && !r.isWhitespace()) {
            const qsizetype i = caminho.indexOf(QLatin1String("Invoice"));
            // Text outside the invoices, such as the header and the master files, is of no
            // interest here.
            if (i < 0) continue;
            const qsizetype l = caminho.indexOf(QLatin1String("Line"));
            if (l >= 0)
                out.last().linhas.last().insert(caminho.mid(l + 1).join(QLatin1Char('/')),
                                                r.text().toString());
            else
                out.last().campos.insert(caminho.mid(i + 1).join(QLatin1Char('/')), r.text().toString());
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// A document of the month: type, number, state, customer (an ID or NULL), its totals and
// carriage; its lines are added with Linha.
QString Documento(const char* tipo, int numero, int estado, const QString& cliente, double liquido,
                  double iva, double portes = 0) {
    // The number is also the last digit of the day, so FT 3 falls on 23 March. That works for one
    // digit only, as a longer number would not give a valid date. The customer is put in bare: an
    // ID, NULL or a sub-select in brackets. The total is net, carriage and VAT together, so 20, 5
    // and 5.75 give 30.75, while the net column leaves the carriage out.
    return QStringLiteral(
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
               "VALOR_DELTA, ENTIDADE_ID, T_LIQUIDO_BASE, T_IVA_BASE, TOTAL_BASE, TOTAL, MOEDA_ID, "
               "PORTES, PORTES_BASE, IVA_PORTES_ID) VALUES ('%1', 'A', 2026, %2, '2026-03-2%2', %3, "
               "0, 1, %4, %5, %6, %7, %7, 'EUR', %8, %8, (SELECT ID FROM TAB_IVAS WHERE TIPO = 2));\n")
        .arg(QLatin1String(tipo))
        .arg(numero)
        .arg(estado)
        .arg(cliente)
        .arg(liquido)
        .arg(iva)
        .arg(liquido + portes + iva)
        .arg(portes);
}

// The month the tax authority reads: FT, FS to one-off customers and to the final consumer,
// an NC made from an FT, a voided FT, an FT with carriage and a line at 3.9148 (stored lines
// numbered from 2). The file is valid for xmllint and the program's own check, and its
// control totals are the independent sums of the same documents.
TEST_F(SaftFicheiro, AMonthOfDocumentsAddsUpToTheCentAndIsValid) {
    const QString c1 = QStringLiteral("11");
    // The final consumer's record is found by tax number, because it comes with the company and
    // its ID is not known here.
    const QString consumidor = QStringLiteral("(SELECT ID FROM CLIENTES WHERE NIF = '999999990')");
    // FT A/1 holds 97.87 and 10 at different rates, which makes its net 107.87. Lines are stored
    // from 2, as if the first had been removed, and must come out numbered from 1. The FS numbers
    // go on from 4, since the fixture has used 1 to 3. Documents are inserted open and closed
    // together at the end, once their lines are in.
    exec(Documento("FT", 1, 0, c1, 107.87, 23.11) +
         Linha(QStringLiteral("'FT'"), 1, 2, QStringLiteral("'T1'"), 25, 3.9148, 97.87, 2) +
         Linha(QStringLiteral("'FT'"), 1, 3, QStringLiteral("'T2'"), 1, 10, 10, 0) +
         Documento("FT", 2, 0, c1, 50, 11.5) +
         Linha(QStringLiteral("'FT'"), 2, 2, QStringLiteral("'T1'"), 5, 10, 50, 2) +
         Documento("FT", 3, 0, c1, 20, 5.75, 5) +
         Linha(QStringLiteral("'FT'"), 3, 2, QStringLiteral("'T1'"), 2, 10, 20, 2) +
         Documento("FT", 4, 0, c1, 100, 23) +
         Linha(QStringLiteral("'FT'"), 4, 2, QStringLiteral("'T1'"), 10, 10, 100, 2) +
         Documento("NC", 1, 0, c1, 40, 9.2) +
         Linha(QStringLiteral("'NC'"), 1, 2, QStringLiteral("'T1'"), 4, 10, 40, 2,
               QStringLiteral("'FT', 'A', 4, 2026")) +
         Documento("FS", 4, 0, consumidor, 12.5, 2.88) +
         Linha(QStringLiteral("'FS'"), 4, 2, QStringLiteral("'T2'"), 1, 12.5, 12.5, 2) +
         // A walk-in customer with no name typed either.
         Documento("FS", 5, 0, QStringLiteral("NULL"), 1, 0.23) +
         Linha(QStringLiteral("'FS'"), 5, 1, QStringLiteral("'T2'"), 1, 1, 1, 2) +
         QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1 WHERE ESTADO = 0;\n"
                        "UPDATE DOCUMENTOS SET ESTADO = 2 WHERE TIPO_DOC = 'FT' AND NUMERO = 2;\n"
                        // The invoice the credit note was made from.
                        "UPDATE DOCUMENTOS SET FACTURADO = 1 WHERE TIPO_DOC = 'FT' AND NUMERO = 4;\n"));
    TSAFT saft(*dm);
    ASSERT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), QString()) << shown();
    EXPECT_EQ(xmllint(ficheiro), QString());
    // A second opinion on the same file: the program's validator must agree with xmllint.
    const TSaftValidacao propria = ValidarSaft(ficheiro);
    EXPECT_TRUE(propria.valido) << propria.erro.toStdString();

    // The same documents summed by the database: lines rounded to the cent, by the type's
    // sign, voided documents left out; carriage (at a rate without VAT in the price) as it is.
    const QString mesmos = QStringLiteral(
        " FROM DOCUMENTOS D INNER JOIN TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC AND T.TIPO_DOC = 0)"
        " WHERE D.DESTINO = 0 AND D.DATA BETWEEN '2026-03-01' AND '2026-03-31'");
    // Sums the documents of one sign without using the export code. The shared text is cut at its
    // WHERE so that the join to the lines can be put in between, and it is used whole for the
    // carriage. Lines without both quantity and price are left out, and so are open and voided
    // documents, by the state of 1.
    auto soma = [&](int sinal) {
        const double linhas =
            kvtest::scalar(db(),
                           QStringLiteral("SELECT SUM(ROUND(L.INCIDENCIA_BASE, 2))") +
                               mesmos.section(QStringLiteral(" WHERE"), 0, 0) +
                               QStringLiteral(" INNER JOIN DOCUMENTOS_LINHAS L ON (L.TIPO_DOC = D.TIPO_DOC "
                                              "AND L.SERIE = D.SERIE AND L.ANO = D.ANO AND L.NUMERO = "
                                              "D.NUMERO AND (L.QTD <> 0 OR L.PRECO <> 0)) WHERE") +
                               mesmos.section(QStringLiteral(" WHERE"), 1) +
                               QStringLiteral(" AND D.ESTADO = 1 AND T.SINAL = %1").arg(sinal))
                .toDouble();
        // Summed on its own and not in the query above, where the join would count a document's
        // carriage once per line. COALESCE gives 0 when there is no document of that sign.
        const double portes =
            kvtest::scalar(db(), QStringLiteral("SELECT COALESCE(SUM(ROUND(D.PORTES_BASE, 2)), 0)") + mesmos +
                                     QStringLiteral(" AND D.ESTADO = 1 AND T.SINAL = %1").arg(sinal))
                .toDouble();
        // Written with two decimals so that it can be compared as text with the file.
        return QString::number(linhas + portes, 'f', 2);
    };
    const QMultiMap<QString, QString> v = ler();
    const QString s = QStringLiteral("SourceDocuments/SalesInvoices/");
    // Closed and voided documents are entries alike, so the count asks for a state other than 0
    // where the sums ask for 1.
    EXPECT_EQ(v.value(s + QStringLiteral("NumberOfEntries")),
              kvtest::scalar(db(), QStringLiteral("SELECT COUNT(*)") + mesmos +
                                       QStringLiteral(" AND D.ESTADO <> 0"))
                  .toString());
    EXPECT_EQ(v.value(s + QStringLiteral("TotalCredit")), soma(1));
    EXPECT_EQ(v.value(s + QStringLiteral("TotalDebit")), soma(-1));
    // As figured by hand: 3 x 10 (FS), 107.87, 20 + 5 of carriage, 100 (credited, still
    // counted), 12.50, 1; the credit note's 40.
    EXPECT_EQ(v.value(s + QStringLiteral("TotalCredit")), QStringLiteral("276.37"));
    EXPECT_EQ(v.value(s + QStringLiteral("TotalDebit")), QStringLiteral("40.00"));

    const QVector<Factura> facturas = Facturas(ficheiro);
    // Five FS, four FT and one NC.
    ASSERT_EQ(facturas.size(), 10);
    QMap<QString, Factura> porNumero;
    for (const Factura& f : facturas) {
        porNumero.insert(f.campos.value(QStringLiteral("InvoiceNo")), f);
        // Lines from 1 without gaps; quantity x price - settlement is the amount to the cent.
        for (int i = 0; i < f.linhas.size(); ++i) {
            const auto& l = f.linhas[i];
            EXPECT_EQ(l.value(QStringLiteral("LineNumber")), QString::number(i + 1));
            // A line has either a credit or a debit amount; the debit one is on the credit note's
            // line.
            const QString valor = l.contains(QStringLiteral("CreditAmount"))
                                      ? l.value(QStringLiteral("CreditAmount"))
                                      : l.value(QStringLiteral("DebitAmount"));
            // A line without a settlement yields an empty text, which reads as 0, so the same sum
            // serves for lines with and without a discount. The result is rounded before it is
            // compared: 25 x 3.9148 is 97.87.
            EXPECT_EQ(TSAFT::Valor(l.value(QStringLiteral("Quantity")).toDouble() *
                                       l.value(QStringLiteral("UnitPrice")).toDouble() -
                                   l.value(QStringLiteral("SettlementAmount")).toDouble()),
                      valor)
                << f.campos.value(QStringLiteral("InvoiceNo")).toStdString() << " line " << i + 1;
        }
        const double liquido = f.campos.value(QStringLiteral("DocumentTotals/NetTotal")).toDouble();
        const double iva = f.campos.value(QStringLiteral("DocumentTotals/TaxPayable")).toDouble();
        // Rounded to the cent before comparing, because the sum of two doubles may be off in its
        // last digits.
        EXPECT_EQ(TSAFT::Valor(liquido + iva), f.campos.value(QStringLiteral("DocumentTotals/GrossTotal")))
            << f.campos.value(QStringLiteral("InvoiceNo")).toStdString();
    }
    const Factura ft1 = porNumero.value(QStringLiteral("FT A/1"));
    // An invoice that is missing from the map yields an empty Factura, so the number of lines is
    // asserted before they are indexed.
    ASSERT_EQ(ft1.linhas.size(), 2);
    EXPECT_EQ(ft1.linhas[0].value(QStringLiteral("UnitPrice")), QStringLiteral("3.9148"));
    EXPECT_EQ(ft1.linhas[0].value(QStringLiteral("CreditAmount")), QStringLiteral("97.87"));

    // The carriage is a line of its own, at its rate.
    const Factura ft3 = porNumero.value(QStringLiteral("FT A/3"));
    // One stored line and 5 of carriage make two in the file. The net total takes both, 20 and 5,
    // and with the tax of 5.75 the gross total is 30.75.
    ASSERT_EQ(ft3.linhas.size(), 2);
    const auto& portes = ft3.linhas[1];
    EXPECT_EQ(portes.value(QStringLiteral("Description")), QStringLiteral("Portes"));
    EXPECT_EQ(portes.value(QStringLiteral("ProductCode")), QStringLiteral("*PORTES*"));
    EXPECT_EQ(portes.value(QStringLiteral("CreditAmount")), QStringLiteral("5.00"));
    EXPECT_EQ(portes.value(QStringLiteral("Tax/TaxCode")), QStringLiteral("NOR"));
    EXPECT_EQ(ft3.campos.value(QStringLiteral("DocumentTotals/NetTotal")), QStringLiteral("25.00"));
    EXPECT_EQ(ft3.campos.value(QStringLiteral("DocumentTotals/GrossTotal")), QStringLiteral("30.75"));

    // One-off customers each under their document's key; the final consumer is its record.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(
            porNumero.value(QStringLiteral("FS A/%1").arg(n)).campos.value(QStringLiteral("CustomerID")),
            QStringLiteral("FS A/%1-2026").arg(n));
    EXPECT_EQ(porNumero.value(QStringLiteral("FS A/5")).campos.value(QStringLiteral("CustomerID")),
              QStringLiteral("FS A/5-2026"));
    ASSERT_FALSE(clientes.isEmpty());
    // The walk-in sale has neither customer nor name. It still gets a customer of its own, last in
    // the list, with the word for unknown as its name.
    EXPECT_EQ(clientes.last().value(QStringLiteral("CustomerID")), QStringLiteral("FS A/5-2026"));
    EXPECT_EQ(clientes.last().value(QStringLiteral("CompanyName")), QStringLiteral("Desconhecido"));
    // This sale points to a record, so it uses that record's key and not one made from the
    // document.
    EXPECT_EQ(
        porNumero.value(QStringLiteral("FS A/4")).campos.value(QStringLiteral("CustomerID")),
        kvtest::scalar(db(), QStringLiteral("SELECT PK FROM CLIENTES WHERE NIF = '999999990'")).toString());
    EXPECT_EQ(porNumero.value(QStringLiteral("FT A/2")).campos.value(QStringLiteral("InvoiceStatus")),
              QStringLiteral("A"));

    // Carriage without a rate the file can name stops it, naming the document.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET IVA_PORTES_ID = NULL WHERE TIPO_DOC = 'FT' AND NUMERO = 3;"));
    texts.clear();
    EXPECT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)),
              QString::fromUtf8("Os portes do documento FT A/3 não têm uma taxa de IVA válida!"));
}

// Values the schema constrains, checked before anything is written: each refused with a
// message that names the record, and no file.
TEST_F(SaftFicheiro, ValuesTheSchemaWouldRefuseStopTheFileNamingTheRecord) {
    // The two last cases concern codes that differ in the database and become equal once the
    // file's text rules are applied: a leading blank is trimmed and a control character is
    // dropped. Both would then stand in the file under one code, so the message names the two
    // originals, with the control character spelled out to be readable.
    const struct {
        const char* nome;
        const char* sql;
        QString mensagem;
    } casos[] = {
        {"país de 3 letras",
         "INSERT INTO TAB_PAISES (ID, DESIGNACAO) VALUES ('PRT', 'Portugal');"
         "INSERT INTO CLIENTES (ID, PK, NOME, PAIS) VALUES (1001, 'C1001', 'Cliente', 'PRT');",
         QString::fromUtf8("O país do cliente C1001 (\"PRT\") não é um código ISO de 2 letras.")},
        {"país que não existe",
         "INSERT INTO TAB_PAISES (ID, DESIGNACAO) VALUES ('ZZ', 'Zulu');"
         "INSERT INTO CLIENTES (ID, PK, NOME, PAIS) VALUES (1001, 'C1001', 'Cliente', 'ZZ');",
         TSAFT::PaisInvalido(QStringLiteral("C1001"), QStringLiteral("ZZ"))},
        {"país com sinal",
         "INSERT INTO TAB_PAISES (ID, DESIGNACAO) VALUES ('P<', 'P');"
         "INSERT INTO CLIENTES (ID, PK, NOME, PAIS) VALUES (1001, 'C1001', 'Cliente', 'P<');",
         TSAFT::PaisInvalido(QStringLiteral("C1001"), QStringLiteral("P<"))},
        {"clientes iguais sem o espaço",
         "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (1001, 'C1001', 'Um');"
         "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (1002, ' C1001', 'Outro');",
         TSAFT::ClientesComMesmoCodigo(QStringLiteral("C1001"), QStringLiteral(" C1001"),
                                       QStringLiteral("C1001"))},
        {"artigos iguais sem o carácter de controlo",
         "INSERT INTO ARTIGOS (CODIGO, NOME, CLASSE_SAFT) VALUES ('A1', 'Um', 'P');"
         "INSERT INTO ARTIGOS (CODIGO, NOME, CLASSE_SAFT) VALUES ('A1' || ASCII_CHAR(1), 'Outro', 'P');",
         TSAFT::ArtigosComMesmoCodigo(QStringLiteral("A1"), QStringLiteral("A1[U+0001]"),
                                      QStringLiteral("A1"))},
    };
    kvtest::writeFile(ficheiro, "antigo");
    for (const auto& c : casos) {
        // Removes the rows of the case before, as no undo statement is kept here. The customers go
        // before the countries they name. The fixture's own customers have IDs below 1000 and are
        // not touched.
        exec(QStringLiteral(
                 "DELETE FROM CLIENTES WHERE ID > 1000; DELETE FROM ARTIGOS WHERE CODIGO STARTING WITH "
                 "'A1'; DELETE FROM TAB_PAISES WHERE ID IN ('PRT', 'ZZ', 'P<');") +
             QString::fromUtf8(c.sql));
        texts.clear();
        TSAFT saft(*dm);
        // Compared whole, unlike the settings cases further up, because these messages hold no
        // number given by the database.
        EXPECT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), c.mensagem) << c.nome;
        EXPECT_EQ(texts, QStringList{c.mensagem}) << c.nome;
        EXPECT_EQ(kvtest::readFile(ficheiro), QByteArray("antigo")) << c.nome;
        EXPECT_EQ(naPasta(), QStringList{QStringLiteral("2026-03.xml")}) << c.nome;
    }
}

// A file that fails the schema once written (damaged on purpose) is reported invalid with
// the validator's first fault, and the path keeps what it had.
TEST_F(SaftFicheiro, AFileThatFailsTheSchemaIsNeverWritten) {
    const struct {
        const char* nome;
        // Receives the bytes of the finished file and returns the damaged ones, which are written
        // back before the validation.
        std::function<QByteArray(QByteArray)> estragar;
        const char* erro;
    } casos[] = {
        {"código de IVA",
         [](QByteArray b) { return b.replace("<TaxCode>NOR</TaxCode>", "<TaxCode>XYZ</TaxCode>"); },
         "TaxCode"},
        {"cliente repetido",
         [](QByteArray b) {
             // Each occurrence is replaced, in the customer list and in the invoice alike. The
             // invoice still finds its customer, so the fault left to be found is the repeated
             // one.
             return b.replace("<CustomerID>FS A/2-2026</CustomerID>", "<CustomerID>FS A/1-2026</CustomerID>");
         },
         "CustomerID"},
        {"cortado a meio", [](QByteArray b) { return b.left(b.size() / 2); }, ""},
        // The three constraints the program checks itself as it reads.
        {"número repetido",
         [](QByteArray b) {
             return b.replace("<InvoiceNo>FS A/2</InvoiceNo>", "<InvoiceNo>FS A/1</InvoiceNo>");
         },
         "o número de documento FS A/1 repete-se"},
        {"cliente que não existe",
         [](QByteArray b) {
             const QByteArray c = "<CustomerID>FS A/3-2026</CustomerID>";
             // The last occurrence is the invoice's; the earlier one is the customer's own record.
             // Replacing just the last leaves the record in place and makes the reference point to
             // nobody.
             return b.replace(b.lastIndexOf(c), c.size(), "<CustomerID>NINGUEM</CustomerID>");
         },
         "o cliente NINGUEM do documento FS A/3 não está nos clientes do ficheiro"},
        {"artigo que não existe",
         [](QByteArray b) {
             // The same with the article: the last mention belongs to the last invoice, FS A/3,
             // and the entry among the products stays.
             const QByteArray c = "<ProductCode>T1</ProductCode>";
             return b.replace(b.lastIndexOf(c), c.size(), "<ProductCode>T9</ProductCode>");
         },
         "o artigo T9 do documento FS A/3 não está nos artigos do ficheiro"},
    };
    kvtest::writeFile(ficheiro, "antigo");
    for (const auto& c : casos) {
        // Called between writing and validating, with the path of the file just written. The
        // lambda refers to the loop's current case, so the earlier hook is put back right after
        // the export.
        const TSAFT::AntesDeValidar antes = TSAFT::SetAntesDeValidar([&](const QString& escrito) {
            kvtest::writeFile(escrito, c.estragar(kvtest::readFile(escrito)));
        });
        texts.clear();
        TSAFT saft(*dm);
        const QString problema = saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31));
        TSAFT::SetAntesDeValidar(antes);
        // Compared up to the line number, which depends on the file's layout. The fault itself is
        // looked for separately in the rest of the message.
        EXPECT_TRUE(
            problema.startsWith(QString::fromUtf8("O ficheiro SAF-T não foi gerado: o ficheiro escrito não "
                                                  "cumpre o esquema oficial (linha ")))
            << c.nome << ": " << problema.toStdString();
        EXPECT_TRUE(problema.contains(QString::fromUtf8(c.erro))) << c.nome << ": " << problema.toStdString();
        EXPECT_EQ(texts, QStringList{problema}) << c.nome;
        EXPECT_EQ(kvtest::readFile(ficheiro), QByteArray("antigo")) << c.nome;
        EXPECT_EQ(naPasta(), QStringList{QStringLiteral("2026-03.xml")}) << c.nome;
    }
    // Undamaged, the same export writes the file.
    TSAFT saft(*dm);
    // Shows that the refusals above came from the damage: with the hook put back the same
    // documents export, and the old content is replaced at last.
    EXPECT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), QString()) << shown();
    EXPECT_TRUE(ValidarSaft(ficheiro).valido);
}

// The check is bounded in time, and a file that is no XML is invalid.
TEST_F(SaftFicheiro, TheCheckStopsPastItsTimeAndRefusesWhatIsNoXml) {
    TSAFT saft(*dm);
    ASSERT_EQ(saft.CreateFile(ficheiro, QDate(2026, 3, 1), QDate(2026, 3, 31)), QString()) << shown();
    // A valid file of 2,000 more customers: long enough to be read past its time.
    QByteArray texto = kvtest::readFile(ficheiro);
    // 11 is the length of the closing tag, so the piece from i to j is one whole customer.
    const qsizetype i = texto.indexOf("<Customer>"), j = texto.indexOf("</Customer>", i) + 11;
    ASSERT_TRUE(i > 0 && j > i);
    const QByteArray cliente = texto.mid(i, j - i);
    const qsizetype id = cliente.indexOf("</CustomerID>");
    QByteArray mais;
    // The copied customer keeps all that follows its ID, and a new one from X0 to X1999 is put in
    // front. Repeated IDs would make the file invalid for another reason than time.
    for (int n = 0; n < 2000; ++n)
        mais += "<Customer><CustomerID>X" + QByteArray::number(n) + cliente.mid(id) + "\n    ";
    // Put before the first customer, so the new ones stand among the customers, where the schema
    // allows them.
    texto.insert(i, mais);
    const QString longo = home.file(QStringLiteral("longo.xml"));
    kvtest::writeFile(longo, texto);
    // With the default limit the long file is valid, so the refusal that follows comes from the
    // time alone.
    EXPECT_TRUE(ValidarSaft(longo).valido) << ValidarSaft(longo).erro.toStdString();
    // A limit of 0 has passed as soon as the reading begins. Stopping counts as not valid: a check
    // that was cut short must not let a file through.
    const TSaftValidacao v = ValidarSaft(longo, std::chrono::milliseconds(0));
    EXPECT_FALSE(v.valido);
    EXPECT_EQ(v.erro, QString::fromUtf8("a verificação passou o tempo limite")) << v.erro.toStdString();

    const QString lixo = home.file(QStringLiteral("lixo.xml"));
    kvtest::writeFile(lixo, "isto não é XML");
    EXPECT_FALSE(ValidarSaft(lixo).valido);
    // A path with no file gives an invalid result in the same way, so a caller has just one flag
    // to test.
    EXPECT_FALSE(ValidarSaft(home.file(QStringLiteral("nenhum.xml"))).valido);
}

} // namespace
