/*
 * Drives the contacts list window offscreen against a company database filled by the fixture, and
 * checks the rows, messages and calls that result. Choosing a tab changes the letter range bound
 * to the list's data set, and a grid filter adds a second bound condition; both apply together.
 * Preview, export and the record window are intercepted by a modal hook, an installed export
 * service and a stub in the window registry. The registry and the export service outlive a single
 * test, so what a test puts there has to be taken out again.
 */
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/entities/engine/ContactosLista.h"
#include "masterdata/entities/windows/ListContactos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Counting this text among the messages shown tells how many commands were refused.
const QString kRecusa = QStringLiteral("Opção não autorizada!");

// Contacts by initial: signs and digits, "A" (one inactive), "B" linked to Ana, and
// Carla with her five phones of five types.
struct ContactosFixture : CompanyUserFixture {
    // The user starts with the access right alone, so a test that needs printing or export has to
    // grant it.
    void SetUp() override {
        openCompany(
            QStringLiteral(
                "INSERT INTO TAB_TIPOTELEFONES (ID, DESIGNACAO) VALUES (1, 'Casa');"
                "INSERT INTO TAB_TIPOTELEFONES (ID, DESIGNACAO) VALUES (2, 'Emprego');"
                "INSERT INTO TAB_TIPOTELEFONES (ID, DESIGNACAO) VALUES (3, 'Telemóvel');"
                "INSERT INTO TAB_TIPOTELEFONES (ID, DESIGNACAO) VALUES (4, 'Fax');"
                "INSERT INTO TAB_TIPOTELEFONES (ID, DESIGNACAO) VALUES (5, 'Férias');"
                "INSERT INTO TAB_CARGOS (ID, DESIGNACAO) VALUES (1, 'Engenheira');"
                "INSERT INTO CONTACTOS (ID, NOME) VALUES (1, '!Sinal');"
                "INSERT INTO CONTACTOS (ID, NOME) VALUES (2, '2 Irmãos Lda');"
                "INSERT INTO CONTACTOS (ID, NOME, CONTACTO) VALUES (3, 'Ana Lopes', 'Obras Lopes');"
                "INSERT INTO CONTACTOS (ID, NOME, INACTIVO) VALUES (4, 'Alberto', 1);"
                "INSERT INTO CONTACTOS (ID, NOME, CONTACTO_PK) VALUES (5, 'Bruno', '3');"
                "INSERT INTO CONTACTOS (ID, NOME, CARGO_ID, MORADA, CODPOSTAL, LOCALIDADE, EMAIL, "
                " TELEFONE1, TELEFONE2, TELEFONE3, TELEFONE4, TELEFONE5, TELEFONE1_TIPO, TELEFONE2_TIPO, "
                " TELEFONE3_TIPO, TELEFONE4_TIPO, TELEFONE5_TIPO, ALERTA) VALUES (6, 'Carla Matos', 1, "
                " 'Rua das Flores 12', '4000-100', 'Porto', 'carla@matos.pt', '220000001', '220000002', "
                " '910000003', '220000004', '250000005', 1, 2, 3, 4, 5, 'Ligar de manhã');"
                "INSERT INTO CONTACTOS (ID, NOME) VALUES (7, 'Zélia');"),
            TContactosListForm::kMenuId, QStringLiteral("ACEDE = 1"));
        // The registry is shared by the whole process; clearing the entry makes sure a test starts
        // without a contact record window.
        UnregisterWindow(TContactosListForm::kFichaContactos);
    }
    // The stub's entry goes before the base fixture closes, so that later tests don't find it.
    void TearDown() override {
        UnregisterWindow(TContactosListForm::kFichaContactos);
        CompanyUserFixture::TearDown();
    }
    // Everything is fetched first, because the loop relies on recordCount() covering the full
    // result. Rows are read by index, not by moving the cursor.
    static QStringList names(FibDataSet& ds) {
        ds.fetchAll();
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.rowValue(r, ds.fieldIndex(QStringLiteral("NOME"))).toString();
        return out;
    }
    // Changing the index sets off the window's own reload, as a click would. A text that matches
    // no tab changes nothing and raises no failure, so spell it exactly.
    static void selectTab(TContactosListForm& f, const QString& text) {
        for (int i = 0; i < f.TabSet->count(); ++i)
            if (f.TabSet->tabText(i) == text) f.TabSet->setCurrentIndex(i);
    }
};

// A stand-in for the contact record window, as its unit will register it.
class FichaContactosStub : public QWidget {
    Q_OBJECT
public:
    FichaContactosStub(TMyDM&, QWidget* parent) : QWidget(parent) {}
    void Execute() {}
    // Q_INVOKABLE makes the methods callable by name through Qt's meta-object system, so a caller
    // needs no knowledge of this class.
    Q_INVOKABLE void ShowContacto(const QString& pk) { calls() << QStringLiteral("Show ") + pk; }
    Q_INVOKABLE void EditContacto(const QString& pk) { calls() << QStringLiteral("Edit ") + pk; }
    Q_INVOKABLE void InsertContacto() { calls() << QStringLiteral("Insert"); }
    // The log is static because the test holds no pointer to the stub the registry creates. It
    // keeps its entries between uses, so clear it before counting.
    static QStringList& calls() {
        static QStringList list;
        return list;
    }
};

} // namespace

TEST(ContactosListLetras, TabsStandForTheirRanges) {
    struct Case {
        const char* tab;
        const char* de;
        const char* a;
    };
    // An empty tab text falls back to the range of "123", a lower-case letter is raised, and "#"
    // spans both the signs and the letters.
    const Case cases[] = {
        {"123", "!", "9"}, {"", "!", "9"}, {"A", "A", "A"}, {"z", "Z", "Z"}, {"#", "!", "Z"}};
    for (const Case& c : cases)
        EXPECT_EQ(ContactosListLetras(QString::fromLatin1(c.tab)),
                  (TContactosLetras{QString::fromLatin1(c.de), QString::fromLatin1(c.a)}))
            << c.tab;
    const QStringList tabs = ContactosListTabs();
    // 26 letters plus "123" in front and "#" at the end.
    EXPECT_EQ(tabs.size(), 28);
    EXPECT_EQ(tabs.first(), QStringLiteral("123"));
    EXPECT_EQ(tabs.last(), QStringLiteral("#"));
}

// The window opens on "#": every active contact; "123" the signs and digits, "A" the
// active ones by A; the condition takes the range as parameters.
TEST_F(ContactosFixture, TabsSelectTheirContactsAndHideInactiveOnes) {
    TContactosListForm f(*dm);
    f.Execute();
    FibDataSet& ds = *f.ibtContactosList;
    EXPECT_EQ(f.TabSet->tabText(f.TabSet->currentIndex()), QStringLiteral("#"));
    // Alberto is missing because he is inactive. Zélia must be there although her name sorts after
    // a bare "Z": the upper bound takes in whatever begins with that letter.
    EXPECT_EQ(names(ds),
              (QStringList{"!Sinal", "2 Irmãos Lda", "Ana Lopes", "Bruno", "Carla Matos", "Zélia"}));
    selectTab(f, QStringLiteral("123"));
    EXPECT_EQ(names(ds), (QStringList{"!Sinal", "2 Irmãos Lda"}));
    selectTab(f, QStringLiteral("A"));
    EXPECT_EQ(names(ds), QStringList{"Ana Lopes"});
    // The letter travels as a parameter, and the select's text must not hold it as a literal.
    EXPECT_EQ(ds.param(QStringLiteral("LetraDe")).toString(), QStringLiteral("A"));
    EXPECT_FALSE(ds.effectiveSelectSql().contains(QStringLiteral("'A'")));
    selectTab(f, QStringLiteral("Q"));
    EXPECT_TRUE(ds.isEmpty());
    // Closing the window must also close its data set.
    f.done(QDialog::Rejected);
    EXPECT_FALSE(ds.active());
}

// A filter typed in the grid reaches the select as a bound condition, with the letter
// range still in force.
TEST_F(ContactosFixture, GridFilterBecomesBoundSql) {
    TContactosListForm f(*dm);
    f.Execute();
    // The apostrophe would break the statement if the text were pasted into it. Bound as a value
    // it simply matches nobody.
    f.cGridDBBandedTableView1->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Por'to"));
    FibDataSet& ds = *f.ibtContactosList;
    EXPECT_TRUE(ds.isEmpty()) << f.cGridDBBandedTableView1->filterError().toStdString();
    const FibDataSet::Condition* c = ds.condition(QStringLiteral("cxFilter"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->enabled);
    // The typed text may appear in the parameters but not in the condition's SQL.
    EXPECT_FALSE(c->text.contains(QStringLiteral("Por")));
    EXPECT_FALSE(c->params.isEmpty());
    // The second text replaces the first; if they were combined, Carla's Porto would not be found.
    f.cGridDBBandedTableView1->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Por"));
    EXPECT_EQ(names(ds), QStringList{"Carla Matos"});
    // Bruno is under B but has no town, and Carla matches the filter but not the letter. An empty
    // list shows that both conditions hold.
    selectTab(f, QStringLiteral("B"));
    EXPECT_TRUE(ds.isEmpty());
}

// The card shows the linked contact's name, the five phones under their types' names,
// the job's name; the "Cartões" view is kept as a picture.
TEST_F(ContactosFixture, CardsShowTheirRows) {
    TContactosListForm f(*dm);
    f.Execute();
    FibDataSet& ds = *f.ibtContactosList;
    // The card is built for a record number, so the row has to be made current first.
    ASSERT_TRUE(ds.locate(QStringLiteral("NOME"), QStringLiteral("Carla Matos")));
    // The hash finds a value by its caption; the list keeps the order, which the hash loses.
    QHash<QString, QString> card;
    QStringList captions;
    for (const TCartaoLinha& l : ContactoCartao(ds, ds.recNo(), f.TiposTelefone())) {
        captions << l.caption;
        card.insert(l.caption, l.value);
    }
    EXPECT_EQ(captions.size(), 29);
    EXPECT_EQ(captions.mid(0, 3), (QStringList{"Ligado a", "Título", "Empresa"}));
    EXPECT_EQ(captions.mid(15, 2), (QStringList{"Tipo Telefone 1", "Telefone 1"}));
    EXPECT_EQ(captions.last(), QStringLiteral("Alerta"));
    const std::pair<const char*, const char*> expected[] = {
        {"Tipo Telefone 1", "Casa"},      {"Telefone 1", "220000001"},  {"Tipo Telefone 2", "Emprego"},
        {"Tipo Telefone 3", "Telemóvel"}, {"Telefone 3", "910000003"},  {"Tipo Telefone 4", "Fax"},
        {"Tipo Telefone 5", "Férias"},    {"Telefone 5", "250000005"},  {"Cargo", "Engenheira"},
        {"Código Postal", "4000-100"},    {"Alerta", "Ligar de manhã"}, {"Ligado a", ""},
    };
    for (const auto& [caption, value] : expected)
        EXPECT_EQ(card.value(QString::fromUtf8(caption)), QString::fromUtf8(value)) << caption;

    ASSERT_TRUE(ds.locate(QStringLiteral("NOME"), QStringLiteral("Bruno")));
    // Bruno stores only the key '3'; the card's first line must turn it into Ana Lopes's name.
    EXPECT_EQ(ContactoCartao(ds, ds.recNo(), f.TiposTelefone()).first().value, QStringLiteral("Ana Lopes"));

    selectTab(f, QStringLiteral("C"));
    f.resize(900, 620);
    f.show();
    // The layout is settled only after the events have run, and the sizes below depend on it.
    QApplication::processEvents();
    EXPECT_EQ(f.cGridLevels->tabText(f.cGridLevels->currentIndex()), QStringLiteral("Cartões"));
    // The window keeps its size and shows every letter, "#" included.
    EXPECT_EQ(f.height(), 620);
    // The last tab's rectangle is mapped to window coordinates; its lower edge past 620 would mean
    // that "#" is cut off.
    const QRect last = f.TabSet->tabRect(f.TabSet->count() - 1);
    EXPECT_LE(f.TabSet->mapTo(&f, last.bottomLeft()).y(), f.height());
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // What follows just saves pictures, so a normal run ends here.
    if (out.isEmpty()) return;
    EXPECT_TRUE(f.grab().save(out + QStringLiteral("/contactos-cartoes.png")));
    f.cGridLevels->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(out + QStringLiteral("/contactos-grelha.png")));
}

// Preview and export ask their right on the contacts' id: refused, the user is told and
// nothing happens.
TEST_F(ContactosFixture, PreviewAndExportAskTheirRights) {
    TContactosListForm f(*dm);
    f.Execute();
    int exports = 0;
    QList<int> kinds;
    // Install hands back the previous service, which is put back at the end because this lambda
    // refers to local variables.
    const auto previous = ui::GridExportService::Install([&](const ui::TGridExportRequest& r) {
        ++exports;
        kinds << r.kind;
        EXPECT_EQ(r.grid, f.cGridDBBandedTableView1);
        return true;
    });
    int previews = 0;
    // The refused round goes first and adds nothing, so the running counters can be compared
    // directly with 1 and 4 after the second.
    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        // The window is already open when the rights change, so they have to be asked at the click
        // and not remembered from the opening.
        grant(granted ? QStringLiteral("ACEDE = 1, IMPRIME = 1, EXPORTA = 1") : QStringLiteral("ACEDE = 1"));
        texts.clear();
        // Only when the preview is to show: a waiting hook would catch a later test's.
        if (granted)
            kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
                ++previews;
                p->reject();
            });
        f.PreViewBtnClick();
        QApplication::processEvents();
        for (QAction* a : f.ExportMenu->actions()) a->trigger();
        EXPECT_EQ(previews, granted ? 1 : 0);
        EXPECT_EQ(exports, granted ? 4 : 0);
        // One preview and four exports make the five refusals.
        EXPECT_EQ(texts.count(kRecusa), granted ? 0 : 5) << shown();
    }
    // The kind passed on is the action's position in the menu; reordering the menu without the
    // kinds would export the wrong format.
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.ExportMenu->actions().at(3)->text(), QStringLiteral("Exportar para XML"));
    ui::GridExportService::Install(previous);
}

// "Novo" and "Editar" wait for the contact record window; once it is registered they
// reach it with the current contact's key and the list is read again.
TEST_F(ContactosFixture, RecordWindowReachedThroughTheRegistry) {
    TContactosListForm f(*dm);
    f.Execute();
    // Without a registered record window the buttons have nothing to open and stay disabled.
    EXPECT_FALSE(f.NewBtn->isEnabled());
    EXPECT_FALSE(f.EditBtn->isEnabled());

    RegisterWindow<FichaContactosStub>(TContactosListForm::kFichaContactos, TWindowLifetime::PerRun, false);
    f.show();
    QApplication::setActiveWindow(&f);
    // The buttons were set while the registry was empty; the tab change makes the window look
    // again.
    f.TabSetChange();
    EXPECT_TRUE(f.NewBtn->isEnabled());
    EXPECT_TRUE(f.EditBtn->isEnabled());
    FichaContactosStub::calls().clear();
    ASSERT_TRUE(f.ibtContactosList->locate(QStringLiteral("NOME"), QStringLiteral("Bruno")));
    f.EditBtn->trigger();
    // Diana is stored behind the window's back, so she can appear in the list only if "Novo" reads
    // it again.
    kvtest::SystemFixture::exec(dm->WorkDatabase(),
                                QStringLiteral("INSERT INTO CONTACTOS (ID, NOME) VALUES (8, 'Diana');"));
    f.NewBtn->trigger();
    EXPECT_TRUE(names(*f.ibtContactosList).contains(QStringLiteral("Diana")));
    ASSERT_TRUE(f.ibtContactosList->locate(QStringLiteral("NOME"), QStringLiteral("Ana Lopes")));
    f.ShowCurrentContacto();
    // The keys are those of the rows located before the calls, Bruno's 5 and Ana's 3; inserting
    // passes no key.
    EXPECT_EQ(FichaContactosStub::calls(), (QStringList{"Edit 5", "Insert", "Show 3"}));
}

#include "ContactosListTest.moc"
