#include "masterdata/tables/windows/TabelaIvasForm.h"

#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using kv::ui::TRecordLayout;

namespace {
const QString kRegioes = QStringLiteral("EditRepository_RegiaoIva");
const QString kTipos = QStringLiteral("EditRepository_TipoIVA");
} // namespace

TTabelaIvasForm::TTabelaIvasForm(TMyDM& dm, QWidget* parent)
    : TTabelaEspecialForm(dm, new TTabelaIvas(dm), QStringLiteral("Tabela de Ivas"), QString(), QString(),
                          parent) {
    setObjectName(QStringLiteral("TTabelaIvasForm"));
    TRecordLayout panel(RecordPage(), *Binder(), 3);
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
    kv::ui::TDBGrid* grid = ListGrid();
    for (const char* hidden : {"DATA_LIMITE", "LASTCHANGE", "OBS"})
        grid->setColumnVisible(QLatin1String(hidden), false);
    grid->setColumnReadOnly(QStringLiteral("ID"));
    const std::pair<const char*, int> widths[] = {{"ID", 40},       {"DESIGNACAO", 160}, {"TAXA", 60},
                                                  {"INCLUIDO", 90}, {"REGIAO", 100},     {"TIPO", 120},
                                                  {"INACTIVO", 90}};
    for (const auto& [field, width] : widths) grid->setColumnWidth(QLatin1String(field), width);
    grid->setColumnCaption(QStringLiteral("DESIGNACAO"), QStringLiteral("DESIGNAÇÃO"));
    grid->setColumnCaption(QStringLiteral("INCLUIDO"), QStringLiteral("INCLUÍDO?"));
    grid->setColumnCaption(QStringLiteral("REGIAO"), QStringLiteral("REGIÃO"));
    grid->setColumnCaption(QStringLiteral("INACTIVO"), QStringLiteral("INACTIVO?"));
    grid->setColumnCheckBox(QStringLiteral("INCLUIDO"));
    grid->setColumnCheckBox(QStringLiteral("INACTIVO"));
    grid->setColumnLookup(QStringLiteral("REGIAO"), kRegioes);
    grid->setColumnLookup(QStringLiteral("TIPO"), kTipos);
    grid->setPreviewColumn(QStringLiteral("OBS"));
}
