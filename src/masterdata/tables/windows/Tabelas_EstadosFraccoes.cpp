/*
 * Edits the states of building units, with two stored colour numbers shown as colour names. The
 * constructor registers the colour list and gives the inherited data set its select, table, key
 * and generator; Prepare then hands over to PrepareFixed, which calls back Statements and
 * DescribeColumns. The list and both colour columns meet under the key kCores, and its values must
 * be in the stored form to match the rows.
 */
#include "masterdata/tables/windows/Tabelas_EstadosFraccoes.h"

#include "masterdata/MasterdataSql.h"

#include "masterdata/tables/engine/StoredColors.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/GridView.h"

namespace {

const QString kCores = QStringLiteral("CoresHTML");
// White is 0xFFFFFF and black 0, the same in either byte order, so these two need no conversion.
constexpr int kBranco = 16777215;
constexpr int kPreto = 0;

// The sixteen colours of HTML 4, by name.
void registerColours() {
    // The literals are red-green-blue, the reverse of the stored order: Red, 0xFF0000 here, is
    // stored as 255, and Blue, 0x0000FF, as 16711680.
    static const std::pair<const char*, QRgb> colours[] = {
        {"Black", 0x000000},  {"Silver", 0xC0C0C0}, {"Gray", 0x808080},   {"White", 0xFFFFFF},
        {"Maroon", 0x800000}, {"Red", 0xFF0000},    {"Purple", 0x800080}, {"Fuchsia", 0xFF00FF},
        {"Green", 0x008000},  {"Lime", 0x00FF00},   {"Olive", 0x808000},  {"Yellow", 0xFFFF00},
        {"Navy", 0x000080},   {"Blue", 0x0000FF},   {"Teal", 0x008080},   {"Aqua", 0x00FFFF}};
    kv::LookupList list;
    for (const auto& [name, rgb] : colours)
        list.add(TTabEstadosFraccoesForm::ColorToStored(QColor::fromRgb(rgb)), QString::fromLatin1(name));
    kv::LookupRegistry::instance().set(kCores, list);
}

} // namespace

int TTabEstadosFraccoesForm::ColorToStored(const QColor& color) {
    return StoredColorValue({color.red(), color.green(), color.blue()});
}

QColor TTabEstadosFraccoesForm::StoredToColor(int stored) {
    const TStoredRgb rgb = StoredColorRgb(stored);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

TTabEstadosFraccoesForm::TTabEstadosFraccoesForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabEstadosFraccoesForm"));
    ReloadAfterPost = false;
    // The registry is shared, so a list that an earlier window registered is used again.
    if (!kv::LookupRegistry::instance().contains(kCores)) registerColours();
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_EstadosFraccoes.SelectTabEstadosFraccoes"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_ESTADOS_FRACCOES"));
    ibtTabelas->setKeyFields(QStringLiteral("ID"));
    ibtTabelas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_ESTADOS_FRACCOES_ID"));
}

bool TTabEstadosFraccoesForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Estados de Fracções"));
}

void TTabEstadosFraccoesForm::Statements() {
    ibtTabelas->generateModifySql();
}

void TTabEstadosFraccoesForm::DescribeColumns(kv::ui::TGridView& view) {
    TTabelasForm::DescribeColumns(view);
    view.add({.field = "COR_FUNDO", .caption = "COR FUNDO", .lookup = kCores});
    view.add({.field = "COR_TEXTO", .caption = "COR TEXTO", .lookup = kCores});
}

// A new row starts as black text on white. Both values are in the colour list, so the grid has a
// name for each.
void TTabEstadosFraccoesForm::NewRecord() {
    ibtTabelas->setValue(QStringLiteral("COR_FUNDO"), kBranco);
    ibtTabelas->setValue(QStringLiteral("COR_TEXTO"), kPreto);
}
