// The document fast list and picker base offscreen, through a small list of its own over
// the customers' document view: the picker's conditions, the selection, sorting on the
// server, the layouts of two users, opening and printing the focused document, and the
// rights of the list's preview and export.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/engine/FastListDocs.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QFile>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>

using namespace kv;

namespace {

// Documents of customers 12 and 13: closed, open, voided, one without series, one of a
// type the company no longer has, and one of each category a list neither opens nor
// prints.
const char* const kDados =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('AM', 'Auto', 8, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VL', 'Vale', 10, 0);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Doze');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (13, 'C13', 'Treze');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (1, 'FT', 'A', 2026, 1, '2026-03-01', 1, 0, 12, 100);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (2, 'FT', 'A', 2026, 2, '2026-03-02', 0, 0, 12, 200);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (3, 'FT', 'A', 2026, 3, '2026-03-02', 1, 0, 13, 300);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (4, 'FT', '-', 2026, 1, '2026-02-01', 1, 0, 12, 50);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (5, 'ZZ', 'A', 2026, 1, '2026-01-05', 1, 0, 13, 10);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (6, 'AM', 'A', 2026, 1, '2026-01-04', 1, 0, 13, 10);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (7, 'VL', 'A', 2026, 1, '2026-01-03', 1, 0, 13, 10);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL) "
    "VALUES (8, 'FT', 'A', 2026, 4, '2026-03-03', 2, 1, 13, 999);\n";

// Every customer document, newest first; the picker's own filter takes closed ones, and
// an open document is not printed.
class TListaTeste : public TFastListDocsBaseForm {
public:
    // FormCreate runs here, once the object is already a TListaTeste, so a virtual call it makes
    // reaches the overrides below. From the base's constructor it would not. The picker's setup
    // comes second, on a form that is already created.
    explicit TListaTeste(TMyDM& dm, bool picker) : TFastListDocsBaseForm(dm) {
        FormCreate();
        if (picker) FormCreatePicker(QStringLiteral("Selecção de Teste"));
    }
    void InitListMode() override {
        ModoClientes = true;
        // The category does not narrow this list: SetListSQL puts no condition on it, so documents
        // 6 and 7, of categories 8 and 10, are among the rows the tests expect.
        TipoDocumento = 0;
        setWindowTitle(QStringLiteral("LISTAGEM DE TESTE"));
    }
    void SetListSQL() override {
        // The alias V must stay: the picker's conditions and the sorted columns are written as
        // V.something. Documents 2 and 3 share a date, so the number decides between them and the
        // rows come as 3, 2, 1, 4, 5, 6, 7. Document 8 has the latest date but DESTINO 1, and the
        // expected lists leave it out.
        ibtDocList->setSelectSql(
            QStringLiteral("SELECT * FROM V_FASTLISTDOCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC"));
    }
    // Applied when SelectDocs is asked for the picker's own filter. It drops document 2, whose
    // ESTADO is 0. It brings its own parentheses because it is joined to other conditions with
    // AND.
    QString GetAutoFilter() override { return QStringLiteral("(V.ESTADO=1)"); }
    // The arguments are ignored and the state is read from the dataset's current row, so the
    // answer holds for the focused document. The grid's focus and the dataset must therefore be on
    // the same row when this is asked.
    bool CanPrintDoc(int, int, const QString&, const QString&, const QString&) override {
        return ibtDocList->value(QStringLiteral("ESTADO")).toInt() > 0;
    }
};

// Puts recorders in place of the printing handlers and of the customers' document editor. The
// tests trigger the form's actions and then read what was asked in pedidos and abertos, with no
// printer or editor window involved.
struct FastListDocsTest : CompanyUserFixture {
    // The handlers found at the start. They have to be put back, since the ones installed here
    // hold a pointer to this fixture, which is gone after the test.
    DocPrintService::Handlers antes;
    // One line per request, in the order made: the action and the document's number, and for a
    // preview also its int and bool arguments.
    QStringList pedidos;
    QList<TDocKey> abertos;

    void SetUp() override {
        // A fatal failure inside openCompany would return from that function alone. The macro
        // makes SetUp stop too, so nothing is installed over a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDados), 0, QStringLiteral("ACEDE = 1")));
        antes = DocPrintService::Install(
            {[this](const TDocKey& k, const QString&, int, int, bool) {
                 pedidos << QStringLiteral("imprimir %1").arg(k.Numero);
                 return true;
             },
             [this](const TDocKey& k, const QString&, int, int, bool) {
                 pedidos << QStringLiteral("pdf %1").arg(k.Numero);
                 // A fixed path is enough: the recorder writes no file, it just answers as if one
                 // had been made.
                 return QStringLiteral("/tmp/x.pdf");
             },
             [this](const TDocKey& k, const QString&, int t, int, bool s) {
                 // The last figure tells a full preview from one only to look at: closed document
                 // 1 gives "ver 1 11 0" and open document 2 gives "ver 2 11 1".
                 pedidos << QStringLiteral("ver %1 %2 %3").arg(k.Numero).arg(t).arg(s ? 1 : 0);
                 return true;
             },
             {},
             [](int) { return true; }});
        // Registered for category 0 on the customers' side, which is that of type FT. An opened
        // document leaves its key in abertos.
        TDocEditorRegistry::instance().Register(0, TDocEditorRegistry::Customers,
                                                [this](const TDocKey& k) { abertos << k; });
    }
    void TearDown() override {
        // Before the rest is undone: a wait still pending may hold a lambda that refers to the
        // finished test's local variables.
        kvtest::cancelModalWaits();
        TDocEditorRegistry::instance().Unregister(0, TDocEditorRegistry::Customers);
        DocPrintService::Install(antes);
        // The base goes last, after everything this fixture registered with the program has been
        // taken out.
        CompanyUserFixture::TearDown();
    }
    // The numbers (ID) of the rows the list holds, read to the end.
    static QList<int> ids(TFastListDocsBaseForm& f) {
        QList<int> r;
        FibDataSet* d = f.ibtDocList;
        d->fetchAll();
        const int c = d->fieldIndex(QStringLiteral("ID"));
        for (int i = 0; i < d->recordCount(); ++i) r << d->rowValue(i, c).toInt();
        return r;
    }
    // Finds a row by the document's ID, because positions change with the filter and the sorting:
    // document 4 is row 3 of the whole list but row 2 under the picker's own filter. Gives -1 when
    // the list does not hold it.
    static int linhaDe(TFastListDocsBaseForm& f, int id) {
        FibDataSet* d = f.ibtDocList;
        d->fetchAll();
        const int c = d->fieldIndex(QStringLiteral("ID"));
        for (int i = 0; i < d->recordCount(); ++i)
            if (d->rowValue(i, c).toInt() == id) return i;
        return -1;
    }
    // Uses the dataset's row as the view's row, so the grid must show the records in the dataset's
    // order. Making an index current in a Qt view normally selects it as well, which is how the
    // double click test gets its row.
    static void focar(TFastListDocsBaseForm& f, int id) {
        QTableView* v = f.DocListGrid->view();
        v->setCurrentIndex(v->model()->index(linhaDe(f, id), 0));
    }
};

TEST_F(FastListDocsTest, ThePickersConditionIsTheEntityWorksSeriesAndOwnFilterBound) {
    // One picker serves all the cases, so a condition left over from one would spoil the rows of
    // the next. The series case, for example, runs right after the one for entity 12.
    TListaTeste f(*dm, true);
    const struct {
        const char* caso;
        // A null value sets no condition for the entity or the works, as an empty text sets none
        // for the series. The series "-" is a real value: it finds document 4 alone.
        QVariant entidade, obra;
        const char* serie;
        bool proprio;
        QList<int> esperados;
    } casos[] = {
        {"nothing", {}, {}, "", false, {3, 2, 1, 4, 5, 6, 7}},
        {"own filter only", {}, {}, "", true, {3, 1, 4, 5, 6, 7}},
        {"entity 12 and own filter", 12, {}, "", true, {1, 4}},
        {"series without series", {}, {}, "-", false, {4}},
        {"a works nobody has", {}, 99, "", false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QList<int> vistos;
        QString condicao;
        // Set up before SelectDocs, which does not return until the modal window closes. The
        // lambda reads the open picker and then rejects it, hence the false expected below.
        kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
            vistos = ids(*w);
            // The picker's condition is looked up by its name in the dataset. A missing or
            // disabled one counts as empty text, which is what the case with nothing asked must
            // give.
            const FibDataSet::Condition* s = w->ibtDocList->condition(QStringLiteral("SELECT"));
            condicao = s && s->enabled ? s->text : QString();
            w->reject();
        });
        EXPECT_FALSE(f.SelectDocs(c.entidade, c.obra, QString::fromLatin1(c.serie), false, c.proprio));
        EXPECT_EQ(vistos, c.esperados);
        if (QLatin1String(c.caso) == QLatin1String("own filter only")) {
            EXPECT_EQ(condicao, QStringLiteral("(V.ESTADO=1)"));
        }
        if (QLatin1String(c.caso) == QLatin1String("nothing")) {
            EXPECT_TRUE(condicao.isEmpty());
        }
        // Values are bound, never written into the text.
        EXPECT_FALSE(condicao.contains(QLatin1String("12")));
    }
    // The parts come in a fixed order, entity, series and own filter, joined with AND. The null
    // works leaves no trace in the text, and the entity and series appear as parameters.
    EXPECT_EQ(
        FiltroListaDocs(12, {}, QStringLiteral("A"), QStringLiteral("(V.ESTADO=1)")).sql,
        QStringLiteral("(V.ENTIDADE_ID = :LISTA_ENTIDADE) AND (V.SERIE = :LISTA_SERIE) AND (V.ESTADO=1)"));
}

TEST_F(FastListDocsTest, ThePickerGivesBackTheKeysInSelectionOrderAndAcceptsOnEnterOrDoubleClick) {
    TListaTeste f(*dm, true);
    // Nothing selected: OK and no keys.
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
        // Cleared by hand, so the result does not depend on a row the picker may have selected
        // when it opened.
        w->DocListGrid->view()->clearSelection();
        w->AcceptBtn->click();
    });
    EXPECT_TRUE(f.SelectDocs({}, {}, QString(), true, false));
    EXPECT_TRUE(f.fSelectedDocs.isEmpty());

    // Two rows, the later one first.
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
        QItemSelectionModel* s = w->DocListGrid->view()->selectionModel();
        QAbstractItemModel* m = w->DocListGrid->view()->model();
        // Select adds to what is selected, where ClearAndSelect would keep just the last row.
        // Document 4 is picked first although it stands below document 3, so the keys must come
        // back as 4, 3 and not in list order.
        s->select(m->index(linhaDe(*w, 4), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        s->select(m->index(linhaDe(*w, 3), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QCoreApplication::sendEvent(w->DocListGrid->view(), &enter);
    });
    ASSERT_TRUE(f.SelectDocs({}, {}, QString(), true, false));
    ASSERT_EQ(f.fSelectedDocs.size(), 2);
    const TDocItem& a = f.fSelectedDocs[0];
    EXPECT_EQ(a.ID, 4);
    EXPECT_EQ(a.Tipo, QStringLiteral("FT"));
    EXPECT_EQ(a.Ano, 2026);
    EXPECT_EQ(a.Data.date(), QDate(2026, 2, 1));
    EXPECT_EQ(a.Serie, QStringLiteral("-"));
    EXPECT_EQ(a.Entidade.toInt(), 12);
    // The document was inserted without a works, and the key must keep that as null, not turn it
    // into 0.
    EXPECT_TRUE(a.Obra.isNull());
    EXPECT_EQ(a.Numero, 1);
    EXPECT_TRUE(a.Versao.isEmpty());
    EXPECT_TRUE(a.Filial.isEmpty());
    EXPECT_EQ(f.fSelectedDocs[1].ID, 3);

    // A double click accepts the row under it.
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
        focar(*w, 1);
        // The signal is emitted directly with the current index, so the row has to be focused
        // first.
        emit w->DocListGrid->view()->doubleClicked(w->DocListGrid->view()->currentIndex());
    });
    ASSERT_TRUE(f.SelectDocs({}, {}, QString(), false, false));
    ASSERT_EQ(f.fSelectedDocs.size(), 1);
    EXPECT_EQ(f.fSelectedDocs[0].ID, 1);
    // In the picker a double click chooses the document and must not open its editor as well.
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(FastListDocsTest, SortingReachesTheServerByTheColumnsOrigins) {
    TListaTeste f(*dm, false);
    f.Execute();
    ui::TDBGrid* g = f.DocListGrid;
    g->setSorting(
        {{QStringLiteral("DATA"), Qt::DescendingOrder}, {QStringLiteral("NUMERO"), Qt::DescendingOrder}});
    // The clause is checked as text because the list's own SQL has this same order: the rows alone
    // would not show that the sorting arrived, nor that DATA became V.DATA.
    EXPECT_EQ(f.ibtDocList->orderClause(), QStringLiteral("V.DATA DESC, V.NUMERO DESC"));
    EXPECT_EQ(ids(f).mid(0, 3), (QList<int>{3, 2, 1}));
    for (const auto& [campo, pos] : {std::pair{"DATA", 1}, std::pair{"NUMERO", 2}}) {
        const int c = g->columnOf(QString::fromLatin1(campo));
        const QAbstractItemModel* h = g->view()->model();
        // With several sorted columns the header shows each one's place, "1: " for DATA and "2: "
        // for NUMERO, in bold.
        EXPECT_TRUE(h->headerData(c, Qt::Horizontal).toString().startsWith(QStringLiteral("%1: ").arg(pos)));
        EXPECT_TRUE(h->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }
    g->setSorting({{QStringLiteral("TOTAL"), Qt::DescendingOrder}});
    EXPECT_EQ(ids(f).mid(0, 2), (QList<int>{3, 2}));
    // No column sorted: the list's own order.
    g->clearSorting();
    EXPECT_EQ(ids(f).mid(0, 3), (QList<int>{3, 2, 1}));
}

TEST_F(FastListDocsTest, EachUsersLayoutIsKeptBeforeTheNextUsersIsRead) {
    // The same form is used through all the changes of user, so it has to notice at each Execute
    // that the user is another.
    TListaTeste f(*dm, false);
    const int ana = kUserId + 1;
    f.Execute();
    f.DocListGrid->setColumnVisible(QStringLiteral("NIF"), true);
    // Another user opens it: the first one's layout is written first.
    logIn(ana, QStringLiteral("ANA"), false);
    f.Execute();
    // Nothing here saved the layout explicitly: the second Execute wrote the first user's before
    // turning to the other's.
    EXPECT_TRUE(QFile::exists(f.GridLayoutFile(kUserId)));
    // The two users now differ on this one column, so a layout read from the wrong user shows up
    // in the checks below.
    f.DocListGrid->setColumnVisible(QStringLiteral("NIF"), false);
    logIn(kUserId, QStringLiteral("RUI"), false);
    f.Execute();
    EXPECT_TRUE(f.DocListGrid->isColumnVisible(QStringLiteral("NIF")));
    logIn(ana, QStringLiteral("ANA"), false);
    f.Execute();
    EXPECT_FALSE(f.DocListGrid->isColumnVisible(QStringLiteral("NIF")));
}

TEST_F(FastListDocsTest, TheFocusedDocumentOpensPrintsAndIsRefusedWhileOpen) {
    TListaTeste f(*dm, false);
    f.Execute();
    focar(f, 1);
    f.OpenDocBtn->trigger();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].Numero, 1);
    EXPECT_EQ(abertos[0].Serie, QStringLiteral("A"));
    f.PrintDocBtn->trigger();
    f.PreviewDocBtn->trigger();
    EXPECT_EQ(pedidos, (QStringList{QStringLiteral("imprimir 1"), QStringLiteral("ver 1 11 0")}));

    // Open: refused before any file; the preview only to look at.
    pedidos.clear();
    // Document 2 has ESTADO 0, so CanPrintDoc refuses it. Printing, PDF and email each give a
    // message and leave no request; the preview still goes through, with its last argument true.
    focar(f, 2);
    f.PrintDocBtn->trigger();
    f.PdfDocBtn->trigger();
    f.EmailDocBtn->trigger();
    f.PreviewDocBtn->trigger();
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("ver 2 11 1")});
    EXPECT_EQ(texts, (QStringList{
                         QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!"),
                         QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!"),
                         QString::fromUtf8("Este documento esta ABERTO e não pode ser enviado por email!")}));

    // A type the company no longer has; categories neither opened nor printed here.
    texts.clear();
    pedidos.clear();
    abertos.clear();
    // Its type, ZZ, has no row in TAB_TIPODOC, so the category cannot be found and the user is
    // told.
    focar(f, 5);
    f.OpenDocBtn->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Tipo de Documento não encontrado.")});
    texts.clear();
    // Documents 6 and 7 have types that exist, of categories 8 and 10. Here the actions do nothing
    // at all: no message, no request and no editor.
    for (int id : {6, 7}) {
        focar(f, id);
        for (QAction* a : {f.OpenDocBtn, f.PrintDocBtn, f.PreviewDocBtn, f.EmailDocBtn}) a->trigger();
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(FastListDocsTest, TheListsPreviewAndExportAskTheirRights) {
    TListaTeste f(*dm, false);
    f.Execute();
    f.PreviewListBtn->trigger();
    f.ExportList(2);
    // Two messages, one for each action: the preview and the export each ask for their right, and
    // one refusal does not stand for both.
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Opção não autorizada!"),
                                  QString::fromUtf8("Opção não autorizada!")}));
}

TEST_F(FastListDocsTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Skipping also returns from the test, so an ordinary run makes no images. When the variable
    // is set, its folder must already exist, or the saves fail.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    TListaTeste lista(*dm, false);
    lista.resize(1200, 500);
    lista.Execute();
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lista.grab().save(out + QStringLiteral("/lista-rapida.png")));
    TListaTeste picker(*dm, true);
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->resize(1000, 450);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/seleccao-documentos.png")));
        w->reject();
    });
    // The answer is of no interest here: the lambda has taken the image and rejected the picker by
    // the time this returns.
    picker.SelectDocs(12, {}, QString(), true, true);
}

} // namespace
