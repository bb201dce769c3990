/*
 * Builds a drop-down panel of bound editors for one column of a unit from a fixed table of fields.
 * The column name picks the table entry, and the constructor lays its fields out in one top layout
 * and one frame for each run of the same group. The layouts share a single binder over the unit's
 * data set. Opening the panel reloads the editors through that binder, and hiding it writes them
 * back, so a panel must be built for a column that TemPainel accepts before it is of use.
 */
#include "works/fraccoes/windows/PainelFraccao.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DBControls.h"
#include "works/fraccoes/engine/FraccoesObra.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace painel_fraccao_int {

enum class Editor { Caixa, Texto, Numero, Data, Banco, Memo };

// Field names are read as Latin-1 and must stay plain ASCII, while groups and captions are read as
// UTF-8 and may carry accents.
struct Campo {
    const char* grupo; // "" at the top, above the groups
    const char* campo;
    const char* legenda;
    Editor editor;
};

struct Painel {
    const char* coluna;
    std::initializer_list<Campo> campos;
};

// Fields of one group must stand next to each other: a change of group name opens a new frame, so
// "Banco", "Observações", "Banco" would give two "Banco" frames.
const Painel kPaineis[] = {
    {"MUTUO",
     {{"", "MUTUO", "EXISTE MÚTUO?", Editor::Caixa},
      {"Banco", "MUTUO_BANCO_ID", "BANCO", Editor::Banco},
      {"Banco", "MUTUO_BANCO_CONTACTO", "CONTACTO", Editor::Texto},
      {"Banco", "MUTUO_BANCO_BALCAO", "BALCÃO", Editor::Texto},
      {"Banco", "MUTUO_BANCO_TEL1", "TELEFONE 1", Editor::Texto},
      {"Banco", "MUTUO_BANCO_TEL2", "TELEFONE 2", Editor::Texto},
      {"Observações", "MUTUO_BANCO_OBS", "Observação", Editor::Memo}}},
    {"ESCRITURA",
     {{"", "ESCRITURA", "REALIZADA?", Editor::Caixa},
      {"", "ESCRITURA_VALOR", "VALOR", Editor::Numero},
      {"Agendamento", "ESCRITURA_DATA", "DATA", Editor::Data},
      {"Agendamento", "ESCRITURA_HORA", "HORA", Editor::Texto},
      {"Agendamento", "ESCRITURA_LOCAL", "LOCAL", Editor::Texto},
      {"Observações", "ESCRITURA_OBS", "Observação", Editor::Memo}}},
    {"RECEPCAO_PROVISORIA",
     {{"", "RECEPCAO_PROVISORIA", "REALIZADA?", Editor::Caixa},
      {"Agendamento", "RECEPCAO_PROVISORIA_DATA", "DATA", Editor::Data},
      {"Agendamento", "RECEPCAO_PROVISORIA_HORA", "HORA", Editor::Texto},
      {"Observações", "RECEPCAO_PROVISORIA_OBS", "Observação", Editor::Memo}}},
};

// The pointer goes into the static table, so callers may keep it; nullptr means the column has no
// panel.
const Painel* PainelDe(const QString& coluna) {
    for (const Painel& p : kPaineis)
        if (coluna.compare(QLatin1String(p.coluna), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

void Colocar(kv::ui::TRecordLayout& l, const Campo& c) {
    const QString campo = QString::fromLatin1(c.campo);
    const QString legenda = QString::fromUtf8(c.legenda);
    QWidget* w = nullptr;
    switch (c.editor) {
    case Editor::Caixa:
        w = l.check(campo, legenda);
        break;
    case Editor::Texto:
        w = l.text(campo, legenda);
        break;
    case Editor::Numero:
        w = l.number(campo, legenda);
        break;
    case Editor::Data:
        w = l.date(campo, legenda);
        break;
    case Editor::Banco:
        w = l.lookup(campo, legenda, QString::fromLatin1(kv::TFraccoesObra::kListaBancos));
        break;
    case Editor::Memo:
        w = l.memo(campo, legenda);
        // Capped so that a memo does not take over the height of the popup.
        w->setMaximumHeight(90);
        break;
    }
    // Gives each editor a name to be found by, such as "edMUTUO_BANCO_ID".
    if (w) w->setObjectName(QStringLiteral("ed") + campo);
}

} // namespace painel_fraccao_int

using namespace painel_fraccao_int;

bool TPainelFraccao::TemPainel(const QString& coluna) {
    return PainelDe(coluna) != nullptr;
}

// An unknown column leaves an empty popup with its binder attached, and no error is raised.
TPainelFraccao::TPainelFraccao(const QString& coluna, kv::DataSet& unidades, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_binder(new kv::ui::TDataBinder(this)) {
    setObjectName(QStringLiteral("Painel") + coluna.toUpper());
    setFrameShape(QFrame::StyledPanel);
    m_binder->setDataSet(&unidades);
    auto* layout = new QVBoxLayout(this);
    const Painel* p = PainelDe(coluna);
    if (!p) return;
    // The top fields, then each group in a frame of its own, in the table's order.
    QWidget* topo = new QWidget;
    // Stays open through the whole loop, so a field without a group lands at the top wherever the
    // table has it.
    kv::ui::TRecordLayout lTopo(topo, *m_binder, 2);
    layout->addWidget(topo);
    QString grupoActual;
    QGroupBox* caixa = nullptr;
    std::unique_ptr<kv::ui::TRecordLayout> lGrupo;
    for (const Campo& c : p->campos) {
        const QString grupo = QString::fromUtf8(c.grupo);
        if (grupo.isEmpty()) {
            Colocar(lTopo, c);
            continue;
        }
        if (grupo != grupoActual || !caixa) {
            // The layout of the previous group is completed before its pointer is replaced; the
            // last one is completed after the loop.
            if (lGrupo) lGrupo->finish();
            caixa = new QGroupBox(grupo);
            lGrupo = std::make_unique<kv::ui::TRecordLayout>(caixa, *m_binder, 2);
            layout->addWidget(caixa);
            grupoActual = grupo;
        }
        Colocar(*lGrupo, c);
    }
    if (lGrupo) lGrupo->finish();
    lTopo.finish();
    setMinimumWidth(460);
}

// The editors are refreshed and the size settled before the panel is shown, so it appears with the
// current unit's values.
void TPainelFraccao::Abrir(const QRect& ancora) {
    m_binder->refresh();
    adjustSize();
    move(ancora.bottomLeft());
    show();
}

bool TPainelFraccao::Escrever() {
    return m_binder->flush();
}

// A Qt::Popup closes when the user clicks outside it, without any button, so hiding is the moment
// the editors are written back.
void TPainelFraccao::hideEvent(QHideEvent* e) {
    // Closing the panel keeps what was typed in the unit, which is saved with it.
    Escrever();
    QFrame::hideEvent(e);
}
