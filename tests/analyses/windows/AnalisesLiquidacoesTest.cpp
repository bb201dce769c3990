// The settlement and current-account lists over the settlements fixture: each opens from
// its command under its right; the per-settlement lists post the focused settlement as
// the database has it (date asked, right checked, own unit of work, failures shown every
// time, flags shown at once, once only with two sessions); the detail lists open the
// settled document; the current-account lists leave the approval out on the customer
// side, total to plain SQL and open the document a movement names; the ageing pivot bands
// due dates by 15 days.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "analyses/settlements/engine/LancamentosLiquidacoes.h"
#include "analyses/settlements/windows/AnalisesLiquidacoesForms.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/LancarLiquidacao.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <thread>

using namespace kv;
using namespace kv::pivot;

namespace {

// Reads the settlements script from the directory compiled in as KV_ANALYSES_FIXTURES. A file that
// cannot be opened gives an empty string, which SetUp turns into a fatal failure before it opens a
// company.
QString liquidacoes() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/liquidacoes.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test runs on a company opened from the script, with a main window shown over it. The
// helpers form a chain: abrir grants a right and runs a command, focar moves the list's cursor to
// a settlement, the test triggers one of the list's actions, and sql reads back what the work
// database then holds.
struct AnalisesLiquidacoesTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // SetUp runs for every test, but the static initialiser registers the analyses once per
        // process. The comma expression only gives it a value to store.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = liquidacoes();
        ASSERT_FALSE(script.isEmpty());
        // A fatal failure inside openCompany returns from that function alone. The wrapper also
        // ends SetUp, so no main window is built over a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 71002, QStringLiteral("ACEDE = 1")));
        dm->SetUserName(QStringLiteral("RUI"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        // The window was built on *dm, so it is destroyed before the base fixture tears down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Runs the command and looks its window up by the command's opener, which is a separate name
    // from the key. Null stands for an unknown key, a refused command, and a window that is not
    // registered or not visible; callers print shown() to tell these apart. This overload grants
    // nothing.
    QWidget* abrir(const QString& comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(comando);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(c->opener);
        return w && w->isVisible() ? w : nullptr;
    }
    // Grants access under `direito` before opening, so it cannot be used to test a refusal. It
    // also gives null when the window that opened is of another class. Only ACEDE is granted here:
    // tests that post need ALTERA on a different right, 60400 for customers or 60500 for
    // suppliers.
    template <class Form> Form* abrir(const char* comando, int direito) {
        CompanyFixture::grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        return qobject_cast<Form*>(abrir(QString::fromLatin1(comando)));
    }
    QVariant sql(const char* texto) { return workValue(QString::fromUtf8(texto)); }
    // The focused row of a list on the settlement `tipo` A/`numero`.
    static bool focar(TAnaliseBaseForm& w, const char* tipo, int numero) {
        // The search moves the list's own cursor, and stopping on the match is what makes that row
        // the one the actions work on. Only type and number are compared, so the first such row
        // wins whatever its series or year. Without a match the cursor is left at the end.
        for (w.MyDataSet->first(); !w.MyDataSet->eof(); w.MyDataSet->next())
            if (w.MyDataSet->value(QStringLiteral("TIPO_DOC")).toString() == QLatin1String(tipo) &&
                w.MyDataSet->value(QStringLiteral("NUMERO")).toInt() == numero)
                return true;
        return false;
    }
    // Flattens a menu into one string, so that a single comparison covers captions, order and
    // grouping. Hidden actions are left out, but separators are tested first and appear as "|"
    // even when hidden. Captions keep their ampersands.
    static QString menu(QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            if (a->isSeparator())
                t << QStringLiteral("|");
            else if (a->isVisible())
                t << a->text();
        return t.join(QStringLiteral("; "));
    }
};

TEST_F(AnalisesLiquidacoesTest, EveryMemberOpensFromItsCommandUnderItsRight) {
    enum Tipo { Lista, Grafico, Pivot };
    // `direito` is checked in three places: the command's right, the registered member's category
    // and, for lists, the form's MyCategoria. `destino` is compared for lists only; chart and
    // pivot rows carry it unchecked.
    struct Caso {
        const char* comando;
        int direito;
        const char* titulo;
        const char* query;
        int destino;
        Tipo tipo;
    };
    const Caso casos[] = {
        {"AnaliseLiquidacoesCli", 71002, "LISTAGEM DE LIQUIDAÇÕES (CLIENTES)", "ANALISE_LIQUIDACOES0_CLI", 0,
         Lista},
        {"AnaliseLiquidacoesDetalheCli", 71003, "LISTAGEM DE LIQUIDAÇÕES DETALHADA (CLIENTES)",
         "ANALISE_LIQUIDACOES1_CLI", 0, Lista},
        {"AnaliseLiquidacoesMetodosCli", 71004, "LISTAGEM DE RECEBIMENTOS - MÉTODOS DE LIQUIDAÇÃO (CLIENTES)",
         "ANALISE_LIQUIDACOES2_CLI", 0, Lista},
        {"AnaliseLiquidacoesFor", 71052, "LISTAGEM DE LIQUIDAÇÕES (FORNECEDORES)", "ANALISE_LIQUIDACOES0_FOR",
         1, Lista},
        {"AnaliseLiquidacoesDetalheFor", 71053, "LISTAGEM DE LIQUIDAÇÕES DETALHADA (FORNECEDORES)",
         "ANALISE_LIQUIDACOES1_FOR", 1, Lista},
        {"AnaliseLiquidacoesMetodosFor", 71054,
         "LISTAGEM DE PAGAMENTOS - MÉTODOS DE LIQUIDAÇÃO (FORNECEDORES)", "ANALISE_LIQUIDACOES2_FOR", 1,
         Lista},
        {"CCPendentesCli", 60310, "ANÁLISE DE PENDENTES DE CONTAS CORRENTES DE CLIENTES", "CC_PENDENTES_CLI",
         0, Lista},
        {"CCPendentesFor", 60320, "ANÁLISE DE PENDENTES DE CONTAS CORRENTES DE FORNECEDORES",
         "CC_PENDENTES_FOR", 1, Lista},
        {"ListCCCli", 70601, "ANÁLISE DE CONTAS CORRENTES DE CLIENTES", "CC_CLI", 0, Lista},
        {"ListCCFor", 70602, "ANÁLISE DE CONTAS CORRENTES DE FORNECEDORES", "CC_FOR", 1, Lista},
        {"AnaliseGraficaCCCli", 70610, "Análise Gráfica de Contas Correntes (Clientes)", "CC_CLI", 0,
         Grafico},
        {"AnaliseGraficaCCFor", 70612, "Análise Gráfica de Contas Correntes (Fornecedores)", "CC_FOR", 1,
         Grafico},
        {"AnalisePivotCCCli", 70611, "ANÁLISE DINÂMICA DE CONTAS CORRENTES (CLIENTES)", "CC_CLI", 0, Pivot},
        {"AnalisePivotCCFor", 70613, "ANÁLISE DINÂMICA DE CONTAS CORRENTES (FORNECEDORES)", "CC_FOR", 1,
         Pivot},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString comando = QString::fromLatin1(c.comando);
        const TCommand* cmd = CommandRegistry::instance().commandByKey(comando);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->rightId, c.direito);
        // The same command is tried twice with nothing but ACEDE changed in between, so the
        // different outcome comes from the right. The calls use the plain abrir, because the
        // template one would grant access by itself.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(comando));
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(comando);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(cmd->opener);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.direito);
        EXPECT_EQ(m->query, QString::fromLatin1(c.query));
        switch (c.tipo) {
        case Lista: {
            auto* lista = qobject_cast<TAnaliseBaseForm*>(w);
            ASSERT_TRUE(lista);
            EXPECT_EQ(lista->MyCategoria, c.direito);
            EXPECT_EQ(lista->MyDestino, c.destino);
            // The script must therefore hold at least one row for each list in the table, on both
            // the customer and the supplier side.
            EXPECT_GT(lista->MyDataSet->recordCount(), 0);
            break;
        }
        case Grafico:
            EXPECT_TRUE(qobject_cast<TAnaliseGraficaBaseForm*>(w));
            break;
        case Pivot:
            EXPECT_TRUE(qobject_cast<TAnalisePivotBaseForm*>(w));
            break;
        }
        w->close();
    }
}

// Each case prepares the database, focuses a row, triggers the posting and then compares five
// things: whether the dialog came, the messages, the flag in the database, the number of movements
// and the row in the list. The cases share one database and one open list, so each starts from
// what the earlier ones left.
TEST_F(AnalisesLiquidacoesTest, PostingToTheCurrentAccountGoesByTheDatabaseAndShowsAtOnce) {
    auto* w = abrir<TAnaliseLiquidacoesForm>("AnaliseLiquidacoesCli", 71002);
    ASSERT_TRUE(w) << shown();
    // The two postings sit between the record actions and the document ones.
    EXPECT_EQ(
        menu(w->Accoes),
        QString::fromUtf8("Abrir ficha da &Entidade; Abrir ficha da &Obra; Lançar em Conta Corrente; "
                          "Lançar em Conta Bancária; |; Consultar Documento; Pré-visualizar documento"));
    // SemDialogo says that no dialog is expected. Should one appear all the same, the handler
    // cancels it, and the case fails on `dialogo` instead of hanging in a modal loop.
    enum Resposta { SemDialogo, Cancelar, DataDoDocumento };
    struct Caso {
        const char* nome;
        const char* tipo;
        int numero;
        std::function<void()> preparar;
        Resposta resposta;
        bool lancadoNaBase; // CC_OK in the database afterwards
        const char* mensagem;
    };
    // The order matters. The first case grants access without ALTERA and the second adds it; the
    // later ones rely on that grant. RC 1 has to stay unposted through the refused and cancelled
    // cases, so that the dated case can post it.
    const Caso casos[] = {
        {"without the right to change receipts", "RC", 1,
         [&] { CompanyFixture::grant(kUserId, 60400, QStringLiteral("ACEDE = 1")); }, SemDialogo, false,
         "Opção não autorizada!"},
        {"an open receipt", "RC", 2,
         [&] { CompanyFixture::grant(kUserId, 60400, QStringLiteral("ACEDE = 1, ALTERA = 1")); }, SemDialogo,
         false, ""},
        {"a type without current-account movement", "RX", 1, {}, SemDialogo, false, ""},
        {"cancelled", "RC", 1, {}, Cancelar, false, ""},
        {"on the document's date", "RC", 1, {}, DataDoDocumento, true, ""},
        // Posted by someone else while the list still shows it unposted.
        {"posted meanwhile", "RC", 3,
         [&] {
             // Posts through the engine in a transaction of its own, behind the list's back. The
             // list still holds CC_OK = 0 when the action runs, so the outcome shows that the
             // database decides: no dialog, no second movement, and the row refreshed to 1.
             db::runWithRetry(dm->WorkDatabase(), [](db::Transaction& tr) {
                 LancarLiquidacaoEmCC(tr, teCliente,
                                      TDocItem(3, 2026, QStringLiteral("RC"), QStringLiteral("A")),
                                      QDate(2026, 3, 12));
             });
         },
         SemDialogo, true, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.preparar) c.preparar();
        ASSERT_TRUE(focar(*w, c.tipo, c.numero));
        // Every case starts from a row shown as unposted, including the last one, where the
        // database already says otherwise.
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CC_OK")).toInt(), 0);
        texts.clear();
        bool dialogo = false;
        // Set before the trigger, because a modal dialog blocks inside trigger() and has to be
        // answered from within.
        kvtest::onModal<TLiquidacoes2CCForm>([&](TLiquidacoes2CCForm* f) {
            dialogo = true;
            if (c.resposta == DataDoDocumento) {
                f->rbDocumento->setChecked(true);
                f->btnOk->click();
            } else {
                f->btnCancel->click();
            }
        });
        w->LancarCCAct->trigger();
        // Where no dialog came, the handler is still waiting and holds references to this
        // iteration's locals. It is withdrawn here, before it could answer a dialog of the next
        // case.
        kvtest::cancelModalWaits();
        EXPECT_EQ(dialogo, c.resposta != SemDialogo);
        // Joining the messages checks their number as well as their text: none gives an empty
        // string, and a second one would show up after " | ".
        EXPECT_EQ(texts.join(QStringLiteral(" | ")), QString::fromUtf8(c.mensagem));
        const QVariantMap chave{{QStringLiteral("T"), QString::fromLatin1(c.tipo)},
                                {QStringLiteral("N"), c.numero}};
        EXPECT_EQ(
            workValue(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = :T AND NUMERO = :N"),
                      chave)
                .toInt(),
            c.lancadoNaBase ? 1 : 0);
        // The settlement's own rows: once, whatever was pressed.
        EXPECT_EQ(
            workValue(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12 AND "
                                     "TIPO_DOC = :T AND DOCUMENTO = :N"),
                      chave)
                .toInt(),
            c.lancadoNaBase ? 1 : 0);
        // The row, still focused, shows the flag as the database has it, without F5.
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(), QString::fromLatin1(c.tipo));
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("NUMERO")).toInt(), c.numero);
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CC_OK")).toInt(), c.lancadoNaBase ? 1 : 0);
    }
    // Posted on the receipt's date: the invoice it settles is paid.
    EXPECT_EQ(
        sql("SELECT DATA_LIQUIDACAO FROM CONTAS_CORRENTES_CLI WHERE TIPO_DOC = 'FT' AND DOCUMENTO = '1'")
            .toDate(),
        QDate(2026, 3, 10));
    EXPECT_NEAR(
        sql("SELECT SALDO FROM CONTAS_CORRENTES_CLI WHERE TIPO_DOC = 'FT' AND DOCUMENTO = '1'").toDouble(),
        0.0, 1e-9);

    // The suppliers' list pays into the supplier's account.
    CompanyFixture::grant(kUserId, 60500, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    // Two rights are involved: 71052 opens the list, while 60500 with ALTERA allows the posting,
    // as 60400 does for receipts.
    auto* pagamentos = abrir<TAnaliseLiquidacoesForm>("AnaliseLiquidacoesFor", 71052);
    ASSERT_TRUE(pagamentos) << shown();
    ASSERT_TRUE(focar(*pagamentos, "PG", 1));
    kvtest::onModal<TLiquidacoes2CCForm>([](TLiquidacoes2CCForm* f) {
        // The other choice of date: the settlement date checked below is today's, not the
        // document's.
        f->rbSistema->setChecked(true);
        f->btnOk->click();
    });
    pagamentos->LancarCCAct->trigger();
    EXPECT_EQ(sql("SELECT CC_OK FROM LIQUIDACOES_FOR WHERE TIPO_DOC = 'PG' AND NUMERO = 1").toInt(), 1);
    EXPECT_NEAR(
        sql("SELECT SALDO FROM CONTAS_CORRENTES_FOR WHERE TIPO_DOC = 'FF' AND DOCUMENTO = '1'").toDouble(),
        0.0, 1e-9);
    EXPECT_EQ(sql("SELECT DATA_LIQUIDACAO FROM CONTAS_CORRENTES_FOR WHERE TIPO_DOC = 'FF'").toDate(),
              QDate::currentDate());
    EXPECT_EQ(pagamentos->MyDataSet->value(QStringLiteral("CC_OK")).toInt(), 1);
}

// RC 3 is turned away without a movement, while RC 1 produces one movement for each of its two
// payment methods.
TEST_F(AnalisesLiquidacoesTest, PostingToTheBankNeedsAnAccountAndMovesEachMethod) {
    CompanyFixture::grant(kUserId, 60400, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    auto* w = abrir<TAnaliseLiquidacoesForm>("AnaliseLiquidacoesCli", 71002);
    ASSERT_TRUE(w) << shown();
    ASSERT_TRUE(focar(*w, "RC", 3));
    w->LancarBancosAct->trigger();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS").toInt(), 0);
    ASSERT_TRUE(focar(*w, "RC", 1));
    w->LancarBancosAct->trigger();
    // The inner select does the sorting, so that LIST joins the rows by amount, and the cast drops
    // the decimals from the text. The two movements of 40 and 60 add up to 100, the balance of
    // invoice FT 1 before it is settled.
    EXPECT_EQ(
        sql("SELECT LIST(CAST(CREDITO AS INTEGER) || ':' || DOCUMENTO, ' ') FROM (SELECT CREDITO, DOCUMENTO "
            "FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 12 ORDER BY CREDITO)")
            .toString(),
        QStringLiteral("40:TR9 60:CH123"));
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("NUMERO")).toInt(), 1);
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CB_OK")).toInt(), 1);
    // Pressed again: nothing more.
    w->LancarBancosAct->trigger();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS").toInt(), 2);
    // The messages are not cleared anywhere in this test, so this covers all three presses: the
    // refusal of RC 3 and the repeated posting of RC 1 are both silent.
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(AnalisesLiquidacoesTest, AFailingPostingIsRolledBackAndShownEveryTime) {
    // The trigger makes the insert of the settlement line fail, in the middle of the posting. SET
    // TERM changes the terminator so that the semicolons inside the trigger body do not end the
    // statement early. The exception comes first because the trigger refers to it.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_FALHA 'Falha provocada';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER TESTE_FALHA FOR CONTAS_CORRENTES_CLI_LIQ BEFORE INSERT AS\n"
                        "BEGIN\n  EXCEPTION E_TESTE_FALHA;\nEND^\n"
                        "SET TERM ; ^\n"));
    CompanyFixture::grant(kUserId, 60400, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    auto* w = abrir<TAnaliseLiquidacoesForm>("AnaliseLiquidacoesCli", 71002);
    ASSERT_TRUE(w) << shown();
    texts.clear();
    kinds.clear();
    // The second round shows that the failure is reported again, and that the first one left the
    // receipt unposted and ready to be tried once more.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        ASSERT_TRUE(focar(*w, "RC", 1));
        // Accepts the dialog with whatever date it opens on; the date plays no part in this
        // failure.
        kvtest::onModal<TLiquidacoes2CCForm>([](TLiquidacoes2CCForm* f) { f->btnOk->click(); });
        w->LancarCCAct->trigger();
        // `kinds` was cleared before the loop only, so its size must equal the round: exactly one
        // new message each time. The assertion also guards the calls to last() below.
        ASSERT_EQ(kinds.size(), vez) << shown();
        EXPECT_EQ(kinds.last(), MessageKind::Error);
        EXPECT_TRUE(texts.last().contains(QStringLiteral("Falha provocada"))) << shown();
        EXPECT_EQ(sql("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RC' AND NUMERO = 1").toInt(), 0);
        EXPECT_EQ(sql("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12").toInt(), 0);
        // The full 100 is still owed, so the balance went back together with the flag and the
        // movement.
        EXPECT_NEAR(sql("SELECT SALDO FROM CONTAS_CORRENTES_CLI WHERE TIPO_DOC = 'FT' AND DOCUMENTO = '1'")
                        .toDouble(),
                    100.0, 1e-9);
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CC_OK")).toInt(), 0);
    }
}

TEST_F(AnalisesLiquidacoesTest, TwoSessionsPostingOneSettlementAtOncePostItOnce) {
    CompanyFixture::grant(kUserId, 60400, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    const TDocItem rc(1, 2026, QStringLiteral("RC"), QStringLiteral("A"));
    // The other session has posted it and not yet committed: this one reads it unposted,
    // waits on its lock, and finds it posted once the other commits.
    std::unique_ptr<db::Database> outra = dm->AttachWorkDatabaseAgain();
    // A third connection is needed to watch: the other session is busy with its open transaction,
    // and this one will be blocked in the posting.
    std::unique_ptr<db::Database> observador = dm->AttachWorkDatabaseAgain();
    db::Transaction deles(*outra, db::TransactionOptions::writing());
    deles.start();
    // Asserted before the thread exists: returning from the test with a joinable std::thread would
    // terminate the process.
    ASSERT_EQ(LancarLiquidacaoEmCC(deles, teCliente, rc, QDate(2026, 3, 10)), 1);
    // The commit must come from another thread, since this one blocks on the lock that the commit
    // releases. It waits until the observer sees the posting statement in another session, so the
    // two really overlap. If that is never seen, the rollback still frees the lock and the test
    // can end.
    std::thread commit([&] {
        if (kvtest::waitForStatementElsewhere(*observador, QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI")))
            deles.commit();
        else
            deles.rollback();
    });
    // The callback takes the place of the dialog. It gives the 31st, whereas the other session
    // posted on the 10th.
    const TResultadoLancamento r = LancarLiquidacaoNaContaCorrente(*dm, teCliente, rc, [](QDate& d) {
        d = QDate(2026, 3, 31);
        return 2;
    });
    // Joined before the checks, so that the other transaction has ended and its outcome can be
    // read.
    commit.join();
    EXPECT_EQ(r, TResultadoLancamento::JaLancado) << shown();
    // One movement, one settlement line and 100 settled: a double posting would leave two of each,
    // or 200 against the invoice.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12").toInt(), 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI_LIQ").toInt(), 1);
    EXPECT_NEAR(
        sql("SELECT TOTAL_LIQUIDADO FROM CONTAS_CORRENTES_CLI WHERE TIPO_DOC = 'FT' AND DOCUMENTO = '1'")
            .toDouble(),
        100.0, 1e-9);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(AnalisesLiquidacoesTest, TheDetailListOpensTheSettledDocumentOrTheSettlement) {
    QStringList abertos;
    // Stands in for the document editors of both categories by writing down the key each is asked
    // to open, such as "0: FT A 1/2026". The category in front shows which editor was called.
    for (int categoria : {0, 2})
        TDocEditorRegistry::instance().Register(categoria, 0, [&abertos, categoria](const TDocKey& k) {
            abertos << QStringLiteral("%1: %2 %3 %4/%5")
                           .arg(categoria)
                           .arg(k.TipoDoc, k.Serie)
                           .arg(k.Numero)
                           .arg(k.Ano);
        });
    auto* w = abrir<TAnaliseLiquidacoesDetalheForm>("AnaliseLiquidacoesDetalheCli", 71003);
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(menu(w->Accoes),
              QString::fromUtf8("Abrir ficha da &Entidade; Abrir ficha da &Obra; |; Consultar Documento; "
                                "Pré-visualizar documento; Consultar documento liquidado; "
                                "Pré-visualizar documento liquidado"));
    ASSERT_TRUE(focar(*w, "RC", 1));
    w->ConsultarLiquidadoAct->trigger();
    // The tag tells which document of the row was last asked for: 1 for the settled one, 0 for the
    // settlement itself. Both actions run on the same focused row, so the invoice and then the
    // receipt appear in `abertos`.
    EXPECT_EQ(w->_NodeDocTag, 1);
    w->ConsultarDocumentoAct->trigger();
    EXPECT_EQ(w->_NodeDocTag, 0);
    EXPECT_EQ(abertos, QStringList({"0: FT A 1/2026", "2: RC A 1/2026"}));
    // The registry outlives the test, and the registered functions refer to its local `abertos`.
    for (int categoria : {0, 2}) TDocEditorRegistry::instance().Unregister(categoria, 0);
}

TEST_F(AnalisesLiquidacoesTest, CurrentAccountListsOfferTheirSidesColumnsAndAgreeWithSql) {
    // Lists the fields of the dataset, whether or not the grid shows them; the grid is asked
    // separately.
    auto colunas = [](TAnaliseBaseForm& w) {
        QStringList c;
        for (int i = 0; i < w.MyDataSet->fieldCount(); ++i) c << w.MyDataSet->field(i).name();
        return c;
    };
    auto* clientes = abrir<TAnaliseContasCorrentesForm>("CCPendentesCli", 60310);
    ASSERT_TRUE(clientes) << shown();
    // Neither listed, nor in the chooser, nor to filter by: the select has no such field.
    for (const char* campo : {"APROVADO_PAGAR", "DATA_APROVACAO"}) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(colunas(*clientes).contains(QString::fromLatin1(campo)));
        EXPECT_TRUE(clientes->MyGrid->columnCaption(QString::fromLatin1(campo)).isEmpty());
    }
    // The customers' pending list and the full ledger further down use the same form class, but
    // only the ledger shows this column.
    EXPECT_FALSE(clientes->MyGrid->isColumnVisible(QStringLiteral("SALDADO")));
    // Open items only, and the footer to the cent.
    EXPECT_EQ(clientes->MyDataSet->recordCount(), 3);
    const double aberto =
        sql("SELECT SUM(SALDO) FROM CONTAS_CORRENTES_CLI WHERE SALDADO_PROVISORIO = 0").toDouble();
    // Pins the figure itself, so that the footer comparison below cannot pass on an empty or
    // changed fixture.
    EXPECT_NEAR(aberto, 165.5, 1e-9);
    // The expected text is formatted by the same field, which keeps the comparison free of locale
    // and decimal settings.
    EXPECT_EQ(clientes->MyGrid->footerText(QStringLiteral("SALDO")),
              clientes->MyDataSet->fieldByName(QStringLiteral("SALDO")).displayText(aberto));

    auto* fornecedores = abrir<TAnaliseContasCorrentesForm>("CCPendentesFor", 60320);
    ASSERT_TRUE(fornecedores) << shown();
    for (const char* campo : {"APROVADO_PAGAR", "DATA_APROVACAO"}) {
        SCOPED_TRACE(campo);
        EXPECT_TRUE(colunas(*fornecedores).contains(QString::fromLatin1(campo)));
        EXPECT_TRUE(fornecedores->MyGrid->isColumnVisible(QString::fromLatin1(campo)));
    }

    // A movement opens the document its link names, part by part.
    QStringList abertos;
    TDocEditorRegistry::instance().Register(0, 0, [&abertos](const TDocKey& k) {
        abertos << QStringLiteral("%1 %2 %3/%4").arg(k.TipoDoc, k.Serie).arg(k.Numero).arg(k.Ano);
    });
    auto* ledger = abrir<TAnaliseContasCorrentesForm>("ListCCCli", 70601);
    ASSERT_TRUE(ledger) << shown();
    EXPECT_TRUE(ledger->MyGrid->isColumnVisible(QStringLiteral("SALDADO")));
    // The movement's own number, "X-7", is not that of a document, yet it opens FT A 3/2025, so
    // number and year are taken from the link. The next movement, "2", opens FT A 2/2026.
    ASSERT_TRUE(ledger->MyDataSet->locate(QStringLiteral("DOCUMENTO"), QStringLiteral("X-7")));
    ledger->ConsultarDocumentoAct->trigger();
    ASSERT_TRUE(ledger->MyDataSet->locate(QStringLiteral("DOCUMENTO"), QStringLiteral("2")));
    ledger->ConsultarDocumentoAct->trigger();
    EXPECT_EQ(abertos, QStringList({"FT A 3/2025", "FT A 2/2026"}));
    TDocEditorRegistry::instance().Unregister(0, 0);
}

TEST_F(AnalisesLiquidacoesTest, TheAgeingPivotBandsDueDatesByFifteenDays) {
    auto* pivot = abrir<TAnalisePivotBaseForm>("AnalisePivotCCCli", 70611);
    ASSERT_TRUE(pivot) << shown();
    TPivotEngine& m = pivot->Motor();
    // Fixes today's date before the pivot is calculated, so that the bands depend on the fixture
    // and not on the day of the run.
    m.SetHoje(QDate(2026, 3, 31));
    m.Pivotar();
    const int idade = m.Campo(QStringLiteral("IDADE_VENCIMENTO"));
    ASSERT_GE(idade, 0);
    EXPECT_EQ(m.CamposEm(TArea::Coluna), QVector<int>{idade});
    // Due 2026-03-20, 2026-03-01, 2026-01-15 (and the settled ones of early January).
    EXPECT_EQ(m.Textos(idade), QStringList({"0 - 14 dias", "30 - 44 dias", "75 - 89 dias"}));
    // Valor expects the position among the data fields, not the field's index in the engine, and
    // indexOf gives -1 if the balance is not a data field.
    const int saldo = int(m.CamposEm(TArea::Dados).indexOf(m.Campo(QStringLiteral("SALDO"))));
    ASSERT_GE(saldo, 0);
    // Empty row and column keys ask for the grand total. The result is checked here because it is
    // dereferenced below.
    ASSERT_TRUE(m.Valor({}, {}, saldo));
    auto* lista = abrir<TAnaliseContasCorrentesForm>("CCPendentesCli", 60310);
    ASSERT_TRUE(lista) << shown();
    // The pivot also covers settled movements while the list has open ones only, so the totals
    // agree only as long as settled movements add nothing to the balance. The pivot window must
    // stay open until here, since `m` belongs to it.
    EXPECT_EQ(lista->MyDataSet->fieldByName(QStringLiteral("SALDO")).displayText(*m.Valor({}, {}, saldo)),
              lista->MyGrid->footerText(QStringLiteral("SALDO")));
}

TEST_F(AnalisesLiquidacoesTest, TheChartAveragesDaysAndNamesMonths) {
    auto* w = abrir<TAnaliseGraficaBaseForm>("AnaliseGraficaCCCli", 70610);
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE CONTAS CORRENTES"));
    TAgregacaoGrafico& a = w->Agregacao();
    QStringList series;
    for (const TSerieGrafico& s : a.Series()) series << s.campo;
    // This order is also the index into `valores` below: 0 is TOTAL, 3 is ATRASO and 4 is IDADE.
    EXPECT_EQ(series, QStringList({"TOTAL", "IMPOSTO", "TOTAL_LIQUIDADO", "ATRASO", "IDADE", "SALDO"}));
    const QVector<TCategoriaGrafico> anos = a.Categorias(*w->MyDataSet());
    // Asserted because anos[1] is read next; 2026 has to be the second of the two years.
    ASSERT_EQ(anos.size(), 2);
    EXPECT_EQ(anos[1].legenda, QStringLiteral("2026"));
    // Days summed over items are no figure: the year's delay and age are averages.
    EXPECT_NEAR(anos[1].valores.value(3),
                sql("SELECT AVG(CAST(IIF(SALDADO = 0, CURRENT_DATE - DATA_VENCIMENTO, DATA_LIQUIDACAO - "
                    "DATA_VENCIMENTO) AS DOUBLE PRECISION)) FROM CONTAS_CORRENTES_CLI WHERE ANO = 2026")
                    .toDouble(),
                1e-6);
    EXPECT_NEAR(anos[1].valores.value(4),
                sql("SELECT AVG(CAST(CURRENT_DATE - DATA AS DOUBLE PRECISION)) FROM CONTAS_CORRENTES_CLI "
                    "WHERE ANO = 2026")
                    .toDouble(),
                1e-6);
    // Amounts, unlike days, are still summed.
    EXPECT_NEAR(anos[1].valores.value(0),
                sql("SELECT SUM(TOTAL) FROM CONTAS_CORRENTES_CLI WHERE ANO = 2026").toDouble(), 0.005);
    // A month out of 1 to 12 reads as its number.
    const TGrupoGrafico* mes = nullptr;
    for (const TGrupoGrafico& g : w->Membro().grupos)
        if (g.campo == QLatin1String("MES")) mes = &g;
    ASSERT_TRUE(mes);
    EXPECT_EQ(LegendaDoGrupo(*mes, 13), QStringLiteral("13"));
    // Compared in lower case, so a capitalised month name passes as well.
    EXPECT_EQ(LegendaDoGrupo(*mes, 3).toLower(), QString::fromUtf8("março"));
}

// Only produces pictures for a person to look at: it checks that they were saved, not what they
// show. Without the directory in the environment the test is skipped.
TEST_F(AnalisesLiquidacoesTest, TheReceiptsListLooksRight) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    auto* w = abrir<TAnaliseLiquidacoesForm>("AnaliseLiquidacoesCli", 71002);
    ASSERT_TRUE(w) << shown();
    w->MyDataSet->first();
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/recebimentos.png")));
    QPixmap p = main->grab();
    // The menu is a window of its own: drawn over the list where it opens.
    const QPoint onde = w->MyGrid->mapTo(main.get(), QPoint(200, 60));
    // popup returns at once, whereas exec would block here until the menu closed.
    w->Accoes->popup(main->mapToGlobal(onde));
    QCoreApplication::processEvents();
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // the pixmap is saved.
        QPainter pintor(&p);
        pintor.drawPixmap(onde, w->Accoes->grab());
    }
    w->Accoes->hide();
    EXPECT_TRUE(p.save(out + QStringLiteral("/recebimentos-accoes.png")));
}

} // namespace
