/*
 * Tests the reference table windows (VAT rates, payment conditions, formulas, brands, currencies
 * and grid types) against a company database, by driving each form's dataset directly. A typical
 * test opens the form's table, appends or edits a row, posts it, and then reads the stored row
 * back with SQL, so that it checks what was saved and not just what the dataset shows. Messages
 * the forms would show are collected in the fixture's texts and kinds; a test that goes on after
 * an expected message clears them first. A refused action shows its message and throws Abort, so
 * both are checked together. Rights depend on the menu id and can be changed in mid-test with
 * grant.
 */
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/OpenUrl.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "masterdata/tables/windows/CondPagForm.h"
#include "masterdata/tables/windows/FormulasForm.h"
#include "masterdata/tables/windows/MarcasForm.h"
#include "masterdata/tables/windows/MoedasForm.h"
#include "masterdata/tables/windows/TabelaIvasForm.h"
#include "masterdata/tables/windows/TipoGrelhasForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

using namespace kv;

namespace {

// The full text shown when a right is missing. Tests compare it whole, with one entry for each
// refused action.
const QString kNotAllowed = QStringLiteral("Opção não autorizada!");

// The company with the user allowed everything on the reference tables.
class TabelasEspeciais : public CompanyUserFixture {
protected:
    // These rights belong to kMenuTabelas. Tests on grid types set menuId to kMenuTipoGrelhas and
    // grant again before they build their form.
    void SetUp() override { openCompany(QString(), kMenuTabelas, kAllRights); }

    // Currencies and their rates are kept in the main database, so they are read here; workValue
    // reads the TAB_ tables of the work database.
    QVariant generalValue(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(dm->MainDatabase(), sql, params);
    }
    // A QVariantMap is walked in key order, not in the order written at the call: CODIGO is set
    // before FORMULA wherever it stands in the list. Set fields one by one with setValue where the
    // order matters.
    static void set(DataSet& ds, const QVariantMap& values) {
        for (auto it = values.begin(); it != values.end(); ++it) ds.setValue(it.key(), it.value());
    }
    // Saves a picture of a window when KV_SCREENSHOT_DIR names a folder. Shown, a window
    // is as wide as its ribbon's commands, as far as the screen allows.
    static void screenshot(TContentForm* w, const QString& name) {
        // Pending layout and show events must run first, or the width measured below may not be
        // the final one.
        QApplication::processEvents();
        // The smaller of the two widths is the demand: a ribbon 1400 wide on a screen with 1280
        // available asks for just 1280. This is checked even when no picture is wanted.
        EXPECT_GE(w->width(), std::min(w->Ribbon()->widestPage(), w->screen()->availableGeometry().width()))
            << name.toStdString();
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// --- payment conditions ----------------------------------------------------------------------

TEST_F(TabelasEspeciais, PaymentConditionUnicaHasOneInstalmentAndGivesItsDueDates) {
    TCondPagForm form(*dm);
    FibDataSet& ds = form.Tabela().Dados();
    form.Tabela().Open();
    ds.append();
    // A new row starts with condition 0, before the test sets anything.
    EXPECT_EQ(ds.value("CONDICAO").toInt(), 0);
    set(ds, {{"DESIGNACAO", "ÚNICA A 30 DIAS"},
             {"CONDICAO", 4},
             {"PRESTACOES_VENCIMENTO", 30},
             {"PRESTACOES_PERIODICIDADE", 6},
             {"PRESTACOES_NUMERO", 0}});
    // The post itself turns the 0 instalments into 1, because periodicity 6 under condition 4
    // means a single payment. With periodicity 4 the same 0 is refused, as the next test shows.
    ds.post();
    const int id = ds.value("ID").toInt();
    ASSERT_GT(id, 0);
    // Read with SQL so that the corrected number is known to be in the table and not just in the
    // dataset.
    EXPECT_EQ(workValue("SELECT PRESTACOES_NUMERO FROM TAB_CONDICOES_PAGAMENTO WHERE ID = :ID", {{"ID", id}})
                  .toInt(),
              1);
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // The document engine's payment terms read the saved row.
    TCondicoesPagamento terms(dm->WorkDatabase());
    // 30 days from 10 January: 21 days reach 31 January and the other 9 give 9 February.
    const QDateTime issued(QDate(2026, 1, 10), QTime(0, 0));
    EXPECT_EQ(terms.GetDataVencimento(issued, id).date(), QDate(2026, 2, 9));
    EXPECT_EQ(terms.DatasVencimento().size(), 1);
}

TEST_F(TabelasEspeciais, InstalmentsWithoutAnyAreRefusedAndKeepTheirEdits) {
    TCondPagForm form(*dm);
    FibDataSet& ds = form.Tabela().Dados();
    form.Tabela().Open();
    // The table already holds payment conditions when a test starts, so the counts below are
    // relative to this one.
    const int before = workValue("SELECT COUNT(*) FROM TAB_CONDICOES_PAGAMENTO").toInt();
    ds.append();
    set(ds, {{"DESIGNACAO", "MENSAL"},
             {"CONDICAO", 4},
             {"PRESTACOES_PERIODICIDADE", 4},
             {"PRESTACOES_NUMERO", 0}});
    // The check runs before anything is written: the message is shown, then Abort leaves post.
    EXPECT_THROW(ds.post(), Abort);
    EXPECT_EQ(texts,
              QStringList{"Em pagamentos a prestações, o numero de prestações deve ser maior que zero!"});
    // Still in insert state with its values, so the user can correct the row and post again
    // instead of typing it anew.
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_EQ(ds.value("DESIGNACAO").toString(), "MENSAL");
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_CONDICOES_PAGAMENTO").toInt(), before);

    // Just the faulty field is changed. That the post now succeeds shows the other values survived
    // the refusal.
    ds.setValue("PRESTACOES_NUMERO", 3);
    ds.post();
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_CONDICOES_PAGAMENTO").toInt(), before + 1);
}

TEST_F(TabelasEspeciais, PaymentConditionEditorsFollowTheChoices) {
    TCondPagForm form(*dm);
    form.Tabela().Open();
    EXPECT_FALSE(form.prestacoesGroup()->isEnabled());
    // One choice in the condition box and whether the days editor and the instalments group must
    // be enabled after it.
    struct Step {
        int condicao;
        bool dias;
        bool prestacoes;
    };
    // "Fim do mês" leaves the instalments as the previous choice left them.
    const Step steps[] = {{4, false, true},  {1, false, true}, {0, true, false},
                          {1, false, false}, {2, true, false}, {3, true, false}};
    // All steps run on the same form, so their order is part of the test. Choice 1 comes twice:
    // after 4 the group stays enabled, after 0 it stays disabled.
    for (const Step& s : steps) {
        // Emitting the signal stands for the user's choice; the form reacts to it without the list
        // being opened.
        emit form.condicaoBox()->valueChosen(s.condicao);
        EXPECT_EQ(form.diasEdit()->isEnabled(), s.dias) << s.condicao;
        EXPECT_EQ(form.prestacoesGroup()->isEnabled(), s.prestacoes) << s.condicao;
    }
    // The last step left the group disabled, and a Qt widget inside a disabled parent reports
    // itself as disabled, so choice 4 comes before the periodicity is tried.
    emit form.condicaoBox()->valueChosen(4);
    emit form.periodicidadeBox()->valueChosen(7);
    EXPECT_TRUE(form.prestacoesDiasEdit()->isEnabled());
    emit form.periodicidadeBox()->valueChosen(4);
    EXPECT_FALSE(form.prestacoesDiasEdit()->isEnabled());
}

// --- formulas and brands ---------------------------------------------------------------------

TEST_F(TabelasEspeciais, FormulaIsCheckedBeforeItIsSaved) {
    TFormulasForm form(*dm);
    FibDataSet& ds = form.Tabela().Dados();
    form.Tabela().Open();
    ds.append();
    EXPECT_EQ(ds.value("VARIAVEIS").toInt(), 0);
    set(ds, {{"CODIGO", "m2"}, {"DESIGNACAO", "Área"}, {"FORMULA", "A * D"}});
    // With VARIAVEIS at 0 the formula may use A and B, as the post further down shows, but not D.
    EXPECT_THROW(ds.post(), Abort);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("A fórmula \"A * D\" não é válida")) << shown();
    // No row at all: the refused formula left nothing behind.
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_FORMULAS").toInt(), 0);

    ds.setValue("FORMULA", "A * B");
    ds.post();
    // The code was typed as m2 and is found as M2, so it is stored in upper case.
    EXPECT_EQ(workValue("SELECT FORMULA FROM TAB_FORMULAS WHERE CODIGO = 'M2'").toString(), "A * B");
    EXPECT_FALSE(ds.value("ID").isNull());

    // A saved formula keeps its code.
    ds.edit();
    set(ds, {{"CODIGO", "XX"}, {"FORMULA", "A * B * 2"}});
    // The new code is dropped without a message or an error, while the new formula in the same
    // post is saved.
    ds.post();
    EXPECT_EQ(workValue("SELECT FORMULA FROM TAB_FORMULAS WHERE CODIGO = 'M2'").toString(), "A * B * 2");
    // The dataset goes back to the kept code too, so the window does not go on showing XX.
    EXPECT_EQ(ds.value("CODIGO").toString(), "M2");
}

// Formulas and brands ask for the rights of the reference tables.
TEST_F(TabelasEspeciais, FormulasAndBrandsNeedTheRightsOfTheTables) {
    // Each table gets a row by SQL, so that edit and deleteRecord have a record to work on and can
    // fail for the missing right alone.
    kvtest::SystemFixture::exec(dm->WorkDatabase(),
                                "INSERT INTO TAB_FORMULAS (CODIGO, FORMULA) VALUES ('M3', 'A*B*C');"
                                "INSERT INTO TAB_MARCAS (DESIGNACAO) VALUES ('MARCA');");
    // Access alone: the tables still open, but nothing in them may be changed.
    grant("ACEDE = 1");
    TFormulasForm formulas(*dm);
    TMarcasForm marcas(*dm);
    // Both forms go through their common base, so the same three refusals are asked of each.
    for (TTabelaEspecialForm* form :
         {static_cast<TTabelaEspecialForm*>(&formulas), static_cast<TTabelaEspecialForm*>(&marcas)}) {
        FibDataSet& ds = form->Tabela().Dados();
        form->Tabela().Open();
        // Cleared for each form, so that the list below holds this form's three messages and not
        // the previous one's.
        texts.clear();
        EXPECT_THROW(ds.append(), Abort);
        EXPECT_THROW(ds.edit(), Abort);
        EXPECT_THROW(ds.deleteRecord(), Abort);
        EXPECT_EQ(texts, QStringList({kNotAllowed, kNotAllowed, kNotAllowed}))
            << form->windowTitle().toStdString();
    }
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_MARCAS").toInt(), 1);
}

TEST_F(TabelasEspeciais, BrandInsertReadsBackItsKeys) {
    // Set before the insert, because the branch becomes part of the key of the new row.
    dm->SetFilial("2");
    TMarcasForm form(*dm);
    FibDataSet& ds = form.Tabela().Dados();
    form.Tabela().Open();
    ds.append();
    ds.setValue("DESIGNACAO", "ACME");
    ds.post();
    // The test never sets ID or PK; both must be in the dataset once post returns.
    const QVariant id = ds.value("ID");
    ASSERT_FALSE(id.isNull());
    // The key is the ID followed by the branch, joined as text: ID 7 in branch 2 gives 72.
    EXPECT_EQ(ds.value("PK").toString(), id.toString() + dm->Filial());
    EXPECT_EQ(
        workValue("SELECT DESIGNACAO FROM TAB_MARCAS WHERE PK = :PK", {{"PK", ds.value("PK")}}).toString(),
        "ACME");
    // Texts left empty are stored empty.
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_MARCAS WHERE WEB = '' AND DESCRICAO = ''").toInt(), 1);

    // Edited on the same open dataset, with no reopening after the insert.
    ds.edit();
    ds.setValue("DESIGNACAO", "ACME LDA");
    ds.post();
    EXPECT_EQ(workValue("SELECT DESIGNACAO FROM TAB_MARCAS WHERE ID = :ID", {{"ID", id}}).toString(),
              "ACME LDA");
}

TEST_F(TabelasEspeciais, BrandWebOpensOnlyWebAddresses) {
    QList<QUrl> opened;
    // Replaces the launcher with one that records the address and reports success, so no browser
    // starts. The function holds a reference to the local list, so the previous launcher must be
    // back before the test ends; an ASSERT in between could return early and leave it in place.
    const UrlLauncher previous = SetUrlLauncher([&](const QUrl& u) {
        opened << u;
        return true;
    });
    TMarcasForm form(*dm);
    form.webEdit()->setText("www.acme.pt");
    EXPECT_TRUE(form.AbrirWeb());
    form.webEdit()->setText("file:///etc/passwd");
    EXPECT_FALSE(form.AbrirWeb());
    form.webEdit()->setText("mailto:geral@acme.pt");
    EXPECT_FALSE(form.AbrirWeb());
    SetUrlLauncher(previous);
    // An address typed without a scheme is opened as https. The file and mailto ones never reach
    // the launcher.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://www.acme.pt")});
    // One message for each of the two refused addresses.
    EXPECT_EQ(texts.size(), 2) << shown();
}

// --- currencies --------------------------------------------------------------------------------

TEST_F(TabelasEspeciais, NewCurrencyAndItsRatesReachGetCambioAtOnce) {
    TMoedasForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    FibDataSet& moedas = form.Moedas().Dados();
    FibDataSet& cambios = form.Moedas().Cambios();
    moedas.append();
    EXPECT_EQ(moedas.value("COTACAO").toDouble(), 1.0);
    EXPECT_EQ(moedas.value("DATA_COTACAO").toDate(), QDate::currentDate());
    // No rate for a currency that is not saved yet.
    EXPECT_THROW(cambios.append(), Abort);
    EXPECT_EQ(texts, QStringList{TMasterDetailLink::MasterNotSavedText()});
    texts.clear();
    // Cleared along with texts because the kinds are compared further down as well.
    kinds.clear();
    set(moedas, {{"MOEDA_ID", "usd"}, {"DESIGNACAO", "dólar"}});
    moedas.post();
    // Code and name were typed in lower case; both are stored in upper case, accented letters
    // included.
    EXPECT_EQ(generalValue("SELECT DESIGNACAO FROM MOEDAS WHERE MOEDA_ID = 'USD'").toString(), "DÓLAR");

    // Today's rate: no message.
    cambios.append();
    EXPECT_EQ(cambios.value("DATA").toDate(), QDate::currentDate());
    cambios.setValue("CAMBIO", 1.25);
    cambios.post();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Asked of the data module while the form is still open, so a posted rate counts without
    // closing the window. A missing rate would show up here as 0.
    EXPECT_DOUBLE_EQ(dm->GetCambio("USD").value_or(0), 1.25);

    // A back-dated one warns and is saved.
    cambios.append();
    set(cambios, {{"DATA", QDate::currentDate().addDays(-10)}, {"CAMBIO", 1.1}});
    cambios.post();
    EXPECT_EQ(texts, QStringList{TTabelaMoedas::AvisoDataAnterior()});
    EXPECT_EQ(kinds, QList<MessageKind>{MessageKind::Info});
    // Five days ago lies between the two rates, 1.1 from ten days ago and 1.25 from today. The
    // latest one not after the date asked for applies, so 1.1.
    EXPECT_DOUBLE_EQ(dm->GetCambio("USD", QDate::currentDate().addDays(-5)).value_or(0), 1.1);
    EXPECT_EQ(generalValue("SELECT COUNT(*) FROM CAMBIOS WHERE MOEDA_ID = 'USD'").toInt(), 2);
    // Newest first, and only the focused currency's.
    EXPECT_EQ(cambios.recordCount(), 2);
    cambios.first();
    EXPECT_DOUBLE_EQ(cambios.value("CAMBIO").toDouble(), 1.25);
    // Moving to another currency refilters the rates. EUR has none here, so the two of USD must be
    // gone.
    ASSERT_TRUE(moedas.locate("MOEDA_ID", "EUR"));
    EXPECT_EQ(cambios.recordCount(), 0);
    form.CloseData();
}

TEST_F(TabelasEspeciais, DuplicatedCurrencyCopiesAllButItsKeys) {
    // The rate and date differ from the 1.0 and today's date that a new currency starts with, so
    // copied values cannot be mistaken for defaults.
    kvtest::SystemFixture::exec(dm->MainDatabase(),
                                "INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO, DATA_COTACAO, "
                                "DECIMAIS) VALUES ('GBP', 'LIBRA', 0.85, '2026-03-01', 3);");
    TMoedasForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    FibDataSet& moedas = form.Moedas().Dados();
    ASSERT_TRUE(moedas.locate("MOEDA_ID", "GBP"));
    form.DuplicateRecord();
    EXPECT_EQ(texts, QStringList{"Quer mesmo duplicar este registo?"});
    ASSERT_EQ(moedas.state(), DataSetState::Insert);
    // The key is left for the user to fill in, since a copy with the same code would clash with
    // its source.
    EXPECT_TRUE(moedas.value("MOEDA_ID").isNull());
    EXPECT_EQ(moedas.value("DESIGNACAO").toString(), "LIBRA");
    EXPECT_DOUBLE_EQ(moedas.value("COTACAO").toDouble(), 0.85);
    EXPECT_EQ(moedas.value("DATA_COTACAO").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(moedas.value("DECIMAIS").toInt(), 3);
    // Back to browsing, so that the next attempt starts from the GBP row and not from an open
    // insert.
    moedas.cancel();

    // Duplicating is creating: the currencies are checked on the reference tables' id.
    grant("ACEDE = 1");
    texts.clear();
    form.DuplicateRecord();
    // The refusal stands alone, without the question: the right is checked before the user is
    // asked to confirm.
    EXPECT_EQ(texts, QStringList{kNotAllowed});
    EXPECT_EQ(moedas.state(), DataSetState::Browse);
    EXPECT_THROW(moedas.edit(), Abort);
    form.CloseData();
}

// --- grid types --------------------------------------------------------------------------------

TEST_F(TabelasEspeciais, NewMeasureFollowsTheHighestOrder) {
    // Grid types have a menu id of their own, so the rights are granted again for it before the
    // form is built.
    menuId = kMenuTipoGrelhas;
    grant(kAllRights);
    TTipoGrelhasForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    FibDataSet& grelhas = form.Grelhas().Dados();
    FibDataSet& medidas = form.Grelhas().Medidas();
    grelhas.append();
    // As with currencies, the master must be saved before it can take details.
    EXPECT_THROW(medidas.append(), Abort);
    set(grelhas, {{"CODIGO", "tam"}, {"DESIGNACAO", "Tamanhos"}});
    grelhas.post();
    EXPECT_FALSE(grelhas.value("ID").isNull());

    medidas.append();
    // A new measure takes the code of its grid type as it was stored, in upper case.
    EXPECT_EQ(medidas.value("CODIGO").toString(), "TAM");
    EXPECT_EQ(medidas.value("ORDEM").toInt(), 1);
    set(medidas, {{"MEDIDA", "s"}, {"ORDEM", 5}});
    medidas.post();
    medidas.append();
    // One more than the highest order, 5 + 1, and not the number of measures plus one, which would
    // give 2.
    EXPECT_EQ(medidas.value("ORDEM").toInt(), 6);
    medidas.setValue("MEDIDA", "m");
    medidas.post();
    // The inner query sorts the rows before LIST joins them, so the expected text also fixes their
    // order.
    EXPECT_EQ(workValue("SELECT LIST(MEDIDA || ':' || ORDEM, ',') FROM (SELECT MEDIDA, ORDEM FROM "
                        "TAB_GRELHAS_LINHAS WHERE CODIGO = 'TAM' ORDER BY ORDEM)")
                  .toString(),
              "S:5,M:6");

    // A renamed grid type takes its measures along.
    grelhas.edit();
    grelhas.setValue("CODIGO", "TAMS");
    grelhas.post();
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM TAB_GRELHAS_LINHAS WHERE CODIGO = 'TAMS'").toInt(), 2);
    // The open detail follows the new code as well; filtered on the old one it would be empty.
    EXPECT_EQ(medidas.recordCount(), 2);
    form.CloseData();
}

// --- the windows as they show ----------------------------------------------------------------

TEST_F(TabelasEspeciais, WindowsOpenOnTheirTables) {
    // Gives a row to the tables that would otherwise be empty, since each window below must show
    // at least one.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        "INSERT INTO TAB_MARCAS (DESIGNACAO, DESCRICAO) VALUES ('ACME', 'Ferramentas');"
        "INSERT INTO TAB_FORMULAS (CODIGO, DESIGNACAO, VARIAVEIS, FORMULA) "
        "VALUES ('M2', 'Área', '2', 'A * B');"
        "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO, PREFIXO) VALUES ('TAM', 'Tamanhos', 'T');"
        "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) "
        "VALUES ('TAM', 'S', 'Pequeno', 1);");
    // A window that runs modally: how to build it, the name of its picture and its expected title.
    struct Modal {
        // Called inside the loop, so that one window exists at a time; the caller takes ownership
        // of the result.
        std::function<TTabelaEspecialForm*()> make;
        QString picture;
        QString caption;
    };
    const Modal modals[] = {
        {[&] { return new TTabelaIvasForm(*dm); }, "tabela-ivas", "Tabela de Ivas"},
        {[&] { return new TCondPagForm(*dm); }, "condicoes-pagamento", "Tabela de Condições de Pagamento"},
        {[&] { return new TFormulasForm(*dm); }, "formulas", "Tabela de Formúlas"},
        {[&] { return new TMarcasForm(*dm); }, "marcas", "Tabela de Marcas"},
    };
    for (const Modal& m : modals) {
        std::unique_ptr<TTabelaEspecialForm> form(m.make());
        // Stays at -1 if the window never comes up, which then fails the row count check below.
        int rows = -1;
        // Must be set up before Execute, which does not return until the window closes. The
        // handler closes it, and counts the rows first because closing the window also closes its
        // table.
        kvtest::onModal<TTabelaEspecialForm>([&](TTabelaEspecialForm* w) {
            rows = w->Tabela().Dados().recordCount();
            screenshot(w, m.picture);
            w->close();
        });
        EXPECT_TRUE(form->Execute());
        EXPECT_EQ(form->windowTitle(), m.caption);
        EXPECT_GT(rows, 0) << m.caption.toStdString();
        EXPECT_FALSE(form->Tabela().Dados().active());
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();

    TMoedasForm moedas(*dm);
    // Unlike the windows above, this one is not modal: Execute returns while it is still open, so
    // the test takes the picture and closes it itself.
    ASSERT_TRUE(moedas.Execute());
    EXPECT_TRUE(moedas.isVisible());
    screenshot(&moedas, "moedas");
    moedas.close();
    EXPECT_FALSE(moedas.Moedas().Dados().active());

    menuId = kMenuTipoGrelhas;
    grant(kAllRights);
    TTipoGrelhasForm grelhas(*dm);
    ASSERT_TRUE(grelhas.Execute());
    // The measures of the focused grid type are loaded on opening, without any move in the master.
    EXPECT_EQ(grelhas.Grelhas().Medidas().recordCount(), 1);
    screenshot(&grelhas, "tipos-grelhas");
    grelhas.close();
}

} // namespace
