/*
 * Collects working hours of many employees for one salary month in an in-memory batch that is
 * written in one go. Execute opens the batch, shows the engine's month in the header and reads it
 * back; after that a header change goes through LerCabecalho into the engine's Ano, Mes and
 * Inicio, which it holds once for the whole batch. Guardar reads the header again before the
 * engine writes. Names travel the other way: the rules signal barrasMudaram and the window copies
 * the works and employee names into its read-only fields.
 */
#include "works/pessoal/windows/RegHorasPessoalForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/common/windows/FolhaHorasForm.h"
#include "works/pessoal/engine/HorasPessoal.h"
#include "works/pessoal/windows/CamposMesSalario.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace reg_horas_pessoal_int {

QString UR(const char* s) {
    return QString::fromUtf8(s);
}

kv::ui::TGridView VistaLinhas() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    const auto col = [&v](const char* field, const char* caption, int width, bool readOnly = false) {
        v.add({.field = QLatin1String(field), .caption = UR(caption), .readOnly = readOnly, .width = width});
    };
    // A line asks only for the day: year and month have no column because the header sets them for
    // the whole batch.
    col("DIA", "DIA", 50);
    v.add({.field = QStringLiteral("PESSOAL_ID"),
           .caption = QStringLiteral("ID da PESSOA"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 100});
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
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = QStringLiteral("RUBRICA (ID)"),
           .buttons = {QStringLiteral("X")},
           .buttonsEditable = true,
           .width = 120});
    col("NOME_RUBRICA", "RUBRICA (NOME)", 220, true);
    v.add({.field = QStringLiteral("OBS"),
           .caption = UR("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    col("HORAS", "HORAS", 70, true);
    col("DATA", "DATA", 90, true);
    return v;
}

} // namespace reg_horas_pessoal_int

using reg_horas_pessoal_int::UR;

// Creates the engine first so that the private constructor can pass its Lote to the base, which is
// built before m_dados is set.
TRegHorasPessoalForm::TRegHorasPessoalForm(TMyDM& dm, QWidget* parent)
    : TRegHorasPessoalForm(dm, new kv::TRegHorasPessoal(dm), parent) {}

TRegHorasPessoalForm::TRegHorasPessoalForm(TMyDM& dm, kv::TRegHorasPessoal* dados, QWidget* parent)
    : TLoteLinhasForm(dm, dados->Lote(), TTextos{}, parent), m_dados(dados) {
    m_dados->setParent(this);
    setObjectName(QStringLiteral("TRegHorasPessoalForm"));
    setWindowTitle(QStringLiteral("Registo de Horas de Pessoal"));
    HelpContext = kv::TRegrasHorasPessoal::kMenu;

    const TCamposMesSalario mes = TCamposMesSalario::Criar(*Cabecalho);
    edtAno = mes.ano;
    cbMes = mes.mes;
    edtInicio = mes.inicio;
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    edtPessoa = new QLineEdit;
    edtPessoa->setObjectName(QStringLiteral("edtPessoa"));
    for (QLineEdit* e : {edtObra, edtPessoa}) e->setReadOnly(true);
    Cabecalho->addSpacing(20);
    Cabecalho->addWidget(new QLabel(QStringLiteral("Obra:")));
    Cabecalho->addWidget(edtObra, 2);
    Cabecalho->addWidget(new QLabel(QStringLiteral("Pessoa:")));
    Cabecalho->addWidget(edtPessoa, 2);
    connect(edtAno, &QSpinBox::valueChanged, this, [this] { LerCabecalho(); });
    connect(cbMes, &QComboBox::currentIndexChanged, this, [this] { LerCabecalho(); });
    connect(edtInicio, &QSpinBox::valueChanged, this, [this] { LerCabecalho(); });
    connect(&m_dados->Regras(), &kv::TRegrasHorasPessoal::barrasMudaram, this, [this] {
        edtObra->setText(m_dados->Regras().NomeObra);
        edtPessoa->setText(m_dados->Regras().NomePessoa);
    });

    kv::ui::AssignView(*Grid, reg_horas_pessoal_int::VistaLinhas(), &m_dados->Linhas());
    Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                              &kv::RubricaPaiObras);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegHorasPessoalForm::BotaoColuna);
    resize(1100, 640);
}

TRegHorasPessoalForm::~TRegHorasPessoalForm() = default;

void TRegHorasPessoalForm::LerCabecalho() {
    m_dados->Ano = edtAno->value();
    // Must run before the start is read: on a change from January to February 2023 a start of 31
    // drops to 28, and Inicio has to take the 28. The drop signals edtInicio and re-enters this
    // method once; the second pass finds the maximum already set and ends.
    m_dados->Mes = TCamposMesSalario{edtAno, cbMes, edtInicio}.Mes();
    m_dados->Inicio = edtInicio->value();
}

bool TRegHorasPessoalForm::Execute() {
    if (!UserAcessos().Acede(kv::TRegrasHorasPessoal::kMenu)) return false;
    m_dados->OpenFiles();
    TCamposMesSalario{edtAno, cbMes, edtInicio}.Mostrar(m_dados->Ano, m_dados->Mes, m_dados->Inicio);
    // Mostrar blocked the fields' signals, so this call has to be made by hand; it stores the
    // start as the field limited it.
    LerCabecalho();
    // Drops the names left by a line of an earlier batch when the window is opened again.
    edtObra->clear();
    edtPessoa->clear();
    Mostrar();
    return true;
}

bool TRegHorasPessoalForm::Guardar() {
    LerCabecalho();
    return m_dados->Guardar();
}

void TRegHorasPessoalForm::Fechado() {
    m_dados->CloseFiles();
}

void TRegHorasPessoalForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& m = m_dados->Linhas();
    // An open batch is enough here: BotaoHoras gets the line whether or not it is being edited.
    if (!m.active()) return;
    // Puts the text typed in the cell into the line before BotaoHoras works on it.
    Grid->commitEditor();
    try {
        BotaoHoras(DataModule(), m, field);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void RegisterRegHorasPessoal() {
    RegisterWindow<TRegHorasPessoalForm>(QStringLiteral("CreateRegHorasPessoalForm"),
                                         TWindowLifetime::PerCompany, false);
}
