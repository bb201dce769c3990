/*
 * Runs the browser tab: typed addresses, links, history menus and buttons lead to Navegar, which
 * checks the address, records it in the history and starts a fetch on a thread of its own. That
 * thread does not touch the widgets; it posts progress and the finished page back to the window's
 * thread. Each fetch has a generation number and its own stop flag: the number lets late results
 * be thrown away, the flag ends the work early.
 */
#include "output/internet/windows/InternetForm.h"

#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QTextDocument>
#include <QThread>

// Answers the document's request for a picture from the bytes in Imagens, trying the name in its
// usual form and then fully decoded. Other resource types, and pictures that are missing or cannot
// be decoded, give an empty result.
QVariant TInternetBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) return {};
    auto it = Imagens.constFind(name.toString());
    if (it == Imagens.constEnd()) it = Imagens.constFind(name.toString(QUrl::FullyDecoded));
    if (it == Imagens.constEnd()) return {};
    QImage img;
    if (!img.loadFromData(it.value())) return {};
    return img;
}

TInternetForm::TInternetForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TInternetForm"));
    setWindowTitle(InetTitle);
    HelpContext = kMenu;
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Principal"));
    const auto accao = [this](const QString& texto, const char* nome) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        return a;
    };
    actBack = accao(QStringLiteral("Back"), "actBack");
    actNext = accao(QStringLiteral("Next"), "actNext");
    mnuBack = new QMenu(this);
    mnuNext = new QMenu(this);
    actParar = accao(QStringLiteral("parar"), "actParar");
    actActualizar = accao(QStringLiteral("actualizar"), "actActualizar");
    actInicio = accao(QString::fromUtf8("início"), "actInicio");
    actPesquisar = accao(QStringLiteral("pesquisar"), "actPesquisar");
    actFechar = accao(QStringLiteral("Fechar"), "actFechar");
    bar->addLargeButton(actBack, mnuBack);
    bar->addLargeButton(actNext, mnuNext);
    bar->addLargeButton(actParar);
    bar->addLargeButton(actActualizar);
    bar->addLargeButton(actInicio);
    bar->addLargeButton(actPesquisar);
    auto* endereco = new QWidget;
    auto* el = new QHBoxLayout(endereco);
    el->setContentsMargins(4, 0, 4, 0);
    el->addWidget(new QLabel(QString::fromUtf8("Endereço:")));
    cbEndereco = new QComboBox;
    cbEndereco->setObjectName(QStringLiteral("cbEndereco"));
    cbEndereco->setEditable(true);
    cbEndereco->setInsertPolicy(QComboBox::NoInsert);
    cbEndereco->setMinimumWidth(420);
    el->addWidget(cbEndereco, 1);
    bar->addWidget(endereco);
    bar->addLargeButton(actFechar);
    for (QAction* a : {actBack, actNext, actParar, actActualizar}) a->setEnabled(false);

    Browser = new TInternetBrowser;
    Browser->setObjectName(QStringLiteral("Browser"));
    // With link opening off, a click only emits anchorClicked, and linkClicado can send it through
    // Navegar with its checks and history.
    Browser->setOpenLinks(false);
    Browser->setOpenExternalLinks(false);
    BodyLayout()->addWidget(Browser, 1);
    auto* estado = new QWidget;
    auto* sl = new QHBoxLayout(estado);
    sl->setContentsMargins(4, 2, 4, 2);
    pbProgresso = new QProgressBar;
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setMaximumWidth(180);
    pbProgresso->setTextVisible(false);
    pbProgresso->setValue(0);
    lblEstado = new QLabel(QString::fromUtf8("Concluído"));
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    sl->addWidget(pbProgresso);
    sl->addWidget(lblEstado, 1);
    BodyLayout()->addWidget(estado);
    // The page fills the window; nothing scrolls under the ribbon but the page itself.
    BodyScroll()->setWidgetResizable(true);

    connect(actBack, &QAction::triggered, this, &TInternetForm::Recuar);
    connect(actNext, &QAction::triggered, this, &TInternetForm::Avancar);
    connect(actParar, &QAction::triggered, this, &TInternetForm::Parar);
    connect(actActualizar, &QAction::triggered, this, &TInternetForm::Actualizar);
    connect(actInicio, &QAction::triggered, this, &TInternetForm::Inicio);
    connect(actPesquisar, &QAction::triggered, this, &TInternetForm::Pesquisar);
    connect(actFechar, &QAction::triggered, this, &QWidget::close);
    connect(mnuBack, &QMenu::triggered, this, [this](QAction* a) { Navegar(a->data().toString()); });
    connect(mnuNext, &QMenu::triggered, this, [this](QAction* a) { Navegar(a->data().toString()); });
    // Enter puts the text at the top of the list; choosing from the list navigates.
    connect(cbEndereco->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString t = cbEndereco->currentText().trimmed();
        if (t.isEmpty()) return;
        // Moves a known address instead of adding it again: with A, B, C in the list, entering C
        // removes it and inserts it first, giving C, A, B.
        const int i = cbEndereco->findText(t);
        if (i >= 0) cbEndereco->removeItem(i);
        fInetUpdateAddressCombo = false;
        cbEndereco->insertItem(0, t);
        cbEndereco->setCurrentIndex(0);
        fInetUpdateAddressCombo = true;
        Navegar(t);
    });
    connect(cbEndereco, &QComboBox::activated, this, [this](int i) {
        if (fInetUpdateAddressCombo && i >= 0) Navegar(cbEndereco->itemText(i));
    });
    connect(Browser, &QTextBrowser::anchorClicked, this, &TInternetForm::linkClicado);
    resize(1100, 680);
}

// The fetch threads hold a pointer to this window and post to it, so they must have ended before
// it goes.
TInternetForm::~TInternetForm() {
    pararTudo(true);
}

void TInternetForm::closeEvent(QCloseEvent* e) {
    // Closing stops the browser.
    pararTudo(false);
    TContentForm::closeEvent(e);
}

// Raising the generation makes progresso and mostrar discard whatever older fetches still deliver,
// so, unlike after Parar, no partial page appears. Closing does not wait; the threads then end on
// their own and the finished handler releases them.
void TInternetForm::pararTudo(bool esperar) {
    ++m_geracao;
    if (m_parar) m_parar->store(true);
    m_aCarregar = false;
    if (!esperar) return;
    for (QThread* t : std::as_const(m_trabalhos)) {
        t->wait();
        delete t;
    }
    // Emptying the list makes removeOne fail in a finished handler that still comes, so no thread
    // is deleted twice.
    m_trabalhos.clear();
}

QString TInternetForm::PaginaInicial() const {
    kv::TMyIniFile* s = DataModule().Settings();
    return s ? s->ReadString(QStringLiteral("Internet"), QStringLiteral("PaginaInicial")).trimmed() : QString();
}

QString TInternetForm::PaginaPesquisa() const {
    kv::TMyIniFile* s = DataModule().Settings();
    return s ? s->ReadString(QStringLiteral("Internet"), QStringLiteral("PaginaPesquisa")).trimmed() : QString();
}

void TInternetForm::Execute() {
    if (isVisible()) Browser->setFocus();
    // The address is filled by the first navigation, or with about:blank when no home page is set,
    // so a later call brings the window back with the page it had.
    if (fInetAddress.isEmpty()) Inicio();
    show();
    raise();
}

void TInternetForm::Inicio() {
    const QString p = PaginaInicial();
    if (p.isEmpty()) {
        // No home page set: a blank page.
        fInetAddress = QStringLiteral("about:blank");
        Browser->clear();
        setWindowTitle(InetTitle);
        return;
    }
    Navegar(p);
}

void TInternetForm::Pesquisar() {
    const QString p = PaginaPesquisa();
    if (!p.isEmpty()) Navegar(p);
}

// Goes through Navegar like a new visit, but as the address is already in the list only the
// position moves. With A, B, C and C current, this opens B, and C remains ahead for Avancar.
void TInternetForm::Recuar() {
    if (fInetHistoryList.PodeRecuar()) Navegar(fInetHistoryList.Anterior());
}

void TInternetForm::Avancar() {
    if (fInetHistoryList.PodeAvancar()) Navegar(fInetHistoryList.Seguinte());
}

// Sets the flag but keeps the generation, so the fetch ends when it next reports progress and
// mostrar still shows what had arrived.
void TInternetForm::Parar() {
    if (!m_visitou || !m_aCarregar) return;
    if (m_parar) m_parar->store(true);
}

void TInternetForm::Actualizar() {
    if (!m_visitou || fInetHistoryList.Actual().isEmpty()) return;
    Navegar(fInetHistoryList.Actual());
}

// A link that is a fragment alone, such as #topo, scrolls within the page without a fetch or a
// history entry. Other links are resolved against Base, the address after redirects.
void TInternetForm::linkClicado(const QUrl& url) {
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        Browser->scrollToAnchor(url.fragment());
        return;
    }
    Navegar(Browser->Base.resolved(url).toString());
}

// Mail and refused addresses return before the history and the current address are changed, so the
// page shown stays the current one. An empty or invalid address is ignored without a message.
void TInternetForm::Navegar(const QString& endereco) {
    const QUrl url = kv::NormalizarEndereco(endereco);
    if (!url.isValid() || url.isEmpty()) return;
    switch (kv::TipoEndereco(url)) {
    case kv::TTipoEndereco::Correio:
        OpenURL(url, QStringLiteral("Não foi possível chamar o programa de correio!"));
        return;
    case kv::TTipoEndereco::Recusado:
        kv::WarningBox(kv::EnderecoRecusado(url));
        return;
    default:
        break;
    }
    fInetAddress = url.toString();
    antesDeNavegar(fInetAddress);
    carregar(url);
}

void TInternetForm::antesDeNavegar(const QString& endereco) {
    fInetHistoryList.Visitar(endereco);
    fInetUpdateAddressCombo = false;
    cbEndereco->setEditText(endereco);
    fInetUpdateAddressCombo = true;
    const auto encher = [this](QMenu* menu, const QStringList& enderecos) {
        menu->clear();
        for (const QString& e : enderecos) menu->addAction(e)->setData(e);
    };
    encher(mnuBack, fInetHistoryList.Anteriores());
    encher(mnuNext, fInetHistoryList.Seguintes());
    actBack->setEnabled(fInetHistoryList.PodeRecuar());
    actNext->setEnabled(fInetHistoryList.PodeAvancar());
    m_visitou = true;
    actParar->setEnabled(true);
    actActualizar->setEnabled(true);
}

void TInternetForm::carregar(const QUrl& url) {
    // A page still coming is dropped.
    if (m_parar) m_parar->store(true);
    const quint64 geracao = ++m_geracao;
    // Each fetch gets a new flag, because clearing a common one would let the older thread carry
    // on. The shared pointer keeps a flag alive for its thread after m_parar has moved to the
    // next.
    auto parar = std::make_shared<std::atomic_bool>(false);
    m_parar = parar;
    m_aCarregar = true;
    lblEstado->setText(QStringLiteral("A abrir %1…").arg(url.toDisplayString()));
    pbProgresso->setRange(0, 0);
    // Copied so that the thread does not read Limites while the window may be changing it.
    const kv::TLimitesInternet limites = Limites;
    QThread* t = QThread::create([this, url, limites, parar, geracao] {
        const kv::TPaginaInternet p = kv::BuscarPagina(url, limites, [this, parar, geracao](qint64 r, qint64 tot) {
            if (parar->load()) return false;
            QMetaObject::invokeMethod(
                this, [this, geracao, r, tot] { progresso(geracao, r, tot); }, Qt::QueuedConnection);
            return true;
        });
        QMetaObject::invokeMethod(this, [this, geracao, p] { mostrar(geracao, p); }, Qt::QueuedConnection);
    });
    // Finished fetches are let go as they end; the window waits for the rest when it goes.
    connect(t, &QThread::finished, this, [this, t] {
        // pararTudo may already have taken and deleted the thread; only the side that finds it in
        // the list releases it.
        if (m_trabalhos.removeOne(t)) t->deleteLater();
    });
    m_trabalhos << t;
    t->start();
}

// Until a total is known the bar keeps the range 0 to 0, which Qt shows as busy. After that it
// runs in thousandths: 300000 of 1200000 bytes gives 250, and min holds it at 1000 if more arrives
// than announced.
void TInternetForm::progresso(quint64 geracao, qint64 recebidos, qint64 total) {
    if (geracao != m_geracao) return;
    if (total > 0) {
        pbProgresso->setRange(0, 1000);
        pbProgresso->setValue(int(std::min<qint64>(1000, recebidos * 1000 / total)));
    }
}

void TInternetForm::mostrar(quint64 geracao, const kv::TPaginaInternet& p) {
    if (geracao != m_geracao) return;
    m_aCarregar = false;
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    if (p.ok) {
        // Pictures and base go in before the markup, because setting the HTML can already ask
        // loadResource for them.
        Browser->Imagens = p.imagens;
        Browser->Base = p.endereco;
        Browser->document()->setBaseUrl(p.endereco);
        if (p.html)
            Browser->setHtml(p.texto);
        else
            Browser->setPlainText(p.texto);
        const QString titulo = Browser->document()->metaInformation(QTextDocument::DocumentTitle).trimmed();
        setWindowTitle(titulo.isEmpty() ? InetTitle : titulo);
    } else {
        // On a failure the previous page stays in the browser; only the title and the status line
        // change.
        setWindowTitle(InetTitle);
    }
    lblEstado->setText(p.estado.isEmpty() ? QString::fromUtf8("Concluído") : p.estado);
    emit PaginaMostrada();
}

void RegisterInternet() {
    RegisterWindow<TInternetForm>(QStringLiteral("TInternetForm"), TWindowLifetime::PerRun, true);
}
