/*
 * Asks for a period and a destination file and has TSAFT write the tax file there. The constructor
 * builds the controls and prepares the dataset of document types; Execute() resets dates and path,
 * opens that dataset for the grid and runs the window modally. The start button calls Exportar(),
 * which checks the path, runs the engine with what the controls hold at that moment and, if
 * ticked, opens the mail composer. The grid just informs: nothing selected in it reaches the
 * engine.
 */
#include "output/saft/windows/SaftForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "output/OutputSql.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"
#include "output/saft/engine/Saft.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString S(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

// Handing out a reference to the static lets SetFileChooser() replace the dialog and the browse
// button pick up the replacement on its next click.
TSaftForm::FileChooser& TSaftForm::chooser() {
    static FileChooser c = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, S("Ficheiro SAF-T"), QString(),
                                            QStringLiteral("Ficheiros XML (*.xml)"));
    };
    return c;
}

// The replacement holds for the whole program, not for one window, so whoever swaps it puts the
// returned one back afterwards. An empty function must not be set: calling it from the browse
// button would throw std::bad_function_call.
TSaftForm::FileChooser TSaftForm::SetFileChooser(FileChooser c) {
    FileChooser antes = chooser();
    chooser() = std::move(c);
    return antes;
}

TSaftForm::TSaftForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TSaftForm"));
    setWindowTitle(QStringLiteral("Exportação SAFT-PT"));
    HelpContext = kMenu;
    // Nothing is read here; Execute() opens the dataset at each showing and closes it afterwards.
    m_tipos = kv::NewFIBDataSet(this, dm.WorkDatabase());
    m_tipos->setSelectSql(OutputSql("Saft.Tipos"));
    m_tipos->setReadOnly(true);

    auto* opcoes = new QGroupBox(S(" Opções de Exportação "));
    auto* og = new QGridLayout(opcoes);
    deDeData = new QDateEdit;
    deAteData = new QDateEdit;
    for (QDateEdit* d : {deDeData, deAteData}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    }
    deDeData->setObjectName(QStringLiteral("deDeData"));
    deAteData->setObjectName(QStringLiteral("deAteData"));
    og->addWidget(new QLabel(QStringLiteral("Data Inicial:")), 0, 0);
    og->addWidget(deDeData, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Data Final:")), 1, 0);
    og->addWidget(deAteData, 1, 1);
    ckbSendMail = new QCheckBox(QStringLiteral("Enviar ficheiro por email."));
    ckbSendMail->setObjectName(QStringLiteral("ckbSendMail"));
    og->addWidget(ckbSendMail, 2, 0, 1, 2);
    og->addWidget(
        new QLabel(S("Tabelas que serão exportadas:\n- Clientes\n- Artigos\n- Documentos de Vendas")), 0, 2,
        3, 1, Qt::AlignTop);
    // The column of the explanatory label takes the spare width, so the date fields stay compact.
    og->setColumnStretch(2, 1);
    BodyLayout()->addWidget(opcoes);

    auto* documentos = new QGroupBox(QStringLiteral(" Documentos a Exportar "));
    auto* dl = new QVBoxLayout(documentos);
    TiposGrid = new kv::ui::TDBGrid;
    TiposGrid->setObjectName(QStringLiteral("TiposGrid"));
    TiposGrid->setReadOnly(true);
    dl->addWidget(TiposGrid);
    BodyLayout()->addWidget(documentos, 1);

    auto* local = new QGroupBox(S(" Localização do Ficheiro Exportado "));
    auto* ll = new QHBoxLayout(local);
    beFilePath = new QLineEdit;
    beFilePath->setObjectName(QStringLiteral("beFilePath"));
    btnProcurar = new QPushButton(QStringLiteral(" Procurar ..."));
    ll->addWidget(beFilePath, 1);
    ll->addWidget(btnProcurar);
    BodyLayout()->addWidget(local);
    // A cancelled dialog gives an empty string, and the path already in the box is then kept.
    connect(btnProcurar, &QPushButton::clicked, this, [this] {
        const QString f = chooser()(this);
        if (!f.isEmpty()) beFilePath->setText(f);
    });

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnAvancar = new QPushButton(S("Iniciar Exportação"));
    btnAvancar->setObjectName(QStringLiteral("btnAvancar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar / Sair"));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(btnAvancar);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    // The result is dropped here, so the window stays open after an export and another period can
    // follow.
    connect(btnAvancar, &QPushButton::clicked, this, [this] { Exportar(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 520);
}

// The controls are reset at each call: opened on 14 March, the window proposes 1 January to 14
// March of the same year.
bool TSaftForm::Execute() {
    const QDate hoje = QDate::currentDate();
    deDeData->setDate(QDate(hoje.year(), 1, 1));
    deAteData->setDate(hoje);
    beFilePath->clear();
    try {
        m_tipos->open();
        // The view is laid after the dataset is open because its columns refer to the fields of
        // the select.
        kv::ui::AssignView(
            *TiposGrid,
            {.columns = {{.field = QStringLiteral("CODIGO"), .caption = S("CÓDIGO"), .width = 90},
                         {.field = QStringLiteral("DESIGNACAO"), .caption = S("DESIGNAÇÃO"), .width = 400}}},
            m_tipos);
    } catch (const std::exception& e) {
        // A failed read is reported and the window still opens, with no types listed; the export
        // does not depend on the grid.
        ReportActionError(e);
    }
    const bool ok = ShowModal() == QDialog::Accepted;
    // The grid lets go of the dataset before it is closed; the next Execute() attaches it again.
    TiposGrid->setDataSet(nullptr);
    kv::CloseFIBDataSet(*m_tipos);
    return ok;
}

bool TSaftForm::Exportar() {
    const QString caminho = beFilePath->text().trimmed();
    if (caminho.isEmpty()) {
        kv::WarningBox(S("Deve indicar um ficheiro de destino para a exportação!"));
        return false;
    }
    // This tests the folder, not the file. A bare name such as "saft.xml" resolves against the
    // program's current directory.
    if (!QFileInfo(caminho).absoluteDir().exists()) {
        kv::WarningBox(S("O caminho indicado não existe!"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString problema;
    {
        // The destructor restores the cursor even when CreateFile() throws. The enclosing block
        // ends before the message boxes below, so they appear with the normal cursor.
        struct Restaurar {
            ~Restaurar() { QApplication::restoreOverrideCursor(); }
        } restaurar;
        kv::TSAFT saft(DataModule());
        // An empty string means the file was written; any text means the export stopped.
        problema = saft.CreateFile(caminho, deDeData->date(), deAteData->date());
    }
    // The writer has told what stopped it; an older file at the path is no success.
    if (!problema.isEmpty()) return false;
    kv::InfoBox(S("O ficheiro SAF-T foi gerado com sucesso!"));
    // The user addresses and sends the file from the composer.
    if (ckbSendMail->isChecked())
        if (TDocEmailComposeForm* composer = CreateDocEmailComposeForm(DataModule()))
            composer->Execute(QString(), QString(), QString(), QStringLiteral("Ficheiro SAF-T"), QString(),
                              caminho);
    // True tells that the file exists, even if the composer was closed without sending it.
    return true;
}

void RegisterSaft() {
    RegisterWindow<TSaftForm>(QStringLiteral("CreateSaftForm"), TWindowLifetime::PerCompany, false);
}
