/*
 * Offers colours and sizes in two check lists and makes an article's grid from the ones checked.
 * TListaMedidas joins a list widget to its ribbon commands and works on plain texts, so the form
 * passes the engine's lists in and the checked texts back out. Execute prepares the engine, shows
 * the window and ends the engine again; CriarGrelha runs in between, while the window is open.
 */
#include "masterdata/articles/windows/CriarGrelhaForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "platform/data/Messages.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

// ---------------------------------------------------------------- TListaMedidas

TListaMedidas::TListaMedidas(const QString& nome, kv::ui::TRibbonGroup* barra, QObject* parent)
    : QObject(parent) {
    // Created without a parent: the form that makes this object puts the list in a tab, and the
    // tab widget then owns it.
    Lista = new QListWidget;
    Lista->setObjectName(QStringLiteral("CheckLB_") + nome);
    actMarcar = new QAction(QStringLiteral("Marcar todas"), this);
    actDesmarcar = new QAction(QStringLiteral("Desmarcar todas"), this);
    barra->addLargeButton(actMarcar);
    barra->addLargeButton(actDesmarcar);
    auto* seleccao = new QWidget;
    auto* l = new QVBoxLayout(seleccao);
    l->setContentsMargins(4, 0, 4, 0);
    l->addWidget(new QLabel(QStringLiteral("Selecção textual:")));
    edtSeleccao = new QLineEdit;
    edtSeleccao->setObjectName(QStringLiteral("edtSeleccao") + nome);
    edtSeleccao->setMinimumWidth(140);
    l->addWidget(edtSeleccao);
    l->addStretch(1);
    barra->addWidget(seleccao);
    connect(actMarcar, &QAction::triggered, this, [this] { MarcarTodas(true); });
    connect(actDesmarcar, &QAction::triggered, this, [this] { MarcarTodas(false); });
    connect(edtSeleccao, &QLineEdit::returnPressed, this, [this] { SeleccaoTextual(); });
}

// Replaces the whole list, so earlier checks are lost; an empty list is how the forms clear it
// after use.
void TListaMedidas::SetItens(const QStringList& itens) {
    Lista->clear();
    for (const QString& texto : itens) {
        auto* item = new QListWidgetItem(texto, Lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Gives the full item texts in list order, not bare codes, and an empty list when nothing is
// checked.
QStringList TListaMedidas::Marcadas() const {
    QStringList out;
    for (int i = 0; i < Lista->count(); ++i)
        if (Lista->item(i)->checkState() == Qt::Checked) out << Lista->item(i)->text();
    return out;
}

void TListaMedidas::MarcarTodas(bool marcar) {
    for (int i = 0; i < Lista->count(); ++i)
        Lista->item(i)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
}

bool TListaMedidas::SeleccaoTextual() {
    QStringList itens;
    // The texts are gathered in row order so that the index ProcurarMedida returns is also the row
    // to check.
    for (int i = 0; i < Lista->count(); ++i) itens << Lista->item(i)->text();
    const int i = kv::ProcurarMedida(itens, edtSeleccao->text());
    // Emptied before the result is tested, so the next measure can be typed at once whether or not
    // this one was found.
    edtSeleccao->clear();
    if (i < 0) {
        kv::ReportWarning(QStringLiteral("Medida não encontrada!"));
        return false;
    }
    Lista->item(i)->setCheckState(Qt::Checked);
    // Making the row current brings the measure just checked into view; measures checked before it
    // stay checked.
    Lista->setCurrentRow(i);
    return true;
}

// ---------------------------------------------------------------- TCriarGrelhaForm

TCriarGrelhaForm::TCriarGrelhaForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent), m_criar(dm) {
    setObjectName(QStringLiteral("TCriarGrelhaForm"));
    setWindowTitle(QStringLiteral("Criar Grelha"));
    kv::ui::TRibbonGroup* grelha = AddBar(QStringLiteral("Grelha"));
    actCriar = new QAction(QStringLiteral("Criar a Grelha"), this);
    actCancelar = new QAction(QStringLiteral("Cancelar e Sair"), this);
    grelha->addLargeButton(actCriar);
    grelha->addLargeButton(actCancelar);
    CheckLB_Cores = new TListaMedidas(QStringLiteral("Cores"), AddBar(QStringLiteral("Horizontal")), this);
    CheckLB_Tamanhos =
        new TListaMedidas(QStringLiteral("Tamanhos"), AddBar(QStringLiteral("Vertical")), this);
    connect(actCriar, &QAction::triggered, this, [this] { CriarGrelha(); });
    connect(actCancelar, &QAction::triggered, this, &QDialog::reject);

    StkLabel = new QLabel;
    StkLabel->setObjectName(QStringLiteral("StkLabel"));
    QFont negrito = StkLabel->font();
    negrito.setBold(true);
    StkLabel->setFont(negrito);
    BodyLayout()->addWidget(StkLabel);
    pcMedidas = new QTabWidget;
    pcMedidas->setObjectName(QStringLiteral("pcMedidas"));
    pcMedidas->addTab(CheckLB_Cores->Lista, QStringLiteral("Cores"));
    pcMedidas->addTab(CheckLB_Tamanhos->Lista, QStringLiteral("Tamanhos"));
    BodyLayout()->addWidget(pcMedidas, 1);
    resize(900, 500);
}

TCriarGrelhaForm::~TCriarGrelhaForm() = default;

bool TCriarGrelhaForm::Execute(const QString& AArtigo, kv::DataSet* tblArtigos,
                               kv::DataSet* tblArtigosGrelhas, kv::db::Transaction* ATransaction,
                               int Ref2Linha) {
    CheckLB_Cores->edtSeleccao->clear();
    CheckLB_Tamanhos->edtSeleccao->clear();
    bool criada = false;
    try {
        // When Preparar returns false no window is shown and the result stays false.
        if (m_criar.Preparar(AArtigo, tblArtigos, tblArtigosGrelhas, ATransaction, Ref2Linha)) {
            StkLabel->setText(m_criar.Nome());
            CheckLB_Cores->SetItens(m_criar.Cores());
            CheckLB_Tamanhos->SetItens(m_criar.Tamanhos());
            // The tabs keep their last page between calls, so each showing starts again on the
            // colours.
            pcMedidas->setCurrentIndex(0);
            criada = ShowModal() == QDialog::Accepted;
        }
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    // Terminar follows every way out of the block above, including a refused preparation and a
    // reported error, so the engine does not stay prepared for an article whose window is gone.
    m_criar.Terminar();
    CheckLB_Cores->SetItens({});
    CheckLB_Tamanhos->SetItens({});
    return criada;
}

void TCriarGrelhaForm::CriarGrelha() {
    // The window closes only on success; otherwise the checks stay and the user can change them
    // and try again.
    if (m_criar.Criar(CheckLB_Cores->Marcadas(), CheckLB_Tamanhos->Marcadas())) accept();
}

TCriarGrelhaForm* EnsureCriarGrelhaForm() {
    return EnsureCompanyForm<TCriarGrelhaForm>();
}
