/*
 * Shows and edits one employee's hours for one salary month. The constructor creates the engine,
 * hands it to the base's Montar together with the employee box and the header fields, and only
 * then connects the header. From there a new year or month runs LerCabecalho, which posts the row
 * being typed and reopens the hours, while a new start day just updates the engine. Preparar goes
 * the other way, from the engine to the header.
 */
#include "works/pessoal/windows/GestaoHorasPessoalForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/pessoal/engine/HorasPessoal.h"
#include "works/pessoal/windows/CamposMesSalario.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

TGestaoHorasPessoalForm::TGestaoHorasPessoalForm(TMyDM& dm, QWidget* parent) : TFolhaHorasForm(dm, parent) {
    m_dados = new kv::TGestaoHorasPessoal(dm, this);
    setObjectName(QStringLiteral("TGestaoHorasPessoalForm"));
    setWindowTitle(QStringLiteral("Gestão de Horas de Pessoal"));
    Pessoa = new TObraKeyBox(dm, TObraKeyBox::Funcionarios());
    Pessoa->setObjectName(QStringLiteral("gbFuncionario"));

    auto* cab = new QHBoxLayout;
    const TCamposMesSalario mes = TCamposMesSalario::Criar(*cab);
    edtAno = mes.ano;
    cbMes = mes.mes;
    edtInicio = mes.inicio;
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    edtObra->setReadOnly(true);
    cab->addSpacing(20);
    cab->addWidget(new QLabel(QStringLiteral("Obra:")));
    cab->addWidget(edtObra, 1);
    Montar(m_dados, kMenu, Pessoa, cab);
    // Connected after Criar has filled the month list: adding the first item to an empty combo box
    // moves its index from -1 to 0, which would already run LerCabecalho.
    connect(edtAno, &QSpinBox::valueChanged, this, [this] { LerCabecalho(true); });
    connect(cbMes, &QComboBox::currentIndexChanged, this, [this] { LerCabecalho(true); });
    connect(edtInicio, &QSpinBox::valueChanged, this, [this] { LerCabecalho(false); });
    connect(&m_dados->Regras(), &kv::TRegrasHorasPessoal::barrasMudaram, this,
            [this] { edtObra->setText(m_dados->Regras().NomeObra); });
}

TGestaoHorasPessoalForm::~TGestaoHorasPessoalForm() = default;

kv::ui::TGridView TGestaoHorasPessoalForm::Vista() const {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    const auto col = [&v](const char* field, const char* caption, int width, bool readOnly = false,
                          bool visible = true) {
        v.add({.field = QLatin1String(field),
               .caption = QString::fromUtf8(caption),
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
    // The two flags are readOnly and visible: this column is in the view but hidden, whereas ANO
    // and MES below are both read-only and hidden.
    col("PATRONO_ID", "PATRONO (ID)", 80, false, false);
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = QStringLiteral("RUBRICA (ID)"),
           .buttons = {QStringLiteral("X")},
           .buttonsEditable = true,
           .width = 120});
    col("NOME_RUBRICA", "RUBRICA (NOME)", 220, true);
    v.add({.field = QStringLiteral("OBS"),
           .caption = QString::fromUtf8("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    col("DATA", "DATA", 90, true);
    col("ANO", "ANO", 50, true, false);
    col("MES", "MÊS", 40, true, false);
    col("HORAS", "HORAS", 70, true);
    v.add({.field = QStringLiteral("OBRA_MOV_OK"),
           .caption = QString::fromUtf8("LANÇADO?"),
           .readOnly = true,
           .width = 80,
           .checkBox = true});
    return v;
}

void TGestaoHorasPessoalForm::LerCabecalho(bool reabrir) {
    const int ano = edtAno->value();
    // Mes() comes before the start is read, since it may lower it: a start of 31 becomes 30 on a
    // change from March to April. That drop signals edtInicio and runs this method once more with
    // reabrir false, which only stores the start.
    const int mes = TCamposMesSalario{edtAno, cbMes, edtInicio}.Mes();
    m_dados->Inicio = edtInicio->value();
    if (!reabrir || (ano == m_dados->Ano && mes == m_dados->Mes)) return;
    // A row being typed is posted first; what is pending stays so until the sheet ends.
    GravarLinha();
    // Set after GravarLinha, so the engine still holds the old month while the typed row is
    // posted.
    m_dados->Ano = ano;
    m_dados->Mes = mes;
    DataModule().Guard([&] { m_dados->AbrirHoras(); });
    Accoes->updateStates();
}

void TGestaoHorasPessoalForm::Preparar(bool vistaNova) {
    // Mostrar blocks the fields' signals, so filling the header does not run LerCabecalho and
    // reopen the hours.
    TCamposMesSalario{edtAno, cbMes, edtInicio}.Mostrar(m_dados->Ano, m_dados->Mes, m_dados->Inicio);
    if (vistaNova)
        Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                                  &kv::RubricaPaiObras);
    // Looks up the works' name for the row the sheet opens on; edtObra takes it through
    // barrasMudaram.
    m_dados->Regras().ActualizarBarras(m_dados->Horas());
}

void RegisterGestaoHorasPessoal() {
    RegisterWindow<TGestaoHorasPessoalForm>(QStringLiteral("CreateGestaoHorasPessoalForm"),
                                            TWindowLifetime::PerCompany, false);
}
