// The budget editor's versions offscreen: a new version from the one shown, the "Versões"
// list and a double click on it, moving across budgets and versions, opening one by its
// key, and the award with the launch into the works, each with its right.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "SchemaProbe.h"

#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcDialogos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/ReabrirDocs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;

namespace {

// The tests drive the real budget editor against a small company database and check three things:
// the messages the fixture collects in texts, the number the editor shows, and the rows left in
// the work database. EmpresaVersoes builds the script that SetUp opens; editor() then runs the
// menu command and can go straight to one version. A question is answered from the fixture's
// answer, which must be set before the action and is put back to Yes after it. Inside a test the
// steps share one editor and one database, so most blocks start from the state the block before
// them left.
const int kAnoV = QDate::currentDate().year();

// The ready types (OR launches into works), customer 11, works 7; budgets OR/A of this
// year: 5 in A (closed) and B (open, dated the 1st of March, 3 lines, 5 cost rows, 2 VAT
// rows), 6 in A (open), 9 in B (closed, works 7, two leaf lines of 1,000.00 at 23 %).
QString EmpresaVersoes() {
    // The procedure runs first because the UPDATE after it needs the OR row to exist; an UPDATE
    // that finds no row fails silently.
    QString s = QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                               "UPDATE TAB_TIPODOC SET DOC_LANCA_OBRAS = 1 WHERE CODIGO = 'OR';\n"
                               "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
                               "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n");
    // obra goes in without quotes, so "NULL" becomes a real SQL null and "7" a number. estado
    // fills both ESTADO and FECHADO, so a budget with state 1 is also closed. data holds only
    // month and day, and the year in front is the ANO of the same row: "03-01" becomes the 1st of
    // March of this year.
    const auto orc = [&](int numero, const char* versao, int estado, const char* obra, const char* data) {
        s +=
            QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                           "ENTIDADE_ID, OBRA_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, T_IVA, TOTAL) "
                           "VALUES ('OR', 'A', %1, %2, '%3', '%1-%4', 0, 11, %5, %6, %6, 0, 0, 460, 2460);\n")
                .arg(kAnoV)
                .arg(numero)
                .arg(QLatin1String(versao), QLatin1String(data), QLatin1String(obra))
                .arg(estado);
    };
    // Each line is 1 x 1,000.00 with 230.00 of VAT. The two leaves of budget 9 therefore come to
    // 2,000 + 460 = 2,460, the T_IVA and TOTAL that orc writes in the header; the award test looks
    // for that 2,460.00.
    const auto linha = [&](int numero, const char* versao, int l, const char* capitulo, int temLinhas) {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
                 "DESCRICAO, QTD, QTD_TOTAL, PRECO, IVA_TAXA, TOTAL, VALOR_IVA, TEM_LINHAS) "
                 "VALUES ('OR', 'A', %1, %2, '%3', %4, '%5', 'Linha %4', 1, 1, 1000, 23, 1000, 230, "
                 "%6);\n")
                 .arg(kAnoV)
                 .arg(numero)
                 .arg(QLatin1String(versao))
                 .arg(l)
                 .arg(QLatin1String(capitulo))
                 .arg(temLinhas);
    };
    // Budget 5 stops at B, so the first copy made in a test is C and the next one D, the letter
    // the trigger further down refuses. Another seeded version here would shift both.
    orc(5, "A", 1, "NULL", "02-01");
    orc(5, "B", 0, "NULL", "03-01");
    // The temporary byte array behind constData() lives until the end of this statement, long
    // enough for linha to copy the text into the script.
    for (int l = 1; l <= 3; ++l) linha(5, "B", l, QStringLiteral("00%1").arg(l).toLatin1().constData(), 0);
    for (int c = 1; c <= 5; ++c)
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, "
                 "LINHA, QTD, QTD_LINHA, PRECO, INDEXAR_QTD) VALUES ('OR', 'A', %1, 5, 'B', %2, %3, 1, 1, "
                 "10, 0);\n")
                 .arg(kAnoV)
                 .arg(c <= 3 ? c : 1)
                 .arg(c);
    for (int taxa : {23, 6})
        s += QStringLiteral("INSERT INTO ORCAMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, TAXA) "
                            "VALUES ('OR', 'A', %1, 5, 'B', %2);\n")
                 .arg(kAnoV)
                 .arg(taxa);
    // The cost rows of a version D of budget 5 are refused (a copy that fails half-way).
    s += QStringLiteral(
        "SET TERM ^ ;\n"
        "CREATE TRIGGER RECUSA_CUSTOS FOR ORCAMENTOS_CUSTOS ACTIVE BEFORE INSERT POSITION 9 AS\n"
        "BEGIN\n"
        "  IF (NEW.NUMERO = 5 AND NEW.VERSAO = 'D') THEN EXCEPTION E_SEM_ARMAZEM;\n"
        "END^\n"
        "SET TERM ; ^\n");
    orc(6, "A", 0, "NULL", "04-01");
    orc(9, "B", 1, "7", "05-01");
    // 001 has TEM_LINHAS at 1 as the parent of the two leaves, yet carries 1,000.00 of its own in
    // TOTAL; adding up all three lines would give 3,000 and not the 2,000 of the leaves.
    linha(9, "B", 1, "001", 1);
    linha(9, "B", 2, "001.01", 0);
    linha(9, "B", 3, "001.02", 0);
    return s;
}

// Holds the main window that owns the way into the editor, with short helpers that turn the
// editor's state and the database into text, so that a failed comparison prints something
// readable.
struct OrcVersoesFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A static local is initialised once per process, so the budgets' commands are registered
        // on the first SetUp and not again for each test.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // A fatal failure inside openCompany only leaves that function; the macro makes SetUp
        // return too, so no window is built on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(EmpresaVersoes()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // The award test expects this name in ADJUDICOU.
        dm->SetUserName(QStringLiteral("RUI"));
        grant(kUserId, 30110, kAllRights);
        // Messages raised while the company was opened and the user logged in are dropped, since
        // the tests compare the whole list.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    // Order matters. Modal callbacks capture locals of the test by reference, so those still
    // waiting are cancelled first; the main window was built on dm and goes before the base
    // fixture cleans up.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // With numero 0 the editor stays as the command opened it; otherwise it shows that version of
    // OR/A of this year. A command that is missing or refused, or a version that cannot be shown,
    // gives nullptr, so callers assert the result before using it.
    TOrcamentosCliForm* editor(int numero = 0, const char* versao = "A") {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        if (!c || !main->RunCommand(*c, QStringLiteral("OR"))) return nullptr;
        TOrcamentosCliForm* f = GetOrcamentosCliForm();
        if (f && numero &&
            !f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QLatin1String(versao), numero, kAnoV))
            return nullptr;
        return f;
    }
    // Number, dot, version, as in "5.B".
    static QString mostrado(TOrcamentosForm* f) { return f->TextoDoNumero(); }
    // The first value of the query as text, which is why counts are compared with strings such as
    // "0".
    QString um(const QString& sql) { return workValue(sql).toString(); }
    // Leaves the cursor of the list past its last row. A step that needs a current version must
    // locate it again, as the double click on A does.
    QStringList versoes(TOrcamentosForm* f) {
        QStringList out;
        DataSet* v = f->ibtDocVersoes;
        for (v->first(); !v->eof(); v->next()) out << v->value(QStringLiteral("VERSAO")).toString();
        return out;
    }
};

// The parts depend on each other: the C created here is what makes the later, failing copy a D.
TEST_F(OrcVersoesFormTest, ANewVersionCopiesWhatIsStoredAndTheEditorStaysOnTheVersionShown) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    // A budget never stored: refused.
    f->NovoDocumento();
    texts.clear();
    f->NovaVersaoButton->trigger();
    // Comparing the whole list also proves that no second message or question followed the
    // refusal.
    EXPECT_EQ(texts, QStringList{"Não é possível criar versões de orçamentos que ainda não foram criados!"});

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 5, kAnoV));
    ASSERT_TRUE(f->Editavel());
    EXPECT_EQ(versoes(f), QStringList({"A", "B"}));
    // An unsaved edit of B: a fourth line.
    MemTable* l = f->Tabelas->MemLinhas;
    l->append();
    l->setValue("Descricao", QStringLiteral("Por gravar"));
    // post() ends the edit in the in-memory table only. ORCAMENTOS_LINHAS still has the three
    // seeded lines of B, which is how the copy can show whether it was taken from the editor or
    // from the database.
    l->post();

    // The order of the cases matters: the two that must create nothing come first, while C does
    // not exist yet. In the first the answer is already Yes and still the refusal is the only
    // message, so the right is checked before the question is asked.
    const struct {
        const char* caso;
        QString direitos;
        int resposta;
        QStringList mensagens;
        const char* contagemC;
    } casos[] = {
        {"sem direito a criar",
         QStringLiteral("ACEDE = 1, ALTERA = 1"),
         kv::AnswerYes,
         {QStringLiteral("Opção não autorizada!")},
         "0"},
        {"a pergunta respondida Não",
         kAllRights,
         kv::AnswerNo,
         {QStringLiteral(
             "O orçamento actual tem de estar guardado para poder fazer esta operação. Quer prosseguir?")},
         "0"},
        {"criada",
         kAllRights,
         kv::AnswerYes,
         {QStringLiteral(
             "O orçamento actual tem de estar guardado para poder fazer esta operação. Quer prosseguir?")},
         "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        grant(kUserId, 30110, c.direitos);
        texts.clear();
        answer = c.resposta;
        f->NovaVersaoButton->trigger();
        // Back to Yes at once, because later steps rely on that answer without setting it.
        answer = kv::AnswerYes;
        EXPECT_EQ(texts, c.mensagens);
        EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'C'")),
                  QLatin1String(c.contagemC));
    }
    // B as stored, not its unsaved line; open, not awarded, today, its origin B's date.
    EXPECT_EQ(um(QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM ORCAMENTOS_LINHAS WHERE NUMERO = 5 AND VERSAO = 'C') "
                  "|| '|' || (SELECT COUNT(*) FROM ORCAMENTOS_CUSTOS WHERE NUMERO = 5 AND VERSAO = 'C') "
                  "|| '|' || (SELECT COUNT(*) FROM ORCAMENTOS_IVAS WHERE NUMERO = 5 AND VERSAO = 'C') "
                  "FROM RDB$DATABASE")),
              QStringLiteral("3|5|2"));
    // IIF gives "hoje" when the date is today's and the date itself otherwise, so a failure shows
    // which date was written.
    EXPECT_EQ(um(QStringLiteral(
                  "SELECT ESTADO || '|' || ADJUDICADO || '|' || IIF(DATA = CURRENT_DATE, 'hoje', DATA) "
                  "|| '|' || DATA_ORIGEM FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'C'")),
              QStringLiteral("0|0|hoje|%1-03-01").arg(kAnoV));
    // The editor is still on B with its edit, and lists the three versions.
    EXPECT_EQ(mostrado(f), QStringLiteral("5.B"));
    // The three stored lines and the one not yet saved.
    EXPECT_EQ(l->recordCount(), 4);
    EXPECT_EQ(versoes(f), QStringList({"A", "B", "C"}));

    f->pcMain->setCurrentWidget(f->tsVersoes);
    // The picture is taken only when the variable names a folder; without it the test goes on
    // unchanged.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        f->resize(1366, 768);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->grab().save(out + QStringLiteral("/orcamento-versoes.png")));
    }

    // A double click on row A: asked first; No keeps B; Yes shows A.
    ASSERT_TRUE(f->ibtDocVersoes->locate(QStringLiteral("VERSAO"), QStringLiteral("A")));
    // The signal is emitted by hand and so does not move the current row as a mouse would; the
    // locate above has done that. Row 0 is A because the list runs A, B, C.
    const QModelIndex linhaA = f->VersoesGrid->view()->model()->index(0, 0);
    // No comes first: it must leave B on screen, so the second pass starts from the same place.
    // After Yes the editor is on A and the unsaved line is gone.
    for (int resposta : {int(kv::AnswerNo), int(kv::AnswerYes)}) {
        texts.clear();
        answer = resposta;
        emit f->VersoesGrid->view()->doubleClicked(linhaA);
        answer = kv::AnswerYes;
        // value(0) gives an empty text when nothing was asked, so a missing question is a failed
        // comparison and not an index out of range.
        EXPECT_EQ(texts.value(0),
                  QStringLiteral("Esta operação vai anular alterações que tenha feito ao documento "
                                 "actual sem gravar. Quer prosseguir?"));
        EXPECT_EQ(mostrado(f), resposta == kv::AnswerYes ? QStringLiteral("5.A") : QStringLiteral("5.B"));
    }

    // A copy of B that fails on the cost rows: nothing of D anywhere, and the user is told why.
    f->MostrarVersao(QStringLiteral("B"));
    ASSERT_EQ(mostrado(f), QStringLiteral("5.B"));
    texts.clear();
    // C exists by now, so this copy would be D, and the seeded trigger raises an exception on its
    // cost rows.
    f->NovaVersaoButton->trigger();
    // B just shown has nothing unsaved: no question before the copy.
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Não foi possível criar a nova versão do orçamento.\n")))
        << shown();
    // The fixed sentence with its line break has 51 characters, so a length above 52 means that at
    // least two more follow: the reason is really there.
    EXPECT_GT(texts[0].size(), 52);
    // All four tables are checked, since a copy undone only in part could leave a header without
    // costs, or lines without a header.
    for (const char* t : {"ORCAMENTOS", "ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS", "ORCAMENTOS_IVAS"})
        EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO = 5 AND VERSAO = 'D'")
                         .arg(QLatin1String(t))),
                  QStringLiteral("0"))
            << t;
    EXPECT_EQ(versoes(f), QStringList({"A", "B", "C"}));
}

// The expected order is by number and then by version: 5.A, 5.B, 6.A, 9.B. The gap between 6 and 9
// and the missing 9.A must not stop a move.
TEST_F(OrcVersoesFormTest, TheMovesWalkEveryVersionOfABudgetBeforeTheNextAndConsultFindsAVersion) {
    TOrcamentosCliForm* f = editor(5, "A");
    ASSERT_TRUE(f);
    // Each step starts where the one before ended, so the rows cannot be reordered on their own.
    // "Anterior" from 6.A must land on 5.B, the last version of the budget before, and not on 5.A.
    const struct {
        const char* caso;
        void (TOrcamentosForm::*mover)();
        const char* depois;
    } passos[] = {
        {"Próximo de 5A", &TOrcamentosForm::IrParaProximoDocumento, "5.B"},
        {"Próximo de 5B", &TOrcamentosForm::IrParaProximoDocumento, "6.A"},
        {"Anterior de 6A", &TOrcamentosForm::IrParaAnteriorDocumento, "5.B"},
        {"Primeiro", &TOrcamentosForm::IrParaPrimeiroDocumento, "5.A"},
        {"Último", &TOrcamentosForm::IrParaUltimoDocumento, "9.B"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.caso);
        (f->*p.mover)();
        EXPECT_EQ(mostrado(f), QLatin1String(p.depois));
    }
    // "Anterior" on a new budget: the last version.
    f->NovoDocumento();
    f->IrParaAnteriorDocumento();
    EXPECT_EQ(mostrado(f), QStringLiteral("9.B"));

    // With changes: asked first; No moves nothing.
    f->IrParaPrimeiroDocumento();
    f->IrParaProximoDocumento();
    ASSERT_EQ(mostrado(f), QStringLiteral("5.B"));
    ASSERT_TRUE(f->Editavel());
    // The flag is set by hand, so the question can be tested without changing any line.
    f->Documento->SetIsModified(true);
    texts.clear();
    answer = kv::AnswerNo;
    f->IrParaProximoDocumento();
    answer = kv::AnswerYes;
    EXPECT_EQ(texts, QStringList{"Quer sair e perder as alterações?"});
    EXPECT_EQ(mostrado(f), QStringLiteral("5.B"));

    // "C&onsultar": 6/A shown; 99 does not exist.
    f->Documento->SetIsModified(false);
    // The number that does not exist sits between two that do: its expected 6.A is where the first
    // row left the editor, which shows that a failed search moves nothing.
    const struct {
        int numero;
        const char* versao;
        const char* mensagem;
        const char* depois;
    } consultas[] = {
        {6, "A", "", "6.A"}, {99, "A", "O documento que indicou não existe!", "6.A"}, {5, "B", "", "5.B"}};
    for (const auto& c : consultas) {
        SCOPED_TRACE(c.numero);
        texts.clear();
        // The handler has to be in place before ConsultarDocumento is called, because that call
        // does not return until the window is closed. Capturing c by reference is enough, as the
        // window opens and closes within this pass.
        kvtest::onModal<TLoadOrcForm>([&](TLoadOrcForm* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Consultar Orçamento"));
            w->seNumero->setValue(c.numero);
            w->cbVersao->setCurrentText(QLatin1String(c.versao));
            w->btnOk->click();
        });
        f->ConsultarDocumento();
        // An empty list joins to an empty text, so the rows without a message and the one with a
        // message share this check.
        EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(mostrado(f), QLatin1String(c.depois));
    }
}

TEST_F(OrcVersoesFormTest, TheAwardOfAClosedVersionLaunchesItOnceAndNeedsTheRightToChange) {
    TOrcamentosCliForm* f = editor(6, "A");
    ASSERT_TRUE(f);
    // An open version: no award.
    EXPECT_FALSE(f->AdjudicarButton->isEnabled());
    // The method is called past the disabled button, so it must refuse an open version by itself
    // and leave ADJUDICADO at 0.
    f->AdjudicarOrcamento();
    EXPECT_EQ(um(QStringLiteral("SELECT ADJUDICADO FROM ORCAMENTOS WHERE NUMERO = 6")), QStringLiteral("0"));

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 9, kAnoV));
    // A closed version not yet awarded can be awarded but not launched; after the award the two
    // buttons change places.
    EXPECT_TRUE(f->AdjudicarButton->isEnabled());
    EXPECT_FALSE(f->btnSaveToObras->isEnabled());
    // With no movement MAX is null and COALESCE makes it 0, so nothing launched reads "0|0.00" and
    // one launch of budget 9 reads "1|2460.00". The cast keeps two decimals in the text.
    const QString obra = QStringLiteral(
        "SELECT COUNT(*) || '|' || COALESCE(MAX(CAST(TOTAL AS NUMERIC(12,2))), 0) FROM OBRAS_MOVIMENTOS "
        "WHERE REF2TIPO = 11");

    // The right to create is granted and the right to change is left out, so the refusal shows
    // that creating is not enough. Neither the award nor the movement may have been written.
    grant(kUserId, 30110, QStringLiteral("ACEDE = 1, CRIA = 1"));
    texts.clear();
    f->AdjudicarButton->trigger();
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_EQ(um(QStringLiteral("SELECT ADJUDICADO FROM ORCAMENTOS WHERE NUMERO = 9")), QStringLiteral("0"));
    EXPECT_EQ(um(obra), QStringLiteral("0|0.00"));

    grant(kUserId, 30110, kAllRights);
    texts.clear();
    f->AdjudicarButton->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(um(QStringLiteral("SELECT ADJUDICADO || '|' || ADJUDICOU FROM ORCAMENTOS WHERE NUMERO = 9")),
              QStringLiteral("1|RUI"));
    // The award itself made the movement; the launch button has not been used yet.
    EXPECT_EQ(um(obra), QStringLiteral("1|2460.00"));
    // The master re-read: awarded, so "Lançar em Obras" now, and again launches once.
    EXPECT_TRUE(f->Tabelas->Master->value(QStringLiteral("ADJUDICADO")).toBool());
    EXPECT_FALSE(f->AdjudicarButton->isEnabled());
    EXPECT_TRUE(f->btnSaveToObras->isEnabled());
    f->btnSaveToObras->trigger();
    EXPECT_EQ(um(obra), QStringLiteral("1|2460.00"));
    // "Lançar em Obras" without the right to change: refused, the movement as it was (a
    // launch replaces it with a new row).
    const QString movimento = QStringLiteral("SELECT MAX(ID) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 11");
    // There is a single movement, so MAX(ID) is its ID and tells a row left alone from one
    // replaced, which the count and the total cannot do.
    const QString antes = um(movimento);
    grant(kUserId, 30110, QStringLiteral("ACEDE = 1, CRIA = 1"));
    texts.clear();
    f->btnSaveToObras->trigger();
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_EQ(um(movimento), antes);
    grant(kUserId, 30110, kAllRights);
    f->btnSaveToObras->trigger();
    // With the right restored the ID does change, which gives the unchanged ID above its meaning;
    // the count still stays at 1.
    EXPECT_NE(um(movimento), antes);
    EXPECT_EQ(um(obra), QStringLiteral("1|2460.00"));
}

// With version B awarded, the award of A is asked first (standing on "Não"), naming both;
// a budget with nothing unsaved is neither asked to be saved nor warned of losing changes.
TEST_F(OrcVersoesFormTest, ASecondAwardIsAskedAndNothingUnsavedIsNotAsked) {
    // B is open in the seed, and the editor awards closed versions only, so the flag is written
    // straight to the table, before the editor reads the budget.
    exec(dm->WorkDatabase(),
         QStringLiteral("UPDATE ORCAMENTOS SET ADJUDICADO = 1 WHERE NUMERO = 5 AND VERSAO = 'B'"));
    TOrcamentosCliForm* f = editor(5, "A");
    ASSERT_TRUE(f);
    // A is closed, and a sister version already awarded does not disable its button: the check is
    // a question when the button is used.
    ASSERT_TRUE(f->AdjudicarButton->isEnabled());
    const QString adjudicadoA =
        QStringLiteral("SELECT ADJUDICADO FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'A'");
    // No goes first, since after Yes version A is awarded and the question could not be tried
    // again from the same state.
    for (int resposta : {int(kv::AnswerNo), int(kv::AnswerYes)}) {
        SCOPED_TRACE(resposta);
        texts.clear();
        kinds.clear();
        answer = resposta;
        f->AdjudicarButton->trigger();
        answer = kv::AnswerYes;
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                             "A versão B deste orçamento já está adjudicada. Adjudicar também a versão A?")});
        EXPECT_EQ(kinds.value(0), kv::MessageKind::ConfirmDefaultNo);
        EXPECT_EQ(um(adjudicadoA), resposta == kv::AnswerYes ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Nothing unsaved: another version shown and a new version made without a question.
    texts.clear();
    f->MostrarVersao(QStringLiteral("B"));
    EXPECT_EQ(mostrado(f), QStringLiteral("5.B"));
    f->NovaVersaoButton->trigger();
    // The answer is Yes by now, so a question would not have stopped either step; only the empty
    // list shows that none was asked.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'C'")),
              QStringLiteral("1"));
}

// The version the editor holds open is refused by the reopen window at once (it would
// only wait for the editor's lock); another version of the same budget is not held.
TEST_F(OrcVersoesFormTest, TheReopenWindowLeavesAloneOnlyTheVersionTheEditorHolds) {
    TOrcamentosCliForm* f = editor(5, "B");
    ASSERT_TRUE(f);
    // The rest of the test rests on this lock, so without it there is no point in going on.
    ASSERT_TRUE(f->VersaoBloqueada());
    // Both rows expect state 0 for different reasons: B was open and stays so because the request
    // is refused, while A was closed and is really reopened, from 1 to 0.
    const struct {
        const char* versao;
        TResultadoReabertura resultado;
        const char* mensagem;
        const char* estado;
    } casos[] = {
        {"B", TResultadoReabertura::Recusado, "O documento está aberto no editor. Feche-o primeiro.", "0"},
        {"A", TResultadoReabertura::Feito, "Documento Reaberto/Anulado com sucesso!", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        texts.clear();
        EXPECT_EQ(ReabrirAnularDocumento(
                      *dm, {QStringLiteral("OR"), 5, kAnoV, QStringLiteral("A"), QLatin1String(c.versao)},
                      TAccaoReabertura::Reabrir),
                  c.resultado);
        EXPECT_EQ(texts.value(0), QString::fromUtf8(c.mensagem)) << shown();
        EXPECT_EQ(um(QStringLiteral("SELECT ESTADO FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = '%1'")
                         .arg(QLatin1String(c.versao))),
                  QLatin1String(c.estado));
    }
    // Let go when the editor moves on.
    f->IrParaProximoDocumento();
    // The move from 5.B to 6.A is what releases B; the same version refused above is now accepted.
    EXPECT_EQ(mostrado(f), QStringLiteral("6.A"));
    texts.clear();
    // B is already at state 0, so reopening it would change nothing that can be seen in ESTADO;
    // annulling it takes the state to 2.
    EXPECT_EQ(ReabrirAnularDocumento(
                  *dm, {QStringLiteral("OR"), 5, kAnoV, QStringLiteral("A"), QStringLiteral("B")},
                  TAccaoReabertura::Anular),
              TResultadoReabertura::Feito)
        << shown();
    EXPECT_EQ(um(QStringLiteral("SELECT ESTADO FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'B'")),
              QStringLiteral("2"));
}

} // namespace
