// Every command of the main window, run by a user with full access on a new company: it
// opens its window, runs its action or asks its own question; none answers that it is not
// available and none opens an empty window. Then every registered window and record
// window, made and shown page by page: none keeps a page or label saying a feature is not
// there. Both print their table.

#include "ProgramWalk.h"
#include "core/forms/windows/WindowRegistryWalk.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/TiposDocumento.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

using namespace kv;
using program_walk::ProgramFixture;
using program_walk::SaysUnavailable;
using program_walk::TLook;

namespace {

// Features the README lists as not done here: their commands stay disabled or their pages
// say so. Each line is (command key or window key, the README's words for it).
struct TNaoFeito {
    const char* key;
    const char* why;
};
constexpr TNaoFeito kNaoFeitos[] = {
    {"", ""}, // placeholder: the list starts empty
};

QString naoFeito(const QString& key) {
    for (const TNaoFeito& n : kNaoFeitos)
        if (key == QLatin1String(n.key)) return QString::fromUtf8(n.why);
    return {};
}

// Commands that end the session or change it: run last, in this order.
const QStringList kUltimos = {QStringLiteral("MudarUtilizador"), QStringLiteral("MudarEmpresa"),
                              QStringLiteral("SairPrograma")};

struct TRow {
    QString key;
    QString caption;
    QString result;
    QString fault;
};

void printTable(const char* title, const QList<TRow>& rows) {
    std::printf("\n%s (%lld)\n", title, static_cast<long long>(rows.size()));
    for (const TRow& r : rows)
        std::printf("  %-44s | %-52s | %s%s\n", r.key.toUtf8().constData(),
                    r.caption.left(52).toUtf8().constData(), r.result.toUtf8().constData(),
                    r.fault.isEmpty() ? "" : QStringLiteral("  <-- %1").arg(r.fault).toUtf8().constData());
    std::fflush(stdout);
}

QString describe(const TLook& l) {
    QString s = l.title.isEmpty() ? l.className : QStringLiteral("%1 \"%2\"").arg(l.className, l.title);
    if (!l.shot.isEmpty()) s += QStringLiteral(" [%1]").arg(l.shot);
    return s;
}

} // namespace

TEST_F(ProgramFixture, EveryCommandOpensItsWindowRunsItsActionOrAsks) {
    const CommandRegistry& registry = CommandRegistry::instance();
    QList<const TCommand*> commands;
    QList<const TCommand*> last;
    for (const TCommand& c : Commands()) {
        if (c.kind == TCommandKind::Menu) continue;
        (kUltimos.contains(QString::fromLatin1(c.key)) ? last : commands) << &c;
    }
    // Commands later subsystems add beside the table.
    for (const TCommand* c : registry.commandsById())
        if (c->kind != TCommandKind::Menu && !commands.contains(c) && !last.contains(c)) commands << c;
    std::sort(last.begin(), last.end(), [](const TCommand* a, const TCommand* b) {
        return kUltimos.indexOf(QString::fromLatin1(a->key)) < kUltimos.indexOf(QString::fromLatin1(b->key));
    });
    commands << last;

    // KV_WALK_ONLY="Key1,Key2" walks only those commands (to look at a few again).
    const QStringList only = qEnvironmentVariable("KV_WALK_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<TRow> rows;
    for (const TCommand* c : commands) {
        TRow row{QString::fromLatin1(c->key), c->text(), {}, {}};
        if (!only.isEmpty() && !only.contains(row.key)) continue;
        const QString why = naoFeito(row.key);
        if (c->isHidden()) {
            row.result = QStringLiteral("escondido (nunca mostrado)");
            rows << row;
            continue;
        }
        // Entries the menus show greyed, with no action in this program: the README's list
        // of what it does not do names them.
        if (c->isDisabled() || !c->opener) {
            row.result = QStringLiteral("desactivado, sem acção");
            rows << row;
            continue;
        }
        if (!registry.isAvailable(*c)) {
            row.result = QStringLiteral("Ainda não disponível");
            if (why.isEmpty())
                row.fault = QStringLiteral("não disponível");
            else
                row.result += QStringLiteral(" (README: %1)").arg(why);
            rows << row;
            continue;
        }
        QString argument;
        if (c->kind == TCommandKind::DocTypes) {
            QStringList tipos;
            CarregarTiposDocumento(dm->WorkDatabase(), dm->UserID, c->docSide, c->docCategory, tipos);
            if (!tipos.isEmpty()) argument = tipos.first();
        }
        const QList<QWidget*> before = main->OpenWindows();
        QWidget* tabBefore = main->tabs()->currentWidget();
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(main.get());
        startCommand();
        shotName = row.key;
        const bool ran = main->RunCommand(*c, argument);
        QApplication::processEvents();
        if (!only.isEmpty())
            for (QWidget* w : main->OpenWindows())
                std::printf("  aberta: %s \"%s\" %s\n", w->metaObject()->className(),
                            qPrintable(w->windowTitle()), before.contains(w) ? "(antes)" : "");
        QList<TLook> opened;
        if (!main) break;
        // A hosted window open before and brought to the front counts as opened.
        QWidget* tabAfter = main->tabs()->currentWidget();
        for (QWidget* w : main->OpenWindows()) {
            const bool front =
                tabAfter != tabBefore && tabAfter && (w == tabAfter || tabAfter->isAncestorOf(w));
            if (before.contains(w) && !front) continue;
            opened << look(w, row.key);
            w->close();
            QApplication::processEvents();
        }
        shotName.clear();
        QStringList parts;
        for (const TLook& l : opened) parts << QStringLiteral("janela %1").arg(describe(l));
        for (const TLook& l : modals) parts << QStringLiteral("modal %1").arg(describe(l));
        if (!asked.isEmpty())
            parts << QStringLiteral("mensagem \"%1\"").arg(asked.first().left(90).simplified());
        if (parts.isEmpty()) parts << (ran ? QStringLiteral("acção executada") : QStringLiteral("nada"));
        row.result = parts.join(QStringLiteral("; "));
        if (!ran && opened.isEmpty() && modals.isEmpty() && asked.isEmpty())
            row.fault = QStringLiteral("nada aconteceu");
        for (const QString& t : std::as_const(asked))
            if (SaysUnavailable(t)) row.fault = QStringLiteral("responde que não está disponível: ") + t;
        for (const QList<TLook>* list : {&opened, &modals})
            for (const TLook& l : *list) {
                if (!l.unavailable.isEmpty() && why.isEmpty())
                    row.fault =
                        QStringLiteral("página não disponível: ") + l.unavailable.join(QStringLiteral(" / "));
                if (l.empty && !l.className.contains(QLatin1String("Menu")))
                    row.fault = QStringLiteral("janela vazia: ") + describe(l);
            }
        rows << row;
    }
    printTable("Comandos da janela principal", rows);
    QStringList faults;
    for (const TRow& r : rows)
        if (!r.fault.isEmpty()) faults << QStringLiteral("%1: %2").arg(r.key, r.fault);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProgramFixture, NoWindowOrEditorKeepsAPageOfAFeatureLeftOut) {
    QList<TRow> rows;
    const auto check = [&](const QString& key, QWidget* w) {
        TRow row{key, {}, {}, {}};
        if (!w) {
            row.result = QStringLiteral("não feita");
            rows << row;
            return;
        }
        row.caption = w->windowTitle();
        w->resize(1366, 700);
        w->show();
        QApplication::processEvents();
        startCommand();
        const QStringList marks = program_walk::UnavailableMarks(w);
        row.result =
            marks.isEmpty() ? QStringLiteral("sem páginas em falta") : marks.join(QStringLiteral(" / "));
        const QString why = naoFeito(key);
        if (!marks.isEmpty()) {
            if (why.isEmpty())
                row.fault = QStringLiteral("página de funcionalidade em falta");
            else
                row.result += QStringLiteral(" (README: %1)").arg(why);
        }
        rows << row;
        w->close();
        QApplication::processEvents();
        delete w;
    };
    for (const QString& key : RegisteredWindowKeys()) check(key, MakeRegisteredWindow(key, *dm, nullptr));
    for (const QString& kind : RecordWindowKinds())
        check(QStringLiteral("record:") + kind, MakeRecordWindow(kind, *dm, nullptr));
    printTable("Janelas e editores registados", rows);
    QStringList faults;
    for (const TRow& r : rows)
        if (!r.fault.isEmpty()) faults << QStringLiteral("%1: %2 (%3)").arg(r.key, r.fault, r.result);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
