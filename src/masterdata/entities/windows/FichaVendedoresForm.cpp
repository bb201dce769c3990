/*
 * Builds the record window of a seller and keeps its look-up lists filled. The constructor lays
 * out the pages and ties each editor to a column through the form's binder, naming look-up lists
 * that may not be loaded yet. OpenData then defines the table lists and reads the users, so the
 * names in kListas and the two constants after it are the link between the two steps. The
 * spreadsheet import writes through a separate dataset of the record object and refreshes the list
 * of sellers afterwards. Registration makes the window reachable by opener name, by record kind
 * and from the reference tables.
 */
#include "masterdata/entities/windows/FichaVendedoresForm.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/FichaVendedores.h"
#include "masterdata/pickers/windows/TableSearch_Vendedores.h"
#include "masterdata/tables/engine/TabelasEspeciaisRegistry.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The look-up lists of the window: name, table (read again when it changes), statement.
struct TListaVendedor {
    // Column of the seller's row that holds the chosen ID; the constructor finds an entry by
    // comparing this text exactly, case included.
    const char* campo;
    // UTF-8 text, since several captions have accents; it has to be read with fromUtf8, while the
    // other members are plain ASCII and go through fromLatin1.
    const char* caption;
    // Name shared by the editor and the definition made in OpenData; if the two differed, the
    // field would refer to a list that nobody defines.
    const char* lista;
    const char* tabela;
    // Key handed to MasterdataSql, not the statement itself. The statement has to return the
    // columns ID and TEXTO, which OpenData names as key and text.
    const char* sql;
};
// OpenData defines every entry here, but the order on screen comes from the constructor. A new
// look-up column therefore needs both an entry here and a field there.
const TListaVendedor kListas[] = {
    {"NACIONALIDADE_ID", "Nacionalidade:", "VEND_NACIONALIDADES", "TAB_NACIONALIDADES",
     "FichaVendedores.ListaNacionalidades"},
    {"COMISSOES_ID", "Tabela de Comissões:", "VEND_COMISSOES", "TAB_COMISSOES",
     "FichaVendedores.ListaComissoes"},
    {"REGIAO_ID", "Região de Vendas:", "VEND_REGIOES", "TAB_REGIOES", "FichaVendedores.ListaRegioes"},
    {"CATEGORIA_ID", "Categoria:", "VEND_CATEGORIAS", "TAB_CATEGORIAS_PESSOAS",
     "FichaVendedores.ListaCategorias"},
    {"PESSOAL_ID", "Pessoal:", "VEND_PESSOAL", "PESSOAL", "FichaVendedores.ListaPessoal"},
    {"QUALIFICACAO_ID", "Nível de Qualificação:", "VEND_QUALIFICACOES", "TAB_QUALIFICACOES",
     "FichaVendedores.ListaQualificacoes"},
    {"HABILITACOES_ID", "Habilitações Literárias:", "VEND_HABILITACOES", "TAB_HABILITACOES",
     "FichaVendedores.ListaHabilitacoes"},
    {"ESTADO_CIVIL_ID", "Estado Civil:", "VEND_ESTADO_CIVIL", "TAB_ESTADO_CIVIL",
     "FichaVendedores.ListaEstadoCivil"},
    {"TIPO_CONTRATO_ID", "Tipo de Contrato:", "VEND_TIPOS_CONTRATO", "TAB_TIPO_CONTRATOS",
     "FichaVendedores.ListaTiposContrato"},
    {"MOTIVO_CESSACAO_ID", "Motivo de Cessação:", "VEND_MOTIVOS_CESSACAO", "TAB_MOTIVOS_CESSACAO",
     "FichaVendedores.ListaMotivosCessacao"},
    {"VENDEDOR_ID", "Vendedor:", "VEND_VENDEDORES", "VENDEDORES", "FichaVendedores.ListaVendedores"},
    {"BK_BANCO_ID", "Banco:", "VEND_BANCOS", "TAB_BANCOS", "FichaVendedores.ListaBancos"},
};
// These two lists have no entry in kListas because they are not read from a table of the company's
// database: the users are read in OpenData and the sexes are fixed in the constructor.
const char* const kListaUtilizadores = "VEND_UTILIZADORES";
const char* const kListaSexo = "VEND_SEXO";

} // namespace

TFichaVendedoresForm::TFichaVendedoresForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaVendedoresForm"));
    setWindowTitle(QStringLiteral("Ficha de Vendedores"));
    HelpContext = kv::TFichaVendedores::kMenu;
    m_dados = new kv::TFichaVendedores(dm, this);
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();
    // The null key gives rows without a value a text of their own, so "Não definido" is a choice
    // that stores null rather than a third number.
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaSexo),
                                       {{QVariant(), QStringLiteral("Não definido")},
                                        {1, QStringLiteral("Masculino")},
                                        {2, QStringLiteral("Feminino")}});

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    id.text(QStringLiteral("ID"), QString::fromUtf8("Código:"))->setReadOnly(true);
    id.text(QStringLiteral("NOME"), QStringLiteral("Nome:"));
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    id.finish();
    raiz->addWidget(topo);
    auto* paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("pcRegisto"));
    raiz->addWidget(paginas, 1);

    // Adds a look-up editor and also remembers it in m_campos, which is what Campo() searches.
    // Editors made directly with lookup(), such as SEXO_ID and BK_BANCO_ID, are not remembered,
    // and Campo() gives nullptr for them.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, const QString& lista) {
        TLookupField::Options o;
        o.listName = lista;
        auto* f = l.lookupField(QString::fromLatin1(field), QString::fromUtf8(caption), o);
        m_campos << f;
        return f;
    };
    // Gives the list name for a column, for example "VEND_BANCOS" for BK_BANCO_ID. A column
    // without an entry in kListas gives a null string, so a misspelt name shows up only as a field
    // without a list.
    auto listaDe = [](const char* field) {
        for (const TListaVendedor& x : kListas)
            if (qstrcmp(x.campo, field) == 0) return QString::fromLatin1(x.lista);
        return QString();
    };

    // "Geral": the address, the identification and the photograph, the rest.
    auto* geral = new QWidget;
    paginas->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QVBoxLayout(geral);
    auto* endereco = new QGroupBox(QString::fromUtf8(" Endereço "));
    kv::ui::TRecordLayout e(endereco, b, 2);
    e.text(QStringLiteral("MORADA"), QStringLiteral("Morada:"));
    e.text(QStringLiteral("CODPOSTAL"), QString::fromUtf8("Código Postal:"));
    e.text(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade:"));
    e.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    e.text(QStringLiteral("PAIS"), QString::fromUtf8("País:"), true);
    e.text(QStringLiteral("EMAIL"), QStringLiteral("E-Mail:"));
    e.text(QStringLiteral("TELEFONE1"), QStringLiteral("Telefone 1:"));
    e.text(QStringLiteral("TELEFONE2"), QStringLiteral("Telefone 2:"));
    e.finish();
    gl->addWidget(endereco);
    auto* baixo = new QHBoxLayout;
    gl->addLayout(baixo, 1);
    auto* identificacao = new QTabWidget;
    auto* ident = new QWidget;
    identificacao->addTab(ident, QString::fromUtf8("Identificação"));
    kv::ui::TRecordLayout i(ident, b, 1);
    campo(i, "NACIONALIDADE_ID", "Nacionalidade:", listaDe("NACIONALIDADE_ID"));
    i.text(QStringLiteral("NSS"), QString::fromUtf8("Nº de Segurança Social:"));
    i.text(QStringLiteral("NIF"), QString::fromUtf8("Nº de Contribuinte:"));
    i.text(QStringLiteral("BI"), QString::fromUtf8("Nº de Identidade (BI):"));
    i.lookup(QStringLiteral("SEXO_ID"), QStringLiteral("Sexo:"), QString::fromLatin1(kListaSexo));
    i.finish();
    auto* foto = new TPictureField(*ibtPrincipal, QStringLiteral("FOTO"), {});
    foto->setObjectName(QStringLiteral("FotoField"));
    identificacao->addTab(foto, QStringLiteral("Fotografia"));
    // Tells the base form which picture field is in use at the moment of asking: the photograph
    // while its tab is in front, otherwise none. The pointers are captured by value because the
    // local variables are gone when this runs.
    UsePictures([identificacao, foto] { return identificacao->currentWidget() == foto ? foto : nullptr; });
    baixo->addWidget(identificacao, 1);

    auto* diversos = new QTabWidget;
    auto* div = new QWidget;
    diversos->addTab(div, QStringLiteral("Diversos"));
    kv::ui::TRecordLayout d(div, b, 1);
    // The outer list sets the order on the page and the table supplies caption and list name:
    // COMISSOES_ID comes first here although it is the second entry of kListas. A column missing
    // from the table adds no field and raises no error.
    for (const char* c : {"COMISSOES_ID", "REGIAO_ID", "CATEGORIA_ID", "PESSOAL_ID", "QUALIFICACAO_ID",
                          "HABILITACOES_ID", "ESTADO_CIVIL_ID", "TIPO_CONTRATO_ID"})
        for (const TListaVendedor& x : kListas)
            if (qstrcmp(x.campo, c) == 0) campo(d, x.campo, x.caption, QString::fromLatin1(x.lista));
    d.date(QStringLiteral("DATA_ADMISSAO"), QString::fromUtf8("Data de Admissão:"));
    // The leaving date is kept in m_campos with the look-up fields, so Campo("DATA_CESSACAO")
    // finds it; the admission date above is a plain date and is not kept.
    m_campos << d.dateWithClear(QStringLiteral("DATA_CESSACAO"), QString::fromUtf8("Data de Cessação:"));
    campo(d, "MOTIVO_CESSACAO_ID", "Motivo de Cessação:", listaDe("MOTIVO_CESSACAO_ID"));
    campo(d, "VENDEDOR_ID", "Vendedor:", listaDe("VENDEDOR_ID"));
    // The list name is passed directly, since listaDe searches only kListas and would return a
    // null string for USER_ID.
    campo(d, "USER_ID", "Utilizador:", QString::fromLatin1(kListaUtilizadores));
    d.finish();
    auto* banco = new QWidget;
    diversos->addTab(banco, QString::fromUtf8("Informação Bancária"));
    kv::ui::TRecordLayout bk(banco, b, 1);
    bk.lookup(QStringLiteral("BK_BANCO_ID"), QStringLiteral("Banco:"), listaDe("BK_BANCO_ID"));
    bk.text(QStringLiteral("BK_BALCAO"), QString::fromUtf8("Balcão:"));
    bk.text(QStringLiteral("BK_CONTA"), QString::fromUtf8("Nº de Conta"));
    bk.text(QStringLiteral("BK_NIB"), QStringLiteral("NIB:"));
    bk.text(QStringLiteral("BK_IBAN"), QStringLiteral("IBAN:"));
    bk.text(QStringLiteral("BK_CONTACTO"), QStringLiteral("Gestor de Conta:"));
    bk.text(QStringLiteral("BK_TELEFONE"), QString::fromUtf8("Nº de Telefone:"));
    bk.memo(QStringLiteral("BK_DIVERSOS"), QStringLiteral("Diversos:"));
    bk.finish();
    auto* obs = new QPlainTextEdit;
    obs->setObjectName(QStringLiteral("meOBS"));
    b.bind(obs, QStringLiteral("OBS"));
    diversos->addTab(obs, QString::fromUtf8("Observações"));
    baixo->addWidget(diversos, 2);

    // The record's own pages, after "Geral".
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), QString::fromUtf8("Anotações"),
                                 GridViewRepositoryNotasBTV(), paginas);
    AddFolhaCalculoPage(paginas);
    AnexosGrid = AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"),
                                  GridViewRepositoryAnexosBTV(), paginas);
    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Vendedores"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QString::fromUtf8("Código"), .width = 70},
                     {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // The bars: "Pesquisar", the spreadsheet import and the external folder.
    edtPesquisaCodigo->hide();
    // The search counts as a choice only when the picker is accepted and reports a row. linha
    // starts at -1, so an accepted picker that sets no row still yields an invalid QVariant, the
    // same result as cancelling.
    AddSearchCommand(QStringLiteral("VENDEDORES"), QStringLiteral("ID"), [this] {
        QVariant id;
        qint64 linha = -1;
        return EnsureVendedoresSearchForm(DataModule()).Execute(id, linha, false) && linha >= 0 ? id
                                                                                                : QVariant();
    });
    AddImportarDadosExternos();
    QAction* excel = mnuContexto->addAction(QStringLiteral("Importar de ficheiro Excel"));
    excel->setObjectName(QStringLiteral("actImportarExcel"));
    connect(excel, &QAction::triggered, this, [this] { ImportarExcel(); });
    mnuContexto->addMenu(mnuPastaExterna);
    resize(980, 620);
}

// Walks the remembered editors and ignores case, so "user_id" finds USER_ID. Callers must allow
// for nullptr when the column has no remembered editor.
TLookupField* TFichaVendedoresForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// The base opens the record first, and its failure stops everything here. After that the result is
// true even if the users could not be read, because a missing list should not keep the seller's
// record closed.
bool TFichaVendedoresForm::OpenData() {
    if (!TContentBaseForm::OpenData()) return false;
    TMyDM& dm = DataModule();
    // The definitions belong to the data module and outlive this window, hence the IsDefined test:
    // a second opening finds them in place and defines nothing again.
    kv::TTableLookups& listas = kv::TTableLookups::Of(dm);
    for (const TListaVendedor& x : kListas)
        if (!listas.IsDefined(QString::fromLatin1(x.lista)))
            listas.Define(QString::fromLatin1(x.lista), QString::fromLatin1(x.tabela), MasterdataSql(x.sql),
                          QStringLiteral("ID"), QStringLiteral("TEXTO"));
    // The program's users live in the general database.
    kv::LookupList utilizadores;
    // An error while reading the users is reported and goes no further; the Transaction and the
    // Query are local to the block and are destroyed on the way out.
    try {
        kv::db::Transaction tr(dm.MainDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, MasterdataSql("FichaVendedores.ListaUtilizadores"));
        q.execute();
        while (q.next()) utilizadores.add(q.value(0), q.value(1).toString());
        tr.commit();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // Runs after a failure too, replacing the previous list with the rows read until then, or with
    // an empty one if the query never started. Unlike the table lists, the users are read at each
    // opening.
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaUtilizadores), utilizadores);
    return true;
}

// Needs the create right on the sellers' menu; without it the method returns before any dataset is
// touched. Errors from opening the target or from the import window end in the same report, and
// the clean-up below runs in both cases.
void TFichaVendedoresForm::ImportarExcel() {
    if (!TUserAcessos(DataModule()).Cria(HelpContext)) return;
    // Taken outside the try block so that it is still in scope for the close() that follows a
    // success or an exception.
    kv::FibDataSet& alvo = m_dados->Excel();
    try {
        TImportFromExcelForm importar(DataModule(), this);
        importar.Execute(&m_dados->AbrirExcel());
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    alvo.close();
    // The list shows what came in.
    kv::FibDataSet& todos = m_dados->Todos();
    // Refreshes only a list that is already open; a closed one is left closed.
    if (todos.active()) todos.refresh();
}

void RegisterFichaVendedores() {
    // The text is the key by which EnsureRegisteredWindow finds the window in the callback below,
    // so both places must use the same one.
    RegisterWindow<TFichaVendedoresForm>(QStringLiteral("CreateFichaVendedoresForm"),
                                         TWindowLifetime::PerCompany, true);
    RegisterRecordWindow<TFichaVendedoresForm>(QStringLiteral("VENDEDORES"));
    // From the sellers' reference-table opener: the first seller, and the caller's list
    // read again afterwards (AbrirTabela does that).
    RegisterTabelaEspecial(QStringLiteral("TFichaVendedoresForm"), [](TMyDM&) {
        // The cast yields nullptr when no window of this class comes back, and then nothing is
        // opened.
        if (auto* f = qobject_cast<TFichaVendedoresForm*>(
                EnsureRegisteredWindow(QStringLiteral("CreateFichaVendedoresForm"))))
            f->Execute(QVariant());
    });
}
