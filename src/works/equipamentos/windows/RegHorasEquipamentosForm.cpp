/*
 * Lays a grid over the lines of a TRegHorasEquipamentos engine and passes the user's actions on to
 * it. Execute checks the right to the menu, opens the engine's files and shows the window; saving
 * and closing come back through the overrides Guardar and Fechado, which hand them to the engine.
 * The buttons in the cells go to BotaoColuna, which writes a picked id into the current line. The
 * two names above the grid take the opposite way: the engine signals barrasMudaram and the window
 * copies them.
 */
#include "works/equipamentos/windows/RegHorasEquipamentosForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace reg_horas_equip_int {

// For captions with accents: the literal's bytes are read as UTF-8, since as Latin-1 the two bytes
// of "Ç" would show as two characters.
QString UE(const char* s) {
    return QString::fromUtf8(s);
}

// The columns are tied to the lines by field name, and BotaoColuna tests the same names for the
// columns with a button, so a renamed field has to change in both places.
kv::ui::TGridView VistaUtilizacao() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 90});
    v.add({.field = QStringLiteral("EQUIPAMENTO_ID"),
           .caption = QStringLiteral("EQUIPAMENTO"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 110});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("QTD."), .width = 70});
    v.add({.field = QStringLiteral("UNIDADE_ID"),
           .caption = QStringLiteral("UNIDADE"),
           .lookup = QLatin1String(kv::TRegHorasEquipamentos::kListaUnidades),
           .width = 120});
    v.add({.field = QStringLiteral("VALOR_UN"), .caption = UE("PREÇO"), .width = 80});
    v.add({.field = QStringLiteral("VALOR_TOTAL"),
           .caption = QStringLiteral("TOTAL"),
           .readOnly = true,
           .width = 90});
    v.add({.field = QStringLiteral("OBRA_ID"),
           .caption = QStringLiteral("OBRA"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("RUBRICA_ID"), .caption = QStringLiteral("RUBRICA (ID)"), .width = 120});
    v.add({.field = QStringLiteral("NOME_RUBRICA"),
           .caption = QStringLiteral("RUBRICA (NOME)"),
           .readOnly = true,
           .width = 200});
    v.add({.field = QStringLiteral("OBS"),
           .caption = UE("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    return v;
}

} // namespace reg_horas_equip_int

// The engine is made before the window because the base class needs its Lote() while it is being
// built.
TRegHorasEquipamentosForm::TRegHorasEquipamentosForm(TMyDM& dm, QWidget* parent)
    : TRegHorasEquipamentosForm(dm, new kv::TRegHorasEquipamentos(dm), parent) {}

// The base class is initialised before m_dados, so Lote() has to come from the parameter and not
// from the member.
TRegHorasEquipamentosForm::TRegHorasEquipamentosForm(TMyDM& dm, kv::TRegHorasEquipamentos* dados,
                                                     QWidget* parent)
    : TLoteLinhasForm(dm, dados->Lote(),
                      TTextos{QStringLiteral("Guardar Linhas"), QStringLiteral("Cancelar Linhas"),
                              QStringLiteral("Sair"), Qt::ControlModifier},
                      parent),
      m_dados(dados) {
    // The engine was created without a parent, as there was no window yet; from here Qt deletes it
    // together with the window.
    m_dados->setParent(this);
    setObjectName(QStringLiteral("TRegHorasEquipamentosForm"));
    setWindowTitle(reg_horas_equip_int::UE("Registo de Utilização de Equipamentos"));
    // The same id that Execute checks in the rights.
    HelpContext = kv::TRegHorasEquipamentos::kMenu;
    edtEquipamento = new QLineEdit;
    edtEquipamento->setObjectName(QStringLiteral("edtEquipamento"));
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    for (QLineEdit* e : {edtEquipamento, edtObra}) e->setReadOnly(true);
    Cabecalho->addWidget(new QLabel(QStringLiteral("Equipamento:")));
    Cabecalho->addWidget(edtEquipamento, 1);
    Cabecalho->addWidget(new QLabel(QStringLiteral("Obra:")));
    Cabecalho->addWidget(edtObra, 1);
    // The boxes are never typed in; they follow the engine's two names. With the window as
    // context, the connection ends when the window does.
    connect(m_dados, &kv::TRegHorasEquipamentos::barrasMudaram, this, [this] {
        edtEquipamento->setText(m_dados->NomeEquipamento);
        edtObra->setText(m_dados->NomeObra);
    });
    // The view goes first, because the tree look-up below names RUBRICA_ID, one of the columns it
    // adds.
    kv::ui::AssignView(*Grid, reg_horas_equip_int::VistaUtilizacao(), &m_dados->Linhas());
    Grid->setColumnAutoWidth(true);
    Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                              &kv::RubricaPaiObras);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegHorasEquipamentosForm::BotaoColuna);
    resize(1100, 640);
}

TRegHorasEquipamentosForm::~TRegHorasEquipamentosForm() = default;

bool TRegHorasEquipamentosForm::Execute() {
    if (!UserAcessos().Acede(kv::TRegHorasEquipamentos::kMenu)) return false;
    m_dados->OpenFiles();
    // Emptied after OpenFiles, so a reopened window does not show the names of its last use.
    edtEquipamento->clear();
    edtObra->clear();
    Mostrar();
    return true;
}

bool TRegHorasEquipamentosForm::Guardar() {
    return m_dados->Guardar();
}

void TRegHorasEquipamentosForm::Fechado() {
    m_dados->CloseFiles();
}

void TRegHorasEquipamentosForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& m = m_dados->Linhas();
    if (!m.active()) return;
    // What is still in the cell's editor goes to the line first, before the field is read or
    // replaced below.
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            // The memo works on the field itself, so it opens only for a line already in edit;
            // otherwise the click does nothing.
            if (m.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm())
                    f->Execute(&m.fieldByName(field), reg_horas_equip_int::UE("Observação"));
            return;
        }
        // The pickers put the line into edit first.
        if (m.isEmpty() && !m.isEditing()) return;
        QVariant id;
        qint64 linha = -1;
        bool escolheu = false;
        if (field == QLatin1String("EQUIPAMENTO_ID"))
            escolheu = EnsureEquipamentosSearchForm(DataModule()).Execute(id, linha, true);
        else if (field == QLatin1String("OBRA_ID"))
            escolheu = EnsureObrasSearchForm(DataModule()).Execute(id, linha, true);
        // A cancelled picker, a null id or a column without a picker leaves the line as it was.
        if (!escolheu || id.isNull()) return;
        // A line being inserted already counts as editing and keeps that state.
        if (!m.isEditing()) m.edit();
        m.setValue(field, id);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        // An Abort does not reach this point: it is caught above and ends the action without a
        // message.
        ReportActionError(e);
    }
}

void RegisterRegHorasEquipamentos() {
    RegisterWindow<TRegHorasEquipamentosForm>(QStringLiteral("CreateRegHorasEquipamentosForm"),
                                              TWindowLifetime::PerCompany, false);
}
