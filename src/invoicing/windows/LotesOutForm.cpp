/*
 * Has the user pick one of an article's lots for a document line and writes the choice through
 * TLotesLinha. Execute opens the list of lots, shows it in the grid and, unless the line's lot can
 * be taken at once, runs the dialog. The buttons, the typed number and the double click end the
 * same way: the list stands on the chosen row and accept closes the window. That current row, not
 * the text in the box, is what Execute writes, so a new way of choosing must position the list
 * before it accepts.
 */
#include "invoicing/windows/LotesOutForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/LotesLinha.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TLotesOutForm::TLotesOutForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TLotesOutForm"));
    setWindowTitle(QStringLiteral("Selecção de Lote para o Artigo: "));
    auto* indicado = new QGroupBox(QStringLiteral(" Nº do Lote indicado: "));
    auto* linha = new QHBoxLayout(indicado);
    beNumeroLote = new QLineEdit;
    beNumeroLote->setObjectName(QStringLiteral("beNumeroLote"));
    beNumeroLote->setMaxLength(40);
    // Typing is turned to upper case at once, the form in which AceitarDigitado searches; the
    // cursor is put back because setText moves it to the end.
    connect(beNumeroLote, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = beNumeroLote->cursorPosition();
        beNumeroLote->setText(t.toUpper());
        beNumeroLote->setCursorPosition(pos);
    });
    beNumeroLote->installEventFilter(this);
    btnPrimeiro = new QPushButton(QStringLiteral("Primeiro Lote"));
    btnPrimeiro->setToolTip(QStringLiteral("O lote a usar primeiro (F4)"));
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    linha->addWidget(beNumeroLote, 1);
    for (QPushButton* b : {btnPrimeiro, btnAceitar, btnCancelar}) {
        // Without this, Enter could press one of the buttons by itself instead of reaching the key
        // handlers below.
        b->setAutoDefault(false);
        linha->addWidget(b);
    }
    BodyLayout()->addWidget(indicado);
    connect(btnPrimeiro, &QPushButton::clicked, this, &TLotesOutForm::PrimeiroLote);
    connect(btnAceitar, &QPushButton::clicked, this, &TLotesOutForm::AceitarDigitado);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* livres = new QGroupBox(QStringLiteral(" Lotes livres para o produto "));
    auto* lista = new QVBoxLayout(livres);
    FreeNSGrid = new kv::ui::TDBGrid;
    FreeNSGrid->setObjectName(QStringLiteral("FreeNSGrid"));
    FreeNSGrid->setReadOnly(true);
    lista->addWidget(FreeNSGrid, 1);
    lblRodape = new QLabel(QStringLiteral(" Faça duplo clique para seleccionar um Lote"));
    lista->addWidget(lblRodape);
    BodyLayout()->addWidget(livres, 1);
    connect(FreeNSGrid->view(), &QTableView::doubleClicked, this, &TLotesOutForm::EscolherLinha);

    // The list needs a document, so the first Execute creates it; until then the choosing methods
    // find null here and return.
    ibtStockLotes = nullptr;
    setMaximumWidth(658);
    setMinimumHeight(370);
    resize(620, 400);
}

bool TLotesOutForm::eventFilter(QObject* o, QEvent* e) {
    if (o == beNumeroLote && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_F4) {
            PrimeiroLote();
            return true;
        }
        // Returning true keeps Enter from going on to the dialog, whose keyPressEvent would handle
        // the same text a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AceitarDigitado();
            return true;
        }
    }
    return TContentForm::eventFilter(o, e);
}

// Enter that reaches the dialog from another control also takes the typed lot; with an empty box
// the base class handles the key.
void TLotesOutForm::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !beNumeroLote->text().isEmpty()) {
        AceitarDigitado();
        return;
    }
    TContentForm::keyPressEvent(e);
}

void TLotesOutForm::PrimeiroLote() {
    if (!ibtStockLotes || !ibtStockLotes->active()) return;
    ibtStockLotes->first();
    if (ibtStockLotes->isEmpty()) return;
    beNumeroLote->setText(ibtStockLotes->value(QStringLiteral("LOTE")).toString());
    accept();
}

void TLotesOutForm::AceitarDigitado() {
    if (!ibtStockLotes || !ibtStockLotes->active() || ibtStockLotes->isEmpty()) return;
    const QString lote = beNumeroLote->text().trimmed().toUpper();
    if (lote.isEmpty()) return;
    // The current row is kept when it already holds the lot; only otherwise is the list searched.
    // With " ab1 " in the box the search is for "AB1", and if no row has it the window stays open.
    if (ibtStockLotes->value(QStringLiteral("LOTE")).toString() != lote &&
        !ibtStockLotes->locate(QStringLiteral("LOTE"), lote))
        return;
    beNumeroLote->setText(ibtStockLotes->value(QStringLiteral("LOTE")).toString());
    accept();
}

void TLotesOutForm::EscolherLinha() {
    if (!ibtStockLotes || !ibtStockLotes->active() || ibtStockLotes->isEmpty()) return;
    beNumeroLote->setText(ibtStockLotes->value(QStringLiteral("LOTE")).toString());
    accept();
}

bool TLotesOutForm::Execute(TDocumento* documento, const QVariant& armazem, bool showDlg, int direccao) {
    // Cleared first, so that a call that ends without a choice does not leave the previous lot's
    // cost.
    CustoLote = 0;
    if (!documento) return false;
    TLotesLinha linha(*documento, direccao);
    if (!linha.Disponivel()) return false;
    if (!ibtStockLotes) {
        ibtStockLotes = TLotesLinha::NovaListaLivres(*documento, this);
        FreeNSGrid->setDataSet(ibtStockLotes);
    }
    setWindowTitle(QStringLiteral("Selecção de Lote para o Artigo: ") + linha.Descricao());
    beNumeroLote->setText(linha.LoteDaLinha());
    m_entrada = linha.Entrada();
    btnPrimeiro->setEnabled(m_entrada);
    // Closes the list on each way out from here, after EscreverSaida has read its row; the dataset
    // itself stays for the next call.
    struct Fim {
        kv::FibDataSet* l;
        ~Fim() { l->close(); }
    } fim{ibtStockLotes};
    try {
        linha.AbrirLivres(*ibtStockLotes, armazem);
    } catch (const std::exception& e) {
        // A failed opening is reported and the call goes on; the check on active() near the end
        // then makes it return false.
        ReportActionError(e);
    }
    kv::ui::TGridView vista{.autoWidth = true};
    vista.columns = {
        {.field = "LOTE", .caption = "Nº de LOTE"},
        {.field = "STOCK_ARMAZEM", .caption = "STOCK"},
        {.field = "DATA_VALIDADE", .caption = "DATA VALIDADE"},
        {.field = "DATA_FABRICO", .caption = "DATA FABRICO"},
        {.field = "NOME_ESTADO", .caption = "ESTADO"},
    };
    kv::ui::AssignView(*FreeNSGrid, vista);

    bool ok = false;
    const QString doLinha = linha.LoteDaLinha();
    // A line's lot that is not in the list leads to the dialog even when showDlg is false.
    if (!showDlg && !doLinha.isEmpty() && ibtStockLotes->active() &&
        ibtStockLotes->locate(QStringLiteral("LOTE"), doLinha)) {
        ok = true;
    } else {
        ibtStockLotes->first();
        beNumeroLote->setFocus();
        ok = ShowModal() == QDialog::Accepted;
    }
    if (!ok || !ibtStockLotes->active() || ibtStockLotes->isEmpty()) return false;
    CustoLote = linha.EscreverSaida(*ibtStockLotes);
    return true;
}

TLotesOutForm* EnsureLotesOutForm() {
    return EnsureCompanyForm<TLotesOutForm>();
}
