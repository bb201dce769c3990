#pragma once

#include "core/forms/windows/ContentFormBase.h"

#include <QString>
#include <QVariant>

class QLabel;
class QLineEdit;
class QMenu;
class TLookupField;
class TTreePopupField;
namespace kv {
class TFichaArtigos;
}
namespace kv::ui {
class TDBGrid;
}

// "Artigos (Ficha de Artigos)": the record window of an article and its price row, the
// pages of what is booked on it, the steps to its neighbours by code or by name, the
// article picker and the list of all articles. One per company, kept between openings.
class TFichaArtigosForm : public TContentBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 10400;

    explicit TFichaArtigosForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaArtigos& Dados() const { return *m_dados; }

    // From its command: the article shown stays, else the first by code.
    bool Execute() { return ExecuteCodigo(QString()); }
    // A text is the article's code, a number its ID.
    bool Execute(const QVariant& key) override;
    bool ExecuteModal(const QVariant& key) override;
    // The article with that code; an empty code keeps the one shown, else the first.
    bool ExecuteCodigo(const QString& codigo);
    // The article with that number; a negative one is an empty code.
    bool ExecuteID(const QVariant& id);

    bool OpenData() override;
    void CloseData() override;
    bool LocateRecord(const QVariant& keyField, const QVariant& value) override;

    // The steps, by code or by name; at either end the article shown stays.
    void IrPrimeiro();
    void IrAnterior();
    void IrProximo();
    void IrUltimo();
    // What a double-click on "Código" (0) or "Nome" (1) does.
    void SetOrdem(int ordem);
    // "Pesquisar": the article picker (a row being edited is cancelled first, if the user
    // agrees), then the chosen article.
    void Pesquisar();

    // The editors by their column.
    TLookupField* Campo(const QString& field) const;
    TTreePopupField* Familia(int nivel) const { return nivel == 1 ? m_familia1 : m_familia2; }

    QLabel* lblCodigo = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblNomeFornecedor = nullptr;
    QTabWidget* pcMainID = nullptr;
    QTabWidget* pcMainIDGeral = nullptr;
    QMenu* mnuTabelas = nullptr;
    kv::ui::TDBGrid* StocksGrid = nullptr;
    kv::ui::TDBGrid* MovimentosGrid = nullptr;
    kv::ui::TDBGrid* TodosGrid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool abrir(const std::function<void()>& preparar, bool modal);
    void buildGeral(QWidget* page);
    void buildTabelasMenu();
    void mostrarFornecedor();
    // The family trees built again (their tables read again first when `reler`).
    void carregarFamilias(bool reler);

    kv::TFichaArtigos* m_dados;
    QList<TLookupField*> m_campos;
    TTreePopupField* m_familia1 = nullptr;
    TTreePopupField* m_familia2 = nullptr;
};

void RegisterFichaArtigos();
