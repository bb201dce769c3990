#include "platform/ui/RibbonBar.h"
#include "platform/ui/ImageList.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using kv::ui::TRibbonBar;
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

// A window narrower than the ribbon would like keeps the large buttons' captions whole,
// also after a caption grows, and a short caption still gets a button of 56 pixels.
TEST(RibbonGroup, LargeButtonsKeepTheirCaptionsInANarrowWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new TRibbonPage(QStringLiteral("Pesquisa"));
    layout->addWidget(page);
    TRibbonGroup* group = page->addGroup(QStringLiteral("Pesquisa"));
    QAction ficha(QStringLiteral("Abrir Ficha da Entidade"));
    QAction inactivos(QStringLiteral("Mostrar Inactivos"));
    QAction ok(QStringLiteral("OK"));
    QToolButton* buttons[] = {group->addLargeButton(&ficha), group->addLargeButton(&inactivos),
                              group->addLargeButton(&ok)};
    auto* hint = new QLabel(QStringLiteral("Um texto que pode ceder o seu lugar"));
    hint->setMinimumWidth(10);
    group->addWidget(hint);
    window.resize(120, 140);
    window.show();
    layout->activate();
    for (QToolButton* b : buttons) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    EXPECT_GE(buttons[2]->width(), 56);

    inactivos.setText(QStringLiteral("Mostrar também os Inactivos"));
    // The layouts above the button follow one posted request at a time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons[1]->width() >= buttons[1]->sizeHint().width(); }, 1000))
        << buttons[1]->width() << " < " << buttons[1]->sizeHint().width();
}

// A bar whose page is wider than its window scrolls the page sideways: the window is
// not held wider than the screen, and the page's buttons keep their captions whole.
TEST(RibbonBar, APageWiderThanItsWindowScrollsInsteadOfWideningIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new TRibbonBar;
    layout->addWidget(bar);
    TRibbonPage* page = bar->addPage(QStringLiteral("Artigos"));
    QList<QAction*> actions;
    for (int g = 0; g < 6; ++g) {
        TRibbonGroup* group = page->addGroup(QStringLiteral("Grupo %1").arg(g));
        for (int b = 0; b < 4; ++b) {
            actions << new QAction(QStringLiteral("Comando Comprido %1.%2").arg(g).arg(b), &window);
            group->addLargeButton(actions.last());
        }
    }
    const int pageWidth = page->minimumSizeHint().width();
    ASSERT_GT(pageWidth, 600);
    EXPECT_LT(window.minimumSizeHint().width(), 400);
    window.resize(400, 200);
    window.show();
    layout->activate();
    EXPECT_EQ(window.width(), 400);
    auto* area = bar->findChild<QScrollArea*>(QStringLiteral("RibbonPagesArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->horizontalScrollBar()->maximum() > 0; }, 1000));
    EXPECT_GE(page->width(), pageWidth);
    for (QToolButton* b : page->findChildren<QToolButton*>()) EXPECT_GE(b->width(), b->sizeHint().width());
}

// Every picture's glyph is in the font it is drawn with: a missing one draws a blank
// badge.
TEST(ImageList, EveryGlyphIsInTheBadgesFont) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (int index = 0; index < 400; ++index)
        for (const char32_t c : kv::ui::ImageList::glyphOf(index).toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << index << " U+" << std::hex << unsigned(c);
}
