#pragma once

// The invoicing editor: sales and purchase documents, delivery notes and other documents,
// for customers or for suppliers. Six subclasses fix the side, the category, the access
// key and the per-user line layout file; everything else is shared.

#include "documents/invoicing/windows/DocBaseForm.h"

#include <memory>

class TRegrasLinhas;
namespace kv::db {
class Transaction;
}

class TDocFactForm : public TDocBaseForm {
    Q_OBJECT
public:
    struct Familia {
        bool clientes;
        int acesso;         // help context and access key
        const char* titulo; // the window's caption
        TTipoDocumento categoria;
        const char* ficheiroGrelha; // after the user's definitions path
        const char* chaveJanela;    // the main window's opener of the editor
    };
    TDocFactForm(TMyDM& dm, QWidget* parent, const Familia& familia);
    ~TDocFactForm() override;

    // The user's layout file of the lines.
    QString GetGridIniFile(int userId) const;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    void InicializarNovoDocumento(bool ALimparLinhas) override;
    void NovoDocumento() override;
    void SkipDoc() override;
    bool ValidateDate(const QDateTime& ADate, QString& AErrorText) override;
    void UpdateStocksCaption() override;
    void EnableDoc(int AEstado) override;
    QString TextoDoEstado() const override;
    void GuardarDocumento() override;
    void FecharDocumento() override;
    void ImprimirDocumento() override;
    void VisualizarDocumento() override;
    void ImprimirPDFDocumento() override;
    void CopiarDocumento() override;
    void PesquisarDocumento() override;
    void FecharJanela() override;
    void LancarDocumentoEmObras() override;
    void LancarDocumentoEmStocks() override;
    void LancarDocumentoEmContaCorrente() override;
    void ReportsListClickExecute() override;
    void Form1ClickExecute() override;
    void Form2ClickExecute() override;
    void Form3ClickExecute() override;

    // "Eliminar Todas as Linhas": after the question, one empty line is left.
    void EliminarTodasLinhas();
    // Ctrl+F5: the closed document's stock taken back, after the question.
    void ReverterStock();
    // The profit columns and labels follow the user's right.
    void ActualizarVisibilidadeLucro();
    // The document's date box changed: refused dates go back, a new document follows the
    // year's counter.
    void DataAlterada();

    // The open document the editor holds (its row locked against other editors).
    bool DocumentoBloqueado() const;
    // "!!EM USO!!" when another session holds the document.
    bool EmUso() const { return m_emUso; }

    // The invoicing rules of the lines (made with the document).
    std::unique_ptr<TRegrasLinhas> Regras;
    QAction* EliminarTodasLinhasButton;
    QLabel* bsiStocksArtigo;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool Bloquear();
    void Desbloquear();
    void GuardarDefinicoes(int userId);
    void CarregarDefinicoes(int userId);
    void NaoDisponivel(const QString& o);

    const Familia m_familia;
    std::unique_ptr<kv::db::Transaction> m_bloqueio;
    bool m_emUso = false;
    bool m_revertendoData = false;
};

// The six editors.
class TDocFactCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocFactCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocFactForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocFactForForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocGuiasCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocGuiasCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocGuiasForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocGuiasForForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocOutrosCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocOutrosCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocOutrosForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocOutrosForForm(TMyDM& dm, QWidget* parent = nullptr);
};

// The editor kept for the company, hosted in its tab (made hidden when needed).
TDocFactCliForm* EnsureDocFactCliForm();
TDocFactForForm* EnsureDocFactForForm();
TDocGuiasCliForm* EnsureDocGuiasCliForm();
TDocGuiasForForm* EnsureDocGuiasForForm();
TDocOutrosCliForm* EnsureDocOutrosCliForm();
TDocOutrosForForm* EnsureDocOutrosForForm();

// The six editors' openers and document-editor registrations.
void RegisterDocFact();
