/*
 * Builds the brand window on top of the shared special-table window. The constructor hands the
 * base a new table object and two page captions, then fills the base's record page with editors
 * bound to the table's fields. The base calls Opened once the data is open, and the list gets its
 * columns there. The web button works on the text in the editor, so an address can be tried before
 * the record is saved.
 */
#include "masterdata/tables/windows/MarcasForm.h"

#include "core/forms/windows/OpenUrl.h"
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using kv::ui::TRecordLayout;

// A list caption is given, so the base makes two tabs with a read-only list; rows are edited on
// the record page.
TMarcasForm::TMarcasForm(TMyDM& dm, QWidget* parent)
    : TTabelaEspecialForm(dm, new TTabelaMarcas(dm), QStringLiteral("Tabela de Marcas"),
                          QStringLiteral("Geral"), QStringLiteral("Todas as Marcas"), parent) {
    setObjectName(QStringLiteral("TMarcasForm"));
    auto* page = new QVBoxLayout(RecordPage());
    auto* top = new QWidget;
    TRecordLayout id(top, *Binder(), 2);
    id.text(QStringLiteral("PK"), QStringLiteral("ID"), true)->setReadOnly(true);
    id.text(QStringLiteral("DESIGNACAO"), QStringLiteral("Designação"));
    page->addWidget(top);

    auto* sub = new QTabWidget;
    auto* definicoes = new QWidget;
    auto* defLayout = new QVBoxLayout(definicoes);
    auto* fields = new QWidget;
    TRecordLayout def(fields, *Binder(), 1);
    m_web = new QLineEdit;
    m_web->setObjectName(QStringLiteral("WEB"));
    // Bound by hand, not through TRecordLayout, because the editor shares its row with the button.
    Binder()->bind(m_web, QStringLiteral("WEB"));
    m_webButton = new QToolButton;
    m_webButton->setObjectName(QStringLiteral("btnWeb"));
    m_webButton->setIcon(kv::ui::ImageList::icon(126));
    m_webButton->setToolTip(QStringLiteral("Abrir o endereço no programa de acesso à Internet"));
    auto* webRow = new QWidget;
    auto* webLayout = new QHBoxLayout(webRow);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->addWidget(m_web, 1);
    webLayout->addWidget(m_webButton);
    def.add(webRow, QStringLiteral("Web:"));
    def.check(QStringLiteral("MOSTRAR_ONLINE"), QStringLiteral("Mostrar na Loja da Internet?"));
    def.memo(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição:"));
    defLayout->addWidget(fields, 1);
    sub->addTab(definicoes, QStringLiteral("Definições"));
    page->addWidget(sub, 1);
    connect(m_webButton, &QToolButton::clicked, this, [this] { AbrirWeb(); });
    resize(600, 420);
}

void TMarcasForm::Opened() {
    kv::ui::TGridView view{.previewColumn = "DESCRICAO"};
    view.columns = {
        {.field = "PK", .caption = "ID"},
        {.field = "DESIGNACAO", .caption = "DESIGNAÇÃO"},
    };
    kv::ui::AssignView(*ListGrid(), view);
}

bool TMarcasForm::AbrirWeb() {
    // EnderecoWeb decides what counts as a web address; an invalid QUrl from it brings the warning
    // and false, and OpenURL is not reached.
    const QUrl url = TTabelaMarcas::EnderecoWeb(m_web->text());
    if (!url.isValid()) {
        kv::WarningBox(QStringLiteral("O endereço indicado não é um endereço da Internet (http ou https)."));
        return false;
    }
    return OpenURL(url.toString());
}
