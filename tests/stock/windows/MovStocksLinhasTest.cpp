// The lines of the stock-movement editors offscreen, opened from the main window's
// commands on the ready set of document types: the warehouse of each line, composites,
// the ribbon's warehouse chooser, the quantity and price keys, the formula, the low-stock
// rows and their alerts, recalculation on saving, and deleting every line.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/windows/MovStocksForm.h"
#include "stock/windows/StockWindows.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kv;

namespace movlinhas_test {

// Warehouses 1 (the ready set's), 2 and 3; cement A1 counted in whole units (100 in
// warehouse 1, 5 in 3, unit CX of 12), sand A2 in fractions, an aggregate K of 2 A1 and
// 3 A2, a plate F measured by A*B (2 by 3, 50 in warehouse 1).
const char* const kDadosLinhas =
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Loja');\n"
    "INSERT INTO TAB_FORMULAS (CODIGO, FORMULA, VARIAVEIS) VALUES ('M2', 'A*B', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE1, UNIDADE1_FACTOR) VALUES ('A1', 'Cimento', 'CX', 12);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_QTD) VALUES ('A2', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, FORMULA_ID, QTD_A, QTD_B) VALUES ('F', 'Chapa', 'M2', 2, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('K', 'Kit', 'UN', 2);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 1, 'A1', 'Cimento', 2, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 2, 'A2', 'Areia', 3, 'UN', 1, 3);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A1', 'A1', 1, 0, 0, 0, 100);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A1', 'A1', 3, 0, 0, 0, 5);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('F', 'F', 1, 0, 0, 0, 50);\n";

// Each test gets its own company database and main window. The editors are opened through the
// window's commands, and lines are typed into the editor's own lines table, so the rules under
// test run as they do when a user works.
struct MovStocksLinhasTest : CompanyUserFixture {
    // Owned by the test and built on the fixture's data module, so it has to be destroyed before
    // the base class tears that module down.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // SetUp runs once per test, but a function-local static is initialised once per process,
        // so the stock module is registered a single time however many tests run.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // The procedure runs ahead of the rows of kDadosLinhas, in one script. The macro is needed
        // because a fatal failure inside a helper only returns from that helper; without it SetUp
        // would go on with no company open.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDadosLinhas)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30550, 30560}) grant(kUserId, acesso, kAllRights);
        // Starts the test with no messages, so that what is found later in texts comes from the
        // test's own steps.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // Comes first because the dialog callbacks capture locals of the test body by reference,
        // and those are gone by the time TearDown runs.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False means either that no command has this key or that running it was refused; the null
    // check comes first so an unknown key fails the expectation instead of crashing.
    bool correr(const char* comando, const QString& argumento) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // A function that returns a value can't use ASSERT_TRUE, so a failed command is only recorded
    // here and each caller asserts the pointer before using it. The form is not the caller's to
    // delete.
    TMovStocksObrasForm* obras() {
        EXPECT_TRUE(correr("MovStocksObras", QStringLiteral("MSO")));
        return GetMovStocksObrasForm();
    }
    TMovStocksArmzForm* armazens() {
        EXPECT_TRUE(correr("MovStocksArmz", QStringLiteral("TRA")));
        return GetMovStocksArmzForm();
    }
    // The type's settings changed under an open editor, which takes them again.
    void tipo(TDocBaseForm* f, const QString& codigo, const QString& set) {
        // Both arguments are replaced in one pass: "DECIMAIS_QTD = 0" and "MSO" give SET
        // DECIMAIS_QTD = 0 WHERE CODIGO = 'MSO'. The set text goes in unquoted, so it may be any
        // column assignment.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = '%2';").arg(set, codigo));
        // The row was changed by SQL behind the dataset's back; closing and opening it reads the
        // new values before the type is located and applied to the form again.
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), codigo));
        f->SetTipoDoc(codigo, QStringLiteral("A"));
    }
    static MemTable* l(TDocBaseForm* f) { return f->Tabelas->MemLinhas; }
    // A posted line of the article.
    static void linha(TDocBaseForm* f, const QString& artigo, double qtd) {
        MemTable* t = l(f);
        // A line may already be waiting in insertion, and that one is used rather than adding
        // another.
        if (t->state() != DataSetState::Insert) t->append();
        ASSERT_TRUE(f->ProdutoChanged(artigo, false)) << artigo.toStdString();
        // Taking the article can leave the table out of edit mode, and the quantity and price can
        // only be written while it is editing.
        if (!t->isEditing()) t->edit();
        t->setValue(QStringLiteral("Qtd"), qtd);
        // The fixed price of 2 makes the expected totals easy to follow: a quantity of 1 is worth
        // 2, a quantity of 2 is worth 4.
        t->setValue(QStringLiteral("Preco"), 2.0);
        t->post();
    }
    // Reads the column in line order and leaves the cursor at the end of the table, so a caller
    // that goes on to edit a certain line has to locate it again.
    static QStringList coluna(MemTable* t, const char* campo) {
        QStringList out;
        for (t->first(); !t->eof(); t->next()) out << t->value(QString::fromLatin1(campo)).toString();
        return out;
    }
};

TEST_F(MovStocksLinhasTest, LinesCarryTheirWarehouseAndAnAggregateItsComponents) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->RegrasStock);
    MemTable* t = l(f);
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A2"), 1));
    t->edit();
    t->setValue("Armazem", 2);
    t->post();
    t->append();
    // The new line starts with the warehouse of the line before it, 2, and not with the ready
    // set's warehouse 1.
    EXPECT_EQ(t->value("Armazem").toInt(), 2);
    t->setValue("Armazem", QVariant());
    t->setValue("Descricao", QStringLiteral("nada"));
    texts.clear();
    // The refusal is a message followed by Abort, and the line stays unposted; the cancel below
    // discards it so that it doesn't count among the lines checked next.
    EXPECT_THROW(t->post(), kv::Abort);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O Armazém da linha deve ter um valor válido!")});
    t->cancel();

    // "Código" takes the aggregate: its components under it, at its quantity.
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("K"), 1));
    // In order: the sand line with 1, the aggregate with 1, then its components with 2 of A1 and 3
    // of A2.
    EXPECT_EQ(coluna(t, "Qtd"), (QStringList{"1", "1", "2", "3"}));
    ASSERT_TRUE(t->locate(QStringLiteral("Codigo"), QStringLiteral("K")));
    t->edit();
    t->setValue("Qtd", 3.0);
    t->post();
    // Changing the aggregate from 1 to 3 multiplies its components, 3 x 2 = 6 and 3 x 3 = 9, while
    // the separate A2 line keeps its 1.
    EXPECT_EQ(coluna(t, "Qtd"), (QStringList{"1", "3", "6", "9"}));
    ASSERT_TRUE(t->locate(QStringLiteral("Codigo"), QStringLiteral("K")));
    t->deleteRecord();
    // Deleting the aggregate takes its components along. Only the first A2 line is left, so the
    // total is 1 x 2 = 2,00.
    EXPECT_EQ(coluna(t, "Codigo"), QStringList{"A2"});
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("2,00"));
}

TEST_F(MovStocksLinhasTest, TheChooserMovesEveryLineUnlessItIsTheTransfersOwnWarehouse) {
    TMovStocksArmzForm* f = armazens();
    ASSERT_TRUE(f);
    FibDataSet* m = f->Tabelas->Master;
    // Warehouse 1 becomes the transfer's own, which is the one the lines may not be moved to.
    m->setValue("ARMAZEM_ID", 1);
    f->cbArmazemLinhas->setValue(2);
    // Setting the value only changes what the chooser shows; the signal is emitted by hand to
    // stand for the user's choice.
    emit f->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 1));
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A2"), 1));
    EXPECT_EQ(coluna(l(f), "Armazem"), (QStringList{"2", "2"}));
    // The cases run in order on the same two lines. Choosing 1 is refused and the chooser goes
    // back to 2; choosing 3 moves both lines; an empty choice leaves lines and chooser at the 3
    // set by the case before.
    struct Caso {
        QVariant escolha;
        QStringList linhas;
        int chooser;
    } casos[] = {{1, {"2", "2"}, 2}, {3, {"3", "3"}, 3}, {QVariant(), {"3", "3"}, 3}};
    for (const Caso& c : casos) {
        f->cbArmazemLinhas->setValue(c.escolha);
        emit f->cbArmazemLinhas->valueChosen(c.escolha);
        EXPECT_EQ(coluna(l(f), "Armazem"), c.linhas) << c.escolha.toString().toStdString();
        EXPECT_EQ(f->cbArmazemLinhas->value().toInt(), c.chooser);
    }
    l(f)->append();
    EXPECT_EQ(l(f)->value("Armazem").toInt(), 3);
    l(f)->cancel();
}

TEST_F(MovStocksLinhasTest, TheQuantityAndPriceKeysAndTheFormula) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    QKeyEvent virgula(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
    QKeyEvent ponto(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    // recusa is true when the handler swallows the key. No decimals in the type refuses the
    // separator even for A2, which is sold in fractions; two decimals allow it for A2 but not for
    // A1, counted in whole units. Both have to agree.
    struct Caso {
        int decimais;
        const char* artigo;
        bool recusa;
    } casos[] = {{0, "A2", true}, {2, "A2", false}, {2, "A1", true}};
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(tipo(f, QStringLiteral("MSO"), QStringLiteral("DECIMAIS_QTD = %1").arg(c.decimais)));
        // Adds a line in each round, because the key handler judges the article of the current
        // line.
        ASSERT_NO_FATAL_FAILURE(linha(f, QString::fromLatin1(c.artigo), 1));
        EXPECT_EQ(f->LinhasGridDBTV1EditKeyPress(QStringLiteral("Qtd"), &virgula), c.recusa) << c.artigo;
        EXPECT_EQ(f->LinhasGridDBTV1EditKeyPress(QStringLiteral("Qtd"), &ponto), c.recusa) << c.artigo;
    }

    // F3 in the price: the price of the line's unit.
    MemTable* t = l(f);
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 1));
    t->edit();
    t->setValue("Un", QStringLiteral("CX"));
    t->setValue("Preco", 2.5);
    // Choosing the unit CX brings its factor of 12 into the line, which the price key relies on
    // below.
    ASSERT_EQ(t->value("QtdFactor").toDouble(), 12);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(f->LinhaPrecoKeyDown(&f3));
    // The typed 2.5 is taken as the price of one base unit and becomes that of a box: 2.5 x 12 =
    // 30.
    EXPECT_DOUBLE_EQ(t->value("Preco").toDouble(), 30);
    t->post();

}

TEST_F(MovStocksLinhasTest, TheFormulaMeasuresTheLine) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    MemTable* t = l(f);
    // Typing the article asks its measures (the article's 2 by 3); "Formula" asks again
    // from the line's.
    struct Caso {
        const char* medidaA;
        double abc;
    } casos[] = {{nullptr, 6}, {"4", 12}};
    for (const Caso& c : casos) {
        QString medidaA;
        // Has to be set up before the step that opens the dialog, since that step doesn't return
        // until the dialog is closed. The captured locals are still alive then.
        kvtest::onModal<TEditQtdsForm>([&medidaA, &c](TEditQtdsForm* w) {
            medidaA = w->QtdEditA->text();
            if (c.medidaA) w->QtdEditA->setText(QString::fromLatin1(c.medidaA));
            w->btnOk->click();
            // A refused OK keeps the dialog: the test goes on without it.
            if (w->isVisible()) w->btnCancel->click();
        });
        texts.clear();
        if (!c.medidaA)
            ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("F"), 1));
        else
            f->FormulaButton->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        // Checks the measure offered before anything is typed: 2 both times, from the article and
        // then from the line. Only the start is compared, so decimals in the text don't matter.
        EXPECT_TRUE(medidaA.startsWith(QLatin1Char('2'))) << medidaA.toStdString();
        EXPECT_EQ(t->value("Qtd_ABC").toDouble(), c.abc);
    }
}

TEST_F(MovStocksLinhasTest, ALineOverItsStockIsPaintedAndReportedButStaysPosted) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    MemTable* t = l(f);
    // Warehouse 3 holds 5 of A1 against 100 in warehouse 1, so a line of 8 is short only if its
    // own warehouse is the one looked at.
    f->cbArmazemLinhas->setValue(3);
    emit f->cbArmazemLinhas->valueChosen(3);
    texts.clear();
    titles.clear();
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 8));
    // Browse shows that the line was posted in spite of the alert: the rule warns and doesn't
    // block.
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Irregularidades na linha do documento")});
    // value(0) gives an empty string when no message came, so the expectation fails rather than
    // reading past the end of the list.
    EXPECT_TRUE(texts.value(0).contains(
        QString::fromUtf8("Este artigo não tem stock suficiente para movimentação neste documento!")));
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 4));
    auto estilo = [&](int row) { return f->LinhasGridView->styleModel()->cellStyle(row, QStringLiteral("Codigo")); };
    EXPECT_EQ(estilo(0), QStringLiteral("cxStyleLowStock"));
    // The second line asks for 4 of the 5 and isn't painted, although both lines together ask for
    // 12: each row is compared on its own.
    EXPECT_EQ(estilo(1), QString());
    // The caption counts the 5 of the line's warehouse, not the 105 of both warehouses.
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [5]"));
}

TEST_F(MovStocksLinhasTest, ATypeRecalculatedOnSavingAndDeletingEveryLine) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(tipo(f, QStringLiteral("MSO"), QStringLiteral("DOC_ROS = 1")));
    // Starts a new document after the type was changed, so that it begins under the new setting.
    f->InicializarNovoDocumento(true);
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 2));
    // With this setting a posted line leaves the total at 0; only the recalculation brings it to 2
    // x 2 = 4.
    EXPECT_EQ(f->Documento->TotaisDoc().TTotal, 0);
    f->DocRecalcButton->trigger();
    EXPECT_EQ(f->Documento->TotaisDoc().TTotal, 4);

    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A2"), 1));
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    // The reply has to be in place before the button is triggered, as the question is asked during
    // the trigger.
    answer = kv::AnswerYes;
    f->EliminarTodasLinhasButton->trigger();
    MemTable* t = l(f);
    // One blank line remains, either posted or still in insertion. A pending line isn't in
    // recordCount, so it is added by hand to make both outcomes count as 1.
    EXPECT_EQ(t->recordCount() + (t->state() == DataSetState::Insert ? 1 : 0), 1);
    EXPECT_TRUE(t->value("Codigo").toString().isEmpty());
    // The blank line takes the warehouse last chosen in the ribbon.
    EXPECT_EQ(t->value("Armazem").toInt(), 2);
}

TEST_F(MovStocksLinhasTest, ACopyTakesTheSourcesHeaderAndLinesButKeepsWhatMakesThisDocument) {
    // MSO 5 of series B, 2024: works 7 of customer 11, a text, a user field, one line.
    exec(QStringLiteral(
        "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('B', 'Série B');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
        "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (7, 'Moradia', 11);\n"
        "INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, TIPO_STK, OBRA_ID, "
        "ENTIDADE_ID, MOEDA_ID, CAMBIO, TOTAL, TOTAL_BASE, REFERENCIA, OBS1, USER1C) VALUES ('MSO', 'B', 2024, "
        "5, '2024-03-01', 1, 1, 1, 7, 11, 'EUR', 1, 8, 8, 'REF-9', 'Entregar de manhã', 'Texto');\n"
        "INSERT INTO DOC_STOCKS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO, QTD, "
        "QTD_FACTOR, QTD_TOTAL, PRECO, PRECO_BASE, TOTAL, TOTAL_BASE, ARMAZEM_DESTINO_ID, TIPO_STK, "
        "TEM_LINHAS, READ_ONLY, IS_REFERENCIA, TEM_LOTES, TEM_SERIES, TEM_GRELHAS) VALUES ('MSO', 'B', 2024, "
        "5, 1, 'A2', 'A2', 4, 1, 4, 2, 2, 8, 8, 2, 1, 0, 0, 0, 0, 0, 0);\n"));
    // The session works in series A and the source is in B, so the user needs this permission. It
    // sits in the main database, not in the company's, hence the separate exec.
    kvtest::SystemFixture::exec(dm->MainDatabase(),
                                QStringLiteral("UPDATE USERS SET CONSULTA_DOC_OUTRA_SERIE = 1 WHERE USER_ID = 50;"));
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    FibDataSet* m = f->Tabelas->Master;
    // A line of the document's own, to tell the outcomes apart: it must survive a copy that finds
    // nothing and be replaced by one that succeeds.
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 1));
    // The fields that identify this document and set its date, state and kind. They are noted
    // before the copy and must be the same after it.
    const QStringList proprias{"NUMERO", "DATA", "SERIE", "ESTADO", "TIPO_DOC", "TIPO_STK", "DESTINO", "ANO"};
    QVariantList antes;
    for (const QString& c : proprias) antes << m->value(c);
    // Number 99 doesn't exist and comes first, while the A1 line is still there to be kept; 5 is
    // the document inserted above.
    struct Caso {
        int numero;
        bool copia;
    } casos[] = {{99, false}, {5, true}};
    for (const Caso& c : casos) {
        kvtest::onModal<TLoadDocForm>([&c](TLoadDocForm* w) {
            w->seNumero->setValue(c.numero);
            w->seAno->setValue(2024);
            w->lcbSeries->setCurrentIndex(w->lcbSeries->findData(QStringLiteral("B")));
            w->btnOk->click();
        });
        texts.clear();
        f->CopyButton->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        for (int i = 0; i < proprias.size(); ++i)
            EXPECT_EQ(m->value(proprias[i]), antes[i]) << proprias[i].toStdString() << " " << c.numero;
        // A successful copy leaves A2 alone, so the source's lines replace the existing ones and
        // aren't added after them.
        EXPECT_EQ(coluna(l(f), "Codigo"), QStringList{c.copia ? "A2" : "A1"}) << c.numero;
    }
    EXPECT_EQ(m->value("OBRA_ID").toInt(), 7);
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 11);
    EXPECT_EQ(m->value("REFERENCIA").toString(), QStringLiteral("REF-9"));
    EXPECT_EQ(m->value("OBS1").toString(), QString::fromUtf8("Entregar de manhã"));
    EXPECT_EQ(m->value("USER1C").toString(), QStringLiteral("Texto"));
    // The copied line is 4 x 2 = 8. Had the A1 line stayed, the total would be 10.
    EXPECT_EQ(f->Documento->TotaisDoc().TTotal, 8);
}

// Checks no values beyond the editor opening and the lines being taken; it runs only when the
// environment names a folder for the picture and is skipped otherwise.
TEST_F(MovStocksLinhasTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // Saving an image doesn't create missing folders, so the path is made first.
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    f->cbArmazemLinhas->setValue(3);
    emit f->cbArmazemLinhas->valueChosen(3);
    // Eight against a stock of 5 gives the picture a low-stock row; the aggregate after it adds a
    // line with components.
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("A1"), 8));
    ASSERT_NO_FATAL_FAILURE(linha(f, QStringLiteral("K"), 2));
    f->Ribbon()->setCurrentIndex(1);
    // Lets the event loop run for a moment so that pending layout and painting are done before the
    // window is grabbed.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/movstocks-linhas.png"));
}

} // namespace movlinhas_test
