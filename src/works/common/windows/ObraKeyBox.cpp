/*
 * Lets the user step through a list of records, type an ID, search with a picker or open the
 * record's form. The moves go through Mudar, which asks podeMudar, moves the list, refreshes the
 * box and emits obraMudou if the ID changed. The list comes from outside through setLista, and
 * until it is set the buttons do nothing. The three kinds of record differ only in the TTipo given
 * to the constructor.
 */
#include "works/common/windows/ObraKeyBox.h"

#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace obra_key_box_int {

// Turns a picker's two results into one: the chosen id, or a null QVariant when the picker was
// left without a choice. The picker also asks for `linha`, which is not used here.
template <class Picker> QVariant Escolher(Picker& picker) {
    QVariant id;
    qint64 linha = -1;
    return picker.Execute(id, linha, true) ? id : QVariant();
}

} // namespace obra_key_box_int

TObraKeyBox::TTipo TObraKeyBox::Obras() {
    // The values go by position: the box's title, the name OpenRecord is given, the picker, and
    // the message for an unknown ID.
    return {QStringLiteral(" Obra "), QStringLiteral("OBRAS"),
            [](TMyDM& dm) { return obra_key_box_int::Escolher(EnsureObrasSearchForm(dm)); },
            QString::fromUtf8("Obra não encontrada!")};
}

TObraKeyBox::TTipo TObraKeyBox::Funcionarios() {
    return {QString::fromUtf8(" Funcionário "), QStringLiteral("PESSOAL"),
            [](TMyDM& dm) { return obra_key_box_int::Escolher(EnsurePessoalSearchForm(dm)); },
            QString::fromUtf8("Funcionário não encontrado!")};
}

TObraKeyBox::TTipo TObraKeyBox::Equipamentos() {
    return {QStringLiteral(" Equipamento "), QStringLiteral("EQUIPAMENTOS"),
            [](TMyDM& dm) { return obra_key_box_int::Escolher(EnsureEquipamentosSearchForm(dm)); },
            QString::fromUtf8("Equipamento não encontrado!")};
}

TObraKeyBox::TObraKeyBox(TMyDM& dm, QWidget* parent) : TObraKeyBox(dm, Obras(), parent) {}

TObraKeyBox::TObraKeyBox(TMyDM& dm, const TTipo& tipo, QWidget* parent)
    : QGroupBox(tipo.titulo, parent), m_dm(dm), m_tipo(tipo), m_naoEncontrada(tipo.naoEncontrada) {
    setObjectName(QStringLiteral("gbObra"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    edtObra = new QLineEdit;
    edtObra->setObjectName(QStringLiteral("edtObra"));
    edtObra->setMaximumWidth(90);
    l->addWidget(edtObra);
    // The position in both arrays is the case number in Botao, so the three must be changed
    // together: index 4 is "...", named "btnObra4", and runs the search.
    const char* const textos[] = {"|<", "<", ">", ">|", "...", "Abrir Ficha"};
    const char* const dicas[] = {"Primeira", "Anterior",       "Seguinte",
                                 "Última",   "Pesquisar (F4)", "Abrir Ficha"};
    for (int i = 0; i < 6; ++i) {
        Botoes[i] = new QToolButton;
        Botoes[i]->setObjectName(QStringLiteral("btnObra%1").arg(i));
        Botoes[i]->setText(QString::fromUtf8(textos[i]));
        Botoes[i]->setToolTip(QString::fromUtf8(dicas[i]));
        connect(Botoes[i], &QToolButton::clicked, this, [this, i] { Botao(i); });
        l->addWidget(Botoes[i]);
    }
    lblNome = new QLabel;
    lblNome->setObjectName(QStringLiteral("lblNomeObra"));
    QFont negrito = lblNome->font();
    negrito.setBold(true);
    lblNome->setFont(negrito);
    l->addWidget(lblNome, 1);
    // Typing alone changes nothing; the number is looked up when Enter is pressed.
    connect(edtObra, &QLineEdit::returnPressed, this, [this] { Localizar(edtObra->text()); });
}

// Makes every change of record. False means the list is closed or podeMudar refused, and `mover`
// was not run. True does not mean that the record changed: a move to the next from the last one
// leaves the same ID, and no signal is emitted.
bool TObraKeyBox::Mudar(const std::function<void()>& mover) {
    if (!m_lista || !m_lista->active()) return false;
    if (podeMudar && !podeMudar()) return false;
    // Read after podeMudar, which may post a row, so that the comparison covers the move alone.
    const QVariant antes = m_lista->isEmpty() ? QVariant() : m_lista->value(QStringLiteral("ID"));
    mover();
    // The box is refreshed before the signal, so whoever receives it finds the new ID and name
    // already shown.
    Actualizar();
    const QVariant depois = m_lista->isEmpty() ? QVariant() : m_lista->value(QStringLiteral("ID"));
    if (antes != depois) emit obraMudou();
    return true;
}

void TObraKeyBox::Botao(int indice) {
    if (!m_lista) return;
    switch (indice) {
    case 0:
        Mudar([this] { m_lista->first(); });
        break;
    case 1:
        Mudar([this] { m_lista->prior(); });
        break;
    case 2:
        Mudar([this] { m_lista->next(); });
        break;
    case 3:
        Mudar([this] { m_lista->last(); });
        break;
    case 4: {
        const QVariant id = m_tipo.pesquisar ? m_tipo.pesquisar(m_dm) : QVariant();
        // The chosen id takes the same way as a typed one, so a record that is not in this list
        // gets the warning and the box stays where it was.
        if (!id.isNull()) Localizar(id.toString());
        break;
    }
    case 5:
        // Opening the form does not move the list, so it skips Mudar and a row being typed is not
        // posted.
        if (m_lista->active() && !m_lista->isEmpty())
            OpenRecord(m_tipo.ficha, m_lista->value(QStringLiteral("ID")));
        break;
    default:
        break;
    }
}

bool TObraKeyBox::Localizar(const QString& texto) {
    if (!m_lista || !m_lista->active()) return false;
    bool ok = false;
    // Spaces around the number are accepted: " 12 " gives 12, while "12a" or an empty text leaves
    // `ok` false and skips the lookup.
    const qint64 id = texto.trimmed().toLongLong(&ok);
    // The ID is checked before Mudar, so a wrong number does not post the row being typed.
    if (!ok || m_lista->lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isNull()) {
        kv::ReportWarning(m_naoEncontrada);
        // Puts the current record's ID back over the text that was not found.
        Actualizar();
        return false;
    }
    return Mudar([this, id] { m_lista->locate(QStringLiteral("ID"), id); });
}

// Only shows the current record, and blanks both fields when the list is unset, closed or empty.
// It emits no obraMudou, and setText does not set off returnPressed, so it can be called at any
// time without starting a move.
void TObraKeyBox::Actualizar() {
    const bool tem = m_lista && m_lista->active() && !m_lista->isEmpty();
    edtObra->setText(tem ? m_lista->value(QStringLiteral("ID")).toString() : QString());
    lblNome->setText(tem ? m_lista->value(QStringLiteral("NOME")).toString() : QString());
}
