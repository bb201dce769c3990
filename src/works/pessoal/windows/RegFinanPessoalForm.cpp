/*
 * Lets a user type pay records of many employees into an in-memory batch and write them together.
 * Execute checks the access right, has the engine open an empty batch and shows the window. Saving
 * and closing reach the engine through the base's hooks Guardar and Fechado, which pass straight
 * on to it. BotaoColuna serves the buttons inside the grid: the employee search and the note
 * editor.
 */
#include "works/pessoal/windows/RegFinanPessoalForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/pessoal/engine/FinanPessoal.h"
#include "works/pessoal/engine/HorasPessoal.h"

namespace reg_finan_pessoal_int {

// Captions with accents need UTF-8 decoding: the Ê of MÊS is two bytes and would turn into two
// characters if read as Latin-1.
QString UF(const char* s) {
    return QString::fromUtf8(s);
}

kv::ui::TGridView VistaFinan() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    const auto col = [&v](const char* field, const char* caption, int width, bool readOnly = false,
                          bool visible = true) {
        v.add({.field = QLatin1String(field),
               .caption = UF(caption),
               .visible = visible,
               .readOnly = readOnly,
               .width = width});
    };
    col("DATA", "DATA", 90, true);
    col("HORA", "HORA", 70);
    v.add({.field = QStringLiteral("PESSOAL_ID"),
           .caption = QStringLiteral("ID do PESSOAL"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 100});
    col("NOME", "NOME DO FUNCIONÁRIO", 200, true);
    col("ANO", "ANO", 60);
    v.add({.field = QStringLiteral("MES"),
           .caption = UF("MÊS"),
           .lookup = QStringLiteral("EditRepository_Meses"),
           .width = 100});
    col("SALARIO", "SALÁRIO", 90);
    v.add({.field = QStringLiteral("UNIDADE_ID"),
           .caption = QStringLiteral("UNIDADE"),
           .lookup = QLatin1String(kv::TRegrasHorasPessoal::kListaUnidades),
           .width = 110});
    // Read-only and hidden, while FACTOR_VALOR and VALOR_HORA are shown but closed to typing.
    col("FACTOR_QTD", "FACTOR QTD.", 80, true, false);
    col("FACTOR_VALOR", "FACTOR VALOR", 90, true);
    col("VALOR_HORA", "VALOR HORA", 90, true);
    col("VALES", "VALES", 80);
    col("PREMIOS", "PRÉMIOS", 80);
    col("DESCONTOS", "DESCONTOS", 80);
    col("DEDUCOES", "DEDUÇÕES", 80);
    v.add({.field = QStringLiteral("OBS"),
           .caption = UF("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    col("ID", "ID", 50, true);
    return v;
}

} // namespace reg_finan_pessoal_int

// The engine is created here, before the private constructor runs, because the base class needs
// its batch and is constructed before m_dados is set.
TRegFinanPessoalForm::TRegFinanPessoalForm(TMyDM& dm, QWidget* parent)
    : TRegFinanPessoalForm(dm, new kv::TRegFinanPessoal(dm), parent) {}

TRegFinanPessoalForm::TRegFinanPessoalForm(TMyDM& dm, kv::TRegFinanPessoal* dados, QWidget* parent)
    : TLoteLinhasForm(dm, dados->Lote(),
                      TTextos{QStringLiteral("Guardar Linhas"), QStringLiteral("Cancelar Linhas"),
                              QStringLiteral("Sair"), Qt::ControlModifier},
                      parent),
      m_dados(dados) {
    // Hands the engine's ownership to the window. Qt deletes children in the QObject destructor,
    // after those of this class and its direct base, so the batch outlives both.
    m_dados->setParent(this);
    setObjectName(QStringLiteral("TRegFinanPessoalForm"));
    setWindowTitle(reg_finan_pessoal_int::UF("Registo de Informação Financeira de Pessoal"));
    HelpContext = kv::TRegFinanPessoal::kMenu;
    kv::ui::AssignView(*Grid, reg_finan_pessoal_int::VistaFinan(), &m_dados->Linhas());
    Grid->setColumnAutoWidth(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegFinanPessoalForm::BotaoColuna);
    resize(1100, 640);
}

TRegFinanPessoalForm::~TRegFinanPessoalForm() = default;

// Without the right nothing is opened or shown and the caller gets false.
bool TRegFinanPessoalForm::Execute() {
    if (!UserAcessos().Acede(kv::TRegFinanPessoal::kMenu)) return false;
    m_dados->OpenFiles();
    Mostrar();
    return true;
}

bool TRegFinanPessoalForm::Guardar() {
    return m_dados->Guardar();
}

void TRegFinanPessoalForm::Fechado() {
    m_dados->CloseFiles();
}

void TRegFinanPessoalForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& m = m_dados->Linhas();
    // A button does nothing unless the line is already being edited, because the picked value is
    // written into it.
    if (!m.active() || !m.isEditing()) return;
    // Stores what is typed in the open cell first, so that a later commit of the old text cannot
    // replace the value picked below.
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            if (TMemoEditForm* f = EnsureMemoEditForm())
                f->Execute(&m.fieldByName(field), reg_finan_pessoal_int::UF("Observação"));
        } else if (field == QLatin1String("PESSOAL_ID")) {
            QVariant id;
            qint64 linha = -1;
            // A search that returns false or a null id leaves the line's employee as it was.
            if (EnsurePessoalSearchForm(DataModule()).Execute(id, linha, true) && !id.isNull())
                m.setValue(field, id);
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        // Abort is dropped above without a message; other standard exceptions are reported here
        // and do not leave the button's handler.
        ReportActionError(e);
    }
}

void RegisterRegFinanPessoal() {
    RegisterWindow<TRegFinanPessoalForm>(QStringLiteral("CreateRegFinanPessoalForm"),
                                         TWindowLifetime::PerCompany, false);
}
