/*
 * Builds one record window for five kinds of point-of-sale record; the kind given to the
 * constructor picks the title, the fields and the value lists. The constructor creates the record
 * object, registers the fixed lists and binds widgets to fields through the base window's binder,
 * leaving the terminal pages and the serial port group to two helpers. Lookup fields and some
 * number edits are also kept in m_campos and m_editores, where Campo and Editor find them by field
 * name. OpenData defines the table lists before the base class opens the data, and SetupView
 * refills the printer and report combos without losing their text.
 */
#include "masterdata/entities/windows/FichaPosForm.h"

#include "core/common/engine/Environment.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Tipo = kv::TFichaPos::TTipo;

// Decodes as UTF-8, which accented captions such as "Código" need; plain ASCII field and list
// names come through unchanged.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

// List name, table, statement, key column.
struct TListaPos {
    // The name the list is defined under. The lookup fields ask for the list by this same text, so
    // a change here has to be made in Terminal too.
    const char* lista;
    // Two lists may rest on one table: POS_TIPOS_DOC and POS_TIPOS_VALE both name TAB_TIPODOC and
    // differ in their statement.
    const char* tabela;
    // A name passed to MasterdataSql, not the SQL text itself.
    const char* sql;
    // The key column differs from table to table (PK, ID, CODIGO, SERIE_ID). The text column is
    // not stored here because OpenData passes TEXTO for every row, so each statement has to return
    // a column of that name.
    const char* chave;
};
// OpenData defines all these lists whatever the kind of window. POS_CONTAS is kept out because it
// depends on the record's TemContas.
const TListaPos kListasPos[] = {
    {"POS_CAIXAS", "POS_CAIXAS", "FichaPos.ListaCaixas", "PK"},
    {"POS_IMPRESSORAS", "POS_IMPRESSORAS", "FichaPos.ListaImpressoras", "PK"},
    {"POS_VISORES", "POS_VISORES", "FichaPos.ListaVisores", "PK"},
    {"POS_BALANCAS", "POS_BALANCAS", "FichaPos.ListaBalancas", "PK"},
    {"POS_TIPOS_DOC", "TAB_TIPODOC", "FichaPos.ListaTiposDoc", "CODIGO"},
    {"POS_TIPOS_VALE", "TAB_TIPODOC", "FichaPos.ListaTiposVale", "CODIGO"},
    {"POS_VENDEDORES", "VENDEDORES", "FichaPos.ListaVendedores", "PK"},
    {"POS_ARMAZENS", "TAB_ARMAZENS", "FichaPos.ListaArmazens", "ID"},
    {"POS_SERIES", "TAB_SERIES", "FichaPos.ListaSeries", "SERIE_ID"},
};

// Runs in every construction, with the same constant contents each time, and before the lookup
// fields that name these lists are created.
void ListasFixas() {
    kv::LookupRegistry& r = kv::LookupRegistry::instance();
    r.set(QStringLiteral("POS_ESTADO_CAIXA"),
          {{0, QStringLiteral("ABERTA")}, {1, QStringLiteral("FECHADA")}});
    // The keys start at 1 here, so a stored 0 matches neither entry.
    r.set(QStringLiteral("POS_GAVETA"),
          {{1, U("Ligada à Impressora")}, {2, QStringLiteral("Ligada ao Computador")}});
    // The key is the speed itself and not a position in the list: 9600 is stored as 9600 and shown
    // as "9600".
    kv::LookupList baud;
    for (int v : {1200, 2400, 4800, 9600, 19200, 38400, 115200, 128000, 256000})
        baud.add(v, QString::number(v));
    r.set(QStringLiteral("POS_COM_BAUD"), baud);
    r.set(QStringLiteral("POS_COM_PARIDADE"), {{0, QStringLiteral("Nenhuma")},
                                               {1, QStringLiteral("Par")},
                                               {2, U("Ímpar")},
                                               {3, QStringLiteral("Marca")},
                                               {4, U("Espaço")}});
    // Keyed by the number of bits, so the stored value and the text agree.
    r.set(QStringLiteral("POS_COM_DADOS"), {{5, QStringLiteral("5")},
                                            {6, QStringLiteral("6")},
                                            {7, QStringLiteral("7")},
                                            {8, QStringLiteral("8")}});
    // Here the key is a code and not the number of stop bits: 0 shows "1", 1 shows "1,5" and 2
    // shows "2".
    r.set(QStringLiteral("POS_COM_PARAGEM"),
          {{0, QStringLiteral("1")}, {1, QStringLiteral("1,5")}, {2, QStringLiteral("2")}});
}

// One printer source shared by all these windows. It is created on the first call, and it is
// returned by reference so that SetPrinterLister can replace it in place.
TFichaPosForm::PrinterLister& lister() {
    static TFichaPosForm::PrinterLister l = [] { return QPrinterInfo::availablePrinterNames(); };
    return l;
}

// There is no default label, so a compiler that checks switches over enums can point out a new
// kind left out here. Visores breaks out to the last return, which also gives the function a
// result on every path.
const char* Titulo(Tipo t) {
    switch (t) {
    case Tipo::Terminais:
        return "Ficha de Terminais do POS";
    case Tipo::Caixas:
        return "Ficha de Caixas do POS";
    case Tipo::Impressoras:
        return "Ficha de Impressoras do POS";
    case Tipo::Balancas:
        return "Ficha de Balanças do POS";
    case Tipo::Visores:
        break;
    }
    return "Ficha de Visores do POS";
}

} // namespace

// The old source is moved out before the new one is stored, and the caller can hand it back later
// to restore it. Combos already filled keep their items until SetupView runs again. An empty
// function is accepted and gives an empty printer list.
TFichaPosForm::PrinterLister TFichaPosForm::SetPrinterLister(PrinterLister l) {
    PrinterLister previous = std::move(lister());
    lister() = std::move(l);
    return previous;
}

// The steps depend on each other: the record is created and given to UseRecord, the fixed lists
// are registered, then the heading is built, and last the body for the kind. The integer
// validators come after the switch because they look up edits that its branches put into
// m_editores.
TFichaPosForm::TFichaPosForm(TMyDM& dm, Tipo tipo, QWidget* parent) : TContentBaseForm(dm, parent) {
    setWindowTitle(U(Titulo(tipo)));
    HelpContext = kv::TFichaPos::kMenu;
    m_dados = new kv::TFichaPos(dm, tipo, this);
    UseRecord(*m_dados);
    ListasFixas();
    kv::ui::TDataBinder& b = *Binder();
    // No search; only the terminal keeps its context menu, disabled.
    barPesquisa->hide();
    if (tipo != Tipo::Terminais)
        HideContextAndFolderButtons(*this);
    else
        mnuContexto->setEnabled(false);

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    id.text(QStringLiteral("ID"), U("Código"))->setReadOnly(true);
    id.text(QStringLiteral("FILIAL"), QStringLiteral("Filial:"))->setReadOnly(true);
    if (tipo == Tipo::Impressoras || tipo == Tipo::Visores) {
        // The name of an installed printer, or typed.
        cbImpressoras = new QComboBox;
        cbImpressoras->setEditable(true);
        cbImpressoras->setObjectName(QStringLiteral("cbDESIGNACAO"));
        cbImpressoras->setMinimumWidth(220);
        // The combo's line edit is bound, not the combo, so a picked name and a typed one reach
        // the field in the same way. A printer that is not installed on this machine can therefore
        // stay in the record.
        b.bind(cbImpressoras->lineEdit(), QStringLiteral("DESIGNACAO"));
        id.add(cbImpressoras, U("Designação"));
    } else {
        id.text(QStringLiteral("DESIGNACAO"), U("Designação"));
    }
    id.finish();
    raiz->addWidget(topo);
    auto* corpo = new QWidget;
    raiz->addWidget(corpo, 1);

    switch (tipo) {
    case Tipo::Terminais:
        Terminal(b, corpo);
        break;
    case Tipo::Caixas: {
        kv::ui::TRecordLayout c(corpo, b, 2);
        // OpenData defines POS_CONTAS under this same condition. Keep the two tests in step, or
        // the field would name a list that was not defined.
        if (m_dados->TemContas()) {
            TLookupField::Options o;
            o.listName = QStringLiteral("POS_CONTAS");
            m_campos << c.lookupField(QStringLiteral("CONTA_PK"), U("Conta Bancária:"), o);
        }
        auto* estado = c.lookup(QStringLiteral("ESTADO_ID"), QStringLiteral("Estado:"),
                                QStringLiteral("POS_ESTADO_CAIXA"));
        estado->setObjectName(QStringLiteral("icbESTADO_ID"));
        // The state and the session number are displayed here, not entered: the first is locked
        // through the binder, the second is made read-only.
        Binder()->setLocked(estado, true);
        auto* sessao = c.number(QStringLiteral("SESSAO"), U("Nº de Sessão:"));
        sessao->setReadOnly(true);
        // Makes the edit reachable through Editor("SESSAO") and lets the range loop at the end of
        // the constructor find it, should LimitesPos list the field.
        m_editores.insert(QStringLiteral("SESSAO"), sessao);
        c.number(QStringLiteral("FUNDO_MANEIO"), QStringLiteral("Fundo Maneio:"))
            ->setToolTip(U("Fundo maneio a sugerir na abertura de caixa."));
        c.memo(QStringLiteral("OBS"), U("Observações:"));
        c.finish();
        break;
    }
    case Tipo::Impressoras: {
        auto* g = new QGroupBox(QStringLiteral("Códigos ESCAPE"));
        auto* l = new QVBoxLayout(corpo);
        l->addWidget(g);
        l->addStretch(1);
        kv::ui::TRecordLayout e(g, b, 1);
        e.text(QStringLiteral("ESC_INICIAR"), U("Inicialização:"));
        e.text(QStringLiteral("ESC_FINALIZAR"), U("Finalização:"));
        e.text(QStringLiteral("ESC_CORTAR_PAPEL"), QStringLiteral("Corte de Papel:"));
        e.text(QStringLiteral("ESC_ABRIR_GAVETA"), QStringLiteral("Abertura de Gaveta:"));
        e.finish();
        break;
    }
    case Tipo::Balancas: {
        auto* l = new QVBoxLayout(corpo);
        auto* protocolo = new QWidget;
        kv::ui::TRecordLayout p(protocolo, b, 1);
        // The field behind the caption "Protocolo:" is COMANDO; look for that name in the record,
        // not for the caption.
        p.text(QStringLiteral("COMANDO"), QStringLiteral("Protocolo:"));
        p.finish();
        l->addWidget(protocolo);
        auto* com = new QGroupBox(U("Configuração das Comunicações"));
        // The same helper serves the displays below, so a change to the serial settings shows in
        // both windows.
        SerialPort(b, com);
        l->addWidget(com);
        l->addStretch(1);
        break;
    }
    case Tipo::Visores: {
        auto* paginas = new QTabWidget;
        auto* l = new QVBoxLayout(corpo);
        l->addWidget(paginas);
        auto* geral = new QWidget;
        paginas->addTab(geral, QStringLiteral("Geral"));
        // The escape codes take the page's width; the two groups of settings share the row below.
        auto* gv = new QVBoxLayout(geral);
        auto* esc = new QGroupBox(QStringLiteral("Códigos ESCAPE"));
        esc->setObjectName(QStringLiteral("gbCodigosEscape"));
        kv::ui::TRecordLayout e(esc, b, 1);
        e.text(QStringLiteral("ESC_INICIAR"), U("Inicialização:"));
        e.text(QStringLiteral("ESC_FINALIZAR"), U("Finalização:"));
        e.text(QStringLiteral("ESC_LIMPAR"), QStringLiteral("Limpeza:"));
        e.finish();
        gv->addWidget(esc);
        auto* gl = new QHBoxLayout;
        gv->addLayout(gl, 1);
        auto* car = new QGroupBox(QStringLiteral("Características"));
        kv::ui::TRecordLayout c(car, b, 1);
        // Both sizes go into m_editores under their upper-case field names. The loop after the
        // switch attaches a QIntValidator to those edits whose field LimitesPos lists, and skips a
        // listed field that has no edit in this window.
        m_editores.insert(QStringLiteral("LINHAS"), c.number(QStringLiteral("LINHAS"), U("Nº de Linhas:")));
        m_editores.insert(QStringLiteral("COLUNAS"),
                          c.number(QStringLiteral("COLUNAS"), U("Nº de Colunas:")));
        // With this option off, the tooltip says, the display is reached through the printer
        // driver of the same name. That is why the designation above is a combo of printer names
        // for displays as well as for printers.
        c.check(QStringLiteral("LIGADO_COM"), QStringLiteral("Ligação directa a porta COM:"))
            ->setToolTip(
                U("Não utilizando esta opção as comunicações são feitas usando o driver de impressora com o "
                  "mesmo nome do visor."));
        c.finish();
        gl->addWidget(car);
        auto* com = new QGroupBox(U("Configuração das Comunicações"));
        SerialPort(b, com);
        gl->addWidget(com);
        auto* textos = new QWidget;
        paginas->addTab(textos, QStringLiteral("Textos"));
        auto* tl = new QHBoxLayout(textos);
        // Each tuple gives a group title and its two fields, so the loop makes two groups of two
        // lines: TEXTO_INICIO1 and TEXTO_INICIO2, then TEXTO_FIM1 and TEXTO_FIM2.
        for (auto [grupo, c1, c2] : {std::tuple{"Inicio da Venda", "TEXTO_INICIO1", "TEXTO_INICIO2"},
                                     std::tuple{"Fim da Venda", "TEXTO_FIM1", "TEXTO_FIM2"}}) {
            auto* g = new QGroupBox(U(grupo));
            kv::ui::TRecordLayout t(g, b, 1);
            t.text(U(c1), QStringLiteral("Linha 1:"));
            t.text(U(c2), QStringLiteral("Linha 2:"));
            t.finish();
            tl->addWidget(g);
        }
        break;
    }
    }
    // The numbers keep their ranges as they are typed; the record refuses the rest.
    for (const kv::TLimitePos& lim : kv::LimitesPos(tipo))
        if (QLineEdit* e = m_editores.value(U(lim.campo)))
            e->setValidator(new QIntValidator(lim.de, lim.a, e));
    resize(760, 520);
}

// Fills the given page with the port settings of scales and displays. The four lookups use the
// POS_COM lists from ListasFixas, so those must be registered first. COM_NUMBER is added to
// m_editores here, in time for the range loop that runs after the constructor's switch.
void TFichaPosForm::SerialPort(kv::ui::TDataBinder& b, QWidget* page) {
    kv::ui::TRecordLayout s(page, b, 1);
    m_editores.insert(QStringLiteral("COM_NUMBER"),
                      s.number(QStringLiteral("COM_NUMBER"), U("Número da Porta COM:")));
    s.lookup(QStringLiteral("COM_BAUD"), QStringLiteral("Velocidade:"), QStringLiteral("POS_COM_BAUD"));
    s.lookup(QStringLiteral("COM_PARITY"), QStringLiteral("Paridade:"), QStringLiteral("POS_COM_PARIDADE"));
    s.lookup(QStringLiteral("COM_DATABITS"), QStringLiteral("Bits de Dados:"),
             QStringLiteral("POS_COM_DADOS"));
    s.lookup(QStringLiteral("COM_STOPBITS"), QStringLiteral("Bits de Paragem:"),
             QStringLiteral("POS_COM_PARAGEM"));
    s.finish();
}

// Fills the body of the terminal window with two tabs, general settings and devices. It runs
// inside the constructor, so the table lists its fields name are not yet defined by this window;
// the fields carry the list names, and OpenData defines the lists.
void TFichaPosForm::Terminal(kv::ui::TDataBinder& b, QWidget* page) {
    // Creates a lookup field and records it in m_campos, without which Campo would not find it.
    // The last argument becomes the field's clear option: VENDEDOR_PK passes true, CAIXA_PK passes
    // false.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, const char* lista,
                     bool limpar) {
        TLookupField::Options o;
        o.listName = U(lista);
        o.clear = limpar;
        auto* f = l.lookupField(U(field), U(caption), o);
        m_campos << f;
        return f;
    };
    auto* paginas = new QTabWidget;
    auto* pl = new QVBoxLayout(page);
    pl->addWidget(paginas);
    auto* geral = new QWidget;
    paginas->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QHBoxLayout(geral);
    auto* esquerda = new QWidget;
    kv::ui::TRecordLayout g(esquerda, b, 1);
    {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // Made by hand because a button shares its row: the edit is bound directly, and the widget
        // holding both is then added to the layout as one entry.
        auto* nome = new QLineEdit;
        nome->setObjectName(QStringLiteral("edCOMPUTADOR"));
        b.bind(nome, QStringLiteral("COMPUTADOR"));
        auto* botao = new QToolButton;
        botao->setText(U("…"));
        botao->setToolTip(QStringLiteral("Este computador"));
        botao->setObjectName(QStringLiteral("btnComputador"));
        // The button stays connected at all times; NomeComputador itself does nothing unless a row
        // is being edited.
        connect(botao, &QToolButton::clicked, this, [this] { NomeComputador(); });
        h->addWidget(nome, 1);
        h->addWidget(botao);
        g.add(w, QStringLiteral("Nome do Computador"));
    }
    g.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    campo(g, "CAIXA_PK", "Caixa:", "POS_CAIXAS", false);
    campo(g, "TIPO_DOC", "Tipo de Documento:", "POS_TIPOS_DOC", false);
    g.check(QStringLiteral("FORCAR_TIPO_DOC"), U("Iniciar sempre com o doc. prédefinido."));
    campo(g, "VENDEDOR_PK", "Vendedor:", "POS_VENDEDORES", true);
    // ENT_MOEDAS is not one of the lists in kListasPos; for terminals OpenData calls
    // LerListaMoedas as well.
    campo(g, "MOEDA", "Moeda:", "ENT_MOEDAS", false);
    campo(g, "ARMAZEM_ID", "Armazém:", "POS_ARMAZENS", true);
    campo(g, "SERIE_ID", "Série:", "POS_SERIES", false);
    g.lookup(QStringLiteral("PRECO_VENDA"), U("Preço de Venda:"), QStringLiteral("EditRepository_Precos"));
    g.check(QStringLiteral("FORCAR_PRECO"), U("Forçar este Preço."))
        ->setToolTip(
            U("Forçar o preço implica que o preço aqui definido prevalece sempre sobre qualquer preço "
              "definido na ficha do cliente."));
    g.finish();
    gl->addWidget(esquerda, 3);
    auto* direita = new QVBoxLayout;
    auto* opcoes = new QGroupBox(U("Opções"));
    kv::ui::TRecordLayout o(opcoes, b, 1);
    o.check(QStringLiteral("PEDE_UTILIZADOR"), U("Pedir utilizador após cada documento."));
    o.check(QStringLiteral("FORCAR_IVA_INCLUIDO"), U("Forçar IVA incluído."));
    o.check(QStringLiteral("ALERTA_CARTAO_CLIENTE"), U("Alertar para Cartão de Cliente."));
    o.check(QStringLiteral("IGNORA_DESCONTOS_FICHA"), U("Ignora descontos da ficha de cliente."))
        ->setToolTip(
            U("Com esta opção activa, os descontos indicados na ficha do cliente não serão considerados."));
    o.check(QStringLiteral("AGRUPAR_ARTIGOS"), U("Agrupar artigos iguais."));
    o.check(QStringLiteral("ELIMINAR_SUSPENSOS"), U("Eliminar suspensos no fecho de caixa."));
    o.check(QStringLiteral("FECHO_PEDE_VALORES"), U("Pedir valores no fecho de caixa."))
        ->setToolTip(
            U("Ao fazer o fecho de caixa o utilizador terá de confirmar os valores recebidos para cada forma "
              "de pagamento."));
    o.finish();
    direita->addWidget(opcoes);
    auto* touch = new QGroupBox(QStringLiteral("TouchScreen"));
    kv::ui::TRecordLayout t(touch, b, 1);
    m_editores.insert(QStringLiteral("TOUCH_MAX_BOTOES"),
                      t.number(QStringLiteral("TOUCH_MAX_BOTOES"), U("Botões por página:")));
    t.finish();
    direita->addWidget(touch);
    auto* impressao = new QGroupBox(U("Impressão"));
    kv::ui::TRecordLayout im(impressao, b, 1);
    // Editable and bound through its line edit, like the printer combos. SetupView supplies the
    // report names, and a name outside that list can still be kept in FORMULARIO_FECHO.
    cbRelatorios = new QComboBox;
    cbRelatorios->setEditable(true);
    cbRelatorios->setObjectName(QStringLiteral("cbFORMULARIO_FECHO"));
    b.bind(cbRelatorios->lineEdit(), QStringLiteral("FORMULARIO_FECHO"));
    im.add(cbRelatorios, QStringLiteral("Fecho de Caixa:"));
    campo(im, "VALE_TIPO_DOC", "Documento Vale:", "POS_TIPOS_VALE", true);
    campo(im, "CHEQUE_TIPO_DOC", "Documento Cheque:", "POS_TIPOS_VALE", true);
    im.finish();
    direita->addWidget(impressao);
    direita->addStretch(1);
    gl->addLayout(direita, 2);

    auto* dispositivos = new QWidget;
    paginas->addTab(dispositivos, QStringLiteral("Dispositivos"));
    auto* dl = new QVBoxLayout(dispositivos);
    auto* activos = new QGroupBox(QStringLiteral("Dispositivos Activos"));
    kv::ui::TRecordLayout a(activos, b, 4);
    a.check(QStringLiteral("USA_IMPRESSORA"), QStringLiteral("Usa Impressora?"));
    a.check(QStringLiteral("USA_GAVETA"), QStringLiteral("Usa Gaveta?"));
    a.check(QStringLiteral("USA_VISOR"), QStringLiteral("Usa Visor?"));
    a.check(QStringLiteral("USA_BALANCA"), U("Usa Balança?"));
    a.finish();
    dl->addWidget(activos);
    auto* disp = new QWidget;
    kv::ui::TRecordLayout d(disp, b, 1);
    campo(d, "IMPRESSORA_PK", "Impressora:", "POS_IMPRESSORAS", false);
    d.lookup(QStringLiteral("TIPO_GAVETA_ID"), QStringLiteral("Gaveta:"), QStringLiteral("POS_GAVETA"));
    d.text(QStringLiteral("GAVETA_ESC_ABRIR"), QStringLiteral("Comando ESCape:"));
    // The member that holds the designation combo for printers and displays holds the cash
    // drawer's driver here. A window has one or the other, so SetupView can fill it with printer
    // names in the same way for all three kinds.
    cbImpressoras = new QComboBox;
    cbImpressoras->setEditable(true);
    cbImpressoras->setObjectName(QStringLiteral("cbGAVETA_DRIVER"));
    b.bind(cbImpressoras->lineEdit(), QStringLiteral("GAVETA_DRIVER"));
    d.add(cbImpressoras, QStringLiteral("Nome do driver:"));
    campo(d, "VISOR_PK", "Visor:", "POS_VISORES", true);
    // The temporary byte array lives until the end of this statement, and campo decodes the
    // caption during the call, so the pointer is not used after the array is gone.
    campo(d, "BALANCA_PK", U("Balança:").toUtf8().constData(), "POS_BALANCAS", true);
    d.finish();
    dl->addWidget(disp);
    dl->addStretch(1);
}

// Compares field names without regard to case and returns the first match. The result is null for
// a field that this kind of window does not create, so callers have to test it.
TLookupField* TFichaPosForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// The keys were inserted in upper case, so the name is raised to match: "linhas" finds LINHAS. An
// unknown field, or one this window lacks, gives null.
QLineEdit* TFichaPosForm::Editor(const QString& field) const {
    return m_editores.value(field.toUpper());
}

// Defines the lists first, so that they exist when the base class opens the data. The lookups are
// obtained from the data module and may already be there from another window, hence the IsDefined
// test before each Define. The result is that of the base class alone.
bool TFichaPosForm::OpenData() {
    TMyDM& dm = DataModule();
    kv::TTableLookups& listas = kv::TTableLookups::Of(dm);
    for (const TListaPos& x : kListasPos)
        if (!listas.IsDefined(U(x.lista)))
            listas.Define(U(x.lista), U(x.tabela), MasterdataSql(x.sql), U(x.chave), QStringLiteral("TEXTO"));
    if (m_dados->TemContas() && !listas.IsDefined(QStringLiteral("POS_CONTAS")))
        listas.Define(QStringLiteral("POS_CONTAS"), QStringLiteral("TAB_CONTAS"),
                      MasterdataSql("FichaPos.ListaContas"), QStringLiteral("PK"), QStringLiteral("TEXTO"));
    // The currency list is needed by the MOEDA field, which the terminal window alone creates.
    if (m_dados->Tipo() == Tipo::Terminais) kv::LerListaMoedas(dm);
    return TContentBaseForm::OpenData();
}

void TFichaPosForm::SetupView() {
    // What is installed here: the printers, and the cash-closing reports of the user.
    if (cbImpressoras) {
        // Clearing the combo empties its edit, and adding items to an empty combo selects the
        // first one. With "B" in the field and "A" and "B" installed, the edit would end up
        // showing "A"; the saved text is put back to prevent that.
        const QString antes = cbImpressoras->currentText();
        cbImpressoras->clear();
        // The first call returns the stored function and the second runs it. An empty function
        // would throw when called, so it is tested first and replaced by an empty list.
        cbImpressoras->addItems(lister() ? lister()() : QStringList());
        cbImpressoras->setEditText(antes);
    }
    if (cbRelatorios) {
        // Declared outside the try block so that the combo can be refilled even when loading
        // fails, with whatever names were collected.
        QStringList relatorios;
        try {
            LoadReportList(DataModule().MainDatabase(), DataModule().UserID, relatorios, 19);
        } catch (const std::exception& e) {
            // The error is shown and goes no further: a failed report list does not stop the
            // window from being set up.
            kv::ReportError(kv::ui::ErrorText(e));
        }
        // The same save and restore as for the printers, so that the report name in the edit
        // survives the refill.
        const QString antes = cbRelatorios->currentText();
        cbRelatorios->clear();
        cbRelatorios->addItems(relatorios);
        cbRelatorios->setEditText(antes);
    }
    // Comes last, so that the bound controls are refreshed after both combos have their items.
    Binder()->refresh();
}

// Writes to the dataset and not to the edit. Nothing happens without an active dataset in edit
// mode, so pressing the button while merely viewing leaves the row as it was.
void TFichaPosForm::NomeComputador() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    ibtPrincipal->setValue(QStringLiteral("COMPUTADOR"), kv::GetComputerNameUpper());
}

// Registration takes a type and not a constructor argument, so the kind of device has to be
// carried by the class. That is what the five small subclasses provide, each under its own opener
// name.
void RegisterFichasPos() {
    RegisterWindow<TTerminaisForm>(QStringLiteral("EnsureTerminaisForm"), TWindowLifetime::PerCompany, false);
    RegisterWindow<TCaixasForm>(QStringLiteral("EnsureCaixasForm"), TWindowLifetime::PerCompany, false);
    RegisterWindow<TImpressorasForm>(QStringLiteral("EnsureImpressorasForm"), TWindowLifetime::PerCompany,
                                     false);
    RegisterWindow<TBalancasForm>(QStringLiteral("EnsureBalancasForm"), TWindowLifetime::PerCompany, false);
    RegisterWindow<TVisoresForm>(QStringLiteral("EnsureVisoresForm"), TWindowLifetime::PerCompany, false);
}
