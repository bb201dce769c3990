/*
 * Builds the ribbon actions that the works windows have in common: one helper makes a single
 * action with a letter icon, the other gives five row actions their keys and puts them in a ribbon
 * group.
 */
#include "works/common/windows/AccoesObras.h"

#include "platform/ui/DataSetActions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

using kv::ui::TDataSetActions;

QAction* AccaoObras(QObject* parent, const char* name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    // The '&' goes before the first letter is taken, so "&Guardar" gives "G". The colour comes
    // from the object name, which must therefore be set first.
    a->setIcon(kv::ui::ImageList::glyphIcon(QString(text).remove(QLatin1Char('&')).left(1),
                                            kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

void AccoesEdicao(QWidget& janela, TDataSetActions& accoes, Qt::KeyboardModifiers teclas,
                  kv::ui::TRibbonGroup& bar, bool grandes) {
    const struct {
        TDataSetActions::Kind kind;
        Qt::Key tecla;
    } lista[] = {{TDataSetActions::Insert, Qt::Key_I},
                 {TDataSetActions::Post, Qt::Key_G},
                 {TDataSetActions::Edit, Qt::Key_A},
                 {TDataSetActions::Cancel, Qt::Key_C},
                 {TDataSetActions::Delete, Qt::Key_E}};
    for (const auto& a : lista) {
        QAction* q = accoes.action(a.kind);
        q->setShortcut(QKeySequence(teclas | a.tecla));
        q->setShortcutContext(Qt::WindowShortcut);
        // Qt matches a window shortcut through the widgets that hold the action, so the window
        // holds it too and the key does not hang on the ribbon button alone.
        janela.addAction(q);
        if (grandes)
            bar.addLargeButton(q);
        else
            bar.addSmallButton(q);
    }
}
