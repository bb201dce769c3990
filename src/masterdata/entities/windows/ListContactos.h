#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QHash>

class QAction;
class QListView;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace kv {
class DataSetModel;
class FibDataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

// The list of the active contacts, hosted as a tab: by the initial of the name (the
// tabs on the right), as cards ("Cartões") or as a grid ("Grelha"). It only reads;
// contacts are shown, changed and made in the contact record window, reached through
// the window registry under kFichaContactos: that window offers the invokable
// ShowContacto(QString pk), EditContacto(QString pk) and InsertContacto(). While none
// is registered, "Novo Contacto" and "Editar Contacto" stay disabled.
class TContactosListForm : public TContentForm {
    Q_OBJECT
public:
    static const QString kFichaContactos;
    // The rights of the list are those of the contacts' menu id.
    static constexpr int kMenuId = 10900;

    explicit TContactosListForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TContactosListForm() override;

    kv::FibDataSet* ibtContactosList = nullptr;
    kv::FibDataSet* ibtTabTipoTelefones = nullptr;
    QTabBar* TabSet = nullptr;
    QTabBar* cGridLevels = nullptr; // "Cartões", "Grelha"
    QStackedWidget* cGridViews = nullptr;
    QListView* cGridDBCardView1 = nullptr;
    kv::ui::TDBGrid* cGridDBBandedTableView1 = nullptr;
    QAction* PrimeiroBtn = nullptr;
    QAction* AnteriorBtn = nullptr;
    QAction* ProximoBtn = nullptr;
    QAction* UltimoBtn = nullptr;
    QMenu* ExportMenu = nullptr;
    QAction* NewBtn = nullptr;
    QAction* EditBtn = nullptr;
    QAction* RefreshContactosBtn = nullptr;
    QAction* PreViewBtn = nullptr;
    QAction* CloseBtn = nullptr;

    // Loads the phone types and the list of the current tab and shows the window.
    void Execute();
    // The list of the current tab, again (also on every tab change).
    void TabSetChange();
    // "Actualizar dados": the phone types and the list read again.
    void RefreshContactosBtnClick();
    void NewBtnClick();
    void EditBtnClick();
    // A double-click on a card or a row: the contact in its record window.
    void ShowCurrentContacto();
    void PreViewBtnClick();
    // The export entries: 0 text, 1 HTML, 2 XLS, 3 XML.
    void TXTExportBtnClick(int kind);
    // The phone types by ID, as the cards show them.
    const QHash<int, QString>& TiposTelefone() const { return m_tiposTelefone; }

public slots:
    void done(int result) override;

private:
    void BuildGridColumns();
    // The phone types and the list of the current tab, read again.
    bool LoadData();
    void UpdateActions();
    bool CallFicha(const char* method, const QString& pk);

    kv::DataSetModel* m_cardModel = nullptr;
    QHash<int, QString> m_tiposTelefone;
};
