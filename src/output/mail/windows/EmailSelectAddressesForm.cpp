/*
 * Lets the user gather e-mail addresses from several sources into the Para, Cc and Bcc fields.
 * Choosing a source refills an in-memory table shown in the grid, and a button or a double click
 * appends the current row's address to a field. Execute wraps one use: it loads the caller's
 * strings, shows the window modally and writes the fields back only on Ok. As the window is kept
 * between uses, Execute also clears the table, the filter, the chosen source and the contacts read
 * from a vCard file.
 */
#include "output/mail/windows/EmailSelectAddressesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Indexed by the row of the Fontes list, so the order here must match the captions added in the
// constructor: row 0 is Clientes and row 6, "Ficheiro vCard", is VCard. A source added to one must
// be added to the other at the same place.
const kv::TEmailAddressSource kFontes[] = {
    kv::TEmailAddressSource::Clientes,  kv::TEmailAddressSource::Fornecedores,
    kv::TEmailAddressSource::Contactos, kv::TEmailAddressSource::Vendedores,
    kv::TEmailAddressSource::Pessoal,   kv::TEmailAddressSource::Utilizadores,
    kv::TEmailAddressSource::VCard};

} // namespace

// Returns a reference to the one chooser shared by all instances, which is how SetVCardChooser can
// replace it. A chooser answers an empty string when the user cancels.
TEmailSelectAddressesForm::FileChooser& TEmailSelectAddressesForm::chooser() {
    static FileChooser c = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Ficheiro de contactos"), QString(),
                                            QStringLiteral("Contactos vCard (*.vcf *.vcard)"));
    };
    return c;
}

// Hands back the previous chooser so that the caller can restore it afterwards.
TEmailSelectAddressesForm::FileChooser TEmailSelectAddressesForm::SetVCardChooser(FileChooser c) {
    FileChooser antes = chooser();
    chooser() = std::move(c);
    return antes;
}

TEmailSelectAddressesForm::TEmailSelectAddressesForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TEmailSelectAddressesForm"));
    setWindowTitle(QString::fromUtf8("Selecção de Endereços de Email"));

    Enderecos = new kv::MemTable(this);
    Enderecos->addField(QStringLiteral("UUID"), kv::FieldType::LargeInt);
    Enderecos->addField(QStringLiteral("NOME"), kv::FieldType::String, 100);
    Enderecos->addField(QStringLiteral("EMAIL"), kv::FieldType::String, 100);
    Enderecos->addField(QStringLiteral("EMPRESA"), kv::FieldType::String, 100);
    Enderecos->open();

    auto* centro = new QHBoxLayout;
    Fontes = new QListWidget;
    Fontes->setObjectName(QStringLiteral("Fontes"));
    Fontes->addItems({QStringLiteral("Clientes"), QStringLiteral("Fornecedores"), QStringLiteral("Contactos"),
                      QStringLiteral("Vendedores"), QStringLiteral("Pessoal"), QStringLiteral("Utilizadores"),
                      QStringLiteral("Ficheiro vCard")});
    // Measured from the captions, so it has to follow addItems.
    Fontes->setFixedWidth(Fontes->sizeHintForColumn(0) + 24);
    centro->addWidget(Fontes);
    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    Grid->setIncSearch(true);
    kv::ui::AssignView(
        *Grid,
        {.keyField = QStringLiteral("UUID"),
         .columns = {{.field = QStringLiteral("NOME"), .caption = QStringLiteral("NOME"), .width = 220},
                     {.field = QStringLiteral("EMAIL"), .caption = QStringLiteral("EMAIL"), .width = 220},
                     {.field = QStringLiteral("EMPRESA"),
                      .caption = QStringLiteral("EMPRESA"),
                      .width = 200}},
         .filterRow = true,
         .filterCaseInsensitive = true},
        Enderecos);
    centro->addWidget(Grid, 1);
    BodyLayout()->addLayout(centro, 1);

    auto* campos = new QGridLayout;
    const auto linha = [&](int row, const QString& caption, QPushButton*& botao, QLineEdit*& campo,
                           const char* nome) {
        botao = new QPushButton(caption);
        campo = new QLineEdit;
        campo->setObjectName(QLatin1String(nome));
        campos->addWidget(botao, row, 0);
        campos->addWidget(campo, row, 1);
    };
    linha(0, QStringLiteral("Para"), btnPara, edPara, "edPara");
    linha(1, QStringLiteral("Cc"), btnCc, edCc, "edCc");
    linha(2, QStringLiteral("Bcc"), btnBcc, edBcc, "edBcc");
    auto* botoes = new QVBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    botoes->addStretch();
    campos->addLayout(botoes, 0, 2, 3, 1);
    campos->setColumnStretch(1, 1);
    BodyLayout()->addLayout(campos);

    // The list reports row -1 when its selection is cleared; that is not a source to load.
    connect(Fontes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SeleccionarFonte(row);
    });
    connect(btnPara, &QPushButton::clicked, this, [this] { Adicionar(abkTo); });
    connect(btnCc, &QPushButton::clicked, this, [this] { Adicionar(abkCc); });
    connect(btnBcc, &QPushButton::clicked, this, [this] { Adicionar(abkBcc); });
    // A double click adds to the field the window was opened for, which Execute keeps in
    // m_default.
    connect(Grid->view(), &QTableView::doubleClicked, this, [this] { Adicionar(m_default); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 520);
}

QLineEdit* TEmailSelectAddressesForm::field(TAddressAddButtonKind kind) const {
    return kind == abkCc ? edCc : kind == abkBcc ? edBcc : edPara;
}

// The three strings go both ways: they fill the fields on entry and are overwritten on Ok. After a
// cancel the caller's strings are unchanged.
bool TEmailSelectAddressesForm::Execute(TAddressAddButtonKind defaultButton, QString& toEmails,
                                        QString& ccEmails, QString& bccEmails) {
    m_default = defaultButton;
    m_vcard.reset();
    edPara->setText(toEmails);
    edCc->setText(ccEmails);
    edBcc->setText(bccEmails);
    // The default button of the last use is cleared first. Enter then adds the current address to
    // the field asked for, and Ok, no longer an auto-default button, does not take that key over.
    for (QPushButton* b : {btnPara, btnCc, btnBcc}) b->setDefault(false);
    btnOk->setAutoDefault(false);
    (defaultButton == abkCc ? btnCc : defaultButton == abkBcc ? btnBcc : btnPara)->setDefault(true);
    // Loads Clientes through currentRowChanged. This works because the row was left at -1: were it
    // still 0, there would be no change, no signal and an empty grid.
    Fontes->setCurrentRow(0);
    const bool ok = ShowModal() == QDialog::Accepted;
    if (ok) {
        toEmails = edPara->text();
        ccEmails = edCc->text();
        bccEmails = edBcc->text();
    }
    // Nothing stays open, and no source stays chosen, between uses.
    Grid->clearFilter();
    Enderecos->emptyTable();
    const QSignalBlocker bloqueio(Fontes);
    // Back to -1, so that the next Execute sees row 0 as a change and loads it.
    Fontes->setCurrentRow(-1);
    m_vcard.reset();
    return ok;
}

void TEmailSelectAddressesForm::SeleccionarFonte(int index) {
    if (index < 0 || index >= int(std::size(kFontes))) return;
    // When called directly rather than by the list, the list is moved to match. Its signals are
    // blocked meanwhile, or the handler would call this method again and load the source twice.
    if (Fontes->currentRow() != index) {
        const QSignalBlocker bloqueio(Fontes);
        Fontes->setCurrentRow(index);
    }
    QVector<kv::TEmailAddressRow> linhas;
    const kv::TEmailAddressSource fonte = kFontes[index];
    if (fonte == kv::TEmailAddressSource::VCard) {
        // The file is asked for once per showing: going to another source and back reuses the rows
        // read. A cancelled choice or a failed read leaves m_vcard unset, so choosing the source
        // again asks again.
        if (!m_vcard) {
            const QString ficheiro = chooser()(this);
            QVector<kv::TEmailAddressRow> lidas;
            QString erro;
            // With no file chosen nothing is read and no error is shown.
            if (!ficheiro.isEmpty() && !kv::EmailAddressesFromVCards(ficheiro, lidas, erro))
                kv::ErrorBox(erro);
            if (!ficheiro.isEmpty() && erro.isEmpty()) m_vcard = lidas;
        }
        if (m_vcard) linhas = *m_vcard;
    } else {
        // After a failed read `linhas` is empty, so the grid is emptied below instead of showing
        // the previous source's rows under the new one.
        try {
            linhas = kv::EmailAddressBook(DataModule(), fonte);
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    }
    // The guard lasts until the method returns, so it covers the emptying, the refill and the move
    // to the first row.
    kv::ControlsDisabled parado(*Enderecos);
    Enderecos->emptyTable();
    for (const kv::TEmailAddressRow& l : linhas) {
        Enderecos->append();
        Enderecos->setValue(QStringLiteral("UUID"), l.uuid);
        Enderecos->setValue(QStringLiteral("NOME"), l.nome);
        Enderecos->setValue(QStringLiteral("EMAIL"), l.email);
        // A missing company is stored as null, not as empty text.
        Enderecos->setValue(QStringLiteral("EMPRESA"),
                            l.empresa.isEmpty() ? QVariant() : QVariant(l.empresa));
        Enderecos->post();
    }
    // Appending leaves the table on its last row; Adicionar works on the current row, so it is put
    // back on the first.
    Enderecos->first();
}

// Uses the table's current row. An empty table or a row without an address adds nothing, and the
// new address goes after what the field holds, including text typed by hand.
void TEmailSelectAddressesForm::Adicionar(TAddressAddButtonKind kind) {
    if (!Enderecos->active() || Enderecos->isEmpty()) return;
    const QString endereco = Enderecos->value(QStringLiteral("EMAIL")).toString().trimmed();
    if (endereco.isEmpty()) return;
    QLineEdit* campo = field(kind);
    campo->setText(kv::EmailAppend(campo->text(), endereco));
}

// One window serves the whole run, which is why Execute has to leave nothing behind.
TEmailSelectAddressesForm* CreateEmailSelectAddressesForm(TMyDM& dm) {
    return &KeptWindow<TEmailSelectAddressesForm>(dm, TWindowLifetime::PerRun, QApplication::activeWindow());
}
