/*
 * Edits VAT rates in a panel and in the grid below it, both on the same dataset. The constructor
 * fills the panel with bound editors, and Opened describes the grid's columns once the base has
 * opened the table. The two lookup lists are named once and used in both places, so region and
 * type offer the same choices in each.
 */
#include "masterdata/tables/windows/TabelaIvasForm.h"

#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/GridView.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using kv::ui::TRecordLayout;

namespace {
const QString kRegioes = QStringLiteral("EditRepository_RegiaoIva");
const QString kTipos = QStringLiteral("EditRepository_TipoIVA");
} // namespace

// QString() for the list caption selects the base's layout without tabs, where the grid can be
// edited too.
TTabelaIvasForm::TTabelaIvasForm(TMyDM& dm, QWidget* parent)
    : TTabelaEspecialForm(dm, new TTabelaIvas(dm), QStringLiteral("Tabela de Ivas"), QString(), QString(),
                          parent) {
    setObjectName(QStringLiteral("TTabelaIvasForm"));
    TRecordLayout panel(RecordPage(), *Binder(), 3);
    // ID is read-only here and again in the grid's column, as either place could otherwise change
    // it.
    panel.text(QStringLiteral("ID"), QStringLiteral("ID:"))->setReadOnly(true);
    panel.text(QStringLiteral("DESIGNACAO"), QStringLiteral("Designação:"));
    panel.number(QStringLiteral("TAXA"), QStringLiteral("Taxa:"));
    panel.lookup(QStringLiteral("REGIAO"), QStringLiteral("Região:"), kRegioes);
    panel.lookup(QStringLiteral("TIPO"), QStringLiteral("Tipo:"), kTipos);
    panel.newRow();
    panel.check(QStringLiteral("INCLUIDO"), QStringLiteral("INCLUÍDO?"));
    panel.check(QStringLiteral("INACTIVO"), QStringLiteral("INACTIVO?"));
    panel.memo(QStringLiteral("OBS"), QStringLiteral("Observação:"))->setMaximumHeight(64);
    resize(760, 480);
}

void TTabelaIvasForm::Opened() {
    using kv::ui::TGridView;
    TGridView view;
    // Fields left out of the list below still appear, so the ones to keep away must be listed with
    // visible set to false.
    view.others = TGridView::Others::ShownInPlace;
    // OBS is shown as the preview text, which is why its own column is hidden.
    view.previewColumn = "OBS";
    view.columns = {
        {.field = "ID", .readOnly = true, .width = 40},
        {.field = "DESIGNACAO", .caption = "DESIGNAÇÃO", .width = 160},
        {.field = "TAXA", .width = 60},
        {.field = "INCLUIDO", .caption = "INCLUÍDO?", .width = 90, .checkBox = true},
        {.field = "REGIAO", .caption = "REGIÃO", .lookup = kRegioes, .width = 100},
        {.field = "TIPO", .lookup = kTipos, .width = 120},
        {.field = "INACTIVO", .caption = "INACTIVO?", .width = 90, .checkBox = true},
        {.field = "DATA_LIMITE", .visible = false},
        {.field = "LASTCHANGE", .visible = false},
        {.field = "OBS", .visible = false},
    };
    kv::ui::AssignView(*ListGrid(), view);
}
