/*
 * Builds the strip of field buttons and the option widgets of a pivot, and turns clicks on them
 * into changes of the engine's state. The engine is shared by reference: a change is written to it
 * first, then `pivotar` tells the host to pivot again, while `mostrar` follows a change of the
 * elements alone. Actualizar sets the widgets from the state, and m_actualizando keeps that
 * refresh from being taken for a click. Refazer throws the field buttons away and builds them
 * anew, except while m_aLer says that a menu is reading its values.
 */
#include "core/analysis/windows/PivotOpcoes.h"

#include "platform/data/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>

using namespace kv::pivot;

namespace pivot_opcoes_int {

// The positions are the numbers handed to SetVisibilidadeTotais, and Actualizar lists the engine's
// flags in the same order: moving a text here means moving its flag there.
const char* const kTotais[] = {"Mostrar Totais para Colunas",        "Mostrar Totais para Linhas",
                               "Mostrar Totais Gerais para Colunas", "Mostrar Totais Gerais para Linhas",
                               "Mostrar Totais para Cada Valor",     "Mostrar Totais Gerais para Cada Valor"};
// The positions index m_elementos: Refazer reads 0 for the column buttons, 2 for the row buttons,
// 3 for the filter buttons and 4 for the separator.
const char* const kElementos[] = {"Mostrar Campos de Colunas", "Mostrar Campos de Dados",
                                  "Mostrar Campos de Linhas", "Mostrar Campos de Filtro",
                                  "Mostrar Separador de Filtro"};

// Gives positions, not texts: with the first and third entries ticked the result is 0 and 2.
QList<int> Marcados(const QMenu* menu) {
    QList<int> out;
    for (int i = 0; i < menu->actions().size(); ++i)
        if (menu->actions()[i]->isChecked()) out << i;
    return out;
}

} // namespace pivot_opcoes_int

using namespace pivot_opcoes_int;

TPivotOpcoes::TPivotOpcoes(TPivotEngine& motor, QWidget* parent) : QScrollArea(parent), m_motor(motor) {
    setObjectName(QStringLiteral("FaixaCampos"));
    // Many fields scroll sideways in their row instead of widening the window.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    BarraCampos = new QWidget;
    BarraCampos->setObjectName(QStringLiteral("BarraCampos"));
    new QHBoxLayout(BarraCampos);
    BarraCampos->layout()->setContentsMargins(2, 2, 2, 2);
    setWidget(BarraCampos);

    // The options have no parent until the host places them (a widget kept here would
    // show over the strip); one never placed goes with this widget.
    cbPosicaoTotais = new QComboBox;
    cbPosicaoTotais->setObjectName(QStringLiteral("cbPosicaoTotais"));
    cbPosicaoTotais->addItems({QStringLiteral("Perto"), QStringLiteral("Longe")});
    // The menu comes back through the last parameter and is a child of the button, so it goes
    // wherever the host places the button. n must not exceed the length of the text array.
    const auto marcas = [this](const QString& nome, const char* const* textos, int n, QMenu*& menu) {
        auto* b = new QToolButton;
        b->setObjectName(nome);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setText(QStringLiteral("(escolher)"));
        menu = new QMenu(b);
        for (int i = 0; i < n; ++i) menu->addAction(QString::fromUtf8(textos[i]))->setCheckable(true);
        b->setMenu(menu);
        return b;
    };
    btnTotais = marcas(QStringLiteral("btnTotais"), kTotais, 6, TotaisMenu);
    btnElementos = marcas(QStringLiteral("btnElementos"), kElementos, 5, ElementosMenu);
    // Actualizar moves this index too; without the guard a refresh would write the position back
    // and pivot again.
    connect(cbPosicaoTotais, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_actualizando && i >= 0) SetPosicaoTotais(i);
    });
    // One tick sends the whole list of ticked positions, so the engine gets the complete state and
    // not a difference.
    for (QAction* a : TotaisMenu->actions())
        connect(a, &QAction::toggled, this, [this] {
            if (!m_actualizando) SetTotais(Marcados(TotaisMenu));
        });
    for (QAction* a : ElementosMenu->actions())
        connect(a, &QAction::toggled, this, [this] {
            if (!m_actualizando) SetElementos(Marcados(ElementosMenu));
        });
    Actualizar();
}

TPivotOpcoes::~TPivotOpcoes() {
    for (const QPointer<QWidget>& w : m_soltos)
        if (w && !w->parentWidget()) delete w.data();
}

QSize TPivotOpcoes::sizeHint() const {
    const QSize s = widget() ? widget()->sizeHint() : QSize(0, 0);
    return {s.width(), minimumSizeHint().height()};
}

// As tall as the buttons and the scroll bar under them, as narrow as the window makes it.
QSize TPivotOpcoes::minimumSizeHint() const {
    // Room for the scroll bar is counted even when it is hidden, so the strip keeps its height
    // when the buttons start to overflow.
    const int h = widget() ? widget()->sizeHint().height() : 0;
    return {0, h + horizontalScrollBar()->sizeHint().height()};
}

void TPivotOpcoes::Refazer() {
    // Not while a field's menu is opening: its button would go with it. Reading changes
    // no area or filter, so the strip stands as it was.
    if (m_aLer) return;
    QLayout* l = BarraCampos->layout();
    // The stretch at the end has no widget, and deleting null does nothing. A button takes its
    // menu with it.
    while (QLayoutItem* item = l->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto botao = [this, l](int campo) {
        const TCampo& c = m_motor.Campos()[campo];
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("Campo_") + c.nome);
        b->setText(c.Legenda() + (c.excluidos.isEmpty() ? QString() : QStringLiteral(" (filtrado)")));
        if (!c.medida) {
            // Its values, ticked when shown: one unticked leaves its rows out.
            b->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(b);
            menu->setObjectName(QStringLiteral("Valores_") + c.nome);
            // Copied because the menu's handlers outlive the reference to the engine's field.
            const QString nome = c.nome;
            // Filled at each opening, so a field's values are read only when someone asks for them
            // and the ticks follow the present exclusions.
            connect(menu, &QMenu::aboutToShow, this, [this, menu, campo, nome] {
                menu->clear();
                const QStringList valores = Valores(nome);
                const QSet<QString> fora = m_motor.Campos()[campo].excluidos;
                for (const QString& t : valores) {
                    QAction* a = menu->addAction(t.isEmpty() ? QStringLiteral("(vazio)") : t);
                    a->setData(t);
                    a->setCheckable(true);
                    // Ticked before `toggled` is connected, or filling the menu would count as
                    // clicks and pivot once per value.
                    a->setChecked(!fora.contains(t));
                    connect(a, &QAction::toggled, this, [this, campo, nome, t](bool on) {
                        // Starts from the exclusions as they are at the click, not from those
                        // copied when the menu opened, so several ticks add up.
                        QSet<QString> excl = m_motor.Campos()[campo].excluidos;
                        if (on)
                            excl.remove(t);
                        else
                            excl.insert(t);
                        ExcluirValores(nome, excl);
                    });
                }
            });
            b->setMenu(menu);
        }
        l->addWidget(b);
    };
    if (m_elementos.value(3))
        for (int i : m_motor.CamposEm(TArea::Filtro)) botao(i);
    if (m_elementos.value(4) && !m_motor.CamposEm(TArea::Filtro).isEmpty()) {
        auto* sep = new QLabel(QStringLiteral("|"));
        sep->setObjectName(QStringLiteral("SeparadorFiltro"));
        l->addWidget(sep);
    }
    if (m_elementos.value(0))
        for (int i : m_motor.CamposEm(TArea::Coluna)) botao(i);
    if (m_elementos.value(2))
        for (int i : m_motor.CamposEm(TArea::Linha)) botao(i);
    static_cast<QHBoxLayout*>(l)->addStretch(1);
    // The strip as wide as its new buttons: many fields scroll rather than squeeze.
    l->activate();
    // With a viewport of 800 and buttons needing 1100 the strip becomes 1100 wide and scrolls;
    // with buttons needing 400 it fills the 800.
    BarraCampos->resize(std::max(viewport()->width(), BarraCampos->minimumSizeHint().width()),
                        BarraCampos->sizeHint().height());
    updateGeometry();
}

bool TPivotOpcoes::MoverCampo(const QString& nome, TArea area, int ordem) {
    const int i = m_motor.Campo(nome);
    if (i < 0) return false;
    // An unknown name is refused silently above; here the field exists, so the user is told why
    // nothing moved.
    if (!m_motor.Mover(nome, area, ordem)) {
        kv::ReportWarning(
            QString::fromUtf8("O campo %1 não pode ficar nesta área.").arg(m_motor.Campos()[i].Legenda()));
        return false;
    }
    emit pivotar();
    return true;
}

void TPivotOpcoes::ExcluirValores(const QString& nome, const QSet<QString>& excluidos) {
    const int i = m_motor.Campo(nome);
    if (i < 0) return;
    m_motor.Campos()[i].excluidos = excluidos;
    emit pivotar();
}

QStringList TPivotOpcoes::Valores(const QString& nome) {
    const int i = m_motor.Campo(nome);
    if (i < 0) return {};
    // The host must read the rows inside its `pivotar` handler, because Textos is called as soon
    // as the signal returns. The rollback clears m_aLer even if the handler throws.
    if (!m_motor.Lido(i)) {
        m_motor.Pedir(i);
        const QScopedValueRollback<bool> aLer(m_aLer, true);
        emit pivotar();
    }
    return m_motor.Textos(i);
}

void TPivotOpcoes::SetTotais(const QList<int>& marcados) {
    m_motor.SetVisibilidadeTotais(marcados);
    Actualizar();
    emit pivotar();
}

void TPivotOpcoes::SetPosicaoTotais(int posicao) {
    m_motor.Totais().perto = posicao == 0;
    Actualizar();
    emit pivotar();
}

void TPivotOpcoes::SetElementos(const QList<int>& marcados) {
    // A position not in the list is switched off, so the caller passes the full set.
    for (int i = 0; i < m_elementos.size(); ++i) m_elementos[i] = marcados.contains(i);
    Actualizar();
    emit mostrar();
}

void TPivotOpcoes::SetElementosGuardados(const QList<bool>& elementos) {
    // A saved list shorter than the present one leaves the remaining elements as they stand;
    // surplus entries are ignored.
    for (int i = 0; i < m_elementos.size() && i < elementos.size(); ++i) m_elementos[i] = elementos[i];
    Actualizar();
}

void TPivotOpcoes::Actualizar() {
    m_actualizando = true;
    const TTotais& t = m_motor.Totais();
    const bool totais[] = {t.colunas,      t.linhas,     t.geraisColunas,
                           t.geraisLinhas, t.valorUnico, t.geraisValorUnico};
    for (int i = 0; i < 6; ++i) TotaisMenu->actions()[i]->setChecked(totais[i]);
    for (int i = 0; i < 5; ++i) ElementosMenu->actions()[i]->setChecked(m_elementos[i]);
    btnTotais->setText(QStringLiteral("(%1 de 6)").arg(Marcados(TotaisMenu).size()));
    btnElementos->setText(QStringLiteral("(%1 de 5)").arg(Marcados(ElementosMenu).size()));
    cbPosicaoTotais->setCurrentIndex(t.perto ? 0 : 1);
    m_actualizando = false;
}
