// "Clientes (Ficha de Clientes)" offscreen: the save questions, the new-row defaults, the
// invoicing block right, the discount and card rules, the satellites' guard, the
// "Ligado a:" picker, the openers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/Ean.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaClientes.h"
#include "masterdata/entities/windows/FichaClientesForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Each test gets a new company with two customers and an open window standing on Ana, ID 1.
// Several tests edit without locating first and rely on that.
struct FichaClientesTest : CompanyUserFixture {
    std::unique_ptr<TFichaClientesForm> form;

    void SetUp() override {
        // The static makes the registration run once per process, however many tests use the
        // fixture.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // The company defaults use the distinctive key 31, so a new customer showing 31 can only
        // have taken it from TAB_GERAL. The sequence restarts at 10 to keep generated IDs clear of
        // 1 and 2.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS) VALUES (31, 'A 45 dias', 45);"
                "INSERT INTO TAB_FORMAS_PAGAMENTO (ID, DESIGNACAO) VALUES (31, 'Transferência');"
                "UPDATE TAB_GERAL SET COND_PAG_ID = 31, FORMA_PAG_ID = 31, MOEDA_ID = 'EUR', "
                "C_USER1C = 'Zona' WHERE FILIAL = '';"
                "INSERT INTO CLIENTES (ID, NOME, NIF, BI) VALUES (1, 'Ana', '501234560', 'BI-1');"
                "INSERT INTO CLIENTES (ID, NOME, NIF) VALUES (2, 'Rui', '502000000');"
                "ALTER SEQUENCE GEN_CLIENTES_ID RESTART WITH 10;"),
            TFichaClientes::kMenu, kAllRights));
        // The right is stored before the window is built, because the window reads it when it sets
        // up its view.
        setBloqueio(true);
        form = std::make_unique<TFichaClientesForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        // Messages from the opening are dropped so that tests can compare the whole list.
        texts.clear();
    }
    void TearDown() override {
        // The window goes first, since its data sets work on the databases the base fixture
        // closes.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    // This right is a column of the user's row in the main database, unlike the menu rights
    // changed with grant(). An open window needs SetupView() afterwards to show the change.
    void setBloqueio(bool pode) {
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET CLI_BCC = %1 WHERE USER_ID = %2;")
                                     .arg(pode ? 1 : 0)
                                     .arg(kUserId));
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    // It takes the accessor itself, as in sat(&TFichaClientes::Cartoes), and calls it on the data
    // of the window under test.
    FibDataSet& sat(FibDataSet& (TFichaClientes::*which)() const) { return (form->Dados().*which)(); }
};

TEST_F(FichaClientesTest, ANewCustomerWithoutNIFIsStoredOnlyWhenTheUserAgreesWithTheCompanyDefaults) {
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    p().setValue("NOME", QStringLiteral("Eva"));
    // A refusal must leave the typed row in insert state, so the second post below can store the
    // same row.
    answer = kv::AnswerNo;
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{TFichaClientes::kSemNIF});
    EXPECT_EQ(p().state(), DataSetState::Insert);

    answer = kv::AnswerYes;
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // The ID comes from the sequence restarted at 10, and PK must be the same number as text,
    // since the satellite tables link by it.
    EXPECT_GE(p().value("ID").toInt(), 10);
    EXPECT_EQ(p().value("PK").toString(), p().value("ID").toString());
    const QVariantMap r{{"ID", p().value("ID")}};
    // In SQL a null joined with || makes the whole result null, so this also proves that no field
    // is null: FILIAL is stored as an empty text, seen as the two bars side by side.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PAIS || '|' || FILIAL || '|' || COND_PAG_ID || '|' || FORMA_PAG_ID "
                                 "|| '|' || MOEDA_ID FROM CLIENTES WHERE ID = :ID"),
                  r)
            .toString(),
        QStringLiteral("PT||31|31|EUR"));
}

TEST_F(FichaClientesTest, ASecondCustomerWithTheSameNIFOrBIIsAskedAboutNamingTheFirst) {
    struct Caso {
        const char* campo;
        const char* valor;
        QString pergunta;
    };
    for (const Caso& c : {Caso{"NIF", "501234560", TFichaClientes::kNIFRepetido.arg(QStringLiteral("1"))},
                          Caso{"BI", "BI-1", TFichaClientes::kBIRepetido.arg(QStringLiteral("1"))}}) {
        SCOPED_TRACE(c.campo);
        texts.clear();
        ASSERT_TRUE(form->alPrincipal->run(A::Insert));
        p().setValue("NOME", QStringLiteral("Outro"));
        // The filler number passes the check: 5*9 + 9*(7+6+5+4+3+2) = 288, which leaves 2 over 11,
        // and 11 - 2 = 9 is its last digit. Without a valid number here, the BI case would raise a
        // question about the NIF as well.
        p().setValue("NIF", QStringLiteral("509999999"));
        // The field under test is written last, so in the NIF case it replaces the filler.
        p().setValue(QLatin1String(c.campo), QString::fromLatin1(c.valor));
        answer = kv::AnswerNo;
        EXPECT_FALSE(form->alPrincipal->run(A::Post));
        EXPECT_EQ(texts, QStringList{c.pergunta});
        EXPECT_EQ(p().state(), DataSetState::Insert);
        // The refused row is discarded, or the next round's insert would start on top of it.
        form->alPrincipal->run(A::Cancel);
        answer = kv::AnswerYes;
    }
    // A change of a customer that shares its number asks nothing.
    texts.clear();
    // Plain SQL creates the duplicate, since going through the window would raise the question
    // being tested.
    exec(QStringLiteral("UPDATE CLIENTES SET NIF = '501234560' WHERE ID = 2;"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 2));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Rui Mudado"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// A Portuguese number that fails its check is asked about ("Não", the default, keeps the
// row in the window); another country's is not checked; a stored one is not asked about
// again at a change of something else.
TEST_F(FichaClientesTest, APortugueseNIFThatFailsItsCheckIsAskedAboutBeforeTheCustomerIsStored) {
    // The check weighs the first eight digits from 9 down to 2: for 50595698 that is 45 + 0 + 35 +
    // 54 + 25 + 24 + 27 + 16 = 226. It leaves 6 over 11, so the last digit must be 11 - 6 = 5;
    // ending in 4 the number fails, ending in 5 it passes.
    const QString pergunta =
        QString::fromUtf8("O NIF 505956984 não é um NIF português válido. Quer guardar mesmo assim?");
    // An empty country counts as Portugal, so its number is checked too. Where no question is
    // expected the prepared answer is "Não": an unexpected question would then stop the post and
    // fail the case.
    const struct {
        const char* pais;
        const char* nif;
        int resposta;
        bool perguntado, guardado;
    } casos[] = {
        {"PT", "505956984", kv::AnswerNo, true, false},
        {"", "505956984", kv::AnswerYes, true, true},
        {"ES", "B12345678", kv::AnswerNo, false, true},
        {"PT", "505956985", kv::AnswerNo, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.pais) + " " + c.nif);
        ASSERT_TRUE(form->alPrincipal->run(A::Insert));
        p().setValue("NOME", QStringLiteral("Nova"));
        p().setValue("PAIS", QString::fromLatin1(c.pais));
        p().setValue("NIF", QString::fromLatin1(c.nif));
        texts.clear();
        answer = c.resposta;
        EXPECT_EQ(form->alPrincipal->run(A::Post), c.guardado);
        EXPECT_EQ(texts, c.perguntado ? QStringList{pergunta} : QStringList{});
        if (c.perguntado) {
            // The kind matters as well as the text: Enter on this question must not store the row.
            EXPECT_EQ(kinds.value(0), kv::MessageKind::ConfirmDefaultNo);
        }
        // A stored row returns to browsing; a refused one stays open for correction and is
        // cancelled before the next case.
        EXPECT_EQ(p().state(), c.guardado ? DataSetState::Browse : DataSetState::Insert);
        if (!c.guardado) form->alPrincipal->run(A::Cancel);
    }
    // The customer stored with the bad number after "Sim": a change of its name asks nothing,
    // a change of its number asks again.
    const QVariant id = workValue(QStringLiteral("SELECT ID FROM CLIENTES WHERE NIF = '505956984'"));
    // This is the row the second case stored after the answer "Sim".
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), id));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Nova Mudada"));
    texts.clear();
    // With "Não" prepared, the post succeeds only if nothing is asked.
    answer = kv::AnswerNo;
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // Another failing number: the one the user accepted before gives no licence for a new one.
    p().setValue("NIF", QStringLiteral("505956983"));
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts.size(), 1);
    form->alPrincipal->run(A::Cancel);
}

TEST_F(FichaClientesTest, OnlyAUserWithTheRightBlocksInvoicingWhateverPathTheChangeTakes) {
    EXPECT_TRUE(form->cbBloqueada->isEnabled());
    setBloqueio(false);
    // The right changed in the database; the box follows when the view is set up again.
    form->SetupView();
    EXPECT_FALSE(form->cbBloqueada->isEnabled());
    // Starting an edit enables the controls of the record, and must not bring this box back with
    // them.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    EXPECT_FALSE(form->cbBloqueada->isEnabled());
    // Past the box: the post refuses it.
    p().setValue("CC_BLOQUEADA", 1);
    // The value was written straight to the field, as an import or another control could do. The
    // rule therefore has to live in the post as well as in the disabled box.
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{TFichaClientes::kBloqueioNaoAutorizado});
    form->alPrincipal->run(A::Cancel);
    // Other changes go through; with the right, so does the block.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // The discount alone is stored, so the missing right refuses a change of the block and not the
    // saving of the customer.
    p().setValue("DESCONTO", 5);
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    setBloqueio(true);
    form->SetupView();
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("CC_BLOQUEADA", 1);
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // Read from the table, not from the window, to prove that the block was stored.
    EXPECT_EQ(workValue(QStringLiteral("SELECT CC_BLOQUEADA FROM CLIENTES WHERE ID = 1")).toInt(), 1);
}

TEST_F(FichaClientesTest, TheDaysOfTheCreditBlockAreOpenOnlyForTheBlocksThatCountDays) {
    // Indexed by the block type 0 to 3; types 2 and 3 use the number of days.
    const bool esperado[] = {false, false, true, true};
    // The controls follow the type while the customer is being edited, so the edit starts before
    // the loop.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    for (int tipo = 0; tipo < 4; ++tipo) {
        form->icbTipoBloqueio->setValue(tipo);
        EXPECT_EQ(form->edDiasBloqueio->isEnabled(), esperado[tipo]) << tipo;
    }
    // The days offered are those of the payment conditions.
    ASSERT_TRUE(form->edDiasBloqueio->completer());
    // match() stops at its first hit by default and compares beginnings, so a size of 1 means that
    // the 45 of the fixture's payment condition is offered, not that it is offered once.
    EXPECT_TRUE(form->edDiasBloqueio->completer()
                    ->model()
                    ->match(form->edDiasBloqueio->completer()->model()->index(0, 0), Qt::DisplayRole,
                            QStringLiteral("45"))
                    .size() == 1);
}

TEST_F(FichaClientesTest, DiscountsAndCardsFollowTheirRules) {
    // An article's discount names only the article.
    FibDataSet& d = sat(&TFichaClientes::Descontos);
    // Family, subfamily and article are all filled in. The post must clear the first two, so that
    // the discount applies to the article alone.
    d.append();
    d.setValue("FAMILIA_ID", QStringLiteral("01"));
    d.setValue("SUB_FAMILIA_ID", QStringLiteral("01.1"));
    d.setValue("ARTIGO_ID", QStringLiteral("ART-1"));
    d.setValue("DESCONTO_1", 10);
    d.post();
    // COALESCE shows a cleared field as "-"; a bare null would make the whole joined text null.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COALESCE(FAMILIA_ID, '-') || COALESCE(SUB_FAMILIA_ID, '-') || "
                                       "ARTIGO_ID FROM CLIENTES_DESCONTOS WHERE CLIENTE_PK = '1'"))
                  .toString(),
              QStringLiteral("--ART-1"));

    // A card without a number is dropped silently; a card without expiry loses its date.
    FibDataSet& c = sat(&TFichaClientes::Cartoes);
    c.append();
    // A new card starts without expiry and with zero points.
    EXPECT_EQ(c.value("SEM_VALIDADE").toInt(), 1);
    EXPECT_EQ(c.value("PONTOS_INICIAIS").toInt(), 0);
    // Abort ends the post with no message. The row stays in insert state, and the number button
    // below still works on it.
    EXPECT_THROW(c.post(), kv::Abort);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The number button: nothing while the counter is off, the next code when on.
    exec(QStringLiteral("UPDATE TAB_GERAL SET CARTOES_CB_TIPO = NULL WHERE FILIAL = '';"));
    form->NumeroCartao();
    EXPECT_TRUE(c.value("NUMERO_CARTAO").isNull());
    exec(QStringLiteral("UPDATE TAB_GERAL SET CARTOES_CB_TIPO = 1, CARTOES_CB_PREFIXO = '560', "
                        "CARTOES_CB_CONTADOR = 7 WHERE FILIAL = '';"));
    // The prefix 560 and the counter 7, written as 0007, make 5600007; the EAN check digit
    // completes the code.
    form->NumeroCartao();
    const QString numero = kv::AddEANCheckDigit(QStringLiteral("5600007"));
    EXPECT_EQ(c.value("NUMERO_CARTAO").toString(), numero);
    // The card is still marked as having no expiry, so the post must discard this date.
    c.setValue("DATA_VALIDADE", QDate(2030, 1, 1));
    c.post();
    EXPECT_TRUE(workValue(QStringLiteral("SELECT DATA_VALIDADE FROM CLIENTES_CARTOES")).isNull());
    // Compared as a QVariant so that a null, which toInt() would also turn into 0, does not pass.
    EXPECT_EQ(c.value("PONTOS_DISPONIVEIS"), QVariant(0));
    // A second press on a card with a number changes nothing.
    c.edit();
    // The card is in edit state, so a second code could be written; the button has to leave it
    // alone and not use up another number.
    form->NumeroCartao();
    EXPECT_EQ(c.value("NUMERO_CARTAO").toString(), numero);
    c.cancel();

    // The first name on a card is the customer's, the next ones are typed.
    FibDataSet& n = sat(&TFichaClientes::CartoesNomes);
    n.append();
    // The default is taken from the customer only while the card has no names, which is why the
    // next row starts empty.
    EXPECT_EQ(n.value("NOME_CARTAO").toString(), QStringLiteral("Ana"));
    n.post();
    n.append();
    EXPECT_TRUE(n.value("NOME_CARTAO").isNull());
    n.setValue("NOME_CARTAO", QStringLiteral("Bruno"));
    n.post();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_CARTOES_NOMES WHERE NUMERO_CARTAO = :N"),
                  {{"N", numero}})
            .toInt(),
        2);

    // The points come from the applied documents.
    exec(QStringLiteral("INSERT INTO DOCUMENTOS_PONTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, CLIENTE_PK, "
                        "NUMERO_CARTAO, PONTOS_REGISTADOS, PONTOS_DEDUZIDOS, APLICADO) VALUES "
                        "(1, 'FT', 'A', 2026, 1, '1', '%1', 30, 5, 1);"
                        "INSERT INTO DOCUMENTOS_PONTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, CLIENTE_PK, "
                        "NUMERO_CARTAO, PONTOS_REGISTADOS, PONTOS_DEDUZIDOS, APLICADO) VALUES "
                        "(2, 'FT', 'A', 2026, 2, '1', '%1', 100, 0, 0);")
             .arg(numero));
    // The documents were inserted with SQL, so the open cards have to be read again before their
    // points change.
    form->Dados().Ligacao(QStringLiteral("Cartoes")).Refresh();
    EXPECT_EQ(c.value("PONTOS_REGISTADOS").toInt(), 30);
    EXPECT_EQ(c.value("PONTOS_DEDUZIDOS").toInt(), 5);
    // 30 - 5 = 25. The second document's 100 points stay out because it isn't applied.
    EXPECT_EQ(c.value("PONTOS_DISPONIVEIS").toInt(), 25);
}

TEST_F(FichaClientesTest, SatellitesWaitForASavedCustomerAndAskTheWindowsRights) {
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    FibDataSet& contactos = sat(&TFichaClientes::Contactos);
    // A satellite row is stored under its customer's key, and an unsaved customer has none to
    // give. The append is stopped with a message before any row exists.
    EXPECT_THROW(contactos.append(), kv::Abort);
    EXPECT_EQ(texts, QStringList{TMasterDetailLink::MasterNotSavedText()});
    // Cancelling goes back to a stored customer, so the address below has a key to hang from.
    form->alPrincipal->run(A::Cancel);
    // An address is Portuguese unless said otherwise; without the create right none is added.
    FibDataSet& moradas = sat(&TFichaClientes::Moradas);
    moradas.append();
    EXPECT_EQ(moradas.value("PAIS").toString(), QStringLiteral("PT"));
    moradas.setValue("DESIGNACAO", QStringLiteral("Armazém"));
    moradas.post();
    // The window stays open while the create right is taken away; the next append must already ask
    // for it.
    grant(QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    EXPECT_THROW(moradas.append(), kv::Abort);
    EXPECT_EQ(texts.size(), 1);
    // Only the address added while the right was there is stored.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES_MORADAS WHERE PARENT_PK = '1'")).toInt(), 1);
}

TEST_F(FichaClientesTest, ByTextKeyLinkedCustomerAndUserFieldCaptions) {
    // An unknown key shows the first customer.
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 2));
    // ExecutePK takes the key as text, the form in which other tables refer to a customer.
    ASSERT_TRUE(form->ExecutePK(QStringLiteral("2")));
    EXPECT_EQ(p().value("ID").toInt(), 2);
    ASSERT_TRUE(form->ExecutePK(QStringLiteral("999")));
    EXPECT_EQ(p().value("ID").toInt(), 1);
    // The caption comes from C_USER1C in TAB_GERAL, framed with blanks. A field without a caption
    // there shows its default title.
    EXPECT_EQ(form->GrupoUtilizador(QStringLiteral("USER1C"))->title(), QStringLiteral(" Zona "));
    EXPECT_EQ(form->GrupoUtilizador(QStringLiteral("USER2C"))->title(), QStringLiteral(" User2C "));

    // "Ligado a:": the picker's choice and its name; a cancelled picker leaves the link.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // The picker is modal, so the call that opens it doesn't return until it closes. The answer
    // must be scheduled beforehand: a timer looks every 20 ms for a visible picker, acts on it
    // once and stops, or tries again while there is none.
    auto escolher = [](bool aceitar) {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll, aceitar] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TCliSearchForm*>(w); s && s->isVisible()) {
                    // The "#" tab lists customers of every initial, so the one looked for is not
                    // hidden by the tab the picker opened on.
                    for (int i = 0; aceitar && i < s->TabSet->count(); ++i)
                        if (s->TabSet->tabText(i) == QLatin1String("#")) s->TabSet->setCurrentIndex(i);
                    // If customer 2 can't be found the picker is rejected as well; left open it
                    // would block the test for good.
                    if (aceitar && s->tqTableQuery->locate(QStringLiteral("ID"), 2))
                        s->AcceptSelection();
                    else
                        s->reject();
                    return;
                }
            QTimer::singleShot(20, *poll);
        };
        QTimer::singleShot(20, *poll);
    };
    escolher(true);
    form->PesquisarLigadoA();
    // Both halves of the choice are checked: the key stored in the row and the name shown beside
    // it.
    EXPECT_EQ(p().value("LIGADOA_ID").toInt(), 2);
    EXPECT_EQ(form->lblLigadoA->text(), QStringLiteral("Rui"));
    escolher(false);
    form->PesquisarLigadoA();
    // A rejected picker must not be taken for an empty choice: the link made before stays.
    EXPECT_EQ(p().value("LIGADOA_ID").toInt(), 2);
    form->LimparLigadoA();
    EXPECT_TRUE(p().value("LIGADOA_ID").isNull());
    EXPECT_TRUE(form->lblLigadoA->text().isEmpty());
}

TEST_F(FichaClientesTest, EmailGoesAsAMailtoAddressAndAFailureIsSaid) {
    QList<QUrl> abertos;
    bool consegue = true;
    // The launcher is replaced for the whole process, so no mail program starts. It returns
    // success or failure as the test wishes, and the previous one is put back at the end because
    // this one refers to local variables.
    const UrlLauncher antes = SetUrlLauncher([&](const QUrl& u) {
        abertos << u;
        return consegue;
    });
    form->edEmail->setText(QStringLiteral("ana@exemplo.pt"));
    form->EnviarEmail();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].toString(), QStringLiteral("mailto:ana@exemplo.pt"));
    // From here on the launcher refuses, and the window must say so instead of failing silently.
    consegue = false;
    form->EnviarEmail();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Não foi possível chamar o programa de correio!")});
    SetUrlLauncher(antes);
}

TEST_F(FichaClientesTest, ItOpensFromItsCommandAndThePicker) {
    TMainForm main(*dm);
    // Otherwise closing the main window at the end of the test would ask for confirmation.
    main.confirmClose = false;
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaClientes"));
    ASSERT_TRUE(c);
    main.show();
    QApplication::setActiveWindow(&main);
    // The command is run through the main window, the path a menu choice takes.
    ASSERT_TRUE(main.RunCommand(*c, QString()));
    EXPECT_TRUE(HasRegisteredWindow(QStringLiteral("CreateFichaClientesForm")));
    // What a picker's "Abrir Ficha da Entidade" asks: the customer in the window.
    ASSERT_TRUE(OpenRecord(QStringLiteral("CLIENTES"), 2));
    bool mostrado = false;
    // All widgets are searched, not just top-level ones, since the window may sit inside the main
    // one. The fixture's own form is left out, because it is not the one OpenRecord had to bring
    // up.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaClientesForm*>(w);
            f && f != form.get() && f->isVisible() && f->ibtPrincipal->value("ID").toInt() == 2)
            mostrado = true;
    EXPECT_TRUE(mostrado);
}

TEST_F(FichaClientesTest, TheAgeingTableSplitsWhatIsOverdueFromWhatFallsDueByBand) {
    // For customer 1, 100 fell due 10 days ago and 50 falls due in 5 days. Customer 2's 999 is 100
    // days late, and must show only when that customer is current.
    exec(QStringLiteral("INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) "
                        "VALUES (CURRENT_DATE - 40, 1, CURRENT_DATE - 10, 100);"
                        "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) "
                        "VALUES (CURRENT_DATE, 1, CURRENT_DATE + 5, 50);"
                        "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) "
                        "VALUES (CURRENT_DATE, 2, CURRENT_DATE - 100, 999);"));
    // Read only when "Conta Corrente" is shown.
    auto celula = [&](int linha, int coluna) { return form->tblResumo->item(linha, coluna)->text(); };
    EXPECT_EQ(form->tblResumo->horizontalHeaderItem(1)->text(), QStringLiteral("9 a 15"));
    // The amounts exist already, but the page hasn't been shown, so the table still holds zeros.
    EXPECT_EQ(celula(1, 1), QStringLiteral("0,00"));
    // Showing the page sets off the reading that the cells below depend on.
    form->pcGeral->setCurrentIndex(1);
    EXPECT_EQ(celula(1, 1), QStringLiteral("100,00")); // VENCIDOS, 9 a 15
    EXPECT_EQ(celula(0, 0), QStringLiteral("50,00"));  // A VENCER, até 8
    EXPECT_EQ(celula(2, 6), QStringLiteral("150,00")); // TOTAL
    EXPECT_EQ(celula(1, 5), QStringLiteral("0,00"));   // another customer's is not here
    // The next customer's own.
    form->alPrincipal->run(A::Next);
    // Moving to another customer with the page open reads again; 100 days late belongs in the last
    // band.
    EXPECT_EQ(celula(1, 5), QStringLiteral("999,00"));
    EXPECT_EQ(celula(2, 6), QStringLiteral("999,00"));
}

TEST_F(FichaClientesTest, SalesAreReadByTheLevelShownCountCreditsNegativeAndOpenTheirDocument) {
    // Two of the four documents count: the invoice of 100 and the credit of 30, whose VALOR_DELTA
    // of -1 turns it negative. Invoice 8 has ESTADO 0 and invoice 9 has DESTINO 1, so both stay
    // out.
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ZF', 'Factura Z', 0, 0);"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ZC', 'Crédito Z', 0, 0);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZF', '-', 2026, 7, '2026-03-02', 1, 0, 1, 1, 100);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZC', '-', 2026, 1, '2026-03-20', 1, 0, -1, 1, 30);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZF', '-', 2026, 8, '2026-04-01', 0, 0, 1, 1, 500);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZF', '-', 2026, 9, '2026-04-01', 1, 1, 1, 1, 70);"));
    // The chart of sales by article shown first: only the lines are read.
    form->pcFacturacao->setCurrentIndex(3);
    // Choosing the inner page while the sales page itself is hidden must not read anything yet.
    EXPECT_FALSE(form->Dados().VendasArtigo().active());
    form->pcID->setCurrentWidget(form->pcFacturacao);
    EXPECT_TRUE(form->Dados().VendasArtigo().active());
    // Just the level on show is read; the documents wait until their page is chosen.
    EXPECT_FALSE(form->Dados().VendasDocumento().active());
    // By document: the closed customer documents, the credit negative; March's chart bar.
    form->pcFacturacao->setCurrentIndex(0);
    FibDataSet& docs = form->Dados().VendasDocumento();
    ASSERT_TRUE(docs.active());
    docs.fetchAll();
    ASSERT_EQ(docs.recordCount(), 2);
    double total = 0;
    for (int i = 0; i < docs.recordCount(); ++i)
        total += docs.rowValue(i, docs.fieldByName("TOTAL").index()).toDouble();
    // 100 - 30 = 70. The open invoice of 500 or the other 70 would show up in this sum.
    EXPECT_DOUBLE_EQ(total, 70);
    // Both documents are from March, so the chart has one bar with their net value.
    ASSERT_EQ(form->GraficoDocumentos->values().size(), 1);
    EXPECT_EQ(form->GraficoDocumentos->values()[0].first, QStringLiteral("2026-03"));
    EXPECT_DOUBLE_EQ(form->GraficoDocumentos->values()[0].second, 70);

    // A double-click opens the row's document in its editor.
    QStringList abertos;
    // The registered editor just notes the document it is asked to open. It refers to a local
    // list, so it is unregistered at the end.
    TDocEditorRegistry::instance().Register(0, 0, [&abertos](const TDocKey& k) {
        abertos << QStringLiteral("%1 %2").arg(k.TipoDoc).arg(k.Numero);
    });
    form->show();
    QApplication::setActiveWindow(form.get());
    QTableView* view = form->VendasDocGrid->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    // The signal is sent directly, so the test doesn't depend on where the row is drawn. The first
    // row is the credit note, hence "ZC 1".
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(abertos, QStringList{QStringLiteral("ZC 1")}) << shown();
    TDocEditorRegistry::instance().Unregister(0, TDocEditorRegistry::EitherSide);
}

// "Orçamentos" holds the customer's closed budgets (each version a row; a supplier's budget
// and an open one stay out); "Encomendas" its orders by document and by line, read by the
// level shown, with what was satisfied.
TEST_F(FichaClientesTest, BudgetsAndOrdersPagesReadTheCustomersOwnByTheLevelShown) {
    // Each rule has a row that breaks it: budget 2 is not closed, while ORF and ENF have DESTINO 1
    // although their ENTIDADE_ID is also 1. ORC 1 has two versions and must give two rows. The
    // order line carries 5 ordered; the 3 satisfied and 2 pending per line are in
    // ENCOMENDAS_CONTROLO.
    exec(QStringLiteral(
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, FECHADO, TITULO, "
        "TOTAL) VALUES ('ORC', 'A', 2026, 1, 'A', '2026-03-01', 0, 1, 1, 'Moradia', 1000);"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, FECHADO, TITULO, "
        "TOTAL) VALUES ('ORC', 'A', 2026, 1, 'B', '2026-03-05', 0, 1, 1, 'Moradia', 900);"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, FECHADO, TOTAL) "
        "VALUES ('ORC', 'A', 2026, 2, 'A', '2026-03-06', 0, 1, 0, 50);"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, FECHADO, TOTAL) "
        "VALUES ('ORF', 'A', 2026, 1, 'A', '2026-03-07', 1, 1, 1, 70);"
        "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL, "
        "QTD_TOTAL, QTD_SATISFEITA, QTD_PENDENTE) VALUES ('ENC', 'A', 2026, 4, '2026-04-01', 1, 0, 1, 120, 5, 3, 2);"
        "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
        "VALUES ('ENF', 'A', 2026, 4, '2026-04-02', 1, 1, 1, 80);"
        "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, ENTIDADE_ID, CODIGO, "
        "QTD, QTD_TOTAL, TOTAL) VALUES ('ENC', 'A', 2026, 4, 1, '2026-04-01', 0, 1, 'A1', 5, 5, 120);"
        "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, ARTIGO_ID, CODIGO, "
        "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE) VALUES ('ENC', 'A', 2026, 4, 1, 0, 'A1', 'A1', 5, 3, 2);"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
    // The grid's parent is the tab page, so the test needs no page number that a new tab would
    // shift.
    form->pcID->setCurrentWidget(form->OrcamentosGrid->parentWidget());
    FibDataSet& orc = form->Dados().Orcamentos();
    ASSERT_TRUE(orc.active());
    orc.fetchAll();
    ASSERT_EQ(orc.recordCount(), 2);
    // Versions of the same budget are listed in order, A before B.
    EXPECT_EQ(orc.rowValue(0, orc.fieldByName("VERSAO").index()).toString(), "A");
    EXPECT_EQ(orc.rowValue(1, orc.fieldByName("VERSAO").index()).toString(), "B");

    // The inner page is chosen while the outer one is hidden; reading starts only when both are
    // showing.
    form->pcEncomendas->setCurrentIndex(1);
    EXPECT_FALSE(form->Dados().EncomendasArtigo().active());
    form->pcID->setCurrentWidget(form->pcEncomendas);
    FibDataSet& linhas = form->Dados().EncomendasArtigo();
    ASSERT_TRUE(linhas.active());
    // The order documents are left unread while the lines are the level shown.
    EXPECT_FALSE(form->Dados().EncomendasDocumento().active());
    linhas.fetchAll();
    ASSERT_EQ(linhas.recordCount(), 1);
    // The line was inserted without these quantities, so they can only come from its control row.
    EXPECT_DOUBLE_EQ(linhas.value("QTD_SATISFEITA").toDouble(), 3);
    EXPECT_DOUBLE_EQ(linhas.value("QTD_PENDENTE").toDouble(), 2);
    form->pcEncomendas->setCurrentIndex(0);
    FibDataSet& docs = form->Dados().EncomendasDocumento();
    ASSERT_TRUE(docs.active());
    docs.fetchAll();
    ASSERT_EQ(docs.recordCount(), 1);
    // Were the document side ignored, the supplier's ENF of 80 would be listed too.
    EXPECT_EQ(docs.value("TIPO_DOC").toString(), "ENC");
    EXPECT_DOUBLE_EQ(docs.value("TOTAL").toDouble(), 120);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Pictures are taken only when a directory is given; the checks are already done.
    if (!out.isEmpty()) {
        form->resize(1366, 700);
        form->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-encomendas.png")));
        form->pcID->setCurrentWidget(form->OrcamentosGrid->parentWidget());
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-orcamentos.png")));
    }
}

TEST_F(FichaClientesTest, AVCardExportedAndImportedAgainUpdatesThatCustomer) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ana.vcf"));
    // The old address is the mark that is later replaced in the file, so the customer must have it
    // before the export.
    exec(QStringLiteral("UPDATE CLIENTES SET EMAIL = 'ana@velho.pt' WHERE ID = 1;"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
    form->ExportarVCard(file);
    ASSERT_TRUE(QFileInfo::exists(file)) << shown();
    // The card changed outside, and the window on another customer.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The card is written in UTF-16.
    const QByteArray bytes = f.readAll();
    // Two bytes make one UTF-16 unit, hence half the byte count here and twice the text's size
    // when it is written back.
    QString texto =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    texto.replace(QStringLiteral("ana@velho.pt"), QStringLiteral("ana@novo.pt"));
    f.close();
    // Truncating matters: if the new text were shorter, the tail of the old card would remain.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
    f.close();
    // With customer 2 current, the import has to find Ana by the card's name; updating the current
    // row would change Rui.
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 2));
    texts.clear();
    form->ImportarVCard(file);
    EXPECT_EQ(texts.value(0), QStringLiteral("Já existe um contacto com este nome. Quer actualiza-lo?"))
        << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT EMAIL FROM CLIENTES WHERE ID = 1")).toString(),
              QStringLiteral("ana@novo.pt"))
        << shown();
    // The row count stays at 2, so the card updated a customer and did not add one.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 2);
    // The window ends on the customer that was updated, not on the one shown before.
    EXPECT_EQ(p().value("ID").toInt(), 1);
}

TEST_F(FichaClientesTest, SpreadsheetRowsTakeTheNewCustomerDefaultsAndNeedTheCreateRight) {
    auto importar = [&] {
        // The hook must be in place before ImportarExcel opens its modal window. It stands in for
        // the user: a heading in row 0, a customer in row 1, column A mapped to NOME.
        // primeiraLinha counts from 1, so 2 means row index 1 and skips the heading. The reject at
        // the end closes the window and lets the test go on.
        kvtest::onModal<TImportFromExcelForm>([](TImportFromExcelForm* w) {
            w->SheetModel()->SetText(0, 0, QStringLiteral("NOME"));
            w->SheetModel()->SetText(1, 0, QStringLiteral("Importado"));
            w->Settings().Items = {"NOME=A"};
            w->Settings().primeiraLinha = 2;
            w->ImportRows();
            w->reject();
        });
        form->ImportarExcel();
    };
    grant(QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    // No hook is set here: without the create right the import window must not open, and each of
    // the two commands gives one message.
    form->ImportarExcel();
    form->ImportarDadosExternos();
    EXPECT_EQ(texts.size(), 2) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 2);
    grant(kAllRights);
    texts.clear();
    // With all rights the refusal gives way to the notice that this import isn't available.
    form->ImportarDadosExternos();
    EXPECT_EQ(texts,
              QStringList{QStringLiteral(
                  "A importação de dados externos ainda não está disponível nesta versão do programa.")});
    importar();
    // The sheet gave only a name, so the remaining values must come from the same defaults as a
    // customer typed in the window. A null among them would make the joined text null.
    EXPECT_EQ(workValue(QStringLiteral(
                            "SELECT PAIS || '|' || FILIAL || '|' || COND_PAG_ID || '|' || FORMA_PAG_ID || "
                            "'|' || MOEDA_ID FROM CLIENTES WHERE NOME = 'Importado'"))
                  .toString(),
              QStringLiteral("PT||31|31|EUR"));
}

// Each satellite page carries its own small bar, shown with the page only and acting on
// its grid only; the ribbon keeps the window's own commands and fits a 1366-pixel screen.
TEST_F(FichaClientesTest, EachSatellitePageHasItsOwnBarActingOnlyOnItsGrid) {
    // The window is shown at the target width and its events run before measuring, since the
    // ribbon's sizes are known only after layout.
    form->resize(1366, 768);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_LE(form->Ribbon()->widestPage(), 1366);
    EXPECT_LE(form->Ribbon()->width(), 1366);
    struct Pagina {
        const char* satelite;
        ui::TDBGrid* grid;
    };
    const Pagina paginas[] = {{"Contactos", form->ContactosGrid}, {"Moradas", form->MoradasGrid},
                              {"Cartoes", form->CartoesGrid},     {"Descontos", form->DescontosGrid},
                              {"Notas", form->NotasGrid},         {"Anexos", form->AnexosGrid}};
    for (const Pagina& p : paginas) {
        SCOPED_TRACE(p.satelite);
        // A group of that name on the ribbon would offer the satellite's commands a second time,
        // away from its grid.
        EXPECT_FALSE(form->Ribbon()->pages().front()->group(QString::fromUtf8(p.satelite)));
        // Its page up, through every tab set above it.
        for (QWidget* w = p.grid; w && w != form.get(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                                         : nullptr);
                tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
        QCoreApplication::processEvents();
        for (const Pagina& outra : paginas) {
            // Bars are found by object name, "bar" followed by the satellite's name, so renaming
            // either breaks this lookup.
            auto* bar = form->findChild<QToolBar*>(QStringLiteral("bar") + QLatin1String(outra.satelite));
            ASSERT_TRUE(bar);
            // Comparing addresses picks out the page being shown: its bar is visible and the other
            // five are not.
            EXPECT_EQ(bar->isVisible(), &outra == &p) << outra.satelite;
        }
        // For the attachments the test stops at the bar's visibility and presses nothing.
        if (QLatin1String(p.satelite) == QLatin1String("Anexos")) continue;
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("bar") + QLatin1String(p.satelite));
        // The first action of a bar is taken to be the insert; the state checked after the click
        // would expose another order.
        QAction* inserir = bar->actions().value(0);
        ASSERT_TRUE(inserir);
        // A real click on the button, so a covered or disabled button fails the test where
        // triggering the action might not.
        QTest::mouseClick(bar->widgetForAction(inserir), Qt::LeftButton);
        FibDataSet& ds = form->Dados().Satelite(QLatin1String(p.satelite));
        EXPECT_EQ(ds.state(), DataSetState::Insert) << shown();
        for (const Pagina& outra : paginas)
            if (&outra != &p) {
                // The click must reach this page's data set alone; a bar wired to the wrong grid
                // would leave another one inserting.
                EXPECT_NE(form->Dados().Satelite(QLatin1String(outra.satelite)).state(), DataSetState::Insert)
                    << outra.satelite;
            }
        // The unfinished row is given up, so the next page's check finds no insert left over from
        // this one.
        ds.cancel();
    }
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        form->pcID->setCurrentIndex(0);
        form->pcGeral->setCurrentIndex(form->pcGeral->indexOf(form->MoradasGrid->parentWidget()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-1366-moradas.png")));
    }
}

TEST_F(FichaClientesTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a directory the test is reported as skipped, not as passed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1180, 720);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-geral.png")));
    FibDataSet& c = sat(&TFichaClientes::Cartoes);
    c.append();
    c.setValue("NUMERO_CARTAO", QStringLiteral("5600007000012"));
    c.post();
    // The page is found through its grid, so the picture stays right if the tabs are reordered.
    form->pcGeral->setCurrentIndex(form->pcGeral->indexOf(form->CartoesGrid->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-cartoes.png")));
    form->pcGeral->setCurrentIndex(form->pcGeral->indexOf(form->DescontosGrid->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-descontos.png")));
    form->pcGeral->setCurrentIndex(1);
    form->findChild<QTabWidget*>(QStringLiteral("pcComercial"))->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-contactos.png")));
    exec(QStringLiteral("INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) "
                        "VALUES (CURRENT_DATE - 40, 1, CURRENT_DATE - 10, 1250.5);"));
    // Going to the last customer and back makes the window read the account again; the item just
    // inserted with SQL would otherwise be missing from the picture.
    form->alPrincipal->run(A::Last);
    form->alPrincipal->run(A::First);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-contacorrente.png")));
    form->pcID->setCurrentWidget(form->pcFacturacao);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-facturacao.png")));
    // Invoices in two different months, so that the chart has more than one bar.
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ZF', 'Factura Z', 0, 0);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZF', '-', 2026, 7, '2026-03-02', 1, 0, 1, 1, 1200);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZF', '-', 2026, 8, '2026-05-02', 1, 0, 1, 1, 800);"));
    // The sales page is already open and was read before these invoices existed, so it is
    // refreshed before the chart is shown.
    form->Dados().Ligacao(QStringLiteral("VendasDocumento")).Refresh();
    form->pcFacturacao->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-clientes-grafico.png")));
}

} // namespace
