// The article window's page "Cores e Tamanhos" offscreen: when the grid is read and when
// the user is asked to make one, the three grid dialogs, the bar's commands with their
// rights and questions, the bar codes, the warehouse and the reference card.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "documents/windows/GrelhasBandedView.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/CriaGrelha2Form.h"
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

using namespace kv;

namespace {

// P has no grid; G has grid types and no rows; H has colours A, B by sizes S, M, a stock
// movement of colour A in size S, stock of HAS in both warehouses and a second bar code
// on HAS only.
const QString kGrelhas = QStringLiteral(
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'LOJA');\n"
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('TAM', 'Tamanhos');\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'C', 'Castanho', 3);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'B', 'Branco', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'A', 'Verde', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'S', 'Pequeno', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'M', 'Médio', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'L', 'Grande', 3);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'XL', 'Enorme', 4);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('P', 'Parafuso');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "  VALUES ('G', 'Camisola', 1, 'COR', 'TAM');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "  VALUES ('H', 'Casaco', 1, 'COR', 'TAM');\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, CODIGO_BARRAS2, ORDEM, ANULADO) "
    "  VALUES ('H', 'A', 'S', 'HAS', '555', 0, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('H', 'A', 'M', "
    "'HAM', 1, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('H', 'B', 'S', "
    "'HBS', 2, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('H', 'B', 'M', "
    "'HBM', 3, 0);\n"
    "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) "
    "  VALUES (1, 'H', 'HAS', 1, 0, 1, 0, 5);\n"
    "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) "
    "  VALUES (2, 'H', 'HAS', 2, 0, 1, 0, 7);\n"
    "INSERT INTO STOCK_MOVIMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "HOR, VER, "
    "  IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, STOCK_ANTERIOR, ANULADO) "
    "  VALUES (1, 'GT', 'A', 2026, 1, '2026-03-02', 1, 'H', 'HAS', 'A', 'S', 1, 0, 0, 5, 5, 1, 0, 0);\n"
    "UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = NULL, BARCODE_CONTADOR = 41;\n");

// Compared whole with the text shown, so it must match the form's wording letter for letter.
const QString kMovimentos =
    QStringLiteral("Não pode alterar esta grelha. Já existem movimentos de stock para este produto.");

// Base of the tests below: a company opened on the seed, with the form built on its data module.
// The form is kept in a unique_ptr because it can only be made once openCompany has run, and must
// go before the base class tears the company down.
struct FichaArtigosGrelhas : CompanyUserFixture {
    std::unique_ptr<TFichaArtigosForm> form;

    void SetUp() override {
        // A function-local static is set once per process, so the windows are registered by the
        // first test and not again by the next ones. The comma expression only gives the static a
        // value.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // An ASSERT inside openCompany leaves that helper alone. This wrapper also ends SetUp, so
        // the form is not built on a company that failed to open.
        ASSERT_NO_FATAL_FAILURE(openCompany(kGrelhas, TFichaArtigosForm::kMenu, kAllRights));
        form = std::make_unique<TFichaArtigosForm>(*dm);
    }
    void TearDown() override {
        // Handlers still waiting hold references to locals of the test body, which no longer exist
        // here, so they are dropped before anything else is closed.
        kvtest::cancelModalWaits();
        form.reset();
        CompanyUserFixture::TearDown();
    }
    // The article opened on another page, then the grid page shown.
    void abrir(const char* codigo) {
        // QTabWidget signals a change only when the page differs. Leaving for page 0 first makes
        // the later switch a real showing, even if the grid page was already in front.
        form->pcMainID->setCurrentIndex(0);
        ASSERT_TRUE(form->ExecuteCodigo(QLatin1String(codigo)));
        form->pcMainID->setCurrentWidget(form->tsGrelhas);
    }
    // Shows the grid page again with the same article still loaded, whereas abrir also reads the
    // article anew.
    void mostrarOutraEDepoisAGrelha() {
        form->pcMainID->setCurrentIndex(0);
        form->pcMainID->setCurrentWidget(form->tsGrelhas);
    }
    // Counts in the database and not in the form's dataset, so it proves what was written.
    // References with ANULADO set are left out, which is why a withdrawn size lowers the figure.
    int activas(const char* artigo) {
        return workValue(
                   QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = :C AND ANULADO = 0"),
                   {{"C", QLatin1String(artigo)}})
            .toInt();
    }
    // The article's references as colour, size and ORDEM, in ORDEM order.
    QStringList grelha(const char* artigo) {
        QStringList out;
        db::Transaction tr(db(), db::TransactionOptions::reading());
        // One string per row packs the three values: colour B, size S, ORDEM 0 reads BS0. ANULADO
        // is not filtered here, unlike in activas.
        db::Query q(tr, QStringLiteral("SELECT HOR || VER || ORDEM FROM ARTIGOS_GRELHAS WHERE CODIGO = :C "
                                       "ORDER BY ORDEM"));
        q.setParam(QStringLiteral("C"), QLatin1String(artigo));
        q.execute();
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // The cell of colour `cor`, size `tamanho` focused on the grid.
    QModelIndex celula(const QString& cor, const QString& tamanho) {
        TGrelhasBandedView& v = *form->GrelhasBandedView;
        QTableView* t = form->GrelhasGrid->view();
        // Column 0 holds the colour and the sizes start at column 2, in the order of Tamanhos().
        // With S and M shown, M has index 1 and so column 3. The size must be on the grid: indexOf
        // gives -1 for one that is not, which would point at column 1.
        const int coluna = 2 + int(v.Tamanhos().indexOf(tamanho));
        for (int r = 0; r < t->model()->rowCount(); ++r)
            if (t->model()->index(r, 0).data().toString() == cor) {
                const QModelIndex i = t->model()->index(r, coluna);
                // The removing commands take their colour or size from the focused cell, so
                // callers use this for its effect even when they ignore the index returned.
                t->setCurrentIndex(i);
                return i;
            }
        // For a colour not on the grid the index is invalid and the focus stays where it was.
        return {};
    }
    static void screenshot(QWidget* w, const QString& name) {
        // Pictures are taken only when the variable names a folder; in a normal run this returns
        // at once.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        // Lets pending layout and paint events run, so that the picture shows the window as it now
        // stands.
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// The texts in the order the list shows them, so that a comparison checks the sorting as well as
// the contents.
QStringList itensDe(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// Walks through three cases with one counter: P has no grid types and is not asked, G is asked and
// declines, then G is asked again and accepts.
TEST_F(FichaArtigosGrelhas, OnlyAGridlessArticleWithGridsIsAskedAndAgainAtEachShowingUntilItHasOne) {
    int perguntas = 0;
    // Handlers are armed before the page is shown, because the dialog runs inside that call and
    // the test gets control back only after it closes. For P this one merely has to stay unused.
    kvtest::onModal<TCriaGrelhaInfoForm>([&](TCriaGrelhaInfoForm* f) {
        ++perguntas;
        f->close();
    });
    abrir("P");
    EXPECT_FALSE(form->GrelhasGrid->isVisibleTo(form.get()));
    EXPECT_EQ(perguntas, 0);
    // Drops the handler that P left unused, so that it is not still waiting when the dialog for G
    // opens.
    kvtest::cancelModalWaits();

    // Closed by its window button: not now.
    kvtest::onModal<TCriaGrelhaInfoForm>([&](TCriaGrelhaInfoForm* f) {
        ++perguntas;
        screenshot(f, QStringLiteral("criar-grelhas"));
        f->close();
    });
    abrir("G");
    EXPECT_TRUE(form->GrelhasGrid->isVisibleTo(form.get()));
    EXPECT_EQ(perguntas, 1);
    // Declining writes no reference, which leaves the article in the state that makes the next
    // showing ask again.
    EXPECT_EQ(activas("G"), 0);

    kvtest::onModal<TCriaGrelhaInfoForm>([&](TCriaGrelhaInfoForm* f) {
        ++perguntas;
        f->rbOpcao[TCriaGrelhaInfoForm::kAutomatica]->setChecked(true);
        f->btnOk->click();
    });
    mostrarOutraEDepoisAGrelha();
    EXPECT_EQ(perguntas, 2);
    // The automatic choice crosses all the measures of both types: 3 colours by 4 sizes give 12
    // references.
    EXPECT_EQ(activas("G"), 12);
    // A reference is the article, colour and size codes joined: G, C and XL make GCXL.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT REFERENCIA FROM ARTIGOS_GRELHAS WHERE CODIGO = 'G' AND HOR = 'C' "
                                 "AND VER = 'XL'"))
            .toString(),
        QStringLiteral("GCXL"));
    // Colours are the rows and sizes the columns. These checks come without reopening the article,
    // so they also prove that the view and the dataset were read again after the creation.
    EXPECT_EQ(form->GrelhasBandedView->RowCount(), 3);
    EXPECT_EQ(form->GrelhasBandedView->Tamanhos(), (QStringList{"S", "M", "L", "XL"}));
    EXPECT_EQ(form->Dados().Grelhas().recordCount(), 12);

    // With a grid nothing is asked any more.
    mostrarOutraEDepoisAGrelha();
    abrir("G");
    EXPECT_EQ(perguntas, 2);
}

// Two dialogs follow each other inside the one call to abrir: the question, answered with the
// personalised option, and then the choice of measures. Both handlers are therefore armed
// beforehand.
TEST_F(FichaArtigosGrelhas, APersonalisedGridTakesTheCheckedAndTypedMeasuresInTheListsOrder) {
    kvtest::onModal<TCriaGrelhaInfoForm>([](TCriaGrelhaInfoForm* f) {
        f->rbOpcao[TCriaGrelhaInfoForm::kPersonalizada]->setChecked(true);
        f->btnOk->click();
    });
    QStringList cores, tamanhos;
    bool abertaSemTamanhos = false;
    kvtest::onModal<TCriarGrelhaForm>([&](TCriarGrelhaForm* f) {
        cores = itensDe(f->CheckLB_Cores->Lista);
        tamanhos = itensDe(f->CheckLB_Tamanhos->Lista);
        // Three ways of typing: a designation in lower case, a name that does not exist and a code
        // in lower case. The first and last check A and B, and Roxo gives the one message expected
        // below.
        for (const char* t : {"verde", "Roxo", "b"}) {
            f->CheckLB_Cores->edtSeleccao->setText(QString::fromUtf8(t));
            emit f->CheckLB_Cores->edtSeleccao->returnPressed();
        }
        EXPECT_TRUE(f->CheckLB_Cores->edtSeleccao->text().isEmpty());
        // With colours checked but no size the grid cannot be made, and the dialog has to stay
        // open for the user to go on.
        f->actCriar->trigger();
        abertaSemTamanhos = f->isVisible();
        f->CheckLB_Tamanhos->actMarcar->trigger();
        // Typed after actMarcar to show that a measure named twice is neither unchecked nor
        // doubled: XL comes out once per colour in the result.
        f->CheckLB_Tamanhos->edtSeleccao->setText(QStringLiteral("Enorme"));
        f->pcMedidas->setCurrentIndex(0);
        screenshot(f, QStringLiteral("criar-grelha"));
        f->actCriar->trigger();
    });
    abrir("G");
    // Colours are listed by designation although their ORDEM is A, B, C. Sizes follow ORDEM, since
    // by name Enorme would come first.
    EXPECT_EQ(cores, (QStringList{"B - Branco", "C - Castanho", "A - Verde"}));
    EXPECT_EQ(tamanhos, (QStringList{"S - Pequeno", "M - Médio", "L - Grande", "XL - Enorme"}));
    EXPECT_TRUE(abertaSemTamanhos);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Medida não encontrada!")});
    // B comes before A because the list's order counts, not the order of typing. ORDEM runs
    // through the sizes within each colour: A is the second colour and M the second size, so 1 x 4
    // + 1 = 5.
    EXPECT_EQ(grelha("G"), (QStringList{"BS0", "BM1", "BL2", "BXL3", "AS4", "AM5", "AL6", "AXL7"}));
    EXPECT_EQ(form->GrelhasBandedView->RowCount(), 2);
}

TEST_F(FichaArtigosGrelhas, RemovingFollowsTheRightsAndTheMovementsAndAddingOffersWhatIsNotUsed) {
    abrir("H");
    ASSERT_EQ(form->GrelhasBandedView->RowCount(), 2);
    // Everything but ELIMINA, so the removal has to stop before its question. Only the absence of
    // the question is checked, along with the four references still being active.
    grant(QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1"));
    celula(QStringLiteral("B"), QStringLiteral("M"));
    form->actRemoverCor->trigger();
    EXPECT_FALSE(texts.contains(QStringLiteral("Quer mesmo eliminar esta cor?"))) << shown();
    EXPECT_EQ(activas("H"), 4);

    grant(kAllRights);
    // The texts pile up over the test, so they are cleared before each command whose messages are
    // compared whole.
    texts.clear();
    // The seeded movement is on A in S, while the focus is on A in M. Removing a colour touches
    // all its sizes, so it is still refused, and only after the user has confirmed.
    celula(QStringLiteral("A"), QStringLiteral("M"));
    form->actRemoverCor->trigger();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Quer mesmo eliminar esta cor?"), kMovimentos}));
    EXPECT_EQ(activas("H"), 4);

    texts.clear();
    celula(QStringLiteral("B"), QStringLiteral("M"));
    form->actRemoverTamanho->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este tamanho?")});
    // No movement uses size M, so HAM and HBM are withdrawn together, one for each colour, and 4
    // becomes 2.
    EXPECT_EQ(activas("H"), 2);
    EXPECT_EQ(form->GrelhasBandedView->Tamanhos(), QStringList{"S"});
    EXPECT_EQ(form->Dados().Grelhas().recordCount(), 2);

    QString titulo;
    QStringList oferecidas;
    // The dialog serves both directions; its title and its list tell which one was asked for. The
    // values are copied out because they are compared after it has closed.
    kvtest::onModal<TCriaGrelha2Form>([&](TCriaGrelha2Form* f) {
        titulo = f->windowTitle();
        oferecidas = itensDe(f->CheckLB_Medidas->Lista);
        f->CheckLB_Medidas->actMarcar->trigger();
        screenshot(f, QStringLiteral("adicionar-medida"));
        f->actCriar->trigger();
    });
    form->actAdicionarCor->trigger();
    EXPECT_EQ(titulo, QStringLiteral("Adicionar Medida Horizontal"));
    EXPECT_EQ(oferecidas, QStringList{"C - Castanho"});
    // The new colour is crossed with the sizes still active. Only S is left, so C adds one
    // reference to the two.
    EXPECT_EQ(activas("H"), 3);
    EXPECT_EQ(form->GrelhasBandedView->RowCount(), 3);

    // The size withdrawn is offered again and comes back with the new colour.
    kvtest::onModal<TCriaGrelha2Form>([&](TCriaGrelha2Form* f) {
        titulo = f->windowTitle();
        oferecidas = itensDe(f->CheckLB_Medidas->Lista);
        f->CheckLB_Medidas->edtSeleccao->setText(QStringLiteral("médio"));
        emit f->CheckLB_Medidas->edtSeleccao->returnPressed();
        f->actCriar->trigger();
    });
    form->actAdicionarTamanho->trigger();
    EXPECT_EQ(titulo, QStringLiteral("Adicionar Medida Vertical"));
    EXPECT_EQ(oferecidas, (QStringList{"M - Médio", "L - Grande", "XL - Enorme"}));
    // Three colours by two sizes. A and B get their M back, and C, which was added while M was
    // withdrawn, gets one for the first time.
    EXPECT_EQ(activas("H"), 6);
    EXPECT_EQ(form->GrelhasBandedView->Tamanhos(), (QStringList{"S", "M"}));
}

TEST_F(FichaArtigosGrelhas, BarCodesTheWarehousesStockAndTheReferenceCard) {
    // Set before the article is opened. Under this setting the new codes are expected in
    // CODIGO_BARRAS2, with CODIGO_BARRAS1 left null.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_GRELHAS = 2;"));
    abrir("H");
    form->pcGrelhas->setCurrentIndex(1);
    form->actCriarCodBarras->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'H' "
                                       "AND CODIGO_BARRAS2 IS NOT NULL AND CODIGO_BARRAS1 IS NULL"))
                  .toInt(),
              4);
    // The four codes counted above include the one HAS already had. The command fills gaps and
    // must not replace an existing code, so three are new.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT CODIGO_BARRAS2 FROM ARTIGOS_GRELHAS WHERE REFERENCIA = 'HAS'")),
        QVariant(QStringLiteral("555")));
    // The same dataset feeds the list for the rest of the test, and finding the new code in it
    // shows that it was refreshed after the command.
    FibDataSet& lista = form->Dados().Grelhas();
    ASSERT_TRUE(lista.locate(QStringLiteral("REFERENCIA"), QStringLiteral("HBM")));
    EXPECT_FALSE(lista.value(QStringLiteral("CODIGO_BARRAS2")).toString().isEmpty());

    form->pcGrelhas->setCurrentIndex(0);
    // Before a warehouse is chosen the cell shows neither the 5 nor the 7 seeded for HAS, nor
    // their sum.
    EXPECT_EQ(celula(QStringLiteral("A"), QStringLiteral("S")).data().toInt(), 0);
    form->lcbArmazemGrelhas->setValue(2);
    // The test calls the change handler itself and does not count on setValue to do so.
    form->ArmazemGrelhasAlterado();
    EXPECT_EQ(celula(QStringLiteral("A"), QStringLiteral("S")).data().toInt(), 7);
    ASSERT_TRUE(lista.locate(QStringLiteral("REFERENCIA"), QStringLiteral("HAS")));
    EXPECT_EQ(lista.value(QStringLiteral("STOCK")).toInt(), 7);
    screenshot(form.get(), QStringLiteral("artigos-cores-tamanhos"));

    // The card lives under the window it is opened from, as in the program.
    QApplication::setActiveWindow(form.get());
    const QModelIndex bs = celula(QStringLiteral("B"), QStringLiteral("S"));
    // The signal is emitted by hand with the cell's index, which spares working out mouse
    // positions offscreen. The card is not modal, so the test goes on while it is open.
    emit form->GrelhasGrid->view()->doubleClicked(bs);
    // The card belongs to the window registry, not to this test. The cast gives null when no such
    // window is registered, hence the ASSERT before it is used.
    auto* ficha =
        qobject_cast<TFichaReferenciasForm*>(RegisteredWindow(QStringLiteral("EnsureFichaReferenciasForm")));
    ASSERT_NE(ficha, nullptr) << shown();
    EXPECT_TRUE(ficha->isVisible());
    EXPECT_EQ(ficha->ibtPrincipal->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("HBS"));

    form->pcGrelhas->setCurrentIndex(1);
    // Moving the dataset moves the current row of the list, so currentIndex below stands on HAM.
    ASSERT_TRUE(lista.locate(QStringLiteral("REFERENCIA"), QStringLiteral("HAM")));
    QTableView* v = form->StkGrelhasListDBGrid->view();
    emit v->doubleClicked(v->currentIndex());
    // Read through the pointer obtained earlier: the open card is moved to the new reference and
    // no second one is needed.
    EXPECT_EQ(ficha->ibtPrincipal->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("HAM"));
    screenshot(form.get(), QStringLiteral("artigos-cores-tamanhos-lista"));
    // Hidden here because the test does not own it and it would otherwise stay on screen while the
    // form is destroyed.
    ficha->hide();
}

} // namespace
