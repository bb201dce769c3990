// Closing a window that holds unsaved work, offscreen at 1366×768: one rule for the
// document editors, the record windows and the company settings, on every way out
// ("Sair", the tab's ×, Ctrl+F4, Esc, the program's quit). No keeps the window and what
// was typed; Yes drops it, and the window opens again clean and saves. Also the editor's
// F7 on a document it cannot save, voiding a document its own editor holds, and a stored
// receipt opened read-only.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "core/companies/windows/DefGeralDlg.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/ReabrirDocs.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/ReOpenDocsForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/PageControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;

namespace {

// Year of the seeded work. The stored invoice and receipt are opened again by type, series, number
// and this year.
const int kAnoFecho = QDate::currentDate().year();
// These texts are compared letter by letter with what the windows ask, and they are also the keys
// of respostas. An answer stored under a different text is never found, and the question then gets
// Yes.
const QString kPerguntaSair = QStringLiteral("Quer sair e perder as alterações?");
const QString kPerguntaEncerrar = QStringLiteral("Quer encerrar a aplicação?");

// An invoice type and an article; a receipt type, a bank account and a customer with two
// open items; a works.
const char* const kDadosFecho =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_STK, "
    "ARMAZEM_ID) VALUES ('FT', 'Factura', 0, 0, 1, 1, -1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_CC, "
    "AUTO_CC, TIPOVALOR) VALUES ('RC', 'Recibo', 2, 0, 1, 1, 1, 1, 1);\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Ana');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A1', 10);\n"
    "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, MOEDA_ID, SALDO_INICIAL, SALDO_INICIAL_BASE) "
    "VALUES (1, 'Ordem', 'EUR', 0, 0);\n"
    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
    "CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 20, 'FT', 'A', '1', 11, 0, 'EUR', 1, 100, 100);\n"
    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
    "CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 10, 'FT', 'A', '2', 11, 0, 'EUR', 1, 80, 80);\n";

// The four ways out of a hosted window. sair() carries them out and nomeSaida() names them in
// failure messages.
enum class SaidaJanela { Sair, Separador, CtrlF4, Programa };
const char* nomeSaida(SaidaJanela s) {
    switch (s) {
    case SaidaJanela::Sair:
        return "Sair";
    case SaidaJanela::Separador:
        return "×";
    case SaidaJanela::CtrlF4:
        return "Ctrl+F4";
    case SaidaJanela::Programa:
        return "encerrar";
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can still
    // warn when a new way out has no name.
    return "";
}

// A hosted window of the table: how it opens (again), what the user changes, whether
// that is still there, whether it shows the stored data, and how it is saved.
struct JanelaComAlteracoes {
    // Shown in the failure trace together with the way out, such as "obra / Ctrl+F4".
    const char* nome;
    // Called for the first opening and again after the changes were dropped, so it must lead to
    // the same stored record or new document each time.
    std::function<TContentForm*()> abrir;
    std::function<void(TContentForm*)> alterar;
    // Must see the change exactly where alterar left it, since it decides whether No really kept
    // the user's work.
    std::function<bool(TContentForm*)> alterado;
    std::function<bool(TContentForm*)> limpo;
    std::function<void(TContentForm*)> guardar;
    // Takes no window because it asks the database. A window that merely looks saved does not
    // pass.
    std::function<bool()> guardado;
};

// Drives the real main window, shown and active, because tabs and shortcuts are part of what is
// tested. Messages go to a sink that records each text in perguntas and answers from respostas.
// janelas() describes the windows, sair() leaves one, and the tests combine the two.
struct FecharComAlteracoesTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The questions asked, answered by text (Yes unless said).
    QStringList perguntas;
    // Clearing the map means Yes to everything, and a test enters only the questions it wants
    // refused.
    QMap<QString, int> respostas;
    std::unique_ptr<ScopedMessageSink> sink;

    void SetUp() override {
        static const bool registado = (RegisterInvoicing(), RegisterMasterData(), true);
        Q_UNUSED(registado);
        // The settings given to openCompany name chave.xml by file name alone, so the copy has to
        // be in the company's home before it opens.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // The copy takes over the permissions of its source. They are set here to reading and
        // writing by the owner, whatever the source had.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QString::fromUtf8(kDadosFecho), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // Full rights on every menu the tests use, so a refusal in these tests comes from the
        // window's state and not from a missing right.
        for (int menu : {30410, 60400, 10200, 10400, 10500, 90210, 90101}) grant(kUserId, menu, kAllRights);
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        // One way out closes the main window. By default Qt would end the application when the
        // last window closes, which would cut short the event loops of the cases that follow.
        QApplication::setQuitOnLastWindowClosed(false);
        main = std::make_unique<TMainForm>(*dm);
        main->resize(1366, 768);
        main->show();
        // Records the text before answering, so perguntas also holds plain notices, in the order
        // they came. Tests compare the whole list and so notice an extra message too.
        sink = std::make_unique<ScopedMessageSink>([this](MessageKind, const QString&, const QString& text) {
            perguntas << text;
            return respostas.value(text, AnswerYes);
        });
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        sink.reset();
        // With the sink gone nobody here would answer the quit question, so it is switched off
        // before the window is destroyed.
        main->confirmClose = false;
        main.reset();
        CompanyUserFixture::TearDown();
    }
    std::string ditas() const { return perguntas.join(QStringLiteral(" | ")).toStdString(); }
    // The main window at 1366×768 whatever the offscreen screen is, for a picture.
    void emTamanhoReal() {
        // The state is reset first, since a maximised window does not keep a size given to it. The
        // minimum size then stops a smaller screen from shrinking it, and the events let the
        // layout settle.
        main->setWindowState(Qt::WindowNoState);
        main->setMinimumSize(1366, 768);
        main->resize(1366, 768);
        QCoreApplication::processEvents();
    }

    // The argument carries what the command opens on, such as the document type "FT". False covers
    // both an unknown command and one that refused.
    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // The index of the tab whose page contains w, or -1 when w is in no tab. isAncestorOf is false
    // for a widget and itself, so w has to sit inside the page.
    int separador(QWidget* w) {
        kv::ui::TPageControl* tabs = main->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w)) return i;
        return -1;
    }
    // Leaves the window that way; true when the program's quit went ahead.
    bool sair(TContentForm* w, SaidaJanela s) {
        // False does not mean that the window stayed: three of the ways never quit the program.
        // Callers look at w->isHidden() for that.
        switch (s) {
        case SaidaJanela::Sair:
            // Document editors have their own leave button, while record windows use an action.
            // Anything that is not a TDocBaseForm is cast unchecked, so only TContentBaseForm
            // windows may reach the other branch.
            if (auto* d = qobject_cast<TDocBaseForm*>(w))
                d->SairLargeButton->trigger();
            else
                static_cast<TContentBaseForm*>(w)->actSair->trigger();
            return false;
        case SaidaJanela::Separador: {
            const int i = separador(w);
            // EXPECT is used because the ASSERT macros return without a value and cannot stand in
            // a function that returns bool.
            EXPECT_GE(i, 0);
            QWidget* x = main->tabs()->tabBar()->tabButton(i, QTabBar::RightSide);
            EXPECT_TRUE(x);
            if (auto* b = qobject_cast<QAbstractButton*>(x)) b->click();
            return false;
        }
        case SaidaJanela::CtrlF4:
            // The keys, as typed in the window of the tab shown.
            main->tabs()->setCurrentIndex(separador(w));
            main->activateWindow();
            // A shortcut works only in the active window, and activation arrives later through the
            // event loop. The key is sent once it has, after two seconds at most.
            EXPECT_TRUE(QTest::qWaitForWindowActive(main.get(), 2000));
            QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
            return false;
        case SaidaJanela::Programa:
            // Turned on just for this close, so that the quit question is asked here and nowhere
            // else, the end of the fixture included.
            main->confirmClose = true;
            const bool fechou = main->close();
            main->confirmClose = false;
            // A close that went ahead has hidden the main window. It is shown again because the
            // next case needs tabs and keys that work.
            if (fechou) main->show();
            return fechou;
        }
        return false;
    }

    TDocFactCliForm* facturas() {
        EXPECT_TRUE(correr("DocumentosCli", QStringLiteral("FT")));
        return EnsureDocFactCliForm();
    }
    TLiquidacoesForm* recibos() {
        EXPECT_TRUE(correr("LiquidacoesCli", QStringLiteral("RC")));
        return EnsureLiquidacoesCliForm();
    }
    // A stored open FT A/1 of one line of 1 × A1.
    void facturaGuardada() {
        // It asserts, so it has to be void, and callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // with it.
        TDocFactCliForm* f = facturas();
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        // The line is posted before the document is saved, so it counts as entered and not as
        // still being typed.
        f->Tabelas->MemLinhas->post();
        f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
        f->Documento->SetEntidade(11);
        f->GuardarDocumento();
        ASSERT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(),
                  1)
            << ditas();
        // Moves the editor on to a new document, so the invoice just saved is not left loaded in
        // it.
        f->NovoDocumento();
    }
    // There is a single FT line in the database, so MAX simply gives its quantity, or 0 if there
    // is no line.
    double qtdGuardada() {
        return workValue(QStringLiteral("SELECT MAX(QTD) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT'"))
            .toDouble();
    }
    // Null when the field has no editor or its editor is not a line edit. The cast to
    // TContentBaseForm is unchecked, so this is for record windows only.
    static QLineEdit* caixa(TContentForm* w, const char* campo) {
        return qobject_cast<QLineEdit*>(
            static_cast<TContentBaseForm*>(w)->Binder()->editorOf(QString::fromLatin1(campo)));
    }
    // A name typed by the user into a record window's box.
    static void escrever(TContentForm* w, const char* campo, const QString& texto) {
        QLineEdit* e = caixa(w, campo);
        ASSERT_TRUE(e);
        e->setFocus();
        // Selecting everything first makes the typed keys replace the old text. Real key events
        // are used so that the data set goes into editing the way it does for a user.
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // A record window from its command (a tab of the main window), on the record.
    JanelaComAlteracoes registo(const char* nome, const char* comando, const char* janela, QVariant chave,
                                const char* tabela, const char* where, const QString& original) {
        // Builds the entry shared by the three record windows. The lambdas run long after this
        // function returns, so they capture by value, and the char pointers they keep must be
        // string literals.
        const QString sql =
            QStringLiteral("SELECT NOME FROM %1 WHERE %2").arg(QLatin1String(tabela), QLatin1String(where));
        return JanelaComAlteracoes{
            nome,
            [this, comando, janela, chave]() -> TContentForm* {
                EXPECT_TRUE(correr(comando));
                auto* w = qobject_cast<TContentBaseForm*>(RegisteredWindow(QString::fromLatin1(janela)));
                EXPECT_TRUE(w && separador(w) >= 0);
                if (w) {
                    // LocateRecord puts the window on the seeded record; chave and the WHERE text
                    // must name the same one, or the save would be looked for in another row.
                    EXPECT_TRUE(w->LocateRecord(QVariant(), chave));
                }
                return w;
            },
            [](TContentForm* w) { escrever(w, "NOME", QStringLiteral("ALTERADO")); },
            [](TContentForm* w) {
                // Both are required: the text could stay in the box after the edit had been
                // cancelled, and the edit could go on with the text lost.
                return caixa(w, "NOME")->text() == QStringLiteral("ALTERADO") &&
                       static_cast<TContentBaseForm*>(w)->ibtPrincipal->isEditing();
            },
            [original](TContentForm* w) {
                auto* r = static_cast<TContentBaseForm*>(w);
                // The box and the data set are compared separately, since one could be put back
                // while the other still held the typed name.
                return !r->ibtPrincipal->isEditing() && caixa(w, "NOME")->text() == original &&
                       r->ibtPrincipal->value("NOME").toString() == original;
            },
            [](TContentForm* w) {
                escrever(w, "NOME", QStringLiteral("GUARDADO"));
                // Saves through the Post action of the window's own bar, not by calling the data
                // set, so the route is the one a user takes.
                static_cast<TContentBaseForm*>(w)->alPrincipal->run(ui::TDataSetActions::Post);
            },
            [this, sql] { return workValue(sql).toString() == QStringLiteral("GUARDADO"); }};
    }
    // Moves the line table to its first row as a side effect. The tests here store one line only.
    static double qtdDaLinha(TDocFactForm* f) {
        MemTable* l = f->Tabelas->MemLinhas;
        l->first();
        return l->value("Qtd").toDouble();
    }
    // The quantity of the stored line typed into its cell, the editor left open.
    static void escreverQuantidade(TDocFactForm* f, const QString& qtd) {
        // Leaves the cell editor open with the new text, so the change is not in the line table
        // yet. A window that checked only its tables would miss this work.
        f->Tabelas->MemLinhas->first();
        QTableView* v = f->LinhasGridView->view();
        f->LinhasGridView->focusField(QStringLiteral("Qtd"));
        v->edit(v->currentIndex());
        f->LinhasGridView->setEditingText(qtd);
    }

    QList<JanelaComAlteracoes> janelas() {
        QList<JanelaComAlteracoes> j;
        j << JanelaComAlteracoes{
            "editor de facturação",
            [this]() -> TContentForm* {
                // Its command opens a new document, never what was left behind.
                TDocFactCliForm* f = facturas();
                // Checked before the stored invoice is loaded: after a Yes, the command has to
                // bring a clean new document, not the quantity that was dropped.
                EXPECT_TRUE(f->EmInsercao());
                EXPECT_FALSE(f->TemLinhasPorGravar());
                EXPECT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFecho));
                return f;
            },
            [](TContentForm* w) { escreverQuantidade(static_cast<TDocFactForm*>(w), QStringLiteral("5")); },
            [](TContentForm* w) {
                auto* f = static_cast<TDocFactForm*>(w);
                // The cell must still be open with the 5 in it. Committing the value or closing
                // the editor would both count as a loss here.
                return f->LinhasGridView->currentEditor() && f->LinhasGridView->editingText().startsWith("5");
            },
            [](TContentForm* w) {
                auto* f = static_cast<TDocFactForm*>(w);
                // 12,30 is the stored line: 1 × 10 plus 23% tax that is not included in the price.
                // With the dropped quantity of 5 the total would differ.
                return !f->LinhasGridView->currentEditor() && f->EmEdicao() && qtdDaLinha(f) == 1 &&
                       f->lblTotalDoc->text() == QStringLiteral("12,30");
            },
            [](TContentForm* w) {
                auto* f = static_cast<TDocFactForm*>(w);
                escreverQuantidade(f, QStringLiteral("2"));
                // F7 is pressed while the cell is still open, so saving must first take the 2 out
                // of the editor. If it did not, the stored quantity would stay at 1.
                QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F7);
            },
            [this] { return qtdGuardada() == 2; }};
        j << JanelaComAlteracoes{
            "editor de liquidações",
            [this]() -> TContentForm* { return recibos(); },
            [](TContentForm* w) {
                // Setting the field alone is not enough: EntidadeChanged follows it, as after a
                // choice by the user, and then all the customer's open items are selected.
                auto* f = static_cast<TLiquidacoesForm*>(w);
                f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
                f->EntidadeChanged();
                f->SeleccionarTodas();
            },
            [](TContentForm* w) {
                auto* f = static_cast<TLiquidacoesForm*>(w);
                // Customer 11 has two open items, of 100 and 80, so selecting all of them gives
                // 180.
                return f->EmInsercao() && f->Tabelas->Master->value("ENTIDADE_ID").toInt() == 11 &&
                       f->Tabelas->Master->value("TOTAL").toDouble() == 180;
            },
            [](TContentForm* w) {
                auto* f = static_cast<TLiquidacoesForm*>(w);
                // This editor is tested on a new receipt, so clean means an empty one: no total
                // and nothing marked as modified.
                return f->EmInsercao() && f->Tabelas->Master->value("TOTAL").toDouble() == 0 &&
                       !f->Documento->IsModified();
            },
            [this](TContentForm* w) {
                auto* f = static_cast<TLiquidacoesForm*>(w);
                f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
                f->EntidadeChanged();
                f->SeleccionarTodas();
                f->Tabelas->Master->setValue(
                    QStringLiteral("CB_PK"),
                    workValue(QStringLiteral("SELECT PK FROM TAB_CONTAS WHERE ID = 1")));
                MemTable* t = f->kbmMemMetodos;
                ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Insert));
                t->setValue(QStringLiteral("DOC_TIPO_PAGAMENTO"), 1);
                t->setValue(QStringLiteral("DOC_NUMERO"), QStringLiteral("CH1"));
                // The payment covers the whole 180 of the two selected items.
                t->setValue(QStringLiteral("DOC_VALOR"), 180.0);
                ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Post));
                QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F7);
            },
            [this] {
                // Exactly one also shows that none of the receipts given up in the four cases
                // before was stored.
                return workValue(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI")).toInt() == 1;
            }};
        // Each entry gives its key twice, once for locating and once in SQL. The last argument
        // must equal the name seeded in kDadosFecho.
        j << registo("cliente", "FichaClientes", "CreateFichaClientesForm", 11, "CLIENTES", "ID = 11",
                     QStringLiteral("Ana"));
        j << registo("artigo", "FichaArtigos", "CreateFichaArtigosForm", QStringLiteral("A1"), "ARTIGOS",
                     "CODIGO = 'A1'", QStringLiteral("Areia"));
        j << registo("obra", "FichaObras", "CreateFichaObrasForm", 7, "OBRAS", "ID = 7",
                     QStringLiteral("Escola"));
        return j;
    }
};

// Every hosted window × every way out: the question; No keeps the window and the typed
// data; Yes drops them, and the window opened again is clean and saves.
TEST_F(FecharComAlteracoesTest, EveryWindowAsksOnEveryWayOutAndComesBackCleanAfterYes) {
    // The first entry of janelas() opens invoice FT A/1, so it has to be stored before the loop
    // starts.
    ASSERT_NO_FATAL_FAILURE(facturaGuardada());
    int casos = 0;
    for (const JanelaComAlteracoes& j : janelas()) {
        for (SaidaJanela s :
             {SaidaJanela::Sair, SaidaJanela::Separador, SaidaJanela::CtrlF4, SaidaJanela::Programa}) {
            SCOPED_TRACE(std::string(j.nome) + " / " + nomeSaida(s));
            TContentForm* w = j.abrir();
            ASSERT_TRUE(w);
            // Starting clean matters: a change left over from the case before would make the
            // checks after this meaningless.
            ASSERT_TRUE(j.limpo(w)) << ditas();
            j.alterar(w);
            ASSERT_TRUE(j.alterado(w));

            // No: the window stays with what was typed (and the program runs on).
            perguntas.clear();
            respostas = {{kPerguntaSair, AnswerNo}};
            EXPECT_FALSE(sair(w, s));
            // A single question, for the program's quit as well: No to the window must stop the
            // quit before the program asks its own.
            EXPECT_EQ(perguntas, QStringList{kPerguntaSair}) << ditas();
            EXPECT_FALSE(w->isHidden());
            EXPECT_TRUE(j.alterado(w));

            // Yes to the window and No to the program: still all there.
            if (s == SaidaJanela::Programa) {
                perguntas.clear();
                // The window's question is not in the map and so gets Yes. The window must not
                // drop its data at that point, because the quit can still be refused by the second
                // question.
                respostas = {{kPerguntaEncerrar, AnswerNo}};
                EXPECT_FALSE(sair(w, s));
                EXPECT_EQ(perguntas, (QStringList{kPerguntaSair, kPerguntaEncerrar})) << ditas();
                EXPECT_FALSE(w->isHidden());
                EXPECT_TRUE(j.alterado(w));
            }

            // Yes: gone, its tab with it.
            perguntas.clear();
            respostas.clear();
            const bool fechou = sair(w, s);
            EXPECT_EQ(fechou, s == SaidaJanela::Programa);
            // Only the first question is compared, since quitting the program asks a second one
            // after it.
            EXPECT_EQ(perguntas.value(0), kPerguntaSair) << ditas();
            EXPECT_TRUE(w->isHidden());
            if (auto* d = qobject_cast<TDocBaseForm*>(w)) {
                // A cell editor left open in the hidden window would bring the dropped text back
                // at the next opening.
                EXPECT_FALSE(d->LinhasGridView->currentEditor());
            }

            // Opened again: what is stored, in edit as before, and nothing asked.
            perguntas.clear();
            // The window is taken from abrir() again and not reused from before, because the
            // command decides what it opens on.
            w = j.abrir();
            EXPECT_TRUE(j.limpo(w)) << ditas();
            // sair() returns false for this way out in any case, so the hidden window is the real
            // check.
            EXPECT_TRUE(sair(w, SaidaJanela::Sair) == false && w->isHidden()) << ditas();
            EXPECT_TRUE(perguntas.isEmpty()) << ditas();
            ++casos;
        }
        // And it still saves.
        SCOPED_TRACE(j.nome);
        // Saving comes after all four ways out because it changes the stored record. Once the name
        // is GUARDADO, limpo, which expects the original, would no longer hold.
        TContentForm* w = j.abrir();
        perguntas.clear();
        j.guardar(w);
        EXPECT_TRUE(j.guardado()) << ditas();
        w->close();
    }
    // Five windows by four ways out, 20 in all. The count fails if an entry or a way is dropped
    // from the loops.
    EXPECT_EQ(casos, 5 * 4);
}

// The settings are a modal window: "Sair", its × and Esc.
TEST_F(FecharComAlteracoesTest, TheCompanySettingsAskOnSairTheirCloseAndEsc) {
    // The same form object is run again for each way out and once more at the end, so anything
    // left from a dropped edit would show in the next run.
    TDefGeralForm f(*dm);
    const QString original =
        workValue(QStringLiteral("SELECT EMPRESA_LOCALIDADE FROM TAB_GERAL WHERE FILIAL = ''")).toString();
    for (int saida = 0; saida < 3; ++saida) {
        SCOPED_TRACE(saida);
        QStringList vistos;
        // One call for each run: 0 is the button, 1 the window's own close and 2 the Esc key.
        auto fechar = [saida](TDefGeralForm* w) {
            if (saida == 0)
                w->sairButton()->click();
            else if (saida == 1)
                w->close();
            else
                QTest::keyClick(w, Qt::Key_Escape);
        };
        kvtest::onModal<TDefGeralForm>([&, this](TDefGeralForm* w) {
            // The boxes take changes only once editing has begun, so this comes before the typing.
            w->AlterarClick();
            QLineEdit* e = w->lineEdit(QStringLiteral("EMPRESA_LOCALIDADE"));
            e->setFocus();
            QTest::keyClicks(e, QStringLiteral("Braga"));
            respostas = {{kPerguntaSair, AnswerNo}};
            perguntas.clear();
            fechar(w);
            // Copied between the two attempts. It holds one question, while perguntas goes on to
            // hold two after the second.
            vistos << perguntas;
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(e->text().endsWith(QStringLiteral("Braga")));
            respostas.clear();
            fechar(w);
            // A way out if the window did not close. Without it Execute would not return and the
            // test would hang instead of failing.
            if (w->isVisible()) w->reject();
        });
        ASSERT_TRUE(f.Execute());
        // No, then Yes.
        EXPECT_EQ(vistos, QStringList{kPerguntaSair}) << vistos.join(" | ").toStdString();
        EXPECT_EQ(perguntas, (QStringList{kPerguntaSair, kPerguntaSair})) << ditas();
        EXPECT_EQ(workValue(QStringLiteral("SELECT EMPRESA_LOCALIDADE FROM TAB_GERAL WHERE FILIAL = ''"))
                      .toString(),
                  original);
    }
    // Opened again it is clean, and saves.
    kvtest::onModal<TDefGeralForm>([this](TDefGeralForm* w) {
        // The last run above dropped its changes, so the form must have left editing by now.
        EXPECT_FALSE(w->Settings().IsEditing());
        w->AlterarClick();
        QLineEdit* e = w->lineEdit(QStringLiteral("EMPRESA_LOCALIDADE"));
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("Faro"));
        w->GuardarClick();
        perguntas.clear();
        // After the save there is nothing to lose, so leaving must not ask.
        w->sairButton()->click();
        EXPECT_TRUE(perguntas.isEmpty()) << ditas();
    });
    ASSERT_TRUE(f.Execute());
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT EMPRESA_LOCALIDADE FROM TAB_GERAL WHERE FILIAL = ''")).toString(),
        QStringLiteral("Faro"));
}

// A window with nothing typed closes without a word; a point-of-sale device window asks
// on Esc like any other.
TEST_F(FecharComAlteracoesTest, NothingTypedNothingAskedAndEscInAModalRecordWindowAsks) {
    // The command opens a new document that nobody has typed in, so leaving it must pass without
    // the question.
    TDocFactCliForm* f = facturas();
    perguntas.clear();
    f->SairLargeButton->trigger();
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(perguntas.isEmpty()) << ditas();

    // A modal record window: Esc is its way out.
    kvtest::onModal<TContentBaseForm>([this](TContentBaseForm* w) {
        // A different name from the seeded "Escola", so the check after the window closes can tell
        // whether it was stored.
        escrever(w, "NOME", QStringLiteral("Outra"));
        respostas = {{kPerguntaSair, AnswerNo}};
        perguntas.clear();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(perguntas, QStringList{kPerguntaSair}) << ditas();
        EXPECT_TRUE(w->isVisible());
        respostas.clear();
        QTest::keyClick(w, Qt::Key_Escape);
        if (w->isVisible()) w->reject();
    });
    // The call blocks while the modal window is up, and the callback armed above does the typing
    // and the two Esc presses meanwhile.
    EXPECT_TRUE(OpenRecord(QStringLiteral("OBRAS"), 7, true));
    EXPECT_EQ(workValue(QStringLiteral("SELECT NOME FROM OBRAS WHERE ID = 7")).toString(),
              QStringLiteral("Escola"));
}

// F7 and F8 on a document they cannot act on say why; voiding asks first and refuses at
// once a document the user's own editor holds.
TEST_F(FecharComAlteracoesTest, F7SaysWhyAndVoidingAsksAndRefusesTheEditorsOwnDocumentAtOnce) {
    ASSERT_NO_FATAL_FAILURE(facturaGuardada());
    TDocFactCliForm* f = facturas();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFecho));
    // Showing a stored open document makes the editor hold it. The refusal below depends on this,
    // so it is made sure of first.
    ASSERT_TRUE(f->DocumentoBloqueado());

    // This window is never shown. Its data set is opened and its fields are filled by hand, and
    // Accao is then called directly.
    TReOpenDocsForm anular(*dm);
    anular.ibtDocsList->open();
    ASSERT_TRUE(anular.ibtDocsList->locate(QStringLiteral("CODIGO"), QStringLiteral("FT")));
    anular.NumDocSpinEdit->setValue(1);
    anular.AnoDocSpinEdit->setValue(kAnoFecho);
    anular.bcSeries->clear();
    anular.bcSeries->addItems(dm->LoadSeries());
    // The entries start with the series code, then a dash. Matching "A - " keeps out another
    // series whose code merely begins with A.
    anular.bcSeries->setCurrentIndex(anular.bcSeries->findText(QStringLiteral("A - "), Qt::MatchStartsWith));

    // Held by the editor: said at once, nothing asked, nothing waited for.
    perguntas.clear();
    // The count of waits on record locks must be the same after the refusal. A rise would mean
    // that the answer came only after waiting on the locked record.
    const qint64 esperas = kvtest::recordLockWaits(dm->WorkDatabase());
    EXPECT_EQ(anular.Accao(TAccaoReabertura::Anular), TResultadoReabertura::Recusado);
    EXPECT_EQ(kvtest::recordLockWaits(dm->WorkDatabase()), esperas);
    EXPECT_EQ(perguntas, QStringList{QStringLiteral("O documento está aberto no editor. Feche-o primeiro.")});

    // Let go: the question first, its default No keeps the document.
    f->SairLargeButton->trigger();
    ASSERT_TRUE(f->isHidden());
    const QString pergunta = QStringLiteral("Quer mesmo anular o documento FT A/1?");
    QList<MessageKind> tipos;
    {
        // Takes over from the fixture's sink for this block, to see the kind of each message as
        // well and to answer No to everything.
        ScopedMessageSink so([&](MessageKind k, const QString&, const QString& t) {
            perguntas << t;
            tipos << k;
            return int(AnswerNo);
        });
        perguntas.clear();
        EXPECT_EQ(anular.Accao(TAccaoReabertura::Anular), TResultadoReabertura::Ignorado);
    }
    EXPECT_EQ(perguntas, QStringList{pergunta});
    // The kind matters as much as the text: with No as the default, a stray Enter does not void a
    // document.
    EXPECT_EQ(tipos, QList<MessageKind>{MessageKind::ConfirmDefaultNo});
    // The document is still open, so the refused question changed nothing.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(), 0);
    perguntas.clear();
    // respostas was never filled in this test, so the fixture's sink now answers Yes and the
    // voiding goes through to ESTADO 2.
    EXPECT_EQ(anular.Accao(TAccaoReabertura::Anular), TResultadoReabertura::Feito) << ditas();
    EXPECT_EQ(perguntas.value(0), pergunta);
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(), 2);

    // The voided document shown: F7 and F8 say why they do nothing.
    f = facturas();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFecho));
    // Both keys are tried because both would act on the document, one by saving it and the other
    // by closing it. They share one message.
    for (Qt::Key k : {Qt::Key_F7, Qt::Key_F8}) {
        perguntas.clear();
        QTest::keyClick(f->LinhasGridView->view(), k);
        EXPECT_EQ(perguntas, QStringList{QStringLiteral(
                                 "O documento está anulado: não pode ser guardado nem fechado.")});
    }
}

// A closed receipt opens read-only, without a word, and its methods bar offers nothing to
// change.
TEST_F(FecharComAlteracoesTest, AStoredReceiptOpensReadOnlyWithoutAMessage) {
    // Builds a receipt of 180 paid in two parts, 100 and 80, so that the order of the stored
    // methods can be checked after reopening.
    TLiquidacoesForm* f = recibos();
    f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    f->EntidadeChanged();
    f->SeleccionarTodas();
    f->Tabelas->Master->setValue(QStringLiteral("CB_PK"),
                                 workValue(QStringLiteral("SELECT PK FROM TAB_CONTAS WHERE ID = 1")));
    MemTable* t = f->kbmMemMetodos;
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Insert));
    t->setValue(QStringLiteral("DOC_TIPO_PAGAMENTO"), 1);
    t->setValue(QStringLiteral("DOC_NUMERO"), QStringLiteral("CH1"));
    t->setValue(QStringLiteral("DOC_VALOR"), 100.0);
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Post));
    // A second Insert after the Post, so CH2 becomes a row of its own and does not overwrite CH1.
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Insert));
    t->setValue(QStringLiteral("DOC_TIPO_PAGAMENTO"), 1);
    t->setValue(QStringLiteral("DOC_NUMERO"), QStringLiteral("CH2"));
    t->setValue(QStringLiteral("DOC_VALOR"), 80.0);
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Post));
    f->FecharDocumento();
    // ESTADO 1 confirms that the receipt was closed and not just saved. The read-only checks below
    // depend on it.
    ASSERT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM LIQUIDACOES_CLI")).toInt(), 1) << ditas();

    perguntas.clear();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 1, kAnoFecho));
    EXPECT_TRUE(perguntas.isEmpty()) << ditas();
    EXPECT_EQ(t->recordCount(), 2);
    t->first();
    EXPECT_EQ(t->value("DOC_NUMERO").toString(), QStringLiteral("CH1"));
    // CH1 was entered first and must carry the lowest stored ORDEM, so the rows come back in the
    // order in which they were typed.
    EXPECT_EQ(t->value("ORDEM").toInt(),
              workValue(QStringLiteral("SELECT MIN(ORDEM) FROM LIQUIDACOES_CLI_METODOS")).toInt());
    t->last();
    EXPECT_EQ(t->value("DOC_NUMERO").toString(), QStringLiteral("CH2"));
    using K = ui::TDataSetActions;
    for (K::Kind k : {K::Insert, K::Edit, K::Delete, K::Post, K::Cancel}) {
        EXPECT_FALSE(f->MetodosActions->action(k)->isEnabled()) << int(k);
        // The bar's buttons are found through their default action. Both are checked: the action
        // has to be disabled and its button hidden.
        for (QToolButton* b : f->findChildren<QToolButton*>())
            if (b->defaultAction() == f->MetodosActions->action(k)) {
                EXPECT_TRUE(b->isHidden()) << int(k);
            }
    }
    // Nothing to lose: it closes without a question; a new receipt offers them again.
    f->SairLargeButton->trigger();
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(perguntas.isEmpty()) << ditas();
    // The same editor goes from a closed receipt to a new one, so hiding the buttons must be
    // undone and not last for the life of the window.
    f = recibos();
    for (QToolButton* b : f->findChildren<QToolButton*>())
        if (b->defaultAction() == f->MetodosActions->action(K::Insert)) {
            EXPECT_FALSE(b->isHidden());
        }

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        emTamanhoReal();
        ASSERT_TRUE(f->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 1, kAnoFecho));
        // Brings the page tsFinanceira to the front, so that it is the one in the picture.
        f->pcMain->setCurrentWidget(f->tsFinanceira);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/recibo-guardado.png")));
    }
}

// Pictures at 1366×768: the editor's question kept the typed quantity.
TEST_F(FecharComAlteracoesTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    emTamanhoReal();
    ASSERT_NO_FATAL_FAILURE(facturaGuardada());
    TDocFactCliForm* f = facturas();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFecho));
    escreverQuantidade(f, QStringLiteral("5"));
    // No keeps the window, so the first picture shows the typed 5 still in its cell.
    respostas = {{kPerguntaSair, AnswerNo}};
    f->SairLargeButton->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/fechar-nao-manteve.png")));
    // With the map empty the next question gets Yes. The second picture then shows the invoice
    // opened again with its stored quantity of 1.
    respostas.clear();
    f->SairLargeButton->trigger();
    f = facturas();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFecho));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/fechar-reaberto-limpo.png")));
}

} // namespace
