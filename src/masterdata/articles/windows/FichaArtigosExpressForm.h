#pragma once

#include "core/forms/windows/ContentFormBase.h"

#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class TArtigo;
namespace kv::ui {
class TLookupComboBox;
}

// "Ficha de Artigos": a small modal card over one article and its price row, for
// creating an article without leaving what the user is typing; it also steps through
// the existing articles by code or by name.
class TFichaArtigosExpressForm : public TContentBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenuFichaArtigos = 10400;

    explicit TFichaArtigosExpressForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFichaArtigosExpressForm() override;

    // A new article, modally; refused without the create right. The card is closed again
    // (what was not saved is dropped) when it returns.
    void ExecuteNovo();

    void CloseData() override;
    bool OpenData() override;

    enum class TNavegacao { Primeiro, Anterior, Proximo, Ultimo };
    // Steps to another article in the current order; at either end the card stays.
    // Unsaved changes are dropped only when the user agrees.
    void Navegar(TNavegacao para);
    // 0 by code, 1 by name; what double-clicking the "Código" and "Nome" captions sets.
    int NavigationOrder() const { return m_order; }
    void SetNavigationOrder(int order);
    // A code is read by itself (the card holds one article at a time).
    bool LocateRecord(const QVariant& keyField, const QVariant& value) override;
    // The code field's button: the next article bar code into an empty code.
    void GerarCodigoBarras();
    // Loads the article with this code (none: the card stays empty).
    void LoadArtigo(const QString& codigo);

    // The family drop-downs (level 1 and 2): opening shows the article's node, closing
    // with a focused node writes its code.
    QTreeWidget* FamiliaTree(int level) const;
    void FamiliaDropDownOpened(int level);
    void FamiliaDropDownClosed(int level);
    // The "#" of a lookup: the reference table behind it, then the list again.
    void AbrirTabelaDoCampo(const QString& field);

    // The article picker: the chosen code, or empty when none was chosen (tests put
    // their own; the previous one comes back).
    using ArtigoPicker = std::function<QString(TMyDM&)>;
    static ArtigoPicker SetArtigoPicker(ArtigoPicker picker);

    std::unique_ptr<TArtigo> Artigo;
    QVariant LastID, LastCODIGO, LastNOME;

    kv::FibDataSet* ibtTabGeral = nullptr;
    kv::FibDataSet* ibtTabUnidades = nullptr;
    kv::FibDataSet* ibtTabIvas = nullptr;
    kv::FibDataSet* ibtTabCategorias = nullptr;
    kv::FibDataSet* ibtTabMarcas = nullptr;
    kv::FibDataSet* ibtTabFamilias = nullptr;
    kv::FibDataSet* ibtTabSubFamilias = nullptr;

    QAction* actPrimeiro = nullptr;
    QAction* actAnterior = nullptr;
    QAction* actProximo = nullptr;
    QAction* actUltimo = nullptr;
    QAction* actPesquisar = nullptr;
    QLabel* lblCodigo = nullptr;
    QLabel* lblNome = nullptr;
    QLineEdit* edtCodigo = nullptr;
    QLineEdit* edtNome = nullptr;
    QToolButton* btnCodigoBarras = nullptr;

    // The combo bound to a field, or null.
    kv::ui::TLookupComboBox* LookupOf(const QString& field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Lookup;
    struct FamiliaPicker;
    void buildPage();
    QWidget* lookupRow(const QString& field, const QString& listName, kv::FibDataSet* list, bool withClear);
    QWidget* familiaRow(int level);
    void fillLookups();
    void showFamilias();
    void afterScroll();
    void onNewRecord();
    void beforePost();
    void fieldChanged(const QString& field);
    // Leaves the article being edited: false when the user keeps his changes.
    bool dropEdits(bool ask);
    void useCodeCondition();
    QString generatedBarcode();

    int m_order = 0;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    std::unique_ptr<FamiliaPicker> m_familias[2];
};

// The run's one card, made on first use over the run's data module; null without one.
TFichaArtigosExpressForm* EnsureFichaArtigosExpressForm();
