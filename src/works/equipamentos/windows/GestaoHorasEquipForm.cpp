#include "works/equipamentos/windows/GestaoHorasEquipForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"

#include <QAction>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace gestao_horas_equip_int {

QString UQ(const char* s) {
    return QString::fromUtf8(s);
}

QAction* AccaoEquip(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(UQ(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(
        kv::ui::ImageList::glyphIcon(a->text().left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

kv::ui::TGridView VistaHorasEquip() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 90});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("QTD."), .width = 70});
    v.add({.field = QStringLiteral("VALOR_UN"),
           .caption = QStringLiteral("VALOR UN."),
           .readOnly = true,
           .width = 90});
    v.add({.field = QStringLiteral("VALOR_TOTAL"),
           .caption = QStringLiteral("VALOR TOTAL"),
           .readOnly = true,
           .width = 100});
    v.add({.field = QStringLiteral("OBRA_ID"),
           .caption = QStringLiteral("ID da OBRA"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 100});
    v.add({.field = QStringLiteral("NOME_OBRA"),
           .caption = QStringLiteral("NOME DA OBRA"),
           .readOnly = true,
           .width = 240});
    v.add({.field = QStringLiteral("OBS"),
           .caption = UQ("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    v.add({.field = QStringLiteral("OBRA_MOV_OK"),
           .caption = UQ("LANÇADO?"),
           .readOnly = true,
           .width = 80,
           .checkBox = true});
    return v;
}

} // namespace gestao_horas_equip_int

using gestao_horas_equip_int::UQ;

TGestaoHorasEquipForm::TGestaoHorasEquipForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    m_dados = new kv::TGestaoHorasEquip(dm, this);
    setObjectName(QStringLiteral("TGestaoHorasEquipForm"));
    setWindowTitle(UQ("Gestão de Utilização de Equipamentos"));
    HelpContext = kv::TGestaoHorasEquip::kMenu;

    actGuardarSair = gestao_horas_equip_int::AccaoEquip(this, "actGuardarSair", "Guardar e Sair");
    actCancelarSair = gestao_horas_equip_int::AccaoEquip(this, "actCancelarSair", "Cancelar e Sair");
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Registo"));
    for (QAction* a : {actGuardarSair, actCancelarSair}) bar->addLargeButton(a);
    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Horas());
    WireRecordActions(Accoes, nullptr);
    bar = AddBar(UQ("Edição"));
    const struct {
        TDataSetActions::Kind kind;
        Qt::Key tecla;
    } accoes[] = {{TDataSetActions::Insert, Qt::Key_I},
                  {TDataSetActions::Post, Qt::Key_G},
                  {TDataSetActions::Edit, Qt::Key_A},
                  {TDataSetActions::Cancel, Qt::Key_C},
                  {TDataSetActions::Delete, Qt::Key_E}};
    for (const auto& a : accoes) {
        QAction* q = Accoes->action(a.kind);
        q->setShortcut(QKeySequence(Qt::AltModifier | a.tecla));
        addAction(q);
        bar->addSmallButton(q);
    }

    Equipamento = new TObraKeyBox(dm, TObraKeyBox::Equipamentos());
    Equipamento->setObjectName(QStringLiteral("gbEquipamento"));
    Equipamento->setLista(&m_dados->Equipamentos());
    Equipamento->podeMudar = [this] {
        Grid->commitEditor();
        return m_dados->Gravar();
    };
    connect(Equipamento, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirHoras(); });
        Accoes->updateStates();
    });
    BodyLayout()->addWidget(Equipamento);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridHoras"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoHorasEquipForm::BotaoColuna);
    BodyLayout()->addWidget(Grid, 1);

    connect(actGuardarSair, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        if (!m_dados->Concluir()) return;
        m_concluido = true;
        accept();
    });
    connect(actCancelarSair, &QAction::triggered, this, [this] {
        Grid->cancelEditor();
        if (m_dados->TemAlteracoes() &&
            kv::AskConfirm(UQ("Tem a certeza que quer cancelar todas as alterações que fez?"))) {
            m_dados->Anular();
            m_concluido = true;
        }
        reject();
    });
    resize(1100, 640);
}

TGestaoHorasEquipForm::~TGestaoHorasEquipForm() = default;

bool TGestaoHorasEquipForm::HasUnsavedChanges() {
    return !m_concluido && m_dados->TemAlteracoes();
}

bool TGestaoHorasEquipForm::Execute() {
    if (!UserAcessos().Acede(kv::TGestaoHorasEquip::kMenu)) return false;
    m_dados->OpenFiles();
    m_concluido = false;
    // The view needs the rows' fields, known once they are open.
    if (!m_vista && m_dados->Horas().active()) {
        kv::ui::AssignView(*Grid, gestao_horas_equip_int::VistaHorasEquip(), &m_dados->Horas());
        m_vista = true;
    }
    Equipamento->Actualizar();
    Accoes->updateStates();
    // Inside another window (a tab) it is shown there; on its own it is modal.
    if (!isWindow())
        show();
    else
        ShowModal();
    return true;
}

void TGestaoHorasEquipForm::done(int result) {
    if (!m_concluido) {
        // Every way out but a confirmed cancel commits what the sheet wrote.
        if (result != QDialog::Accepted) {
            if (!isHidden() && !CanClose()) return;
            DiscardChanges();
        }
        if (!m_dados->Concluir()) return;
        m_concluido = true;
    }
    TContentForm::done(result);
    m_dados->CloseFiles();
}

void TGestaoHorasEquipForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& h = m_dados->Horas();
    if (!h.active() || !h.isEditing()) return;
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&h.fieldByName(field), UQ("Observação"));
        } else if (field == QLatin1String("OBRA_ID")) {
            QVariant id;
            qint64 linha = -1;
            if (EnsureObrasSearchForm(DataModule()).Execute(id, linha, true) && !id.isNull())
                h.setValue(field, id);
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void RegisterGestaoHorasEquip() {
    RegisterWindow<TGestaoHorasEquipForm>(QStringLiteral("CreateGestaoHorasEquipForm"),
                                          TWindowLifetime::PerCompany, false);
}
