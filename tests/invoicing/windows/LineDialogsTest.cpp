// The small dialogs of a document line, offscreen: quantity formulas, the size/colour
// grid of a line, a number, the code resolvers, the equivalents list and the chained
// discounts.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/GrelhasBandedView.h"
#include "invoicing/windows/DescontosExtraForm.h"
#include "invoicing/windows/DocEquivalenciasForm.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "invoicing/windows/SearchCodigosForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Lookups.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>

using namespace kv;

namespace {

// An article with a colour grid of two colours (G), one without grids (S); equivalent
// codes: "EQ1" of G only, "EQ2" of G and S; alternative codes "ALT1" of G, "ALT2" of both.
const char* kLinhas =
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, 0);\n"
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (1, 'COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (1, 'COR', 'AZ', 'Azul', "
    "1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (2, 'COR', 'VM', "
    "'Vermelho', "
    "2);\n"
    "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (1, 'M1', 'Marca Um');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, CODIGO_ALTERNATIVO) "
    "VALUES ('G', 'Casaco', 1, 'COR', 'ALT1');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_ALTERNATIVO) VALUES ('S', 'Saco', 'ALT2');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_ALTERNATIVO) VALUES ('S2', 'Saco grande', 'ALT2');\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (1, 'G', 'AZ', 'U', 'GAZU', 0, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (2, 'G', 'VM', 'U', 'GVMU', 1, 0);\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO, MARCA_PK) VALUES (1, 'G', 'EQ1', 'M1');\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO) VALUES (2, 'G', 'EQ2');\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO) VALUES (3, 'S', 'EQ2');\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO) VALUES (4, 'G', 'S');\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('S', 'S', 1, 0, 0, 0, 7);\n";

// Fixture for the dialog tests: a company opened on the rows of kLinhas, the tables of a sales
// document and a TDocumento working on them. The dialogs get the fixture's data module and, where
// they need a line, this document or its line table.
struct LineDialogsTest : CompanyUserFixture {
    // Owned here as a raw pointer. It stays null when the company cannot be opened, and deleting
    // null in TearDown does nothing.
    TDocTables* t = nullptr;
    // Bound to *t, so it must go before the tables do.
    std::unique_ptr<TDocumento> doc;

    void SetUp() override {
        // A fatal failure inside openCompany would only leave openCompany itself. The macro
        // carries it up and ends SetUp here, so the lines below don't run on a company that never
        // opened.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kLinhas), 30410, kAllRights));
        t = MakeDocTables(*dm, tdVendasCompras, teCliente);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        // FT is the document type kLinhas inserts. It is set after Bind, once the document has
        // tables to work on.
        doc->SetTipoDoc(QStringLiteral("FT"));
    }
    // The reverse of SetUp: the document, then the tables it is bound to, then the fixture's own
    // company.
    void TearDown() override {
        doc.reset();
        delete t;
        CompanyUserFixture::TearDown();
    }

    // Grid rows of a line: "colour=qty" in order.
    QStringList linhaGrelha(int linha) {
        // Walks the whole table and picks the line by its LINHA field rather than by a filter, so
        // it leaves no filter behind, which a later check relies on. The cursor ends past the last
        // row. A quantity of 2.0 is written as "2", giving "AZ=2".
        QStringList out;
        MemTable* g = doc->TblMemDocGrelhas();
        for (g->first(); !g->eof(); g->next())
            if (g->value("LINHA").toInt() == linha)
                out << g->value("HOR").toString() + "=" + QString::number(g->value("QTD").toDouble());
        return out;
    }
};

// Execute takes the result and the three quantities by reference. It blocks while the dialog is
// open, so what the user does is handed to onModal beforehand. The same form runs again and again,
// with the values left by one run going into the next.
TEST_F(LineDialogsTest, TheFormulaEvaluatesOverTheQuantitiesAndAFaultKeepsTheDialogOpen) {
    TEditQtdsForm f(*dm);
    // r starts at 5 so that the 10 can only come from the formula, and c has six decimals to show
    // the rounding.
    double r = 5, a = 2.5, b = 4, c = 1.234567;
    kvtest::onModal<TEditQtdsForm>([](TEditQtdsForm* w) {
        // Enter goes to the next quantity, never to "OK".
        QTest::keyClick(w->QtdEditA, Qt::Key_Return);
        EXPECT_EQ(w->focusWidget(), w->QtdEditB);
        EXPECT_TRUE(w->isVisible());
        w->btnOk->click();
    });
    ASSERT_TRUE(f.Execute(QStringLiteral("A*B"), r, a, b, c));
    EXPECT_DOUBLE_EQ(r, 10);
    EXPECT_DOUBLE_EQ(a, 2.5);
    EXPECT_DOUBLE_EQ(b, 4);
    // C is not in the formula, yet it comes back too, rounded to four decimals: 1.234567 becomes
    // 1.2346.
    EXPECT_DOUBLE_EQ(c, 1.2346);

    kvtest::onModal<TEditQtdsForm>([](TEditQtdsForm* w) { w->btnOk->click(); });
    // No formula is not an error: the dialog accepts and the result is 0, replacing the 10 of the
    // run before.
    EXPECT_TRUE(f.Execute(QString(), r, a, b, c));
    EXPECT_DOUBLE_EQ(r, 0);

    // C left empty: where the formula fails, and the dialog stays until cancelled.
    bool aberto = false;
    kvtest::onModal<TEditQtdsForm>([&](TEditQtdsForm* w) {
        w->QtdEditC->clear();
        w->btnOk->click();
        // Read before the cancel, which closes the window whatever OK did.
        aberto = w->isVisible();
        w->btnCancel->click();
    });
    texts.clear();
    EXPECT_FALSE(f.Execute(QStringLiteral("A*C"), r, a, b, c));
    // Positions count from 1: in "A*C" the empty C is the third character.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Erro na posição: 3")});
    EXPECT_TRUE(aberto);
    // Cancelling writes nothing back: r is still the 0 of the previous run, and c keeps its value
    // although its box was emptied.
    EXPECT_DOUBLE_EQ(r, 0);
    EXPECT_DOUBLE_EQ(c, 1.2346);

    // A quantity that cannot be shown fails before the dialog.
    double nan = std::nan("");
    // No onModal here, because the refusal has to come before a window opens. The result is then
    // -1, which tells this case from a cancelled dialog.
    EXPECT_FALSE(f.Execute(QStringLiteral("A"), r, nan, b, c));
    EXPECT_DOUBLE_EQ(r, -1);
}

// Hostile numbers typed as a quantity, and formulas whose value no line could hold: the
// dialog names the box (or the result) and stays open; what it takes is a plain number.
TEST_F(LineDialogsTest, TheFormulaDialogRefusesWhatALineCouldNotHold) {
    TEditQtdsForm f(*dm);
    const QString invalidoA = QStringLiteral("O valor de \"Quantidade A\" não é um número válido.");
    const QString limitesA = QStringLiteral("O valor de \"Quantidade A\" está fora dos limites (de "
                                            "-1 000 000 000 000 000 a 1 000 000 000 000 000).");
    const QString resultado = QStringLiteral("O valor de \"Medida Total\" não é um número válido.");
    // One row for each thing typed. In the refused rows r and qa are mere fillers, since they are
    // compared only when the dialog accepts.
    struct Caso {
        const char* formula;
        QString a;      // typed into "Quantidade A"
        QString recusa; // empty: taken
        double r, qa;   // what comes back when taken
    } casos[] = {
        {"A*B", QStringLiteral("nan"), invalidoA, 0, 0},
        {"A*B", QStringLiteral("inf"), invalidoA, 0, 0},
        {"A*B", QStringLiteral("-inf"), invalidoA, 0, 0},
        {"A*B", QStringLiteral("1e20"), limitesA, 0, 0},
        {"A*B", QStringLiteral("1e308"), limitesA, 0, 0},
        {"A*B", QStringLiteral("0x10"), QStringLiteral("Valor inválido em \"Quantidade A\": 0x10"), 0, 0},
        {"A*B", QStringLiteral("-0"), {}, 0, 0},
        {"A*B", QStringLiteral("1 000,5"), {}, 2001, 1000.5},
        {"A*B/C", QStringLiteral("2"), resultado, 0, 0},
        {"sqrt(A-B)", QStringLiteral("1"), resultado, 0, 0},
    };
    // The first six rows fail on the box itself. In the last two the number typed is good and the
    // result is not: with B = 2 and C = 0, A = 2 gives 4/0 and A = 1 gives sqrt(-1). "1 000,5" is
    // read with a blank between thousands and a decimal comma, so 1000.5 * 2 = 2001.
    for (const Caso& c : casos) {
        // Names the formula and the text typed in a failure message, as the rows share the same
        // checks.
        SCOPED_TRACE(c.formula + std::string(" A=") + c.a.toStdString());
        double r = 5, a = 1, b = 2, cc = 0;
        bool aberto = false;
        kvtest::onModal<TEditQtdsForm>([&](TEditQtdsForm* w) {
            w->QtdEditA->setText(c.a);
            w->btnOk->click();
            aberto = w->isVisible();
            // An accepted dialog has already closed. One that refused would keep Execute waiting,
            // so it is cancelled here.
            if (aberto) w->btnCancel->click();
        });
        texts.clear();
        const bool ok = f.Execute(QString::fromLatin1(c.formula), r, a, b, cc);
        EXPECT_EQ(ok, c.recusa.isEmpty());
        EXPECT_EQ(aberto, !c.recusa.isEmpty());
        // A refusal gives exactly one message and an accepted value gives none.
        EXPECT_EQ(texts, c.recusa.isEmpty() ? QStringList() : QStringList{c.recusa});
        // Checked for refused rows too: neither nan nor inf may reach the caller's variables even
        // when the dialog is cancelled.
        EXPECT_TRUE(std::isfinite(r) && std::isfinite(a));
        if (ok) {
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(a, c.qa);
            // Needed because -0.0 == 0.0 holds, so the comparisons above would let a negative zero
            // through. The "-0" row must come back as plain 0.
            EXPECT_FALSE(std::signbit(r) || std::signbit(a));
        }
    }
}

// Discounts that are no number are refused naming the box.
TEST_F(LineDialogsTest, ADiscountThatIsNoNumberIsRefused) {
    // One form serves the four inputs, so each run also starts from an empty list after a refusal.
    TDescontosExtraForm f(*dm);
    for (const char* d : {"nan", "-inf", "1e20", "0x10"}) {
        double desc = 0;
        texts.clear();
        kvtest::onModal<TDescontosExtraForm>([&](TDescontosExtraForm* w) {
            w->DescCalcEdit->setText(QString::fromLatin1(d));
            QTest::keyClick(w->DescCalcEdit, Qt::Key_Return);
            // Return is what moves the typed discount into the list; a refused one adds no row.
            EXPECT_EQ(w->DescListBox->count(), 0) << d;
            w->btnOk->click();
        });
        // OK with an empty list is still an acceptance, with a discount of 0.
        ASSERT_TRUE(f.Execute(desc));
        EXPECT_EQ(desc, 0) << d;
        EXPECT_EQ(texts.size(), 1) << d;
    }
    // texts is cleared on each pass, so what is left belongs to the last input, "0x10".
    EXPECT_EQ(texts, QStringList{QStringLiteral("\"0x10\" não é um número válido.")});
}

// Edit returns the total quantity of the line when accepted and -1 when cancelled or refused. A
// line without rows gets one for each colour of the article; a line that has them is shown as it
// was left.
TEST_F(LineDialogsTest, TheGridOfALineIsBuiltOnceEditedAndGivenBackWhole) {
    TGrelhasEditForm f(*dm);
    // Line 1 gets the article's colours; 2 is typed into AZ and accepted.
    kvtest::onModal<TGrelhasEditForm>([](TGrelhasEditForm* w) {
        EXPECT_EQ(w->bsNomeArtigo->text(), QStringLiteral(" Casaco"));
        QAbstractItemModel* m = w->GrelhasGrid->view()->model();
        ASSERT_EQ(m->rowCount(), 2);
        // The column is found by its field, not by a fixed position. Article G has the single size
        // U, so size field 0 is its one quantity column; row 0 is AZ and row 1 is VM.
        const int u = w->GrelhasGrid->columnOf(w->GrelhasBandedView->SizeField(0));
        ASSERT_TRUE(m->setData(m->index(0, u), 2));
        w->OkButton->click();
    });
    // The total of the line: 2 in AZ and 0 in VM. The row with 0 is kept as well.
    EXPECT_EQ(f.Edit(QStringLiteral("G"), doc.get(), 1, 1, 0, false), 2);
    EXPECT_EQ(linhaGrelha(1), QStringList({"AZ=2", "VM=0"}));

    // Line 2 of the same article; then line 1 again shows its own rows, and "Fechar"
    // leaves them.
    kvtest::onModal<TGrelhasEditForm>([](TGrelhasEditForm* w) { w->OkButton->click(); });
    // Accepting with nothing typed returns 0, which differs from the -1 of a cancel, and still
    // leaves the line its two rows.
    EXPECT_EQ(f.Edit(QStringLiteral("G"), doc.get(), 2, 1, 0, false), 0);
    kvtest::onModal<TGrelhasEditForm>([](TGrelhasEditForm* w) {
        EXPECT_EQ(w->GrelhasBandedView->TotalGeral(), 2);
        QAbstractItemModel* m = w->GrelhasGrid->view()->model();
        const int u = w->GrelhasGrid->columnOf(w->GrelhasBandedView->SizeField(0));
        // The 9 goes into the VM row and must be lost: if the cancel kept it, the list below would
        // read "VM=9".
        m->setData(m->index(1, u), 9);
        w->CancelButton->click();
    });
    EXPECT_EQ(f.Edit(QStringLiteral("G"), doc.get(), 1, 1, 0, false), -1);
    EXPECT_EQ(linhaGrelha(1), QStringList({"AZ=2", "VM=0"}));
    // Whatever the dialog showed last, every line's rows are there for a save.
    EXPECT_FALSE(doc->TblMemDocGrelhas()->filtered());
    // Two lines with two colours each.
    EXPECT_EQ(doc->TblMemDocGrelhas()->recordCount(), 4);

    texts.clear();
    // Article S has no grids, so the call ends with the message and -1, without a window to
    // answer.
    EXPECT_EQ(f.Edit(QStringLiteral("S"), doc.get(), 3, 1, 0, false), -1);
    EXPECT_EQ(texts,
              QStringList{QStringLiteral("Este produto não tem grelhas criadas. Não pode movimenta-lo.")});
    // A code that is no article is told apart from an article without grids: it throws Abort
    // instead of returning.
    EXPECT_THROW(f.Edit(QStringLiteral("NADA"), doc.get(), 3, 1, 0, false), kv::Abort);
}

// Each discount applies to what the ones before it left: 10 and 5 give 1 - 0.90 * 0.95 = 0.145, so
// 14.5. After a 100 nothing is left for the 20 to reduce, and the total stays at 100.
TEST_F(LineDialogsTest, DiscountsChainIntoOneAndOnlySensibleOnesAreTaken) {
    TDescontosExtraForm f(*dm);
    struct Caso {
        // The discounts in the order typed, the one they combine into, and how many rows the list
        // takes. 0, -3 and 120 are turned away, so those cases end with one row.
        QList<double> entradas;
        double combinado;
        int linhas;
    } casos[] = {{{10, 5}, 14.5, 2}, {{100, 20}, 100, 2}, {{0, -3, 10}, 10, 1}, {{120, 50}, 50, 1}};
    for (const Caso& c : casos) {
        double desc = 0;
        texts.clear();
        kvtest::onModal<TDescontosExtraForm>([&](TDescontosExtraForm* w) {
            for (double d : c.entradas) {
                // Written in the default locale, so that the decimal sign is the one a user there
                // would type.
                w->DescCalcEdit->setText(QLocale().toString(d));
                QTest::keyClick(w->DescCalcEdit, Qt::Key_Return);
            }
            EXPECT_EQ(w->DescListBox->count(), c.linhas);
            w->btnOk->click();
        });
        ASSERT_TRUE(f.Execute(desc));
        // A tolerance, because the chained products are rounded in binary.
        EXPECT_NEAR(desc, c.combinado, 1e-9);
    }
    // Holds the last case only, as texts is cleared on each pass: the 120 is told once and the 50
    // after it passes silently.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Um desconto não pode passar de 100%.")});

    // The line's discount comes first; both deleted leave nothing; "Cancelar" keeps it.
    double desc = 10;
    kvtest::onModal<TDescontosExtraForm>([](TDescontosExtraForm* w) {
        w->AdicionarDesconto(5);
        EXPECT_EQ(w->DescontoPanel->text(), QStringLiteral("Desconto Calculado = 14,50%"));
        EXPECT_EQ(w->DescListBox->item(0)->text().left(1), QStringLiteral(" "));
        EXPECT_EQ(w->DescListBox->item(1)->text().left(1), QStringLiteral("+"));
        for (int i = 0; i < 2; ++i) {
            // Row 0 both times: once the first is deleted, the second moves up into its place.
            w->DescListBox->setCurrentRow(0);
            QTest::keyClick(w->DescListBox, Qt::Key_Delete);
        }
        EXPECT_EQ(w->DescontoPanel->text(), QStringLiteral("Desconto Calculado = 0,00%"));
        w->btnOk->click();
    });
    ASSERT_TRUE(f.Execute(desc));
    EXPECT_DOUBLE_EQ(desc, 0);
    desc = 7;
    kvtest::onModal<TDescontosExtraForm>([](TDescontosExtraForm* w) { w->btnCancel->click(); });
    EXPECT_FALSE(f.Execute(desc));
    EXPECT_DOUBLE_EQ(desc, 7);
}

// Both resolvers go through the same steps: a code of one article, a code nobody has, then a code
// of two articles, where the user picks from the list.
TEST_F(LineDialogsTest, ACodeResolvesAtOnceWhenOneArticleHasItAndByTheListWhenSeveralDo) {
    struct Caso {
        QString (*resolver)(const QString&);
        // um belongs to G alone and varios to two articles; escolha is the article picked in the
        // window. EQ2 belongs to G and S, ALT2 to S and S2.
        const char *um, *varios, *escolha;
    } casos[] = {{&PesquisarEquivalencias, "EQ1", "EQ2", "S"},
                 {&PesquisarAlternativos, "ALT1", "ALT2", "S2"}};
    for (const Caso& c : casos) {
        // Counts the windows. The handler is in place from the start, so a window opened for a
        // code with one or no article would show up in the count.
        int janelas = 0;
        kvtest::onModal<TSearchCodigosForm>([&](TSearchCodigosForm* w) {
            ++janelas;
            // The two lists name the article's column differently. ARTIGO_ID comes first where it
            // exists, because a list that has it may use CODIGO for the code searched.
            w->ibtCodigos->locate(w->ibtCodigos->fieldIndex("ARTIGO_ID") >= 0 ? "ARTIGO_ID" : "CODIGO",
                                  QString::fromLatin1(c.escolha));
            // locate moves the record in the table, while the double click needs the row the view
            // shows it in.
            const QModelIndex i = w->Grid->view()->model()->index(w->ibtCodigos->currentDisplayRow(), 0);
            emit w->Grid->view()->doubleClicked(i);
        });
        EXPECT_EQ(c.resolver(QString::fromLatin1(c.um)), QStringLiteral("G"));
        // Nothing found gives an empty string, without a window.
        EXPECT_TRUE(c.resolver(QStringLiteral("NENHUM")).isEmpty());
        EXPECT_EQ(janelas, 0);
        EXPECT_EQ(c.resolver(QString::fromLatin1(c.varios)), QString::fromLatin1(c.escolha));
        EXPECT_EQ(janelas, 1);
    }
}

TEST_F(LineDialogsTest, TheEquivalentsOfALineShowReadOnlyUnderTheArticlesName) {
    TDocEquivalenciasForm f(*dm);
    // Without a line there is nothing to show: false, and no window.
    EXPECT_FALSE(f.Execute(nullptr));
    MemTable* l = t->MemLinhas;
    // The line needs both the article and the warehouse: the stock row in kLinhas is for code S in
    // warehouse 1.
    l->append();
    l->setValue("Codigo", QStringLiteral("G"));
    l->setValue("Armazem", 1);
    l->post();
    QStringList codigos, realce;
    kvtest::onModal<TDocEquivalenciasForm>([&](TDocEquivalenciasForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Casaco"));
        EXPECT_TRUE(w->Grid->readOnly());
        QAbstractItemModel* m = w->Grid->view()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            codigos << m->index(r, w->Grid->columnOf("CODIGO")).data().toString();
            const QColor fundo = m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
            // The highlight is recognised by its background, compared with the one the style table
            // gives. S is the highlighted row, and the one code with stock in the data.
            realce << (fundo == kv::GridStyles::instance().get("cxStyleRealce").background ? "sim" : "não");
        }
        // The record the window opens on has no stock, and that shows as empty, not as 0.
        EXPECT_EQ(w->ibtEquivalentes->value("STOCK").toString(), QString());
        w->ibtEquivalentes->locate("CODIGO", QStringLiteral("S"));
        EXPECT_DOUBLE_EQ(w->ibtEquivalentes->value("STOCK").toDouble(), 7);
        // A changed width gives the layout something to keep; the layout file is looked for once
        // the window has closed.
        w->Grid->setColumnWidth("NOME", 333);
        w->reject();
    });
    // False, because the window was left by reject.
    EXPECT_FALSE(f.Execute(l));
    EXPECT_EQ(codigos, QStringList({"EQ1", "EQ2", "S"}));
    EXPECT_EQ(realce, QStringList({"não", "não", "sim"}));
    EXPECT_TRUE(QFile::exists(f.FicheiroLayout()));

    // An unknown code: no caption.
    l->edit();
    l->setValue("Codigo", QStringLiteral("NADA"));
    l->post();
    kvtest::onModal<TDocEquivalenciasForm>([](TDocEquivalenciasForm* w) {
        EXPECT_TRUE(w->windowTitle().isEmpty());
        w->reject();
    });
    f.Execute(l);
}

TEST_F(LineDialogsTest, TheNumberDialogKeepsTheCaptionOfItsLastUse) {
    // A new one is "Valor"; the one kept for the run may have served an earlier test.
    EXPECT_EQ(TNumericEditForm().windowTitle(), QStringLiteral("Valor"));
    TNumericEditForm* f = EnsureNumericEditForm();
    ASSERT_TRUE(f);
    // A double brings up the calculator box and an int the spin box: the type of the variable
    // passed chooses the overload of Execute, and with it the editor.
    double v = 1.5;
    kvtest::onModal<TNumericEditForm>([](TNumericEditForm* w) {
        EXPECT_TRUE(w->cxCalcEdit1->isVisible());
        EXPECT_FALSE(w->cxSpinEdit1->isVisible());
        w->cxCalcEdit1->setValue(2.25);
        w->BitBtn1->click();
    });
    ASSERT_TRUE(f->Execute(v, QStringLiteral("Número do Documento")));
    EXPECT_DOUBLE_EQ(v, 2.25);
    int n = 4;
    kvtest::onModal<TNumericEditForm>([](TNumericEditForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Número do Documento"));
        EXPECT_TRUE(w->cxSpinEdit1->isVisible());
        w->cxSpinEdit1->setValue(9);
        w->BitBtn2->click();
    });
    // An empty caption leaves the title of the previous call in place, and cancelling leaves n at
    // 4 although the box held 9.
    EXPECT_FALSE(f->Execute(n, QString()));
    EXPECT_EQ(n, 4);
}

// Pictures of the grid dialog and of the discounts, for a look at them.
TEST_F(LineDialogsTest, Screenshots) {
    // Runs only when a folder is given. Each handler saves its picture and rejects the dialog, so
    // that the blocking call returns; what the calls return does not matter here.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    TGrelhasEditForm g(*dm);
    kvtest::onModal<TGrelhasEditForm>([out](TGrelhasEditForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/grelha-linha.png")));
        w->reject();
    });
    g.Edit(QStringLiteral("G"), doc.get(), 1, 1, 0, false);
    TDescontosExtraForm d(*dm);
    kvtest::onModal<TDescontosExtraForm>([out](TDescontosExtraForm* w) {
        w->AdicionarDesconto(5);
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/descontos-adicionais.png")));
        w->reject();
    });
    double desc = 10;
    d.Execute(desc);
    TEditQtdsForm q(*dm);
    kvtest::onModal<TEditQtdsForm>([out](TEditQtdsForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/quantidades.png")));
        w->reject();
    });
    double r = 0, a = 1, b = 2, c = 3;
    q.Execute(QStringLiteral("A*B*C"), r, a, b, c);
    kvtest::onModal<TSearchCodigosForm>([out](TSearchCodigosForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/equivalencias-pesquisa.png")));
        w->reject();
    });
    // EQ2, because it belongs to two articles: EQ1 would resolve straight away and there would be
    // no window to picture.
    PesquisarEquivalencias(QStringLiteral("EQ2"));
    MemTable* l = t->MemLinhas;
    // The line must be posted before the equivalents of its article are asked for.
    l->append();
    l->setValue("Codigo", QStringLiteral("G"));
    l->setValue("Armazem", 1);
    l->post();
    TDocEquivalenciasForm eq(*dm);
    kvtest::onModal<TDocEquivalenciasForm>([out](TDocEquivalenciasForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/equivalencias-linha.png")));
        w->reject();
    });
    eq.Execute(l);
    TNumericEditForm* n = EnsureNumericEditForm();
    kvtest::onModal<TNumericEditForm>([out](TNumericEditForm* w) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/valor.png")));
        w->reject();
    });
    double v = 12.5;
    n->Execute(v, QStringLiteral("Valor"));
}

} // namespace
