// A budget measured by two reports, invoiced through the invoicing editor's "Ligar a Autos
// de Medição" offscreen: the lines measured with their values and the budget's VAT, the
// works of the reports, the reports then shown as invoiced and a second link of one of
// them asked about; a budget's link brings its works as well.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/StockWindows.h"

#include <QTableView>
#include <QTest>

using namespace kv;

namespace {

struct AutosMedicaoFacturarTest : autos_medicao_teste::AutosMedicaoFixture {
    void SetUp() override {
        static const bool registered = (RegisterInvoicing(), RegisterStock(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(AutosMedicaoFixture::SetUp());
        RegisterDocumentos();
        grant(kUserId, 30410, kAllRights);
        // Report 2 closed too; the budget's lines with their VAT: 6 % and 23 %.
        exec(QStringLiteral(
            "UPDATE MEDICOES SET ESTADO = 1 WHERE TIPO_DOC = 'AUT' AND NUMERO = 2;\n"
            "UPDATE ORCAMENTOS_LINHAS SET IVA_ID = (SELECT MIN(ID) FROM TAB_IVAS WHERE TAXA = 6) WHERE LINHA = 1;\n"
            "UPDATE ORCAMENTOS_LINHAS SET IVA_ID = (SELECT MIN(ID) FROM TAB_IVAS WHERE TAXA = 23) WHERE LINHA = 2;\n"));
        texts.clear();
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        AutosMedicaoFixture::TearDown();
    }
    TDocFactForm* factura() {
        EXPECT_TRUE(correr("DocumentosCli", QStringLiteral("FT")));
        TDocFactForm* f = EnsureDocFactCliForm();
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
        return f;
    }
    // The picker's rows of these report numbers selected (all when none is named).
    static void escolher(TFastListDocsBaseForm* w, const QList<int>& numeros, QStringList* facturados = nullptr) {
        FibDataSet* d = w->ibtDocList;
        w->DocListGrid->view()->selectionModel()->clearSelection();
        for (int r = 0; r < d->recordCount(); ++r) {
            const int numero = d->rowValue(r, d->fieldIndex(QStringLiteral("NUMERO"))).toInt();
            if (facturados && d->rowValue(r, d->fieldIndex(QStringLiteral("FACTURADO"))).toInt() == 1)
                *facturados << QString::number(numero);
            if (numeros.isEmpty() || numeros.contains(numero))
                w->DocListGrid->view()->selectionModel()->select(
                    w->DocListGrid->view()->model()->index(r, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        w->AcceptBtn->click();
    }
    static QStringList linhas(TDocFactForm* f) {
        QStringList r;
        MemTable* l = f->Tabelas->MemLinhas;
        for (l->first(); !l->eof(); l->next())
            r << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(l->value("Descricao").toString())
                     .arg(l->value("Qtd").toDouble())
                     .arg(l->value("Total").toDouble())
                     .arg(l->value("Taxa_Iva").toDouble())
                     .arg(l->value("REF_NUMERO").toInt());
        r.sort();
        return r;
    }
};

TEST_F(AutosMedicaoFacturarTest, TwoReportsInvoicedAndASecondLinkAskedAbout) {
    TDocFactForm* f = factura();
    ASSERT_TRUE(f->LigarAutosBtn->isVisible());
    ASSERT_TRUE(f->LigarAutosBtn->isEnabled());
    QString titulo;
    int oferecidos = -1;
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        titulo = w->windowTitle();
        // The closed reports of the customer: not the void or the blocked one.
        oferecidos = w->ibtDocList->recordCount();
        escolher(w, {});
    });
    f->LigarAutosBtn->trigger();
    EXPECT_EQ(titulo, QString::fromUtf8("Selecção de Autos de Medição de Clientes"));
    EXPECT_EQ(oferecidos, 2);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // 15 units of 25.00 at 6 %, 2 of 100.00 at 23 %; the reports' works.
    EXPECT_EQ(linhas(f), QStringList({"Linha 1|15|375|6|1", "Linha 2|2|200|23|2"}));
    FibDataSet* m = f->Tabelas->Master;
    EXPECT_EQ(m->value("OBRA_ID").toInt(), 7);
    EXPECT_DOUBLE_EQ(m->value("T_IVA").toDouble(), 68.5);
    EXPECT_DOUBLE_EQ(m->value("TOTAL").toDouble(), 643.5);
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(f->lblEstado->text(), QStringLiteral("ABERTO")) << shown();
    const QString numero = m->value("NUMERO").toString();
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(NUMERO) FROM (SELECT NUMERO FROM V_FASTLISTMEDS_CLI WHERE "
                                       "FACTURADO = 1 ORDER BY NUMERO)"))
                  .toString(),
              QStringLiteral("1,2"));

    // A new invoice of report 1 again: the list says it is invoiced, and linking asks.
    f->NovoDocumento();
    m->setValue("ENTIDADE_ID", 12);
    QStringList facturados;
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) { escolher(w, {1}, &facturados); });
    answer = kv::AnswerNo;
    texts.clear();
    f->LigarAutosBtn->trigger();
    facturados.sort();
    EXPECT_EQ(facturados, QStringList({"1", "2"}));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O auto de medição AUT A/1 já está facturado (FT A/%1). Quer "
                                                   "facturá-lo de novo?")
                                     .arg(numero)});
    EXPECT_TRUE(linhas(f).filter(QStringLiteral("Linha")).isEmpty());
    // Yes takes it.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) { escolher(w, {1}); });
    answer = kv::AnswerYes;
    f->LigarAutosBtn->trigger();
    EXPECT_EQ(linhas(f).filter(QStringLiteral("Linha")), QStringList{"Linha 1|15|375|6|1"});
}

// The link to a budget brings its works too.
TEST_F(AutosMedicaoFacturarTest, ABudgetsLinkBringsItsWorks) {
    exec(QStringLiteral("UPDATE ORCAMENTOS SET ESTADO = 1, ADJUDICADO = 1 WHERE TIPO_DOC = 'OR' AND VERSAO = 'B';"));
    grant(kUserId, 30110, kAllRights);
    TDocFactForm* f = factura();
    EXPECT_TRUE(f->Tabelas->Master->value("OBRA_ID").isNull());
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) { escolher(w, {5}); });
    f->LigarOrcamentosBtn->trigger();
    EXPECT_EQ(f->Tabelas->Master->value("OBRA_ID").toInt(), 7) << shown();
    EXPECT_EQ(f->lblObraNome->text().trimmed(), QString::fromUtf8("Escola Básica"));
}

} // namespace
