/*
 * Checks how the notes and attachments of a record are stamped, edited and stored, and how the
 * shared grid views present them. The fixture inserts one customer and opens data sets filtered on
 * its key; a binding joins such a data set to the service, so that a post picks up the service's
 * user name, clock and file content. Message boxes, choosers, the clock and the URL opener are
 * replaced by lambdas, so no step waits for a person. Stored rows are read back with a separate
 * query. The check-box test needs no company and works on a table in memory.
 */
#include "SystemFixture.h"
#include "TestSupport.h"
#include "core/common/engine/Anexos.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kv::ui::TDBGrid;

namespace {

// The tail shared by the select lists. It has no comma at either end, so the text before it must
// end in ", " and anything added after it must begin with one.
QString stampColumns() {
    return QStringLiteral("CRIADO_POR, CRIADO_EM, ALTERADO_POR, ALTERADO_EM");
}

// A customer of the fixture company with its notes and attachments data sets, as a
// record window opens them.
struct RecordServices : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::TempDir files;
    // Declared before the sink, whose lambda appends to it: members are destroyed in reverse
    // order, so the list outlives the sink.
    QStringList texts;
    // Records the text of a message box and answers Yes, so a confirmation passes without a click
    // and a test can still see that it was asked.
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(QMessageBox::Yes);
    }};
    // Takes its folder from files, so files has to be declared above it.
    AnexosService service{files.path()};
    // Whole seconds, with no milliseconds, so a time read back from the database can equal it
    // exactly.
    const QDateTime now{QDate(2024, 3, 9), QTime(14, 25, 31)};
    QVariant pk;
    QList<QUrl> opened;

    // PK is left out of the INSERT and comes back through RETURNING; it is read before the commit,
    // while the query's transaction is still open. The opener notes the URL and returns true, so
    // no outside program is started.
    void SetUp() override {
        Transaction tr(sys.company());
        Query q(tr, QStringLiteral("INSERT INTO CLIENTES (NOME) VALUES ('Cliente A') RETURNING PK"));
        q.execute();
        pk = q.value(0);
        tr.commit();
        service.setUserName(QStringLiteral("maria"));
        service.setClock([this] { return now; });
        service.setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    // Gives an open data set holding the customer's rows, owned by the caller. The table name
    // comes before generateModifySql(), which needs it to build the statements, and :PK must have
    // its value before open(). ID is named as the generated key, so the tests post without setting
    // it.
    std::unique_ptr<FibDataSet> dataSet(const QString& table, const QString& columns) {
        auto ds = std::make_unique<FibDataSet>(sys.company());
        ds->setSelectSql(
            QStringLiteral("SELECT %1 FROM %2 WHERE PARENT_PK = :PK ORDER BY ID").arg(columns, table));
        ds->setUpdateTableName(table);
        ds->setKeyGenerator(QStringLiteral("ID"));
        ds->generateModifySql();
        ds->setParam(QStringLiteral("PK"), pk);
        ds->open();
        return ds;
    }

    // Reads the row in a transaction of its own, so the result is what the table holds and not
    // what the data set has in memory. With no such row the map is empty and value() gives a null
    // variant; an isNull() check therefore needs a check on a filled column beside it.
    QVariantMap stored(const QString& table, const QVariant& id) {
        Transaction tr(sys.company(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT * FROM %1 WHERE ID = :ID").arg(table));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        QVariantMap row;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i) row.insert(q.column(i).name, q.value(i));
        return row;
    }

    // Returns the full path, or an empty string when the file cannot be opened. The content is
    // flushed when f is destroyed on return, so the caller can read the file at once.
    QString writeFile(const QString& name, const QByteArray& content) {
        QFile f(files.file(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(content);
        return f.fileName();
    }
};

} // namespace

TEST_F(RecordServices, NotesOfARealTableAreStampedAndTheirTextEditedByTheButtons) {
    auto notas =
        dataSet(QStringLiteral("CLIENTES_NOTAS"),
                QStringLiteral("ID, PARENT_PK, TIPO_ID, DATA, HORA, DESCRICAO, OBS, ") + stampColumns());
    // Made before append() so that the new row is stamped, and declared after the data set so that
    // it is destroyed first.
    AnexosNotasBinding binding(service, *notas);
    // Stands in for the memo dialog: it replaces the text passed by reference, and true means
    // accepted. The line break checks that a note of several lines survives the round trip.
    service.setMemoEditor([](const QString& caption, QString& text) {
        EXPECT_EQ(caption, QStringLiteral("Observação"));
        text = QStringLiteral("Ligar à tarde.\nLevar orçamento.");
        return true;
    });

    notas->append();
    notas->setValue(QStringLiteral("PARENT_PK"), pk);
    notas->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Visita"));
    // Button 0 is "…", which opens the memo editor; button 1 is "X".
    binding.NotasButtonClick(0);
    notas->post();
    // The test sets no ID, so the key is read after the post has filled it in.
    const QVariant id = notas->value(QStringLiteral("ID"));
    QVariantMap row = stored(QStringLiteral("CLIENTES_NOTAS"), id);
    // DATA and HORA were not set above either: their values come from the service's clock.
    EXPECT_EQ(row.value("DATA").toDate(), now.date());
    EXPECT_EQ(row.value("HORA").toTime(), now.time());
    EXPECT_EQ(row.value("CRIADO_POR").toString(), QStringLiteral("maria"));
    // Compared as text down to the second, which leaves fractions of a second out of the
    // comparison.
    EXPECT_EQ(row.value("CRIADO_EM").toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(row.value("OBS").toString(), QStringLiteral("Ligar à tarde.\nLevar orçamento."));
    EXPECT_TRUE(row.value("ALTERADO_POR").isNull());

    // "X" puts the row into editing (stamped as changed) and clears the text.
    service.setUserName(QStringLiteral("rui"));
    binding.NotasButtonClick(1);
    EXPECT_TRUE(notas->isEditing());
    notas->post();
    row = stored(QStringLiteral("CLIENTES_NOTAS"), id);
    EXPECT_TRUE(row.value("OBS").isNull());
    // The user changed between the two posts, so the two stamps must differ: "rui" as the one who
    // changed the row, "maria" still as the one who created it.
    EXPECT_EQ(row.value("ALTERADO_POR").toString(), QStringLiteral("rui"));
    EXPECT_EQ(row.value("CRIADO_POR").toString(), QStringLiteral("maria"));
    // No message at all was shown, so clearing a note, unlike clearing a file, asks for no
    // confirmation.
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

// The content of an attachment goes to the window's blob data set, or to the DADOS of
// the attachments data set itself when the window has none.
TEST_F(RecordServices, AttachmentsOfARealTableKeepTheirContent) {
    // 9 bytes of header and 5000 of filler, 5009 in all, so a shortened blob would show in the
    // comparison.
    const QByteArray content = QByteArray("%PDF-1.4\n") + QByteArray(5000, 'x');
    for (const bool withBlobDataSet : {true, false}) {
        SCOPED_TRACE(withBlobDataSet ? "blob data set" : "DADOS in the attachments data set");
        opened.clear();
        // The second pass must also start from an empty table, because choosing a file is expected
        // to insert a row rather than edit one.
        kvtest::SystemFixture::exec(sys.company(), QStringLiteral("DELETE FROM CLIENTES_ANEXOS;"));
        const QString source = writeFile(QStringLiteral("contrato.pdf"), content);
        // DADOS is selected only in the pass without a blob data set, where the attachments data
        // set has to carry the content itself.
        auto anexos = dataSet(QStringLiteral("CLIENTES_ANEXOS"),
                              QStringLiteral("ID, PARENT_PK, TIPO_ID, DATA, HORA, DESCRICAO, FICHEIRO, ") +
                                  stampColumns() + (withBlobDataSet ? QString() : QStringLiteral(", DADOS")));
        // Finds the blob by the attachment's ID. It is left closed here; the check after the post
        // expects it closed again.
        FibDataSet blobDs(sys.company());
        blobDs.setSelectSql(
            QStringLiteral("SELECT ID, PARENT_PK, DADOS FROM CLIENTES_ANEXOS WHERE ID = :ID"));
        blobDs.setUpdateTableName(QStringLiteral("CLIENTES_ANEXOS"));
        blobDs.generateModifySql();
        AnexoBlobDataSet blob(blobDs);
        AnexosNotasBinding binding(service, *anexos, withBlobDataSet ? &blob : nullptr);

        // Choosing a file on an empty grid starts a new row.
        service.setFileChooser([&](const QString&, const QString&) { return source; });
        ASSERT_TRUE(binding.ExecuteAnexosTableAction(AnexosService::ChooseFile));
        // Choosing leaves the new row unposted, which gives the test time to fill in PARENT_PK
        // before the post.
        ASSERT_EQ(anexos->state(), DataSetState::Insert);
        anexos->setValue(QStringLiteral("PARENT_PK"), pk);
        anexos->post();
        const QVariant id = anexos->value(QStringLiteral("ID"));
        QVariantMap row = stored(QStringLiteral("CLIENTES_ANEXOS"), id);
        EXPECT_EQ(row.value("FICHEIRO").toString(), source);
        EXPECT_EQ(row.value("DADOS").toByteArray(), content);
        EXPECT_EQ(row.value("CRIADO_POR").toString(), QStringLiteral("maria"));
        EXPECT_FALSE(blobDs.active());

        // "Ver" opens a private copy of the stored content, even when the file is gone.
        QFile::remove(source);
        ASSERT_TRUE(binding.ExecuteAnexosTableAction(AnexosService::OpenFile));
        // The list was emptied at the start of the pass, so one entry means one call of the
        // opener.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_NE(opened[0].toLocalFile(), source);
        QFile copy(opened[0].toLocalFile());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), content);

        // A file that cannot be read is reported and the row stays in editing, unsaved.
        texts.clear();
        service.setFileChooser([&](const QString&, const QString&) { return files.file("sumiu.pdf"); });
        // Choosing succeeds although the file does not exist: the content is read at the post, and
        // that is where the failure appears.
        ASSERT_TRUE(binding.ExecuteAnexosTableAction(AnexosService::ChooseFile));
        EXPECT_THROW(anexos->post(), Abort);
        EXPECT_TRUE(anexos->isEditing());
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QStringLiteral("sumiu.pdf")));
        // Drops the pending edit together with the bad file name, so the content stored by the
        // first post must still be there.
        anexos->cancel();
        EXPECT_EQ(stored(QStringLiteral("CLIENTES_ANEXOS"), id).value("DADOS").toByteArray(), content);

        // "X", confirmed, clears the file and the content goes with it.
        ASSERT_TRUE(binding.ExecuteAnexosTableAction(AnexosService::ClearFile));
        anexos->post();
        row = stored(QStringLiteral("CLIENTES_ANEXOS"), id);
        // The file name may end up null or empty, but the content must be a real null.
        EXPECT_TRUE(row.value("FICHEIRO").isNull() || row.value("FICHEIRO").toString().isEmpty());
        EXPECT_TRUE(row.value("DADOS").isNull());
        // The stamp was null after the insert's data was given, so a name here comes from this
        // edit.
        EXPECT_EQ(row.value("ALTERADO_POR").toString(), QStringLiteral("maria"));
    }
}

TEST_F(RecordServices, SharedViewsShowTheirColumnsAndButtonsActOnTheRow) {
    TMyDM dm; // the lookup lists the views name
    LookupRegistry::instance().set(QStringLiteral("EditRepository_Anotacoes"),
                                   {{1, QStringLiteral("Telefonema")}});
    LookupRegistry::instance().set(QStringLiteral("EditRepository_Anexos"),
                                   {{1, QStringLiteral("Contrato")}});
    auto notas =
        dataSet(QStringLiteral("CLIENTES_NOTAS"),
                QStringLiteral("ID, PARENT_PK, TIPO_ID, DATA, HORA, DESCRICAO, OBS, ") + stampColumns());
    AnexosNotasBinding binding(service, *notas);
    // Two rows, so that the click further down has to reach the right one.
    for (const char* d : {"Visita à obra", "Pedido de orçamento"}) {
        notas->append();
        notas->setValue(QStringLiteral("PARENT_PK"), pk);
        notas->setValue(QStringLiteral("TIPO_ID"), 1);
        notas->setValue(QStringLiteral("DESCRICAO"), QString::fromUtf8(d));
        notas->setValue(QStringLiteral("OBS"), QStringLiteral("Primeira linha\nsegunda"));
        notas->post();
    }

    TDBGrid grid;
    AssignView(grid, GridViewRepositoryNotasBTV(), notas.get());
    // The view gives the grid its columns and button delegates; this ties their clicks to the
    // binding, which the mouse click below depends on.
    ConnectViewButtons(grid, binding);
    grid.resize(1250, 200);
    grid.show();
    // The layout has to be done before cell rectangles are asked for, otherwise the click would
    // have no reliable position.
    QApplication::processEvents();

    // Walks the header by visual position, so the captions come in the order seen on screen. Of
    // the 11 selected columns 9 are expected: ID and PARENT_PK do not appear, and TIPO follows
    // HORA although TIPO_ID is selected before DATA.
    QHeaderView* header = grid.view()->horizontalHeader();
    QStringList captions;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            captions << grid.styleModel()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(captions, (QStringList{"DATA", "HORA", "TIPO", "DESCRIÇÃO", "OBSERVAÇÕES", "CRIADO POR",
                                     "CRIADO EM", "ALTERADO POR", "ALTERADO EM"}));
    EXPECT_TRUE(grid.header()->filterRowVisible());
    // Looks the column up by field name, so the checks do not depend on the column order.
    const auto cell = [&](int row, const char* field) {
        return grid.styleModel()->index(row, grid.columnOf(QString::fromLatin1(field)));
    };
    EXPECT_FALSE(cell(0, "CRIADO_POR").flags() & Qt::ItemIsEditable);
    // The text of a note is changed through its buttons and not by typing in the cell.
    EXPECT_FALSE(cell(0, "OBS").flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cell(0, "DESCRICAO").flags() & Qt::ItemIsEditable);
    auto* tipo =
        qobject_cast<kv::ui::TLookupDelegate*>(grid.view()->itemDelegateForColumn(grid.columnOf("TIPO_ID")));
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->listName(), QStringLiteral("EditRepository_Anotacoes"));

    // "X" on the second row clears that row's note.
    auto* buttons =
        qobject_cast<kv::ui::TButtonsDelegate*>(grid.view()->itemDelegateForColumn(grid.columnOf("OBS")));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->captions(), (QStringList{QStringLiteral("…"), QStringLiteral("X")}));
    // visualRect() is in viewport coordinates, so the click must be sent to the viewport and not
    // to the view itself.
    const QRect rect = grid.view()->visualRect(cell(1, "OBS"));
    const QPoint x = buttons->buttonRect(rect, 1, grid.view()).center();
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, x);
    ASSERT_TRUE(notas->isEditing());
    // Tells which row the data set stands on after the click.
    EXPECT_EQ(notas->value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Pedido de orçamento"));
    EXPECT_TRUE(notas->value(QStringLiteral("OBS")).isNull());
    notas->post();

    // Pictures only where the run keeps its artifacts.
    const QString dir = qEnvironmentVariable("KV_ARTIFACTS_DIR");
    if (!dir.isEmpty()) grid.grab().save(dir + QStringLiteral("/notas-grid.png"));

    auto anexos = dataSet(QStringLiteral("CLIENTES_ANEXOS"),
                          QStringLiteral("ID, PARENT_PK, TIPO_ID, DATA, HORA, DESCRICAO, FICHEIRO, DADOS, ") +
                              stampColumns());
    TDBGrid anexosGrid;
    // This data set has no binding, so the post below does not look for the file and FICHEIRO can
    // name one that does not exist.
    AssignView(anexosGrid, GridViewRepositoryAnexosBTV(), anexos.get());
    anexos->append();
    anexos->setValue(QStringLiteral("PARENT_PK"), pk);
    anexos->setValue(QStringLiteral("TIPO_ID"), 1);
    anexos->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Contrato de empreitada"));
    anexos->setValue(QStringLiteral("FICHEIRO"), QStringLiteral("/documentos/contrato assinado.pdf"));
    anexos->post();
    anexosGrid.resize(1250, 160);
    anexosGrid.show();
    QApplication::processEvents();
    EXPECT_FALSE(anexosGrid.header()->filterRowVisible());
    EXPECT_EQ(anexos->value(QStringLiteral("TIPO_ID")).toInt(), 1);
    auto* anexoTipo = qobject_cast<kv::ui::TLookupDelegate*>(
        anexosGrid.view()->itemDelegateForColumn(anexosGrid.columnOf("TIPO_ID")));
    ASSERT_TRUE(anexoTipo);
    EXPECT_EQ(anexoTipo->listName(), QStringLiteral("EditRepository_Anexos"));
    // DADOS and PARENT_PK are in the select list, so it is the view that hides them.
    EXPECT_FALSE(anexosGrid.isColumnVisible(QStringLiteral("DADOS")));
    EXPECT_FALSE(anexosGrid.isColumnVisible(QStringLiteral("PARENT_PK")));
    auto* fileButtons = qobject_cast<kv::ui::TButtonsDelegate*>(
        anexosGrid.view()->itemDelegateForColumn(anexosGrid.columnOf("FICHEIRO")));
    ASSERT_TRUE(fileButtons);
    EXPECT_EQ(fileButtons->captions(),
              (QStringList{QStringLiteral("…"), QStringLiteral("X"), QStringLiteral("Ver")}));
    if (!dir.isEmpty()) anexosGrid.grab().save(dir + QStringLiteral("/anexos-grid.png"));
}

// The data module's check-box items make check-box columns storing 1 and 0.
TEST(SharedLookups, CheckBoxItemsMakeCheckBoxColumns) {
    TMyDM dm;
    for (const char* name : {"EditRepository_CheckBoxItem", "EditRepository_FilterCheckBoxItem"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(LookupRegistry::instance().get(QString::fromLatin1(name)).checkBox);
        MemTable t;
        t.addField(QStringLiteral("ACTIVO"), FieldType::SmallInt);
        t.open();
        t.append();
        t.post();
        TDBGrid grid;
        // The column exists once the data set is attached, so the lookup is set afterwards. ACTIVO
        // is the single field, hence column 0.
        grid.setDataSet(&t);
        grid.setColumnLookup(QStringLiteral("ACTIVO"), QString::fromLatin1(name));
        auto* box = qobject_cast<kv::ui::TCheckDelegate*>(grid.view()->itemDelegateForColumn(0));
        ASSERT_TRUE(box);
        const QModelIndex cell = grid.styleModel()->index(0, 0);
        // Handed directly to the delegate, so the grid need not be shown and the position does not
        // come from a layout.
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Null shows unticked: the first click ticks.
        ASSERT_TRUE(box->editorEvent(&click, grid.styleModel(), QStyleOptionViewItem(), cell));
        // Ends the pending edit, so the value read next is the posted one.
        t.checkBrowseMode();
        EXPECT_EQ(t.value(QStringLiteral("ACTIVO")).toInt(), 1);
        ASSERT_TRUE(box->editorEvent(&click, grid.styleModel(), QStyleOptionViewItem(), cell));
        t.checkBrowseMode();
        // Null also converts to 0, so this check is what tells a stored 0 from an empty field.
        EXPECT_FALSE(t.value(QStringLiteral("ACTIVO")).isNull());
        EXPECT_EQ(t.value(QStringLiteral("ACTIVO")).toInt(), 0);
    }
}
