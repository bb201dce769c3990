#include "core/forms/windows/GridViewRepository.h"

#include "core/common/engine/Anexos.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"

#include <QHeaderView>

namespace {

const QString kDados = QStringLiteral("DADOS");
const QString kDiversos = QStringLiteral("DIVERSOS");
const QString kEllipsis = QStringLiteral("…");

QVector<TGridViewColumn> stampColumns() {
    return {
        {QStringLiteral("CRIADO_POR"), QStringLiteral("CRIADO POR"), kDiversos, true, true, {}, {}, 100},
        {QStringLiteral("CRIADO_EM"), QStringLiteral("CRIADO EM"), kDiversos, true, true, {}, {}, 140},
        {QStringLiteral("ALTERADO_POR"), QStringLiteral("ALTERADO POR"), kDiversos, true, true, {}, {}, 100},
        {QStringLiteral("ALTERADO_EM"), QStringLiteral("ALTERADO EM"), kDiversos, true, true, {}, {}, 140},
    };
}

TGridView recordView(const QString& typeList, const TGridViewColumn& content, bool filterRow) {
    TGridView v;
    v.keyField = QStringLiteral("ID");
    v.bands = {kDados, kDiversos};
    v.filterRow = filterRow;
    v.columns = {
        {QStringLiteral("ID"), {}, kDados, false, true, {}, {}},
        {QStringLiteral("DATA"), QStringLiteral("DATA"), kDados, true, false, {}, {}, 85},
        {QStringLiteral("HORA"), QStringLiteral("HORA"), kDados, true, false, {}, {}, 70},
        {QStringLiteral("TIPO_ID"), QStringLiteral("TIPO"), kDados, true, false, typeList, {}, 120},
        {QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), kDados, true, false, {}, {}, 200},
        content,
    };
    v.columns += stampColumns();
    return v;
}

} // namespace

const TGridView& GridViewRepositoryNotasBTV() {
    static const TGridView view = recordView(QStringLiteral("EditRepository_Anotacoes"),
                                             {QStringLiteral("OBS"),
                                              QStringLiteral("OBSERVAÇÕES"),
                                              kDados,
                                              true,
                                              true,
                                              {},
                                              {kEllipsis, QStringLiteral("X")},
                                              260},
                                             true);
    return view;
}

const TGridView& GridViewRepositoryAnexosBTV() {
    static const TGridView view = recordView(QStringLiteral("EditRepository_Anexos"),
                                             {QStringLiteral("FICHEIRO"),
                                              QStringLiteral("FICHEIRO"),
                                              kDados,
                                              true,
                                              true,
                                              {},
                                              {kEllipsis, QStringLiteral("X"), QStringLiteral("Ver")},
                                              300},
                                             false);
    return view;
}

void AssignView(kv::ui::TDBGrid& grid, const TGridView& view, kv::DataSet* dataSet) {
    grid.setDataSet(dataSet);
    grid.setFilterRowVisible(view.filterRow);
    grid.setFilterCaseInsensitive(view.filterCaseInsensitive);
    QStringList named;
    for (const TGridViewColumn& c : view.columns) {
        named << c.field.toUpper();
        if (!c.caption.isEmpty()) grid.setColumnCaption(c.field, c.caption);
        if (!c.lookup.isEmpty()) grid.setColumnLookup(c.field, c.lookup);
        if (!c.buttons.isEmpty()) grid.setColumnButtons(c.field, c.buttons);
        grid.setColumnReadOnly(c.field, c.readOnly);
        grid.setColumnVisible(c.field, c.visible);
    }
    if (!dataSet) return;
    for (const QString& f : dataSet->fieldNames())
        if (!named.contains(f.toUpper())) grid.setColumnVisible(f, false);
    // The view's order, whatever the order of the data set's select.
    QHeaderView* header = grid.view()->horizontalHeader();
    int visual = 0;
    for (const TGridViewColumn& c : view.columns) {
        const int logical = grid.columnOf(c.field);
        if (logical < 0) continue;
        header->moveSection(header->visualIndex(logical), visual++);
        if (c.width > 0) header->resizeSection(logical, c.width);
    }
}

void ConnectViewButtons(kv::ui::TDBGrid& grid, kv::AnexosNotasBinding& binding) {
    QObject::connect(&grid, &kv::ui::TDBGrid::columnButtonClicked, &grid,
                     [&binding](const QString& field, int button) {
                         try {
                             if (field == QLatin1String("OBS"))
                                 binding.NotasButtonClick(button);
                             else if (field == QLatin1String("FICHEIRO"))
                                 binding.ExecuteAnexosTableAction(button);
                         } catch (const kv::db::DbError& e) {
                             kv::ReportError(kv::db::userMessage(e));
                         } catch (const std::exception& e) {
                             kv::ReportError(QString::fromUtf8(e.what()));
                         }
                     });
}
