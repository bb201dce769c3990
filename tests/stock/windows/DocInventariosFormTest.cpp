// The inventory editor offscreen, opened from the main window's command on the ready
// inventory type: rights, the new count's warehouse, what a save and a closing store and
// post, the wrong-warehouse check, the stock of an open and of a closed count, posting
// again after a failure or a reversal, output and e-mail, the edit lock between
// sessions, each user's settings, and a picture.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/DocInventariosForm.h"
#include "stock/windows/StockWindows.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace kv;

namespace inventarios_form_test {

// Has to equal the year of the numbering row below, which the database takes from CURRENT_DATE;
// the tests load count 1 of series A by this year.
const int kAnoInv = QDate::currentDate().year();

// Warehouses 1 (the ready set's) and 2; articles A1..A7 with 5 in warehouse 1, A8..A10
// with no stock anywhere.
QString DadosInventario() {
    // The ready inventory type, as a company that had types when inventories came gets it.
    QString s = QStringLiteral(
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL, "
        "DOC_LANCA_OBRAS, INACTIVO, DOC_EMISSAO, DOC_SERIES, DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS, "
        "NUMERADOR_MANUAL, PRINT_NAO_FECHA, ARMAZEM_ID, FORMULARIO1) "
        "SELECT 'INV', 'INVENTÁRIO', 11, 0, 1, -1, 0, 1, 0, 0, 1, 1, 2, 2, 2, 0, 0, 1, 'Inventario.xml' "
        "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'INV');\n"
        "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) SELECT 'INV', 'A', "
        "EXTRACT(YEAR FROM CURRENT_DATE), 1 FROM RDB$DATABASE "
        "WHERE NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'INV');\n");
    // A8 to A10 get no STOCK_ARMAZENS row at all, not a row holding 0.
    for (int i = 1; i <= 10; ++i) {
        // One arg call fills both %1 marks, so the code and the name carry the same number.
        s += QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A%1', 'Artigo %1');\n").arg(i);
        if (i <= 7)
            s += QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                                "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('A%1', 'A%1', 1, 0, 0, 0, 5);\n")
                     .arg(i);
    }
    return s;
}

// One entry for each call the print, PDF or view handler receives, in the order they came.
struct Pedido {
    QString accao;
    TDocKey chave;
    int tipo = 0;
};

// Opens a company with the inventory data, logs in a user with all rights and puts recorders in
// place of printing and mail. The recorders write to pedidos and emails of the running test, so
// they must be taken out before the fixture goes.
struct DocInventariosFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    DocPrintService::Handlers antes;
    QList<Pedido> pedidos;
    QList<TEmailRequest> emails;
    QString pdfGerado;
    // The tail of a query, with its leading space: tests put a SELECT and a column in front of it.
    const QString doc = QStringLiteral(" FROM DOC_INVENTARIO WHERE TIPO_DOC = 'INV'");

    void SetUp() override {
        // SetUp runs for each test, but the static's initialiser runs once in the process, so the
        // stock windows are registered a single time.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // The procedure runs first and the seed second; the NOT EXISTS conditions then add the INV
        // type and its numbering only where they are still lacking.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + DadosInventario()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30570, kAllRights);
        // Whatever was shown while opening and logging in is forgotten, as tests compare the whole
        // list of messages.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        pdfGerado = home.file(QStringLiteral("inventario.pdf"));
        // Install hands back the handlers it replaces, kept for TearDown. The number recorded as
        // tipo is the second int for print and PDF but the first for view. The last handler
        // answers true for 20 alone.
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString&, int, int t, bool) {
                                              pedidos << Pedido{QStringLiteral("imprimir"), k, t};
                                              return true;
                                          },
                                          [this](const TDocKey& k, const QString&, int, int t, bool) {
                                              pedidos << Pedido{QStringLiteral("pdf"), k, t};
                                              return pdfGerado;
                                          },
                                          [this](const TDocKey& k, const QString&, int t, int, bool) {
                                              pedidos << Pedido{QStringLiteral("ver"), k, t};
                                              return true;
                                          },
                                          {},
                                          [](int tipo) { return tipo == 20; }});
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // The composer and the handlers capture this fixture, so they are replaced before anything is
    // destroyed. The main window was built on dm and goes before the base class tears down.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the editor by the same command as the main window does. A failed command is reported
    // but does not stop the test, and the form is returned either way.
    TDocInventariosForm* inventario() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocInventarios"));
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("INV")));
        return GetDocInventariosForm();
    }
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    int stock(int artigo, int armazem = 1) {
        return contar(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A%1' AND ARMAZEM_ID = %2")
                          .arg(artigo)
                          .arg(armazem));
    }
    static QString estado(TDocBaseForm* f) { return f->lblEstado->text(); }
    // The editor reads the type from an open dataset, so a test that updates TAB_TIPODOC must
    // reopen it to have the change seen. Reopening loses the current row, hence the locate. The
    // assertion leaves only this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void relerTipos(TDocBaseForm* f) {
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("INV")));
    }
    // Lines of (article number, quantity counted) in the chooser's warehouse.
    static void contagem(TDocBaseForm* f, const QList<QPair<int, double>>& artigos) {
        // Ends with the last line posted and current, so a test can read that line straight away.
        MemTable* l = f->Tabelas->MemLinhas;
        for (const auto& [a, qtd] : artigos) {
            // A blank line that is already waiting is used before a new one is added: append runs
            // when the current line has a code, or when the list is empty and nothing is being
            // inserted. Without the test a count would keep an empty first line.
            if ((l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) ||
                (l->state() == DataSetState::Browse && l->recordCount() == 0))
                l->append();
            // The article is set before the quantity, and post closes the line. On the next pass
            // its filled Codigo is what makes the loop append.
            ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A%1").arg(a), false)) << a;
            l->setValue(QStringLiteral("Qtd"), qtd);
            l->post();
        }
    }
};

// Goes through refusal by right, opening once the right is given, and refusal when no inventory
// type can be issued, all on one form instance.
TEST_F(DocInventariosFormTest, TheEditorNeedsItsRightAndAnInventoryType) {
    grant(kUserId, 30570, QStringLiteral("ACEDE = 0"));
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocInventarios"));
    ASSERT_TRUE(c);
    main->RunCommand(*c, QString());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    // A window that was never created and one created but not shown both count as not opened.
    QWidget* w = RegisteredWindow(QStringLiteral("CreateDocInventariosForm"));
    EXPECT_TRUE(!w || !w->isVisible());
    // The form itself can be had without the right; ShowDoc makes its own check, returning false
    // with the same message as the command.
    TDocInventariosForm* f = GetDocInventariosForm();
    ASSERT_TRUE(f);
    texts.clear();
    EXPECT_FALSE(f->ShowDoc(QStringLiteral("INV"), QStringLiteral("A"), 1, kAnoInv));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

    grant(kUserId, 30570, kAllRights);
    texts.clear();
    // The command must show the instance obtained above, not build a second one.
    ASSERT_EQ(inventario(), f);
    EXPECT_FALSE(f->isHidden());
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("DOCUMENTOS DE INVENTÁRIO"));
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("INV"));
    EXPECT_FALSE(f->PreviewButton->isEnabled());
    f->close();
    ASSERT_TRUE(f->isHidden());

    // With DOC_EMISSAO at 0 on every type of kind 11 the command has nothing to open with.
    // FilesOpened is cleared so that the form does not rely on what it opened before the update.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_EMISSAO = 0 WHERE TIPO_DOC = 11;"));
    f->FilesOpened = false;
    main->RunCommand(*c, QString());
    EXPECT_TRUE(f->isHidden());
}

// The header strip names the type, number and date as the production editor does, and the
// total names its currency on a new count as on a stored one.
TEST_F(DocInventariosFormTest, TheHeaderStripCaptionsAndTheTotalsCurrencyOnANewAndAStoredCount) {
    TDocInventariosForm* f = inventario();
    // A label that is missing gives "(nenhum)", so the test fails on a readable text instead of on
    // a null pointer.
    const auto titulo = [f](const char* nome) {
        QLabel* l = f->findChild<QLabel*>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("(nenhum)");
    };
    // The expected caption follows the currency of the new count: a MOEDA_ID of EUR gives "Total
    // em EUR:", an empty one the general caption. The stored count must show the same.
    const QString moeda = f->Tabelas->Master->value("MOEDA_ID").toString();
    const QString total =
        moeda.isEmpty() ? QStringLiteral("Total na Moeda:") : QStringLiteral("Total em %1:").arg(moeda);
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 7}}));
    // The first step leaves the new count as it is. The second saves it, moves to a blank count
    // and loads the stored one by its highest number, so the captions checked come from loading
    // and are not left from before.
    const std::function<void()> passos[] = {[] {},
                                            [&] {
                                                f->GuardarDocumento();
                                                f->NovoDocumento();
                                                f->ShowDoc(QStringLiteral("INV"), QStringLiteral("A"),
                                                           contar(QStringLiteral("SELECT MAX(NUMERO)") + doc),
                                                           kAnoInv);
                                            }};
    const char* const casos[] = {"new", "stored"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(casos[i]);
        passos[i]();
        EXPECT_EQ(titulo("lblTituloTipo"), QStringLiteral("Tipo de Documento:"));
        EXPECT_EQ(titulo("lblTituloNumero"), QString::fromUtf8("Nº do Documento:"));
        EXPECT_EQ(titulo("lblTituloData"), QString::fromUtf8("Data de Emissão:"));
        EXPECT_EQ(titulo("lblTituloTotal"), total);
    }
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
}

// The form lives on from case to case, so each round rereads the user and the type, and closes the
// form at the end.
TEST_F(DocInventariosFormTest, ANewCountTakesTheCurrentWarehouseAndOnlyWhoMayChangesIt) {
    const struct {
        // Without a current warehouse the count falls back to 1, the type's own; a current
        // warehouse of 2 wins over it. Both choosers are enabled only in the case with psa 1; psma
        // 1 alone leaves them disabled.
        int psa, psma;
        QVariant corrente;
        int armazem;
    } casos[] = {
        {0, 0, QVariant(), 1},
        {0, 0, QVariant(2), 2},
        {1, 0, QVariant(2), 2},
        {0, 1, QVariant(), 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("PSA %1 PSMA %2 corrente %3").arg(c.psa).arg(c.psma).arg(c.corrente.toString())
                         .toStdString());
        // DOC_PSA stays 1 throughout. The psa of a case goes to the user's DOC_PAA below, so it is
        // the user's side of the permission that varies.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_PSA = 1, DOC_PSMA = %1 WHERE CODIGO = 'INV';").arg(c.psma));
        // The header's warehouse: the type allows it and the user may choose it (DOC_PAA).
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE USERS SET DOC_PAA = %1 WHERE USER_ID = %2;").arg(c.psa).arg(kUserId));
        dm->Armazem = c.corrente;
        TDocInventariosForm* f = inventario();
        f->Tabelas->Users->close();
        f->Tabelas->Users->open();
        ASSERT_NO_FATAL_FAILURE(relerTipos(f));
        f->NovoDocumento();
        EXPECT_EQ(f->Tabelas->Master->value("ARMAZEM_ID").toInt(), c.armazem);
        EXPECT_EQ(f->cbArmazemLinhas->value().toInt(), c.armazem);
        EXPECT_EQ(f->cbArmazemLinhas->isEnabled(), c.psa == 1);
        EXPECT_EQ(f->ArmazemCabecalho->isEnabled(), c.psa == 1);
        ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 1}}));
        EXPECT_EQ(f->Tabelas->MemLinhas->value(QStringLiteral("Armazem")).toInt(), c.armazem);
        // The line just entered was only needed for its warehouse; clearing the flag lets the form
        // close without an unsaved count to settle.
        f->Documento->SetIsModified(false);
        f->close();
    }
}

// Follows one count from open to closed, with the stock moved by hand in between, to tell the
// figures read live from those that were stored.
TEST_F(DocInventariosFormTest, ASaveStoresWhatHoldsSomethingAndClosingPostsTheDifferences) {
    TDocInventariosForm* f = inventario();
    // Seven counted 7 (stock 5), three counted 0 of articles without stock: a total of 0.
    QList<QPair<int, double>> linhas;
    // A1 to A7 each differ by 7 - 5 = 2; A8 to A10 count 0 against no stock and differ by nothing.
    for (int i = 1; i <= 10; ++i) linhas << qMakePair(i, i <= 7 ? 7.0 : 0.0);
    ASSERT_NO_FATAL_FAILURE(contagem(f, linhas));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    // The three lines of nothing are left out of the database but stay in the editor, which still
    // shows all ten after the save.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_INVENTARIO_LINHAS")), 7);
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 10);
    // Saving an open count posts nothing: the stock is still the seeded 5.
    EXPECT_EQ(stock(1), 5);

    // An open count loaded again shows the stock of now.
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 6 WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1;"));
    f->NovoDocumento();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("INV"), QStringLiteral("A"), 1, kAnoInv));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("A1")));
    // The difference is worked out again on loading: 7 counted - 6 now in stock = 1, no longer the
    // 2 of when it was entered.
    EXPECT_EQ(l->value(QStringLiteral("QtdStk")).toDouble(), 6.0);
    EXPECT_EQ(l->value(QStringLiteral("QTD_APURADA")).toDouble(), 1.0);

    // With DOC_FNA at 1 the closed count stays on screen, so its state and lines can be checked
    // after F8.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'INV';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_INVENTARIO_LINHAS")), 7);
    // After closing the editor holds just the stored lines; the three of nothing are gone here
    // too.
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 7);
    // Posting adds the difference to the stock of now: A1 goes 6 + 1 and the others 5 + 2, all
    // ending at the 7 counted.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(stock(i), 7) << i;
    // Asks for rows other than 0, so it holds whether A8 has no stock row or one with 0.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM STOCK_ARMAZENS WHERE CODIGO = 'A8' AND STOCK <> 0")), 0);

    // A closed count shows what it stored, though the stock moved since.
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 9 WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1;"));
    f->NovoDocumento();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("INV"), QStringLiteral("A"), 1, kAnoInv));
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("A1")));
    // Read live, the stock would be 9 and the difference 7 - 9 = -2; the stored 6 and 1 show that
    // a closed count is not worked out again.
    EXPECT_EQ(l->value(QStringLiteral("QtdStk")).toDouble(), 6.0);
    EXPECT_EQ(l->value(QStringLiteral("QTD_APURADA")).toDouble(), 1.0);

    // Without DOC_FNA a closing starts a new count.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 0 WHERE CODIGO = 'INV';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    f->NovoDocumento();
    // A2 stands at 7 from the first count, so counting 3 posts -4.
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{2, 3}}));
    f->FecharDocumento();
    EXPECT_EQ(estado(f), QStringLiteral("NOVO")) << shown();
    EXPECT_EQ(stock(2), 3);
}

// The header stays in warehouse 1 while two lines go to warehouse 2, and DOC_PSMA at 0 forbids
// that mix.
TEST_F(DocInventariosFormTest, LinesOfAnotherWarehouseStopTheClosingOfWhoMayNotMoveThem) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_PSMA = 0, DOC_PSA = 1 WHERE CODIGO = 'INV';"));
    dm->Armazem = 1;
    TDocInventariosForm* f = inventario();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    f->NovoDocumento();
    // The value is set and the signal sent by hand, which together stand for a user picking
    // warehouse 2. Lines entered from here on take it.
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 1}, {2, 1}}));
    // The header's own warehouse in the chooser changes nothing: the third line is put in
    // warehouse 1 in its own column.
    f->cbArmazemLinhas->setValue(1);
    emit f->cbArmazemLinhas->valueChosen(1);
    MemTable* l = f->Tabelas->MemLinhas;
    l->append();
    // Still 2 after the chooser went back to 1, so without the next line this one would be wrong
    // too and the message would say 3.
    EXPECT_EQ(l->value(QStringLiteral("Armazem")).toInt(), 2);
    l->setValue(QStringLiteral("Armazem"), 1);
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A3"), false));
    l->setValue(QStringLiteral("Qtd"), 5.0);
    l->post();
    texts.clear();
    f->FecharDocumento();
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    // Messages are joined and searched, as the list of failures and the closing sentence may come
    // in one text or in several.
    EXPECT_TRUE(texts.join(QLatin1Char('\n'))
                    .contains(QString::fromUtf8("- Existem 2 linhas a movimentar o armazem incorrecto!")))
        << shown();
    EXPECT_TRUE(texts.join(QLatin1Char('\n'))
                    .contains(QString::fromUtf8("Não pode fechar o documento sem corrigir os pontos indicados.")))
        << shown();
    // The refusal comes before anything is written: not even an open count is left behind.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + doc), 0);
}

// The stock of A1 tells each step: 5 before, 8 once posted, 5 after the reversal and 8 again.
TEST_F(DocInventariosFormTest, ReversalAndPostingAgainOfAClosedCount) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'INV';"));
    TDocInventariosForm* f = inventario();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 8}}));
    // Nothing to take back from a new or an open count, even after Yes.
    answer = kv::AnswerYes;
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    texts.clear();
    // For an open count the key does not even ask; no text appears and the stock stays at 5.
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(stock(1), 5);

    f->FecharDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    EXPECT_EQ(stock(1), 8);
    texts.clear();
    // A posted count is refused with a message, so the difference of 3 is not added twice.
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento já está lançado em stocks!")});

    // Without the change right nothing is taken back.
    grant(kUserId, 30570, QStringLiteral("ACEDE = 1, ALTERA = 0"));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(stock(1), 8);
    grant(kUserId, 30570, kAllRights);
    texts.clear();
    QTest::keyClick(f, Qt::Key_F5, Qt::ControlModifier);
    // value(0) gives an empty text when nothing was shown, so a missing question fails the
    // comparison without reading past the list.
    EXPECT_EQ(texts.value(0), QStringLiteral("Quer remover este documento do movimento de stock?")) << shown();
    EXPECT_EQ(stock(1), 5);
    // The reversal makes the count postable again: the first press adds the 3 back, the second
    // leaves 8 instead of reaching 11.
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(stock(1), 8);
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(stock(1), 8);
}

// Breaks the stock update from inside the database, then removes the cause and posts from the
// button.
TEST_F(DocInventariosFormTest, AFailedPostingLeavesTheRowsToPostAndLancarEmStocksPostsThemOnce) {
    // The trigger raises an exception on every update of STOCK_ARMAZENS. SET TERM changes the
    // terminator for a while, so that the semicolons in the trigger's body do not end the
    // statement early.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1, DOC_LANCA_OBRAS = 1 WHERE CODIGO = 'INV';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS BEFORE UPDATE AS BEGIN "
                        "EXCEPTION E_SEM_ARMAZEM; END^\n"
                        "SET TERM ; ^\n"));
    TDocInventariosForm* f = inventario();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 2}}));
    f->FecharDocumento();
    // The closing stands although the posting failed; the user gets one message and the stock is
    // untouched.
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Ocorreu um erro ao lançar o documento em stocks.")))
        << shown();
    EXPECT_EQ(stock(1), 5);
    // The movement row outlives the failure and is not annulled, which leaves something for the
    // later posting to work from.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE TIPO_DOC = 'INV' AND ANULADO = 0")),
              1);
    // The works posting of an inventory type does nothing and says nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")), 0);

    exec(QStringLiteral("DROP TRIGGER T_FALHA;"));
    texts.clear();
    // Posts 2 - 5 = -3 and takes A1 to 2; pressed once more it must stay there and not fall to -1.
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(stock(1), 2);
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(stock(1), 2);
}

// Printing is tried on an open count and mail on one not yet saved, each with its own type
// settings.
TEST_F(DocInventariosFormTest, OutputClosesFirstAndMailOpensTheComposerWithoutAnAddress) {
    TDocInventariosForm* f = inventario();
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 4}}));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    EXPECT_TRUE(f->PreviewButton->isEnabled());
    // F9 closes the open count before printing it: one print request is recorded, ESTADO has
    // become 1 and the stock is at the 4 counted.
    QTest::keyClick(f, Qt::Key_F9);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
    EXPECT_EQ(pedidos[0].tipo, 20);
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO") + doc), 1);
    EXPECT_EQ(stock(1), 4);

    exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = 1, DOC_FNA = 1 WHERE CODIGO = 'INV';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{2, 1}}));
    f->EmailDocumento();
    // The recipient is left for the user to fill in, the subject ends with the type's designation,
    // and the attachment is the path the PDF handler returned. No such file has to exist, since
    // the handler only names it.
    ASSERT_EQ(emails.size(), 1) << shown();
    EXPECT_TRUE(emails[0].to.isEmpty());
    EXPECT_EQ(emails[0].subject, QString::fromUtf8("Envio de documento INVENTÁRIO"));
    EXPECT_EQ(emails[0].files, pdfGerado);
}

// The lock is a row lock in the database, so a transaction of the test's own can play the other
// session.
TEST_F(DocInventariosFormTest, ASecondSessionSeesTheOpenCountInUse) {
    TDocInventariosForm* f = inventario();
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 4}}));
    f->GuardarDocumento();
    ASSERT_TRUE(f->DocumentoBloqueado()) << shown();
    const int id = contar(QStringLiteral("SELECT ID") + doc);
    // The save left this editor holding the lock on its count. Moving to a new count has to give
    // it up, or the query below could not lock the row.
    f->NovoDocumento();
    // With noWait a row still held gives an error at once instead of hanging the test.
    db::Transaction alheia(db(), db::TransactionOptions::noWait());
    db::Query q(alheia, QStringLiteral("SELECT ID FROM DOC_INVENTARIO WHERE ID = :ID WITH LOCK"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    // Firebird takes the lock as the row is fetched, so executing the query is not enough.
    q.next();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("INV"), QStringLiteral("A"), 1, kAnoInv));
    // The count still loads, but for reading only: the lines cannot be edited and it cannot be
    // saved.
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    // Frees the row before the fixture closes the company.
    alheia.rollback();
}

// Two users choose different types in the same form, which shows whether the last choice is kept
// per user or for everyone.
TEST_F(DocInventariosFormTest, EachUserGetsTheTypeHeChoseLastAndTheLayoutIsWritten) {
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_EMISSAO, "
                        "ARMAZEM_ID) VALUES ('IN2', 'CONTAGEM', 11, 0, 1, 1, 1);"));
    TDocInventariosForm* f = inventario();
    ASSERT_TRUE(f->Execute(QStringLiteral("IN2")));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("IN2"));
    f->close();
    exec(dm->MainDatabase(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME, CHAVE, GRUPO, ACESSO_TOTAL) "
                                            "VALUES (51, 'EVA', '', 1, 0);"));
    // EVA chooses INV after RUI chose IN2. If the form kept a single last choice, RUI would get
    // INV below.
    logIn(51, QStringLiteral("EVA"), false);
    grant(51, 30570, kAllRights);
    ASSERT_TRUE(f->Execute(QStringLiteral("INV")));
    f->close();
    logIn(kUserId, QStringLiteral("RUI"), false);
    // An empty code asks for the user's last type.
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("IN2"));
    const QString grelha = f->GetGridIniFile(kUserId);
    EXPECT_TRUE(grelha.endsWith(QStringLiteral("_DOC_InventariosLinhasGrid.ini"))) << grelha.toStdString();
    f->close();
    // Closing the form may already have written the layout; with the file removed first, only the
    // deletion of the form can bring it back.
    QFile::remove(grelha);
    delete f;
    EXPECT_TRUE(QFile::exists(grelha));
}

// Makes pictures for a person to look at and checks no pixels; it is skipped unless the variable
// names a folder.
TEST_F(DocInventariosFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TDocInventariosForm* f = inventario();
    // Against a stock of 5 these lines show a surplus of 2, no difference, a shortage of 2, and an
    // article with neither stock nor count.
    ASSERT_NO_FATAL_FAILURE(contagem(f, {{1, 7}, {2, 5}, {3, 3}, {8, 0}}));
    // Runs the event loop for a moment so that pending layout and painting are done before the
    // grab; the same holds after the page change.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/inventario-linhas.png"));
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/inventario-cabecalho.png"));
}

} // namespace inventarios_form_test
