#pragma once

// "Internet": a small browser tab of the main window over a text browser. Pages come
// through the program's own fetching (no scripts, forms or cookies), off the window's
// thread, within bounds; the window keeps its own history.

#include "core/forms/windows/ContentForm.h"
#include "output/internet/engine/HistoricoInternet.h"
#include "output/internet/engine/PaginaInternet.h"

#include <QHash>
#include <QTextBrowser>
#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QThread;

// The page area: pictures come from what the fetch brought, never from the network here.
class TInternetBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QHash<QString, QByteArray> Imagens;
    QUrl Base;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TInternetForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 80300;
    explicit TInternetForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TInternetForm() override;

    // Shows the window; with no address asked for yet, the home page.
    void Execute();
    // Goes to an address (typed or of a link): mail goes to the desktop's mail program,
    // other kinds are refused with a message.
    void Navegar(const QString& endereco);
    void Recuar();
    void Avancar();
    void Parar();
    void Actualizar();
    void Inicio();
    void Pesquisar();
    // The home and search pages of the deployment ("[Internet]" of the settings file).
    QString PaginaInicial() const;
    QString PaginaPesquisa() const;

    // True while a page is being fetched.
    bool ACarregar() const { return m_aCarregar; }
    kv::TLimitesInternet Limites;

    const kv::THistoricoInternet& Historico() const { return fInetHistoryList; }
    QString InetTitle = QStringLiteral("Internet");
    QString fInetAddress;

    QAction *actBack = nullptr, *actNext = nullptr, *actParar = nullptr, *actActualizar = nullptr,
            *actInicio = nullptr, *actPesquisar = nullptr, *actFechar = nullptr;
    QMenu *mnuBack = nullptr, *mnuNext = nullptr;
    QComboBox* cbEndereco = nullptr;
    TInternetBrowser* Browser = nullptr;
    QProgressBar* pbProgresso = nullptr;
    QLabel* lblEstado = nullptr;

signals:
    // A page (or its failure) is shown.
    void PaginaMostrada();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void antesDeNavegar(const QString& endereco);
    void carregar(const QUrl& url);
    void mostrar(quint64 geracao, const kv::TPaginaInternet& pagina);
    void progresso(quint64 geracao, qint64 recebidos, qint64 total);
    void linkClicado(const QUrl& url);
    void pararTudo(bool esperar);

    kv::THistoricoInternet fInetHistoryList;
    bool fInetUpdateAddressCombo = true;
    bool m_visitou = false;
    bool m_aCarregar = false;
    quint64 m_geracao = 0;
    std::shared_ptr<std::atomic_bool> m_parar;
    QList<QThread*> m_trabalhos;
};

// "Explorador de Internet" opens it, hosted as the tab "Internet".
void RegisterInternet();
