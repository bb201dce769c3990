// The stock-movement editors offscreen, opened from the main window's commands on the
// ready set of document types: rights and types, the new document's header, saving,
// closing and posting to stock and works, a failed posting completed later, the edit
// lock between sessions, output and e-mail, notes, each user's settings, the transfers'
// warehouse of departure, and pictures.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/RibbonBar.h"
#include "stock/engine/EstadosDocStocks.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/windows/DocStocksEstadosForm.h"
#include "stock/windows/MovStocksForm.h"
#include "stock/windows/StockWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <iostream>

using namespace kv;

namespace {

// Part of the document keys the tests build by hand for ShowDoc and for the delivery states;
// documents made in the editors are found under the current year.
const int kAnoMs = QDate::currentDate().year();

// Warehouses 1 (the ready set's) and 2; articles A1 and A2 at a cost of 3.00 with 100 in
// warehouse 1; customers 11 and 12 (with e-mail), an inactive one 14; works 7 of customer
// 12 and works 8 of none.
const char* const kDadosMov =
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (11, 'C11', 'Cliente', 'cliente@exemplo.pt');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (12, 'C12', 'Dono da obra', 'dono@obra.pt');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (14, 'C14', 'Antigo', 1);\n"
    "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (7, 'Moradia', 12);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (8, 'Armazém novo');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Cimento');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Areia');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A1', 3);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A2', 3);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('A1', 'A1', 0, 0, 0, 0, 100, 3);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('A1', 'A1', 1, 0, 0, 0, 100, 3);\n";

// One call to a print handler: `accao` tells which of the handlers was called, `tipo` is the print
// kind it received.
struct Pedido {
    QString accao;
    TDocKey chave;
    int tipo = 0;
};

// The editors are reached through the main window's commands. Print requests and e-mails are
// caught in lists and do not leave the program. The delivery-state tests further down build on
// this fixture.
struct MovStocksFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The handlers found by SetUp, put back by TearDown.
    DocPrintService::Handlers antes;
    QList<Pedido> pedidos;
    QList<TEmailRequest> emails;
    // The path the PDF handler answers with. A test empties it to play a PDF that was not
    // produced.
    QString pdfGerado;

    void SetUp() override {
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // The procedure comes first in the script: it brings the document types used throughout,
        // such as MSO and TRA, and the inserts of kDadosMov are run on top of it.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDadosMov)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // 30550 is the transfer editor's right and 30560 the works editor's. Both are given in
        // full here, and a test that needs a refusal takes them back itself.
        for (int acesso : {30550, 30560}) grant(kUserId, acesso, kAllRights);
        texts.clear();
        // The new documents are issued in series A, which the `doc` condition and the keys built
        // by hand count on.
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        pdfGerado = home.file(QStringLiteral("movimento.pdf"));
        // The order of the integers is not the same in all handlers: printing and PDF receive the
        // print kind as the second of them, viewing as the first. The last handler answers true
        // only for kind 15, the one the stock documents ask with.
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
                                          [](int tipo) { return tipo == 15; }});
        // Answers true, as if the message had been handed over, and keeps the request for the test
        // to read.
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    void TearDown() override {
        // The composer and the print handlers capture `this`, so they are replaced while the
        // fixture is still alive. The main window goes after them and before the base class, which
        // owns what the window works on.
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // The argument carries the code of the document type the editor should start with. False
    // covers both an unknown key and a refused command.
    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // The window is kept between calls: running the command again returns the same editor, so a
    // pointer taken earlier in a test stays good.
    TMovStocksObrasForm* obras(const QString& tipo = QStringLiteral("MSO")) {
        EXPECT_TRUE(correr("MovStocksObras", tipo));
        return GetMovStocksObrasForm();
    }
    TMovStocksArmzForm* armazens() {
        EXPECT_TRUE(correr("MovStocksArmz", QStringLiteral("TRA")));
        return GetMovStocksArmzForm();
    }
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    // Gives one text per row with the columns joined by "|", for example "0|30|7|12". Reading in a
    // transaction of its own shows only what the editor has committed. Values are trimmed because
    // CHAR columns come padded, and a NULL reads as empty text, which is why some queries use
    // COALESCE to make it visible.
    QStringList linhas(const QString& sql) {
        QStringList out;
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) r << q.value(i).toString().trimmed();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString estado(TDocBaseForm* f) { return f->lblEstado->text(); }
    // The editor works from its own open copy of the types, so a flag changed by SQL is seen only
    // after a reopen. Opening again loses the position, and the current row supplies the flags,
    // hence the locate.
    void relerTipos(TDocBaseForm* f, const QString& tipo) {
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), tipo));
    }

    // Lines of (article, quantity) at 3.00 in the lines' warehouse.
    static void preencher(TDocBaseForm* f, const QList<QPair<QString, double>>& artigos) {
        MemTable* l = f->Tabelas->MemLinhas;
        for (const auto& [a, qtd] : artigos) {
            // A new line is appended only when the current one already has an article, or when the
            // table is empty and at rest. Otherwise the blank line the editor has opened is
            // filled. With A1 and then A2 on a new document, A1 takes the blank line and A2 is
            // appended.
            if ((l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) ||
                (l->state() == DataSetState::Browse && l->recordCount() == 0))
                l->append();
            // The article goes in first, as ProdutoChanged fills the line from it. Quantity and
            // price are set afterwards so that the test's own values stand and the totals are
            // known.
            ASSERT_TRUE(f->ProdutoChanged(a, false)) << a.toStdString();
            l->setValue(QStringLiteral("Qtd"), qtd);
            l->setValue(QStringLiteral("Preco"), 3.0);
            l->post();
        }
    }
    // A works document of 10 x 3.00 for works 7.
    void trinta(TMovStocksObrasForm* f) {
        // Setting works 7 also brings its customer 12 into the header, so the document is complete
        // but for its line.
        f->Tabelas->Master->setValue("OBRA_ID", 7);
        ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A1"), 10}}));
    }
    // Begins with a space and ends in a condition, so a test puts a SELECT list before it and may
    // add a further AND after it.
    const QString doc = QStringLiteral(" FROM DOC_STOCKS WHERE TIPO_DOC = 'MSO' AND SERIE = 'A'");
};

TEST_F(MovStocksFormTest, EachEditorNeedsItsRightAndATypeOfItsCategory) {
    const struct {
        const char* comando;
        int acesso, categoria;
        const char* janela;
        const char* titulo;
        const char* tipo;
    } casos[] = {
        {"MovStocksObras", 30560, 7, "CreateMovStocksObrasForm", "DOCUMENTOS DE MOVIMENTOS DE STOCKS (OBRAS)",
         "MSO"},
        {"MovStocksArmz", 30550, 6, "CreateMovStocksArmzForm",
         "DOCUMENTOS DE MOVIMENTOS DE STOCKS (ARMAZÉNS)", "TRA"},
    };
    // The right is taken away, given back and then left without a type to issue, in that order, on
    // the same window.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        grant(kUserId, c.acesso, QStringLiteral("ACEDE = 0"));
        texts.clear();
        correr(c.comando);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
        // RegisteredWindow may give null if the window has not been created yet, and a refused
        // command may leave it so. EnsureRegisteredWindow below creates it, as the next checks
        // need an editor to call.
        QWidget* w = RegisteredWindow(QString::fromLatin1(c.janela));
        EXPECT_TRUE(!w || !w->isVisible());
        auto* f = qobject_cast<TDocBaseForm*>(EnsureRegisteredWindow(QString::fromLatin1(c.janela)));
        ASSERT_TRUE(f);
        texts.clear();
        // The editor asks for the right itself, not only the command: ShowDoc is called directly,
        // as a list would do, and is refused with the same message.
        EXPECT_FALSE(f->ShowDoc(QString::fromLatin1(c.tipo), QStringLiteral("A"), 1, kAnoMs));
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

        grant(kUserId, c.acesso, kAllRights);
        texts.clear();
        ASSERT_TRUE(correr(c.comando, QString::fromLatin1(c.tipo)));
        EXPECT_FALSE(f->isHidden());
        EXPECT_TRUE(texts.isEmpty()) << shown();
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
        EXPECT_EQ(f->Documento->TipoDoc(), QString::fromLatin1(c.tipo));
        EXPECT_EQ(f->HelpContext, c.acesso);
        f->close();
        ASSERT_TRUE(f->isHidden());

        // No type of the category the user may issue: no window.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_EMISSAO = 0 WHERE TIPO_DOC = %1;").arg(c.categoria));
        // Clearing the flag makes the next command open the editor's files again. Otherwise it
        // would go on with the types read before DOC_EMISSAO was changed.
        f->FilesOpened = false;
        texts.clear();
        correr(c.comando);
        EXPECT_TRUE(f->isHidden());
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_EMISSAO = 1 WHERE TIPO_DOC = %1;").arg(c.categoria));
    }
}

TEST_F(MovStocksFormTest, ANewWorksDocumentTakesTheChoosersWarehouseAndItsWorksCustomer) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    FibDataSet* m = f->Tabelas->Master;
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    // A works document has no warehouse in its header. Each line has its own, taken from the
    // chooser above the lines.
    EXPECT_TRUE(m->value("ARMAZEM_ID").isNull());
    EXPECT_EQ(f->cbArmazemLinhas->value().toInt(), 1);
    // New lines take the chooser's warehouse, also after the user picks another.
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A1"), 1}}));
    EXPECT_EQ(f->Tabelas->MemLinhas->value(QStringLiteral("Armazem")).toInt(), 1);
    // Setting the value from code is not the user's pick; the signal on the next line stands for
    // it, so the test sends both.
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A2"), 1}}));
    EXPECT_EQ(f->Tabelas->MemLinhas->value(QStringLiteral("Armazem")).toInt(), 2);

    const QString titulo = QString::fromUtf8("DOCUMENTOS DE MOVIMENTOS DE STOCKS (OBRAS) - ");
    const struct {
        const char* campo;
        QVariant valor;
        QVariant entidade;
        QString legenda;
    } casos[] = {
        {"ENTIDADE_ID", 11, 11, QStringLiteral("Cliente")},
        // The works' customer replaces the entity; a works without one leaves none; an
        // inactive entity is said and not kept.
        {"OBRA_ID", 7, 12, QStringLiteral("Dono da obra")},
        {"OBRA_ID", 8, QVariant(), QString::fromUtf8("ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!")},
        {"ENTIDADE_ID", 14, QVariant(), QStringLiteral("ENTIDADE INACTIVA!")},
    };
    // The cases run on the same header and each starts from what the one before left. Entity 11 is
    // replaced by 12 through works 7, works 8 then clears it, and the inactive 14 is put in but
    // not kept.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.legenda.toStdString());
        m->setValue(c.campo, c.valor);
        // Compared as text, so that a field without an entity and an empty QVariant both read as
        // "".
        EXPECT_EQ(m->value("ENTIDADE_ID").toString(), c.entidade.toString());
        EXPECT_EQ(f->lblEntidadeNome->text().trimmed(), c.legenda);
        EXPECT_EQ(f->windowTitle(), titulo + c.legenda);
    }
    // Refusing the inactive entity leaves the works alone: works 8 is still in the header.
    EXPECT_EQ(f->lblObraNome->text().trimmed(), QString::fromUtf8("Armazém novo"));

    // A works on a suppliers' header brings its customer and the customers' side.
    m->setValue("DESTINO", 1);
    // The suppliers' side starts without an entity, so the customer found after works 7 is set can
    // come only from the works.
    EXPECT_TRUE(m->value("ENTIDADE_ID").isNull());
    m->setValue("OBRA_ID", 7);
    EXPECT_EQ(m->value("DESTINO").toInt(), 0);
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 12);
    EXPECT_EQ(f->lblEntidadeNome->text().trimmed(), QStringLiteral("Dono da obra"));
}

TEST_F(MovStocksFormTest, F7StoresOpenF8ClosesAndPostsStockAndWorks) {
    TMovStocksObrasForm* f = obras();
    // These three queries follow a document through its postings: the stock movements, the balance
    // in warehouse 1 and the works' movements.
    const QString movimentos = QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE TIPO_DOC = 'MSO'");
    const QString stock =
        QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1");
    const QString obra = QStringLiteral("SELECT OBRA_ID, VALOR FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 16");

    // A plain save of a document of total 0 passes; closing it is refused.
    QTest::keyClick(f, Qt::Key_F7);
    // F7 needs no lines: a document at zero is stored as number 1 in state 0. The check on the
    // total belongs to closing.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, ESTADO") + doc), QStringList{"1|0"});
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    QTest::keyClick(f, Qt::Key_F8);
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(titles[0], QStringLiteral("Irregularidades no Documento"));
    EXPECT_EQ(texts[0], QString::fromUtf8("Existem as seguintes irregularidades:\n\n"
                                          "- Não pode fazer este documento com valor igual a zero!"));
    // The refused closing leaves the stored document open, so it can be completed and closed
    // below.
    EXPECT_EQ(linhas(QStringLiteral("SELECT ESTADO") + doc), QStringList{"0"});

    // Lines of 30.00, saved: still nothing posted.
    texts.clear();
    // The lines go into the document already stored, so the save that follows updates number 1 and
    // makes no second one.
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Open, 10 x 3.00 = 30, works 7, and customer 12 brought by the works.
    EXPECT_EQ(linhas(QStringLiteral("SELECT ESTADO, TOTAL, OBRA_ID, ENTIDADE_ID") + doc),
              QStringList{"0|30|7|12"});
    EXPECT_EQ(contar(movimentos), 0);
    EXPECT_EQ(linhas(obra), QStringList());

    // Closed: stock out of warehouse 1 and one works movement of the total; a new one follows.
    QTest::keyClick(f, Qt::Key_F8);
    // No message may appear: the postings run within F8, and a failure in them would be shown.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, ESTADO") + doc), QStringList{"1|1"});
    EXPECT_TRUE(f->UltimosLancamentos().Completo());
    // 100 less the 10 of the line.
    EXPECT_EQ(contar(stock), 90);
    EXPECT_EQ(linhas(obra), QStringList{"7|30"});
    // DOC_FNA is not set for the type yet, so once the document is closed the editor goes on to a
    // new one.
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));

    // With DOC_FNA the closed document stays, read-only; without DOC_LANCA_OBRAS no works row.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1, DOC_LANCA_OBRAS = 0 WHERE CODIGO = 'MSO';"));
    // The flags were changed behind the open editor, which has to read its types again before it
    // can follow them.
    ASSERT_NO_FATAL_FAILURE(relerTipos(f, QStringLiteral("MSO")));
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 2);
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    // Posting stays within reach on a closed document, as that is how a failed posting is
    // completed.
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());
    // 90 less another 10. The works still have only the row of document 1, since the type no
    // longer posts to them.
    EXPECT_EQ(contar(stock), 80);
    EXPECT_EQ(linhas(obra), QStringList{"7|30"});
}

TEST_F(MovStocksFormTest, AFailedPostingIsShownAndLancarEmStocksCompletesItOnce) {
    // The trigger makes each update of STOCK_ARMAZENS fail, which breaks the posting but not the
    // closing of the document. DOC_FNA keeps the closed document on screen so that its button can
    // be used afterwards. SET TERM is needed because the trigger's body has semicolons of its own.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO IN ('MSO', 'DMO');\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS BEFORE UPDATE AS BEGIN "
                        "EXCEPTION E_SEM_ARMAZEM; END^\n"
                        "SET TERM ; ^\n"));
    TMovStocksObrasForm* f = obras();
    const QString stock =
        QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1");
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    f->FecharDocumento();
    // Closing and posting stand apart: the document ends up FECHADO although the posting failed,
    // and the user is told. The balance is still 100, so no part of the posting was left behind.
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Ocorreu um erro ao lançar o documento em stocks.")))
        << shown();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_FALSE(f->UltimosLancamentos().Completo());
    EXPECT_EQ(contar(stock), 100);

    // With the trigger gone the same button completes the posting: 100 - 10 = 90. The second press
    // finds it posted and takes nothing more.
    exec(QStringLiteral("DROP TRIGGER T_FALHA;"));
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(stock), 90);
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento já está lançado em stocks!")});
    EXPECT_EQ(contar(stock), 90);

    // A type that moves no stock says so.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET TIPO_STK = 0 WHERE CODIGO = 'DMO';"));
    // Same window, another type: `f` remains the editor in use and now makes DMO documents.
    ASSERT_TRUE(correr("MovStocksObras", QStringLiteral("DMO")));
    ASSERT_EQ(f->Documento->TipoDoc(), QStringLiteral("DMO"));
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    texts.clear();
    f->FecharDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    // Unlike a document already posted, this one has nothing to post at all, and the message tells
    // the two apart.
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento não movimenta stocks!")});
}

TEST_F(MovStocksFormTest, ADocumentOpenInAnotherSessionIsReadOnlyAtOnceAndF7DoesNotWait) {
    TMovStocksObrasForm* f = obras();
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    // Saving keeps the document in edit and the editor holds its row locked, which is what the
    // rest of the test leans on.
    f->GuardarDocumento();
    ASSERT_TRUE(f->DocumentoBloqueado()) << shown();
    const int id = contar(QStringLiteral("SELECT ID") + doc);
    // Plays the other session. It returns the transaction that holds the row, or null if someone
    // else has it. The lock lasts as long as the transaction does, so the caller keeps the pointer
    // for as long as the document should be in use. With noWait a taken row fails at once, where a
    // waiting transaction would hang the test.
    auto bloquearNaOutra = [&]() -> std::unique_ptr<db::Transaction> {
        auto tr = std::make_unique<db::Transaction>(db(), db::TransactionOptions::noWait());
        try {
            db::Query q(*tr, QStringLiteral("SELECT ID FROM DOC_STOCKS WHERE ID = :ID WITH LOCK"));
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
            // Firebird locks the row as it is fetched, so the query must be read and not only
            // executed.
            q.next();
            return tr;
        } catch (const db::DbError&) {
            tr->rollback();
            return nullptr;
        }
    };
    // Proves that the editor's lock is real in the database and not just a flag of the form.
    EXPECT_FALSE(bloquearNaOutra());
    f->Tabelas->Master->setValue("OBS1", QStringLiteral("guardado"));
    // The count of waits is taken before and after F7. The editor holds a lock on the row it is
    // about to write; if the save went through another transaction it would wait for itself, and
    // the count would rise.
    const qint64 esperas = kvtest::recordLockWaits(dm->WorkDatabase());
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(kvtest::recordLockWaits(dm->WorkDatabase()), esperas);
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBS1") + doc).toString(), QStringLiteral("guardado"));
    // The lock has to outlast the save, or another session could take the document while it is
    // still being edited here.
    EXPECT_TRUE(f->DocumentoBloqueado());

    // Moving to a new document lets the stored one go, so the other session can lock it now.
    f->NovoDocumento();
    auto alheio = bloquearNaOutra();
    ASSERT_TRUE(alheio);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("MSO"), QStringLiteral("A"), 1, kAnoMs));
    // The document is still shown, with the state text saying it is in use, but with no way to
    // edit or save it.
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    // Frees the row before the fixture closes the company.
    alheio->rollback();
}

TEST_F(MovStocksFormTest, ADocumentWhoseLinesCannotBeReadIsOnlyShownNeverHeldOrSaved) {
    TMovStocksObrasForm* f = obras();
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    f->GuardarDocumento();
    // The stored line is counted first, to have something to compare with after the failed read.
    ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS_LINHAS WHERE TIPO_DOC = 'MSO' AND SERIE = 'A'")),
              1);
    f->NovoDocumento();
    // The lines' read breaks off: saving what was read would write over the stored lines.
    const int falha = f->Tabelas->Linhas->afterOpen.add([](DataSet&) { throw std::runtime_error("linhas"); });
    texts.clear();
    // ShowDoc still answers true, as the header could be read and is shown. What the failure takes
    // away is the lock and the editing.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("MSO"), QStringLiteral("A"), 1, kAnoMs));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ocorreu um erro ao mover de registo!"))) << shown();
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_FALSE(f->DocumentoBloqueado());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    // The key goes round the disabled button, so the save itself has to refuse. Had it gone
    // through with the lines missing, the stored line would be gone and the count would not be 1.
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS_LINHAS WHERE TIPO_DOC = 'MSO' AND SERIE = 'A'")),
              1);

    // Read whole again, it is held and edited as before.
    f->Tabelas->Linhas->afterOpen.remove(falha);
    // With the failing handler removed, the same call reads the lines and gives back both the lock
    // and the editing: the refusal belonged to that one reading and is not kept.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("MSO"), QStringLiteral("A"), 1, kAnoMs));
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_TRUE(f->DocumentoBloqueado());
    EXPECT_TRUE(f->SaveButton->isEnabled());
}

TEST_F(MovStocksFormTest, OutputSavesFirstAndMailsTheDocumentsOwnEntity) {
    TMovStocksObrasForm* f = obras();
    // F9 on an open document: closed and posted, then printed with the stock kind.
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    // Stored and still open, so that closing it is F9's own work.
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    // One key runs the whole chain: close, post to stock, print. State 1 and a balance of 90 show
    // that the first two took place.
    QTest::keyClick(f, Qt::Key_F9);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
    EXPECT_EQ(pedidos[0].tipo, 15);
    EXPECT_EQ(pedidos[0].chave.Numero, 1);
    EXPECT_EQ(linhas(QStringLiteral("SELECT ESTADO") + doc), QStringList{"1"});
    EXPECT_EQ(
        contar(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1")),
        90);
    pedidos.clear();

    // PRINT_NAO_FECHA: saved, printed, still open and in edit.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = 1, DOC_FNA = 1 WHERE CODIGO = 'MSO';"));
    ASSERT_NO_FATAL_FAILURE(relerTipos(f, QStringLiteral("MSO")));
    // This becomes document 2, and the query below asks for it by number, as document 1 is closed
    // already.
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    // With PRINT_NAO_FECHA the print saves but does not close: state 0, and the editor still in
    // edit.
    f->ImprimirDocumento();
    ASSERT_EQ(pedidos.size(), 1) << shown();
    EXPECT_EQ(linhas(QStringLiteral("SELECT ESTADO") + doc + QStringLiteral(" AND NUMERO = 2")),
              QStringList{"0"});
    EXPECT_TRUE(f->EmEdicao());

    // E-mail: to the document's customer though the entity list stands on another.
    ASSERT_TRUE(f->Documento->LocateEntidade(QVariant(11)));
    // The entity list has been moved to customer 11 while the header has 12. An address read from
    // the list's current row would send the document to the wrong customer.
    f->EmailDocumento();
    ASSERT_EQ(emails.size(), 1) << shown();
    EXPECT_EQ(emails[0].to, QStringLiteral("dono@obra.pt"));
    EXPECT_EQ(emails[0].subject, QString::fromUtf8("Envio de documento SAÍDA DE MATERIAL PARA OBRA"));
    EXPECT_EQ(emails[0].files, pdfGerado);
    // An empty path from the handler counts as no PDF, and the user is told where to look.
    pdfGerado.clear();
    texts.clear();
    f->ImprimirPDFDocumento();
    EXPECT_EQ(texts, QStringList{"O ficheiro PDF não foi gerado. Verifique as configurações do documento."});
}

TEST_F(MovStocksFormTest, NotesNeedAStoredDocumentAndTheEditorsOwnRights) {
    TMovStocksArmzForm* f = armazens();
    ASSERT_TRUE(f);
    // The notes tab is hidden while the document is new. The link to the notes is switched on by
    // hand below to reach the insert action all the same.
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)));
    f->Tabelas->LigacaoNotas->SetActive(true);
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Insert)->trigger();
    EXPECT_EQ(texts.value(0), QStringLiteral("Guarde o documento primeiro!!")) << shown();

    // A transfer without lines can be saved open, which is enough for the notes to have a stored
    // document to belong to.
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    FibDataSet* notas = f->Tabelas->Notas;
    ASSERT_TRUE(notas->active());
    notas->append();
    notas->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Levar no camião"));
    notas->post();
    // The count comes from another transaction, so posting the note has committed it without a
    // further save of the document.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS_NOTAS")), 1);

    // The reply to the next question. With No the note stays, and the only text shown is the
    // question.
    answer = kv::AnswerNo;
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Delete)->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS_NOTAS")), 1);

    // The transfers' own key decides: the works editor's right does not help.
    grant(kUserId, 30550, QStringLiteral("ACEDE = 1, ELIMINA = 0"));
    // The works editor's right is given in full on purpose: if the wrong key were asked, the
    // deletion would pass. The answer is set to Yes so that only the right can stop it.
    grant(kUserId, 30560, kAllRights);
    answer = kv::AnswerYes;
    texts.clear();
    f->NotasActions->action(kv::ui::TDataSetActions::Delete)->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS_NOTAS")), 1);
}

TEST_F(MovStocksFormTest, ASecondUserFindsTheFirstUsersSettingsWritten) {
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    exec(dm->MainDatabase(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME, CHAVE, GRUPO, ACESSO_TOTAL) "
                                            "VALUES (51, 'EVA', '', 1, 0);"));
    // The two editors share their base, so the file name of the lines' grid has to differ or one
    // would overwrite the other's layout.
    EXPECT_TRUE(f->GetLinhasGridIniFile(kUserId).endsWith(QStringLiteral("_MSOLinhasGrid.ini")));
    EXPECT_TRUE(
        GetMovStocksArmzForm()->GetLinhasGridIniFile(kUserId).endsWith(QStringLiteral("_MSALinhasGrid.ini")));
    QFont letra = f->LinhasGridView->font();
    // 15 points is set on the grid only and is not saved here. It reaches the first user's file
    // when the second one opens the editor.
    letra.setPointSize(15);
    f->LinhasGridView->setFont(letra);

    // The user changes while the window lives on. Execute then has to write what the window still
    // holds for the first user before it loads the settings of the second.
    logIn(51, QStringLiteral("EVA"), false);
    grant(51, 30560, kAllRights);
    ASSERT_TRUE(f->Execute(QStringLiteral("MSO")));
    // Read from the first user's own file; the section is the editor's access number.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId))
                  .ReadString(QStringLiteral("30560"), QStringLiteral("TipoDoc")),
              QStringLiteral("MSO"));
    QFont guardada;
    kv::LoadFontFromIni(dm->GetUserIniFile(kUserId), QStringLiteral("30560"), guardada);
    EXPECT_EQ(guardada.pointSize(), 15);
    EXPECT_TRUE(QFile::exists(f->GetLinhasGridIniFile(kUserId)));
    // The second user has no stored font and must not be left with the first one's.
    EXPECT_NE(f->LinhasGridView->font().pointSize(), 15);
}

// "Rúbrica:" is the heading tree with its "X": a sub-heading chosen is stored as its code.
TEST_F(MovStocksFormTest, TheRubricIsATreeAndASubHeadingChosenIsStored) {
    // The code gives the place in the tree: 01.01 comes under 01, hence one top item with one
    // child.
    exec(QStringLiteral(
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Estrutura', 'Estrutura');\n"
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Betão', 'Estrutura - "
        "Betão');\n"));
    TMovStocksObrasForm* f = obras();
    ASSERT_TRUE(f);
    FibDataSet* m = f->Tabelas->Master;
    auto* rubrica = f->findChild<TTreePopupField*>(QStringLiteral("RubricaField"));
    ASSERT_TRUE(rubrica);
    QTreeWidget* arvore = rubrica->Tree();
    ASSERT_EQ(arvore->topLevelItemCount(), 1);
    ASSERT_EQ(arvore->topLevelItem(0)->childCount(), 1);
    // The choice is made as the popup closes: moving in the tree alone is not checked to store
    // anything, and the field is read after ClosePopup.
    rubrica->Popup();
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(0));
    rubrica->ClosePopup();
    EXPECT_EQ(m->value("RUBRICA_ID").toString(), QStringLiteral("01.01"));
    // The box shows the full text with the parent's name, while the field keeps only the code.
    EXPECT_EQ(rubrica->Box()->text(), QString::fromUtf8("Estrutura - Betão"));
    auto* x = f->findChild<QToolButton*>(QStringLiteral("btnLimparRubrica"));
    ASSERT_TRUE(x);
    x->click();
    // The "X" leaves NULL in the field, not an empty code.
    EXPECT_TRUE(m->value("RUBRICA_ID").isNull());
    // Chosen again after the clearing, so that the saved document has a sub-heading to show.
    rubrica->Popup();
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(0));
    rubrica->ClosePopup();
    ASSERT_NO_FATAL_FAILURE(trinta(f));
    f->GuardarDocumento();
    EXPECT_EQ(linhas(QStringLiteral("SELECT RUBRICA_ID") + doc), QStringList{QStringLiteral("01.01")})
        << shown();
}

TEST_F(MovStocksFormTest, ATransferLeavesFromTheTypesOrTheCurrentWarehouseAndNeverStoresAWorks) {
    // Choosing the document's warehouse takes a flag on the type, DOC_PSA, and one on the user,
    // DOC_PAA. Both are set before the editor opens, so it reads them at once. Users are kept in
    // the main database, not in the company's.
    exec(QStringLiteral("INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Loja');\n"
                        "UPDATE TAB_TIPODOC SET DOC_PSA = 1 WHERE CODIGO = 'TRA';"));
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_PAA = 1 WHERE USER_ID = %1;").arg(kUserId));
    TMovStocksArmzForm* f = armazens();
    ASSERT_TRUE(f);
    FibDataSet* m = f->Tabelas->Master;
    EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), 1);
    EXPECT_EQ(f->lblArmazemNome->text().trimmed(), QString::fromUtf8("ARMAZÉM PRINCIPAL"));
    // The program's current warehouse wins over the type's.
    dm->Armazem = 2;
    // The current warehouse is taken when a document is started, so a new one is needed to see the
    // change from 1 to 2.
    f->NovoDocumento();
    EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), 2);
    EXPECT_EQ(f->lblArmazemNome->text().trimmed(), QStringLiteral("Estaleiro"));

    // The buttons walk the warehouses in ID order.
    const struct { int botao, armazem; } passos[] = {{3, 3}, {1, 2}, {0, 1}, {1, 1}, {2, 2}, {2, 3}, {2, 3}};
    // Button 0 goes to the first warehouse, 1 to the previous, 2 to the next and 3 to the last.
    // From 2 the clicks give 3, 2, 1, 1, 2, 3, 3: going back from the first or on from the last
    // stays put.
    for (const auto& p : passos) {
        f->btnArmazem[p.botao]->click();
        EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), p.armazem) << p.botao;
    }
    EXPECT_EQ(f->lblArmazemNome->text().trimmed(), QStringLiteral("Loja"));
    // F4 in the field picks a warehouse, never a works.
    kvtest::onModal<TTabelasSimpleSearchForm>([](TTabelasSimpleSearchForm* w) {
        // Row 1 is the second warehouse, Estaleiro. The double-click's method is called directly,
        // which also closes the dialog so that the key press below can return.
        QTableView* v = w->TabelasGrid->view();
        v->setCurrentIndex(v->model()->index(1, 0));
        w->TabelasGridDblClick();
    });
    QTest::keyClick(f->edArmazem, Qt::Key_F4);
    EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), 2);
    EXPECT_EQ(f->lblArmazemNome->text().trimmed(), QStringLiteral("Estaleiro"));

    // A works set through the fields is never stored; closing with tracked transfers
    // takes the goods out of the origin and leaves the destination as it was.
    exec(QStringLiteral("UPDATE TAB_GERAL SET STOCK_TA_USA_ESTADOS = 1;\n"
                        "UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'TRA';"));
    // Whether transfers are tracked is read from the editor's open copy of the settings, so it has
    // to be opened again before closing the document.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f, QStringLiteral("TRA")));
    f->NovoDocumento();
    // The current warehouse is still 2, so the origin is set to 1 by hand to differ from the
    // destination.
    m->setValue("ARMAZEM_ID", 1);
    m->setValue("OBRA_ID", 7);
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A1"), 10}}));
    f->FecharDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    // COALESCE turns the missing works into -1: the works 7 set above did not reach the table.
    EXPECT_EQ(linhas(QStringLiteral(
                  "SELECT ARMAZEM_ID, COALESCE(OBRA_ID, -1), ESTADO FROM DOC_STOCKS WHERE TIPO_DOC = 'TRA'")),
              QStringList{"1|-1|1"});
    // Warehouse 0 is left out because it carries the total of all warehouses. Warehouse 2 has no
    // row: the goods have left 1, 100 - 10 = 90, and are not in the destination yet.
    EXPECT_EQ(linhas(QStringLiteral(
                  "SELECT ARMAZEM_ID, STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID > 0 "
                  "ORDER BY ARMAZEM_ID")),
              QStringList{"1|90"});

    // Without the right to choose the document's warehouse the buttons do nothing.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_PAA = 0 WHERE USER_ID = %1;").arg(kUserId));
    // Users and types are both read again, as the editor weighs the two flags from its own copies.
    f->Tabelas->Users->close();
    f->Tabelas->Users->open();
    ASSERT_NO_FATAL_FAILURE(relerTipos(f, QStringLiteral("TRA")));
    f->NovoDocumento();
    const int antes = m->value("ARMAZEM_ID").toInt();
    EXPECT_FALSE(f->btnArmazem[3]->isEnabled());
    // Called directly, past the disabled button: the method has to check the right by itself.
    f->NavegarArmazens(3);
    EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), antes);
    EXPECT_TRUE(f->edArmazem->isReadOnly());
}

// Through the keys: a new transfer leaves from the type's warehouse and its first line has
// no destination; A1 x 5 and F8 store nothing and say why, and so does a line sent to the
// warehouse it leaves from. Sent to warehouse 2 (the ribbon's chooser), F8 closes it and
// the goods move.
TEST_F(MovStocksFormTest, ATransferWithItsDefaultWarehousesIsRefusedAtF8AndOneElsewhereMovesTheGoods) {
    TMovStocksArmzForm* f = armazens();
    ASSERT_TRUE(f);
    MemTable* l = f->Tabelas->MemLinhas;
    EXPECT_EQ(f->Tabelas->Master->value("ARMAZEM_ID").toInt(), 1);
    f->LinhasGridView->setFocus();
    // Down in the empty grid opens the first line for insertion, as a user would start one.
    QTest::keyClick(f->LinhasGridView->view(), Qt::Key_Down);
    ASSERT_EQ(l->state(), DataSetState::Insert);
    // The works editor gives a new line the chooser's warehouse. Here the line says where the
    // goods go, so it starts with none rather than with the one they leave from.
    EXPECT_TRUE(l->value("Armazem").isNull());
    // Types a value in a cell: F2 opens the editor, Ctrl+A makes the text replace what is there
    // and Return stores it. A failed assertion only leaves the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    const auto escrever = [f](const char* campo, const QString& texto) {
        f->LinhasGridView->setFocus();
        f->LinhasGridView->focusField(QString::fromLatin1(campo));
        QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F2);
        QWidget* editor = f->LinhasGridView->currentEditor();
        ASSERT_TRUE(editor) << campo;
        // Some cell editors are composite and have the line edit inside them. The keys must go to
        // that inner box.
        QWidget* alvo = editor->findChild<QLineEdit*>() ? editor->findChild<QLineEdit*>() : editor;
        QTest::keyClick(alvo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(alvo, texto);
        QTest::keyClick(alvo, Qt::Key_Return);
    };
    const QString transferencias = QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS WHERE TIPO_DOC = 'TRA'");
    ASSERT_NO_FATAL_FAILURE(escrever("Codigo", QStringLiteral("A1")));
    ASSERT_NO_FATAL_FAILURE(escrever("Qtd", QStringLiteral("5")));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    // Looked for within the texts, since other complaints about the same document may come with
    // it.
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QString::fromUtf8(TRegrasLinhasStock::kSemArmazem)))
        << shown();
    // The refusal comes before anything is written: not even the header is stored, and the editor
    // still says NOVO.
    EXPECT_EQ(contar(transferencias), 0);
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));

    // To where it leaves from: refused as typed.
    texts.clear();
    // The line may already have been posted when F8 tried to close, and a value can be set only
    // while it is in edit.
    if (!l->isEditing()) l->edit();
    l->setValue("Armazem", 1);
    // Abort stops the post once the message is shown, so the line is still being edited and has to
    // be cancelled.
    EXPECT_THROW(l->post(), kv::Abort);
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("O armazém de destino tem de ser diferente do de origem.")});
    l->cancel();
    EXPECT_EQ(contar(transferencias), 0);

    // Elsewhere: closed, the goods moved.
    f->cbArmazemLinhas->setValue(2);
    emit f->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A1"), 5}}));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(transferencias), 1);
    // Tracking is not switched on in this test, so both sides move in one go: 100 - 5 = 95 in
    // warehouse 1 and 5 in warehouse 2. The total in warehouse 0 is unchanged at 100.
    EXPECT_EQ(
        linhas(QStringLiteral("SELECT ARMAZEM_ID, STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' ORDER BY "
                              "ARMAZEM_ID")),
        (QStringList{"0|100", "1|95", "2|5"}));
}

// ---------------------------------------------------------------- delivery states

// Closed transfers made in the editor: 10 of A1 from warehouse 1 to the line's warehouse.
struct EstadosDocStocksTest : MovStocksFormTest {
    // The company's settings are changed before a test opens an editor, so the editors read them
    // at their first opening. DOC_FNA matters most: it keeps the closed document on screen, where
    // transferencia() reads its number.
    void SetUp() override {
        MovStocksFormTest::SetUp();
        // The name written beside each state, as in EXPEDIDO_POR.
        dm->SetUserName(QStringLiteral("RUI"));
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO IN ('TRA', 'MSO');\n"
                            "UPDATE TAB_GERAL SET STOCK_TA_USA_ESTADOS = 1, TA_EDITA_ESTADOS = 1;"));
    }
    // A closed transfer to `destino`; its key.
    TChaveDocStocks transferencia(int destino, double qtd = 10, int origem = 1) {
        // Goes through the editor and not through SQL, so that the transfer has its bar code and
        // its departure posted as in use.
        TMovStocksArmzForm* t = armazens();
        t->NovoDocumento();
        t->Tabelas->Master->setValue("ARMAZEM_ID", origem);
        // The line names where its goods go.
        MemTable* l = t->Tabelas->MemLinhas;
        // NovoDocumento may have opened a blank line already; appending then would leave an empty
        // one before it.
        if (!(l->state() == DataSetState::Insert)) l->append();
        EXPECT_TRUE(t->ProdutoChanged(QStringLiteral("A1"), false));
        l->setValue(QStringLiteral("Qtd"), qtd);
        l->setValue(QStringLiteral("Preco"), 3.0);
        // Set after the article, directly on the line, so the chooser above the grid plays no
        // part.
        l->setValue(QStringLiteral("Armazem"), destino);
        l->post();
        texts.clear();
        t->FecharDocumento();
        EXPECT_EQ(estado(t), QStringLiteral("FECHADO")) << shown();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        // The number is given when the document is stored, so it is read from the closed document
        // still shown.
        return {QStringLiteral("TRA"), QStringLiteral("A"), t->Tabelas->Master->value("NUMERO").toInt(),
                kAnoMs};
    }
    // Series and year are left out of the condition: these tests issue in series A of one year, so
    // type and number are enough.
    QString codigo(const TChaveDocStocks& k) {
        return workValue(
                   QStringLiteral("SELECT BARCODE FROM DOC_STOCKS WHERE TIPO_DOC = '%1' AND NUMERO = %2")
                       .arg(k.Tipo)
                       .arg(k.Numero))
            .toString();
    }
    // The sum gives 0 for a warehouse that has no row yet, as the destination of goods still in
    // transit.
    int stock(int armazem) {
        return contar(
            QStringLiteral("SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND "
                           "ARMAZEM_ID = %1")
                .arg(armazem));
    }
};

TEST_F(EstadosDocStocksTest, ConfirmingATrackedTransferBringsItsGoodsInOnce) {
    const TChaveDocStocks k = transferencia(2);
    // The goods have left warehouse 1 and are in neither: 90 and 0. The arrival waits for the
    // confirmation.
    EXPECT_EQ(stock(1), 90);
    EXPECT_EQ(stock(2), 0);
    // `chegada` is whether that very call posted the arrival and `armazem2` the balance after it.
    // Expediting moves nothing, the first confirmation brings the 10, and the second stores
    // without posting again.
    const struct {
        const char* what;
        TTipoDocStocksEstados estados;
        bool chegada;
        int armazem2;
    } passos[] = {
        {"expedited", tdseEXPEDIDO, false, 0},
        {"confirmed without reception or check", tdseCONFIRMADO, true, 10},
        {"confirmed again", tdseCONFIRMADO, false, 10},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.what);
        const TResultadoEstados r = GravarEstadosDocStocks(*dm, k, p.estados);
        ASSERT_TRUE(r.Gravado) << r.Erro.toStdString();
        EXPECT_EQ(r.Chegada, p.chegada);
        EXPECT_EQ(stock(2), p.armazem2);
    }
    // Reception stays 0: confirming does not fill in the steps that were skipped.
    EXPECT_EQ(
        linhas(QStringLiteral("SELECT EXPEDIDO, EXPEDIDO_POR, RECEBIDO, CONFIRMADO, CONFIRMADO_POR FROM "
                              "DOC_STOCKS_ESTADOS")),
        QStringList{"1|RUI|0|1|RUI"});

    // Nothing arrives for a works document, nor for a transfer closed while the company
    // did not track transfers (it went in one go).
    MovStocksFormTest::trinta(obras());
    // Running the command again keeps the document filled in the line above, so this closes it as
    // MSO number 1.
    obras()->FecharDocumento();
    const TChaveDocStocks mso{QStringLiteral("MSO"), QStringLiteral("A"), 1, kAnoMs};
    ASSERT_TRUE(GravarEstadosDocStocks(*dm, mso, tdseEXPEDIDO | tdseCONFIRMADO).Gravado);
    EXPECT_FALSE(GravarEstadosDocStocks(*dm, mso, tdseCONFIRMADO).Chegada);
    exec(QStringLiteral("UPDATE TAB_GERAL SET STOCK_TA_USA_ESTADOS = 0;"));
    // The transfer editor is open already and holds the settings it read before, so they are
    // opened again for the next transfer to be closed untracked.
    GetMovStocksArmzForm()->Tabelas->CfgGeral->close();
    GetMovStocksArmzForm()->Tabelas->CfgGeral->open();
    const TChaveDocStocks emUmaVez = transferencia(2, 5);
    // 10 from the confirmed transfer and 5 that went in at closing. Confirming the second one must
    // leave 15, or its goods would be counted twice.
    EXPECT_EQ(stock(2), 15);
    const TResultadoEstados r = GravarEstadosDocStocks(*dm, emUmaVez, tdseEXPEDIDO | tdseCONFIRMADO);
    ASSERT_TRUE(r.Gravado) << r.Erro.toStdString();
    EXPECT_FALSE(r.Chegada);
    EXPECT_EQ(stock(2), 15);
}

// "Editar Estados" on the closed transfer shown: the first confirmation brings the goods
// in, a second run of the dialog changes nothing.
TEST_F(EstadosDocStocksTest, EditarEstadosConfirmsTheTransferShown) {
    transferencia(2);
    TMovStocksArmzForm* t = GetMovStocksArmzForm();
    ASSERT_TRUE(t->btnEditarEstados->isEnabled());
    // The first run ticks the four states; the second finds them ticked and only presses OK. The
    // balance is 10 after both.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        kvtest::onModal<TDocStocksEstadosForm>([vez](TDocStocksEstadosForm* d) {
            // Ticked in order because each state enables the next one.
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(d->cbEstado[i]->isChecked(), vez == 1);
                if (vez == 0) d->cbEstado[i]->setChecked(true);
            }
            d->btnOk->click();
        });
        texts.clear();
        t->btnEditarEstados->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        EXPECT_EQ(stock(2), 10);
    }
}

// A confirmation stored without its arrival (a run ended between them) is listed as
// pending and the company opening brings the goods in, once.
TEST_F(EstadosDocStocksTest, APendingArrivalIsPostedAtOpeningOnce) {
    const TChaveDocStocks k = transferencia(2);
    // Written by SQL, past GravarEstadosDocStocks, which would have posted the arrival along with
    // the confirmation. This leaves the half-done state on purpose.
    exec(QStringLiteral(
             "INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, EXPEDIDO, RECEBIDO, VERIFICADO, "
             "CONFIRMADO) VALUES ('TRA', 'A', %1, %2, 1, 0, 0, 1);")
             .arg(k.Ano)
             .arg(k.Numero));
    const QString pendentes =
        QStringLiteral("SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR");
    // The view names the posting that is missing, here the arrival. The departure is not listed,
    // as closing has posted it.
    EXPECT_EQ(linhas(pendentes), QStringList{QStringLiteral("TRA|%1|CHEGADA").arg(k.Numero)});
    // Called directly in place of opening the company again. It returns one entry for each posting
    // it took on, with the error text empty when it went well.
    const QVector<TLancamentoPendente> feitos =
        LancarDocumentosPendentes(dm->WorkDatabase(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos[0].Erro.isEmpty()) << feitos[0].Erro.toStdString();
    EXPECT_EQ(stock(2), 10);
    EXPECT_EQ(linhas(pendentes), QStringList());
    // The second pass finds nothing left to do, so the goods are not brought in again.
    EXPECT_TRUE(LancarDocumentosPendentes(dm->WorkDatabase(), QStringLiteral("RUI")).isEmpty());
    EXPECT_EQ(stock(2), 10);
}

// Goods in transit arrive: a transfer that left while the company tracked transfers gets
// its arrival when it is confirmed after tracking was switched off, by the states or, when
// a confirmation was stored without it, by the opening's pass; nothing arrives twice.
TEST_F(EstadosDocStocksTest, GoodsInTransitArriveAfterTrackingIsSwitchedOff) {
    // Two transfers leave under tracking, 10 and 4: 100 - 14 = 86. The first will be confirmed by
    // the states, the second by the pending pass.
    const TChaveDocStocks k = transferencia(2);
    const TChaveDocStocks p = transferencia(2, 4);
    EXPECT_EQ(stock(1), 86);
    EXPECT_EQ(stock(2), 0);
    exec(QStringLiteral("UPDATE TAB_GERAL SET STOCK_TA_USA_ESTADOS = 0;"));
    // What decides is how the transfer left, not the setting now: its goods were taken out and not
    // put in, so the arrival is still due.
    const TResultadoEstados r = GravarEstadosDocStocks(*dm, k, tdseEXPEDIDO | tdseCONFIRMADO);
    ASSERT_TRUE(r.Gravado) << r.Erro.toStdString();
    EXPECT_TRUE(r.Chegada);
    EXPECT_EQ(stock(2), 10);

    exec(QStringLiteral(
             "INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, EXPEDIDO, RECEBIDO, VERIFICADO, "
             "CONFIRMADO) VALUES ('TRA', 'A', %1, %2, 1, 1, 1, 1);")
             .arg(p.Ano)
             .arg(p.Numero));
    const QString pendentes =
        QStringLiteral("SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR");
    EXPECT_EQ(linhas(pendentes), QStringList{QStringLiteral("TRA|%1|CHEGADA").arg(p.Numero)});
    const QVector<TLancamentoPendente> feitos =
        LancarDocumentosPendentes(dm->WorkDatabase(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos[0].Erro.isEmpty()) << feitos[0].Erro.toStdString();
    // 10 from the first transfer and 4 from the second. Confirming the first again, below, adds
    // nothing.
    EXPECT_EQ(stock(2), 14);
    EXPECT_EQ(linhas(pendentes), QStringList());
    EXPECT_FALSE(GravarEstadosDocStocks(*dm, k, tdseCONFIRMADO).Chegada);
    EXPECT_EQ(stock(2), 14);
    EXPECT_EQ(stock(1), 86);
}

TEST_F(EstadosDocStocksTest, TheBarCodeRefusalsAndTheWarehouseRule) {
    const TChaveDocStocks a = transferencia(2);
    const TChaveDocStocks b = transferencia(2, 1);
    TMovStocksArmzForm* t = armazens();
    t->NovoDocumento();
    // An open transfer without lines, to show that a document not yet closed is answered as not
    // found.
    t->GuardarDocumento();
    const TChaveDocStocks aberto{QStringLiteral("TRA"), QStringLiteral("A"),
                                 t->Tabelas->Master->value("NUMERO").toInt(), kAnoMs};
    ASSERT_EQ(estado(t), QStringLiteral("ABERTO")) << shown();
    QList<TChaveDocStocks> lista;
    // Stands for the window's list: the check asks it whether the document has been read already.
    const auto listado = [&lista](const TChaveDocStocks& k) { return lista.contains(k); };
    // The order of the cases matters, as stored states and `lista` carry over from one to the
    // next. `antes` runs just before the check and moves things on a step. An empty `recusa` means
    // the document is accepted.
    const struct {
        const char* what;
        const char* serie; // the program's current series
        std::function<void()> antes;
        QString codigo;
        TTipoDocStocksEstado aba;
        QString recusa;
    } casos[] = {
        {"unknown",
         "A",
         {},
         QStringLiteral("NAOEXISTE"),
         tdseEXPEDIDO,
         QStringLiteral("O documento não foi encontrado!")},
        {"open", "A", {}, codigo(aberto), tdseEXPEDIDO, QStringLiteral("O documento não foi encontrado!")},
        {"received in its own series",
         "A",
         {},
         codigo(a),
         tdseRECEBIDO,
         QStringLiteral("Este documento não é desta série!")},
        {"expedited", "A", {}, codigo(a), tdseEXPEDIDO, QString()},
        {"listed", "A", [&] { lista << a; }, codigo(a), tdseEXPEDIDO,
         QStringLiteral("Este documento já está adicionado!")},
        {"received while only listed for expedition",
         "B",
         {},
         codigo(a),
         tdseRECEBIDO,
         QStringLiteral("Este documento não tem estados definidos!")},
        {"expedited in another series",
         "B",
         {},
         codigo(a),
         tdseEXPEDIDO,
         QStringLiteral("Este documento não é desta série!")},
        {"received, not expedited", "B", [&] { GravarEstadosDocStocks(*dm, b, 0); }, codigo(b), tdseRECEBIDO,
         QStringLiteral("Este documento ainda não está marcado como expedido!")},
        {"expedited twice", "A", [&] { GravarEstadosDocStocks(*dm, a, tdseEXPEDIDO); }, codigo(a),
         tdseEXPEDIDO, QStringLiteral("Este documento já está marcado como expedido!")},
        {"received", "B", [&] { lista.clear(); }, codigo(a), tdseRECEBIDO, QString()},
        {"confirmed twice", "B", [&] { GravarEstadosDocStocks(*dm, a, tdseCONFIRMADO); }, codigo(a),
         tdseCONFIRMADO, QStringLiteral("Este documento já está marcado como confirmado!")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        // The current series tells which side the user is on: a transfer is expedited from its own
        // series, A, and received in another, so the same code passes or fails by this value.
        dm->SetSerie(QString::fromLatin1(c.serie));
        if (c.antes) c.antes();
        TDocPorCodigo doc;
        EXPECT_EQ(VerificarCodigoDocStocks(*dm, c.codigo, c.aba, listado, doc), c.recusa);
        if (c.recusa.isEmpty()) {
            // Both accepted cases read transfer a, and the key is filled in for the caller.
            EXPECT_EQ(doc.Chave, a);
        }
    }

    // The warehouse rule: a user in warehouse 1, a line going to 2.
    dm->SetSerie(QStringLiteral("A"));
    // The count is of lines whose goods go to a warehouse other than the user's. Transfer a has
    // one line, going to 2: a user in 1 gets 1, a user in 2 gets 0. Without a current warehouse
    // there is nothing to compare with, and the right to other warehouses lifts the rule.
    const struct {
        const char* what;
        QVariant armazem;
        bool direito;
        int linhas;
    } armazens[] = {{"in warehouse 1", 1, false, 1},
                    {"no current warehouse", QVariant(), false, 0},
                    {"in warehouse 2", 2, false, 0},
                    {"with the other-warehouse right", 1, true, 0}};
    for (const auto& c : armazens) {
        SCOPED_TRACE(c.what);
        dm->Armazem = c.armazem;
        // The right is made of flags on the type and on the user, so they are switched together.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_PSA = %1, DOC_PSMA = %1 WHERE CODIGO = 'TRA';")
                 .arg(c.direito));
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE USERS SET DOC_PAA = %1 WHERE USER_ID = %2;").arg(c.direito).arg(kUserId));
        EXPECT_EQ(LinhasArmazemIncorrecto(*dm, a), c.linhas);
    }
    EXPECT_EQ(TextoArmazemIncorrecto(1),
              QStringLiteral("Existem 1 linhas a movimentar o armazem incorrecto!"));
}

TEST_F(EstadosDocStocksTest, TheDialogTicksInOrderStampsAndChecksTheWarehouse) {
    const TChaveDocStocks k = transferencia(2);
    TMovStocksArmzForm* t = GetMovStocksArmzForm();
    EXPECT_TRUE(t->btnEditarEstados->isEnabled());
    // COALESCE shows a missing observation as "-", which sets it apart from an empty one.
    const QString row =
        QStringLiteral("SELECT EXPEDIDO, EXPEDIDO_POR, RECEBIDO, COALESCE(RECEBIDO_OBS, '-') FROM "
                       "DOC_STOCKS_ESTADOS");

    // Cancelled: nothing stored.
    TTipoDocStocksEstados depois = -1;
    // Only the first state can be ticked at the start. The tick is then cancelled, so the empty
    // table below shows that ticking alone stores nothing.
    kvtest::onModal<TDocStocksEstadosForm>([](TDocStocksEstadosForm* d) {
        EXPECT_FALSE(d->cbEstado[0]->isChecked());
        EXPECT_TRUE(d->cbEstado[0]->isEnabled());
        EXPECT_FALSE(d->cbEstado[1]->isEnabled());
        d->cbEstado[0]->setChecked(true);
        d->btnCancelar->click();
    });
    // `depois` began at -1, so the 0 can come only from Execute, which gives 0 when nothing was
    // stored.
    depois = EnsureDocStocksEstadosForm()->Execute(t->Documento);
    EXPECT_EQ(depois, 0);
    EXPECT_EQ(linhas(row), QStringList());

    // Expedited: stamped, and received at once enabled.
    kvtest::onModal<TDocStocksEstadosForm>([](TDocStocksEstadosForm* d) {
        // A ticked box locks itself and opens the next, so the states are taken in order within a
        // single run too. The observation can be written from the moment of the tick.
        d->cbEstado[0]->setChecked(true);
        EXPECT_FALSE(d->cbEstado[0]->isEnabled());
        EXPECT_TRUE(d->cbEstado[1]->isEnabled());
        EXPECT_FALSE(d->meObs[0]->isReadOnly());
        d->btnOk->click();
    });
    EXPECT_EQ(EnsureDocStocksEstadosForm()->Execute(t->Documento), tdseEXPEDIDO);
    EXPECT_EQ(linhas(row), QStringList{"1|RUI|0|-"});

    // Received by a user of another warehouse: refused, nothing stored.
    dm->Armazem = 1;
    // The goods go to warehouse 2 while the user is now in 1. The expedition above was stored with
    // no such check in the way.
    texts.clear();
    kvtest::onModal<TDocStocksEstadosForm>([](TDocStocksEstadosForm* d) {
        // The observation of a state stored earlier is closed to changes; only those ticked in
        // this run can be written.
        EXPECT_TRUE(d->meObs[0]->isReadOnly());
        d->cbEstado[1]->setChecked(true);
        EXPECT_TRUE(d->cbEstado[2]->isEnabled());
        d->meObs[1]->setPlainText(QStringLiteral("Tudo certo"));
        d->btnOk->click();
    });
    // A refusal gives 0, as a cancel does, and the stored row is as it was, without the
    // observation typed.
    EXPECT_EQ(EnsureDocStocksEstadosForm()->Execute(t->Documento), 0);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Existem 1 linhas a movimentar o armazem incorrecto!")});
    EXPECT_EQ(linhas(row), QStringList{"1|RUI|0|-"});
    // In the warehouse the goods go to: stored, with the observation.
    dm->Armazem = 2;
    kvtest::onModal<TDocStocksEstadosForm>([](TDocStocksEstadosForm* d) {
        d->cbEstado[1]->setChecked(true);
        d->meObs[1]->setPlainText(QStringLiteral("Tudo certo"));
        // The dialog has moved to the page of the state just ticked, reception.
        EXPECT_EQ(d->pcEstados->currentIndex(), 1);
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            QTest::qWait(30);
            d->grab().save(out + QStringLiteral("/estados-recepcao.png"));
        }
        d->btnOk->click();
    });
    // The value returned is the whole set of states, including the expedition stored in the
    // earlier run.
    EXPECT_EQ(EnsureDocStocksEstadosForm()->Execute(t->Documento), tdseEXPEDIDO | tdseRECEBIDO);
    EXPECT_EQ(linhas(row), QStringList{"1|RUI|1|Tudo certo"});
    Q_UNUSED(k);

    // "Editar Estados" needs the company's setting.
    exec(QStringLiteral("UPDATE TAB_GERAL SET TA_EDITA_ESTADOS = 0;"));
    t->Tabelas->CfgGeral->close();
    t->Tabelas->CfgGeral->open();
    // The button is worked out again here, from the settings just reopened.
    t->EnableDoc(1);
    EXPECT_FALSE(t->btnEditarEstados->isEnabled());
}

TEST_F(EstadosDocStocksTest, TheBarCodeWindowStoresWhatPassesAndKeepsTheRest) {
    // Gives warehouse 2 some stock of its own, as transfer b leaves from there. The total in
    // warehouse 0 is raised by the same 5 so that it goes on matching the sum.
    exec(QStringLiteral(
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES ('A1', 'A1', 2, 0, 0, 0, 5);\n"
        "UPDATE STOCK_ARMAZENS SET STOCK = STOCK + 5 WHERE CODIGO = 'A1' AND ARMAZEM_ID = 0;"));
    // a takes 10 from 1 to 2, b takes 1 from 2 to 1 and c takes 2 from 1 to 2. Only b is going to
    // the warehouse the user will be in.
    const TChaveDocStocks a = transferencia(2);
    const TChaveDocStocks b = transferencia(1, 1, 2);
    const TChaveDocStocks c = transferencia(2, 2);
    // b must be expedited already, or its reception would be refused below.
    ASSERT_TRUE(GravarEstadosDocStocks(*dm, b, tdseEXPEDIDO).Gravado);
    const QString ca = codigo(a), cb = codigo(b), cc = codigo(c);
    grant(kUserId, 30551, kAllRights);
    // A user in warehouse 1: a's goods go to 2, b's to 1.
    dm->Armazem = 1;
    const QString estados =
        QStringLiteral("SELECT NUMERO, EXPEDIDO, RECEBIDO, COALESCE(RECEBIDO_OBS, '-') FROM "
                       "DOC_STOCKS_ESTADOS ORDER BY NUMERO");
    // Works as a bar-code reader does: the code, then Return.
    const auto ler = [](TEditarDocStocksEstadosForm* w, const QString& c) {
        w->edCodigoBarras->setText(c);
        QTest::keyClick(w->edCodigoBarras, Qt::Key_Return);
    };
    // The whole session at the window runs in this handler, armed before the command opens it. The
    // command returns only once the window has closed.
    kvtest::onModal<TEditarDocStocksEstadosForm>([&](TEditarDocStocksEstadosForm* w) {
        // An unknown code stays in the box; a known one joins the list.
        ler(w, QStringLiteral("NAOEXISTE"));
        EXPECT_EQ(w->edCodigoBarras->text(), QStringLiteral("NAOEXISTE"));
        ler(w, ca);
        EXPECT_TRUE(w->edCodigoBarras->text().isEmpty());
        ler(w, cc);
        // Just a and c: the unknown code added nothing.
        EXPECT_EQ(w->Lista[0]->recordCount(), 2);
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->resize(1366, 600);
            QTest::qWait(30);
            w->grab().save(out + QStringLiteral("/estados-codigo-barras.png"));
        }
        // Another series' place receives: a is only listed for expedition, not stored.
        dm->SetSerie(QStringLiteral("B"));
        // Page 1 is reception, with its own list; the two read under expedition stay in list 0
        // until they are stored.
        w->tcEstados->setCurrentIndex(1);
        texts.clear();
        ler(w, ca);
        EXPECT_EQ(texts, QStringList{QStringLiteral("Este documento não tem estados definidos!")});
        // b received with an observation.
        ler(w, cb);
        ASSERT_EQ(w->Lista[1]->recordCount(), 1) << shown();
        // The observation belongs to the listed row and is stored with the state.
        w->Lista[1]->edit();
        w->Lista[1]->setValue(QStringLiteral("OBS"), QStringLiteral("Chegou"));
        w->Lista[1]->post();
        // The expedition whatever the warehouse; the reception in the goods' warehouse.
        EXPECT_TRUE(w->Gravar());
        // a and c are now expedited and b received with its note. The expeditions passed with a
        // user in warehouse 1 although the goods go to 2.
        EXPECT_EQ(linhas(estados), (QStringList{QStringLiteral("%1|1|0|-").arg(a.Numero),
                                                QStringLiteral("%1|1|1|Chegou").arg(b.Numero),
                                                QStringLiteral("%1|1|0|-").arg(c.Numero)}));
        // a received in warehouse 1, where its goods do not go: it stays, the window too.
        ler(w, ca);
        // The same code refused before is listed now, as Gravar has stored its expedition in
        // between.
        ASSERT_EQ(w->Lista[1]->recordCount(), 1) << shown();
        // The warehouse is checked on saving, not on reading the code: the row got into the list
        // and is refused only here, with the reason in MOTIVO.
        EXPECT_FALSE(w->Gravar());
        EXPECT_EQ(w->Lista[1]->recordCount(), 1);
        EXPECT_EQ(w->Lista[1]->value(QStringLiteral("NUMERO")).toInt(), a.Numero);
        EXPECT_EQ(w->Lista[1]->value(QStringLiteral("MOTIVO")).toString(),
                  QStringLiteral("Existem 1 linhas a movimentar o armazem incorrecto!"));
        EXPECT_TRUE(w->isVisible());
        // A save that leaves something behind keeps the window open, so the test has to close it.
        w->btnCancelar->click();
    });
    EXPECT_TRUE(correr("EditarDocStocksEstados"));
    // Read again after the window has closed: cancelling dropped what was left in the list and
    // touched nothing stored.
    EXPECT_EQ(linhas(estados), (QStringList{QStringLiteral("%1|1|0|-").arg(a.Numero),
                                            QStringLiteral("%1|1|1|Chegou").arg(b.Numero),
                                            QStringLiteral("%1|1|0|-").arg(c.Numero)}));
}

// The list shows the state by its caption and takes the observation typed in its cell;
// "Aceitar" stamps the day without the time; a document voided after it was listed stays
// with a reason a user reads.
TEST_F(EstadosDocStocksTest, TheBarCodeListTypesTheObservationStampsTheDayAndKeepsAVoidedDocument) {
    const TChaveDocStocks a = transferencia(2);
    const TChaveDocStocks b = transferencia(2);
    grant(kUserId, 30551, kAllRights);
    const QString ca = codigo(a), cb = codigo(b);
    kvtest::onModal<TEditarDocStocksEstadosForm>([&](TEditarDocStocksEstadosForm* w) {
        for (const QString& c : {ca, cb}) {
            w->edCodigoBarras->setText(c);
            QTest::keyClick(w->edCodigoBarras, Qt::Key_Return);
        }
        MemTable* l = w->Lista[0];
        ASSERT_EQ(l->recordCount(), 2) << shown();
        // The list need not show the transfers in the order they were read, so a is looked up by
        // number and its displayed row is taken from there.
        ASSERT_TRUE(l->locate(QStringLiteral("NUMERO"), a.Numero));
        ui::TDBGrid* g = w->Grelha;
        const int linha = l->currentDisplayRow();
        QAbstractItemModel* m = g->view()->model();
        // The state's caption through the document-state list.
        const QString estados = g->columnLookup(QStringLiteral("ESTADO"));
        ASSERT_FALSE(estados.isEmpty());
        // The cell holds the state's number, and the grid names the list that turns it into a
        // caption. Going through both shows that the right list is attached to the column.
        EXPECT_EQ(LookupRegistry::instance().get(estados).textOf(
                      m->data(g->viewIndex(linha, g->columnOf(QStringLiteral("ESTADO"))), Qt::EditRole)),
                  QStringLiteral("FECHADO"));
        // Typed in the cell, the rest of the list read-only.
        EXPECT_FALSE(m->flags(g->viewIndex(linha, g->columnOf(QStringLiteral("TOTAL")))) &
                     Qt::ItemIsEditable);
        const QModelIndex celula = g->viewIndex(linha, g->columnOf(QStringLiteral("OBS")));
        g->view()->setCurrentIndex(celula);
        // Opened as an edit of the cell in the view, so the typed text goes through the grid's own
        // editor and not straight into the table.
        g->view()->edit(celula);
        QWidget* editor = g->currentEditor();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("Caixa aberta"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the editor hand over its text and close. If the row is still in edit after that, it
        // is posted so that the value can be read.
        QCoreApplication::processEvents();
        if (l->isEditing()) l->post();
        EXPECT_EQ(l->value(QStringLiteral("OBS")).toString(), QStringLiteral("Caixa aberta"));
        // b is voided in another session after it was listed.
        exec(QStringLiteral("UPDATE DOC_STOCKS SET ESTADO = 2 WHERE TIPO_DOC = 'TRA' AND NUMERO = %1;")
                 .arg(b.Numero));
        // The state is looked at again on saving. a is stored and leaves the list; b is no longer
        // closed and stays with its reason, which makes the result false.
        EXPECT_FALSE(w->Gravar());
        ASSERT_EQ(l->recordCount(), 1);
        EXPECT_EQ(l->value(QStringLiteral("NUMERO")).toInt(), b.Numero);
        EXPECT_EQ(l->value(QStringLiteral("MOTIVO")).toString(),
                  QStringLiteral("O documento já não está fechado."));
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            w->resize(1366, 768);
            QTest::qWait(30);
            w->grab().save(out + QStringLiteral("/estados-codigo-barras-motivo.png"));
        }
        w->btnCancelar->click();
    });
    EXPECT_TRUE(correr("EditarDocStocksEstados"));
    // One row, for a. The voided transfer left no state behind.
    EXPECT_EQ(linhas(QStringLiteral("SELECT NUMERO, EXPEDIDO FROM DOC_STOCKS_ESTADOS ORDER BY NUMERO")),
              QStringList{QStringLiteral("%1|1").arg(a.Numero)});
    EXPECT_EQ(workValue(QStringLiteral("SELECT EXPEDIDO_OBS FROM DOC_STOCKS_ESTADOS")).toString(),
              QStringLiteral("Caixa aberta"));
    const QDateTime em = workValue(QStringLiteral("SELECT EXPEDIDO_EM FROM DOC_STOCKS_ESTADOS")).toDateTime();
    EXPECT_EQ(em.date(), QDate::currentDate());
    // Midnight shows that only the day was stamped.
    EXPECT_EQ(em.time(), QTime(0, 0));
}

// Pictures of a new works document and of a closed transfer.
// At 1366×768 both editors' ribbons show whole ("Email" and "PDF" in sight): each ribbon
// fits the width the main window leaves its tab.
TEST_F(MovStocksFormTest, BothEditorsRibbonsFitA1366By768Screen) {
    main->show();
    // Sized once shown: the test's screen is smaller than the one asked for.
    main->resize(1366, 768);
    // Each editor comes with a function that opens it, so that it is built in the loop, after the
    // main window has its size.
    const std::pair<const char*, std::function<TDocBaseForm*()>> editores[] = {
        {"obras", [this] { return obras(); }}, {"transferencias", [this] { return armazens(); }}};
    for (const auto& [nome, abrir] : editores) {
        SCOPED_TRACE(nome);
        TDocBaseForm* f = abrir();
        ASSERT_TRUE(f);
        QApplication::processEvents();
        // What the main window takes beside the editor, measured as a difference so that it holds
        // whatever size the window really got. If it takes 200, the widest ribbon page may have
        // 1166.
        const int moldura = main->width() - f->width();
        EXPECT_LE(f->Ribbon()->widestPage() + moldura, 1366);
    }
}

TEST_F(MovStocksFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // Makes the folder if it is not there yet, since saving a picture does not create one.
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    TMovStocksObrasForm* f = obras();
    f->Tabelas->Master->setValue("OBRA_ID", 7);
    ASSERT_NO_FATAL_FAILURE(preencher(f, {{QStringLiteral("A1"), 10}, {QStringLiteral("A2"), 3}}));
    // Gives the window time to lay itself out and paint before it is grabbed.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/movstocks-obra-novo.png"));
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/movstocks-obra-cabecalho.png"));

    // Set before the transfer editor is first opened in this test. It keeps the closed transfer on
    // screen for the picture, where a new document would otherwise take its place.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'TRA';"));
    TMovStocksArmzForm* t = armazens();
    // The destination must be chosen before the line is filled: a transfer line without one cannot
    // be closed.
    t->cbArmazemLinhas->setValue(2);
    emit t->cbArmazemLinhas->valueChosen(2);
    ASSERT_NO_FATAL_FAILURE(preencher(t, {{QStringLiteral("A1"), 4}}));
    t->FecharDocumento();
    EXPECT_EQ(estado(t), QStringLiteral("FECHADO")) << shown();
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/movstocks-transferencia-fechada.png"));
}

} // namespace
