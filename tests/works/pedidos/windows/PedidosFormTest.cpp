// The requests list and the request's window, and the digital archive, as windows: the
// commands of the list, a new request saved from its window and listed with the key the
// database gave it, the state and entity boxes, and screenshots.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/forms/windows/MemoEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "works/pedidos/engine/FicheirosPedido.h"
#include "works/arquivo/engine/ArquivoDigital.h"
#include "works/arquivo/windows/ArquivoDigitalForm.h"
#include "works/pedidos/engine/RegistoPedido.h"
#include "works/pedidos/windows/ListagemPedidosForm.h"
#include "works/pedidos/windows/PedidosForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace kv;

namespace {

// Rows the tests start from, run by openCompany before the list window is built. Supplier F12 is
// what the first test types as a key and reads back as a name. State 2 carries CONCLUI_PEDIDO = 1,
// so a request saved in that state is expected back with CONCLUIDO = 1. Client C11 and works 1 are
// used by the row of the screenshot test. The accents are UTF-8 bytes, hence the fromUtf8 where
// the text is used.
const char* const kDados =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente Um');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (12, 'F12', 'Fornecedor Dois');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO TAB_PEDIDOS_ESTADOS (ID, DESIGNACAO, CONCLUI_PEDIDO) VALUES (2, 'Resolvido', 1);\n";

// A company opened with these rows and full rights on the requests menu, and the requests list
// already executed on it for user RUI. Tests trigger the list's actions and then look at its
// dataset, at `texts` (the messages shown, in order) or at the database through valor(). The
// request's window is driven with naJanela().
struct PedidosFormTest : CompanyUserFixture {
    void SetUp() override {
        // The comma expression runs RegisterWorks() and then yields true; being a static local it
        // runs at the first SetUp of the process and is skipped by later ones.
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        // A fatal failure inside openCompany would leave just that function; this wrapper makes
        // SetUp stop as well, so no list is built on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDados), TRegistoPedido::kMenu, kAllRights));
        // The name the requests are stamped with: tests expect RUI in CRIADO_POR of requests and
        // of their files.
        dm->SetUserName(QStringLiteral("RUI"));
        host.resize(1366, 768);
        lista = std::make_unique<TListagemPedidosForm>(*dm, MembroListagemPedidos(), &host);
        ASSERT_TRUE(lista->Execute()) << shown();
        // Whatever was told while opening is dropped, so that a test can compare `texts` with the
        // exact messages it caused.
        texts.clear();
    }
    // PedidosForm() is null when no request window exists, and deleting null does nothing. This
    // runs before the fixture's members go, so a window left over by a test is gone before the
    // list, the host and the next test.
    void TearDown() override { delete PedidosForm(); }
    // Runs `passo` inside the request's window once it shows, then leaves it by `saida`.
    void naJanela(std::function<void(TPedidosForm&)> passo, bool ok = true) {
        // The step is only queued here, so naJanela() has to be called before the action that
        // opens the window: the timer fires once an event loop runs, and the action's trigger()
        // returns after the window is left. `passo` and `ok` are captured by value because this
        // function has already returned by then.
        QTimer::singleShot(0, [passo, ok] {
            TPedidosForm* f = PedidosForm();
            // A fatal assertion in a lambda leaves just the lambda; here that avoids using a null
            // window, and neither the step nor the closing action is run.
            ASSERT_NE(f, nullptr);
            passo(*f);
            (ok ? f->actGuardarSair : f->actSairSemGuardar)->trigger();
        });
    }
    // Sends Return straight to the widget, so it needs neither focus nor a shown window. sendEvent
    // delivers before it returns and does not take the event over, which is why the event can live
    // on the stack and the result can be checked on the next line.
    static void enter(QWidget* w) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Asks the database by SQL, so that a check sees what was stored and not what a window's
    // dataset holds.
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    // Declared before `lista`, and so destroyed after it: the list window leaves its parent first.
    // In the opposite order the parent would delete the list and the unique_ptr would delete it
    // again.
    QWidget host;
    std::unique_ptr<TListagemPedidosForm> lista;
};

} // namespace

// Follows one request through its life: created with one refused key on the way, opened again and
// left without saving, and at last a creation refused for lack of rights.
TEST_F(PedidosFormTest, ANewRequestFromTheListAndItsBoxes) {
    // An empty list: "Editar Pedido" does nothing.
    EXPECT_EQ(lista->MyDataSet->recordCount(), 0);
    // No step is queued, because no window may open; if one did, nothing here would close it.
    lista->EditarPedidoAct->trigger();
    EXPECT_EQ(PedidosForm(), nullptr);
    EXPECT_TRUE(texts.isEmpty()) << shown();

    naJanela([](TPedidosForm& f) {
        FibDataSet& p = f.Dados().Pedido();
        EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Registo de Pedido"));
        // A new request is already in edit state, so values are set without edit(); the reopened
        // request further down needs edit() first. State 2 is the one that concludes a request.
        p.setValue(QStringLiteral("ESTADO_ID"), 2);
        // An unknown key, Enter: refused, the box and the name emptied, nothing written.
        f.edEntidade->setText(QStringLiteral("ZZ"));
        enter(f.edEntidade);
        EXPECT_TRUE(f.edEntidade->text().isEmpty());
        EXPECT_TRUE(p.value(QStringLiteral("CLIENTE_PK")).isNull());
        // With index 1 the same box takes a supplier's key: F12 exists in FORNECEDORES and not in
        // CLIENTES, so finding its name shows that the type box decides where the key is looked
        // up.
        f.cbTipoEntidade->setCurrentIndex(1);
        f.edEntidade->setText(QStringLiteral("F12"));
        enter(f.edEntidade);
        EXPECT_EQ(f.lblNomeEntidade->text(), QStringLiteral("Fornecedor Dois"));
        p.setValue(QStringLiteral("ASSUNTO"), QStringLiteral("Janela partida"));
    });
    // Opens the window, in which the queued step runs and then saves. The checks below rely on
    // trigger() coming back after that.
    lista->NovoPedidoAct->trigger();
    // The one message is that of the unknown key ZZ; the valid key and the saving added none.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Entidade não encontrada!")});
    ASSERT_EQ(lista->MyDataSet->recordCount(), 1);
    // Nothing in the step set PK: "1" was given on saving, and the list shows it without a refresh
    // from the test.
    EXPECT_EQ(lista->MyDataSet->value(QStringLiteral("PK")).toString(), QStringLiteral("1"));
    EXPECT_EQ(lista->MyDataSet->value(QStringLiteral("CRIADO_POR")).toString(), QStringLiteral("RUI"));
    EXPECT_EQ(lista->MyDataSet->value(QStringLiteral("NOME_FORNECEDOR")).toString(),
              QStringLiteral("Fornecedor Dois"));
    // Follows from the state: the step set ESTADO_ID to 2 and never touched CONCLUIDO.
    EXPECT_EQ(lista->MyDataSet->value(QStringLiteral("CONCLUIDO")).toInt(), 1);

    // Edited, then left without saving: the change is dropped.
    naJanela(
        [](TPedidosForm& f) {
            // The window opens on the focused request with its key and supplier's name already
            // filled in, though nothing was typed this time.
            EXPECT_EQ(f.lblPK->text(), QStringLiteral("1"));
            EXPECT_EQ(f.lblNomeEntidade->text(), QStringLiteral("Fornecedor Dois"));
            f.Dados().Pedido().edit();
            f.Dados().Pedido().setValue(QStringLiteral("ASSUNTO"), QStringLiteral("Outro"));
        },
        false);
    // The step changes the subject to "Outro" and leaves by actSairSemGuardar, so the table must
    // still hold the first subject.
    lista->EditarPedidoAct->trigger();
    EXPECT_EQ(valor(QStringLiteral("SELECT ASSUNTO FROM PEDIDOS")).toString(),
              QStringLiteral("Janela partida"));

    // Without the right to create.
    grant(QStringLiteral("ACEDE = 1"));
    // The message about the unknown key is still in the list and would spoil the exact comparison
    // below.
    texts.clear();
    // Again no step is queued: the refusal has to come before a window is opened.
    lista->NovoPedidoAct->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
}

// Makes pictures of the list, the request's window and the archive. It runs on demand, with the
// target folder taken from the environment.
TEST_F(PedidosFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test, so without the variable the test is reported as skipped
    // and no rows are inserted.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    exec(QStringLiteral("INSERT INTO PEDIDOS (DATA, HORA, ASSUNTO, CLIENTE_PK, OBRA_ID, ESTADO_ID) "
                        "VALUES ('2027-02-04', '09:30:00', 'Infiltração na cave', 'C11', 1, 2);"));
    // The row was written by SQL behind the list's back, so the list has to read again before it
    // can show it and have a focused request to open.
    lista->Actualizar->trigger();
    lista->resize(1366, 768);
    host.show();
    // Lets the pending layout and paint events run, so that the picture is taken at the size just
    // set.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lista->grab().save(out + QStringLiteral("/listagem-pedidos.png")));
    // Left with the default `ok`, so the window is closed by its save action once the picture is
    // stored.
    naJanela([out](TPedidosForm& f) {
        f.resize(1366, 768);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.grab().save(out + QStringLiteral("/registo-pedido.png")));
    });
    lista->EditarPedidoAct->trigger();

    grant(QStringLiteral("ACEDE = 1"));
    // Qualified to reach the grant that takes a user and a menu: the archive has its own menu, and
    // the short grant() above changes the rights on the requests.
    CompanyFixture::grant(kUserId, TArquivoDigital::kMenu, kAllRights);
    exec(QStringLiteral("INSERT INTO ARQUIVO (SERIE, DATA, HORA, DESCRICAO, PRIVADO, CRIADO_POR) "
                        "VALUES ('-', '2027-02-04', '10:00:00', 'Contrato de empreitada', 0, 50);"));
    // Lives on the stack with `host` as parent. It goes at the end of the test, before the
    // fixture's host, so it is destroyed once.
    TArquivoDigitalForm arquivo(*dm, MembroArquivoDigital(), &host);
    ASSERT_TRUE(arquivo.Execute()) << shown();
    EXPECT_EQ(arquivo.MyDataSet->recordCount(), 1);
    arquivo.resize(1366, 768);
    arquivo.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(arquivo.grab().save(out + QStringLiteral("/arquivo-digital.png")));
}

// Covers the rule for private records, and a note written on a record that belongs to someone
// else.
TEST_F(PedidosFormTest, TheArchiveWindowListsWhatTheUserMaySeeAndEditsARecordsNotes) {
    CompanyFixture::grant(kUserId, TArquivoDigital::kMenu, kAllRights);
    exec(QStringLiteral("INSERT INTO ARQUIVO (ID, SERIE, DATA, DESCRICAO, PRIVADO, CRIADO_POR) "
                        "VALUES (1, '-', '2027-02-04', 'Meu privado', 1, 50);"
                        "INSERT INTO ARQUIVO (ID, SERIE, DATA, DESCRICAO, PRIVADO, CRIADO_POR) "
                        "VALUES (2, '-', '2027-02-05', 'Privado de outro', 1, 60);"
                        "INSERT INTO ARQUIVO (ID, SERIE, DATA, DESCRICAO, PRIVADO, CRIADO_POR) "
                        "VALUES (3, '-', '2027-02-06', 'Público de outro', 0, 60);"));
    // Opened after the three rows are in. They cover the cases that matter: private and created by
    // 50, the test's user; private and created by 60; public and created by 60. Records 1 and 3
    // must be listed and 2 must not. The archive stores the creator as a user number, where the
    // requests store a name.
    TArquivoDigitalForm arquivo(*dm, MembroArquivoDigital(), &host);
    ASSERT_TRUE(arquivo.Execute()) << shown();
    FibDataSet& r = arquivo.Dados().Registos();
    QStringList vistos;
    for (r.first(); !r.eof(); r.next()) vistos << r.value(QStringLiteral("DESCRICAO")).toString();
    EXPECT_EQ(vistos, QStringList({QStringLiteral("Meu privado"), QString::fromUtf8("Público de outro")}));

    // Record 3 is public but created by user 60, so the stamps can be told apart afterwards: the
    // creator must stay 60 while the change is signed by 50.
    ASSERT_TRUE(r.locate(QStringLiteral("ID"), 3));
    // Queued beforehand, as in naJanela(): the memo window has to be filled and accepted while
    // trigger() below is still waiting for it.
    QTimer::singleShot(0, [] {
        TMemoEditForm* memo = EnsureMemoEditForm();
        memo->cxMemo->setPlainText(QStringLiteral("Guardado na pasta 7"));
        memo->btnOk->click();
    });
    arquivo.ObservacoesAct->trigger();
    // In SQL a null joined with || makes the whole text null, so this one comparison fails if the
    // note or either stamp was not written.
    EXPECT_EQ(valor(QStringLiteral("SELECT OBSERVACAO || '|' || CRIADO_POR || '|' || ALTERADO_POR FROM ARQUIVO "
                                   "WHERE ID = 3"))
                  .toString(),
              QStringLiteral("Guardado na pasta 7|60|50"));
}

// The list's columns under their captions and bands, the user fields among them, and the
// archive's files and notes with their stamps under "SISTEMA".
TEST_F(PedidosFormTest, TheListsColumnsAndTheArchivesStampsSitUnderTheirBands) {
    CompanyFixture::grant(kUserId, TArquivoDigital::kMenu, kAllRights);
    TArquivoDigitalForm arquivo(*dm, MembroArquivoDigital(), &host);
    ASSERT_TRUE(arquivo.Execute()) << shown();
    // One row per column: the grid, the field, the caption and the band expected. Field names are
    // plain ASCII and are read as Latin-1; captions and bands have accents and must be read as
    // UTF-8.
    const struct {
        ui::TDBGrid* grelha;
        const char* campo;
        const char* titulo;
        const char* banda;
    } casos[] = {
        {lista->MyGrid, "PK", "ID do PEDIDO", "IDENTIFICAÇÃO"},
        {lista->MyGrid, "FORMA_ID", "FORMA", "IDENTIFICAÇÃO"},
        {lista->MyGrid, "NOME_FORMA", "NOME da FORMA", "IDENTIFICAÇÃO"},
        {lista->MyGrid, "MENSAGEM", "MENSAGEM", "IDENTIFICAÇÃO"},
        {lista->MyGrid, "NOME_DEPARTAMENTO", "NOME do DEPARTAMENTO", "CLASSIFICAÇÃO"},
        {lista->MyGrid, "NOME_ESTADO", "NOME do ESTADO", "CLASSIFICAÇÃO"},
        {lista->MyGrid, "NOME_CLIENTE", "NOME do CLIENTE", "ENTIDADE"},
        {lista->MyGrid, "NOME_TECNICO", "NOME do TÉCNICO", "ATRIBUIÇÃO"},
        {lista->MyGrid, "CRIADO_EM", "CRIADO EM", "REGISTO"},
        {lista->MyGrid, "USER1C", "USER1C", "CAMPOS DE UTILIZADOR"},
        {lista->MyGrid, "USER3N", "USER3N", "CAMPOS DE UTILIZADOR"},
        {lista->MyGrid, "NOME_OBRA", "NOME da OBRA", "OBRA"},
        {lista->MyGrid, "LASTCHANGE", "LASTCHANGE", "SISTEMA"},
        {arquivo.GrelhaFicheiros, "CRIADO_POR", "CRIADO POR", "SISTEMA"},
        {arquivo.GrelhaFicheiros, "ALTERADO_EM", "ALTERADO EM", "SISTEMA"},
        {arquivo.GrelhaNotas, "CRIADO_EM", "CRIADO EM", "SISTEMA"},
    };
    for (const auto& c : casos) {
        const QString campo = QLatin1String(c.campo);
        // The loop runs the same two checks for all rows, so the field's name is added to a
        // failure message to tell which row it was.
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(c.grelha->columnCaption(campo), QString::fromUtf8(c.titulo));
        EXPECT_EQ(c.grelha->bandCaption(campo), QString::fromUtf8(c.banda));
    }
    // The twelve user fields, in order, after the record's stamps.
    const QStringList ordem = lista->MyGrid->columnsInViewOrder();
    const int primeiro = ordem.indexOf(QStringLiteral("USER1C"));
    // indexOf gives -1 for a missing column, and -1 is not greater than any index, so a missing
    // USER1C stops the test here before its position is used.
    ASSERT_GT(primeiro, ordem.indexOf(QStringLiteral("ALTERADO_EM")));
    // Twelve names from there on: six ending in C, three in D and three in N. Comparing the slice
    // also proves that no other column stands between them.
    EXPECT_EQ(ordem.mid(primeiro, 12),
              QStringList({"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D", "USER3D",
                           "USER1N", "USER2N", "USER3N"}));
}

// The focused request's files are kept in the list itself: a file added takes the request
// and the user's stamp, and follows the request; without the right to create nothing is
// added; with no request there is nothing to add it to.
TEST_F(PedidosFormTest, TheListKeepsTheFocusedRequestsFilesAndShowsItsFlagsAsCheckBoxes) {
    exec(QStringLiteral("INSERT INTO PEDIDOS (ID, FILIAL, DATA, ASSUNTO, PRIVADO, CONCLUIDO) VALUES (1, 0, '2027-02-04', 'Fuga', 0, 1);"
                        "INSERT INTO PEDIDOS (ID, FILIAL, DATA, ASSUNTO, PRIVADO, CONCLUIDO) VALUES (2, 0, '2027-02-05', 'Porta', 0, 0);"));
    // Both requests were inserted by SQL, so the list opened in SetUp does not have them yet.
    lista->Actualizar->trigger();
    FibDataSet* l = lista->MyDataSet;
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->recordCount(), 2);
    for (const char* f : {"PRIVADO", "CONCLUIDO"}) {
        // qobject_cast gives null for a delegate of another class, so this tells a check box
        // column from one that shows 0 or 1 as text.
        QAbstractItemDelegate* d = lista->MyGrid->view()->itemDelegateForColumn(lista->MyGrid->columnOf(QLatin1String(f)));
        EXPECT_NE(qobject_cast<ui::TCheckDelegate*>(d), nullptr) << f;
    }
    ASSERT_TRUE(l->locate(QStringLiteral("ASSUNTO"), QStringLiteral("Fuga")));
    // The rows were inserted without a PK, so the key is read from the list; it is what PARENT_PK
    // of a new file must hold.
    const QVariant pk = l->value(QStringLiteral("PK"));
    // The reference is taken once and used to the end: the dataset stays the same object and its
    // rows change with the request focused in the list.
    FibDataSet& a = lista->FicheirosPedido().Ficheiros();
    EXPECT_EQ(lista->GrelhaFicheiros->dataSet(), &a);
    EXPECT_FALSE(lista->GrelhaFicheiros->readOnly());
    // Just the description is typed. The request's key and the user's name checked below have to
    // be filled in by the dataset itself.
    a.append();
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Fotografia"));
    a.post();
    EXPECT_EQ(valor(QStringLiteral("SELECT PARENT_PK || '|' || DESCRICAO || '|' || CRIADO_POR FROM PEDIDOS_ANEXOS")).toString(),
              pk.toString() + QStringLiteral("|Fotografia|RUI"));
    // The other request has none; back on the first, its file.
    ASSERT_TRUE(l->locate(QStringLiteral("ASSUNTO"), QStringLiteral("Porta")));
    // Moving the list's cursor is enough: the files follow without being opened again by the test.
    EXPECT_EQ(a.recordCount(), 0);
    ASSERT_TRUE(l->locate(QStringLiteral("ASSUNTO"), QStringLiteral("Fuga")));
    EXPECT_EQ(a.recordCount(), 1);
    // Deleting asks; No keeps it.
    answer = kv::AnswerNo;
    // A No is reported as an Abort exception, so the caller's code after deleteRecord() would not
    // run; the row is still there afterwards.
    EXPECT_THROW(a.deleteRecord(), Abort);
    EXPECT_EQ(a.recordCount(), 1);
    // Answers Yes again, so that a refusal seen from here on cannot come from the reply to a
    // question.
    answer = kv::AnswerYes;
    // No right to create: refused, nothing added.
    CompanyFixture::grant(kUserId, TRegistoPedido::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    // The right is looked up when the row is added, not when the window opened: the list has been
    // open since SetUp and the grant was changed a moment ago.
    EXPECT_THROW(a.append(), Abort);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    // Counted in the table, so that a row refused on screen but stored all the same would be
    // noticed.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS_ANEXOS")).toInt(), 1);
}

// The archive's category is chosen from its tree, shown by its full text; the creators of
// the files and notes by name.
TEST_F(PedidosFormTest, TheArchiveCategoryTreeAndTheStampsByName) {
    CompanyFixture::grant(kUserId, TArquivoDigital::kMenu, kAllRights);
    exec(QString::fromUtf8("INSERT INTO TAB_CATEGORIAS_ARQUIVO (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Contratos', 'Contratos');"
                           "INSERT INTO TAB_CATEGORIAS_ARQUIVO (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.001', 'Obras', 'Contratos / Obras');"
                           "INSERT INTO TAB_CATEGORIAS_ARQUIVO (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Licenças', 'Licenças');"
                           "INSERT INTO ARQUIVO (ID, SERIE, DATA, DESCRICAO, PRIVADO, CRIADO_POR) VALUES (3, '-', '2027-02-06', 'Alvará', 0, 50);"));
    // The categories are in place before the window opens. Their keys carry the tree: 01.001 hangs
    // under 01 by its prefix, so three rows give two top nodes, one of them with a child.
    TArquivoDigitalForm arquivo(*dm, MembroArquivoDigital(), &host);
    ASSERT_TRUE(arquivo.Execute()) << shown();
    host.show();
    FibDataSet& r = arquivo.Dados().Registos();
    ASSERT_TRUE(r.locate(QStringLiteral("ID"), 3));
    // The view needs a row and column of its own, so the record's display row and the field's
    // column are translated into a view index first.
    const QModelIndex celula =
        arquivo.MyGrid->viewIndex(r.currentDisplayRow(), arquivo.MyGrid->columnOf(QStringLiteral("CATEGORIA_ID")));
    arquivo.MyGrid->view()->setCurrentIndex(celula);
    // Starts editing in place, as a user would; the grid then hands out the editor it created, and
    // the cast proves that it is the tree one.
    arquivo.MyGrid->view()->edit(celula);
    auto* arvore = qobject_cast<ui::TTreeLookupEditor*>(arquivo.MyGrid->currentEditor());
    ASSERT_TRUE(arvore);
    arvore->showTree();
    QTreeWidget* t = arvore->tree();
    ASSERT_EQ(t->topLevelItemCount(), 2);
    // A node shows the key and its short text joined by " - ", while TEXTO_COMPLETO holds the full
    // path, here "Contratos / Obras" for the child.
    EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("01 - Contratos"));
    ASSERT_EQ(t->topLevelItem(0)->childCount(), 1);
    // Return takes the current item, so the child is made current before the key is sent.
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    // This local event hides the fixture's enter() helper for the rest of the test, and it goes to
    // the tree and not to the editor's box.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(t, &enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.value(QStringLiteral("CATEGORIA_ID")).toString(), QStringLiteral("01.001"));
    // The choice may leave the record in edit state; it is posted so that the SQL below can see
    // it, and a post outside edit state is avoided.
    if (r.isEditing()) r.post();
    EXPECT_EQ(valor(QStringLiteral("SELECT CATEGORIA_ID FROM ARQUIVO WHERE ID = 3")).toString(), QStringLiteral("01.001"));
    // "PRIVADO?" a check box; the files' and notes' creators by name.
    EXPECT_NE(qobject_cast<ui::TCheckDelegate*>(
                  arquivo.MyGrid->view()->itemDelegateForColumn(arquivo.MyGrid->columnOf(QStringLiteral("PRIVADO")))),
              nullptr);
    FibDataSet& n = arquivo.Dados().Notas();
    // The note gets a description and nothing else; its creator is expected from the stamp and is
    // turned into a name further down.
    n.append();
    n.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Renovar"));
    n.post();
    EXPECT_EQ(arquivo.GrelhaNotas->columnLookup(QStringLiteral("CRIADO_POR")), QStringLiteral("ARQ_UTILIZADORES"));
    EXPECT_EQ(arquivo.GrelhaFicheiros->columnLookup(QStringLiteral("CRIADO_POR")), QStringLiteral("ARQ_UTILIZADORES"));
    // The column stores the user's number, and the lookup list turns it into the name shown;
    // checking the text proves that the stamp and the list agree.
    EXPECT_EQ(LookupRegistry::instance().get(QStringLiteral("ARQ_UTILIZADORES")).textOf(n.value(QStringLiteral("CRIADO_POR"))),
              dm->UserName);
}

// Two ways of reading the same list: by a report template, which must hide private requests as the
// window does, and row by row through a text stored in QUERIES.
TEST_F(PedidosFormTest, TheListsTemplatesReadItByNameAndAnEditedRowIsReadAloneByTheStoredText) {
    // One public request, and a private one of RUI's saved from its window.
    exec(QStringLiteral("INSERT INTO PEDIDOS (DATA, ASSUNTO, PRIVADO) VALUES ('2027-02-04', 'Porta', 0);"));
    // The private request goes through the window, unlike the public one, so that it is stamped
    // with RUI as its creator; the visibility check below depends on that stamp.
    naJanela([](TPedidosForm& f) {
        f.Dados().Pedido().setValue(QStringLiteral("ASSUNTO"), QStringLiteral("Telhado"));
        f.Dados().Pedido().setValue(QStringLiteral("PRIVADO"), 1);
    });
    lista->NovoPedidoAct->trigger();
    ASSERT_EQ(lista->MyDataSet->recordCount(), 2) << shown();

    // The category's templates read the list by its name, as the window reads it: the
    // private request only for its creator.
    const TAnaliseMembro* membro =
        TAnaliseMembros::instance().comDadosDoRelatorio(TListagemPedidosForm::kMenu);
    ASSERT_NE(membro, nullptr);
    EXPECT_EQ(membro->dadosRelatorio, QStringLiteral("DBListPedidos"));
    // RUI sees the public request and his private one, 2 rows; ANA sees the public one, 1 row.
    const struct {
        const char* utilizador;
        int linhas;
    } casos[] = {{"RUI", 2}, {"ANA", 1}};
    for (const auto& c : casos) {
        dm->SetUserName(QLatin1String(c.utilizador));
        EXPECT_EQ(AbrirListaDoRelatorio(*dm, *membro)->recordCount(), c.linhas) << c.utilizador;
    }
    // The loop ended with ANA as the user. RUI is put back because the steps below need his
    // private request "Telhado" in the list.
    dm->SetUserName(QStringLiteral("RUI"));

    // A stored one-row text: "Editar Pedido" reads the edited request again through it,
    // and that row only.
    exec(dm->SystemDatabase(),
         QStringLiteral("INSERT INTO QUERIES (ID, NOME, \"SQL\") VALUES (9701, 'LISTAGEM_PEDIDOS_R', "
                        "'SELECT V.PK, ''Relido'' AS NOME_ESTADO FROM V_LIST_PEDIDOS V WHERE V.PK = :PK');"));
    // A second list, opened after the text was stored. That text returns PK and the constant
    // 'Relido' as NOME_ESTADO, so a row read through it can be recognised by that word.
    TListagemPedidosForm outra(*dm, *membro, &host);
    ASSERT_TRUE(outra.Execute()) << shown();
    FibDataSet& l = *outra.MyDataSet;
    ASSERT_TRUE(l.locate(QStringLiteral("ASSUNTO"), QStringLiteral("Porta")));
    const QString pk = l.value(QStringLiteral("PK")).toString();
    // An existing request, so edit() comes first; REFERENCIA is changed because the stored text
    // does not return it.
    naJanela([](TPedidosForm& f) {
        f.Dados().Pedido().edit();
        f.Dados().Pedido().setValue(QStringLiteral("REFERENCIA"), QStringLiteral("R-1"));
    });
    outra.EditarPedidoAct->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT REFERENCIA FROM PEDIDOS WHERE ASSUNTO = 'Porta'")).toString(),
              QStringLiteral("R-1"));
    // The stored text gives one row, and the list still has two: the row was replaced in place,
    // with the cursor left on the same key.
    EXPECT_EQ(l.recordCount(), 2);
    EXPECT_EQ(l.value(QStringLiteral("PK")).toString(), pk);
    EXPECT_EQ(l.value(QStringLiteral("NOME_ESTADO")).toString(), QStringLiteral("Relido"));
    EXPECT_TRUE(l.value(QStringLiteral("REFERENCIA")).toString().isEmpty()); // not in the stored text
    // The other row must keep the value of the first reading, or more than the edited request was
    // read again.
    ASSERT_TRUE(l.locate(QStringLiteral("ASSUNTO"), QStringLiteral("Telhado")));
    EXPECT_NE(l.value(QStringLiteral("NOME_ESTADO")).toString(), QStringLiteral("Relido"));
}

// The archive's bar "DataSet" acts on the records: a record typed through it is saved
// public with its creator, and "&Refresh" reads what another session wrote.
TEST_F(PedidosFormTest, TheArchiveBarInsertsSavesAndRefreshesTheRecords) {
    CompanyFixture::grant(kUserId, TArquivoDigital::kMenu, kAllRights);
    TArquivoDigitalForm arquivo(*dm, MembroArquivoDigital(), &host);
    ASSERT_TRUE(arquivo.Execute()) << shown();
    // The action texts as the user sees them; "&" marks the shortcut letter. The refresh is the
    // window's own action, so it is put by hand between Cancel and Delete.
    QStringList legendas;
    for (QAction* a : {arquivo.Registos->action(ui::TDataSetActions::Insert),
                       arquivo.Registos->action(ui::TDataSetActions::Edit),
                       arquivo.Registos->action(ui::TDataSetActions::Post),
                       arquivo.Registos->action(ui::TDataSetActions::Cancel), arquivo.RefreshAct,
                       arquivo.Registos->action(ui::TDataSetActions::Delete)})
        legendas << a->text();
    EXPECT_EQ(legendas, QStringList({"&Inserir", "&Alterar", "&Guardar", "&Cancelar", "&Refresh", "&Eliminar"}));

    FibDataSet& r = arquivo.Dados().Registos();
    arquivo.Registos->action(ui::TDataSetActions::Insert)->trigger();
    ASSERT_TRUE(r.isEditing()) << shown();
    // Reading again during an edit would lose what is being typed, so the action has to be off
    // until the record is posted; further down it is expected on again.
    EXPECT_FALSE(arquivo.RefreshAct->isEnabled());
    // PRIVADO and CRIADO_POR are left alone; the stored "0|user" must come from the record's
    // defaults and stamp.
    r.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Planta"));
    arquivo.Registos->action(ui::TDataSetActions::Post)->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT PRIVADO || '|' || CRIADO_POR FROM ARQUIVO WHERE DESCRICAO = 'Planta'"))
                  .toString(),
              QStringLiteral("0|%1").arg(kUserId));

    exec(QStringLiteral("UPDATE ARQUIVO SET DESCRICAO = 'Planta revista' WHERE DESCRICAO = 'Planta';"));
    ASSERT_TRUE(arquivo.RefreshAct->isEnabled());
    // The change was made by SQL, outside this dataset, which keeps its old text until it is read
    // again. The archive has one record, so the current row afterwards is that one.
    arquivo.RefreshAct->trigger();
    EXPECT_EQ(r.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Planta revista"));
}
