/*
 * Lets the user tick which data groups and series a chart shows and put the groups in order.
 * Execute fills both lists and runs the form modally; after it returns true the caller reads the
 * outcome with Grupos and Series, which go through the ticked items from top to bottom. The list
 * items themselves hold the state: the tick, the position and, under Qt::UserRole, the field name.
 */
#include "core/analysis/windows/PersonalizarGraficoForm.h"

#include "platform/data/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The ticked fields of a list, top to bottom.
QStringList marcados(const QListWidget* lista) {
    QStringList campos;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            campos << lista->item(i)->data(Qt::UserRole).toString();
    return campos;
}

template <typename T> void encher(QListWidget* lista, const QVector<T>& todos, const QVector<T>& escolhidos) {
    lista->clear();
    QVector<T> ordem = escolhidos;
    for (const T& t : todos) {
        bool ja = false;
        for (const T& e : std::as_const(ordem)) ja = ja || e.campo == t.campo;
        if (!ja) ordem << t;
    }
    for (int i = 0; i < ordem.size(); ++i) {
        auto* item =
            new QListWidgetItem(ordem[i].legenda.isEmpty() ? ordem[i].campo : ordem[i].legenda, lista);
        // The text may be a caption, so the field name travels apart; marcados reads it from here.
        item->setData(Qt::UserRole, ordem[i].campo);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(i < escolhidos.size() ? Qt::Checked : Qt::Unchecked);
    }
    // Gives the arrows a row to work on from the start; an empty list keeps no current row.
    lista->setCurrentRow(0);
}

} // namespace

TPersonalizarGraficoForm::TPersonalizarGraficoForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TPersonalizarGraficoForm"));
    setWindowTitle(QStringLiteral("Personalizar Vista"));
    auto* grelha = new QGridLayout;
    grelha->addWidget(new QLabel(QStringLiteral("Grupos de dados (pela ordem de detalhe):")), 0, 0);
    grelha->addWidget(new QLabel(QString::fromUtf8("Séries:")), 0, 2);
    lstGrupos = new QListWidget;
    lstGrupos->setObjectName(QStringLiteral("lstGrupos"));
    lstSeries = new QListWidget;
    lstSeries->setObjectName(QStringLiteral("lstSeries"));
    auto* setas = new QVBoxLayout;
    btnSubir = new QPushButton(QStringLiteral("Subir"));
    btnSubir->setObjectName(QStringLiteral("btnSubir"));
    btnDescer = new QPushButton(QStringLiteral("Descer"));
    btnDescer->setObjectName(QStringLiteral("btnDescer"));
    setas->addWidget(btnSubir);
    setas->addWidget(btnDescer);
    setas->addStretch(1);
    grelha->addWidget(lstGrupos, 1, 0);
    grelha->addLayout(setas, 1, 1);
    grelha->addWidget(lstSeries, 1, 2);
    BodyLayout()->addLayout(grelha, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    connect(btnSubir, &QPushButton::clicked, this, [this] { mover(-1); });
    connect(btnDescer, &QPushButton::clicked, this, [this] { mover(1); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // With either list unticked the form stays open after the warning, so OK cannot hand back an
    // empty choice.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // A chart needs something to group by and something to show.
        if (Grupos().isEmpty()) {
            kv::ReportWarning(QStringLiteral("Tem de escolher pelo menos um grupo de dados."));
            return;
        }
        if (Series().isEmpty()) {
            kv::ReportWarning(QString::fromUtf8("Tem de escolher pelo menos uma série."));
            return;
        }
        accept();
    });
    resize(560, 360);
}

// Both lists are rebuilt at each call, which drops earlier ticks. After a cancel they still hold
// the user's changes, so read them only when this returns true.
bool TPersonalizarGraficoForm::Execute(const QVector<TGrupoGrafico>& todosGrupos,
                                       const QVector<TGrupoGrafico>& grupos,
                                       const QVector<TSerieGrafico>& todasSeries,
                                       const QVector<TSerieGrafico>& series) {
    encher(lstGrupos, todosGrupos, grupos);
    encher(lstSeries, todasSeries, series);
    return ShowModal() == QDialog::Accepted;
}

QStringList TPersonalizarGraficoForm::Grupos() const {
    return marcados(lstGrupos);
}

QStringList TPersonalizarGraficoForm::Series() const {
    return marcados(lstSeries);
}

// Moves the current group one place, and does nothing with no current row or at either end. The
// item is taken out before it is put in, so para is its final row: in A, B, C moving A down leaves
// B, C, and inserting at 1 gives B, A, C. The same item moves, so its tick and field name go with
// it.
void TPersonalizarGraficoForm::mover(int passo) {
    const int de = lstGrupos->currentRow();
    const int para = de + passo;
    if (de < 0 || para < 0 || para >= lstGrupos->count()) return;
    lstGrupos->insertItem(para, lstGrupos->takeItem(de));
    // The moved group stays current, so pressing the arrow again carries it further.
    lstGrupos->setCurrentRow(para);
}
