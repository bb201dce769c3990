/*
 * Lets the user check measures missing from an article's grid and has them added. Execute builds
 * an engine object for the one call, fills the list from it and shows the window; the create
 * command passes the checked texts to the same object and accepts the dialog when it reports
 * success. The object does not outlive the call, so the list is emptied and the object ended and
 * released before the result goes back.
 */
#include "masterdata/articles/windows/CriaGrelha2Form.h"

#include "core/forms/windows/EnsureForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

TCriaGrelha2Form::TCriaGrelha2Form(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TCriaGrelha2Form"));
    setWindowTitle(QStringLiteral("Adicionar Medida a Grelha"));
    kv::ui::TRibbonGroup* grelha = AddBar(QStringLiteral("Grelha"));
    actCriar = new QAction(QStringLiteral("Criar a Grelha"), this);
    actCancelar = new QAction(QStringLiteral("Cancelar e Sair"), this);
    grelha->addLargeButton(actCriar);
    grelha->addLargeButton(actCancelar);
    CheckLB_Medidas = new TListaMedidas(QStringLiteral("Medidas"), AddBar(QStringLiteral("Medidas")), this);
    connect(actCriar, &QAction::triggered, this, [this] { AdicionarMedidas(); });
    connect(actCancelar, &QAction::triggered, this, &QDialog::reject);

    StkLabel = new QLabel;
    StkLabel->setObjectName(QStringLiteral("StkLabel"));
    QFont negrito = StkLabel->font();
    negrito.setBold(true);
    StkLabel->setFont(negrito);
    BodyLayout()->addWidget(StkLabel);
    pcMedidas = new QTabWidget;
    pcMedidas->addTab(CheckLB_Medidas->Lista, QStringLiteral("Medidas Disponíveis"));
    BodyLayout()->addWidget(pcMedidas, 1);
    resize(520, 440);
}

TCriaGrelha2Form::~TCriaGrelha2Form() = default;

bool TCriaGrelha2Form::Execute(const QString& AArtigo, const QString& AMedida, const QString& ANome,
                               TGrelhasTipoMedida ATipoMedida, kv::db::Transaction& AUpdateTransaction) {
    m_adicionar = std::make_unique<kv::TAdicionarMedidas>(DataModule(), AUpdateTransaction, AArtigo, AMedida,
                                                          ATipoMedida);
    // The window is reused between calls, so text left from the last article is dropped.
    CheckLB_Medidas->edtSeleccao->clear();
    setWindowTitle(ATipoMedida == tmTamanho ? QStringLiteral("Adicionar Medida Vertical")
                                            : QStringLiteral("Adicionar Medida Horizontal"));
    StkLabel->setText(ANome);
    bool adicionadas = false;
    try {
        CheckLB_Medidas->SetItens(m_adicionar->Carregar());
        adicionadas = ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    // Reached after an accept, a cancel or an error. Terminar has its own try, so that a failure
    // there is reported but still lets the object be released and the result returned.
    CheckLB_Medidas->SetItens({});
    try {
        m_adicionar->Terminar();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    m_adicionar.reset();
    return adicionadas;
}

void TCriaGrelha2Form::AdicionarMedidas() {
    // Outside Execute there is no object and the command does nothing; a refused addition leaves
    // the window open with its checks.
    if (m_adicionar && m_adicionar->Adicionar(CheckLB_Medidas->Marcadas())) accept();
}

TCriaGrelha2Form* EnsureCriaGrelha2Form() {
    return EnsureCompanyForm<TCriaGrelha2Form>();
}
