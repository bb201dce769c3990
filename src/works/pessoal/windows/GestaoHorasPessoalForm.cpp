#include "works/pessoal/windows/GestaoHorasPessoalForm.h"

#include "core/common/engine/Dates.h"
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
#include "works/common/engine/ListasObras.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/pessoal/engine/HorasPessoal.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace gestao_horas_pessoal_int {

QString UG(const char* s) {
    return QString::fromUtf8(s);
}

QAction* AccaoGrande(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(UG(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(
        kv::ui::ImageList::glyphIcon(a->text().left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

kv::ui::TGridView VistaHoras() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    const auto col = [&v](const char* field, const char* caption, int width, bool readOnly = false,
                          bool visible = true) {
        v.add({.field = QLatin1String(field),
               .caption = UG(caption),
               .visible = visible,
               .readOnly = readOnly,
               .width = width});
    };
    col("DIA", "DIA", 50);
    col("UNIDADES", "UNIDADES", 80);
    v.add({.field = QStringLiteral("UNIDADE_ID"),
           .caption = QStringLiteral("TIPO DE UNIDADE"),
           .lookup = QLatin1String(kv::TRegrasHorasPessoal::kListaUnidades),
           .width = 140});
    v.add({.field = QStringLiteral("OBRA_ID"),
           .caption = QStringLiteral("ID da OBRA"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 100});
    col("PATRONO_ID", "PATRONO (ID)", 80, false, false);
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = QStringLiteral("RUBRICA (ID)"),
           .buttons = {QStringLiteral("X")},
           .buttonsEditable = true,
           .width = 120});
    col("NOME_RUBRICA", "RUBRICA (NOME)", 220, true);
    v.add({.field = QStringLiteral("OBS"),
           .caption = UG("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    col("DATA", "DATA", 90, true);
    col("ANO", "ANO", 50, true, false);
    col("MES", "MÊS", 40, true, false);
    col("HORAS", "HORAS", 70, true);
    v.add({.field = QStringLiteral("OBRA_MOV_OK"),
           .caption = UG("LANÇADO?"),
           .readOnly = true,
           .width = 80,
           .checkBox = true});
    return v;
}

} // namespace gestao_horas_pessoal_int

using gestao_horas_pessoal_int::UG;

TGestaoHorasPessoalForm::TGestaoHorasPessoalForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    m_dados = new kv::TGestaoHorasPessoal(dm, this);
    setObjectName(QStringLiteral("TGestaoHorasPessoalForm"));
    setWindowTitle(UG("Gestão de Horas de Pessoal"));
    HelpContext = kMenu;

    actGuardarSair = gestao_horas_pessoal_int::AccaoGrande(this, "actGuardarSair", "Guardar e Sair");
    actCancelarSair = gestao_horas_pessoal_int::AccaoGrande(this, "actCancelarSair", "Cancelar e Sair");
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Registo"));
    for (QAction* a : {actGuardarSair, actCancelarSair}) bar->addLargeButton(a);
    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Horas());
    WireRecordActions(Accoes, nullptr);
    bar = AddBar(UG("Edição"));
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

    Pessoa = new TObraKeyBox(dm, TObraKeyBox::Funcionarios());
    Pessoa->setObjectName(QStringLiteral("gbFuncionario"));
    Pessoa->setLista(&m_dados->Pessoas());
    // A row being typed is posted before another employee is shown; a refusal keeps it.
    Pessoa->podeMudar = [this] {
        Grid->commitEditor();
        return m_dados->Gravar();
    };
    connect(Pessoa, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirHoras(); });
        Accoes->updateStates();
    });
    BodyLayout()->addWidget(Pessoa);

    auto* cab = new QHBoxLayout;
    edtAno = new QSpinBox;
    edtAno->setObjectName(QStringLiteral("edtAno"));
    edtAno->setRange(1900, 2999);
    cbMes = new QComboBox;
    cbMes->setObjectName(QStringLiteral("cbMes"));
    QStringList meses;
    kv::FillMonthNames(&meses);
    cbMes->addItems(meses);
    edtInicio = new QSpinBox;
    edtInicio->setObjectName(QStringLiteral("edtInicio"));
    edtInicio->setRange(1, 30);
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    edtObra->setReadOnly(true);
    cab->addWidget(new QLabel(QStringLiteral("Ano:")));
    cab->addWidget(edtAno);
    cab->addWidget(new QLabel(UG("Mês:")));
    cab->addWidget(cbMes);
    cab->addWidget(new QLabel(UG("Mês começa a:")));
    cab->addWidget(edtInicio);
    cab->addSpacing(20);
    cab->addWidget(new QLabel(QStringLiteral("Obra:")));
    cab->addWidget(edtObra, 1);
    BodyLayout()->addLayout(cab);
    connect(edtAno, &QSpinBox::valueChanged, this, [this] { LerCabecalho(true); });
    connect(cbMes, &QComboBox::currentIndexChanged, this, [this] { LerCabecalho(true); });
    connect(edtInicio, &QSpinBox::valueChanged, this, [this] { LerCabecalho(false); });
    connect(&m_dados->Regras(), &kv::TRegrasHorasPessoal::barrasMudaram, this,
            [this] { edtObra->setText(m_dados->Regras().NomeObra); });

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridHoras"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoHorasPessoalForm::BotaoColuna);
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
            kv::AskConfirm(UG("Tem a certeza que quer cancelar todas as alterações que fez?"))) {
            m_dados->Anular();
            m_concluido = true;
        }
        reject();
    });
    resize(1100, 640);
}

TGestaoHorasPessoalForm::~TGestaoHorasPessoalForm() = default;

bool TGestaoHorasPessoalForm::HasUnsavedChanges() {
    return !m_concluido && m_dados->TemAlteracoes();
}

void TGestaoHorasPessoalForm::LerCabecalho(bool reabrir) {
    const int ano = edtAno->value();
    const int mes = cbMes->currentIndex() + 1;
    const int dias = QDate(ano, mes, 1).daysInMonth();
    if (dias > 0) edtInicio->setMaximum(dias);
    m_dados->Inicio = edtInicio->value();
    if (!reabrir || (ano == m_dados->Ano && mes == m_dados->Mes)) return;
    // A row being typed is posted first; what is pending stays so until the sheet ends.
    Grid->commitEditor();
    m_dados->Gravar();
    m_dados->Ano = ano;
    m_dados->Mes = mes;
    DataModule().Guard([&] { m_dados->AbrirHoras(); });
    Accoes->updateStates();
}

bool TGestaoHorasPessoalForm::Execute() {
    if (!UserAcessos().Acede(kMenu)) return false;
    m_dados->OpenFiles();
    m_concluido = false;
    {
        const QSignalBlocker a(edtAno), m(cbMes), i(edtInicio);
        edtAno->setValue(m_dados->Ano);
        cbMes->setCurrentIndex(m_dados->Mes - 1);
        edtInicio->setMaximum(QDate(m_dados->Ano, m_dados->Mes, 1).daysInMonth());
        edtInicio->setValue(m_dados->Inicio);
    }
    // The view needs the hours' fields, known once they are open.
    if (!m_vista && m_dados->Horas().active()) {
        kv::ui::AssignView(*Grid, gestao_horas_pessoal_int::VistaHoras(), &m_dados->Horas());
        Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                                  &kv::RubricaPaiObras);
        m_vista = true;
    }
    Pessoa->Actualizar();
    m_dados->Regras().ActualizarBarras(m_dados->Horas());
    Accoes->updateStates();
    // Inside another window (a tab) it is shown there; on its own it is modal.
    if (!isWindow()) {
        show();
    } else {
        ShowModal();
    }
    return true;
}

void TGestaoHorasPessoalForm::done(int result) {
    if (!m_concluido) {
        // Every way out but a confirmed cancel commits, and posts what was written.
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

void TGestaoHorasPessoalForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& h = m_dados->Horas();
    if (!h.active()) return;
    Grid->commitEditor();
    try {
        if (field == QLatin1String("RUBRICA_ID")) {
            if (h.isEmpty() && !h.isEditing()) return;
            if (!h.isEditing()) h.edit();
            h.setValue(field, QVariant());
            return;
        }
        if (!h.isEditing()) return;
        if (field == QLatin1String("OBS")) {
            if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&h.fieldByName(field), UG("Observação"));
            return;
        }
        if (field == QLatin1String("OBRA_ID")) {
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

void RegisterGestaoHorasPessoal() {
    RegisterWindow<TGestaoHorasPessoalForm>(QStringLiteral("CreateGestaoHorasPessoalForm"),
                                            TWindowLifetime::PerCompany, false);
}
