/*
 * Edits a company bank account through a form bound to the dataset of kv::TFichaContas. The
 * constructor lays out the identification fields, a tab with the opening balance, a tab with
 * read-only totals and a list page. OpenData renews the lookup lists before the base form loads
 * the record, because the window can stay alive between uses. The bank movements window opens this
 * one by its registered name and passes it the PK of the account to show.
 */
#include "invoicing/windows/BankContasForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "invoicing/engine/Bancos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// Fields are spread over separate layouts that share one binder, so the tabs and the notes show
// the same record as the top part.
TBankContasForm::TBankContasForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TBankContasForm"));
    setWindowTitle(QString::fromUtf8("Ficha de Contas Bancárias"));
    HelpContext = kv::TFichaContas::kMenu;
    fPrimaryKeyField = QStringLiteral("PK");
    // The lists are set up before the lookup editors below are built over them.
    kv::DefinirListasBancos(dm);
    m_dados = new kv::TFichaContas(dm, this);
    UseRecord(*m_dados);
    if (barPesquisa) barPesquisa->setVisible(false);
    kv::ui::TDataBinder& b = *Binder();

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout l(topo, b, 2);
    // The code shown here is ID and cannot be typed, while the key that finds a record is PK, as
    // set above. Callers of Execute must pass a PK.
    l.text(QStringLiteral("ID"), QString::fromUtf8("Código"))->setReadOnly(true);
    l.text(QStringLiteral("DESIGNACAO"), QString::fromUtf8("Designação"));
    l.text(QStringLiteral("NUMERO"), QStringLiteral("Numero da Conta:"));
    l.lookup(QStringLiteral("BANCO_ID"), QStringLiteral("Banco:"), QStringLiteral("BK_BANCOS"));
    l.text(QStringLiteral("NIB"), QStringLiteral("NIB:"));
    l.text(QStringLiteral("IBAN"), QStringLiteral("IBAN:"));
    l.lookup(QStringLiteral("TITULAR1"), QStringLiteral("Titular 1"), QStringLiteral("BK_TITULARES"));
    l.lookup(QStringLiteral("TITULAR2"), QStringLiteral("Titular 2"), QStringLiteral("BK_TITULARES"));
    l.lookup(QStringLiteral("TIPO"), QStringLiteral("Tipo de Conta:"), QStringLiteral("BK_TIPOS_CONTA"));
    l.lookup(QStringLiteral("MOEDA_ID"), QStringLiteral("Moeda:"), QStringLiteral("ENT_MOEDAS"));
    l.date(QStringLiteral("DATA_ABERTURA"), QStringLiteral("Data Abertura:"));
    l.finish();
    raiz->addWidget(topo);

    auto* abas = new QTabWidget;
    abas->setObjectName(QStringLiteral("pcSaldos"));
    auto* inicial = new QWidget;
    kv::ui::TRecordLayout i(inicial, b, 2);
    i.number(QStringLiteral("SALDO_INICIAL"), QStringLiteral("Saldo Inicial:"));
    i.number(QStringLiteral("SALDO_INICIAL_BASE"), QStringLiteral("Saldo Inicial (Moeda Base):"));
    // Each of the four layouts in this constructor is finished separately, after its own last
    // field.
    i.finish();
    abas->addTab(inicial, QString::fromUtf8("Situação Inicial"));
    auto* totais = new QWidget;
    kv::ui::TRecordLayout t(totais, b, 3);
    // The three totals marked with € read the _BASE columns and the other three read the plain
    // ones. The captions contain accents and the € sign, so they are decoded as UTF-8, while the
    // column names are plain ASCII. The editors are read-only, so the totals cannot be typed over.
    for (const auto& [campo, legenda] :
         {std::pair{"DEBITOS_BASE", "Débitos €"}, std::pair{"CREDITOS_BASE", "Créditos €"},
          std::pair{"SALDO_BASE", "Saldo €"}, std::pair{"DEBITOS", "Débitos"},
          std::pair{"CREDITOS", "Créditos"}, std::pair{"SALDO", "Saldo"}})
        t.number(QString::fromLatin1(campo), QString::fromUtf8(legenda))->setReadOnly(true);
    t.finish();
    abas->addTab(totais, QStringLiteral("Totais"));
    raiz->addWidget(abas);
    auto* obs = new QWidget;
    kv::ui::TRecordLayout o(obs, b, 1);
    o.memo(QStringLiteral("OBS"), QString::fromUtf8("Observações"));
    o.finish();
    raiz->addWidget(obs, 1);

    // The column headed "Código" shows PK, not the ID that carries the same caption on the form;
    // ID is in the view but hidden.
    TodasGrid = AddListPage(
        QStringLiteral("Todas"), QStringLiteral("Todas as Contas"),
        {.columns = {{.field = QStringLiteral("PK"), .caption = QString::fromUtf8("Código"), .width = 90},
                     {.field = QStringLiteral("DESIGNACAO"), .caption = QStringLiteral("Nome"), .width = 320},
                     {.field = QStringLiteral("ID"), .visible = false}}});
    resize(820, 560);
}

// The lists must be renewed before the base call, so that the lookups have current entries when
// the record is loaded.
bool TBankContasForm::OpenData() {
    // The lists follow the tables, which may have changed since the window was last open.
    kv::DefinirListasBancos(DataModule());
    return TContentBaseForm::OpenData();
}

// The movements window asks for this exact string in VerFichaDaConta, so the two must be changed
// together.
void RegisterBankContas() {
    RegisterWindow<TBankContasForm>(QStringLiteral("EnsureBankContasForm"), TWindowLifetime::PerCompany,
                                    false);
}
