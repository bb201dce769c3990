/*
 * Defines the column layouts of the notes and attachments grids and routes their cell buttons to
 * the record's binding. Both layouts come from recordView, which fixes the shared columns and
 * takes the one that differs as an argument. The field name of that column, OBS or FICHEIRO, is
 * also what ConnectViewButtons uses to choose the action, so the names must agree.
 */
#include "core/forms/windows/GridViewRepository.h"

#include "core/common/engine/Anexos.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"

namespace {

using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

const QString kDados = QStringLiteral("DADOS");
const QString kDiversos = QStringLiteral("DIVERSOS");
const QString kEllipsis = QStringLiteral("…");

// Builds a read-only column of the second band. The texts pass through QLatin1String, so an
// accented caption in a UTF-8 source would come out wrong here; the present ones are plain ASCII.
TGridViewColumn stamp(const char* field, const char* caption, int width) {
    return {.field = QLatin1String(field),
            .caption = QLatin1String(caption),
            .band = kDiversos,
            .readOnly = true,
            .width = width};
}

// Places `content` between the description and the four stamp columns. ID is hidden but must stay
// in the list, being the key field of the view.
TGridView recordView(const QString& typeList, const TGridViewColumn& content, bool filterRow) {
    TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = filterRow;
    v.columns = {
        {.field = QStringLiteral("ID"), .band = kDados, .visible = false, .readOnly = true},
        {.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .band = kDados, .width = 85},
        {.field = QStringLiteral("HORA"), .caption = QStringLiteral("HORA"), .band = kDados, .width = 70},
        {.field = QStringLiteral("TIPO_ID"),
         .caption = QStringLiteral("TIPO"),
         .band = kDados,
         .lookup = typeList,
         .width = 120},
        {.field = QStringLiteral("DESCRICAO"),
         .caption = QStringLiteral("DESCRIÇÃO"),
         .band = kDados,
         .width = 200},
        content,
        stamp("CRIADO_POR", "CRIADO POR", 100),
        stamp("CRIADO_EM", "CRIADO EM", 140),
        stamp("ALTERADO_POR", "ALTERADO POR", 100),
        stamp("ALTERADO_EM", "ALTERADO EM", 140),
    };
    return v;
}

} // namespace

const TGridView& GridViewRepositoryNotasBTV() {
    // Built at the first call and shared from then on, so callers get the same constant object and
    // must copy it to change anything.
    static const TGridView view = recordView(QStringLiteral("EditRepository_Anotacoes"),
                                             {.field = QStringLiteral("OBS"),
                                              .caption = QStringLiteral("OBSERVAÇÕES"),
                                              .band = kDados,
                                              .readOnly = true,
                                              .buttons = {kEllipsis, QStringLiteral("X")},
                                              .width = 260},
                                             true);
    return view;
}

const TGridView& GridViewRepositoryAnexosBTV() {
    // Differs from the notes in its type list, its content column with a third button, and the
    // filter row, which is off here.
    static const TGridView view =
        recordView(QStringLiteral("EditRepository_Anexos"),
                   {.field = QStringLiteral("FICHEIRO"),
                    .caption = QStringLiteral("FICHEIRO"),
                    .band = kDados,
                    .readOnly = true,
                    .buttons = {kEllipsis, QStringLiteral("X"), QStringLiteral("Ver")},
                    .width = 300},
                   false);
    return view;
}

// The grid is the context object, so the connection ends with it. The binding is held by reference
// and must live as long as the grid can send clicks.
void ConnectViewButtons(kv::ui::TDBGrid& grid, kv::AnexosNotasBinding& binding) {
    QObject::connect(&grid, &kv::ui::TDBGrid::columnButtonClicked, &grid,
                     [&binding](const QString& field, int button) {
                         // Qt does not support exceptions leaving a slot, so failures are turned
                         // into messages here. DbError comes first to show its user message
                         // instead of the text of what(). Clicks on other fields do nothing.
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
