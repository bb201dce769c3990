/*
 * Shows and edits one bank record through a form bound to the dataset of kv::TFichaBancos. The
 * constructor hands that record object to the base form, binds an editor to its columns, adds a
 * list page and ties the code editor's lock to the dataset's state. The mail and web buttons read
 * the current row of the same dataset and pass its address to OpenURL. RegisterBancos makes the
 * window available under a name, with one lifetime per company.
 */
#include "invoicing/windows/BancosForm.h"

#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "invoicing/engine/Bancos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QLineEdit>
#include <QVBoxLayout>

// The record object is created and given to UseRecord before the binder is taken, because the
// editors below are bound to its columns. HelpContext and the key field are set before that as
// well.
TBancosForm::TBancosForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TBancosForm"));
    setWindowTitle(QStringLiteral("Ficha de Bancos"));
    HelpContext = kv::TFichaBancos::kMenu;
    fPrimaryKeyField = QStringLiteral("ID");
    m_dados = new kv::TFichaBancos(dm, this);
    UseRecord(*m_dados);
    if (barPesquisa) barPesquisa->setVisible(false);
    kv::ui::TDataBinder& b = *Binder();

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout l(topo, b, 2);
    edCodigo = l.text(QStringLiteral("ID"), QString::fromUtf8("Código"), true);
    // Caps what can be typed in the editor at five characters.
    edCodigo->setMaxLength(5);
    l.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    l.memo(QStringLiteral("ENDERECO"), QStringLiteral("Morada:"));
    l.text(QStringLiteral("CODPOSTAL"), QString::fromUtf8("Código Postal:"));
    l.text(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade:"));
    l.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    l.text(QStringLiteral("PAIS"), QString::fromUtf8("País:"));
    l.text(QStringLiteral("TELEFONE1"), QStringLiteral("Telefone 1:"));
    l.text(QStringLiteral("TELEFONE2"), QStringLiteral("Telefone 2:"));
    // The column names do not match the captions here: FAX2 is shown as a third telephone, while
    // FAX1 on the next line is the fax.
    l.text(QStringLiteral("FAX2"), QStringLiteral("Telefone 3:"));
    l.text(QStringLiteral("FAX1"), QStringLiteral("Fax:"));
    l.text(QStringLiteral("CONTACTO1"), QStringLiteral("Contacto 1:"));
    l.text(QStringLiteral("CONTACTO2"), QStringLiteral("Contacto 2:"));
    edEmail = l.textWithButton(QStringLiteral("EMAIL"), QStringLiteral("E-Mail:"), QStringLiteral("@"),
                               QStringLiteral("btnEmail"), [this] { emailEditButtonClick(); });
    edWeb = l.textWithButton(QStringLiteral("WEB"), QStringLiteral("Web:"), QStringLiteral("www"),
                             QStringLiteral("btnWeb"), [this] { wwwEditButtonClick(); });
    l.memo(QStringLiteral("OBS"), QString::fromUtf8("Observações:"));
    // Comes after the last field has been added to the layout.
    l.finish();
    raiz->addWidget(topo, 1);

    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Bancos"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QString::fromUtf8("Código"), .width = 90},
                     {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome"), .width = 320}}});

    // The code names the bank once: it is typed only for a new one.
    const auto chave = [this] { edCodigo->setReadOnly(ibtPrincipal->state() != kv::DataSetState::Insert); };
    // The lock is worked out again on a state change and on a dataset reset. Starting a new record
    // unlocks the code; posting or cancelling it locks the code again.
    connect(ibtPrincipal, &kv::DataSet::stateChanged, this, chave);
    connect(ibtPrincipal, &kv::DataSet::dataSetReset, this, chave);
    resize(820, 560);
}

// Takes the address from the dataset, not from the text in the editor. A blank or all-space value
// does nothing, without a message.
void TBancosForm::emailEditButtonClick() {
    const QString email = ibtPrincipal->value(QStringLiteral("EMAIL")).toString().trimmed();
    if (email.isEmpty()) return;
    OpenURL(QStringLiteral("mailto:") + email,
            QString::fromUtf8("Não foi possível chamar o programa de correio!"));
}

void TBancosForm::wwwEditButtonClick() {
    const QString web = ibtPrincipal->value(QStringLiteral("WEB")).toString().trimmed();
    if (web.isEmpty()) return;
    // The stored text goes out as it stands, with no scheme put before it, unlike the mail button,
    // which adds "mailto:".
    OpenURL(web, QString::fromUtf8("Não foi possível chamar a ligação à Internet!"));
}

// The string is the key by which the window is asked for, so callers must use the same spelling.
void RegisterBancos() {
    RegisterWindow<TBancosForm>(QStringLiteral("EnsureBancosForm"), TWindowLifetime::PerCompany, false);
}
