// Saved filters and views: who sees and who may change a row, one row per name, the save
// dialogs, the pre-filter over a grid and over a data set with ".flt" files, and the
// manage dialog.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace kv;

namespace {

// Tests the store of saved filters and views, and the dialogs built on it, over three customers:
// 11 and 13 in Braga, 12 in Porto. The saved rows live in the general database, the customers in
// the work database. Dialogs run modally, so a test first registers a kvtest::onModal callback
// that clicks through the window and then calls Execute, which returns once the callback has
// closed it. Outcomes are read back through ids() for the filtered rows, contar() for the stored
// rows and texts for the messages shown.
constexpr int kCategoria = 70610;
// A second user, distinct from the fixture's own, whose rows the tests use to check ownership.
constexpr int kAna = CompanyUserFixture::kUserId + 1;

// Builds a filter of one condition that ignores case. The tests store it through toData() or hand
// it straight to a builder.
FilterCriteria localidade(const QString& v) {
    FilterCriteria c;
    c.caseInsensitive = true;
    c.root.addItem(QStringLiteral("LOCALIDADE"), FilterOperator::Equal, v);
    return c;
}

struct FiltrosVistasTest : CompanyUserFixture {
    // Parent of both grid and clientes, so the raw pointers below are valid only until janela is
    // reset.
    std::unique_ptr<QWidget> janela;
    ui::TDBGrid* grid = nullptr;
    FibDataSet* clientes = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, PK, NOME, LOCALIDADE) VALUES (11, 'C11', 'Areias', 'Braga');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME, LOCALIDADE) VALUES (12, 'C12', 'Britas', 'Porto');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME, LOCALIDADE) VALUES (13, 'C13', 'Cimentos', "
                "'Braga');\n"),
            0, QStringLiteral("ACEDE = 1")));
        // MATCHING (USER_ID) makes this work whether or not the user already exists.
        exec(dm->MainDatabase(),
             QStringLiteral(
                 "UPDATE OR INSERT INTO USERS (USER_ID, NOME) VALUES (%1, 'ANA') MATCHING (USER_ID);")
                 .arg(kAna));
        janela = std::make_unique<QWidget>();
        grid = new ui::TDBGrid(janela.get());
        clientes = NewFIBDataSet(janela.get(), dm->WorkDatabase(), &dm->WorkReadTransaction());
        // ID comes first because ids() reads column 0, and the ORDER BY lets tests compare lists
        // in a fixed order.
        clientes->setSelectSql(
            QStringLiteral("SELECT C.ID, C.NOME, C.LOCALIDADE FROM CLIENTES C ORDER BY C.ID"));
        clientes->open();
        grid->setDataSet(clientes);
    }
    // Order matters: pending modal callbacks are dropped first, then the window goes with its grid
    // and data set, and the base fixture comes last because clientes works on dm's connection.
    void TearDown() override {
        kvtest::cancelModalWaits();
        janela.reset();
        CompanyUserFixture::TearDown();
    }
    // Gives a new store for each call, so one test can act as several users in turn. With full
    // set, the user may also change rows that belong to others.
    TSavedStore store(int user, bool full = false, TSavedStore::Tabela t = TSavedStore::Filtros) {
        return TSavedStore(dm->MainDatabase(), t, kCategoria, user, full);
    }
    // fetchAll() comes first so that the count covers the whole result and not just the rows read
    // so far.
    QList<int> ids() {
        QList<int> r;
        clientes->fetchAll();
        for (int i = 0; i < clientes->recordCount(); ++i) r << clientes->rowValue(i, 0).toInt();
        return r;
    }
    int contar(const QString& sql) { return kvtest::scalar(dm->MainDatabase(), sql).toInt(); }
};

TEST_F(FiltrosVistasTest, EachUserSeesSharedRowsAndHisOwnAndChangesOnlyHis) {
    int privado = 0, comum = 0;
    // The third argument makes the row private to its user, and the last one receives the row's
    // ID.
    ASSERT_TRUE(store(kAna).save("meu", "", true, localidade("Braga").toData(), "Braga", 1, &privado));
    ASSERT_TRUE(store(kAna).save("comum", "todos", false, localidade("Porto").toData(), "Porto", 1, &comum));
    // Names are stored in upper case, so "meu" and "comum" come back as MEU and COMUM.
    EXPECT_EQ(store(kAna).names(), (QStringList{"COMUM", "MEU"}));
    EXPECT_EQ(store(kUserId).names(), QStringList{"COMUM"});
    // Knowing the ID is not enough: loading another user's private row gives a null result.
    EXPECT_TRUE(store(kUserId).load(privado).isNull());
    // Rui may change nothing of Ana's.
    QString recusa;
    EXPECT_FALSE(store(kUserId).save("COMUM", "", false, {}, "x", 1, nullptr, &recusa));
    EXPECT_FALSE(recusa.isEmpty());
    // Rui cannot see MEU, yet he cannot save under that name either: a name is taken for the whole
    // category, not per user.
    EXPECT_FALSE(store(kUserId).save("meu", "", false, {}, "x", 1));
    EXPECT_FALSE(store(kUserId).remove(comum));
    EXPECT_FALSE(store(kUserId).update(comum, "OUTRO", "", "", false));
    EXPECT_FALSE(store(kUserId).remove(privado));
    // Ana replaces her own row; full access may change anybody's.
    int mesmo = 0;
    // "Comum" becomes COMUM and matches Ana's existing row, so the save overwrites it and returns
    // the same ID.
    ASSERT_TRUE(store(kAna).save("Comum", "nova", false, localidade("Braga").toData(), "Braga", 1, &mesmo));
    EXPECT_EQ(mesmo, comum);
    // A change made with full access leaves the owner alone: the renamed row is still found under
    // Ana's USER_ID.
    EXPECT_TRUE(store(kUserId, true).update(comum, "Geral", "", "Braga", false));
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT COUNT(*) FROM FILTROS WHERE NOME = 'GERAL' AND USER_ID = %1").arg(kAna)),
        1);
    EXPECT_TRUE(store(kAna).remove(privado));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FILTROS")), 1);

    // Two connections keep one row per name.
    db::Database outra;
    // The same parameters open a second connection to the same database, so the two saves below do
    // not share one.
    db::ConnectParams p = dm->MainDatabase().params();
    outra.attach(p);
    ASSERT_TRUE(TSavedStore(outra, TSavedStore::Vistas, kCategoria, kAna).save("v", "", false, "1", {}, 1));
    // "V" and "v" are the same stored name, so this save replaces the other connection's row and
    // the data ends up as "2".
    ASSERT_TRUE(store(kAna, false, TSavedStore::Vistas).save("V", "", false, "2", {}, 1));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VISTAS WHERE NOME = 'V'")), 1);
    EXPECT_EQ(kvtest::scalar(dm->MainDatabase(), QStringLiteral("SELECT DADOS FROM VISTAS WHERE NOME = 'V'"))
                  .toByteArray(),
              "2");
}

// A save has to work in a transaction of its own: when it fails, it undoes only its own work and
// leaves other open transactions usable.
TEST_F(FiltrosVistasTest, AFailingSaveLeavesOtherPendingWorkAlone) {
    // Work of another transaction on the general database, still to be committed.
    db::Transaction pendente(dm->MainDatabase(), db::TransactionOptions::writing());
    db::Query(pendente, QStringLiteral("INSERT INTO VISTAS (CATEGORIA, NOME) VALUES (1, 'PENDENTE')"))
        .execute();
    // The trigger makes each insert into FILTROS fail. SET TERM changes the statement terminator
    // for a while, so that the semicolon inside the trigger body does not end the statement early.
    exec(dm->MainDatabase(),
         QStringLiteral("SET TERM ^ ;\nCREATE EXCEPTION E_TESTE 'recusado'^\n"
                        "CREATE TRIGGER T_RECUSA FOR FILTROS BEFORE INSERT AS BEGIN EXCEPTION "
                        "E_TESTE; END^\nSET TERM ; ^\n"));
    // A database error reaches the caller as DbError, unlike a refusal over rights, which returns
    // false.
    EXPECT_THROW(store(kAna).save("X", "", false, localidade("Braga").toData(), "", 1), db::DbError);
    // This commit succeeds only if the failed save neither rolled back nor closed the pending
    // transaction.
    pendente.commit();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VISTAS WHERE NOME = 'PENDENTE'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FILTROS")), 0);
}

TEST_F(FiltrosVistasTest, SavingAFilterAsksForContentAndANameAndItFiltersAnotherDataSet) {
    TGuardarFiltroForm f(*dm);
    // The grid has no filter yet, so Execute refuses before opening a window; that is why no modal
    // callback is registered here.
    EXPECT_FALSE(f.Execute(kCategoria, *grid));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Não pode guardar um filtro vazio!")});

    texts.clear();
    grid->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Braga"));
    ASSERT_EQ(ids(), (QList<int>{11, 13}));
    bool ficou = false;
    // The first click has no name and must leave the window open. ficou keeps that state for
    // checking after Execute returns, and the second click saves.
    kvtest::onModal<TGuardarFiltroForm>([&](TGuardarFiltroForm* w) {
        EXPECT_FALSE(w->meFiltro->toPlainText().isEmpty());
        w->btnGuardar->click();
        ficou = w->isVisible();
        w->cbNome->setEditText(QStringLiteral("de braga"));
        w->meDescricao->setPlainText(QStringLiteral("Clientes de Braga"));
        w->btnGuardar->click();
    });
    ASSERT_TRUE(f.Execute(kCategoria, *grid));
    EXPECT_TRUE(ficou);
    EXPECT_EQ(texts, QStringList{QStringLiteral("O campo NOME não pode estar vazio!")});
    const int id = f.SavedId;
    // A filter saved from the grid gets kind 1.
    EXPECT_EQ(contar(QStringLiteral("SELECT TIPO FROM FILTROS WHERE ID = %1").arg(id)), 1);

    // Saved again under that name: the same row.
    grid->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Porto"));
    kvtest::onModal<TGuardarFiltroForm>([](TGuardarFiltroForm* w) {
        // The name list already offers the filter saved above.
        EXPECT_EQ(w->cbNome->count(), 1);
        // Differs from the first name only in case, so the same row is updated and now holds the
        // Porto condition.
        w->cbNome->setEditText(QStringLiteral("DE BRAGA"));
        w->btnGuardar->click();
    });
    ASSERT_TRUE(f.Execute(kCategoria, *grid));
    EXPECT_EQ(f.SavedId, id);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FILTROS")), 1);

    // Applied to another data set of the category.
    std::unique_ptr<FibDataSet> outro(NewFIBDataSet(nullptr, dm->WorkDatabase(), &dm->WorkReadTransaction()));
    // This query has no NOME column, but the filter needs only LOCALIDADE. The row was last saved
    // with Porto, so only customer 12 is left.
    outro->setSelectSql(QStringLiteral("SELECT C.ID, C.LOCALIDADE FROM CLIENTES C ORDER BY C.ID"));
    outro->open();
    ASSERT_TRUE(ApplySavedFilter(id, outro.get()));
    outro->fetchAll();
    EXPECT_EQ(outro->recordCount(), 1);
    EXPECT_EQ(outro->value(QStringLiteral("ID")).toInt(), 12);

    // A view needs its writer.
    texts.clear();
    // The empty second argument stands where the function that supplies the view's data would go.
    // Without one, Execute gives the message and returns false.
    EXPECT_FALSE(TGuardarVistasForm(*dm).Execute(kCategoria, {}));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Não existe método para guardar a Vista!")});
}

TEST_F(FiltrosVistasTest, ThePreFilterOverAGrid) {
    int porto = 0;
    ASSERT_TRUE(store(kUserId).save("PORTO", "", false, localidade("Porto").toData(), "Porto", 1, &porto));
    // Ana's filter is private, so the dialog must not list it; the count of 1 below is PORTO
    // alone.
    ASSERT_TRUE(store(kAna).save("DELA", "", true, localidade("Braga").toData(), "Braga", 1));
    TPreFiltrosForm f(*dm);

    // "Aplicar Filtro": the builder's conditions on the grid.
    kvtest::onModal<TPreFiltrosForm>([](TPreFiltrosForm* w) {
        EXPECT_EQ(w->ListaFiltros->count(), 1);
        w->Builder->setCriteria(localidade("Braga"));
        w->btnAplicar->click();
    });
    EXPECT_EQ(f.Execute(grid, kCategoria), int(QDialog::Accepted));
    EXPECT_EQ(ids(), (QList<int>{11, 13}));

    // A saved filter by double click.
    kvtest::onModal<TPreFiltrosForm>(
        [](TPreFiltrosForm* w) { emit w->ListaFiltros->itemDoubleClicked(w->ListaFiltros->item(0)); });
    // The saved filter replaces the Braga one from the step before. Had the two been combined, no
    // customer would match.
    EXPECT_EQ(f.Execute(grid, kCategoria), int(QDialog::Accepted));
    EXPECT_EQ(ids(), QList<int>{12});

    // "Ignorar": unfiltered; "Cancelar": Rejected; category 0: no saved filters.
    kvtest::onModal<TPreFiltrosForm>([](TPreFiltrosForm* w) { w->btnIgnorar->click(); });
    // Ignoring still returns Accepted, so the result tells the caller whether to go on, not
    // whether a filter was applied.
    EXPECT_EQ(f.Execute(grid, kCategoria), int(QDialog::Accepted));
    EXPECT_EQ(ids(), (QList<int>{11, 12, 13}));
    kvtest::onModal<TPreFiltrosForm>([](TPreFiltrosForm* w) {
        EXPECT_EQ(w->ListaFiltros->count(), 0);
        w->btnCancelar->click();
    });
    EXPECT_EQ(f.Execute(grid, 0), int(QDialog::Rejected));
}

TEST_F(FiltrosVistasTest, TheBuilderNestsGroupsAndKeepsItsCriteriaInFltFiles) {
    TFilterBuilder b;
    b.bindDataSet(clientes);
    FilterCriteria c;
    c.caseInsensitive = true;
    c.root.boolOperator = FilterBoolOperator::Or;
    c.root.addItem(QStringLiteral("NOME"), FilterOperator::BeginsWith, QStringLiteral("Ar"));
    // g refers to the list inside c.root, so the two items added through it land in the nested
    // group.
    FilterCriteriaList& g = c.root.addList(FilterBoolOperator::And);
    g.addItem(QStringLiteral("LOCALIDADE"), FilterOperator::Like, QStringLiteral("%ort%"));
    g.addItem(QStringLiteral("ID"), FilterOperator::Between, QVariantList{12, 20});
    b.setCriteria(c);
    // The criteria must come back from the builder's tree equal to what went in, nesting and case
    // option included.
    EXPECT_EQ(b.criteria(), c);
    // The caption drops the percent signs of the Like value and puts the nested group in brackets.
    EXPECT_EQ(b.caption(),
              QString::fromUtf8("NOME começa por Ar OU (LOCALIDADE contém ort E ID entre (a;b) 12;20)"));
    applyFilterCriteria(*clientes, b.criteria());
    // Customer 11 (Areias) matches the first condition. Customer 12 matches the group, being in
    // Porto with an ID between 12 and 20. Customer 13 (Cimentos, Braga) matches neither.
    EXPECT_EQ(ids(), (QList<int>{11, 12}));

    const QString ficheiro = home.file(QStringLiteral("clientes.flt"));
    ASSERT_TRUE(b.saveToFile(ficheiro));
    TFilterBuilder lido;
    lido.bindDataSet(clientes);
    ASSERT_TRUE(lido.loadFromFile(ficheiro));
    EXPECT_EQ(lido.criteria(), c);

    // A damaged file, through "Abrir Filtro".
    QFile mau(home.file(QStringLiteral("mau.flt")));
    ASSERT_TRUE(mau.open(QIODevice::WriteOnly));
    // This is well-formed JSON with a foreign format name, so it is the content check that must
    // turn it down, not the parser.
    mau.write("{\"format\": \"outra coisa\"}");
    mau.close();
    TDBFiltrosForm f(*dm);
    // Presets the file that the open button reads, so the test needs no file chooser.
    f.FicheiroAbrir = mau.fileName();
    kvtest::onModal<TDBFiltrosForm>([](TDBFiltrosForm* w) {
        w->btnAbrir->click();
        w->btnCancelar->click();
    });
    EXPECT_EQ(f.Execute(clientes, false), int(QDialog::Rejected));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Filtro inválido!")});

    // A value not of its field's kind names the field.
    TFilterBuilder errado;
    errado.bindDataSet(clientes);
    // Adding the condition is accepted; the text is checked against the integer field only when
    // criteria() is called.
    errado.addCondition(QStringLiteral("ID"), FilterOperator::Equal, QStringLiteral("doze"));
    EXPECT_THROW(errado.criteria(), FilterCriteriaError);

    // The date filters the grid leaves out are not offered; one chosen already stays.
    grid->setDateFilters(DateFilterAll & ~DateFilterRelativeYears);
    TFilterBuilder datas;
    datas.bindGrid(grid);
    // Collects the operators that are hidden in a condition's drop-down. They remain in the combo
    // box and only their rows in the list view are hidden, so the view has to be asked.
    const auto escondidos = [&](QTreeWidgetItem* item) {
        auto* op = qobject_cast<QComboBox*>(
            datas.findChild<QTreeWidget*>(QStringLiteral("FilterTree"))->itemWidget(item, 1));
        auto* lista = qobject_cast<QListView*>(op->view());
        QStringList out;
        for (int k = 0; k < op->count(); ++k)
            if (lista->isRowHidden(k)) out << op->itemText(k);
        return out;
    };
    // Today is not one of the left-out filters, so all three year operators are hidden.
    EXPECT_EQ(escondidos(datas.addCondition(QStringLiteral("NOME"), FilterOperator::Today, QString())),
              QStringList({QStringLiteral("ano passado"), QStringLiteral("este ano"),
                           QString::fromUtf8("próximo ano")}));
    // Last year is already chosen here, so it stays visible and only the other two are hidden.
    EXPECT_EQ(escondidos(datas.addCondition(QStringLiteral("NOME"), FilterOperator::LastYear, QString())),
              QStringList({QStringLiteral("este ano"), QString::fromUtf8("próximo ano")}));
    grid->setDateFilters(DateFilterAll);
}

TEST_F(FiltrosVistasTest, TheDataSetPreFilterAppliesTheBuilderOrLoadsASavedOne) {
    int id = 0;
    ASSERT_TRUE(store(kUserId).save("BRAGA", "", false, localidade("Braga").toData(), "Braga", 3, &id));
    TDBFiltrosForm f(*dm);
    // A saved filter goes into the builder, not applied.
    kvtest::onModal<TDBFiltrosForm>([](TDBFiltrosForm* w) {
        EXPECT_TRUE(w->gbGuardados->isVisible());
        emit w->ListaFiltros->itemDoubleClicked(w->ListaFiltros->item(0));
    });
    EXPECT_EQ(f.Execute(kCategoria, clientes, true), int(QDialog::Accepted));
    // Accepted, yet all three customers remain: the double click only loaded the condition into
    // the builder, where the caption and the SQL below can read it.
    EXPECT_EQ(ids(), (QList<int>{11, 12, 13}));
    EXPECT_EQ(f.GetFilterCaption(), QStringLiteral("LOCALIDADE igual a Braga"));
    EXPECT_FALSE(f.GetFilterSql().params.isEmpty());
    // "Aplicar Filtro" with the data set's own condition.
    kvtest::onModal<TDBFiltrosForm>([](TDBFiltrosForm* w) { w->btnAplicar->click(); });
    EXPECT_EQ(f.Execute(kCategoria, clientes, true), int(QDialog::Accepted));
    EXPECT_EQ(ids(), (QList<int>{11, 13}));
    // Asserted because the next line dereferences the condition. The value must travel as a
    // parameter, so the SQL text may not contain Braga.
    ASSERT_TRUE(clientes->condition(QStringLiteral("SetFilter")));
    EXPECT_FALSE(clientes->condition(QStringLiteral("SetFilter"))->text.contains(QLatin1String("Braga")));
}

TEST_F(FiltrosVistasTest, ManagingShowsTheUsersRowsAndARenameKeepsTheKind) {
    int id = 0;
    // Saved with kind 3 so that a rename that reset the kind to 1 would be noticed.
    ASSERT_TRUE(store(kUserId).save("PORTO", "", false, localidade("Porto").toData(), "Porto", 3, &id));
    ASSERT_TRUE(store(kAna).save("DELA", "", true, localidade("Braga").toData(), "Braga", 1));
    TGerirFiltrosVistasForm f(*dm);
    QString titulo;
    kvtest::onModal<TGerirFiltrosVistasForm>([&](TGerirFiltrosVistasForm* w) {
        titulo = w->windowTitle();
        // Only the user's own PORTO is listed; Ana's private row is left out.
        ASSERT_EQ(w->Grelha->rowCount(), 1);
        w->Grelha->setCurrentCell(0, TGerirFiltrosVistasForm::ColNome);
        // Typed in lower case and stored as NORTE, since a rename puts the name in upper case just
        // as a save does.
        w->Grelha->item(0, TGerirFiltrosVistasForm::ColNome)->setText(QStringLiteral("norte"));
        w->btnGuardar->click();
        w->btnOk->click();
    });
    EXPECT_TRUE(f.ExecuteFiltros(kCategoria, kUserId));
    EXPECT_EQ(titulo, QString::fromUtf8("Gestão de Filtros da categoria 70610"));
    EXPECT_EQ(
        kvtest::scalar(dm->MainDatabase(), QStringLiteral("SELECT NOME FROM FILTROS WHERE ID = %1").arg(id))
            .toString(),
        QStringLiteral("NORTE"));
    EXPECT_EQ(contar(QStringLiteral("SELECT TIPO FROM FILTROS WHERE ID = %1").arg(id)), 3);
}

// Takes pictures of the dialogs for a person to look at. It runs only when KV_SCREENSHOT_DIR names
// a folder, which must already exist because saving a picture does not create it.
TEST_F(FiltrosVistasTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    ASSERT_TRUE(store(kUserId).save("PORTO", "Clientes do Porto", false, localidade("Porto").toData(),
                                    "LOCALIDADE igual a Porto", 1));
    auto foto = [&](QWidget* w, const char* nome) {
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + QString::fromLatin1(nome)));
    };
    TPreFiltrosForm pre(*dm);
    kvtest::onModal<TPreFiltrosForm>([&](TPreFiltrosForm* w) {
        w->Builder->setCriteria(localidade("Braga"));
        w->Builder->addGroup(FilterBoolOperator::Or);
        w->Builder->addCondition(QStringLiteral("NOME"), FilterOperator::BeginsWith, QStringLiteral("Ar"));
        foto(w, "pre-filtros.png");
        w->btnCancelar->click();
    });
    pre.Execute(grid, kCategoria);
    TDBFiltrosForm db(*dm);
    kvtest::onModal<TDBFiltrosForm>([&](TDBFiltrosForm* w) {
        foto(w, "filtros-dados.png");
        w->btnCancelar->click();
    });
    db.Execute(kCategoria, clientes, false);
    // Without a filter on the grid the save dialog would refuse to open and there would be nothing
    // to picture.
    grid->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Braga"));
    TGuardarFiltroForm gf(*dm);
    kvtest::onModal<TGuardarFiltroForm>([&](TGuardarFiltroForm* w) {
        foto(w, "guardar-filtro.png");
        w->btnCancelar->click();
    });
    gf.Execute(kCategoria, *grid);
    TGuardarVistasForm gv(*dm);
    kvtest::onModal<TGuardarVistasForm>([&](TGuardarVistasForm* w) {
        foto(w, "guardar-vista.png");
        w->btnCancelar->click();
    });
    // A writer that delivers one byte is enough to get past the check for a missing one, so the
    // window opens.
    gv.Execute(kCategoria, [](QByteArray& d) {
        d = "x";
        return true;
    });
    TGerirFiltrosVistasForm g(*dm);
    kvtest::onModal<TGerirFiltrosVistasForm>([&](TGerirFiltrosVistasForm* w) {
        foto(w, "gerir-filtros.png");
        w->reject();
    });
    g.ExecuteFiltros(kCategoria, kUserId);
}

} // namespace
