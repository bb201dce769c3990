#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"

namespace reg_custos_equip_int {

QString UC(const char* s) {
    return QString::fromUtf8(s);
}

kv::ui::TGridView VistaCustos() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.add({.field = QStringLiteral("TIPO_CUSTO_ID"),
           .caption = QStringLiteral("Tipo Custo"),
           .lookup = QLatin1String(kv::TRegCustosEquipamentos::kListaTipos),
           .width = 95});
    v.add({.field = QStringLiteral("EQUIPAMENTO_ID"),
           .caption = QStringLiteral("Equipamento (ID)"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 110});
    v.add({.field = QStringLiteral("EQUIPAMENTO_NOME"),
           .caption = QStringLiteral("Equipamento (Nome)"),
           .readOnly = true,
           .width = 130});
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 90});
    v.add({.field = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("Documento"), .width = 80});
    v.add({.field = QStringLiteral("DESCRICAO"), .caption = UC("Descrição"), .width = 130});
    v.add({.field = QStringLiteral("FORNECEDOR_PK"), .caption = QStringLiteral("Entidade (ID)"), .width = 80});
    v.add({.field = QStringLiteral("FORNECEDOR_NOME"),
           .caption = QStringLiteral("Entidade (Nome)"),
           .readOnly = true,
           .width = 120});
    v.add({.field = QStringLiteral("RUBRICA_ID"), .caption = UC("Rúbrica (ID)"), .width = 90});
    v.add({.field = QStringLiteral("CONTADOR"), .caption = QStringLiteral("Contador"), .width = 80});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("Qtd."), .width = 60});
    v.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("Valor"), .width = 80});
    v.add({.field = QStringLiteral("DESCONTO"),
           .caption = QStringLiteral("Desconto"),
           .buttons = {QStringLiteral("=%")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("IMPOSTO_TAXA"),
           .caption = QStringLiteral("Imposto %"),
           .buttons = {QStringLiteral("%+"), QStringLiteral("%-")},
           .buttonsEditable = true,
           .width = 100});
    v.add({.field = QStringLiteral("IMPOSTO_VALOR"), .caption = QStringLiteral("Imposto $"), .width = 80});
    v.add({.field = QStringLiteral("TOTAL"), .caption = QStringLiteral("Total"), .readOnly = true, .width = 90});
    v.add({.field = QStringLiteral("OBS"),
           .caption = UC("Observação"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    return v;
}

} // namespace reg_custos_equip_int

TRegCustosEquipamentosForm::TRegCustosEquipamentosForm(TMyDM& dm, QWidget* parent)
    : TRegCustosEquipamentosForm(dm, new kv::TRegCustosEquipamentos(dm), parent) {}

TRegCustosEquipamentosForm::TRegCustosEquipamentosForm(TMyDM& dm, kv::TRegCustosEquipamentos* dados,
                                                       QWidget* parent)
    : TLoteLinhasForm(dm, dados->Lote(),
                      TTextos{QStringLiteral("Guardar Dados"), QStringLiteral("Cancelar Dados"),
                              QStringLiteral("Sair"), Qt::AltModifier},
                      parent),
      m_dados(dados) {
    m_dados->setParent(this);
    setObjectName(QStringLiteral("TRegCustosEquipamentosForm"));
    setWindowTitle(reg_custos_equip_int::UC("Registo de Custos de Equipamentos"));
    HelpContext = kv::TRegCustosEquipamentos::kMenu;
    kv::ui::AssignView(*Grid, reg_custos_equip_int::VistaCustos(), &m_dados->Linhas());
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegCustosEquipamentosForm::BotaoColuna);
    resize(1300, 640);
}

TRegCustosEquipamentosForm::~TRegCustosEquipamentosForm() = default;

bool TRegCustosEquipamentosForm::Execute() {
    if (!UserAcessos().Acede(kv::TRegCustosEquipamentos::kMenu)) return false;
    m_dados->OpenFiles();
    Mostrar();
    return true;
}

bool TRegCustosEquipamentosForm::Guardar() {
    return m_dados->Guardar();
}

void TRegCustosEquipamentosForm::Fechado() {
    m_dados->CloseFiles();
}

bool TRegCustosEquipamentosForm::PodeSair() {
    return m_dados->PodeSair();
}

void TRegCustosEquipamentosForm::BotaoColuna(const QString& field, int button) {
    kv::DataSet& m = m_dados->Linhas();
    if (!m.active()) return;
    Grid->commitEditor();
    try {
        // The number typed in the column is the button's argument.
        if (field == QLatin1String("DESCONTO") || field == QLatin1String("IMPOSTO_TAXA")) {
            const double x = m.value(field).toDouble();
            m_dados->Botao(field == QLatin1String("DESCONTO") ? kv::TBotaoValor::DescontoPercent
                           : button == 0                       ? kv::TBotaoValor::ImpostoSobreBase
                                                               : kv::TBotaoValor::ImpostoIncluido,
                           x);
            return;
        }
        if (field == QLatin1String("OBS")) {
            if (m.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm())
                    f->Execute(&m.fieldByName(field), reg_custos_equip_int::UC("Observação"));
            return;
        }
        if (m.isEmpty() && !m.isEditing()) return;
        QVariant id;
        qint64 linha = -1;
        if (field != QLatin1String("EQUIPAMENTO_ID") ||
            !EnsureEquipamentosSearchForm(DataModule()).Execute(id, linha, true) || id.isNull())
            return;
        if (!m.isEditing()) m.edit();
        m.setValue(field, id);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void RegisterRegCustosEquipamentos() {
    RegisterWindow<TRegCustosEquipamentosForm>(QStringLiteral("AddRegistoCustosEquipamentosForm"),
                                               TWindowLifetime::PerCompany, false);
}
