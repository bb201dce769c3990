// The shipped budget template printing a budget made through the document kit right
// after the first run: the version in its number, the lines in chapter order, the VAT
// and the totals, and none of our costs or margins.
#include "MessageLog.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "output/reports/windows/ReportDM.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/report/RichText.h"

#include <QDate>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

using namespace kv;

namespace {

// Runs the external pdftotext tool, where "-layout" keeps the columns side by side and the final
// "-" sends the text to standard output instead of a file. If the tool can't start, the result is
// an empty string, which then fails the searches for expected text in the test.
QString TextoDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The test body holds the data module in a local, so it is destroyed before this fixture's
// temporary directory.
struct PrimeiroOrcamento : ::testing::Test, kvtest::MessageLog {
    kvtest::TempDir home;
};

TEST_F(PrimeiroOrcamento, ABudgetStoredAfterTheFirstRunPrintsItsLinesByChapterWithoutCosts) {
    auto dm = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm->InitEmpresa(kFirstCompanyName)) << shown();
    RegistarOrcamentos();
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QString::fromUtf8(
            "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras do Norte, Lda' WHERE FILIAL = '';\n"
            "INSERT INTO CLIENTES (ID, NOME, NIF) VALUES (12, 'Construções Sá', '123456789');\n"));
    // The VAT row is looked up by its type because its ID isn't fixed here. The expected 54,05 on
    // 235,00 means that this row carries 23 %.
    const QVariant iva =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM TAB_IVAS WHERE TIPO = 2"));
    {
        // Declared before the document, so it is destroyed after it. The whole block ends before
        // printing, which leaves the report only the stored budget to work from, found by its key.
        QObject owner;
        TDocTables* t = MakeDocTables(*dm, tdOrcamentos, teCliente, &owner);
        t->Open();
        TOrcamento doc(*dm);
        doc.Bind(*t);
        doc.InstallLineHandlers();
        doc.SetTipoDoc(QStringLiteral("OR"));
        doc.SetSerie(dm->Serie());
        doc.FilterDocMaster();
        ASSERT_TRUE(doc.NovoDocumento(true));
        t->Master->setValue("ENTIDADE_ID", 12);
        doc.SetEntidade(12);
        MemTable* l = t->MemLinhas;
        // The calculation's three lines, typed out of chapter order.
        const struct {
            const char *capitulo, *descricao;
            double qtd, kBase, custoUn, custoExtra;
            bool forcar;
            double preco;
        } linhas[] = {{"001", "Estrutura em betão", 4, 20, 0, 0, false, 0},
                      {"002", "Pintura exterior", 5, 0, 2, 1, false, 0},
                      {"001.01", "Cofragem das sapatas", 2, 20, 10, 0, true, 50}};
        QVariant primeira;
        for (const auto& s : linhas) {
            // A new document may already stand on an open, unposted first line. That one is filled
            // in instead of appending another, which could leave a blank line in the budget.
            if (l->recordCount() > 0 || l->state() != DataSetState::Insert) l->append();
            // Read from the first line while it is still being edited; the cost rows below use it
            // to attach themselves to "Estrutura em betão".
            if (primeira.isNull()) primeira = l->value("Linha");
            l->setValue("Capitulo", QString::fromLatin1(s.capitulo));
            l->setValue("Descricao", QString::fromUtf8(s.descricao));
            l->setValue("Qtd", s.qtd);
            l->setValue("K_Base", s.kBase);
            l->setValue("Custo_Un", s.custoUn);
            l->setValue("Custo_Extra", s.custoExtra);
            l->setValue("ForcarPV", s.forcar);
            l->setValue("Preco", s.preco);
            l->setValue("Iva", iva);
            l->post();
        }
        // Costs of the first line, whose quantity is 4. Indexed rows count per unit and the other
        // one counts once: 2 × 5 × 4 = 40, 10 × 5 = 50 and 1 × 2,5 × 4 = 10, so 100 in all.
        const struct {
            QVariant tipo;
            bool indexar;
            double qtd, preco;
        } custos[] = {{0, true, 2, 5}, {1, false, 10, 5}, {QVariant(), true, 1, 2.5}};
        MemTable* c = t->MemCustosLinhas;
        for (const auto& s : custos) {
            c->append();
            c->setValue("Ref_linha", primeira);
            // The third row keeps its type unset, so a cost without a type has to count in the
            // total too.
            if (!s.tipo.isNull()) c->setValue("TIPO_CODIGO", s.tipo);
            c->setValue("Indexar_Qtd", s.indexar);
            c->setValue("Qtd", s.qtd);
            c->setValue("Preco", s.preco);
            // Must match the Qtd of the first line above.
            c->setValue("Qtd_Linha", 4);
            c->setValue("Iva", iva);
            c->post();
        }
        t->Master->setValue("TEXTO1", QString::fromUtf8("Condições gerais do orçamento"));
        // The second text as the editor keeps it: rich text.
        QTextDocument prazo;
        QTextCursor cursor(&prazo);
        QTextCharFormat negrito;
        negrito.setFontWeight(QFont::Bold);
        cursor.insertText(QString::fromUtf8("Prazo de execução: "));
        cursor.insertText(QStringLiteral("90 dias"), negrito);
        t->Master->setValue("TEXTO2", QString::fromLatin1(kv::report::WriteRtf(prazo)));
        doc.CalcularDocLinhas(true);
        ASSERT_TRUE(doc.SaveDocumento(true, false, false, false)) << shown();
    }
    const int ano = QDate::currentDate().year();
    ASSERT_EQ(
        kvtest::scalar(dm->WorkDatabase(),
                       QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE TIPO_DOC = 'OR' AND NUMERO = 1 "
                                      "AND VERSAO = 'A' AND ESTADO = 1"))
            .toInt(),
        1);
    // Type, series, number, year and version; all but the year show up in the printed "OR A/1.A".
    const TDocKey chave{QStringLiteral("OR"), QStringLiteral("A"), 1, ano, QStringLiteral("A")};
    const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(chave, QString(), -1, 13, true);
    ASSERT_FALSE(pdf.isEmpty()) << shown();
    // Collapses the padding and line breaks of the layout into single spaces, so that phrases of
    // several words can be found.
    const QString texto = TextoDoPdf(pdf).simplified();
    for (const QString& esperado :
         {QStringLiteral("Obras do Norte, Lda"), QString::fromUtf8("Construções Sá"),
          QString::fromUtf8("ORÇAMENTO"), QStringLiteral("OR A/1.A"), QStringLiteral("235,00"),
          QStringLiteral("54,05"), QStringLiteral("289,05"), QStringLiteral("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // The text before the lines, then the lines in chapter order: 001, 001.01, 002.
    const qsizetype antes = texto.indexOf(QString::fromUtf8("Condições gerais do orçamento"));
    // A missing text gives -1. Since the check below starts from antes >= 0 and each position must
    // exceed the one before, it also proves that all four texts were printed.
    const qsizetype a = texto.indexOf(QString::fromUtf8("Estrutura em betão")),
                    b = texto.indexOf(QStringLiteral("Cofragem das sapatas")),
                    c = texto.indexOf(QStringLiteral("Pintura exterior"));
    EXPECT_TRUE(antes >= 0 && antes < a && a < b && b < c) << texto.toStdString();
    // The rich text prints as text, never as its source.
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Prazo de execução: 90 dias"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("rtf1"))) << texto.toStdString();
    // Neither the direct cost (135,00) nor the margin (74,07 %) goes to the customer.
    for (const char* interno : {"135,00", "74,07"})
        EXPECT_FALSE(texto.contains(QString::fromLatin1(interno))) << interno;
}

} // namespace
