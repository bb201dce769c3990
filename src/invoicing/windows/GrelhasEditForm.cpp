/*
 * Lets the user edit the colour and size quantities of one document line in a modal grid and
 * answers their total. Edit takes the tables from the document, makes sure the line has rows,
 * loads them into the banded view, shows the window and saves only after acceptance. The button,
 * Ctrl+Enter and the view's own notification all accept the window, so they share the same save
 * path in Edit.
 */
#include "invoicing/windows/GrelhasEditForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/Grelhas.h"
#include "documents/windows/GrelhasBandedView.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TGrelhasEditForm::TGrelhasEditForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TGrelhasEditForm"));
    setWindowTitle(QStringLiteral("Grelha de Cores e Tamanhos"));
    GrelhasGrid = new kv::ui::TDBGrid;
    GrelhasGrid->setObjectName(QStringLiteral("GrelhasGrid"));
    GrelhasBandedView = new TGrelhasBandedView(dm, GrelhasGrid, this);
    GrelhasBandedView->NotifyEvent = [this](TGrelhasBandedView&) { accept(); };
    auto* barra = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("Aceitar"));
    CancelButton = new QPushButton(QStringLiteral("Fechar"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them while
    // quantities are being typed. Turning it off on both prevents that.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    bsNomeArtigo = new QLabel;
    bsNomeArtigo->setObjectName(QStringLiteral("bsNomeArtigo"));
    QFont forte = bsNomeArtigo->font();
    forte.setBold(true);
    bsNomeArtigo->setFont(forte);
    barra->addWidget(OkButton);
    barra->addWidget(CancelButton);
    barra->addWidget(bsNomeArtigo, 1);
    BodyLayout()->addLayout(barra);
    BodyLayout()->addWidget(GrelhasGrid, 1);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 360);
}

// Ctrl with either Enter key accepts the window. Enter alone goes on to the base class like any
// other key.
void TGrelhasEditForm::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        accept();
        return;
    }
    TContentForm::keyPressEvent(e);
}

double TGrelhasEditForm::Edit(const QString& AArtigo, TDocumento* ADocumento, int ARef2Linha, int AArmazem,
                              int AVendedor, bool AReadOnly) {
    kv::MemTable* linhas = ADocumento->TblMemDocGrelhas();
    GrelhasBandedView->SetTables(linhas, ADocumento->TblArtigos(), ADocumento->TblTabGrelhasLinhas(),
                                 ADocumento->TblStocksGrelhas());
    ReadOnly = AReadOnly;
    Documento = ADocumento;
    Artigo = AArtigo;
    EditMode = true;
    // This must come before the caption is set: it places TblArtigos on the article whose NOME is
    // read next.
    if (!ADocumento->LocateArtigo(AArtigo, false)) throw kv::Abort();
    bsNomeArtigo->setText(QLatin1Char(' ') +
                          ADocumento->TblArtigos()->value(QStringLiteral("NOME")).toString());
    // The document's grid rows stay whole for whoever reads them next (a save above all).
    struct Inteiras {
        // The destructor clears the filter on every way out of Edit, including the early returns
        // and an exception.
        kv::MemTable* t;
        ~Inteiras() {
            if (t) t->clearFilter();
        }
    } inteiras{linhas};
    linhas->setFilter(kv::fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{AArtigo, ARef2Linha}));
    linhas->setFiltered(true);
    const bool temLinhas = !linhas->isEmpty();
    // Cleared before any rows are built, so the loading below works on the whole table and not on
    // one line's view of it.
    linhas->clearFilter();
    // Rows are built from the article's grids only when the line has none, so quantities entered
    // earlier are not replaced.
    if (!temLinhas && !LoadGrelhasArtigoLinha(*ADocumento, AArtigo, ARef2Linha, AArmazem, AVendedor)) {
        kv::ReportWarning(QStringLiteral("Este produto não tem grelhas criadas. Não pode movimenta-lo."));
        GrelhasBandedView->Clear();
        return -1;
    }
    // The stock query is optional. When there is one, it gets its article before the view loads.
    if (kv::FibDataSet* stocks = ADocumento->TblStocksGrelhas())
        stocks->setParam(QStringLiteral("CODIGO"), AArtigo);
    GrelhasBandedView->Load(AArtigo, ARef2Linha, -1, AReadOnly);
    GrelhasGrid->setFocus();
    if (ShowModal() != QDialog::Accepted) return -1;
    // The total is read only after a successful save. A grid that adds up to 0 answers 0, which
    // callers must tell apart from the -1 of a cancelled or failed edit.
    if (!GrelhasBandedView->SaveData(AArtigo, true, linhas, ARef2Linha, AArmazem, AVendedor)) return -1;
    return GrelhasBandedView->TotalGeral();
}

TGrelhasEditForm* EnsureGrelhasEditForm() {
    return EnsureCompanyForm<TGrelhasEditForm>();
}
