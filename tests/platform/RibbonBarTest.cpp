#include "platform/ui/RibbonBar.h"

#include <QFrame>
#include <gtest/gtest.h>

using kv::ui::TRibbonGroup;
using kv::ui::TRibbonPage;

namespace {

// The lines standing between groups, left to right, as shown (1) or hidden (0).
QString lines(const TRibbonPage& page) {
    QString out;
    for (const QFrame* f : page.findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (f->frameShape() == QFrame::VLine) out += f->isHidden() ? QLatin1Char('0') : QLatin1Char('1');
    return out;
}

} // namespace

// A hidden group takes its line with it, so hidden groups leave no stack of lines.
TEST(RibbonPage, LinesStandOnlyBetweenShownGroups) {
    TRibbonPage page(QStringLiteral("Início"));
    TRibbonGroup* a = page.addGroup(QStringLiteral("Registo"));
    TRibbonGroup* b = page.addGroup(QStringLiteral("Navegação"));
    TRibbonGroup* c = page.addGroup(QStringLiteral("Sistema"));
    page.addGroup(QStringLiteral("Câmbios"));
    page.show();
    EXPECT_EQ(lines(page), QStringLiteral("0111"));
    b->hide();
    c->hide();
    EXPECT_EQ(lines(page), QStringLiteral("0001"));
    a->hide();
    EXPECT_EQ(lines(page), QStringLiteral("0000"));
    c->show();
    EXPECT_EQ(lines(page), QStringLiteral("0001"));
}
