/*
 * Reopens or annuls documents given by type, series, number, year and version. Execute fills the
 * series, sets year and version to their defaults, opens the list of types and shows the window;
 * the focused row is the type the buttons act on. Accao gathers the key and passes it to
 * ReabrirAnularDocumento, and does not close the window itself, so several documents can be
 * handled in one go. tipoFocado links list and key: it enables the version box, and Accao sends a
 * version only while that box is enabled.
 */
#include "invoicing/windows/ReOpenDocsForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/shell/engine/Commands.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr int kMenuReabertura = 90101;
}

TReOpenDocsForm::TReOpenDocsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TReOpenDocsForm"));
    setWindowTitle(QStringLiteral("REABERTURA/ANULAÇÃO DE DOCUMENTOS"));
    HelpContext = kMenuReabertura;
    // Only prepared here; Execute opens the list and closes it again.
    ibtDocsList = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtDocsList->setSelectSql(DocumentsSql("ReabrirDocs.Tipos"));
    DocsGrid = new kv::ui::TDBGrid;
    DocsGrid->setObjectName(QStringLiteral("DocsGrid"));
    DocsGrid->setReadOnly(true);
    DocsGrid->setIncSearch(true);
    DocsGrid->setDataSet(ibtDocsList);
    plSelectedTipoDoc = new QLabel(QStringLiteral("TIPO - NOME"));
    QFont f = plSelectedTipoDoc->font();
    f.setBold(true);
    plSelectedTipoDoc->setFont(f);

    NumDocSpinEdit = new QSpinBox;
    NumDocSpinEdit->setRange(0, 999999999);
    AnoDocSpinEdit = new QSpinBox;
    AnoDocSpinEdit->setRange(1900, 9999);
    cbVersao = new QComboBox;
    // The versions in the order budgets have always used (T before S, W after Y).
    for (const char* v :
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H",
          "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "T", "S", "U", "V", "X", "Y", "W", "Z"})
        cbVersao->addItem(QString::fromLatin1(v));
    bcSeries = new QComboBox;
    bcSeries->setMinimumWidth(180);
    auto* chave = new QFormLayout;
    chave->addRow(QStringLiteral("Número:"), NumDocSpinEdit);
    chave->addRow(QStringLiteral("Ano:"), AnoDocSpinEdit);
    chave->addRow(QStringLiteral("Versão:"), cbVersao);
    chave->addRow(QStringLiteral("Série:"), bcSeries);
    btnReabrir = new QPushButton(QStringLiteral("Abrir Documento"));
    btnAnular = new QPushButton(QStringLiteral("Anular Documento"));
    btnSair = new QPushButton(QStringLiteral("Sair"));
    auto* lado = new QVBoxLayout;
    lado->addWidget(plSelectedTipoDoc);
    lado->addLayout(chave);
    lado->addStretch();
    for (QPushButton* b : {btnReabrir, btnAnular, btnSair}) {
        // Keeps Enter in the number or year box from pressing a button, which here could reopen or
        // annul a document.
        b->setAutoDefault(false);
        lado->addWidget(b);
    }
    auto* corpo = new QHBoxLayout;
    corpo->addWidget(DocsGrid, 1);
    corpo->addLayout(lado);
    BodyLayout()->addLayout(corpo, 1);
    connect(btnReabrir, &QPushButton::clicked, this, [this] { Accao(TAccaoReabertura::Reabrir); });
    connect(btnAnular, &QPushButton::clicked, this, [this] { Accao(TAccaoReabertura::Anular); });
    // Leaving by "Sair" counts as accepted, so a true from Execute does not tell whether a
    // document was changed.
    connect(btnSair, &QPushButton::clicked, this, &QDialog::accept);
    // Follows the focused row, so that the label and the version box fit the type Accao will read.
    connect(ibtDocsList, &kv::DataSet::currentRowChanged, this, [this] { tipoFocado(); });
    resize(760, 460);
}

// Shows the focused type as "code - name". With the list closed or empty the label is blank and
// the version box disabled.
void TReOpenDocsForm::tipoFocado() {
    const bool linha = ibtDocsList->active() && !ibtDocsList->isEmpty();
    plSelectedTipoDoc->setText(linha ? ibtDocsList->value(QStringLiteral("CODIGO")).toString().trimmed() +
                                           QStringLiteral(" - ") +
                                           ibtDocsList->value(QStringLiteral("DESIGNACAO")).toString()
                                     : QString());
    // Only budgets have versions.
    cbVersao->setEnabled(linha && ibtDocsList->value(QStringLiteral("TIPO_DOC")).toInt() == 1);
}

bool TReOpenDocsForm::Execute() {
    TMyDM& dm = DataModule();
    bcSeries->clear();
    bcSeries->addItems(dm.LoadSeries());
    // The separator is part of the search, so the current series "A" finds "A - ..." and not "AB -
    // ...". No match gives -1, which leaves the box without a choice.
    const int atual = bcSeries->findText(dm.Serie() + QStringLiteral(" - "), Qt::MatchStartsWith);
    bcSeries->setCurrentIndex(atual);
    // A user without ALTERA_SERIE stays with the series selected just above.
    bcSeries->setEnabled(dm.GetUserField(dm.UserID, QStringLiteral("ALTERA_SERIE")).toBool());
    cbVersao->setCurrentIndex(0);
    AnoDocSpinEdit->setValue(QDate::currentDate().year());
    // Closes the list when Execute ends, so that Accao called afterwards finds it inactive and
    // returns Ignorado.
    struct Fechar {
        kv::FibDataSet* l;
        ~Fechar() { l->close(); }
    } fechar{ibtDocsList};
    ibtDocsList->open();
    kv::ui::TGridView vista{.autoWidth = true};
    vista.columns = {{.field = "TIPO_DOC", .caption = "CATEGORIA"},
                     {.field = "CODIGO", .caption = "CÓDIGO"},
                     {.field = "DESIGNACAO", .caption = "DESIGNAÇÃO"},
                     {.field = "DESTINO", .caption = "DESTINO"}};
    kv::ui::AssignView(*DocsGrid, vista);
    DocsGrid->setColumnLookup(QStringLiteral("TIPO_DOC"), QString::fromLatin1(kCategoriasDocumento));
    DocsGrid->setColumnLookup(QStringLiteral("DESTINO"), QString::fromLatin1(kDestinosDocumento));
    // Called directly, so that label and version box are right for the first row, or for an empty
    // list, without relying on a row change.
    tipoFocado();
    return ShowModal() == QDialog::Accepted;
}

TResultadoReabertura TReOpenDocsForm::Accao(TAccaoReabertura accao) {
    if (!ibtDocsList->active() || ibtDocsList->isEmpty()) return TResultadoReabertura::Ignorado;
    TDocReabertura doc;
    doc.tipo = ibtDocsList->value(QStringLiteral("CODIGO")).toString().trimmed();
    doc.numero = NumDocSpinEdit->value();
    doc.ano = AnoDocSpinEdit->value();
    // The box shows "code - name", so "A - Geral" gives "A". With no series chosen the key takes
    // "-".
    const QString serie = bcSeries->currentText().section(QStringLiteral(" - "), 0, 0).trimmed();
    doc.serie = serie.isEmpty() ? QStringLiteral("-") : serie;
    // For types without versions, versao keeps the value TDocReabertura starts with.
    if (cbVersao->isEnabled()) doc.versao = cbVersao->currentText();
    return ReabrirAnularDocumento(DataModule(), doc, accao, true);
}

TReOpenDocsForm* EnsureReOpenDocsForm() {
    return EnsureCompanyForm<TReOpenDocsForm>();
}

void RegisterReOpenDocs() {
    kv::CommandRegistry::instance().registerOpener(QStringLiteral("EnsureReOpenDocsForm"),
                                                   kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                                                       // The window is fetched when the command runs, not
                                                       // at registration; a null result opens nothing.
                                                       if (TReOpenDocsForm* f = EnsureReOpenDocsForm())
                                                           f->Execute();
                                                   }));
}
