// The counting side of the inventory editor offscreen, opened from the "Inventários"
// command: the scan field under the lines, the ribbon's warehouse chooser, the difference
// following the count while it is typed, the keys of the count and price cells, the
// totals of a type that recalculates only when saved, and a picture.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"
#include "stock/engine/CarregarInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/windows/DocInventariosForm.h"
#include "stock/windows/StockWindows.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kv;

namespace inventarios_linhas_test {

// The ready inventory type (warehouse 1) and warehouse 2; A1 with a bar code and stock 10
// in warehouse 1 and 4 in warehouse 2; A2 with none; S1 with serial numbers, G1 with a
// size/colour grid; C1 and C2 active and C3 inactive of category 7.
QString DadosContagem() {
    // The type's row goes in where it is not there yet, and the UPDATE after it puts the flags and
    // warehouse 1 on it either way. A1 has a stock row per warehouse, so the same count gives a
    // different difference in each: 2 counted is 2 - 10 = -8 in warehouse 1 and 2 - 4 = -2 in
    // warehouse 2.
    return QStringLiteral(
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL, "
        "DOC_LANCA_OBRAS, INACTIVO, DOC_EMISSAO, DOC_SERIES, DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS, "
        "NUMERADOR_MANUAL, PRINT_NAO_FECHA, ARMAZEM_ID, DOC_PSA, DOC_PSMA) "
        "SELECT 'INV', 'INVENTÁRIO', 11, 0, 1, -1, 0, 1, 0, 0, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1 "
        "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'INV');\n"
        "UPDATE TAB_TIPODOC SET DOC_PSA = 1, DOC_PSMA = 1, ARMAZEM_ID = 1 WHERE CODIGO = 'INV';\n"
        "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) SELECT 'INV', 'A', "
        "EXTRACT(YEAR FROM CURRENT_DATE), 1 FROM RDB$DATABASE "
        "WHERE NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'INV');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_BARRAS1) VALUES ('A1', 'Chapa', '5601');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Parafuso');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES) VALUES ('S1', 'Motor', 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G1', 'Tinta', 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID) VALUES ('C1', 'Cimento', 7);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID) VALUES ('C2', 'Cal', 7);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, INACTIVO) VALUES ('C3', 'Gesso', 7, 1);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES ('A1', 'A1', 1, 0, 0, 0, 10);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES ('A1', 'A1', 2, 0, 0, 0, 4);\n");
}

// Opens a company with the counting data, logs the user in and holds the main window the editor is
// opened from. The helpers drive the editor through its command and its scan field and give its
// lines back as text that the tests compare whole.
struct DocInventariosLinhasTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A static initialiser runs once per process while SetUp runs for each test, so the
        // registration is not repeated. The comma expression just gives the call a value to store.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // A fatal failure inside openCompany would return from that call alone; the macro makes it
        // end SetUp as well. The procedure stands before the data, so the NOT EXISTS tests in
        // DadosContagem see the document types it leaves behind.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + DadosContagem()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30570, kAllRights);
        // Texts gathered while the company opened and the user logged in are dropped, since the
        // tests compare this list whole or expect it empty.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // A test that ended early may leave a handler waiting for a window. It holds the test's
        // locals by reference, so it must not run once the test is over.
        kvtest::cancelModalWaits();
        // The window was built on *dm, so it goes before the base fixture takes its own things
        // down.
        main.reset();
        CompanyUserFixture::TearDown();
    }

    TDocInventariosForm* inventario() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocInventarios"));
        // ASSERT macros need a function returning void, so this one uses EXPECT. The test of c
        // comes first so that an unknown key is reported as a failure and not dereferenced.
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("INV")));
        TDocInventariosForm* f = GetDocInventariosForm();
        f->NovoDocumento();
        return f;
    }
    static void ler(TDocInventariosForm* f, const QString& codigo) {
        // The keys go to the field one by one and Return ends the code, as a bar code reader does.
        // The field is not emptied here: that is the form's own work, and the scanning test checks
        // it.
        f->edCodigoArtigo->setFocus();
        QTest::keyClicks(f->edCodigoArtigo, codigo);
        QTest::keyClick(f->edCodigoArtigo, Qt::Key_Return);
    }
    // The lines as "code|warehouse|count|stock|difference".
    static QStringList linhas(TDocInventariosForm* f) {
        // The walk moves the table's cursor and leaves it at the end, so a test that then needs a
        // line as the current one has to locate it again.
        MemTable* l = f->Tabelas->MemLinhas;
        QStringList r;
        for (l->first(); !l->eof(); l->next()) {
            // The editor can keep an empty line for the next article. It has no code and is left
            // out, so an empty list means that nothing is counted, not that the table has no rows.
            if (l->value(QStringLiteral("Codigo")).toString().isEmpty()) continue;
            // Doubles are written in their short form, so a count of 3.0 reads "3" and the
            // expected texts need no decimals.
            r << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(l->value(QStringLiteral("Codigo")).toString())
                     .arg(l->value(QStringLiteral("Armazem")).toInt())
                     .arg(l->value(QStringLiteral("Qtd")).toDouble())
                     .arg(l->value(QStringLiteral("QtdStk")).toDouble())
                     .arg(l->value(QStringLiteral("QTD_APURADA")).toDouble());
        }
        return r;
    }
};

TEST_F(DocInventariosLinhasTest, ScansCountIntoOneLineAndTheFieldEmptiesAfterEach) {
    TDocInventariosForm* f = inventario();
    // Three scans of the bar code of A1 must add up in one line: count 3 against a stock of 10
    // gives 3 - 10 = -7.
    for (int i = 0; i < 3; ++i) {
        ler(f, QStringLiteral("5601"));
        EXPECT_TRUE(f->edCodigoArtigo->text().isEmpty()) << i;
    }
    EXPECT_EQ(linhas(f), QStringList{"A1|1|3|10|-7"});
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [10]"));
    // Typed in small letters, the field holds capitals.
    ler(f, QStringLiteral("a1"));
    // The article's own code finds the line that the bar code made, so the count goes from 3 to 4
    // and the difference to -6.
    EXPECT_EQ(linhas(f), QStringList{"A1|1|4|10|-6"});
    // A pending line without a warehouse: no scan, the message, the edit and the text stay.
    MemTable* l = f->Tabelas->MemLinhas;
    l->append();
    // A QVariant made from the type alone is a null int, which is not the same as warehouse 0.
    l->setValue(QStringLiteral("Armazem"), QVariant(QMetaType::fromType<int>()));
    // The article goes into the pending row without posting it, so the row is still being inserted
    // when the scan arrives.
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A2"), false));
    texts.clear();
    ler(f, QStringLiteral("5601"));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O Armazém da linha deve ter um valor válido!")});
    EXPECT_EQ(f->edCodigoArtigo->text(), QStringLiteral("5601"));
    EXPECT_EQ(l->state(), DataSetState::Insert);
    EXPECT_EQ(l->value(QStringLiteral("Codigo")).toString(), QStringLiteral("A2"));
    // The pending row is dropped before the lines are read again. The count of A1 still being 4
    // shows that the refused scan was not added anywhere.
    l->cancel();
    EXPECT_EQ(linhas(f), QStringList{"A1|1|4|10|-6"});
    // The "X" empties the field.
    f->findChild<QToolButton*>(QStringLiteral("btnLimparCodigoArtigo"))->click();
    EXPECT_TRUE(f->edCodigoArtigo->text().isEmpty());
}

TEST_F(DocInventariosLinhasTest, TheChooserMovesEveryLineAndReadsItsStockWhereItGoes) {
    TDocInventariosForm* f = inventario();
    ler(f, QStringLiteral("A1"));
    ler(f, QStringLiteral("A1"));
    EXPECT_EQ(linhas(f), QStringList{"A1|1|2|10|-8"});
    // The value is set and the signal raised by hand, with the same number, in place of a user
    // picking from the list.
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    // The count of 2 travels with the line while the stock is read anew: 4 in warehouse 2, so the
    // difference goes from -8 to 2 - 4 = -2.
    EXPECT_EQ(linhas(f), QStringList{"A1|2|2|4|-2"});
    EXPECT_EQ(f->Inventario()->UltimoArmazem.toInt(), 2);
    // The header's own warehouse changes nothing, not even where new lines go.
    f->cbArmazemLinhas->setValue(1);
    emit f->cbArmazemLinhas->valueChosen(1);
    EXPECT_EQ(linhas(f), QStringList{"A1|2|2|4|-2"});
    EXPECT_EQ(f->Inventario()->UltimoArmazem.toInt(), 2);
    // The chooser was set to 1 a few steps above, so reading 2 here means the form put it back to
    // the warehouse the lines are in.
    EXPECT_EQ(f->cbArmazemLinhas->value().toInt(), 2);
    // A line's own warehouse changed in its column reads its stock there.
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("A1")));
    // This way goes through the table and not the chooser: edit, set and post. Back in warehouse 1
    // the stock is 10 again and the difference -8.
    l->edit();
    l->setValue(QStringLiteral("Armazem"), 1);
    l->post();
    EXPECT_EQ(linhas(f), QStringList{"A1|1|2|10|-8"});
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(DocInventariosLinhasTest, TheDifferenceFollowsTheCountAsItIsTyped) {
    TDocInventariosForm* f = inventario();
    ler(f, QStringLiteral("A1"));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("A1")));
    f->LinhasGridView->setFocus();
    f->LinhasGridView->focusField(QStringLiteral("Qtd"));
    QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F2);
    QWidget* editor = f->LinhasGridView->currentEditor();
    ASSERT_TRUE(editor);
    // The cell's editor may be a wrapper around a line edit. Keys sent straight to the inner field
    // reach it whether or not the offscreen window has focus.
    QWidget* alvo = editor->findChild<QLineEdit*>() ? editor->findChild<QLineEdit*>() : editor;
    // The cell holds the 1 of the scan. Selecting it all makes the 7 replace it; otherwise the
    // digit would be joined to it and the count would be another number.
    QTest::keyClick(alvo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(alvo, QStringLiteral("7"));
    QCoreApplication::processEvents();
    // The row must still be in edit here. It proves that the -3 (7 - 10) came from the typing and
    // not from posting the line.
    EXPECT_TRUE(l->isEditing());
    EXPECT_DOUBLE_EQ(l->value(QStringLiteral("QTD_APURADA")).toDouble(), -3);
}

TEST_F(DocInventariosLinhasTest, KeysOfTheCountAndPriceCells) {
    TDocInventariosForm* f = inventario();
    ler(f, QStringLiteral("A1"));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("A1")));
    l->edit();
    l->setValue(QStringLiteral("Preco"), 2.0);
    l->setValue(QStringLiteral("QtdFactor"), 12.0);
    // The event is handed straight to the handler, so neither the focus nor an open cell editor
    // matters. F3 multiplies the price by the line's factor, 2 x 12 = 24, and true means the key
    // was taken.
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(f->LinhaPrecoKeyDown(&f3));
    EXPECT_DOUBLE_EQ(l->value(QStringLiteral("Preco")).toDouble(), 24);
    // A unit that takes decimals: the type's quantity decimals decide.
    l->setValue(QStringLiteral("tipo_qtd"), 1);
    l->post();
    struct Caso {
        int decimais;
        const char* tecla;
        bool recusada;
    };
    // With 0 decimals both separators are refused, with 2 the comma passes, and the digit shows
    // that a type without decimals still takes whole numbers.
    for (const Caso& c : {Caso{0, ",", true}, Caso{0, ".", true}, Caso{2, ",", false}, Caso{0, "5", false}}) {
        exec(
            QStringLiteral("UPDATE TAB_TIPODOC SET DECIMAIS_QTD = %1 WHERE CODIGO = 'INV';").arg(c.decimais));
        // The type's row is held in an open data set, so a change made by SQL is not seen until it
        // is reopened. Reopening loses the position, hence the locate, and SetTipoDoc then hands
        // the type to the document again.
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("INV")));
        f->Documento->SetTipoDoc(QStringLiteral("INV"));
        // The key code is 0, so the handler can tell the key just by the event's text.
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(c.tecla));
        EXPECT_EQ(f->LinhasGridDBTV1EditKeyPress(QStringLiteral("Qtd"), &k), c.recusada)
            << c.decimais << " " << c.tecla;
    }
}

TEST_F(DocInventariosLinhasTest, ATypeThatRecalculatesOnSavingLeavesTheTotalsUntilThen) {
    // The flag is set before the editor opens, so the table of types needs no reopening here.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ROS = 1 WHERE CODIGO = 'INV';"));
    TDocInventariosForm* f = inventario();
    MemTable* l = f->Tabelas->MemLinhas;
    // A new document may already stand on a row being inserted; a second append would start
    // another one.
    if (l->state() != DataSetState::Insert) l->append();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    l->setValue(QStringLiteral("Preco"), 2.0);
    l->setValue(QStringLiteral("Qtd"), 3.0);
    l->post();
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 0);
    // The post left the total at 0. The recalculation is called directly in place of a save and
    // brings in 3 x 2 = 6.
    f->DocRecalc();
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 6);
}

TEST_F(DocInventariosLinhasTest, APostedLineAsksForItsSerialNumbersAndGrid) {
    TDocInventariosForm* f = inventario();
    QStringList pedidos;
    // Both questions are answered here in place of their windows, and each call leaves a text with
    // its arguments. The flags print as 1 or 0, so "series 1 0" is entrada true and mostrar false.
    f->Entrada->NumerosSerie = [&](bool entrada, bool mostrar, double&) {
        pedidos << QStringLiteral("series %1 %2").arg(entrada).arg(mostrar);
        return false;
    };
    f->Entrada->EditarGrelha = [&](const QString& artigo, int, const QVariant& armazem, const QVariant&,
                                   bool soLeitura) {
        pedidos << QStringLiteral("grelha %1 %2 %3").arg(artigo).arg(armazem.toInt()).arg(soLeitura);
        // The value returned is taken as the line's count, which is why G1 ends at 4 and not at
        // the 1 of its scan.
        return 4.0;
    };
    ler(f, QStringLiteral("S1"));
    ler(f, QStringLiteral("G1"));
    // The grid's total is the line's count.
    EXPECT_EQ(pedidos, (QStringList{"series 1 0", "grelha G1 1 0"}));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("G1")));
    EXPECT_DOUBLE_EQ(l->value(QStringLiteral("Qtd")).toDouble(), 4);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The picker of a count offers the serial numbers in stock where the line counts and takes
// one it does not know; closing counts in the one found and keeps the one in stock.
TEST_F(DocInventariosLinhasTest, TheSerialPickerTakesANumberInStockAndCountsInAnUnknownOne) {
    // X1 is in stock under its own code, and S1 has a row of the same quantity for the article as
    // a whole. NOVO9 is in neither table, which makes it the unknown number.
    exec(QStringLiteral("INSERT INTO ARTIGOS_NUMSERIES (CODIGO, NUMSERIE) VALUES ('S1', 'X1');\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('S1', 'X1', 1, 1, 0, 0, 1);\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('S1', 'S1', 1, 0, 0, 0, 1);\n"
                        "UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'INV';"));
    TDocInventariosForm* f = inventario();
    const struct {
        const char* numero;
        int livres;
    } contados[] = {{"X1", 1}, {"NOVO9", 1}};
    for (const auto& c : contados) {
        SCOPED_TRACE(c.numero);
        bool mostrado = false;
        // The handler is set up before the scan because the picker opens modally inside that key
        // press, and ler does not return until it closes. The checks in here would be skipped
        // without a sound if no picker came, so mostrado is tested afterwards.
        kvtest::onModal<TSelectNumSeriesForm>([&](TSelectNumSeriesForm* w) {
            mostrado = true;
            EXPECT_EQ(w->Selecao().Livres().recordCount(), c.livres);
            EXPECT_FALSE(w->actGerar->isVisible());
            if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
                w->resize(1366, 768);
                QTest::qWait(30);
                w->grab().save(out + QStringLiteral("/inventario-numeros-serie.png"));
            }
            w->edtNumSerie->setText(QString::fromLatin1(c.numero));
            QTest::keyClick(w->edtNumSerie, Qt::Key_Return);
            // The number that completes the line closes the picker.
            if (w->isVisible()) w->reject();
        });
        ler(f, QStringLiteral("S1"));
        EXPECT_TRUE(mostrado);
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    QStringList numeros;
    MemTable* n = f->Documento->TblMemDocNumSeries();
    for (n->first(); !n->eof(); n->next()) numeros << n->value(QStringLiteral("NUMSERIE")).toString();
    // The order of the numbers in the table is not what is tested, so they are sorted before
    // comparing.
    numeros.sort();
    EXPECT_EQ(numeros, (QStringList{"NOVO9", "X1"}));
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The transaction starts after the document is closed, so it reads the stock as the closing
    // left it. X1 must still be 1: counting a number already in stock does not add to it, while
    // NOVO9 comes in with 1.
    db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, QStringLiteral("SELECT CODIGO, STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'S1' AND "
                                   "ARMAZEM_ID = 1 AND IS_NUMSERIE = 1 ORDER BY CODIGO"));
    q.execute();
    QStringList stock;
    while (q.next()) stock << QStringLiteral("%1|%2").arg(q.value(0).toString()).arg(q.value(1).toDouble());
    EXPECT_EQ(stock, (QStringList{"NOVO9|1", "X1|1"}));
}

TEST_F(DocInventariosLinhasTest, LoadsCopyAndTheCommandsACountHasNot) {
    TDocInventariosForm* f = inventario();
    QList<TChaveCarga> pedidas;
    QVariant chave;
    // The hook reads chave by reference. While it is null the picker counts as cancelled, and
    // setting it to 7 further down changes the answer without a new hook.
    f->EscolherChave = [&](TChaveCarga k) {
        pedidas << k;
        return chave;
    };
    // A cancelled picker adds nothing; a category adds its active articles counted 0.
    EXPECT_EQ(f->CarregarArtigos(TChaveCarga::Categoria), 0);
    chave = 7;
    // Category 7 has three articles, but C3 is inactive, so two lines come in. They have no stock
    // rows, hence the zeros in stock and difference.
    EXPECT_EQ(f->CarregarArtigos(TChaveCarga::Categoria), 2);
    EXPECT_EQ(pedidas, (QList<TChaveCarga>{TChaveCarga::Categoria, TChaveCarga::Categoria}));
    EXPECT_EQ(linhas(f), (QStringList{"C1|1|0|0|0", "C2|1|0|0|0"}));
    // The filter builder cancelled adds nothing.
    f->EscolherFiltro = [](FilterSql&) { return false; };
    EXPECT_EQ(f->CarregarArtigosFiltro(), 0);
    EXPECT_EQ(linhas(f).size(), 2);

    // "Eliminar Todas as Linhas" leaves one empty line.
    texts.clear();
    f->EliminarTodasLinhas();
    EXPECT_EQ(texts, QStringList{"Quer eliminar todas as linhas do documento?"});
    // The table still shows one row while linhas() is empty, because that row has no code.
    EXPECT_EQ(f->Tabelas->MemLinhas->displayRowCount(), 1);
    EXPECT_TRUE(linhas(f).isEmpty());

    // A closed count takes nothing in.
    EXPECT_TRUE(f->btnCarregarArtigos->isEnabled());
    // The buttons were enabled just before, so what disables them is this call. The -1 below opens
    // the document again.
    f->EnableDoc(1);
    EXPECT_FALSE(f->btnCarregarArtigos->isEnabled());
    EXPECT_FALSE(f->EliminarTodasLinhasButton->isEnabled());
    EXPECT_FALSE(f->ImportLinhasExcelButton->isEnabled());
    f->EnableDoc(-1);

    // Neither a search of documents nor a link to orders.
    EXPECT_FALSE(f->PesquisarDocsBtn->isVisible());
    // All the form's actions are gone through by their text, so the command would be found in
    // whichever menu it sat.
    for (QAction* a : f->findChildren<QAction*>()) EXPECT_NE(a->text(), QStringLiteral("Ligar a Encomendas"));
}

TEST_F(DocInventariosLinhasTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TDocInventariosForm* f = inventario();
    for (const char* c : {"5601", "5601", "A2"}) ler(f, QString::fromLatin1(c));
    // No Return follows, so the letter stays in the field and shows in the picture.
    QTest::keyClicks(f->edCodigoArtigo, QStringLiteral("A"));
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/inventario-contagem.png"));
    // The quantities: each line's count, its item's summed count, the stock, the difference.
    f->LinhasGridView->focusField(QStringLiteral("QTD_APURADA"));
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/inventario-contagem-quantidades.png"));
    // The "Linhas" page with "Carregar Artigos" open.
    kv::ui::TRibbonBar* r = f->Ribbon();
    r->setCurrentIndex(static_cast<int>(r->pages().indexOf(r->page(QStringLiteral("Linhas")))));
    ASSERT_TRUE(f->btnCarregarArtigos);
    // showMenu does not return until its menu closes, so the picture and the closing are put on a
    // timer first. Without the close the test would hang, and because of that wait the captured
    // locals are still alive when the timer fires.
    QTimer::singleShot(100, [&] {
        main->grab().save(out + QStringLiteral("/inventario-carregar.png"));
        f->CarregarArtigosMenu->close();
    });
    f->btnCarregarArtigos->showMenu();
}

} // namespace inventarios_linhas_test
