// The shipped order template printing a closed customer order right after the first run:
// the ready order type names it, and the PDF holds the order's number, its customer, its
// lines with what is still to deliver, and its total.
#include "MessageLog.h"
#include "TestSupport.h"

#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"
#include "output/reports/windows/ReportDM.h"

#include <QDate>
#include <QProcess>

using namespace kv;

namespace {

// Takes a customer order from database rows to a PDF and reads that PDF back as text with
// pdftotext. The test makes its database by a first run in an empty folder, inserts a closed order
// by SQL, has the report module print it and searches the text for the order's names and figures.
// The steps build on one another: the company has to be open before its work database can take the
// rows, and the rows have to be there before the print.
QString TextoDoPdfEncomenda(const QString& pdf) {
    QProcess p;
    // The lone dash sends the text to standard output, where it is read after the process ends;
    // -layout keeps the columns of a row on one line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PrimeiraEncomenda : ::testing::Test, kvtest::MessageLog {
    // Belongs to the fixture, so it outlives the data module made in the test body, which works in
    // this folder.
    kvtest::TempDir home;
};

TEST_F(PrimeiraEncomenda, AClosedOrderPrintsWithTheShippedTemplateOfItsType) {
    auto dm = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm->InitEmpresa(kFirstCompanyName)) << shown();
    // The year goes into the rows through %1 and into the key below, so both name the same order.
    const int ano = QDate::currentDate().year();
    // 4 × 2.50 and 3.75 × 4.00 at 23 %: 25.00 + 5.75 = 30.75; 1.5 of the sand delivered.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QString::fromUtf8(
            "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras do Norte, Lda' WHERE FILIAL = '';\n"
            "INSERT INTO CLIENTES (ID, NOME, NIF) VALUES (12, 'Construções Sá', '123456789');\n"
            "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
            "T_ILIQUIDO, T_DESCONTO, T_IVA, TOTAL) VALUES ('ENC', 'A', %1, 1, CURRENT_DATE, 1, 0, 12, 25, 0, "
            "5.75, 30.75);\n"
            "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
            "UNIDADE, "
            "PRECO, IVA_TAXA, ILIQUIDO) VALUES ('ENC', 'A', %1, 1, 1, 'A1', 'Areia lavada', 4, 'M3', 2.5, "
            "23, "
            "10);\n"
            "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
            "UNIDADE, "
            "PRECO, IVA_TAXA, ILIQUIDO) VALUES ('ENC', 'A', %1, 1, 2, 'A2', 'Brita grossa', 3.75, 'M3', 4, "
            "23, "
            "15);\n"
            "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, CODIGO, "
            "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE, SATISFEITO_MANUAL) VALUES ('ENC', 'A', %1, 1, 1, "
            "0, "
            "'A1', 4, 1.5, 2.5, 0);\n"
            "INSERT INTO ENCOMENDAS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, TAXA, INCIDENCIA, VALOR) VALUES "
            "('ENC', "
            "'A', %1, 1, 23, 25, 5.75);\n")
            .arg(ano));
    EXPECT_EQ(kvtest::scalar(dm->WorkDatabase(),
                             QStringLiteral("SELECT FORMULARIO1 FROM TAB_TIPODOC WHERE CODIGO = 'ENC'"))
                  .toString(),
              QStringLiteral("Encomenda.xml"));
    // The key takes the number before the year, the reverse of the SQL columns; its last part, the
    // version, stays empty for an order.
    const TDocKey chave{QStringLiteral("ENC"), QStringLiteral("A"), 1, ano, {}};
    const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(chave, QString(), -1, 14, true);
    ASSERT_FALSE(pdf.isEmpty()) << shown();
    // Runs of spaces and line breaks become one space, so the column gaps of the layout do not
    // matter to the searches.
    const QString texto = TextoDoPdfEncomenda(pdf).simplified();
    for (const QString& esperado :
         {QStringLiteral("Obras do Norte, Lda"), QString::fromUtf8("Construções Sá"),
          QStringLiteral("ENCOMENDA DE CLIENTE"), QStringLiteral("ENC A/1"), QStringLiteral("Areia lavada"),
          QStringLiteral("Brita grossa"), QStringLiteral("2,50"), QStringLiteral("25,00"),
          QStringLiteral("5,75"), QStringLiteral("30,75"), QString::fromUtf8("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // The lines in their order.
    EXPECT_LT(texto.indexOf(QStringLiteral("Areia lavada")), texto.indexOf(QStringLiteral("Brita grossa")));
}

} // namespace
