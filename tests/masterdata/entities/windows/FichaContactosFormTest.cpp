// "Contactos (Ficha de Contactos)" offscreen: the openings by text key, a new contact,
// links to itself and to another, the alert, the letter tabs, closing during an edit,
// notes of an unsaved contact, the openers.
#include "CompanyUserFixture.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaContactos.h"
#include "masterdata/entities/windows/FichaContactosForm.h"
#include "masterdata/entities/windows/ListContactos.h"
#include "masterdata/pickers/windows/TableSearch_Contactos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

struct FichaContactosTest : CompanyUserFixture {
    std::unique_ptr<TFichaContactosForm> form;

    void SetUp() override {
        RegisterFichaContactos();
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO CONTACTOS (ID, NOME) VALUES (1, '!Sinal');"
                           "INSERT INTO CONTACTOS (ID, NOME) VALUES (2, '2 Irmãos');"
                           "INSERT INTO CONTACTOS (ID, NOME, ALERTA) VALUES (3, 'Marta', 'Ligar de manhã');"
                           "INSERT INTO CONTACTOS (ID, NOME) VALUES (4, 'Mário');"
                           "INSERT INTO CONTACTOS (ID, NOME) VALUES (5, 'Zélia');"
                           "ALTER SEQUENCE GEN_CONTACTOS_ID RESTART WITH 10;"),
            TFichaContactos::kMenu, kAllRights));
        form = std::make_unique<TFichaContactosForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        texts.clear();
    }
    void TearDown() override {
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    static QStringList names(FibDataSet& ds) {
        ds.fetchAll();
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.rowValue(r, ds.fieldIndex(QStringLiteral("NOME"))).toString();
        return out;
    }
    // Answers the contact picker when it shows: the row of that PK, or cancel.
    static void escolher(const QString& pk) {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll, pk] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TContactosSearchForm*>(w); s && s->isVisible()) {
                    for (int i = 0; !pk.isEmpty() && i < s->TabSet->count(); ++i)
                        if (s->TabSet->tabText(i) == QLatin1String("#")) s->TabSet->setCurrentIndex(i);
                    if (!pk.isEmpty() && s->tqTableQuery->locate(QStringLiteral("PK"), pk))
                        s->AcceptSelection();
                    else
                        s->reject();
                    return;
                }
            QTimer::singleShot(20, *poll);
        };
        QTimer::singleShot(20, *poll);
    }
};

TEST_F(FichaContactosTest, OpeningsByTextKeyAnswerWhetherTheContactIsThere) {
    EXPECT_TRUE(form->ShowContacto(QStringLiteral("4")));
    EXPECT_EQ(p().value("NOME").toString(), QStringLiteral("Mário"));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    for (auto abrir : {&TFichaContactosForm::ShowContacto, &TFichaContactosForm::EditContacto}) {
        texts.clear();
        EXPECT_FALSE((form.get()->*abrir)(QStringLiteral("99")));
        EXPECT_EQ(texts, QStringList{QStringLiteral("Registo não existente!")});
    }
    form->alPrincipal->run(A::Cancel);
    EXPECT_TRUE(form->EditContacto(QStringLiteral("3")));
    EXPECT_EQ(p().state(), DataSetState::Edit);
    form->alPrincipal->run(A::Cancel);
    // Without the change right nothing opens.
    grant(QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 0, ELIMINA = 1"));
    texts.clear();
    EXPECT_FALSE(form->EditContacto(QStringLiteral("3")));
    EXPECT_EQ(p().state(), DataSetState::Browse);
}

TEST_F(FichaContactosTest, ANewContactTakesTheBranchAndCountryAndGetsItsKeysBack) {
    ASSERT_TRUE(form->InsertContacto());
    EXPECT_EQ(p().state(), DataSetState::Insert);
    // Notes wait for a stored contact.
    EXPECT_THROW(form->Dados().Notas().append(), kv::Abort);
    EXPECT_EQ(texts, QStringList{TMasterDetailLink::MasterNotSavedText()});
    p().setValue("NOME", QStringLiteral("Nuno"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_GE(p().value("ID").toInt(), 10);
    EXPECT_EQ(p().value("PK").toString(), p().value("ID").toString());
    EXPECT_EQ(workValue(QStringLiteral("SELECT PAIS || '|' || FILIAL FROM CONTACTOS WHERE NOME = 'Nuno'"))
                  .toString(),
              QStringLiteral("PT|"));
    FibDataSet& notas = form->Dados().Notas();
    notas.append();
    notas.setValue("DESCRICAO", QStringLiteral("Primeira visita"));
    notas.post();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM CONTACTOS_NOTAS WHERE PARENT_PK = :P"),
                        {{"P", p().value("PK")}})
                  .toInt(),
              1);
}

TEST_F(FichaContactosTest, AContactIsNeverLinkedToItselfAndIsListedByTheOneItIsLinkedTo) {
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("PK"), QStringLiteral("4")));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    escolher(QStringLiteral("4"));
    form->PesquisarContacto();
    EXPECT_EQ(texts, QStringList{TFichaContactos::kLigadoAEleProprio});
    EXPECT_TRUE(p().value("CONTACTO_PK").isNull());
    // Past the picker the save refuses it too.
    p().setValue("CONTACTO_PK", QStringLiteral("4"));
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    p().setValue("CONTACTO_PK", QVariant());
    escolher(QStringLiteral("3"));
    form->PesquisarContacto();
    EXPECT_EQ(form->lblContacto->text(), QStringLiteral("Marta"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT CONTACTO_PK FROM CONTACTOS WHERE ID = 4")).toString(),
              QStringLiteral("3"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("PK"), QStringLiteral("3")));
    form->pcID->setCurrentWidget(form->LigadosGrid->parentWidget());
    EXPECT_EQ(names(form->Dados().Ligados()), QStringList{QStringLiteral("Mário")});
}

TEST_F(FichaContactosTest, TheAlertShowsOnEveryMoveToItsContactUntilCleared) {
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("PK"), QStringLiteral("3")));
    EXPECT_FALSE(form->pnlAlerta->isHidden());
    EXPECT_EQ(form->lblAlerta->text(), QStringLiteral("Ligar de manhã"));
    form->alPrincipal->run(A::Next);
    EXPECT_TRUE(form->pnlAlerta->isHidden());
    form->alPrincipal->run(A::Prior);
    EXPECT_FALSE(form->pnlAlerta->isHidden());
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("ALERTA", QVariant());
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(form->pnlAlerta->isHidden());
}

TEST_F(FichaContactosTest, LetterTabsListTheirContactsAndADoubleClickShowsOneOnTheFirstPage) {
    form->pcMain->setCurrentWidget(form->TodosGrid->parentWidget());
    FibDataSet& todos = form->Dados().Todos();
    ASSERT_TRUE(todos.active());
    struct Caso {
        const char* tab;
        QStringList nomes;
    };
    for (const Caso& c : {Caso{"123", {"!Sinal", "2 Irmãos"}}, Caso{"M", {"Mário", "Marta"}},
                          Caso{"#", {"!Sinal", "2 Irmãos", "Mário", "Marta", "Zélia"}}}) {
        for (int i = 0; i < form->TabSet->count(); ++i)
            if (form->TabSet->tabText(i) == QLatin1String(c.tab)) form->TabSet->setCurrentIndex(i);
        EXPECT_EQ(names(todos), c.nomes) << c.tab;
    }
    for (int i = 0; i < form->TabSet->count(); ++i)
        if (form->TabSet->tabText(i) == QLatin1String("M")) form->TabSet->setCurrentIndex(i);
    QTableView* view = form->TodosGrid->view();
    ASSERT_GE(rowsOf(view), 2);
    view->setCurrentIndex(view->model()->index(1, 0));
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(p().value("NOME").toString(), QStringLiteral("Marta"));
    EXPECT_EQ(form->pcMain->currentIndex(), 0);
    EXPECT_EQ(form->TabSet->tabText(form->TabSet->currentIndex()), QStringLiteral("123"));
}

TEST_F(FichaContactosTest, ClosingDuringAnEditAsksAndNoKeepsTheWindowAndTheEdit) {
    form->show();
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Marta Silva"));
    answer = kv::AnswerNo;
    form->close();
    EXPECT_EQ(texts,
              QStringList{QStringLiteral(
                  "Está a inserir ou alterar um contacto.\nQuer mesmo fechar e perder as alterações?")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(p().state(), DataSetState::Edit);
    answer = kv::AnswerYes;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(workValue(QStringLiteral("SELECT NOME FROM CONTACTOS WHERE ID = 1")).toString(),
              QStringLiteral("!Sinal"));
}

TEST_F(FichaContactosTest, ItOpensFromItsCommandTheListAndThePicker) {
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaContactos"));
    ASSERT_TRUE(c);
    ASSERT_TRUE(main.RunCommand(*c, QString())) << shown();
    auto* janela =
        qobject_cast<TFichaContactosForm*>(EnsureRegisteredWindow(TContactosListForm::kFichaContactos));
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->ibtPrincipal->value("ID").toInt(), 1);
    // The contacts list calls it by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(janela, "ShowContacto", Q_ARG(QString, QStringLiteral("5"))));
    EXPECT_EQ(janela->ibtPrincipal->value("NOME").toString(), QStringLiteral("Zélia"));
    // A picker's "Abrir Ficha da Entidade".
    ASSERT_TRUE(OpenRecord(QStringLiteral("CONTACTOS"), QStringLiteral("3")));
    bool mostrado = false;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaContactosForm*>(w);
            f && f != form.get() && f->isVisible() && f->ibtPrincipal->value("ID").toInt() == 3)
            mostrado = true;
    EXPECT_TRUE(mostrado);
}

TEST_F(FichaContactosTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("PK"), QStringLiteral("3")));
    form->resize(1100, 700);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-contactos-geral.png")));
    form->pcMain->setCurrentWidget(form->TodosGrid->parentWidget());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-contactos-todos.png")));
}

} // namespace
