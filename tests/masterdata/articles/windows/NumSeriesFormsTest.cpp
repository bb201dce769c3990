/*
 * Drives two windows for serial numbers: the picker that assigns them to a document line, and the
 * card that shows one number with its stock and movements. The picker works on `series`, an
 * in-memory table of the document's numbers, and fills it from typed, picked or generated entries
 * when it closes with OK; a cancel leaves the table as it was. The card reads and saves through
 * the company database instead. Each modal action is registered before Execute or Mostrar, since
 * those calls return only after the window has closed.
 */
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "NumSeriesData.h"
#include "core/shell/engine/DocEditors.h"
#include "masterdata/articles/engine/NumSeries.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

struct NumSeriesForms : CompanyUserFixture {
    // Shared by the picker and the checks on its result. It is built anew for each test, so
    // numbers added in one do not reach the next.
    std::unique_ptr<kv::MemTable> series;

    // The customer and the supplier both have ID 7 on purpose: a movement's entity can then be
    // told apart only by DESTINO, 0 for the customer and 1 for the supplier.
    void SetUp() override {
        openCompany(
            kvtest::numSeriesScript() +
                QStringLiteral("INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO) VALUES (801, "
                               "'VFA', 0, 0);"
                               "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO) VALUES (802, "
                               "'VGR', 2, 1);"
                               "INSERT INTO CLIENTES (ID, FILIAL, PK, NOME) VALUES (7, '', '7', 'Cliente "
                               "Sete');"
                               "INSERT INTO FORNECEDORES (ID, FILIAL, PK, NOME) VALUES (7, '', '7', "
                               "'Fornecedor Sete');"),
            TFichaNumSeriesForm::kMenuFichaNumSeries, QStringLiteral("ACEDE = 1, ALTERA = 1"));
        // Must follow openCompany, because it needs the open work database.
        series = kvtest::docNumSeries(dm->WorkDatabase());
    }

    // Setting the text alone enters nothing; the Return key is what submits the number, just as
    // for a user.
    void type(TSelectNumSeriesForm* w, const char* numero) {
        w->edtNumSerie->setText(QString::fromLatin1(numero));
        QTest::keyClick(w->edtNumSerie, Qt::Key_Return);
    }

    // Pictures go to a folder under the system's temporary directory on every run. The result of
    // the save is not checked, so a failed picture does not fail a test.
    static void shot(QWidget* w, const char* name) {
        const QString dir = QDir::temp().filePath(QStringLiteral("kv_shots"));
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }
};

} // namespace

TEST_F(NumSeriesForms, PickerTakesTypedNumbersAndClosesWhenTheLineHasThem) {
    // A quantity of 2.7 asks for two numbers: the fraction is dropped.
    auto linhas = kvtest::docLinhas({2.7});
    TSelectNumSeriesForm form(*dm);
    bool shown = false;
    kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
        shown = true;
        // Execute's third argument is false here, which means the numbers leave stock: the free
        // list is offered and generating is hidden.
        EXPECT_TRUE(w->grdLivres->isVisible());
        EXPECT_FALSE(w->actGerar->isVisible());
        EXPECT_EQ(w->lblFaltam->text(), QStringLiteral("Faltam indicar 2 Números de Série"));
        type(w, "SN3");
        EXPECT_EQ(texts, QStringList{QStringLiteral("Numero de Série não válido para movimentação.")});
        // A refused number is cleared from the field as well, leaving it ready for the next one.
        EXPECT_TRUE(w->edtNumSerie->text().isEmpty());
        type(w, "SN1");
        EXPECT_EQ(w->gbIndicados->title(), QStringLiteral(" Nºs de Série indicados (1)"));
        EXPECT_EQ(w->lbSeries->count(), 1);
        shot(w, "select_numseries.png");
        type(w, "SN2"); // the second and last: the window closes with OK
    });
    EXPECT_TRUE(form.Execute(linhas.get(), series.get(), false, true));
    EXPECT_TRUE(shown);
    // The mean cost of the numbers given: (100 + 200) / 2 = 150.
    EXPECT_DOUBLE_EQ(form.CustoMedio(), 150);
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"SN1", 100}, {"SN2", 200}}));

    // Complete, and no window asked for: false at once, nothing shown.
    // A window shown would run the timer in its own loop; otherwise it runs after.
    shown = false;
    QTimer::singleShot(0, &form, [&] {
        shown = form.isVisible();
        // Closes a window that should not have appeared, so that the test fails instead of waiting
        // for ever.
        if (shown) form.actCancelar->trigger();
    });
    EXPECT_FALSE(form.Execute(linhas.get(), series.get(), false, false));
    // Lets the timer fire now if Execute returned without an event loop of its own; otherwise
    // `shown` would be checked before it was set.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // The document's table must come back without a filter, or its owner would see just part of
    // the rows.
    EXPECT_FALSE(series->filtered());
}

TEST_F(NumSeriesForms, NumbersPickedInTheFreeListAreCheckedAsTypedOnes) {
    auto linhas = kvtest::docLinhas({2});
    TSelectNumSeriesForm form(*dm);
    kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
        QTableView* view = w->grdLivres->view();
        // The list holds SN1, SN2, SN3 in that order; SN3 has stock 2.
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Select without Clear adds this row to the one already chosen, giving SN1 and SN3
        // together.
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(w->LivresSeleccionados(), (QStringList{"SN1", "SN3"}));
        // Each selected number is judged by itself: SN1 is taken although SN3 is refused, and with
        // one of two given the window stays open.
        w->actAdicionar->trigger();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Numero de Série não válido para movimentação.")});
        EXPECT_EQ(w->lbSeries->count(), 1);
        EXPECT_TRUE(w->isVisible());
        // Without this SN1 and SN3 would still be selected and would be offered again with SN2.
        view->selectionModel()->clearSelection();
        // SN2 is still at row 1, so taking SN1 has not shifted the rows of the free list.
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        emit view->doubleClicked(view->model()->index(1, 0)); // the last one: closes with OK
    });
    EXPECT_TRUE(form.Execute(linhas.get(), series.get(), false, true));
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"SN1", 100}, {"SN2", 200}}));
}

TEST_F(NumSeriesForms, TooManyNumbersKeepThePickerOpenUntilSomeGo) {
    auto linhas = kvtest::docLinhas({1});
    // The line asks for one number but the document already holds two, so the picker opens with
    // one too many.
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("SN1"), 100);
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("SN2"), 200);
    TSelectNumSeriesForm form(*dm);
    kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
        // With too many numbers even Cancel keeps the window open. The two attempts together leave
        // a single message.
        w->actCancelar->trigger();
        EXPECT_TRUE(w->isVisible());
        w->actAceitar->trigger();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(texts,
                  QStringList{QStringLiteral("Foram indicados Nº.s de Série em excesso, elimine alguns.")});
        // Row 1 is SN2; removing it brings the count down to the one number needed, and from then
        // on Cancel works.
        w->lbSeries->setCurrentRow(1);
        w->actRemover->trigger();
        EXPECT_EQ(w->lbSeries->count(), 1);
        w->actCancelar->trigger();
    });
    // The removal happened in the window alone. Since it was cancelled, SN2 is still in the
    // document's table.
    EXPECT_FALSE(form.Execute(linhas.get(), series.get(), false, true));
    // Cancelled: the document keeps what it had.
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"SN1", 100}, {"SN2", 200}}));
}

TEST_F(NumSeriesForms, EntriesGenerateAndShowNoFreeList) {
    // Set before the picker opens, because generating takes prefix, length and counter from here:
    // PX, three digits and a counter at 0 give PX001 and then PX002.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral("UPDATE TAB_GERAL SET NUMSERIES_CB_TIPO = 0, NUMSERIES_CB_PREFIXO = "
                       "'PX', NUMSERIES_CB_TAMANHO = 3, NUMSERIES_CB_CONTADOR = 0;"));
    // The 40 is the cost that each generated number receives, so their mean is 40 too.
    auto linhas = kvtest::docLinhas({2}, 1, 40);
    TSelectNumSeriesForm form(*dm);
    kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
        EXPECT_FALSE(w->grdLivres->isVisible());
        EXPECT_TRUE(w->actGerar->isVisible());
        w->actGerar->trigger(); // both numbers: the window closes with OK
    });
    // The third argument, true, marks an entry: numbers are created instead of chosen from stock.
    EXPECT_TRUE(form.Execute(linhas.get(), series.get(), true, true));
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"PX001", 40}, {"PX002", 40}}));
    EXPECT_DOUBLE_EQ(form.CustoMedio(), 40);
}

TEST_F(NumSeriesForms, MostrarIsReadOnly) {
    // Two numbers are needed and one is given. An incomplete line must neither bring up a message
    // nor stop the window from closing in this mode.
    auto linhas = kvtest::docLinhas({2});
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("SN1"), 100);
    TSelectNumSeriesForm form(*dm);
    kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
        EXPECT_FALSE(w->edtNumSerie->isVisible());
        EXPECT_FALSE(w->grdLivres->isVisible());
        w->lbSeries->setCurrentRow(0);
        // Row and focus are set first so that Delete really reaches the list and could remove SN1
        // if removal were allowed.
        w->lbSeries->setFocus();
        QTest::keyClick(w->lbSeries, Qt::Key_Delete);
        EXPECT_EQ(w->lbSeries->count(), 1);
        w->actCancelar->trigger();
    });
    form.Mostrar(linhas.get(), series.get());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"SN1", 100}}));
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(NumSeriesForms, CardShowsStockMovementsAndOpensTheirDocuments) {
    // Three movements of SN4: an entry from the supplier, an exit to the customer and a second
    // exit that is voided. Quantities are stored as 1 in each; the direction is in STK_DELTA.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral(
            "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
            "CODIGO, "
            "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, ANULADO, DESTINO, ENTIDADE_ID) "
            "VALUES ('VGR', '%1', 2026, 3, '2026-01-10', 1, 'PC1', 'SN4', 0, 1, 0, 1, 1, 1, 0, 1, 7);"
            "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
            "CODIGO, "
            "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, ANULADO, DESTINO, ENTIDADE_ID) "
            "VALUES ('VFA', '%1', 2026, 8, '2026-02-01', 1, 'PC1', 'SN4', 0, 1, 0, 1, 1, -1, 0, 0, 7);"
            "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
            "CODIGO, "
            "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, ANULADO, DESTINO, ENTIDADE_ID) "
            "VALUES ('VFA', '%1', 2026, 9, '2026-02-02', 1, 'PC1', 'SN4', 0, 1, 0, 1, 1, -1, 1, 0, 7);")
            .arg(dm->Serie()));
    QList<TDocKey> opened;
    // The registry is shared by the whole program and this handler refers to the local `opened`,
    // so it has to be unregistered before the test ends. Type 0 is the TIPO_DOC that SetUp gives
    // to VFA.
    TDocEditorRegistry::instance().Register(0, TDocEditorRegistry::EitherSide,
                                            [&](const TDocKey& k) { opened << k; });

    TFichaNumSeriesForm form(*dm);
    kvtest::onModal<TFichaNumSeriesForm>([&](TFichaNumSeriesForm* w) {
        // From the main window: an empty card.
        EXPECT_TRUE(w->ibtPrincipal->isEmpty());
        w->SearchCodeText(QStringLiteral("nada"));
        EXPECT_EQ(texts, QStringList{QStringLiteral("Registo não encontrado!")});
        // This search goes through the field and its action instead of a direct call, and the
        // lower-case text still finds SN4.
        w->edtPesquisaCodigo->setText(QStringLiteral("sn4"));
        w->actPesquisar->trigger();
        EXPECT_EQ(w->ibtPrincipal->recordCount(), 1);
        EXPECT_EQ(w->ibtPrincipal->value(QStringLiteral("NOME")).toString(), QStringLiteral("Portátil"));

        // Stock per warehouse, the totals' row left out.
        EXPECT_EQ(rowsOf(w->stocksGrid()->view()), 2);
        EXPECT_EQ(w->stocksGrid()->footerText(QStringLiteral("STOCK")).toDouble(), 1);
        EXPECT_EQ(w->stocksGrid()->bandCaption(QStringLiteral("UE_VALOR")), QStringLiteral("ÚLTIMA ENTRADA"));

        // Live movements, signed, with the entity's name.
        kv::DataSet& m = w->Movimentos();
        // Two of the three movements, as the voided one is left out.
        EXPECT_EQ(m.recordCount(), 2);
        m.first();
        EXPECT_EQ(m.value(QStringLiteral("QTD_TOTAL")).toDouble(), 1);
        EXPECT_EQ(m.value(QStringLiteral("NOME")).toString(), QStringLiteral("Fornecedor Sete"));
        m.next();
        // The stored quantity is 1 and STK_DELTA is -1, so the exit is shown as -1.
        EXPECT_EQ(m.value(QStringLiteral("QTD")).toDouble(), -1);
        EXPECT_EQ(m.value(QStringLiteral("NOME")).toString(), QStringLiteral("Cliente Sete"));
        w->pcMain->setCurrentWidget(w->stocksGrid());
        shot(w, "ficha_numseries.png");

        w->pcMain->setCurrentWidget(w->movimentosGrid());
        QTableView* view = w->movimentosGrid()->view();
        // Row 1 is the second live movement, VFA number 8, which is the document the handler must
        // receive.
        view->setCurrentIndex(view->model()->index(1, 0));
        emit view->doubleClicked(view->currentIndex());
        w->close();
    });
    EXPECT_TRUE(form.Execute());
    TDocEditorRegistry::instance().Unregister(0, TDocEditorRegistry::EitherSide);
    ASSERT_EQ(opened.size(), 1) << shown();
    EXPECT_EQ(opened[0].TipoDoc, QStringLiteral("VFA"));
    EXPECT_EQ(opened[0].Numero, 8);
    EXPECT_EQ(opened[0].Ano, 2026);
    // Closing the card also closes its data set.
    EXPECT_FALSE(form.ibtPrincipal->active());
}

TEST_F(NumSeriesForms, CardChangesOnlyNotesAndWarranties) {
    TFichaNumSeriesForm form(*dm);
    kvtest::onModal<TFichaNumSeriesForm>([&](TFichaNumSeriesForm* w) {
        EXPECT_EQ(w->ibtPrincipal->recordCount(), 1);
        EXPECT_ANY_THROW(w->ibtPrincipal->append()); // the card does not add numbers
        // The refused append must not leave a half-made record in editing.
        EXPECT_FALSE(w->ibtPrincipal->isEditing());
        w->ibtPrincipal->edit();
        w->ibtPrincipal->setValue(QStringLiteral("OBS"), QStringLiteral("Trocado o ecrã"));
        w->ibtPrincipal->setValue(QStringLiteral("GARANTIA_CLI"), QDate(2028, 1, 31));
        // Posted before the window closes, so that the queries after Execute find the changes in
        // the table.
        w->ibtPrincipal->post();
        w->pcMain->setCurrentIndex(0);
        shot(w, "ficha_numseries_identificacao.png");
        w->close();
    });
    // Stock posted while the card was open is not undone by its save.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral("UPDATE ARTIGOS_NUMSERIES SET TE_QTD = 5 WHERE NUMSERIE = 'SN2';"));
    EXPECT_TRUE(form.Execute(QStringLiteral("SN2"), QStringLiteral("PC1")));
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT OBS FROM ARTIGOS_NUMSERIES WHERE NUMSERIE = 'SN2'")).toString(),
        QStringLiteral("Trocado o ecrã"));
    EXPECT_EQ(workValue(QStringLiteral("SELECT GARANTIA_CLI FROM ARTIGOS_NUMSERIES WHERE NUMSERIE = 'SN2'"))
                  .toDate(),
              QDate(2028, 1, 31));
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT TE_QTD FROM ARTIGOS_NUMSERIES WHERE NUMSERIE = 'SN2'")).toInt(), 5);
}
